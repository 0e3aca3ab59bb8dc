// Setting DOS's date and time (2Bh, 2Dh): a date or time DOS refuses changes nothing; one it
// takes moves the machine's clock, which 2Ah and 2Ch then read, and the BIOS's tick count.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/held_clock.h"
#include "t1400/cpu/guest_fixture.h"
#include "t1400/layout.h"

namespace {

using namespace std::chrono;
using cpu_test_support::booted_machine;
using cpu_test_support::host_call;
using t1400::cpu_regs;

struct set_case {
    const char* name;
    std::uint16_t ax, cx, dx;                          // the call
    std::uint8_t al;                                   // its answer
    std::uint16_t date_cx, date_dx, time_cx, time_dx;  // 2Ah's CX, DX (AL weekday aside), 2Ch's CX and DH
};

void PrintTo(const set_case& c, std::ostream* out) { *out << c.name; }

// The clock shows Wednesday 2024-02-28 23:59:30 before each call.
const set_case set_cases[] = {
    {"date_taken", 0x2B00, 2025, 0x0C1F, 0x00, 2025, 0x0C1F, 0x173B, 0x1E00},
    {"leap_day_taken", 0x2B00, 2024, 0x021D, 0x00, 2024, 0x021D, 0x173B, 0x1E00},
    {"first_year", 0x2B00, 1980, 0x0101, 0x00, 1980, 0x0101, 0x173B, 0x1E00},
    {"last_year", 0x2B00, 2099, 0x0C1F, 0x00, 2099, 0x0C1F, 0x173B, 0x1E00},
    {"year_before_1980_refused", 0x2B00, 1979, 0x0C1F, 0xFF, 2024, 0x021C, 0x173B, 0x1E00},
    {"year_after_2099_refused", 0x2B00, 2100, 0x0101, 0xFF, 2024, 0x021C, 0x173B, 0x1E00},
    {"no_leap_day_refused", 0x2B00, 2023, 0x021D, 0xFF, 2024, 0x021C, 0x173B, 0x1E00},
    {"month_13_refused", 0x2B00, 2024, 0x0D01, 0xFF, 2024, 0x021C, 0x173B, 0x1E00},
    {"day_0_refused", 0x2B00, 2024, 0x0300, 0xFF, 2024, 0x021C, 0x173B, 0x1E00},
    {"time_taken", 0x2D00, 0x0807, 0x0963, 0x00, 2024, 0x021C, 0x0807, 0x0900},
    {"midnight", 0x2D00, 0x0000, 0x0000, 0x00, 2024, 0x021C, 0x0000, 0x0000},
    {"hour_24_refused", 0x2D00, 0x1800, 0x0000, 0xFF, 2024, 0x021C, 0x173B, 0x1E00},
    {"minute_60_refused", 0x2D00, 0x003C, 0x0000, 0xFF, 2024, 0x021C, 0x173B, 0x1E00},
    {"second_60_refused", 0x2D00, 0x0000, 0x3C00, 0xFF, 2024, 0x021C, 0x173B, 0x1E00},
    {"hundredths_100_refused", 0x2D00, 0x0000, 0x0064, 0xFF, 2024, 0x021C, 0x173B, 0x1E00},
};

class set_date_time : public testing::TestWithParam<set_case> {};

cpu_regs int21(t1400::machine& m, std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    cpu_regs r = host_call(ax);
    r.cx = cx;
    r.dx = dx;
    t1400::raise_interrupt(m, 0x21, r);
    return r;
}

TEST_P(set_date_time, the_clock_shows_what_was_taken) {
    const set_case& c = GetParam();
    booted_machine m;
    test_support::hold_clock_showing(*m, local_days{2024y / February / 28} + 23h + 59min + 30s);
    const cpu_regs set = int21(*m, c.ax, c.cx, c.dx);
    EXPECT_EQ(set.al(), c.al);
    EXPECT_EQ(set.ah(), c.ax >> 8);
    const cpu_regs date = int21(*m, 0x2A00);
    EXPECT_EQ(date.cx, c.date_cx);
    EXPECT_EQ(date.dx, c.date_dx);
    const cpu_regs time = int21(*m, 0x2C00);
    EXPECT_EQ(time.cx, c.time_cx);
    EXPECT_EQ(time.dx, c.time_dx);
}

INSTANTIATE_TEST_SUITE_P(date_time_functions, set_date_time, testing::ValuesIn(set_cases),
                         [](const testing::TestParamInfo<set_case>& info) { return std::string(info.param.name); });

TEST(date_time_functions, setting_the_time_moves_the_tick_count_and_the_clock_goes_on_from_there) {
    booted_machine m;
    test_support::held_clock& clock = test_support::hold_clock_showing(*m, local_days{2024y / March / 1} + 10h);
    int21(*m, 0x2D00, 0x0C00, 0x0000);  // noon
    const std::uint32_t ticks = m->mem.read16(t1400::layout::bios_data_segment, t1400::layout::bda_timer_ticks) |
                                m->mem.read16(t1400::layout::bios_data_segment, t1400::layout::bda_timer_ticks + 2)
                                    << 16;
    EXPECT_EQ(ticks, 0x1800B0u / 2);
    EXPECT_EQ(m->clock_offset_seconds, 2 * 3600);
    clock.pass(90s);
    EXPECT_EQ(int21(*m, 0x2C00).cx, 0x0C01);
    EXPECT_EQ(int21(*m, 0x2A00).dx, 0x0301);
}

}  // namespace
