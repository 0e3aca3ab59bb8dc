// Which command a command line runs: compared with the output of the command word itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "support/lapmgr_harness.h"

namespace {

using test_support::booted_laptop;
using test_support::run_lapmgr;

struct dispatch_case {
    std::vector<std::string> typed;
    std::vector<std::string> runs_as;  // empty: the usage screen
};

void PrintTo(const dispatch_case& c, std::ostream* os) {
    *os << testing::PrintToString(c.typed) << " runs as " << testing::PrintToString(c.runs_as);
}

std::string output_of(const std::vector<std::string>& words) {
    auto laptop = booted_laptop();
    const auto result = run_lapmgr(*laptop.machine, words);
    EXPECT_EQ(result.exit_code, 0);
    return result.out;
}

class dispatch_test : public testing::TestWithParam<dispatch_case> {};

TEST_P(dispatch_test, runs_the_command_of_the_word) {
    const dispatch_case& c = GetParam();
    const std::string out = output_of(c.typed);
    if (c.runs_as.empty()) {
        EXPECT_EQ(out, test_support::read_golden("lapmgr/shell/golden/usage.txt"));
    } else {
        EXPECT_EQ(out, output_of(c.runs_as));
    }
}

INSTANTIATE_TEST_SUITE_P(
    words, dispatch_test,
    testing::Values(dispatch_case{{"map"}, {"MAP"}}, dispatch_case{{"Map"}, {"MAP"}},
                    dispatch_case{{"int_table"}, {"INT_TABLE"}}, dispatch_case{{"errmsg"}, {"ERRMSG"}},
                    dispatch_case{{"ShutUp"}, {"SHUTUP"}}, dispatch_case{{"bLoFf"}, {"BLOFF"}},
                    dispatch_case{{"load_and_init"}, {"LOAD_AND_INIT"}},
                    dispatch_case{{"ERRMSG", "extra", "words"}, {"ERRMSG"}}, dispatch_case{{"MA"}, {}},
                    dispatch_case{{"MAPS"}, {}}, dispatch_case{{"LOAD_AND"}, {}}, dispatch_case{{"INT-TABLE"}, {}},
                    dispatch_case{{" MAP"}, {}}, dispatch_case{{""}, {}}, dispatch_case{{"m\x84p"}, {}},
                    dispatch_case{{"\x8E"
                                   "ap"},
                                  {}},
                    dispatch_case{{"HELP", "MAP"}, {}}));

// Only the command word is upper-cased: the program word and its parameters reach the program
// as typed.
TEST(dispatch, hands_the_program_and_its_parameters_on_unchanged) {
    auto laptop = booted_laptop();
    const auto result = run_lapmgr(*laptop.machine, {"load", "a:\\samples\\echotail.com", "Mixed", "cAsE"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, test_support::banner() + " Mixed cAsE\r\n");
}

}  // namespace
