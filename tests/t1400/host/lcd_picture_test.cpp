// The LCD's picture as a PNG file, decoded again: its size, a box corner's pixels, the backlight.
#include "t1400/host/lcd_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "t1400/bios/display.h"
#include "t1400/bios/video.h"
#include "t1400/machine.h"
#include "t1400/temp_folder.h"

namespace {

using namespace t1400;

struct decoded {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    unsigned brightness(unsigned x, unsigned y) const {
        const std::size_t at = (std::size_t{y} * width + x) * 3;
        return rgb[at] + rgb[at + 1] + rgb[at + 2];
    }
};

decoded read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    image.format = PNG_FORMAT_RGB;
    decoded picture{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) << image.message;
    return picture;
}

class lcd_picture_file : public ::testing::Test {
protected:
    lcd_picture_file() {
        video_power_on(m);
        write_cell(m, 0, {0, 0}, {0xC9, 0x07});  // ╔
    }
    decoded picture() {
        const std::string path = (folder.path() / "screen.png").string();
        write_png(draw_lcd(m, font), path);
        return read_png(path);
    }
    machine m;
    console_font font = read_console_font(default_console_font);
    test_support::temp_folder folder;
};

TEST_F(lcd_picture_file, is_640_by_200_with_the_box_corner_in_8x8_pixels) {
    const decoded shown = picture();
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

TEST_F(lcd_picture_file, is_darker_with_the_backlight_off) {
    const decoded lit = picture();
    m.backlight_port = 0x06;
    const decoded unlit = picture();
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
