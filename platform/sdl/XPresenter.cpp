#include "platform/sdl/XPresenter.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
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

namespace zarn {
namespace {

XWindowAttributes AttributesOf(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) throw std::runtime_error("cannot read the window's visual");
  return attributes;
}

int BitsPerPixelOf(Display* display, int depth) {
  int count = 0, bits = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  if (formats) XFree(formats);
  if (bits != 8 && bits != 16 && bits != 32) {
    throw std::runtime_error("cannot show pictures on a screen of depth " + std::to_string(depth) + " (" +
                             std::to_string(bits) + " bits per pixel)");
  }
  return bits;
}

// The window's pixel layout; a direct-colour map may hold any ramp (SDL fills its own), true colour
// is linear by definition.
TPixelLayout LayoutOf(Display* display, const XWindowAttributes& attributes) {
  const Visual& v = *attributes.visual;
  // Colour-mapped (palette) visuals are refused before any window exists.
  if (v.c_class != TrueColor && v.c_class != DirectColor) {
    throw std::runtime_error("cannot show pictures on a colour-mapped screen");
  }
  const int bits = BitsPerPixelOf(display, attributes.depth);
  const auto red = static_cast<std::uint32_t>(v.red_mask), green = static_cast<std::uint32_t>(v.green_mask),
             blue = static_cast<std::uint32_t>(v.blue_mask);
  if (v.c_class == TrueColor) return TPixelLayout(bits, red, green, blue);
  const std::uint32_t masks[3] = {red, green, blue};
  std::vector<XColor> cells(static_cast<std::size_t>(std::max(v.map_entries, 1)));
  for (std::size_t k = 0; k < cells.size(); ++k) {
    for (const std::uint32_t mask : masks) {
      const int shift = std::countr_zero(mask);
      cells[k].pixel |= std::min<unsigned long>(k, mask >> shift) << shift;
    }
  }
  XQueryColors(display, attributes.colormap, cells.data(), static_cast<int>(cells.size()));
  std::array<TPixelLayout::TRamp, 3> ramps;
  for (int channel = 0; channel < 3; ++channel) {
    for (std::size_t k = 0; k <= (masks[channel] >> std::countr_zero(masks[channel])); ++k) {
      const XColor& cell = cells[std::min(k, cells.size() - 1)];
      ramps[channel].push_back(channel == 0 ? cell.red : channel == 1 ? cell.green : cell.blue);
    }
  }
  return TPixelLayout(bits, red, green, blue, ramps);
}

// Rows as the server reads an image of this layout: whole 32-bit units.
std::size_t RowBytes(std::int32_t width, const TPixelLayout& layout) {
  return (static_cast<std::size_t>(width) * layout.BitsPerPixel() + 31) / 32 * 4;
}

xcb_rectangle_t XRect(const TRect& r) {
  return {static_cast<std::int16_t>(r.Left), static_cast<std::int16_t>(r.Top),
          static_cast<std::uint16_t>(r.Right - r.Left), static_cast<std::uint16_t>(r.Bottom - r.Top)};
}

// The largest picture a request can name.
constexpr std::int32_t kLargestSide = 0x7FFF;

}  // namespace

class TXPresenter::TConnection {
 public:
  explicit TConnection(xcb_connection_t* c) : c_(c) {}
  ~TConnection() { xcb_disconnect(c_); }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  xcb_connection_t* get() const { return c_; }

 private:
  xcb_connection_t* c_;
};

// A picture's pixels in a shared segment that the server has attached through the presenter's
// connection: composed from the server's picture of it where it has one, put as it is otherwise.
// The server lets go of it when it goes, whether or not the presenter is still there.
class TXPresenter::TMemory final : public TPictureMemory {
 public:
  TMemory(std::shared_ptr<TConnection> connection, std::uint8_t* address, std::uint32_t segment,
          xcb_render_picture_t composed, TPixelOrder order, std::int32_t width, std::int32_t height)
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
  const TConnection* Connection() const { return connection_.get(); }
  // The request that shows `rect` of the client area from the picture placed at left, top.
  TRequest Show(const TRect& rect, std::int32_t left, std::int32_t top) const {
    if (composed_) return TCompose{composed_, rect.Left - left, rect.Top - top, rect};
    return TPut{segment_, 0, width_, height_, rect.Left - left, rect.Top - top, rect};
  }

