#include "platform/x11/XPresenter.h"

#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/Bitmap.h"
#include "platform/x11/XPixelFormat.h"

namespace zarn {
namespace {

// A reply of xcb's, freed with the C library's free.
template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
TReply<T> Owned(T* reply) {
  return TReply<T>(reply, &std::free);
}

// Whether the server keeps pixels in this machine's byte order.
bool ServerOrder(xcb_connection_t* c) {
  return (xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) ==
         (std::endian::native == std::endian::little);
}

// Rows as the server reads an image of this layout: whole 32-bit units.
std::size_t RowBytes(std::int32_t width, const TPixelLayout& layout) {
  return (static_cast<std::size_t>(width) * layout.BitsPerPixel() + 31) / 32 * 4;
}

xcb_rectangle_t XRect(const TRect& r) {
  return {static_cast<std::int16_t>(r.Left), static_cast<std::int16_t>(r.Top),
          static_cast<std::uint16_t>(r.Right - r.Left), static_cast<std::uint16_t>(r.Bottom - r.Top)};
}

// Pixels of this machine's byte order into the other one, in place.
void SwapBytes(std::uint8_t* data, std::size_t bytes, int bitsPerPixel) {
  if (bitsPerPixel == 16) {
    for (std::size_t i = 0; i + 1 < bytes; i += 2) std::swap(data[i], data[i + 1]);
  } else if (bitsPerPixel == 32) {
    for (std::size_t i = 0; i + 3 < bytes; i += 4) {
      std::swap(data[i], data[i + 3]);
      std::swap(data[i + 1], data[i + 2]);
    }
  }
}

// The largest picture a request can name.
constexpr std::int32_t kLargestSide = 0x7FFF;

}  // namespace

// A picture's pixels in shared memory that the server has attached: composed from the server's
// picture of it where it has one, put as it is otherwise. The server lets go of it when it goes,
// whether or not the presenter is still there.
class TXPresenter::TMemory final : public TPictureMemory {
 public:
  TMemory(TXConnectionPtr connection, std::unique_ptr<TXSharedMemory> shared, xcb_render_picture_t composed,
          TPixelOrder order, std::int32_t width, std::int32_t height)
      : TPictureMemory(reinterpret_cast<TColor*>(shared->Data()), order),
        connection_(std::move(connection)),
        shared_(std::move(shared)),
        composed_(composed),
        width_(width),
        height_(height) {}
  ~TMemory() override {
    if (composed_) xcb_render_free_picture(connection_->get(), composed_);
  }
  const TXConnection* Connection() const { return connection_.get(); }
  bool Composed() const { return composed_ != 0; }
  // The request that shows `rect` of the client area from the picture placed at left, top.
  TRequest Show(const TRect& rect, std::int32_t left, std::int32_t top) const {
    if (composed_) return TCompose{composed_, rect.Left - left, rect.Top - top, rect};
    return TPut{shared_->Segment(), 0, width_, height_, rect.Left - left, rect.Top - top, rect};
  }

 private:
  TXConnectionPtr connection_;
  std::unique_ptr<TXSharedMemory> shared_;
  xcb_render_picture_t composed_;
  std::int32_t width_, height_;
};

// Gathers what is painted as requests and sends them when it ends.
class TXPaintSession final : public TPaintSession {
 public:
  TXPaintSession(TXPresenter& presenter, std::int32_t width, std::int32_t height, std::span<const TRect> rects)
      : TPaintSession(width, height, rects), presenter_(presenter) {
    requests_.reserve(rects.size() * 2);
  }
  ~TXPaintSession() override { presenter_.Send(requests_); }

 protected:
  void FillClipped(const TRect& rect, TColor color) override {
    requests_.push_back(TXPresenter::TFill{rect, presenter_.layout_.Pixel(color)});
  }
  void CopyClipped(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch) override {
    requests_.push_back(presenter_.Convert(rect, pixels, pitch));
  }
  bool ShowDirect(const TRect& rect, const TBitmap& picture, std::int32_t left, std::int32_t top) override {
    // Whose memory it is, found once for the rectangles of a session that show it, not once a
    // rectangle.
    if (picture.Memory() != lookedAt_) {
      lookedAt_ = picture.Memory();
      ours_ = dynamic_cast<const TXPresenter::TMemory*>(lookedAt_);
    }
    const TXPresenter::TMemory* memory = ours_;
    // Memory of another window is shown only where this one is served the same way.
    const TXPresenter::TRoute route = presenter_.route_;
    if (!memory || memory->Connection() != presenter_.connection_.get() ||
        (memory->Composed() ? route != TXPresenter::TRoute::ComposePicture
                            : route != TXPresenter::TRoute::PutPicture)) {
      return false;
    }
    requests_.push_back(memory->Show(rect, left, top));
    return true;
  }

