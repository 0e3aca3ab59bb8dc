// Pictures the host draws: colours of 24-bit RGB.
#pragma once

#include <cstdint>

namespace t1400 {

struct colour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const colour&) const = default;
};

}  // namespace t1400
