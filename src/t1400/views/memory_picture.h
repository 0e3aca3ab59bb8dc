// The picture of the laptop's 1 MiB address space (memory_layout.h), to scale, as SVG.
#pragma once

#include <string>

#include "t1400/memory.h"

namespace t1400 {

// Every block's rectangle carries class "block" and its MCB's segment in data-mcb, so the
// picture can be read back.
std::string memory_svg(const memory& mem);

}  // namespace t1400
