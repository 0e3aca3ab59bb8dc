// The BIOS's characters in the graphics modes 4-6: 8x8 glyphs drawn into the video RAM at
// B800h, whose even pixel rows lie in its first 8 KB and odd ones in the second, 80 bytes a
// row. Modes 4 and 5 are 320x200 in four colours (a character two bytes wide), mode 6 640x200
// in two (one byte). Characters 00h-7Fh come from the ROM's font at F000:FA6E, as on the PC;
// 80h-FFh from the table INT 1Fh points at, which only a program such as GRAFTABL provides
// (at power-on the vector is 0000:0000, and those characters draw whatever lies there).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "t1400/bios/display.h"
#include "t1400/bios/graphics_pixels.h"

namespace t1400 {

struct machine;

constexpr unsigned cell_pixel_rows = 8;
constexpr std::size_t rom_font_bytes = 0x80 * cell_pixel_rows;

// Generated at build time from the console font the screen's pictures use (tools/font_tables).
extern const std::array<std::uint8_t, rom_font_bytes> rom_font;

// The glyph of `character` in the cell at `at` (rows of 8 pixels, columns of the mode's
// width) in colour `colour` (0-3; 0-1 in mode 6) on colour 0; with bit 7 of `colour` set the
// glyph is XORed into what the cell holds instead. Cells off the screen are not drawn.
void draw_graphics_character(machine& m, cursor_position at, std::uint8_t character, std::uint8_t colour);

// Row `row` (0-7) of the glyph the BIOS draws for `character`, the leftmost pixel in bit 7.
std::uint8_t glyph_row(const machine& m, std::uint8_t character, unsigned row);

// Whether the glyphs of 80h-FFh come from a table: INT 1Fh points somewhere but 0000:0000.
bool has_upper_glyphs(const machine& m);

// The 8 pixel rows of the character cell at `at`, a bit set for each pixel not in colour 0;
// all clear off the screen or in a text mode.
std::array<std::uint8_t, cell_pixel_rows> cell_pixels(const machine& m, cursor_position at);

// The character whose glyph the cell at `at` holds, as function 08h reads it: the first of
// 00h-FFh whose glyph matches the cell's pixels (any colour but 0 counting as set); 00h when none
// does, as for a blank cell.
std::uint8_t read_graphics_character(const machine& m, cursor_position at);

// The character cells of `window` moved `lines` rows (0, or at least its height, blanks it);
// the rows left behind take the byte `fill` in every pixel byte.
void scroll_graphics_window(machine& m, screen_window window, unsigned lines, scroll_direction direction,
                            std::uint8_t fill);

}  // namespace t1400
