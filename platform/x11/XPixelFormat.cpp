/*
 * Builds a window's pixel layout from its visual, throwing for those it cannot serve. The pixel
 * size comes from the server's pixmap formats, looked up by depth. For true colour the visual's
 * masks complete the layout; direct colour costs a round trip that reads the colour map into one
 * ramp per channel.
 */
#include "platform/x11/XPixelFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarn {

const xcb_format_t* PixmapFormatOf(xcb_connection_t* c, int depth) {
  for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem; xcb_format_next(&f)) {
    // Points into the connection's setup data: not to be freed, and gone once the connection is
    // closed.
    if (f.data->depth == depth) return f.data;
  }
  return nullptr;
}

namespace {

int BitsPerPixelOf(xcb_connection_t* c, int depth) {
  const xcb_format_t* format = PixmapFormatOf(c, depth);
  const int bits = format ? format->bits_per_pixel : 0;
  // A missing format leaves bits at 0, so the test stops before format is dereferenced.
  if ((bits != 8 && bits != 16 && bits != 32) || format->scanline_pad > 32) {
    throw std::runtime_error("cannot show pictures on a screen of depth " + std::to_string(depth) + " (" +
                             std::to_string(bits) + " bits per pixel)");
  }
  return bits;
}

}  // namespace

TPixelLayout LayoutOf(xcb_connection_t* c, const xcb_visualtype_t& v, int depth, xcb_colormap_t colormap) {
  // Colour-mapped (palette) visuals are refused before any window exists.
  if (v._class != XCB_VISUAL_CLASS_TRUE_COLOR && v._class != XCB_VISUAL_CLASS_DIRECT_COLOR) {
    throw std::runtime_error("cannot show pictures on a colour-mapped screen");
  }
  const int bits = BitsPerPixelOf(c, depth);
  if (v._class == XCB_VISUAL_CLASS_TRUE_COLOR) return TPixelLayout(bits, v.red_mask, v.green_mask, v.blue_mask);
  const std::uint32_t masks[3] = {v.red_mask, v.green_mask, v.blue_mask};
  // At least one cell, so that cells.size() - 1 below cannot wrap.
  std::vector<std::uint32_t> cells(std::max<std::size_t>(v.colormap_entries, 1));
  for (std::size_t k = 0; k < cells.size(); ++k) {
    for (const std::uint32_t mask : masks) {
      const int shift = std::countr_zero(mask);
      // One query reads entry k of all three channels, shorter channels staying at their last
      // entry: with 5-6-5 masks, k = 40 gives red 31, green 40, blue 31, pixel 0xFD1F.
      cells[k] |= static_cast<std::uint32_t>(std::min<std::size_t>(k, mask >> shift)) << shift;
    }
  }
  const std::unique_ptr<xcb_query_colors_reply_t, decltype(&std::free)> reply(
      xcb_query_colors_reply(c, xcb_query_colors(c, colormap, static_cast<std::uint32_t>(cells.size()), cells.data()),
                             nullptr),
      &std::free);
  if (!reply || static_cast<std::size_t>(xcb_query_colors_colors_length(reply.get())) != cells.size()) {
    throw std::runtime_error("cannot read the window's colour map");
  }
  const xcb_rgb_t* colours = xcb_query_colors_colors(reply.get());
  std::array<TPixelLayout::TRamp, 3> ramps;
  for (int channel = 0; channel < 3; ++channel) {
    // One step per channel value, 32 for five bits; a shorter map repeats its last cell.
    for (std::size_t k = 0; k <= (masks[channel] >> std::countr_zero(masks[channel])); ++k) {
      const xcb_rgb_t& cell = colours[std::min(k, cells.size() - 1)];
      ramps[channel].push_back(channel == 0 ? cell.red : channel == 1 ? cell.green : cell.blue);
    }
  }
  return TPixelLayout(bits, v.red_mask, v.green_mask, v.blue_mask, ramps);
}

}  // namespace zarn