 private:
  TXPresenter& presenter_;
  std::vector<TXPresenter::TRequest> requests_;
  const TPictureMemory* lookedAt_ = nullptr;
  const TXPresenter::TMemory* ours_ = nullptr;  // lookedAt_, where it is a picture's shared memory
};

TXPresenter::TRoute TXPresenter::RouteFor(const TPixelLayout& layout, const TOffer& offer) {
  if (!offer.sharedMemory) return TRoute::ConvertPlain;
  if (layout.PictureOrder()) return TRoute::PutPicture;
  const bool fiveSixFive = layout.BitsPerPixel() == 16 && layout.GreenMask() == 0x07E0 &&
                           ((layout.RedMask() == 0xF800 && layout.BlueMask() == 0x001F) ||
                            (layout.RedMask() == 0x001F && layout.BlueMask() == 0xF800));
  // Servers fill 5-6-5 pixels from 8-bit channels directly; into other layouts they convert
  // through a general path that costs them several times what converting costs this program. A
  // direct-colour map may hold any ramp, which only the layout follows.
  if (offer.composing && fiveSixFive && !layout.HasRamp()) return TRoute::ComposePicture;
  return TRoute::ConvertShared;
}

TXPresenter::TXPresenter(TXConnectionPtr connection, xcb_window_t window, const xcb_visualtype_t& visual,
                         std::uint8_t depth, xcb_colormap_t colormap)
    : connection_(std::move(connection)),
      window_(window),
      depth_(depth),
      layout_(LayoutOf(c(), visual, depth, colormap)) {
  gc_ = xcb_generate_id(c());
  xcb_create_gc(c(), gc_, window_, 0, nullptr);
  clipGc_ = xcb_generate_id(c());
  xcb_create_gc(c(), clipGc_, window_, 0, nullptr);
  const TXSharedMemory::TOffer shm = TXSharedMemory::OfferOf(c());
  sharing_ = shm.way;
  offer_.sharedMemory = shm.way != TXSharedMemory::TWay::None;
  const bool sharedPixmaps = shm.pixmaps;
  offer_.composing = sharedPixmaps && RouteFor(layout_, {offer_.sharedMemory, true}) == TRoute::ComposePicture &&
                     SetUpComposing(visual.visual_id);
  route_ = RouteFor(layout_, offer_);
  if (sharedPixmaps) SetUpFence();
}

void TXPresenter::SetUpFence() {
  // The pixel is read in this machine's byte order: a number read the other way round could pass
  // for another.
  if (!ServerOrder(c())) return;
  std::unique_ptr<TXSharedMemory> memory = Share(sizeof(std::uint32_t), true);
  if (!memory) return;
  const xcb_pixmap_t pixmap = xcb_generate_id(c());
  if (!Accepted(c(), xcb_shm_create_pixmap_checked(c(), pixmap, window_, 1, 1, depth_, memory->Segment(), 0))) return;
  fencePixmap_ = pixmap;
  fence_ = std::move(memory);
  // Trusted once the server has filled it with a value asked for (the pixel is 0 before); where it
  // has not, the completion events and replies tell instead.
  const std::uint32_t mask = depth_ >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << depth_) - 1;
  const std::uint32_t asked = mask & 0x5A5A5A5A;
  FillFence(asked);
  std::free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
  if ((FencePixel() & mask) != asked) {
    xcb_free_pixmap(c(), fencePixmap_);
    fencePixmap_ = 0;
    fence_.reset();
    return;
  }
  reads_ = TXServerReads(mask, asked);
}

