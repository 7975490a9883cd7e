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
#include <vector>

namespace zarn {
namespace {

int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// For each 8-bit intensity, the channel value whose shown intensity (16-bit) is nearest.
void NearestLevels(const std::vector<unsigned>& shown, int shift, std::uint32_t table[256]) {
  for (unsigned c = 0; c < 256; ++c) {
    const long want = static_cast<long>(c) * 257;
    std::size_t best = 0;
    for (std::size_t v = 1; v < shown.size(); ++v) {
      if (std::labs(static_cast<long>(shown[v]) - want) < std::labs(static_cast<long>(shown[best]) - want)) best = v;
    }
    table[c] = static_cast<std::uint32_t>(best) << shift;
  }
}

}  // namespace

TXPresenter::TXPresenter(Display* display, Window window) : display_(display), window_(window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) throw std::runtime_error("cannot read the window's visual");
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth_) bits = formats[i].bits_per_pixel;
  }
  if (formats) XFree(formats);
  bitsPerPixel_ = bits;
  if (bits != 8 && bits != 16 && bits != 32) {
    throw std::runtime_error("cannot show pictures on a screen of depth " + std::to_string(depth_) + " (" +
                             std::to_string(bits) + " bits per pixel)");
  }
  // Colour-mapped (palette) visuals are refused before any window exists.
  if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
    throw std::runtime_error("cannot show pictures on a colour-mapped screen");
  }
  BuildChannelTables(attributes);
  const bool direct = visual_->c_class == DirectColor;
  if (bits == 8) {
    rowKind_ = TRowKind::Table8;
  } else if (bits == 16) {
    rowKind_ = TRowKind::Table16;
  } else if (!direct && visual_->red_mask == 0xFF && visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF0000) {
    rowKind_ = TRowKind::Same32;
  } else if (!direct && visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF) {
    rowKind_ = TRowKind::SwapRedBlue32;  // the usual layout of a screen at depth 24
  } else {
    rowKind_ = TRowKind::Table32;
  }
  gc_ = XCreateGC(display, window, 0, nullptr);
  if (!gc_) throw std::runtime_error("cannot create a graphics context for the window");
  Connect();
}

void TXPresenter::Connect() {
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(XGetXCBConnection(display_), &xcb_shm_id);
  if (!shm || !shm->present) return;
  // The same server, as the window's connection names it; any client may draw in any window.
  xcb_connection_t* connection = xcb_connect(DisplayString(display_), nullptr);
  const xcb_query_extension_reply_t* own =
      xcb_connection_has_error(connection) ? nullptr : xcb_get_extension_data(connection, &xcb_shm_id);
  if (!own || !own->present) {
    xcb_disconnect(connection);
    return;
  }
  connection_ = connection;
  sharedGc_ = xcb_generate_id(connection_);
  xcb_create_gc(connection_, sharedGc_, static_cast<xcb_drawable_t>(window_), 0, nullptr);
  shareable_ = true;
  OfferServerConversion();
}

void TXPresenter::OfferServerConversion() {
  // Only on true-colour screens of 5-6-5 pixels (the usual depth 16), which servers fill from 8-bit
  // channels directly. Into other layouts (depth 15, 30, 8) they convert through a general path
  // that costs them several times what the tables here cost this program; and a direct-colour map
  // may hold any ramp, which only the tables follow.
  const Visual& layout = *visual_;
  const bool redHigh = layout.red_mask == 0xF800 && layout.green_mask == 0x07E0 && layout.blue_mask == 0x001F;
  const bool redLow = layout.red_mask == 0x001F && layout.green_mask == 0x07E0 && layout.blue_mask == 0xF800;
  if (layout.c_class != TrueColor || bitsPerPixel_ != 16 || (!redHigh && !redLow)) return;
  xcb_connection_t* c = connection_;
  xcb_shm_query_version_reply_t* shm = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
  const bool sharedPixmaps = shm && shm->shared_pixmaps && shm->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
  std::free(shm);
  bool wholeUnits = false;  // pixmaps of depth 24 keep 32 bits a pixel
  for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == 24 && f.data->bits_per_pixel == 32) wholeUnits = true;
  }
  const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
  if (!sharedPixmaps || !wholeUnits || !render || !render->present) return;
  std::free(xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
  xcb_render_query_pict_formats_reply_t* formats =
      xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
  if (!formats) return;
  // The pictures' format: 8-bit channels in 32-bit units, red and blue on the sides the screen has
  // them.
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
  if (!composedFormat_ || !windowFormat) return;
  const xcb_render_picture_t window = xcb_generate_id(c);
  xcb_generic_error_t* refused = xcb_request_check(
      c, xcb_render_create_picture_checked(c, window, static_cast<xcb_drawable_t>(window_), windowFormat, 0, nullptr));
  if (refused) {
    std::free(refused);
    return;
  }
  windowPicture_ = window;
}

