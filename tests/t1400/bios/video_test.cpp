#include "t1400/bios/video.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "t1400/bios/display.h"
#include "t1400/bios/video_calls.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace {

using namespace t1400;
using namespace video_test_support;

class video : public ::testing::Test {
protected:
    video() { video_power_on(m); }
    screen_cell cell(unsigned row, unsigned column, std::uint8_t page = 0) const {
        return read_cell(m, page, {row, column});
    }
    cursor_position cursor(std::uint8_t page = 0) const { return cursor_of(m, page); }
    machine m;
};

void expect_cursor(const cursor_position& at, unsigned row, unsigned column) {
    EXPECT_EQ(at.row, row);
    EXPECT_EQ(at.column, column);
}

TEST_F(video, power_on_leaves_mode_3_blank_with_cursor_home) {
    const cpu_regs mode = int10(m, 0x0F00);
    EXPECT_EQ(mode.al(), 3);
    EXPECT_EQ(mode.ah(), 80);
    EXPECT_EQ(mode.bh(), 0);
    EXPECT_EQ(m.mem.read16(layout::bios_data_segment, layout::bda_video_page_size), 0x1000);
    expect_cursor(cursor(), 0, 0);
    for (offset_t offset = 0; offset < 0x4000; offset += 2)
        ASSERT_EQ(m.mem.read16(layout::video_segment, offset), 0x0720) << "at offset " << offset;
    const std::string blank_row = std::string(80, ' ') + "\n";
    std::string blank_screen;
    for (int row = 0; row < 25; ++row) blank_screen += blank_row;
    EXPECT_EQ(screen_text(m, false), blank_screen);
}

struct mode_case {
    std::uint8_t mode;
    std::uint8_t columns;
    std::uint16_t page_bytes;
};

class video_modes : public video, public ::testing::WithParamInterface<mode_case> {};

TEST_P(video_modes, get_mode_reports_what_set_mode_set) {
    type(m, "old text");
    const mode_case c = GetParam();
    int10(m, c.mode);
    const cpu_regs regs = int10(m, 0x0F00, 0x0500);
    EXPECT_EQ(regs.al(), c.mode);
    EXPECT_EQ(regs.ah(), c.columns);
    EXPECT_EQ(regs.bh(), 0);
    EXPECT_EQ(m.mem.read16(layout::bios_data_segment, layout::bda_video_page_size), c.page_bytes);
    expect_cursor(cursor(), 0, 0);
    EXPECT_EQ(screen_row(m, 0), std::string(c.columns, ' '));
}

INSTANTIATE_TEST_SUITE_P(all, video_modes,
                         ::testing::Values(mode_case{0, 40, 0x0800}, mode_case{1, 40, 0x0800}, mode_case{2, 80, 0x1000},
                                           mode_case{3, 80, 0x1000}, mode_case{7, 80, 0x1000}, mode_case{4, 40, 0x4000},
                                           mode_case{6, 80, 0x4000}));

TEST_F(video, unknown_mode_and_unknown_functions_change_nothing) {
    type(m, "kept");
    const std::string before = screen_text(m, false);
    for (std::uint16_t ax : {0x0013, 0x0408, 0x0B00, 0x1000, 0xFF00}) {
        const cpu_regs regs = int10(m, ax, 0x1234, 0x5678, 0x9ABC);
        EXPECT_EQ(regs.ax, ax);
        EXPECT_EQ(regs.bx, 0x1234);
        EXPECT_EQ(regs.cx, 0x5678);
        EXPECT_EQ(regs.dx, 0x9ABC);
    }
    EXPECT_EQ(int10(m, 0x0F00).al(), 3);
    EXPECT_EQ(screen_text(m, false), before);
    expect_cursor(cursor(), 0, 4);
}

class video_widths : public video, public ::testing::WithParamInterface<std::uint8_t> {
protected:
    unsigned columns() const { return video_columns(m); }
};

TEST_P(video_widths, teletype_wraps_after_the_last_column) {
    int10(m, GetParam());
    type(m, std::string(columns() - 1, 'a'));
    expect_cursor(cursor(), 0, columns() - 1);
    type(m, "b");
    expect_cursor(cursor(), 1, 0);
    EXPECT_EQ(screen_row(m, 0), std::string(columns() - 1, 'a') + "b");
    type(m, "c");
    EXPECT_EQ(screen_row(m, 1), "c" + std::string(columns() - 1, ' '));
}