void TXPresenter::FillFence(std::uint32_t number) {
  if (number != gcPixel_) {
    gcPixel_ = number;
    xcb_change_gc(c(), gc_, XCB_GC_FOREGROUND, &gcPixel_);
  }
  const xcb_rectangle_t pixel{0, 0, 1, 1};
  xcb_poly_fill_rectangle(c(), fencePixmap_, gc_, 1, &pixel);
}

std::uint32_t TXPresenter::FencePixel() const {
  // The server may be writing the pixel while it is read: one load of the whole pixel, and nothing
  // this process does after it (drawing) moves before it.
  const std::uint8_t* memory = fence_->Data();
  switch (layout_.BitsPerPixel()) {
    case 8: return __atomic_load_n(memory, __ATOMIC_ACQUIRE);
    case 16: return __atomic_load_n(reinterpret_cast<const std::uint16_t*>(memory), __ATOMIC_ACQUIRE);
    default: return __atomic_load_n(reinterpret_cast<const std::uint32_t*>(memory), __ATOMIC_ACQUIRE);
  }
}

bool TXPresenter::SetUpComposing(xcb_visualid_t visual) {
  xcb_connection_t* c = this->c();
  const xcb_format_t* format24 = PixmapFormatOf(c, 24);
  const bool wholeUnits = format24 && format24->bits_per_pixel == 32;  // pixmaps of depth 24 keep 32 bits a pixel
  const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
  if (!wholeUnits || !render || !render->present) return false;
  std::free(xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
  const auto formats = Owned(xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
  if (!formats) return false;
  // The pictures' format: 8-bit channels in 32-bit units, red and blue on the sides the screen has
  // them.
  const bool redHigh = layout_.RedMask() > layout_.BlueMask();
  const std::uint16_t redShift = redHigh ? 16 : 0;
  for (auto f = xcb_render_query_pict_formats_formats_iterator(formats.get()); f.rem;
       xcb_render_pictforminfo_next(&f)) {
    const xcb_render_directformat_t& d = f.data->direct;
    if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 24 && d.alpha_mask == 0 && d.red_mask == 0xFF &&
        d.green_mask == 0xFF && d.blue_mask == 0xFF && d.green_shift == 8 && d.red_shift == redShift &&
        d.blue_shift == 16 - redShift) {
      composedFormat_ = f.data->id;
      composedOrder_ = redHigh ? TPixelOrder::RedBlueSwapped : TPixelOrder::Color;
      break;
    }
  }
  // The window's format, from its visual.
  xcb_render_pictformat_t windowFormat = 0;
  for (auto s = xcb_render_query_pict_formats_screens_iterator(formats.get()); s.rem; xcb_render_pictscreen_next(&s)) {
    for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d)) {
      for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v)) {
        if (v.data->visual == visual) windowFormat = v.data->format;
      }
    }
  }
  if (!composedFormat_ || !windowFormat) return false;
  const xcb_render_picture_t window = xcb_generate_id(c);
  if (!Accepted(c, xcb_render_create_picture_checked(c, window, window_, windowFormat, 0, nullptr))) return false;
  windowPicture_ = window;
  return true;
}

TXPresenter::~TXPresenter() {
  // An answer still due is of no more use.
  if (reads_.ReplyDue()) xcb_discard_reply(c(), reads_.Asked());
  ReleaseConverted();
  if (fencePixmap_) xcb_free_pixmap(c(), fencePixmap_);
  fence_.reset();
  if (windowPicture_) xcb_render_free_picture(c(), windowPicture_);
  xcb_free_gc(c(), gc_);
  xcb_free_gc(c(), clipGc_);
  xcb_flush(c());
}

void TXPresenter::Downgrade(const TOffer& refused) {
  offer_.sharedMemory = offer_.sharedMemory && !refused.sharedMemory;
  offer_.composing = offer_.composing && !refused.composing;
  route_ = RouteFor(layout_, offer_);
}

std::unique_ptr<TXSharedMemory> TXPresenter::Share(std::size_t bytes, bool serverWrites) {
  return TXSharedMemory::Create(connection_, sharing_, bytes, serverWrites, window_);
}

