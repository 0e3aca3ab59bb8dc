// A picture of the laptop's LCD: 640x200 pixels in two tones, the text of the screen drawn in
// 8x8 cells (each twice as wide in the 40-column modes), or the video RAM's pixels in the
// graphics modes (320x200 ones two dots wide, their colours as greys of ordered dots), darker
// with the backlight off. The panel's pixels are twice as tall as wide, so a picture as the eye
// sees it doubles each row.
#pragma once

#include "t1400/views/console_font.h"
#include "t1400/views/raster.h"

namespace t1400 {

struct machine;

constexpr unsigned lcd_width = 640;
constexpr unsigned lcd_height = 200;

enum class lcd_pixels { as_seen, raw };  // 640x400, each row twice; or 640x200

raster draw_lcd(const machine& m, const console_font& font, lcd_pixels pixels = lcd_pixels::as_seen);

}  // namespace t1400
