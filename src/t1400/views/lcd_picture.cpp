#include "t1400/views/lcd_picture.h"

#include "t1400/bios/display.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr std::uint8_t backlight_bit = 0x08;  // of port FAh

// The panel's pale ground and its dark blue-grey ink, each dimmer without the backlight.
struct panel_tones {
    colour ground, ink;
};
constexpr panel_tones backlit = {{0xB4, 0xC2, 0xB0}, {0x23, 0x2C, 0x4A}};
constexpr panel_tones unlit = {{0x5C, 0x66, 0x5E}, {0x14, 0x18, 0x26}};

// How bright a CGA colour looks: its red, green and blue bits at two thirds, intensity a third.
unsigned brightness(unsigned colour) {
    const unsigned level = colour & 0x08 ? 85 : 0;
    const unsigned red = (colour & 0x04 ? 170 : 0) + level;
    const unsigned green = (colour & 0x02 ? 170 : 0) + level;
    const unsigned blue = (colour & 0x01 ? 170 : 0) + level;
    return 30 * red + 59 * green + 11 * blue;
}

// The LCD has two tones: a cell's glyph is ink on the ground when its foreground is the brighter
// colour (as on the colour screen's light-on-dark), the ground on ink when the background is,
// and not seen when both look alike.
enum class cell_look { ink_on_ground, ground_on_ink, blank };

cell_look look_of(std::uint8_t attribute) {
    const unsigned foreground = brightness(attribute & 0x0F);
    const unsigned background = brightness((attribute >> 4) & 0x07);
    if (foreground > background) return cell_look::ink_on_ground;
    if (foreground < background) return cell_look::ground_on_ink;
    return cell_look::blank;
}

}  // namespace

raster draw_lcd(const machine& m, const console_font& font, lcd_pixels pixels) {
    const panel_tones tones = m.backlight_port & backlight_bit ? backlit : unlit;
    const unsigned row_height = pixels == lcd_pixels::as_seen ? 2 : 1;
    raster picture(lcd_width, lcd_height * row_height, tones.ground);
    const unsigned columns = video_columns(m) <= 40 ? 40 : 80;
    const unsigned widen = lcd_width / (columns * 8);
    const bool text = is_text_mode(video_mode(m));
    const std::uint8_t page = active_page(m);
    for (unsigned row = 0; row < screen_rows; ++row) {
        for (unsigned column = 0; column < columns; ++column) {
            const screen_cell cell = text ? read_cell(m, page, {row, column}) : screen_cell{' ', blank_attribute};
            const cell_look look = look_of(cell.attribute);
            for (unsigned y = 0; y < glyph_rows; ++y) {
                const std::uint8_t bits = look == cell_look::blank ? 0 : font.glyphs[cell.character][y];
                for (unsigned x = 0; x < 8 * widen; ++x) {
                    const bool set = (bits & (0x80 >> (x / widen))) != 0;
                    const bool inked = look == cell_look::ground_on_ink ? !set : set;
                    for (unsigned copy = 0; copy < row_height; ++copy)
                        picture.put((column * 8) * widen + x, (row * glyph_rows + y) * row_height + copy,
                                    inked ? tones.ink : tones.ground);
                }
            }
        }
    }
    return picture;
}

}  // namespace t1400
