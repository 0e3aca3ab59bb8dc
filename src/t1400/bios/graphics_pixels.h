// The pixels of the graphics modes in the video RAM at B800h: even pixel rows in its first
// 8 KB, odd ones in the second, 80 bytes a row, the leftmost pixel in a byte's top bits.
// Modes 4 and 5 hold 320x200 pixels of 2 bits, mode 6 640x200 of 1 bit.
#pragma once

#include <cstdint>
#include <optional>

#include "t1400/memory.h"

namespace t1400 {

struct machine;

constexpr unsigned graphics_rows = 200;

bool is_graphics_mode(std::uint8_t mode);

// 320 in modes 4 and 5, 640 in mode 6.
unsigned graphics_width(std::uint8_t mode);

// Where pixel row `y` begins in the video RAM.
offset_t pixel_row_offset(unsigned y);

// The colour of the pixel at column `x`, row `y` of the mode shown; none off the screen or in
// a text mode.
std::optional<std::uint8_t> read_pixel(const machine& m, unsigned x, unsigned y);

// The pixel set to `colour` (0-3; 0-1 in mode 6), or XORed with it when bit 7 is set. Pixels
// off the screen, and any in a text mode, are left alone.
void write_pixel(machine& m, unsigned x, unsigned y, std::uint8_t colour);

}  // namespace t1400
