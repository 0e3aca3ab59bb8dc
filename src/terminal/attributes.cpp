#include "terminal/attributes.h"

#include <array>

namespace t1400 {

std::string attribute_sgr(std::uint8_t attribute) {
    if (attribute == normal_attribute) return "\x1b[0m";
    // CGA's order is blue, green, red in bits 0-2; the terminal's is red, green, blue.
    constexpr std::array<unsigned, 8> terminal_colour = {0, 4, 2, 6, 1, 5, 3, 7};
    const unsigned foreground = (attribute & 0x08 ? 90 : 30) + terminal_colour[attribute & 0x07];
    const unsigned background = 40 + terminal_colour[(attribute >> 4) & 0x07];
    return std::string("\x1b[0;") + (attribute & 0x80 ? "1;" : "") + std::to_string(foreground) + ";" +
           std::to_string(background) + "m";
}

}  // namespace t1400
