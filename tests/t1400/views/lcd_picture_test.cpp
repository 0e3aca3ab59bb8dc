// The LCD's picture as a PNG file, decoded again: its size, a box corner's pixels, the backlight.
#include "t1400/views/lcd_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "t1400/bios/display.h"
#include "t1400/bios/video.h"
#include "t1400/machine.h"
#include "t1400/temp_folder.h"

namespace {

using namespace t1400;

class lcd_picture_file : public ::testing::Test {
protected:
    lcd_picture_file() {
        video_power_on(m);
        write_cell(m, 0, {0, 0}, {0xC9, 0x07});  // ╔
    }
    test_support::decoded_png picture(lcd_pixels pixels = lcd_pixels::raw) {
        const std::string path = (folder.path() / "screen.png").string();
        write_png(draw_lcd(m, font, pixels), path);
        return test_support::read_png(path);
    }
    machine m;
    console_font font = read_console_font(default_console_font);
    test_support::temp_folder folder;
};

TEST_F(lcd_picture_file, is_640_by_200_with_the_box_corner_in_8x8_pixels) {
    const test_support::decoded_png shown = picture();
    ASSERT_EQ(shown.width, 640u);
    ASSERT_EQ(shown.height, 200u);
    const unsigned ground = shown.brightness(639, 199);
    auto inked = [&](unsigned x, unsigned y) { return shown.brightness(x, y) < ground; };
    EXPECT_FALSE(inked(0, 0)) << "the corner's outside";
    bool line_to_the_right = false, line_downwards = false;
    for (unsigned i = 0; i < 8; ++i) {
        line_to_the_right |= inked(7, i) && inked(6, i);
        line_downwards |= inked(i, 7) && inked(i, 6);
    }
    EXPECT_TRUE(line_to_the_right);
    EXPECT_TRUE(line_downwards);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 8; x < 16; ++x) EXPECT_FALSE(inked(x, y)) << "the blank cell beside it";
}

TEST_F(lcd_picture_file, as_seen_is_640_by_400_each_raw_row_twice) {
    const test_support::decoded_png raw = picture(lcd_pixels::raw);
    const test_support::decoded_png seen = picture(lcd_pixels::as_seen);
    ASSERT_EQ(seen.width, 640u);
    ASSERT_EQ(seen.height, 400u);
    for (unsigned y = 0; y < 400; ++y)
        for (unsigned x = 0; x < 16; ++x)
            ASSERT_EQ(seen.brightness(x, y), raw.brightness(x, y / 2)) << "at " << x << "," << y;
}

TEST_F(lcd_picture_file, is_darker_with_the_backlight_off) {
    const test_support::decoded_png lit = picture();
    m.backlight_port = 0x06;
    const test_support::decoded_png unlit = picture();
    EXPECT_LT(unlit.brightness(639, 199), lit.brightness(639, 199));
}

TEST(console_font, missing_file_says_which_package_brings_it) {
    try {
        read_console_font("/nonexistent/font.psf.gz");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "t1400: the console font /nonexistent/font.psf.gz cannot be read; Debian's console-data "
                     "package brings it (apt-get install console-data)");
    }
}

}  // namespace
