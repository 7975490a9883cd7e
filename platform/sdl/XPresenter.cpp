#include "platform/sdl/XPresenter.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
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
  // SDL itself refuses colour-mapped (palette) visuals before any window exists.
  if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
    throw std::runtime_error("cannot show pictures on a colour-mapped screen");
  }
  BuildChannelTables(attributes);
  gc_ = XCreateGC(display, window, 0, nullptr);
  if (!gc_) throw std::runtime_error("cannot create a graphics context for the window");
}

TXPresenter::~TXPresenter() {
  if (image_) {
    image_->data = nullptr;  // the pixels are ours
    XDestroyImage(image_);
  }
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

unsigned long TXPresenter::PixelOf(TColor c) const {
  return red_[c & 0xFF] | green_[(c >> 8) & 0xFF] | blue_[(c >> 16) & 0xFF];
}

// Paints into the presenter's pixels in the visual's layout.
class TXPaintSession : public TPaintSession {
 public:
  TXPaintSession(TXPresenter& presenter, std::int32_t width, std::int32_t height, std::span<const TRect> rects)
      : TPaintSession(width, height, rects), presenter_(presenter) {}
  ~TXPaintSession() override {
    for (const TRect& rect : Rects()) presenter_.Put(rect);
    presenter_.Flush();
  }

 protected:
  void FillClipped(const TRect& rect, TColor color) override {
    const unsigned long pixel = presenter_.PixelOf(color);
    for (std::int32_t y = rect.Top; y < rect.Bottom; ++y) {
      for (std::int32_t x = rect.Left; x < rect.Right; ++x) presenter_.Store(x, y, pixel);
    }
  }
  void CopyClipped(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch) override {
    for (std::int32_t y = rect.Top; y < rect.Bottom; ++y, pixels += pitch) {
      for (std::int32_t x = rect.Left; x < rect.Right; ++x) {
        presenter_.Store(x, y, presenter_.PixelOf(pixels[x - rect.Left]));
      }
    }
  }

 private:
  TXPresenter& presenter_;
};

std::unique_ptr<TPaintSession> TXPresenter::Begin(std::int32_t width, std::int32_t height,
                                                  std::span<const TRect> rects) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == 0 || height == 0) return nullptr;
  if (!image_ || image_->width != width || image_->height != height) {
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
    image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image_) return nullptr;
    // Written in this machine's byte order; Xlib swaps for a server of the other order.
    image_->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    pixels_.assign(static_cast<std::size_t>(image_->bytes_per_line) * height, 0);
    image_->data = reinterpret_cast<char*>(pixels_.data());
  }
  return std::make_unique<TXPaintSession>(*this, width, height, rects);
}

void TXPresenter::Store(std::int32_t x, std::int32_t y, unsigned long pixel) {
  std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * image_->bytes_per_line;
  switch (bitsPerPixel_) {
    case 8: row[x] = static_cast<std::uint8_t>(pixel); break;
    case 16: {
      const auto p = static_cast<std::uint16_t>(pixel);
      std::memcpy(row + 2 * x, &p, 2);
      break;
    }
    default: {
      const auto p = static_cast<std::uint32_t>(pixel);
      std::memcpy(row + 4 * static_cast<std::ptrdiff_t>(x), &p, 4);
      break;
    }
  }
}

void TXPresenter::Put(const TRect& r) {
  XPutImage(display_, window_, gc_, image_, r.Left, r.Top, r.Left, r.Top, static_cast<unsigned>(r.Right - r.Left),
            static_cast<unsigned>(r.Bottom - r.Top));
}

void TXPresenter::Flush() { XFlush(display_); }

}  // namespace zarn