xcb_render_picture_t TXPresenter::ComposablePicture(std::uint32_t segment, std::int32_t width, std::int32_t height) {
  xcb_connection_t* c = this->c();
  // Each request checked: a refusal is an answer here, not an error for the backend's events.
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  if (!Accepted(c, xcb_shm_create_pixmap_checked(c, pixmap, window_, static_cast<std::uint16_t>(width),
                                                 static_cast<std::uint16_t>(height), 24, segment, 0))) {
    return 0;
  }
  const xcb_render_picture_t picture = xcb_generate_id(c);
  const bool made = Accepted(c, xcb_render_create_picture_checked(c, picture, pixmap, composedFormat_, 0, nullptr));
  xcb_free_pixmap(c, pixmap);  // the picture keeps it as long as it needs it
  return made ? picture : 0;
}

std::unique_ptr<TPictureMemory> TXPresenter::CreatePictureMemory(std::int32_t width, std::int32_t height) {
  const TRoute route = route_;
  if (route != TRoute::PutPicture && route != TRoute::ComposePicture) return nullptr;
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return nullptr;
  // A pixmap's memory is one that the server may write.
  std::unique_ptr<TXSharedMemory> shared =
      Share(static_cast<std::size_t>(width) * height * sizeof(TColor), route == TRoute::ComposePicture);
  if (!shared) {
    Downgrade({.sharedMemory = true});
    return nullptr;
  }
  xcb_render_picture_t composed = 0;
  if (route == TRoute::ComposePicture) {
    composed = ComposablePicture(shared->Segment(), width, height);
    if (!composed) {
      Downgrade({.composing = true});
      return nullptr;
    }
  }
  const TPixelOrder order = composed ? composedOrder_ : *layout_.PictureOrder();
  return std::make_unique<TMemory>(connection_, std::move(shared), composed, order, width, height);
}

std::unique_ptr<TPaintSession> TXPresenter::Begin(std::int32_t width, std::int32_t height,
                                                  std::span<const TRect> rects) {
  if (width <= 0 || height <= 0) return nullptr;
  WaitForServer();
  convertedUsed_ = 0;
  sessionWidth_ = width;
  sessionHeight_ = height;
  convertedWhole_ = false;
  return std::make_unique<TXPaintSession>(*this, width, height, rects);
}

TXPresenter::TPut TXPresenter::Convert(const TRect& r, const TColor* pixels, std::ptrdiff_t pitch) {
  const std::int32_t width = r.Right - r.Left, height = r.Bottom - r.Top;
  if (offer_.sharedMemory && !convertedWhole_) {
    // Shared, the converted pixels make an image of the client area, each rectangle at its place:
    // the rectangles are put from it at once. (Nothing is converted yet in this session.)
    const std::size_t bytes = RowBytes(sessionWidth_, layout_) * sessionHeight_;
    if (!converted_.shared || converted_.size < bytes) GrowConverted(bytes);
    convertedWhole_ = converted_.shared != nullptr;
  }
  if (convertedWhole_) {
    const std::size_t rowBytes = RowBytes(sessionWidth_, layout_);
    std::uint8_t* row =
        converted_.data + rowBytes * r.Top + static_cast<std::size_t>(r.Left) * layout_.BitsPerPixel() / 8;
    for (std::int32_t y = 0; y < height; ++y, row += rowBytes, pixels += pitch) {
      layout_.ConvertRow(row, pixels, static_cast<std::size_t>(width));
    }
    return {0, 0, sessionWidth_, sessionHeight_, r.Left, r.Top, r};
  }
  const std::size_t rowBytes = RowBytes(width, layout_), bytes = rowBytes * height;
  if (convertedUsed_ + bytes > converted_.size) GrowConverted(convertedUsed_ + bytes);
  const std::size_t offset = convertedUsed_;
  convertedUsed_ += bytes;
  std::uint8_t* row = converted_.data + offset;
  for (std::int32_t y = 0; y < height; ++y, row += rowBytes, pixels += pitch) {
    layout_.ConvertRow(row, pixels, static_cast<std::size_t>(width));
  }
  return {0, static_cast<std::uint32_t>(offset), width, height, 0, 0, r};
}

