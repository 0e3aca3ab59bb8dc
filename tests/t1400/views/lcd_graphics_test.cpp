// The LCD's picture of the graphics modes, decoded again from its PNG: the top left corner of
// a pattern of pixels and a character as ink (#) and ground (.), against golden files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/png_file.h"
#include "t1400/bios/video_calls.h"
#include "t1400/temp_folder.h"
#include "t1400/views/lcd_picture.h"

namespace {

using namespace t1400;
using namespace video_test_support;

struct graphics_picture_case {
    const char* name;
    std::uint8_t mode;
    std::vector<std::uint16_t> bx_of_palette_calls;  // 0Bh calls after the mode set
};

const graphics_picture_case graphics_picture_cases[] = {
    {"mode_4_bright_cyan_magenta_white", 4, {}},
    {"mode_4_green_red_brown_on_grey", 4, {0x0100, 0x0007}},
    {"mode_5_cyan_red_white_not_intense", 5, {0x0100, 0x0000}},
    {"mode_6_dots", 6, {}},
};

// Rows 0-5 of the 320x200 modes: four bands of 4 pixels in colours 0-3; of mode 6 every third
// dot along the diagonals. Below, an "A" in the last colour.
void draw_pattern(machine& m, std::uint8_t mode) {
    for (std::uint16_t y = 0; y < 6; ++y)
        for (std::uint16_t x = 0; x < 16; ++x) {
            const unsigned colour = mode == 6 ? (x + y) % 3 == 0 : x / 4;
            int10(m, static_cast<std::uint16_t>(0x0C00 | colour), 0, x, y);
        }
    set_cursor(m, 1, 0);
    int10(m, 0x0E41, mode == 6 ? 1 : 3);
}

class lcd_graphics_picture : public ::testing::TestWithParam<graphics_picture_case> {};

TEST_P(lcd_graphics_picture, shows_the_pixels_in_the_panels_proportions) {
    const graphics_picture_case& c = GetParam();
    machine m;
    video_power_on(m);
    int10(m, c.mode);
    for (const std::uint16_t bx : c.bx_of_palette_calls) int10(m, 0x0B00, bx);
    draw_pattern(m, c.mode);
    test_support::temp_folder folder;
    const std::string path = (folder.path() / "screen.png").string();
    write_png(draw_lcd(m, read_console_font(default_console_font)), path);
    const test_support::decoded_png shown = test_support::read_png(path);
    ASSERT_EQ(shown.width, 640u);
    ASSERT_EQ(shown.height, 400u);
    constexpr unsigned between_ground_and_ink = 350;  // of the lit panel, red + green + blue
    std::string corner;
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 64; ++x) corner += shown.brightness(x, y) < between_ground_and_ink ? '#' : '.';
        corner += '\n';
    }
    test_support::expect_golden(corner, std::string("t1400/views/golden/lcd_graphics/") + c.name + ".txt");
}

INSTANTIATE_TEST_SUITE_P(cases, lcd_graphics_picture, ::testing::ValuesIn(graphics_picture_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
