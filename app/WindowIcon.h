// The window's icon, drawn at build time (tools/icons): for each size, width, height and the
// pixels as 0xAARRGGBB, row by row, as X's _NET_WM_ICON holds them.
#pragma once

#include <cstdint>
#include <vector>

namespace zarn {

std::vector<std::uint32_t> WindowIcon();

}  // namespace zarn
