// A cell of the 40-column modes on the terminal: two columns wide, as the laptop draws each of
// its dots twice as wide there.
#pragma once

#include <cstdint>
#include <string>

namespace t1400 {

// The two terminal columns of code page 437's `byte`: its glyph, then what its right half
// continues as. A line or block that reaches the cell's right edge goes on across the second
// column, so frames and bars stay unbroken; the half blocks become a full column and a blank.
// Any other glyph is followed by a blank.
std::string wide_glyph(std::uint8_t byte);

}  // namespace t1400