void TXPresenter::GrowConverted(std::size_t bytes) {
  // Grown while a session paints, when the server has read everything before it; what the session
  // converted so far moves along.
  TConverted grown;
  grown.size = std::max({bytes, 2 * converted_.size, std::size_t{1} << 16});
  if (offer_.sharedMemory) {
    grown.shared = Share(grown.size, false);
    if (grown.shared) {
      grown.data = grown.shared->Data();
    } else {
      Downgrade({.sharedMemory = true});
    }
  }
  if (!grown.data) {
    grown.own.resize(grown.size);
    grown.data = grown.own.data();
  }
  if (convertedUsed_) std::memcpy(grown.data, converted_.data, convertedUsed_);
  ReleaseConverted();
  converted_ = std::move(grown);
}

void TXPresenter::ReleaseConverted() { converted_ = {}; }

void TXPresenter::PutPlain(const TPut& p) {
  const std::size_t rowBytes = RowBytes(p.sourceWidth, layout_);
  std::uint8_t* data = converted_.data + p.offset;
  // Converted in this machine's byte order; the server may keep the other.
  if (!ServerOrder(c())) SwapBytes(data, rowBytes * p.sourceHeight, layout_.BitsPerPixel());
  // A request's length is counted in 4-byte units, its header included.
  const std::size_t most = std::size_t{xcb_get_maximum_request_length(c())} * 4 - sizeof(xcb_put_image_request_t);
  const std::int32_t rowsEach = static_cast<std::int32_t>(std::max<std::size_t>(most / rowBytes, 1));
  for (std::int32_t y = 0; y < p.sourceHeight; y += rowsEach) {
    const std::int32_t rows = std::min(rowsEach, p.sourceHeight - y);
    xcb_put_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(p.sourceWidth),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(p.to.Left),
                  static_cast<std::int16_t>(p.to.Top + y), 0, depth_, static_cast<std::uint32_t>(rowBytes * rows),
                  data + rowBytes * y);
  }
}

namespace {

// The displacement of the image that a request shows, and the image: requests with the same key
// show the same pixels wherever they overlap.
struct TSourceKey {
  std::uint64_t image;
  std::int32_t dx, dy;
  bool operator==(const TSourceKey&) const = default;
};

}  // namespace

void TXPresenter::Send(std::span<const TRequest> requests) {
  const bool plain = !converted_.shared;
  const auto kindOf = [plain](const TRequest& r) {
    if (std::holds_alternative<TFill>(r)) return TXServerReads::TRequest::Fill;
    if (std::holds_alternative<TCompose>(r)) return TXServerReads::TRequest::Composition;
    return std::get<TPut>(r).segment == 0 && plain ? TXServerReads::TRequest::PlainPut
                                                   : TXServerReads::TRequest::SharedPut;
  };
  const auto keyOf = [](const TRequest& r) -> TSourceKey {
    if (const auto* fill = std::get_if<TFill>(&r)) return {fill->pixel, 0, 0};
    if (const auto* compose = std::get_if<TCompose>(&r)) {
      return {compose->picture, compose->to.Left - compose->sourceX, compose->to.Top - compose->sourceY};
    }
    const TPut& put = std::get<TPut>(r);
    return {(std::uint64_t{put.segment} << 32) | put.offset, put.to.Left - put.sourceX, put.to.Top - put.sourceY};
  };
  batches_.clear();
  kinds_.clear();
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const TXServerReads::TRequest kind = kindOf(requests[i]);
    // Converted pixels sent through the connection go one rectangle a request.
    if (!batches_.empty() && kind != TXServerReads::TRequest::PlainPut && kinds_.back() == kind &&
        requests[i].index() == requests[batches_.back().first].index() &&
        keyOf(requests[i]) == keyOf(requests[batches_.back().first])) {
      batches_.back().end = i + 1;
      continue;
    }
    batches_.push_back({i, i + 1});
    kinds_.push_back(kind);
  }
  const TXServerReads::TAnswer answer = reads_.Frame(kinds_);
  for (std::size_t b = 0; b < batches_.size(); ++b) {
    const TBatch& batch = batches_[b];
    const bool answers = answer == TXServerReads::TAnswer::Completion && b == reads_.Last();
    SendBatch(requests.subspan(batch.first, batch.end - batch.first), kinds_[b], answers);
  }
  if (answer == TXServerReads::TAnswer::Fence) {
    FillFence(reads_.FenceNumber());
  } else if (answer == TXServerReads::TAnswer::Reply) {
    // A composition sends no completion: a reply to a request after it answers instead.
    reads_.Asked(xcb_get_input_focus(c()).sequence);
  }
  // The frame goes to the server now, not when the program next waits: a late loop does not wait.
  xcb_flush(c());
}