xcb_render_picture_t TXPresenter::ComposablePicture(std::uint32_t segment, std::int32_t width, std::int32_t height) {
  xcb_connection_t* c = connection_;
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

TXPresenter::~TXPresenter() {
  DestroyImage();
  // The server lets go of the connection's segments and graphics context with it.
  if (connection_) xcb_disconnect(connection_);
  if (gc_) XFreeGC(display_, gc_);
}

void TXPresenter::BuildChannelTables(const XWindowAttributes& attributes) {
  const Visual* v = attributes.visual;
  const unsigned long masks[3] = {v->red_mask, v->green_mask, v->blue_mask};
  std::uint32_t* tables[3] = {red_, green_, blue_};
  // A direct-colour map may hold any ramp (SDL fills its own); true colour is linear by definition.
  std::vector<XColor> cells;
  if (v->c_class == DirectColor) {
    const int entries = std::max(v->map_entries, 1);
    for (int k = 0; k < entries; ++k) {
      XColor cell{};
      for (unsigned long mask : masks) {
        const unsigned long most = mask >> ShiftOf(mask);
        cell.pixel |= std::min<unsigned long>(k, most) << ShiftOf(mask);
      }
      cells.push_back(cell);
    }
    XQueryColors(display_, attributes.colormap, cells.data(), static_cast<int>(cells.size()));
  }
  for (int channel = 0; channel < 3; ++channel) {
    const int shift = ShiftOf(masks[channel]);
    const unsigned long most = masks[channel] >> shift;
    std::vector<unsigned> shown(most + 1);
    for (unsigned long k = 0; k <= most; ++k) {
      if (cells.empty()) {
        shown[k] = static_cast<unsigned>(most ? k * 65535 / most : 0);
      } else {
        const XColor& cell = cells[std::min<std::size_t>(k, cells.size() - 1)];
        shown[k] = channel == 0 ? cell.red : channel == 1 ? cell.green : cell.blue;
      }
    }
    NearestLevels(shown, shift, tables[channel]);
  }
}

// Paints into the presenter's pixels in the visual's layout, or shows pictures straight from
// their shared memory, and puts what was painted on the window when it ends.
class TXPaintSession : public TPaintSession {
 public:
  TXPaintSession(TXPresenter& presenter, std::int32_t width, std::int32_t height, std::span<const TRect> rects)
      : TPaintSession(width, height, rects), presenter_(presenter) {
    puts_.reserve(rects.size());
  }
  ~TXPaintSession() override { presenter_.Put(puts_); }

 protected:
  void FillClipped(const TRect& rect, TColor color) override {
    presenter_.Fill(rect, color);
    puts_.push_back({0, 0, Width(), Height(), rect.Left, rect.Top, rect});
  }
  void CopyClipped(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch) override {
    presenter_.Copy(rect, pixels, pitch);
    puts_.push_back({0, 0, Width(), Height(), rect.Left, rect.Top, rect});
  }

 private:
  TXPresenter& presenter_;
  std::vector<TXPresenter::TPut> puts_;
};

std::unique_ptr<TPaintSession> TXPresenter::Begin(std::int32_t width, std::int32_t height,
                                                  std::span<const TRect> rects) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == 0 || height == 0) return nullptr;
  if (!data_ || width_ != width || height_ != height) {
    DestroyImage();
    if (!CreateImage(width, height)) return nullptr;
  }
  WaitForServer();
  return std::make_unique<TXPaintSession>(*this, width, height, rects);
}

