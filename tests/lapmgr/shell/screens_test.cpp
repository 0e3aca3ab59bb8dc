// The fixed screens: usage, banner, error listing, on standard output and on the display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "support/lapmgr_harness.h"

namespace {

using test_support::booted_laptop;
using test_support::expect_golden;
using test_support::run_lapmgr;

struct screen_case {
    std::vector<std::string> words;
    std::string golden;  // <golden>.txt: standard output; <golden>_screen.txt: the display after
};

void PrintTo(const screen_case& c, std::ostream* os) { *os << c.golden; }

class fixed_screen_test : public testing::TestWithParam<screen_case> {};

TEST_P(fixed_screen_test, goes_to_standard_output) {
    auto laptop = booted_laptop();
    const auto result = run_lapmgr(*laptop.machine, GetParam().words);
    EXPECT_EQ(result.exit_code, 0);
    expect_golden(result.out, "lapmgr/shell/golden/" + GetParam().golden + ".txt");
}

TEST_P(fixed_screen_test, shows_on_the_display) {
    auto laptop = booted_laptop(true);
    run_lapmgr(*laptop.machine, GetParam().words);
    expect_golden(test_support::screen_text(*laptop.machine),
                  "lapmgr/shell/golden/" + GetParam().golden + "_screen.txt");
}

// The usage screen for no command word; the banner alone for BLON, which prints nothing of its
// own; the error catalogue, whose clear removes the banner from the display.
INSTANTIATE_TEST_SUITE_P(screens, fixed_screen_test,
                         testing::Values(screen_case{{}, "usage"}, screen_case{{"BLON"}, "banner"},
                                         screen_case{{"ERRMSG"}, "errmsg"}),
                         [](const testing::TestParamInfo<screen_case>& info) { return info.param.golden; });

}  // namespace