 private:
  std::shared_ptr<TConnection> connection_;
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
    if (!memory || memory->Connection() != presenter_.connection_.get()) return false;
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

TXPresenter::TXPresenter(Display* display, Window window)
    : TXPresenter(display, window, AttributesOf(display, window)) {}

TXPresenter::TXPresenter(Display* display, Window window, const XWindowAttributes& attributes)
    : display_(display),
      window_(window),
      visual_(attributes.visual),
      depth_(attributes.depth),
      layout_(LayoutOf(display, attributes)) {
  gc_ = XCreateGC(display, window, 0, nullptr);
  if (!gc_) throw std::runtime_error("cannot create a graphics context for the window");
  // The same server, as the window's connection names it; any client may draw in any window.
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(XGetXCBConnection(display_), &xcb_shm_id);
  if (shm && shm->present) {
    xcb_connection_t* c = xcb_connect(DisplayString(display_), nullptr);
    const xcb_query_extension_reply_t* own =
        xcb_connection_has_error(c) ? nullptr : xcb_get_extension_data(c, &xcb_shm_id);
    connection_ = std::make_shared<TConnection>(c);
    if (own && own->present) {
      sharedGc_ = xcb_generate_id(c);
      xcb_create_gc(c, sharedGc_, static_cast<xcb_drawable_t>(window_), 0, nullptr);
      offer_.sharedMemory = true;
    } else {
      connection_.reset();
    }
  }
  offer_.composing = RouteFor(layout_, {offer_.sharedMemory, true}) == TRoute::ComposePicture && SetUpComposing();
  route_ = RouteFor(layout_, offer_);
}

bool TXPresenter::SetUpComposing() {
  xcb_connection_t* c = connection_->get();
  xcb_shm_query_version_reply_t* shm = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
  const bool sharedPixmaps = shm && shm->shared_pixmaps && shm->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
  std::free(shm);
  bool wholeUnits = false;  // pixmaps of depth 24 keep 32 bits a pixel
  for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == 24 && f.data->bits_per_pixel == 32) wholeUnits = true;
  }
  const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
  if (!sharedPixmaps || !wholeUnits || !render || !render->present) return false;
  std::free(xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
  xcb_render_query_pict_formats_reply_t* formats =
      xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
  if (!formats) return false;
  // The pictures' format: 8-bit channels in 32-bit units, red and blue on the sides the screen has
  // them.
  const bool redHigh = layout_.RedMask() > layout_.BlueMask();
  const std::uint16_t redShift = redHigh ? 16 : 0;
  for (auto f = xcb_render_query_pict_formats_formats_iterator(formats); f.rem; xcb_render_pictforminfo_next(&f)) {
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
  const xcb_visualid_t visual = XVisualIDFromVisual(visual_);
  xcb_render_pictformat_t windowFormat = 0;
  for (auto s = xcb_render_query_pict_formats_screens_iterator(formats); s.rem; xcb_render_pictscreen_next(&s)) {
    for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d)) {
      for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v)) {
        if (v.data->visual == visual) windowFormat = v.data->format;
      }
    }
  }
  std::free(formats);
  if (!composedFormat_ || !windowFormat) return false;
  const xcb_render_picture_t window = xcb_generate_id(c);
  xcb_generic_error_t* refused = xcb_request_check(
      c, xcb_render_create_picture_checked(c, window, static_cast<xcb_drawable_t>(window_), windowFormat, 0, nullptr));
  if (refused) {
    std::free(refused);
    return false;
  }
  windowPicture_ = window;
  return true;
}

TXPresenter::~TXPresenter() {
  ReleaseConverted();
  if (connection_) {
    // The connection stays while memory handed out holds it.
    xcb_connection_t* c = connection_->get();
    if (windowPicture_) xcb_render_free_picture(c, windowPicture_);
    xcb_free_gc(c, sharedGc_);
    xcb_flush(c);
  }
  if (gc_) XFreeGC(display_, gc_);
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
  xcb_connection_t* c = connection_->get();
  segment = xcb_generate_id(c);
  xcb_generic_error_t* refused =
      xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), serverWrites ? 0 : 1));
  if (refused) {
    std::free(refused);
    shmdt(address);
    Downgrade({.sharedMemory = true});
    return nullptr;
  }
  return static_cast<std::uint8_t*>(address);
}

xcb_render_picture_t TXPresenter::ComposablePicture(std::uint32_t segment, std::int32_t width, std::int32_t height) {
  xcb_connection_t* c = connection_->get();
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_shm_create_pixmap(c, pixmap, static_cast<xcb_drawable_t>(window_), static_cast<std::uint16_t>(width),
                        static_cast<std::uint16_t>(height), 24, segment, 0);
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
      xcb_shm_detach(connection_->get(), segment);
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
    xcb_shm_detach(connection_->get(), converted_.segment);
    shmdt(converted_.data);
  }
  converted_ = {};
}

