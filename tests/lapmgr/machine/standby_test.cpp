#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/golden.h"
#include "support/held_clock.h"
#include "support/lapmgr_harness.h"
#include "t1400/layout.h"

namespace {

using namespace std::chrono;
using test_support::booted_laptop;
using test_support::lapmgr_result;
using test_support::run_lapmgr;
using test_support::test_laptop;

constexpr t1400::segment_t bda = t1400::layout::bios_data_segment;
constexpr t1400::offset_t source = t1400::layout::bda_standby_source;
constexpr t1400::offset_t request = t1400::layout::bda_standby_request;

// The host's clock set forward or back within one try, before its second reading.
struct host_clock_step {
    int on_try = 0;  // 0: none
    seconds by{};
};

struct standby_case {
    t1400::standby_behaviour behaviour;
    host_clock_step step;
    std::string after_banner;
};

void PrintTo(const standby_case& c, std::ostream* os) {
    *os << "never " << c.behaviour.never << ", ignored " << c.behaviour.requests_ignored << ", sleeps "
        << c.behaviour.sleep_seconds << " s";
    if (c.step.on_try) *os << ", host clock " << c.step.by.count() << " s on try " << c.step.on_try;
}

// LAPMGR SHUTUP on a laptop whose clock moves only by Standby's sleep and by `step`. Each
// reading is DOS's date, then its time; the trace shows when a reading's time has been given,
// so the clock moves just before the next date is asked for.
lapmgr_result shutup(test_laptop& laptop, const standby_case& c, sys_seconds host_time) {
    t1400::machine& m = *laptop.machine;
    m.settings.standby = c.behaviour;
    test_support::held_clock& clock = test_support::hold_clock(m, host_time);
    m.settings.trace_dos = true;
    m.host.write_trace = [&clock, step = c.step, readings = 0](std::string_view line) mutable {
        const bool time_given = line.find(" int 21h AX=2C") != std::string_view::npos;
        if (time_given && ++readings == 2 * step.on_try - 1) clock.shift_calendar(step.by);
    };
    return run_lapmgr(m, {"SHUTUP"});
}

class standby_test : public testing::TestWithParam<standby_case> {};

TEST_P(standby_test, prints_a_blank_per_try_and_reports_when_none_slept) {
    const standby_case& c = GetParam();
    auto laptop = booted_laptop();
    const auto result = shutup(laptop, c, sys_days{year{2026} / 6 / 15});
    EXPECT_EQ(result.out, test_support::banner() + c.after_banner);
    EXPECT_EQ(result.exit_code, 0);
}

const std::string five_tries_failed =
    "     LAPMGR Error : Unable to get computer to go into Standby Mode....\r\n\r\n"
    "Error code : 5\r\n\r\n";

const standby_case standby_cases[] = {
    // The BIOS reacts to the first request, or lets some pass; once it has slept, it lets as
    // many pass again.
    {{false, 0, 5}, {}, " "},
    {{false, 2, 5}, {}, "   "},
    {{false, 4, 5}, {}, "     "},
    {{false, 5, 5}, {}, five_tries_failed},
    {{true, 0, 5}, {}, five_tries_failed},
    // A jump of 2 s succeeds, on the first try or a later one; 1 s fails.
    {{false, 0, 2}, {}, " "},
    {{false, 3, 2}, {}, "    "},
    {{true, 0, 5}, {4, 2s}, "    "},
    {{false, 0, 1}, {}, five_tries_failed},
    {{false, 3, 1}, {}, five_tries_failed},
    // A jump back fails, however large; the first try's too.
    {{false, 1, 2}, {1, -3s}, "  "},
    {{false, 2, 5}, {3, -10s}, five_tries_failed},
};

INSTANTIATE_TEST_SUITE_P(machines, standby_test, testing::ValuesIn(standby_cases));

// Under New York's zone, tries across its clock changes of 2026 judge by the time that passed:
// the hour that the host's clock repeats or skips is no jump of the DOS clock.
struct zone_change_case {
    const char* name;
    sys_seconds host_time;
    standby_case tries;
};

void PrintTo(const zone_change_case& c, std::ostream* os) { *os << c.name; }

class standby_across_a_clock_change : public testing::TestWithParam<zone_change_case> {};

TEST_P(standby_across_a_clock_change, judges_by_the_time_that_passed) {
    const zone_change_case& c = GetParam();
    const test_support::host_time_zone zone(test_support::new_york);
    auto laptop = booted_laptop();
    EXPECT_EQ(shutup(laptop, c.tries, c.host_time).out, test_support::banner() + c.tries.after_banner);
}

INSTANTIATE_TEST_SUITE_P(
    new_york, standby_across_a_clock_change,
    testing::Values(
        // 01:59:58 EST, then EDT from 02:00.
        zone_change_case{
            "spring_forward_slept", sys_days{2026y / March / 8} + 6h + 59min + 58s, {{false, 0, 5}, {}, " "}},
        // 01:59:58 EDT, then 01:00 EST.
        zone_change_case{
            "fall_back_slept", sys_days{2026y / November / 1} + 5h + 59min + 58s, {{false, 0, 5}, {}, " "}},
        // One second across 02:00 of the DOS clock, which shows EST, on the day the host's
        // zone falls back: one second.
        zone_change_case{"fall_back_a_second",
                         sys_days{2026y / November / 1} + 6h + 59min + 59s,
                         {{true, 0, 5}, {1, 1s}, five_tries_failed}}),
    [](const testing::TestParamInfo<zone_change_case>& info) { return std::string(info.param.name); });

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
