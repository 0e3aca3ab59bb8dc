// A picture of the laptop's LCD: 640x200 pixels in two tones, the text of the screen drawn in
// 8x8 cells (each twice as wide in the 40-column modes), darker with the backlight off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "t1400/host/console_font.h"

namespace t1400 {

struct machine;

constexpr unsigned lcd_width = 640;
constexpr unsigned lcd_height = 200;

struct lcd_picture {
    unsigned width = lcd_width;
    unsigned height = lcd_height;
    std::vector<std::uint8_t> rgb;  // row by row, three bytes a pixel
};

lcd_picture draw_lcd(const machine& m, const console_font& font);

// Throws std::runtime_error saying what went wrong with the file.
void write_png(const lcd_picture& picture, const std::string& path);

}  // namespace t1400
