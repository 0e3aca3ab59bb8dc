// A picture of the laptop's LCD: 640x200 pixels in two tones, the text of the screen drawn in
// 8x8 cells (each twice as wide in the 40-column modes), darker with the backlight off.
#pragma once

#include "t1400/host/console_font.h"
#include "t1400/host/raster.h"

namespace t1400 {

struct machine;

constexpr unsigned lcd_width = 640;
constexpr unsigned lcd_height = 200;

raster draw_lcd(const machine& m, const console_font& font);

}  // namespace t1400
