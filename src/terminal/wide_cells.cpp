#include "terminal/wide_cells.h"

#include <string_view>

#include "t1400/views/cp437.h"

namespace t1400 {

namespace {

constexpr std::uint8_t left_half_block = 0xDD;
constexpr std::uint8_t right_half_block = 0xDE;

// What continues each box-drawing glyph, B3h to DAh, to the right: its horizontal stroke,
// single (s) or double (d), or none (n) when it has none on that side.
constexpr std::uint8_t first_box_glyph = 0xB3;
constexpr std::string_view right_strokes =
    "nnnnnnnnnnnnn"     // B3h-BFh
    "ssssssdsdddddddd"  // C0h-CFh
    "sdssddssdns";      // D0h-DAh

std::string_view right_stroke(std::uint8_t byte) {
    if (byte < first_box_glyph || static_cast<std::size_t>(byte - first_box_glyph) >= right_strokes.size()) return " ";
    const char stroke = right_strokes[byte - first_box_glyph];
    return stroke == 's' ? "─" : stroke == 'd' ? "═" : " ";
}

bool fills_its_width(std::uint8_t byte) {
    return byte == 0xB0 || byte == 0xB1 || byte == 0xB2 || byte == 0xDB || byte == 0xDC || byte == 0xDF;
}

}  // namespace

std::string wide_glyph(std::uint8_t byte) {
    if (byte == left_half_block) return "█ ";
    if (byte == right_half_block) return " █";
    const std::string_view glyph = cp437_glyph(byte);
    if (fills_its_width(byte)) return std::string(glyph) + std::string(glyph);
    return std::string(glyph) + std::string(right_stroke(byte));
}

}  // namespace t1400
