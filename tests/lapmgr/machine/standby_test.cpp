#include <gtest/gtest.h>

#include <string>

#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "t1400/layout.h"

namespace {

using test_support::booted_laptop;
using test_support::run_lapmgr;

constexpr t1400::segment_t bda = t1400::layout::bios_data_segment;
constexpr t1400::offset_t source = t1400::layout::bda_standby_source;
constexpr t1400::offset_t request = t1400::layout::bda_standby_request;

struct standby_case {
    t1400::standby_behaviour behaviour;
    std::string after_banner;
};

void PrintTo(const standby_case& c, std::ostream* os) {
    *os << "never " << c.behaviour.never << ", ignored " << c.behaviour.requests_ignored << ", sleeps "
        << c.behaviour.sleep_seconds << " s";
}

class standby_test : public testing::TestWithParam<standby_case> {};

TEST_P(standby_test, prints_a_blank_per_try_and_reports_when_none_slept) {
    const standby_case& c = GetParam();
    auto laptop = booted_laptop();
    laptop.machine->settings.standby = c.behaviour;
    const auto result = run_lapmgr(*laptop.machine, {"SHUTUP"});
    EXPECT_EQ(result.out, test_support::banner() + c.after_banner);
    EXPECT_EQ(result.exit_code, 0);
}

const std::string five_tries_failed =
    "     LAPMGR Error : Unable to get computer to go into Standby Mode....\r\n\r\n"
    "Error code : 5\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(machines, standby_test,
                         testing::Values(standby_case{{false, 0, 5}, " "}, standby_case{{false, 0, 2}, " "},
                                         standby_case{{false, 2, 5}, "   "}, standby_case{{false, 4, 5}, "     "},
                                         standby_case{{false, 5, 5}, five_tries_failed},
                                         standby_case{{true, 0, 5}, five_tries_failed}));

// Each try copies the bytes the BIOS keeps onto the request bytes, whether or not it reacts.
TEST(standby, copies_the_kept_bytes_onto_the_request_bytes) {
    auto laptop = booted_laptop();
    t1400::memory& mem = laptop.machine->mem;
    laptop.machine->settings.standby.never = true;
    const std::uint8_t kept[3] = {0x5A, 0x00, 0xC3};
    for (std::uint16_t i = 0; i < 3; ++i) {
        mem.write8(bda, static_cast<std::uint16_t>(source + i), kept[i]);
        mem.write8(bda, static_cast<std::uint16_t>(request + i), 0x11);
    }
    run_lapmgr(*laptop.machine, {"SHUTUP"});
    for (std::uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mem.read8(bda, static_cast<std::uint16_t>(request + i)), kept[i]);
        EXPECT_EQ(mem.read8(bda, static_cast<std::uint16_t>(source + i)), kept[i]);
    }
}

// The report starts on the row of the five blanks, right after them.
TEST(standby, failure_report_continues_the_row_of_the_tries) {
    auto laptop = booted_laptop(true);
    laptop.machine->settings.standby.never = true;
    run_lapmgr(*laptop.machine, {"SHUTUP"});
    test_support::expect_golden(test_support::screen_text(*laptop.machine),
                                "lapmgr/machine/golden/standby_failed_screen.txt");
}

}  // namespace