TEST_P(video_widths, teletype_scrolls_after_the_last_row) {
    int10(m, GetParam());
    type(m, "top\r\nsecond");
    set_cursor(m, 24, 0);
    type(m, std::string(columns(), 'z') + "y");
    EXPECT_EQ(screen_row(m, 0), "second" + std::string(columns() - 6, ' '));
    EXPECT_EQ(screen_row(m, 23), std::string(columns(), 'z'));
    EXPECT_EQ(screen_row(m, 24), "y" + std::string(columns() - 1, ' '));
    expect_cursor(cursor(), 24, 1);
    type(m, "\r\n");
    EXPECT_EQ(screen_row(m, 23), "y" + std::string(columns() - 1, ' '));
    expect_cursor(cursor(), 24, 0);
}

// The IBM BIOS fills the new row with the attribute of the cell the cursor stands on once the
// line has ended: the current column for a line feed, column 0 after a wrap.
TEST_P(video_widths, scrolled_in_row_takes_the_attribute_under_the_cursor) {
    int10(m, GetParam());
    set_cursor(m, 24, 3);
    int10(m, 0x0978, 0x004F, 1);  // 'x' in white on red under the cursor
    int10(m, 0x0E0A);
    EXPECT_EQ(cell(23, 3).character, 'x');
    for (unsigned column = 0; column < columns(); ++column) EXPECT_EQ(cell(24, column).attribute, 0x4F);

    set_cursor(m, 24, 0);
    int10(m, 0x0920, 0x0070, 1);
    set_cursor(m, 24, columns() - 1);
    type(m, "w");
    EXPECT_EQ(cell(23, columns() - 1).character, 'w');
    EXPECT_EQ(cell(24, columns() - 1).attribute, 0x70);
}

TEST_P(video_widths, an_80_character_box_row_takes_80_columns_whatever_the_width) {
    int10(m, GetParam());
    type(m, "\xC9" + std::string(78, '\xCD') + "\xBB");
    std::string rule;
    for (int i = 0; i < 78; ++i) rule += "═";
    const std::string box_row = "╔" + rule + "╗";
    if (columns() == 80) {
        EXPECT_EQ(screen_row(m, 0), box_row);
        expect_cursor(cursor(), 1, 0);
        return;
    }
    std::string first, second;
    first = "╔";
    for (int i = 0; i < 39; ++i) first += "═";
    for (int i = 0; i < 39; ++i) second += "═";
    second += "╗";
    EXPECT_EQ(screen_row(m, 0), first);
    EXPECT_EQ(screen_row(m, 1), second);
    expect_cursor(cursor(), 2, 0);
}

INSTANTIATE_TEST_SUITE_P(forty_and_eighty, video_widths, ::testing::Values(1, 3));

struct control_case {
    const char* name;
    std::uint8_t byte;
    unsigned row, column;  // cursor after it, from 5,10
    bool drawn;
    friend void PrintTo(const control_case& c, std::ostream* out) { *out << c.name; }
};

class video_controls : public video, public ::testing::WithParamInterface<control_case> {};

TEST_P(video_controls, teletype_acts_on_bel_bs_cr_lf_and_draws_the_rest) {
    const control_case c = GetParam();
    set_cursor(m, 5, 10);
    int10(m, static_cast<std::uint16_t>(0x0E00 | c.byte));
    expect_cursor(cursor(), c.row, c.column);
    EXPECT_EQ(cell(5, 10).character, c.drawn ? c.byte : ' ');
}

