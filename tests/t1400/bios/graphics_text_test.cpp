// The BIOS's characters in the graphics modes: glyphs in the interleaved pixel rows of the
// video RAM, 00h-7Fh from the ROM's font, 80h-FFh from the table INT 1Fh points at.
#include "t1400/bios/graphics_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "t1400/bios/video_calls.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace {

using namespace t1400;
using namespace video_test_support;

using glyph_bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, 8> letter_a = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};

class graphics_text : public ::testing::Test {
protected:
    graphics_text() { video_power_on(m); }
    // The `width` bytes of each of the 8 pixel rows of the cell at `row`, `byte_column`.
    glyph_bytes cell(unsigned row, unsigned byte_column, unsigned width) const {
        glyph_bytes bytes;
        for (unsigned y = row * 8; y < row * 8 + 8; ++y)
            for (unsigned i = 0; i < width; ++i)
                bytes.push_back(m.mem.read8(layout::video_segment,
                                            static_cast<offset_t>((y & 1) * 0x2000 + (y / 2) * 80 + byte_column + i)));
        return bytes;
    }
    machine m;
};

const glyph_bytes a_in_mode_6(letter_a.begin(), letter_a.end());

TEST_F(graphics_text, teletype_in_mode_6_draws_the_roms_glyphs_in_the_interleaved_rows) {
    int10(m, 0x0006);
    set_cursor(m, 3, 10);
    for (const char c : std::string_view("AB\r\n"))
        int10(m, static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c)), 0x0001);
    EXPECT_EQ(cell(3, 10, 1), a_in_mode_6);
    EXPECT_EQ(cell(3, 11, 1), (glyph_bytes{0xFC, 0x66, 0x66, 0x7C, 0x66, 0x66, 0xFC, 0x00}));
    EXPECT_EQ(cursor_of(m, 0).row, 4u);
    EXPECT_EQ(cursor_of(m, 0).column, 0u);
}

// Two bits a pixel: "A"'s rows in colour 2; written again with bit 7 set, it XORs itself away.
TEST_F(graphics_text, mode_4_draws_in_the_colour_given_and_xors_with_bit_7) {
    int10(m, 0x0004);
    set_cursor(m, 0, 39);
    int10(m, 0x0941, 0x0002, 1);
    const glyph_bytes a_in_colour_2 = {0x0A, 0x00, 0x2A, 0x80, 0xA0, 0xA0, 0xA0, 0xA0,
                                       0xAA, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0x00, 0x00};
    EXPECT_EQ(cell(0, 78, 2), a_in_colour_2);
    int10(m, 0x0A41, 0x0082, 1);
    EXPECT_EQ(cell(0, 78, 2), glyph_bytes(16, 0));
}

// Without a table (INT 1Fh 0000:0000 at power-on) a character of the upper half draws the
// vector table's bytes, as on the PC; with one, its glyph.
TEST_F(graphics_text, the_upper_half_comes_from_the_table_int_1fh_points_at) {
    int10(m, 0x0006);
    m.mem.write16(0, 4 * 0x1F, 0x0010);
    m.mem.write16(0, 4 * 0x1F + 2, 0x5000);
    for (offset_t i = 0; i < 8; ++i)
        m.mem.write8(0x5000, static_cast<offset_t>(0x10 + (0xB0 - 0x80) * 8 + i), 0x11 * i);
    int10(m, 0x0EB0, 0x0001);
    EXPECT_EQ(cell(0, 0, 1), (glyph_bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
}

// A line feed on the last row moves every pixel row up a character's height; the last row is blank.
TEST_F(graphics_text, teletype_scrolls_the_pixels_at_the_bottom) {
    int10(m, 0x0006);
    set_cursor(m, 24, 5);
    int10(m, 0x0E41, 0x0001);
    int10(m, 0x0E0A, 0x0001);
    EXPECT_EQ(cell(23, 5, 1), a_in_mode_6);
    EXPECT_EQ(cell(24, 5, 1), glyph_bytes(8, 0));
    EXPECT_EQ(cursor_of(m, 0).row, 24u);
}

// A window scrolled down keeps what lies beside it and fills its top row with BH.
TEST_F(graphics_text, a_window_scrolls_down_within_its_columns) {
    int10(m, 0x0006);
    set_cursor(m, 0, 2);
    int10(m, 0x0941, 0x0001, 2);
    int10(m, 0x0701, 0xFF00, 0x0003, 0x0103);
    EXPECT_EQ(cell(0, 2, 1), a_in_mode_6);
    EXPECT_EQ(cell(0, 3, 1), glyph_bytes(8, 0xFF));
    EXPECT_EQ(cell(1, 3, 1), a_in_mode_6);
}

struct read_back_case {
    const char* name;
    std::uint8_t mode;
    std::uint16_t drawn;  // AX of a 09h or 0Ah call at the cursor, none when 0
    std::uint8_t colour;  // its BL
    std::uint16_t xored;  // AX of a second call with BL = colour | 80h, none when 0
    std::uint16_t read;   // AX 08h gives
};

const read_back_case read_back_cases[] = {
    {"blank_cell_reads_00h", 6, 0, 0, 0, 0x0000},
    {"mode_6_letter", 6, 0x0941, 1, 0, 0x0041},
    {"mode_4_letter_in_colour_2", 4, 0x0A5A, 2, 0, 0x005A},
    {"mode_5_letter_in_colour_3", 5, 0x097E, 3, 0, 0x007E},
    {"control_glyph", 6, 0x0A03, 1, 0, 0x0003},
    {"two_glyphs_xored_match_none", 6, 0x0A78, 1, 0x0A2B, 0x0000},
    {"a_glyph_xored_away_reads_blank", 4, 0x0A41, 3, 0x0A41, 0x0000},
};

class graphics_read_back : public ::testing::TestWithParam<read_back_case> {};

TEST_P(graphics_read_back, function_08h_reads_the_glyph_the_cell_holds) {
    const read_back_case& c = GetParam();
    machine m;
    video_power_on(m);
    int10(m, c.mode);
    set_cursor(m, 7, 12);
    if (c.drawn != 0) int10(m, c.drawn, c.colour, 1);
    if (c.xored != 0) int10(m, c.xored, static_cast<std::uint16_t>(c.colour | 0x80), 1);
    EXPECT_EQ(int10(m, 0x0800).ax, c.read);
}

INSTANTIATE_TEST_SUITE_P(cases, graphics_read_back, ::testing::ValuesIn(read_back_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
