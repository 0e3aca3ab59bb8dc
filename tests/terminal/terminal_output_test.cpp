// On a terminal, LAPMGR's output looks as the laptop's screen shows it: the terminal is
// cleared with the screen, code page 437 comes out as UTF-8 and the 80-column rows are wrapped
// where the BIOS wraps them.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/lapmgr_harness.h"

namespace {

TEST(terminal_output, map_on_a_terminal_is_the_screen_in_utf8) {
    auto laptop = test_support::booted_laptop(true);
    const auto result = test_support::run_lapmgr(*laptop.machine, {"MAP"});
    EXPECT_EQ(result.exit_code, 0);
    test_support::expect_golden(result.out, "terminal/golden/map_terminal.txt");
}

TEST(terminal_output, redirected_output_still_clears_the_screen_and_leaves_it_blank) {
    auto laptop = test_support::booted_laptop(false);
    test_support::run_lapmgr(*laptop.machine, {"BLON"});  // something on the screen first would be kept by a terminal
    const auto result = test_support::run_lapmgr(*laptop.machine, {"MAP"});
    EXPECT_EQ(result.out.substr(0, 1), "\xC9");
    const std::string blank_row(80, ' ');
    std::string blank_screen;
    for (int row = 0; row < 25; ++row) blank_screen += blank_row + "\n";
    EXPECT_EQ(test_support::screen_text(*laptop.machine), blank_screen);
}

}  // namespace