INSTANTIATE_TEST_SUITE_P(
    bytes, video_controls,
    ::testing::Values(control_case{"bell", 0x07, 5, 10, false}, control_case{"backspace", 0x08, 5, 9, false},
                      control_case{"line_feed", 0x0A, 6, 10, false}, control_case{"carriage_return", 0x0D, 5, 0, false},
                      control_case{"smiley", 0x01, 5, 11, true}, control_case{"tab_glyph", 0x09, 5, 11, true},
                      control_case{"escape_glyph", 0x1B, 5, 11, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The count is the BIOS data area's word, which any program may overwrite: 0 is one column,
// more than 80 the adapter's 80.
TEST_F(video, column_count_from_memory_is_held_to_what_the_adapter_shows) {
    struct width_case {
        std::uint16_t stored;
        cursor_position second_character;
        std::size_t row_width;
    };
    for (const width_case c : {width_case{0, {1, 0}, 1}, width_case{0xFFFF, {0, 1}, 80}}) {
        SCOPED_TRACE(c.stored);
        video_power_on(m);
        m.mem.write16(layout::bios_data_segment, layout::bda_video_columns, c.stored);
        type(m, "AB");
        EXPECT_EQ(cell(c.second_character.row, c.second_character.column).character, 'B');
        EXPECT_EQ(screen_row(m, 0).size(), c.row_width);
        int10(m, 0x0600, 0x0700, 0x0000, 0x184F);
        EXPECT_EQ(cell(0, 0).character, ' ') << "the whole screen blanked";
    }
}

TEST_F(video, backspace_stops_at_column_0) {
    set_cursor(m, 3, 0);
    type(m, "\b");
    expect_cursor(cursor(), 3, 0);
}

// The console preparation and screen clear of a text program: blank with an attribute,
// read it back under the cursor.
TEST_F(video, clear_with_an_attribute_reads_back_under_the_cursor) {
    type(m, "some text");
    int10(m, 0x0600, 0x1E00, 0x0000, 0x184F);
    int10(m, 0x0200, 0, 0, 0);
    const cpu_regs regs = int10(m, 0x0800, 0x0000);
    EXPECT_EQ(regs.al(), ' ');
    EXPECT_EQ(regs.ah(), 0x1E);
    EXPECT_EQ(cell(24, 79).attribute, 0x1E);
    EXPECT_EQ(screen_row(m, 0), std::string(80, ' '));
}

TEST_F(video, read_at_cursor_gives_character_and_attribute_of_the_page_asked) {
    set_cursor(m, 2, 7, 1);
    int10(m, 0x0941, 0x0170, 1);  // 'A' on page 1
    const cpu_regs page1 = int10(m, 0x0800, 0x0100);
    EXPECT_EQ(page1.al(), 'A');
    EXPECT_EQ(page1.ah(), 0x70);
    const cpu_regs page0 = int10(m, 0x0800, 0x0000);
    EXPECT_EQ(page0.al(), ' ');
    EXPECT_EQ(page0.ah(), 0x07);
}

struct scroll_case {
    const char* name;
    std::uint16_t ax;     // function and lines
    const char* rows[5];  // first 10 columns of rows 1-5 afterwards
    friend void PrintTo(const scroll_case& c, std::ostream* out) { *out << c.name; }
};

class video_scrolls : public video, public ::testing::WithParamInterface<scroll_case> {};

// Rows filled with 'A' + row; the window is rows 2-4, columns 3-6.
TEST_P(video_scrolls, window_scrolls_leaving_the_rest_alone) {
    for (unsigned row = 0; row < 25; ++row) {
        set_cursor(m, row, 0);
        int10(m, static_cast<std::uint16_t>(0x0900 | ('A' + row % 26)), 0x0007, 80);
    }
    const scroll_case c = GetParam();
    int10(m, c.ax, 0x7000, 0x0203, 0x0406);
    for (unsigned row = 1; row <= 5; ++row)
        EXPECT_EQ(screen_row(m, row).substr(0, 10), c.rows[row - 1]) << "row " << row;
    if (c.rows[3][3] == ' ') {
        EXPECT_EQ(cell(4, 3).attribute, 0x70) << "blanked with BH";
    }
}

INSTANTIATE_TEST_SUITE_P(
    functions, video_scrolls,
    ::testing::Values(
        scroll_case{"up_one", 0x0601, {"BBBBBBBBBB", "CCCDDDDCCC", "DDDEEEEDDD", "EEE    EEE", "FFFFFFFFFF"}},
        scroll_case{"down_one", 0x0701, {"BBBBBBBBBB", "CCC    CCC", "DDDCCCCDDD", "EEEDDDDEEE", "FFFFFFFFFF"}},
        scroll_case{"up_two", 0x0602, {"BBBBBBBBBB", "CCCEEEECCC", "DDD    DDD", "EEE    EEE", "FFFFFFFFFF"}},
        scroll_case{"up_zero_blanks", 0x0600, {"BBBBBBBBBB", "CCC    CCC", "DDD    DDD", "EEE    EEE", "FFFFFFFFFF"}},
        scroll_case{"down_more_than_height_blanks",
                    0x0709,
                    {"BBBBBBBBBB", "CCC    CCC", "DDD    DDD", "EEE    EEE", "FFFFFFFFFF"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(video, scroll_window_is_held_to_the_screen_and_an_inverted_one_does_nothing) {
    type(m, "x");
    int10(m, 0x0600, 0x1F00, 0x0000, 0xFFFF);
    EXPECT_EQ(cell(0, 0).character, ' ');
    EXPECT_EQ(cell(24, 79).attribute, 0x1F);
    type(m, "y");
    int10(m, 0x0600, 0x7000, 0x0500, 0x0400);
    EXPECT_EQ(cell(0, 1).character, 'y');
}

// Another page scrolls as page 0 does; where a damaged page size puts its rows past the video
// RAM, those read as the empty bus (FFh) and take no writes.
TEST_F(video, teletype_scrolls_the_active_page_even_where_it_runs_past_the_video_ram) {
    struct page_case {
        std::uint16_t page_bytes;
        std::uint8_t page;
        std::uint8_t beyond;  // what row 12 holds at column 70 before the scroll, row 13 at column 0
    };
    for (const page_case c : {page_case{0x1000, 3, ' '}, page_case{0x3800, 1, 0xFF}}) {
        SCOPED_TRACE(c.page_bytes);
        video_power_on(m);
        m.mem.write16(layout::bios_data_segment, layout::bda_video_page_size, c.page_bytes);
        m.mem.write8(layout::bios_data_segment, layout::bda_active_page, c.page);
        write_cell(m, c.page, {1, 0}, {'s', 0x07});
        write_cell(m, c.page, {12, 0}, {'q', 0x07});
        set_cursor(m, 24, 0, c.page);
        type(m, "\n");
        EXPECT_EQ(cell(0, 0, c.page).character, 's');
        EXPECT_EQ(cell(11, 0, c.page).character, 'q');
        EXPECT_EQ(cell(11, 70, c.page).character, c.beyond);
        EXPECT_EQ(cell(12, 0, c.page).character, c.beyond);
        EXPECT_EQ(cell(0, 0, 0).character, ' ') << "page 0 untouched";
    }
}

TEST_F(video, write_repeated_runs_into_the_next_row_stops_at_the_page_end_and_keeps_the_cursor) {
    set_cursor(m, 0, 78);
    int10(m, 0x0958, 0x0070, 3);
    EXPECT_EQ(screen_row(m, 0).substr(76), "  XX");
    EXPECT_EQ(screen_row(m, 1).substr(0, 2), "X ");
    EXPECT_EQ(cell(1, 0).attribute, 0x70);
    expect_cursor(cursor(), 0, 78);

    set_cursor(m, 24, 78);
    int10(m, 0x0959, 0x001F, 500);
    EXPECT_EQ(cell(24, 79).character, 'Y');
    EXPECT_EQ(m.mem.read16(layout::video_segment, 0x1000), 0x0720) << "page 1 untouched";
}

TEST_F(video, write_character_only_keeps_the_attribute) {
    int10(m, 0x0600, 0x4E00, 0x0000, 0x184F);
    int10(m, 0x0A51, 0x0070, 2);
    EXPECT_EQ(cell(0, 0).character, 'Q');
    EXPECT_EQ(cell(0, 1).attribute, 0x4E);
    EXPECT_EQ(cell(0, 2).character, ' ');
}

TEST_F(video, pages_keep_their_own_cursor_and_text) {
    set_cursor(m, 4, 4, 2);
    int10(m, 0x0502);
    EXPECT_EQ(int10(m, 0x0F00).bh(), 2);
    EXPECT_EQ(m.mem.read16(layout::bios_data_segment, layout::bda_video_page_start), 0x2000);
    type(m, "p2");
    EXPECT_EQ(screen_row(m, 4).substr(0, 8), "    p2  ");
    EXPECT_EQ(m.mem.read8(layout::video_segment, 0x2000 + 2 * (4 * 80 + 4)), 'p');
    const cpu_regs page2 = int10(m, 0x0300, 0x0200);
    EXPECT_EQ(page2.dx, 0x0406);
    EXPECT_EQ(page2.cx, 0x0607);
    expect_cursor(cursor(0), 0, 0);
    int10(m, 0x0500);
    EXPECT_EQ(screen_row(m, 4), std::string(80, ' '));
    int10(m, 0x0504);  // mode 3 has pages 0-3
    EXPECT_EQ(int10(m, 0x0F00).bh(), 0);
}

TEST_F(video, cursor_shape_is_kept) {
    int10(m, 0x0100, 0, 0x2000);
    EXPECT_EQ(int10(m, 0x0300).cx, 0x2000);
}

// The characters are pixels there (graphics_text_test.cpp): the teletype's in colour 0 (BL = 0)
// leave none and read as blank; 09h's in colour 1 read and show as text.
TEST_F(video, graphics_mode_reads_and_shows_the_characters_its_pixels_hold) {
    int10(m, 0x0006);
    type(m, "text\r\n");
    int10(m, 0x0941, 0x0007, 10);
    expect_cursor(cursor(), 1, 0);
    EXPECT_EQ(int10(m, 0x0800).ax, 0x0041);
    set_cursor(m, 0, 0);
    EXPECT_EQ(int10(m, 0x0800).ax, 0);
    EXPECT_EQ(screen_row(m, 0), std::string(80, ' '));
    EXPECT_EQ(screen_row(m, 1), std::string(10, 'A') + std::string(70, ' '));
}

}  // namespace
