// A PNG file the programs wrote, decoded again with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "t1400/views/raster.h"

namespace test_support {

struct decoded_png {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // row by row, three bytes a pixel
    t1400::colour at(unsigned x, unsigned y) const;
    unsigned brightness(unsigned x, unsigned y) const;  // red + green + blue
};

// A failure is reported to the running test; the picture is then empty.
decoded_png read_png(const std::string& path);

}  // namespace test_support
