// The fixed screens: usage, banner, error listing, on standard output and on the display.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/lapmgr_harness.h"

namespace {

using test_support::booted_laptop;
using test_support::expect_golden;
using test_support::run_lapmgr;
using test_support::screen_text;

TEST(usage_screen, is_shown_without_a_command_word) {
    auto laptop = booted_laptop();
    const auto result = run_lapmgr(*laptop.machine, {});
    EXPECT_EQ(result.exit_code, 0);
    expect_golden(result.out, "lapmgr/golden/usage.txt");
}

TEST(usage_screen, fills_the_top_22_rows_of_the_display) {
    auto laptop = booted_laptop(true);
    run_lapmgr(*laptop.machine, {});
    expect_golden(screen_text(*laptop.machine), "lapmgr/golden/usage_screen.txt");
}

// BLON prints nothing of its own, so its output is the banner alone.
TEST(banner, precedes_a_command) {
    auto laptop = booted_laptop();
    const auto result = run_lapmgr(*laptop.machine, {"BLON"});
    EXPECT_EQ(result.exit_code, 0);
    expect_golden(result.out, "lapmgr/golden/banner.txt");
}

TEST(banner, fills_the_top_three_rows_of_the_display) {
    auto laptop = booted_laptop(true);
    run_lapmgr(*laptop.machine, {"BLON"});
    expect_golden(screen_text(*laptop.machine), "lapmgr/golden/banner_screen.txt");
}

TEST(error_listing, lists_the_catalogue_after_the_banner) {
    auto laptop = booted_laptop();
    const auto result = run_lapmgr(*laptop.machine, {"ERRMSG"});
    EXPECT_EQ(result.exit_code, 0);
    expect_golden(result.out, "lapmgr/golden/errmsg.txt");
}

// The listing clears the banner away: the header is on the display's first row.
TEST(error_listing, starts_on_a_cleared_display) {
    auto laptop = booted_laptop(true);
    run_lapmgr(*laptop.machine, {"ERRMSG"});
    expect_golden(screen_text(*laptop.machine), "lapmgr/golden/errmsg_screen.txt");
}

}  // namespace
