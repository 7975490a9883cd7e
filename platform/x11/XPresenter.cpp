#include "platform/x11/XPresenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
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

// Whether the server makes pixmaps of shared memory in the layout of its images.
bool HasSharedPixmaps(xcb_connection_t* c) {
  const auto shm = Owned(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
  return shm && shm->shared_pixmaps && shm->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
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

// A picture's pixels in a shared segment that the server has attached: composed from the server's
// picture of it where it has one, put as it is otherwise. The server lets go of it when it goes,
// whether or not the presenter is still there.
class TXPresenter::TMemory final : public TPictureMemory {
 public:
  TMemory(TXConnectionPtr connection, std::uint8_t* address, std::uint32_t segment, xcb_render_picture_t composed,
          TPixelOrder order, std::int32_t width, std::int32_t height)
      : TPictureMemory(reinterpret_cast<TColor*>(address), order),
        connection_(std::move(connection)),
        address_(address),
        segment_(segment),
        composed_(composed),
        width_(width),
        height_(height) {}
  ~TMemory() override {
    xcb_connection_t* c = connection_->get();
    if (composed_) xcb_render_free_picture(c, composed_);
    xcb_shm_detach(c, segment_);
    xcb_flush(c);
    shmdt(address_);
  }
  const TXConnection* Connection() const { return connection_.get(); }
  bool Composed() const { return composed_ != 0; }
  // The request that shows `rect` of the client area from the picture placed at left, top.
  TRequest Show(const TRect& rect, std::int32_t left, std::int32_t top) const {
    if (composed_) return TCompose{composed_, rect.Left - left, rect.Top - top, rect};
    return TPut{segment_, 0, width_, height_, rect.Left - left, rect.Top - top, rect};
  }

 private:
  TXConnectionPtr connection_;
  std::uint8_t* address_;
  std::uint32_t segment_;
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
    const auto* memory = dynamic_cast<const TXPresenter::TMemory*>(picture.Memory());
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
  // The server's answer to MIT-SHM was asked for when the connection was made.
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c(), &xcb_shm_id);
  offer_.sharedMemory = shm && shm->present;
  const bool sharedPixmaps = offer_.sharedMemory && HasSharedPixmaps(c());
  offer_.composing = sharedPixmaps && RouteFor(layout_, {offer_.sharedMemory, true}) == TRoute::ComposePicture &&
                     SetUpComposing(visual.visual_id);
  route_ = RouteFor(layout_, offer_);
  if (sharedPixmaps) SetUpFence();
}

void TXPresenter::SetUpFence() {
  // The pixel is read in this machine's byte order: a number read the other way round could pass
  // for another.
  if (!ServerOrder(c())) return;
  std::uint32_t segment = 0;
  std::uint8_t* memory = AttachSegment(sizeof(std::uint32_t), true, segment);
  if (!memory) return;
  const xcb_pixmap_t pixmap = xcb_generate_id(c());
  if (xcb_generic_error_t* refused =
          xcb_request_check(c(), xcb_shm_create_pixmap_checked(c(), pixmap, window_, 1, 1, depth_, segment, 0))) {
    std::free(refused);
    xcb_shm_detach(c(), segment);
    shmdt(memory);
    return;
  }
  fence_ = {pixmap, segment, memory, depth_ >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << depth_) - 1, 0};
}

bool TXPresenter::FenceReached() const {
  // The server may be writing the pixel while it is read: one load of the whole pixel, and nothing
  // this process does after it (drawing) moves before it.
  std::uint32_t pixel = 0;
  switch (layout_.BitsPerPixel()) {
    case 8: pixel = __atomic_load_n(fence_.memory, __ATOMIC_ACQUIRE); break;
    case 16: pixel = __atomic_load_n(reinterpret_cast<const std::uint16_t*>(fence_.memory), __ATOMIC_ACQUIRE); break;
    default: pixel = __atomic_load_n(reinterpret_cast<const std::uint32_t*>(fence_.memory), __ATOMIC_ACQUIRE);
  }
  return (pixel & fence_.mask) == fence_.number;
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
  if (xcb_generic_error_t* refused =
          xcb_request_check(c, xcb_render_create_picture_checked(c, window, window_, windowFormat, 0, nullptr))) {
    std::free(refused);
    return false;
  }
  windowPicture_ = window;
  return true;
}

