#include "t1400/views/lcd_picture.h"

#include <array>

#include "t1400/bios/display.h"
#include "t1400/bios/graphics_pixels.h"
#include "t1400/layout.h"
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

// The CGA colours of the four pixel values of 320x200, as the palette register and the mode
// control register (its black-and-white bit gives mode 5 cyan, red and white) choose them.
std::array<unsigned, 4> four_colours(const machine& m) {
    constexpr std::uint8_t background_bits = 0x0F, intense_bit = 0x10, palette_bit = 0x20, black_and_white_bit = 0x04;
    const std::uint8_t palette = m.mem.read8(layout::bios_data_segment, layout::bda_palette);
    const std::uint8_t mode_control = m.mem.read8(layout::bios_data_segment, layout::bda_mode_control);
    const unsigned intense = palette & intense_bit ? 8 : 0;
    std::array<unsigned, 4> colours = mode_control & black_and_white_bit ? std::array<unsigned, 4>{0, 3, 4, 7}
                                      : palette & palette_bit            ? std::array<unsigned, 4>{0, 3, 5, 7}
                                                                         : std::array<unsigned, 4>{0, 2, 4, 6};
    colours[0] = palette & background_bits;
    for (unsigned i = 1; i < 4; ++i) colours[i] += intense;
    return colours;
}

// Of a 2x2 square of dots, how many the LCD inks for a colour: none for black, all four for
// bright white, the colours between by how bright they look.
unsigned inked_dots(unsigned colour) {
    const unsigned white = brightness(15);
    return (brightness(colour) * 4 + white / 2) / white;
}

// The order in which a 2x2 square's dots take ink, so a half is a checkerboard.
bool dot_inked(unsigned dots, unsigned x, unsigned y) {
    constexpr unsigned order[2][2] = {{0, 2}, {3, 1}};
    return order[y % 2][x % 2] < dots;
}

// Mode 6's bits are the panel's dots, ink where set. In 320x200 each pixel is two dots wide
// and its colour a grey of ordered dots: the panel has two tones, and a grey keeps a picture's
// colours apart where ink or ground alone would merge them.
void draw_graphics(const machine& m, const panel_tones& tones, unsigned row_height, raster& picture) {
    const std::uint8_t mode = video_mode(m);
    const unsigned widen = lcd_width / graphics_width(mode);
    const std::array<unsigned, 4> colours = four_colours(m);
    std::array<unsigned, 4> dots{};
    for (unsigned i = 0; i < 4; ++i) dots[i] = mode == 6 ? (i & 1) * 4 : inked_dots(colours[i]);
    for (unsigned y = 0; y < lcd_height; ++y)
        for (unsigned x = 0; x < lcd_width; ++x) {
            const bool inked = dot_inked(dots[read_pixel(m, x / widen, y).value_or(0)], x, y);
            for (unsigned copy = 0; copy < row_height; ++copy)
                picture.put(x, y * row_height + copy, inked ? tones.ink : tones.ground);
        }
}

}  // namespace

raster draw_lcd(const machine& m, const console_font& font, lcd_pixels pixels) {
    const panel_tones tones = m.backlight_port & backlight_bit ? backlit : unlit;
    const unsigned row_height = pixels == lcd_pixels::as_seen ? 2 : 1;
    raster picture(lcd_width, lcd_height * row_height, tones.ground);
    if (is_graphics_mode(video_mode(m))) {
        draw_graphics(m, tones, row_height, picture);
        return picture;
    }
    const unsigned columns = video_columns(m) <= 40 ? 40 : 80;
    const unsigned widen = lcd_width / (columns * 8);
    const bool text = is_text_mode(video_mode(m));  // mode numbers beyond 7 show blank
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
