// BIOS INT 1Ah: the real-time clock is the machine's clock; the tick count is the timer's,
// with its midnight flag.
#include "t1400/bios/clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/held_clock.h"
#include "t1400/bios/timer.h"
#include "t1400/cpu/guest_fixture.h"
#include "t1400/machine_clock.h"

namespace {

using namespace cpu_test_support;
using namespace std::chrono;
using t1400::cpu_regs;

cpu_regs int1a(t1400::machine& m, std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    cpu_regs r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    r.set_carry(true);
    t1400::bios_int1a(m, r);
    return r;
}

void set_machine_clock(t1400::machine& m, year_month_day date, seconds time_of_day) {
    test_support::hold_clock_showing(m, local_days{date} + time_of_day);
}

TEST(clock, real_time_clock_reads_the_machines_clock_in_bcd) {
    booted_machine m;
    set_machine_clock(*m, 2024y / February / 29, 13h + 45min + 10s);
    const cpu_regs time = int1a(*m, 0x0200);
    EXPECT_FALSE(time.carry_set());
    EXPECT_EQ(time.cx, 0x1345);
    EXPECT_EQ(time.dh(), 0x10);
    EXPECT_EQ(time.dl(), 0);
    const cpu_regs date = int1a(*m, 0x0400);
    EXPECT_FALSE(date.carry_set());
    EXPECT_EQ(date.cx, 0x2024);
    EXPECT_EQ(date.dx, 0x0229);
}

TEST(clock, setting_time_or_date_moves_the_machines_clock_and_leaves_the_other_part) {
    booted_machine m;
    set_machine_clock(*m, 2024y / February / 29, 13h + 45min + 10s);
    EXPECT_FALSE(int1a(*m, 0x0300, 0x0830, 0x0000).carry_set());
    EXPECT_FALSE(int1a(*m, 0x0500, 0x1999, 0x1231).carry_set());
    const cpu_regs time = int1a(*m, 0x0200);
    EXPECT_EQ(time.cx, 0x0830);
    EXPECT_EQ(time.dh(), 0x00);
    const cpu_regs date = int1a(*m, 0x0400);
    EXPECT_EQ(date.cx, 0x1999);
    EXPECT_EQ(date.dx, 0x1231);
}

// The machine's clock holds 150 years either way of the host's (an image holds no more): a date
// or time that would take it further is refused with carry set, and the clock stays. Times of
// 99 hours BCD moved it four days at a call, without end.
TEST(clock, setting_the_clock_beyond_what_the_machine_holds_is_refused) {
    booted_machine m;
    set_machine_clock(*m, 2024y / February / 29, 13h + 45min + 10s);
    EXPECT_TRUE(int1a(*m, 0x0500, 0x0000, 0x0101).carry_set());
    EXPECT_TRUE(int1a(*m, 0x0500, 0x1850, 0x0101).carry_set());
    EXPECT_EQ(int1a(*m, 0x0400).cx, 0x2024);
    EXPECT_FALSE(int1a(*m, 0x0500, 0x1900, 0x0101).carry_set());
    EXPECT_EQ(int1a(*m, 0x0400).cx, 0x1900);

    bool refused = false;
    for (int call = 0; call < 40'000 && !refused; ++call) refused = int1a(*m, 0x0300, 0x9999, 0x9900).carry_set();
    EXPECT_TRUE(refused);
    EXPECT_LE(m->clock_offset_seconds, t1400::largest_clock_offset);
    EXPECT_LT(static_cast<int>(t1400::read_machine_clock(*m).date.year()), 2175);
}

TEST(clock, tick_count_set_and_read_back) {
    booted_machine m;
    int1a(*m, 0x0100, 0x0012, 0x3456);
    const cpu_regs ticks = int1a(*m, 0x0000);
    EXPECT_EQ(ticks.cx, 0x0012);
    EXPECT_EQ(ticks.dx, 0x3456);
    EXPECT_EQ(ticks.al(), 0);
}

TEST(clock, timer_tick_past_midnight_wraps_the_count_and_the_flag_is_read_once) {
    booted_machine m;
    int1a(*m, 0x0100, 0x0018, 0x00AF);  // the last tick of the day
    cpu_regs tick;
    t1400::bios_timer_tick(*m, tick);
    const cpu_regs first = int1a(*m, 0x0000);
    EXPECT_EQ(first.cx, 0);
    EXPECT_EQ(first.dx, 0);
    EXPECT_EQ(first.al(), 1);
    EXPECT_EQ(int1a(*m, 0x0000).al(), 0);
}

TEST(clock, tick_count_from_the_clock_counts_ticks_since_midnight) {
    booted_machine m;
    set_machine_clock(*m, 2024y / March / 1, 12h);
    t1400::set_ticks_from_clock(*m);
    EXPECT_EQ(tick_count(*m), t1400::ticks_per_day / 2);
}

}  // namespace
