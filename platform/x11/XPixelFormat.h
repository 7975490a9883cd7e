// How the X server keeps the pixels of a window: the pixmap format of a depth, and the pixel layout
// of a visual. The presenter converts pictures with it; the error box picks its colours with it.
#pragma once

#include <xcb/xcb.h>

#include "platform/PixelLayout.h"

namespace zarn {

// The server's pixmap format for a depth; null when it has none.
const xcb_format_t* PixmapFormatOf(xcb_connection_t* c, int depth);

// The layout of a window's pixels of this visual, depth and colour map: a direct-colour map may
// hold any ramp (read from the server), true colour is linear by definition. Throws
// std::runtime_error for a colour-mapped visual and for pixels other than 8, 16 or 32 bits.
TPixelLayout LayoutOf(xcb_connection_t* c, const xcb_visualtype_t& visual, int depth, xcb_colormap_t colormap);

}  // namespace zarn