bool TXPresenter::CreateImage(std::int32_t width, std::int32_t height) {
  width_ = width;
  height_ = height;
  if (shareable_) {
    // Rows as the server reads a picture of this depth: whole 32-bit units.
    pitch_ = (static_cast<std::ptrdiff_t>(width) * bitsPerPixel_ + 31) / 32 * 4;
    data_ = AttachSegment(static_cast<std::size_t>(pitch_) * height, segment_);
    if (data_) {
      shared_ = true;
      return true;
    }
  }
  image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                        static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!image_) return false;
  // Written in this machine's byte order; Xlib swaps for a server of the other order.
  image_->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  pitch_ = image_->bytes_per_line;
  pixels_.assign(static_cast<std::size_t>(pitch_) * height, 0);
  image_->data = reinterpret_cast<char*>(pixels_.data());
  data_ = pixels_.data();
  return true;
}

std::uint8_t* TXPresenter::AttachSegment(std::size_t bytes, std::uint32_t& segment, bool serverWrites) {
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* address = shmat(id, nullptr, 0);
  // Marked for removal at once: it goes when both sides have let it go, whenever and however this
  // process ends. (Linux lets the server attach a segment so marked.)
  shmctl(id, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) return nullptr;
  // A server on another machine, or one that may not read this process's memory, refuses it.
  segment = xcb_generate_id(connection_);
  xcb_generic_error_t* refused = xcb_request_check(
      connection_, xcb_shm_attach_checked(connection_, segment, static_cast<std::uint32_t>(id), serverWrites ? 0 : 1));
  if (refused) {
    std::free(refused);
    shmdt(address);
    shareable_ = false;
    return nullptr;
  }
  return static_cast<std::uint8_t*>(address);
}

void TXPresenter::DestroyImage() {
  if (shared_) {
    xcb_shm_detach(connection_, segment_);
    xcb_flush(connection_);
    shmdt(data_);
    shared_ = false;
  }
  if (image_) {
    image_->data = nullptr;  // the pixels are ours
    XDestroyImage(image_);
    image_ = nullptr;
  }
  pixels_.clear();
  data_ = nullptr;
}

void TXPresenter::WaitForServer() {
  if (putRead_) return;
  // Every event and error tells which request the server has reached (request numbers go round at
  // 2^32). The completion event of the last put has normally come long before the next frame and
  // only waits to be read: one read of the connection, then what it brought.
  for (xcb_generic_event_t* event = xcb_poll_for_event(connection_); event;
       event = xcb_poll_for_queued_event(connection_)) {
    if (!answerIsReply_ && static_cast<std::int32_t>(event->full_sequence - lastPut_) >= 0) putRead_ = true;
    std::free(event);
  }
  if (putRead_) return;
  // Not yet, or the answer is a reply: wait for it (a lost connection answers at once). A reply that
  // has come is taken from what was read without reading again.
  const xcb_get_input_focus_cookie_t answer =
      answerIsReply_ ? xcb_get_input_focus_cookie_t{lastPut_} : xcb_get_input_focus(connection_);
  std::free(xcb_get_input_focus_reply(connection_, answer, nullptr));
  putRead_ = true;
}

void TXPresenter::Fill(const TRect& r, TColor colour) {
  const unsigned long pixel = PixelOf(colour);
  const std::size_t count = static_cast<std::size_t>(r.Right - r.Left);
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    std::uint8_t* row = Row(y);
    switch (bitsPerPixel_) {
      case 8: std::memset(row + r.Left, static_cast<int>(pixel), count); break;
      case 16: {
        auto* dst = reinterpret_cast<std::uint16_t*>(row) + r.Left;
        std::fill(dst, dst + count, static_cast<std::uint16_t>(pixel));
        break;
      }
      default: {
        auto* dst = reinterpret_cast<std::uint32_t*>(row) + r.Left;
        std::fill(dst, dst + count, static_cast<std::uint32_t>(pixel));
      }
    }
  }
}

