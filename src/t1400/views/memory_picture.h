// The picture of the laptop's 1 MiB address space (memory_layout.h), to scale, as SVG and as
// pixels for a PNG file.
#pragma once

#include <string>

#include "t1400/memory.h"
#include "t1400/views/console_font.h"
#include "t1400/views/raster.h"

namespace t1400 {

// Every block's rectangle carries class "block" and its MCB's segment in data-mcb, so the
// picture can be read back.
std::string memory_svg(const memory& mem);

// A pixel for each unit of the layout (900 wide, 2 pixels a kilobyte), thin shapes blended by
// how much of a pixel they cover, the labels in the console font's 8x8 glyphs.
raster draw_memory(const memory& mem, const console_font& font);

}  // namespace t1400
