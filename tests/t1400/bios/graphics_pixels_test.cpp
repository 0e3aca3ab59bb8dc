// INT 10h 0Bh-0Dh: the palette register as the BIOS data area keeps it, and single pixels in
// the interleaved rows of modes 4-6, read back and checked against the whole video RAM.
#include "t1400/bios/graphics_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "t1400/bios/video_calls.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace {

using namespace t1400;
using namespace video_test_support;

constexpr offset_t video_ram_bytes = 0x4000;

std::vector<std::uint8_t> video_ram(const machine& m) {
    std::vector<std::uint8_t> bytes;
    for (offset_t offset = 0; offset < video_ram_bytes; ++offset)
        bytes.push_back(m.mem.read8(layout::video_segment, offset));
    return bytes;
}

std::uint8_t palette_register(const machine& m) { return m.mem.read8(layout::bios_data_segment, layout::bda_palette); }

struct pixel_case {
    const char* name;
    std::uint8_t mode;
    offset_t byte;        // the byte written before and looked at after; every other one stays
    std::uint8_t before;  // its value before
    std::uint16_t x, y;
    std::uint8_t colour;  // AL
    std::uint8_t after;   // the byte afterwards
    std::uint8_t read;    // what 0Dh reads at x, y afterwards
};

// Offsets: row y begins at (y & 1) * 2000h + (y / 2) * 80.
const pixel_case pixel_cases[] = {
    {"mode_6_first_pixel", 6, 0x0000, 0x00, 0, 0, 0x01, 0x80, 1},
    {"mode_6_last_pixel_in_the_odd_bank", 6, 0x3F3F, 0x00, 639, 199, 0x01, 0x01, 1},
    {"mode_6_colour_0_clears_one_bit", 6, 0x2001, 0xFF, 9, 1, 0x00, 0xBF, 0},
    {"mode_6_xor_clears_a_set_bit", 6, 0x0050, 0x1F, 3, 2, 0x81, 0x0F, 0},
    {"mode_6_xor_sets_a_clear_bit", 6, 0x0050, 0x0F, 3, 2, 0x81, 0x1F, 1},
    {"mode_6_xor_with_colour_0_keeps", 6, 0x0050, 0x1F, 3, 2, 0x80, 0x1F, 1},
    {"mode_4_first_pixel", 4, 0x0000, 0x00, 0, 0, 0x03, 0xC0, 3},
    {"mode_4_replaces_both_bits", 4, 0x2051, 0xFF, 5, 3, 0x02, 0xEF, 2},
    {"mode_4_colour_takes_two_bits", 4, 0x0000, 0x00, 1, 0, 0x05, 0x10, 1},
    {"mode_5_xor_in_the_last_byte", 5, 0x3F3F, 0x03, 319, 199, 0x82, 0x01, 1},
    {"mode_6_column_640_is_off_the_screen", 6, 0x0050, 0x00, 640, 0, 0x01, 0x00, 0},
    {"mode_4_column_320_is_off_the_screen", 4, 0x0050, 0x00, 320, 0, 0x03, 0x00, 0},
    {"mode_6_row_200_is_off_the_screen", 6, 0x1F40, 0x00, 0, 200, 0x01, 0x00, 0},
    {"mode_4_row_65535_is_off_the_screen", 4, 0x0000, 0x00, 0, 0xFFFF, 0x03, 0x00, 0},
};

class graphics_pixel : public ::testing::TestWithParam<pixel_case> {
protected:
    graphics_pixel() { video_power_on(m); }
    machine m;
};

TEST_P(graphics_pixel, writes_its_bits_only_and_reads_back) {
    const pixel_case& c = GetParam();
    int10(m, c.mode);
    m.mem.write8(layout::video_segment, c.byte, c.before);
    std::vector<std::uint8_t> expected = video_ram(m);
    expected[c.byte] = c.after;
    int10(m, static_cast<std::uint16_t>(0x0C00 | c.colour), 0, c.x, c.y);
    EXPECT_EQ(video_ram(m), expected);
    EXPECT_EQ(int10(m, 0x0D55, 0, c.x, c.y).al(), c.read);
}

INSTANTIATE_TEST_SUITE_P(cases, graphics_pixel, ::testing::ValuesIn(pixel_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(graphics_pixels, in_a_text_mode_0ch_and_0dh_do_nothing) {
    machine m;
    video_power_on(m);
    const std::vector<std::uint8_t> before = video_ram(m);
    int10(m, 0x0C01, 0, 0, 0);
    EXPECT_EQ(video_ram(m), before);
    EXPECT_EQ(int10(m, 0x0D55, 0, 0, 0).al(), 0x55);
}

struct palette_case {
    const char* name;
    std::uint8_t mode;
    std::vector<std::uint16_t> bx_of_calls;  // 0Bh calls in turn
    std::uint8_t mode_control;               // 0040:0065 afterwards
    std::uint8_t palette;                    // 0040:0066
};

const palette_case palette_cases[] = {
    {"text_mode_set", 3, {}, 0x29, 0x30},
    {"forty_column_text", 0, {}, 0x2C, 0x30},
    {"mode_4_set", 4, {}, 0x2A, 0x30},
    {"mode_5_set", 5, {}, 0x2E, 0x30},
    {"mode_6_set_with_white_ink", 6, {}, 0x1E, 0x3F},
    {"palette_0", 4, {0x0100}, 0x2A, 0x10},
    {"palette_takes_bl_bit_0", 4, {0x0100, 0x0103}, 0x2A, 0x30},
    {"background_keeps_the_palette", 4, {0x0100, 0x0019}, 0x2A, 0x19},
    {"background_takes_5_bits", 4, {0x00E1}, 0x2A, 0x21},
    {"mode_6_ink", 6, {0x0002}, 0x1E, 0x22},
    {"border_in_a_text_mode", 3, {0x0004}, 0x29, 0x24},
    {"bh_2_is_no_function", 4, {0x0201, 0x02FF}, 0x2A, 0x30},
};

class palette_setting : public ::testing::TestWithParam<palette_case> {};

TEST_P(palette_setting, is_kept_in_the_bios_data_area) {
    const palette_case& c = GetParam();
    machine m;
    video_power_on(m);
    m.mem.write8(layout::bios_data_segment, layout::bda_palette, 0xFF);
    int10(m, c.mode);
    for (const std::uint16_t bx : c.bx_of_calls) int10(m, 0x0B00, bx);
    EXPECT_EQ(m.mem.read8(layout::bios_data_segment, layout::bda_mode_control), c.mode_control);
    EXPECT_EQ(palette_register(m), c.palette);
}

INSTANTIATE_TEST_SUITE_P(cases, palette_setting, ::testing::ValuesIn(palette_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
