#include "terminal/stream_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "support/golden.h"
#include "t1400/bios/video.h"
#include "t1400/bios/video_calls.h"
#include "t1400/machine.h"
#include "t1400/views/cp437.h"

namespace {

using namespace t1400;
using namespace video_test_support;

class terminal : public ::testing::Test {
protected:
    terminal() {
        video_power_on(m);
        m.host.write_stdout = [this](std::string_view bytes) { written += bytes; };
        attach_stream_view(m, view);
    }
    void clear_screen() { int10(m, 0x0600, 0x0700, 0x0000, 0x184F); }
    machine m;
    stream_view view;
    std::string written;
};

// Two box rows that fill their 80 columns and wrap, then a line ended by CR LF.
TEST_F(terminal, stream_of_a_cleared_screen_with_wrapped_rows) {
    clear_screen();
    set_cursor(m, 0, 0);
    type(m, "\xC9" + std::string(78, '\xCD') + "\xBB");
    type(m, "\xBA Hello" + std::string(72, ' ') + "\xBA");
    type(m, "done\r\n");
    test_support::expect_golden(written, "terminal/golden/cleared_wrapped_rows.txt");
}

TEST_F(terminal, box_characters_come_out_as_utf8) {
    clear_screen();
    written.clear();
    type(m, "\xC9\xCD\xBB\xBA\xCC\xB9\xC8\xBC");
    EXPECT_EQ(written, "╔═╗║╠╣╚╝");
    EXPECT_EQ(screen_row(m, 0).substr(0, 24), "╔═╗║╠╣╚╝");
}

// In mode 6 the BIOS's characters stream as text, read back from the pixels they drew: a line,
// three "x" from 0Ah, a "+" XORed over the second (their pixels together match no glyph and
// stream as a shade), and a line feed on the last row.
TEST_F(terminal, text_drawn_in_a_graphics_mode_streams_as_text) {
    int10(m, 0x0006);
    written.clear();
    for (const char c : std::string_view("In mode 6\r\n")) int10(m, static_cast<std::uint16_t>(0x0E00 | c), 0x0001);
    int10(m, 0x0A78, 0x0001, 3);
    set_cursor(m, 1, 1);
    int10(m, 0x0A2B, 0x0081, 1);
    set_cursor(m, 24, 0);
    for (const char c : std::string_view("last\r\n")) int10(m, static_cast<std::uint16_t>(0x0E00 | c), 0x0001);
    test_support::expect_golden(written, "terminal/golden/graphics/stream.txt");
}

struct glyph_case {
    std::uint8_t byte;
    const char* glyph;
};

class cp437 : public ::testing::TestWithParam<glyph_case> {};

TEST_P(cp437, byte_shows_its_glyph) { EXPECT_EQ(cp437_glyph(GetParam().byte), GetParam().glyph); }

INSTANTIATE_TEST_SUITE_P(table, cp437,
                         ::testing::Values(glyph_case{0x00, " "}, glyph_case{0x01, "☺"}, glyph_case{0x07, "•"},
                                           glyph_case{0x0A, "◙"}, glyph_case{0x1F, "▼"}, glyph_case{0x20, " "},
                                           glyph_case{0x41, "A"}, glyph_case{0x7F, "⌂"}, glyph_case{0x80, "Ç"},
                                           glyph_case{0xB0, "░"}, glyph_case{0xDB, "█"}, glyph_case{0xE1, "ß"},
                                           glyph_case{0xFE, "■"}, glyph_case{0xFF, "\u00A0"}));

// Control bytes other than BEL, BS, LF and CR are drawn by the teletype, so they are glyphs.
TEST_F(terminal, teletype_control_bytes_drawn_as_glyphs) {
    clear_screen();
    written.clear();
    type(m, "\x01\x09\x1B\x0C");
    EXPECT_EQ(written, "☺○←♀");
}

struct stream_case {
    const char* name;
    std::function<void(machine&)> steps;  // after a clear, with the cursor at 0,0
    std::string expected;
    friend void PrintTo(const stream_case& c, std::ostream* out) { *out << c.name; }
};

class terminal_streams : public terminal, public ::testing::WithParamInterface<stream_case> {};

TEST_P(terminal_streams, screen_changes_give_this_stream) {
    clear_screen();
    written.clear();
    GetParam().steps(m);
    EXPECT_EQ(written, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, terminal_streams,
    ::testing::Values(
        stream_case{"cursor_down_then_up",
                    [](machine& m) {
                        set_cursor(m, 3, 10);
                        set_cursor(m, 1, 2);
                    },
                    "\n\n\n\x1b[10C\x1b[2A\x1b[8D"},
        stream_case{"cursor_set_where_it_stands_writes_nothing", [](machine& m) { set_cursor(m, 0, 0); }, ""},
        stream_case{"carriage_return_and_line_feed", [](machine& m) { type(m, "ab\r\ncd"); }, "ab\r\ncd"},
        stream_case{"bare_line_feed_keeps_the_column", [](machine& m) { type(m, "hello\n!"); }, "hello\r\n\x1b[5C!"},
        stream_case{"backspace", [](machine& m) { type(m, "ab\b"); }, "ab\x1b[1D"},
        stream_case{"backspace_at_column_0", [](machine& m) { type(m, "\b"); }, ""},
        stream_case{"bell", [](machine& m) { type(m, "\a"); }, "\a"},
        stream_case{"wrap_gives_cr_lf",
                    [](machine& m) {
                        set_cursor(m, 0, 78);
                        type(m, "yz");
                    },
                    "\x1b[78Cyz\r\n"},
        stream_case{"line_feed_on_the_last_row_scrolls",
                    [](machine& m) {
                        set_cursor(m, 24, 0);
                        type(m, "a\r\n\n");
                    },
                    std::string(24, '\n') + "a\r\n\n"},
        stream_case{"wrap_on_the_last_row_scrolls",
                    [](machine& m) {
                        set_cursor(m, 24, 79);
                        type(m, "z");
                    },
                    std::string(24, '\n') + "\x1b[79Cz\r\n"},
        stream_case{"write_repeated_draws_in_its_colours_and_returns_to_the_cursor",
                    [](machine& m) { int10(m, 0x0941, 0x001F, 3); }, "\x1b[0;97;44mAAA\r\x1b[0m"},
        stream_case{"blink_shows_bold", [](machine& m) { int10(m, 0x0942, 0x0087, 1); }, "\x1b[0;1;37;40mB\r\x1b[0m"},
        stream_case{"write_repeated_across_a_row_end",
                    [](machine& m) {
                        set_cursor(m, 0, 79);
                        int10(m, 0x0A42, 0, 2);
                    },
                    "\x1b[79CB\r\nB\x1b[1A\x1b[78C"},
        stream_case{"write_on_a_page_not_shown_draws_nothing", [](machine& m) { int10(m, 0x0941, 0x011F, 3); }, ""},
        stream_case{"window_scroll_repaints_the_window",
                    [](machine& m) {
                        type(m, "abc");
                        int10(m, 0x0601, 0x0700, 0x0000, 0x0101);
                    },
                    "abc\r  \r\n  \x1b[1A\x1b[1C"},
        stream_case{"whole_screen_scrolled_blank_starts_a_page_below",
                    [](machine& m) {
                        type(m, "x");
                        int10(m, 0x0619, 0x0700, 0, 0x184F);
                    },
                    "x\r\n\x1b[1C"},
        stream_case{"clear_starts_below_the_lowest_row_drawn",
                    [](machine& m) {
                        set_cursor(m, 2, 0);
                        type(m, "low");
                        set_cursor(m, 0, 0);
                        int10(m, 0x0600, 0x0700, 0, 0x184F);
                        type(m, "top");
                    },
                    "\n\nlow\x1b[2A\r\n\n\ntop"},
        stream_case{"clears_with_nothing_drawn_between_add_no_lines",
                    [](machine& m) {
                        int10(m, 0x0600, 0x0700, 0, 0x184F);
                        int10(m, 0x0003);
                        type(m, "a");
                    },
                    "a"},
        stream_case{"mode_set_starts_a_page",
                    [](machine& m) {
                        int10(m, 0x0001);
                        type(m, std::string(41, 'w'));
                    },
                    std::string(40, 'w') + "\r\nw"}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal taller than 25 rows keeps the scrolled-off lines above the screen; cursor moves
// are relative, so the screen's row 0 is still found after the scroll.
TEST_F(terminal, cursor_moves_hold_after_the_screen_scrolled) {
    clear_screen();
    for (int line = 0; line < 30; ++line) type(m, "line\r\n");
    written.clear();
    set_cursor(m, 0, 0);
    EXPECT_EQ(written, "\x1b[24A");
    EXPECT_EQ(screen_row(m, 0).substr(0, 4), "line");
}

// Before its first clear the terminal's cursor is taken to stand on the screen cursor's row.
TEST_F(terminal, first_text_without_a_clear_lands_on_the_cursor_column) {
    set_cursor(m, 3, 5);
    EXPECT_EQ(written, "");
    type(m, "x");
    EXPECT_EQ(written, "\r\x1b[5Cx");
}

TEST_F(terminal, page_select_redraws_the_page_shown) {
    set_cursor(m, 0, 0, 1);
    int10(m, 0x0950, 0x0107, 1);
    written.clear();
    int10(m, 0x0501);
    std::string page;
    for (int row = 0; row < 25; ++row) page += (row == 0 ? "P" + std::string(79, ' ') : std::string(80, ' ')) + "\r\n";
    page.resize(page.size() - 2);
    EXPECT_EQ(written, "\r" + page + "\x1b[24A\r");
}

// The host attaches no view when its output is not a terminal: the BIOS itself writes nothing.
TEST_F(terminal, nothing_reaches_the_host_without_a_view) {
    m.host.show_screen = nullptr;
    clear_screen();
    type(m, "text\r\n\a");
    set_cursor(m, 10, 10);
    int10(m, 0x0003);
    type(m, "after");
    EXPECT_EQ(written, "");
    EXPECT_EQ(screen_row(m, 0).substr(0, 5), "after");
}

}  // namespace
