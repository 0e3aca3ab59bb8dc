// A picture of the laptop's 1 MiB address space, to scale, as SVG: the vector table and DOS's
// data, each block of DOS's arena and of the upper 128K coloured by owner and labelled with its
// owner's name and size, video memory, the holes and the ROM; the bridge at 9FFEh when in place.
#pragma once

#include <string>

#include "t1400/memory.h"

namespace t1400 {

// Every block's rectangle carries class "block" and its MCB's segment in data-mcb, so the
// picture can be read back.
std::string memory_svg(const memory& mem);

}  // namespace t1400