TXPresenter::~TXPresenter() {
  // An answer still due is of no more use.
  if (!frameRead_ && answer_ == TAnswer::Reply) xcb_discard_reply(c(), lastRead_);
  ReleaseConverted();
  if (fence_.memory) {
    xcb_free_pixmap(c(), fence_.pixmap);
    xcb_shm_detach(c(), fence_.segment);
    shmdt(fence_.memory);
  }
  if (windowPicture_) xcb_render_free_picture(c(), windowPicture_);
  xcb_free_gc(c(), gc_);
  xcb_flush(c());
}

void TXPresenter::Downgrade(const TOffer& refused) {
  offer_.sharedMemory = offer_.sharedMemory && !refused.sharedMemory;
  offer_.composing = offer_.composing && !refused.composing;
  route_ = RouteFor(layout_, offer_);
}

std::uint8_t* TXPresenter::AttachSegment(std::size_t bytes, bool serverWrites, std::uint32_t& segment) {
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* address = shmat(id, nullptr, 0);
  // Marked for removal at once: it goes when both sides have let it go, whenever and however this
  // process ends. (Linux lets the server attach a segment so marked.)
  shmctl(id, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) return nullptr;
  // A server on another machine, or one that may not read this process's memory, refuses it.
  segment = xcb_generate_id(c());
  if (xcb_generic_error_t* refused = xcb_request_check(
          c(), xcb_shm_attach_checked(c(), segment, static_cast<std::uint32_t>(id), serverWrites ? 0 : 1))) {
    std::free(refused);
    shmdt(address);
    Downgrade({.sharedMemory = true});
    return nullptr;
  }
  return static_cast<std::uint8_t*>(address);
}

xcb_render_picture_t TXPresenter::ComposablePicture(std::uint32_t segment, std::int32_t width, std::int32_t height) {
  xcb_connection_t* c = this->c();
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_shm_create_pixmap(c, pixmap, window_, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 24,
                        segment, 0);
  const xcb_render_picture_t picture = xcb_generate_id(c);
  // Refused when the pixmap was (a failed pixmap is no drawable).
  xcb_generic_error_t* refused =
      xcb_request_check(c, xcb_render_create_picture_checked(c, picture, pixmap, composedFormat_, 0, nullptr));
  xcb_free_pixmap(c, pixmap);  // the picture keeps it as long as it needs it
  if (refused) {
    std::free(refused);
    return 0;
  }
  return picture;
}

std::unique_ptr<TPictureMemory> TXPresenter::CreatePictureMemory(std::int32_t width, std::int32_t height) {
  const TRoute route = route_;
  if (route != TRoute::PutPicture && route != TRoute::ComposePicture) return nullptr;
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return nullptr;
  // A pixmap's memory is one that the server may write.
  std::uint32_t segment = 0;
  std::uint8_t* address = AttachSegment(static_cast<std::size_t>(width) * height * sizeof(TColor),
                                        route == TRoute::ComposePicture, segment);
  if (!address) return nullptr;
  xcb_render_picture_t composed = 0;
  if (route == TRoute::ComposePicture) {
    composed = ComposablePicture(segment, width, height);
    if (!composed) {
      xcb_shm_detach(c(), segment);
      shmdt(address);
      Downgrade({.composing = true});
      return nullptr;
    }
  }
  const TPixelOrder order = composed ? composedOrder_ : *layout_.PictureOrder();
  return std::make_unique<TMemory>(connection_, address, segment, composed, order, width, height);
}

std::unique_ptr<TPaintSession> TXPresenter::Begin(std::int32_t width, std::int32_t height,
                                                  std::span<const TRect> rects) {
  if (width <= 0 || height <= 0) return nullptr;
  WaitForServer();
  convertedUsed_ = 0;
  return std::make_unique<TXPaintSession>(*this, width, height, rects);
}

TXPresenter::TPut TXPresenter::Convert(const TRect& r, const TColor* pixels, std::ptrdiff_t pitch) {
  const std::int32_t width = r.Right - r.Left, height = r.Bottom - r.Top;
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
  if (offer_.sharedMemory) grown.data = AttachSegment(grown.size, false, grown.segment);
  if (!grown.data) {
    grown.own.resize(grown.size);
    grown.data = grown.own.data();
  }
  if (convertedUsed_) std::memcpy(grown.data, converted_.data, convertedUsed_);
  ReleaseConverted();
  converted_ = std::move(grown);
}

