#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/golden.h"
#include "support/lapmgr_harness.h"

namespace {

struct backlight_case {
    std::uint8_t port_before;
    std::string command;
    std::uint8_t port_after;
};

void PrintTo(const backlight_case& c, std::ostream* os) {
    *os << c.command << " with port FAh at " << int{c.port_before};
}

class backlight_test : public testing::TestWithParam<backlight_case> {};

// The byte goes out whatever the light was: nothing is read back.
TEST_P(backlight_test, writes_the_byte_of_the_command) {
    const backlight_case& c = GetParam();
    auto laptop = test_support::booted_laptop();
    laptop.machine->backlight_port = c.port_before;
    const auto result = test_support::run_lapmgr(*laptop.machine, {c.command, "extra", "words"});
    EXPECT_EQ(laptop.machine->backlight_port, c.port_after);
    EXPECT_EQ(result.exit_code, 0);
    test_support::expect_golden(result.out, "lapmgr/shell/golden/banner.txt");
}

INSTANTIATE_TEST_SUITE_P(commands, backlight_test,
                         testing::Values(backlight_case{0x06, "BLON", 0x0E}, backlight_case{0x0E, "BLON", 0x0E},
                                         backlight_case{0x0E, "BLOFF", 0x06}, backlight_case{0x06, "BLOFF", 0x06},
                                         backlight_case{0x00, "blon", 0x0E}));

}  // namespace