void TXPresenter::PutPlain(const TPut& p) {
  XImage* image =
      XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                   reinterpret_cast<char*>(converted_.data + p.offset), static_cast<unsigned>(p.sourceWidth),
                   static_cast<unsigned>(p.sourceHeight), 32, static_cast<int>(RowBytes(p.sourceWidth, layout_)));
  if (!image) return;
  // Written in this machine's byte order; Xlib swaps for a server of the other order.
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  const xcb_rectangle_t to = XRect(p.to);
  XPutImage(display_, window_, gc_, image, p.sourceX, p.sourceY, to.x, to.y, to.width, to.height);
  image->data = nullptr;  // the pixels are ours
  XDestroyImage(image);
}

void TXPresenter::Send(std::span<const TRequest> requests) {
  // Everything goes through the presenter's connection, but for pixels converted into this
  // process's own memory, which go with the window's.
  const bool plain = !converted_.segment && route_ == TRoute::ConvertPlain;
  xcb_connection_t* c = connection_ ? connection_->get() : nullptr;
  // The last request that reads shared memory answers for the frame.
  std::size_t lastRead = requests.size();
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (!std::holds_alternative<TFill>(requests[i]) &&
        !(plain && std::holds_alternative<TPut>(requests[i]) && std::get<TPut>(requests[i]).segment == 0)) {
      lastRead = i;
    }
  }
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (const auto* fill = std::get_if<TFill>(&requests[i])) {
      const xcb_rectangle_t to = XRect(fill->to);
      if (plain) {
        XSetForeground(display_, gc_, fill->pixel);
        XFillRectangle(display_, window_, gc_, to.x, to.y, to.width, to.height);
        continue;
      }
      if (fill->pixel != sharedGcPixel_) {
        sharedGcPixel_ = fill->pixel;
        xcb_change_gc(c, sharedGc_, XCB_GC_FOREGROUND, &sharedGcPixel_);
      }
      xcb_poly_fill_rectangle(c, static_cast<xcb_drawable_t>(window_), sharedGc_, 1, &to);
    } else if (const auto* compose = std::get_if<TCompose>(&requests[i])) {
      const xcb_rectangle_t to = XRect(compose->to);
      xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, compose->picture, XCB_RENDER_PICTURE_NONE, windowPicture_,
                           static_cast<std::int16_t>(compose->sourceX), static_cast<std::int16_t>(compose->sourceY), 0,
                           0, to.x, to.y, to.width, to.height);
    } else {
      const TPut& put = std::get<TPut>(requests[i]);
      if (plain && put.segment == 0) {
        PutPlain(put);
        continue;
      }
      const xcb_rectangle_t to = XRect(put.to);
      const xcb_void_cookie_t sent = xcb_shm_put_image(
          c, static_cast<xcb_drawable_t>(window_), sharedGc_, static_cast<std::uint16_t>(put.sourceWidth),
          static_cast<std::uint16_t>(put.sourceHeight), static_cast<std::uint16_t>(put.sourceX),
          static_cast<std::uint16_t>(put.sourceY), to.width, to.height, to.x, to.y, static_cast<std::uint8_t>(depth_),
          XCB_IMAGE_FORMAT_Z_PIXMAP, i == lastRead ? 1 : 0, put.segment ? put.segment : converted_.segment, put.offset);
      if (i == lastRead) {
        lastRead_ = sent.sequence;
        answerIsReply_ = false;
        frameRead_ = false;
      }
    }
  }
  if (lastRead < requests.size() && std::holds_alternative<TCompose>(requests[lastRead])) {
    // A composition sends no completion: a reply to a request after it answers instead.
    lastRead_ = xcb_get_input_focus(c).sequence;
    answerIsReply_ = true;
    frameRead_ = false;
  }
  // The window's connection is flushed before the program sleeps.
  if (c) xcb_flush(c);
}

void TXPresenter::WaitForServer() {
  if (frameRead_) return;
  xcb_connection_t* c = connection_->get();
  // Every event and error tells which request the server has reached (request numbers go round at
  // 2^32). The completion event of the last put has normally come long before the next frame and
  // only waits to be read: one read of the connection, then what it brought.
  for (xcb_generic_event_t* event = xcb_poll_for_event(c); event; event = xcb_poll_for_queued_event(c)) {
    if (!answerIsReply_ && static_cast<std::int32_t>(event->full_sequence - lastRead_) >= 0) frameRead_ = true;
    std::free(event);
  }
  if (frameRead_) return;
  // Not yet, or the answer is a reply: wait for it (a lost connection answers at once). A reply that
  // has come is taken from what was read without reading again.
  const xcb_get_input_focus_cookie_t answer =
      answerIsReply_ ? xcb_get_input_focus_cookie_t{lastRead_} : xcb_get_input_focus(c);
  std::free(xcb_get_input_focus_reply(c, answer, nullptr));
  frameRead_ = true;
}

}  // namespace zarn