template <class Pixel>
void TXPresenter::ConvertRow(Pixel* __restrict dst, const TColor* __restrict src, std::size_t count) const {
  // A picture holds runs of one colour (the background, a line's pixels): each colour is looked up
  // once per run, not once per pixel.
  if (count == 0) return;
  TColor colour = src[0];
  Pixel pixel = static_cast<Pixel>(PixelOf(colour));
  for (std::size_t x = 0; x < count; ++x) {
    if (src[x] != colour) [[unlikely]] {
      colour = src[x];
      pixel = static_cast<Pixel>(PixelOf(colour));
    }
    dst[x] = pixel;
  }
}

void TXPresenter::Copy(const TRect& r, const TColor* pixels, std::ptrdiff_t pitch) {
  const std::size_t count = static_cast<std::size_t>(r.Right - r.Left);
  for (std::int32_t y = r.Top; y < r.Bottom; ++y, pixels += pitch) {
    const TColor* __restrict src = pixels;
    std::uint8_t* row = Row(y);
    switch (rowKind_) {
      case TRowKind::Same32: std::memcpy(row + 4 * static_cast<std::ptrdiff_t>(r.Left), src, count * 4); break;
      case TRowKind::SwapRedBlue32: {
        auto* __restrict dst = reinterpret_cast<std::uint32_t*>(row) + r.Left;
        for (std::size_t x = 0; x < count; ++x) dst[x] = TBitmap::SwapRedBlue(src[x]);
        break;
      }
      case TRowKind::Table32: ConvertRow(reinterpret_cast<std::uint32_t*>(row) + r.Left, src, count); break;
      case TRowKind::Table16: ConvertRow(reinterpret_cast<std::uint16_t*>(row) + r.Left, src, count); break;
      case TRowKind::Table8: ConvertRow(row + r.Left, src, count); break;
    }
  }
}

void TXPresenter::Put(std::span<const TPut> puts) {
  for (std::size_t i = 0; i < puts.size(); ++i) {
    const TPut& p = puts[i];
    const auto x = static_cast<std::int16_t>(p.to.Left), y = static_cast<std::int16_t>(p.to.Top);
    const auto width = static_cast<std::uint16_t>(p.to.Right - p.to.Left);
    const auto height = static_cast<std::uint16_t>(p.to.Bottom - p.to.Top);
    if (!shared_) {
      XPutImage(display_, window_, gc_, image_, x, y, x, y, width, height);
      continue;
    }
    const bool last = i + 1 == puts.size();
    if (p.composed) {
      xcb_render_composite(connection_, XCB_RENDER_PICT_OP_SRC, p.composed, XCB_RENDER_PICTURE_NONE, windowPicture_,
                           static_cast<std::int16_t>(p.sourceX), static_cast<std::int16_t>(p.sourceY), 0, 0, x, y,
                           width, height);
      if (last) {
        // A composition sends no completion: a reply to a request after it answers instead.
        lastPut_ = xcb_get_input_focus(connection_).sequence;
        answerIsReply_ = true;
        putRead_ = false;
      }
      continue;
    }
    const xcb_void_cookie_t put = xcb_shm_put_image(
        connection_, static_cast<xcb_drawable_t>(window_), sharedGc_, static_cast<std::uint16_t>(p.sourceWidth),
        static_cast<std::uint16_t>(p.sourceHeight), static_cast<std::uint16_t>(p.sourceX),
        static_cast<std::uint16_t>(p.sourceY), width, height, x, y, static_cast<std::uint8_t>(depth_),
        XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, p.segment ? p.segment : segment_, 0);
    if (last) {
      lastPut_ = put.sequence;
      answerIsReply_ = false;
      putRead_ = false;
    }
  }
  if (shared_) {
    xcb_flush(connection_);
  } else {
    XFlush(display_);
  }
}

}  // namespace zarn