void TXPresenter::SendBatch(std::span<const TRequest> batch, TXServerReads::TRequest kind, bool answers) {
  xcb_connection_t* c = this->c();
  if (kind == TXServerReads::TRequest::PlainPut) {
    PutPlain(std::get<TPut>(batch.front()));
    return;
  }
  rects_.clear();
  for (const TRequest& r : batch) {
    std::visit([this](const auto& request) { rects_.push_back(XRect(request.to)); }, r);
  }
  // As many rectangles a request as its length allows (in 4-byte units, with a header of 12 bytes).
  const std::size_t most = (std::size_t{xcb_get_maximum_request_length(c)} * 4 - 12) / sizeof(xcb_rectangle_t);
  for (std::size_t first = 0; first < rects_.size(); first += most) {
    const std::span<const xcb_rectangle_t> part(rects_.data() + first, std::min(most, rects_.size() - first));
    const auto count = static_cast<std::uint32_t>(part.size());
    if (const auto* fill = std::get_if<TFill>(&batch.front())) {
      if (fill->pixel != gcPixel_) {
        gcPixel_ = fill->pixel;
        xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &gcPixel_);
      }
      xcb_poly_fill_rectangle(c, window_, gc_, count, part.data());
      continue;
    }
    // One copy of the rectangles' bounding box, clipped to them: the server copies their pixels only.
    std::int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const xcb_rectangle_t& r : part) {
      left = std::min<std::int32_t>(left, r.x);
      top = std::min<std::int32_t>(top, r.y);
      right = std::max<std::int32_t>(right, r.x + r.width);
      bottom = std::max<std::int32_t>(bottom, r.y + r.height);
    }
    const auto width = static_cast<std::uint16_t>(right - left), height = static_cast<std::uint16_t>(bottom - top);
    const auto x = static_cast<std::int16_t>(left), y = static_cast<std::int16_t>(top);
    if (const auto* compose = std::get_if<TCompose>(&batch.front())) {
      const std::int32_t dx = compose->to.Left - compose->sourceX, dy = compose->to.Top - compose->sourceY;
      xcb_render_set_picture_clip_rectangles(c, windowPicture_, 0, 0, count, part.data());
      xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, compose->picture, XCB_RENDER_PICTURE_NONE, windowPicture_,
                           static_cast<std::int16_t>(left - dx), static_cast<std::int16_t>(top - dy), 0, 0, x, y, width,
                           height);
      continue;
    }
    const TPut& put = std::get<TPut>(batch.front());
    const std::int32_t dx = put.to.Left - put.sourceX, dy = put.to.Top - put.sourceY;
    xcb_set_clip_rectangles(c, XCB_CLIP_ORDERING_UNSORTED, clipGc_, 0, 0, count, part.data());
    const bool last = answers && first + most >= rects_.size();
    const xcb_void_cookie_t sent = xcb_shm_put_image(
        c, window_, clipGc_, static_cast<std::uint16_t>(put.sourceWidth), static_cast<std::uint16_t>(put.sourceHeight),
        static_cast<std::uint16_t>(left - dx), static_cast<std::uint16_t>(top - dy), width, height, x, y, depth_,
        XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, put.segment ? put.segment : converted_.Segment(), put.offset);
    if (last) reads_.Asked(sent.sequence);
  }
}

void TXPresenter::Seen(std::uint32_t sequence) { reads_.Seen(sequence); }

void TXPresenter::WaitForServer() {
  // The fence has normally been filled, or the completion event of the last put come (and the
  // backend told of it), long before the next frame. Not yet, or the answer is a reply: wait for a
  // reply (a lost connection answers at once). A reply that has come is taken from what was read
  // without reading again.
  if (reads_.Read() || (fence_ && reads_.FenceShows(FencePixel()))) return;
  const xcb_get_input_focus_cookie_t answer =
      reads_.ReplyDue() ? xcb_get_input_focus_cookie_t{reads_.Asked()} : xcb_get_input_focus(c());
  std::free(xcb_get_input_focus_reply(c(), answer, nullptr));
  reads_.Replied();
}

}  // namespace zarn
