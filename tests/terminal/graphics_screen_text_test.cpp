// The screen as text in the graphics modes: cells holding the BIOS's glyphs (or their inverse)
// read as characters, other pixels as blocks and shades; whole screens against golden files.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "fixtures/fixture_programs.h"
#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "t1400/bios/video_calls.h"
#include "t1400/drives/drive.h"
#include "t1400/layout.h"
#include "t1400/session.h"
#include "terminal/screen_text.h"

namespace {

using namespace t1400;
using namespace video_test_support;

constexpr segment_t glyph_table_segment = 0x5000;

// The 8 pixel rows of mode 6's cell at `row`, `column`, given as they are or XORed with them.
void put_mode_6_cell(machine& m, unsigned row, unsigned column, const std::array<std::uint8_t, 8>& rows,
                     bool xor_them = false) {
    for (unsigned y = 0; y < 8; ++y) {
        const unsigned line = row * 8 + y;
        const auto at = static_cast<offset_t>((line & 1) * 0x2000 + (line / 2) * 80 + column);
        const std::uint8_t old = xor_them ? m.mem.read8(layout::video_segment, at) : 0;
        m.mem.write8(layout::video_segment, at, static_cast<std::uint8_t>(old ^ rows[y]));
    }
}

void print_at(machine& m, unsigned row, unsigned column, const std::string& text, std::uint8_t colour) {
    set_cursor(m, row, column);
    for (const char c : text) int10(m, static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c)), colour);
}

// INT 1Fh's table with glyphs for C9h (a double corner) and C1h (the ROM's own "A").
void give_upper_glyphs(machine& m) {
    m.mem.write16(0, 4 * 0x1F, 0x0000);
    m.mem.write16(0, 4 * 0x1F + 2, glyph_table_segment);
    const std::array<std::uint8_t, 8> corner = {0x00, 0x00, 0x3F, 0x20, 0x2F, 0x28, 0x28, 0x28};
    const std::array<std::uint8_t, 8> letter_a = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
    for (offset_t y = 0; y < 8; ++y) {
        m.mem.write8(glyph_table_segment, static_cast<offset_t>((0xC9 - 0x80) * 8 + y), corner[y]);
        m.mem.write8(glyph_table_segment, static_cast<offset_t>((0xC1 - 0x80) * 8 + y), letter_a[y]);
    }
}

class graphics_screen_text : public ::testing::Test {
protected:
    graphics_screen_text() { video_power_on(m); }
    machine m;
};

// Row 0 text; row 1 control glyphs; row 2 a word XORed into its inverse; row 3 the blocks and
// shades: one pixel, a diagonal, a checkerboard, three quarters, all, and each half; row 4 the
// table's glyphs, C1h reading as the "A" it looks like.
TEST_F(graphics_screen_text, mode_6_reads_glyphs_inverse_glyphs_blocks_and_shades) {
    int10(m, 0x0006);
    print_at(m, 0, 0, "Text in mode 6: ABC xyz 123 {~}", 1);
    print_at(m, 1, 0, "\x03\x0E\x7F", 1);
    print_at(m, 2, 5, "inverse", 1);
    for (unsigned column = 4; column < 13; ++column)
        put_mode_6_cell(m, 2, column, {255, 255, 255, 255, 255, 255, 255, 255}, true);
    const std::array<std::array<std::uint8_t, 8>, 9> drawings = {{
        {0x80, 0, 0, 0, 0, 0, 0, 0},
        {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
        {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
        {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
        {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0},
        {0x01, 0x03, 0x07, 0x0F, 0x0F, 0x07, 0x03, 0x01},
    }};
    for (unsigned i = 0; i < drawings.size(); ++i) put_mode_6_cell(m, 3, 2 * i, drawings[i]);
    give_upper_glyphs(m);
    set_cursor(m, 4, 0);
    int10(m, 0x0AC9, 0x0001, 1);
    set_cursor(m, 4, 2);
    int10(m, 0x0AC1, 0x0001, 1);
    set_cursor(m, 24, 79);
    int10(m, 0x0A5A, 0x0001, 1);
    test_support::expect_golden(screen_text(m, true), "terminal/golden/graphics/mode_6_cells.txt");
}

// In 320x200 a pixel counts as set in any colour but 0: text in colour 2, a word in colour 3
// XORed with colour 3 into its inverse, and a bar of colour 1.
TEST_F(graphics_screen_text, mode_4_reads_each_colour_on_colour_0_in_40_columns) {
    int10(m, 0x0004);
    print_at(m, 0, 0, "Colour 2 on 0", 2);
    print_at(m, 1, 3, "XOR", 3);
    for (std::uint16_t y = 8; y < 16; ++y)
        for (std::uint16_t x = 16; x < 56; ++x) int10(m, 0x0C83, 0, x, y);
    for (std::uint16_t y = 20; y < 24; ++y)
        for (std::uint16_t x = 0; x < 32; ++x) int10(m, 0x0C01, 0, x, y);
    print_at(m, 24, 39, "!", 1);
    test_support::expect_golden(screen_text(m, true), "terminal/golden/graphics/mode_4_cells.txt");
}

// PLOTBOX.COM's screen while it waits for its key: its line, its box and block of pixels and
// its inverted word; after the key, mode 3's blank screen.
TEST(graphics_screen_text_of_a_program, plotbox_shows_its_text_and_drawing_while_it_waits) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    for (const fixtures::fixture_program& fixture : fixtures::fixture_programs())
        if (std::string(fixture.dos_name) == "PLOTBOX.COM")
            add_system_file(m, "\\PLOTBOX.COM", std::vector<std::uint8_t>(fixture.bytes, fixture.bytes + fixture.size),
                            0x01);
    std::string shown_while_waiting;
    m.host.read_key = [&](int) {
        if (shown_while_waiting.empty()) shown_while_waiting = screen_text(m, false);
        return host_key{host_key::kind::key, 0x1C0D};
    };
    EXPECT_EQ(test_support::exit_code(run_from_shell(m, "A:\\PLOTBOX.COM", "")), 0);
    test_support::expect_golden(shown_while_waiting, "terminal/golden/graphics/plotbox_screen.txt");
    EXPECT_EQ(video_mode(m), 3);
}

}  // namespace