void TXPresenter::ReleaseConverted() {
  if (converted_.segment) {
    xcb_shm_detach(c(), converted_.segment);
    shmdt(converted_.data);
  }
  converted_ = {};
}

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

void TXPresenter::Send(std::span<const TRequest> requests) {
  xcb_connection_t* c = this->c();
  // After the last request that reads shared memory, the fence is filled; without a fence, that
  // request answers for the frame.
  const bool fenced = fence_.memory != nullptr;
  std::size_t lastRead = requests.size();
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto* put = std::get_if<TPut>(&requests[i]);
    if (!std::holds_alternative<TFill>(requests[i]) && !(put && put->segment == 0 && !converted_.segment)) {
      lastRead = i;
    }
  }
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (const auto* fill = std::get_if<TFill>(&requests[i])) {
      const xcb_rectangle_t to = XRect(fill->to);
      if (fill->pixel != gcPixel_) {
        gcPixel_ = fill->pixel;
        xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &gcPixel_);
      }
      xcb_poly_fill_rectangle(c, window_, gc_, 1, &to);
    } else if (const auto* compose = std::get_if<TCompose>(&requests[i])) {
      const xcb_rectangle_t to = XRect(compose->to);
      xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, compose->picture, XCB_RENDER_PICTURE_NONE, windowPicture_,
                           static_cast<std::int16_t>(compose->sourceX), static_cast<std::int16_t>(compose->sourceY), 0,
                           0, to.x, to.y, to.width, to.height);
    } else {
      const TPut& put = std::get<TPut>(requests[i]);
      if (put.segment == 0 && !converted_.segment) {
        PutPlain(put);
        continue;
      }
      const xcb_rectangle_t to = XRect(put.to);
      const xcb_void_cookie_t sent = xcb_shm_put_image(
          c, window_, gc_, static_cast<std::uint16_t>(put.sourceWidth), static_cast<std::uint16_t>(put.sourceHeight),
          static_cast<std::uint16_t>(put.sourceX), static_cast<std::uint16_t>(put.sourceY), to.width, to.height, to.x,
          to.y, depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, i == lastRead && !fenced ? 1 : 0,
          put.segment ? put.segment : converted_.segment, put.offset);
      if (i == lastRead && !fenced) {
        lastRead_ = sent.sequence;
        answer_ = TAnswer::Completion;
        frameRead_ = false;
      }
    }
  }
  if (lastRead < requests.size() && fenced) {
    // Each frame's number differs from the last one's, which the pixel may still hold: a session
    // begins only once the server has read the one before. 0 is the pixel's first value.
    fence_.number = fence_.number == fence_.mask ? 1 : fence_.number + 1;
    if (fence_.number != gcPixel_) {
      gcPixel_ = fence_.number;
      xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &gcPixel_);
    }
    const xcb_rectangle_t pixel{0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, fence_.pixmap, gc_, 1, &pixel);
    answer_ = TAnswer::Fence;
    frameRead_ = false;
  } else if (lastRead < requests.size() && std::holds_alternative<TCompose>(requests[lastRead])) {
    // A composition sends no completion: a reply to a request after it answers instead.
    lastRead_ = xcb_get_input_focus(c).sequence;
    answer_ = TAnswer::Reply;
    frameRead_ = false;
  }
  // The connection is flushed before the program sleeps.
}

void TXPresenter::Seen(std::uint32_t sequence) {
  // Request numbers go round at 2^32.
  if (!frameRead_ && answer_ == TAnswer::Completion && static_cast<std::int32_t>(sequence - lastRead_) >= 0) {
    frameRead_ = true;
  }
}

void TXPresenter::WaitForServer() {
  if (frameRead_) return;
  // The fence has normally been filled, or the completion event of the last put come (and the
  // backend told of it), long before the next frame. Not yet, or the answer is a reply: wait for a
  // reply (a lost connection answers at once). A reply that has come is taken from what was read
  // without reading again.
  if (answer_ == TAnswer::Fence && FenceReached()) {
    frameRead_ = true;
    return;
  }
  const xcb_get_input_focus_cookie_t answer =
      answer_ == TAnswer::Reply ? xcb_get_input_focus_cookie_t{lastRead_} : xcb_get_input_focus(c());
  std::free(xcb_get_input_focus_reply(c(), answer, nullptr));
  frameRead_ = true;
}

}  // namespace zarn
