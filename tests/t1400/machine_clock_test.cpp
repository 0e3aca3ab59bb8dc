// The machine's one clock: the BIOS real-time clock and DOS's date and time read it alike, and
// under a host zone with daylight saving it keeps the zone's standard time, so that no hour
// repeats or goes missing at a clock change.
#include "t1400/machine_clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/held_clock.h"
#include "t1400/bios/clock.h"
#include "t1400/cpu/guest_fixture.h"

namespace {

using namespace std::chrono;
using cpu_test_support::booted_machine;
using cpu_test_support::host_call;
using t1400::cpu_regs;

struct clock_face {
    int year, month, day, weekday;  // weekday 0: Sunday
    int hour, minute, second;
    bool operator==(const clock_face&) const = default;
};

std::ostream& operator<<(std::ostream& out, const clock_face& f) {
    return out << f.year << '-' << f.month << '-' << f.day << " (weekday " << f.weekday << ") " << f.hour << ':'
               << f.minute << ':' << f.second;
}

int from_bcd(std::uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }

clock_face dos_clock(t1400::machine& m) {
    cpu_regs date = host_call(0x2A00);
    t1400::raise_interrupt(m, 0x21, date);
    cpu_regs time = host_call(0x2C00);
    t1400::raise_interrupt(m, 0x21, time);
    return {date.cx, date.dh(), date.dl(), date.al(), time.ch(), time.cl(), time.dh()};
}

clock_face bios_clock(t1400::machine& m, int weekday) {
    cpu_regs date = host_call(0x0400);
    t1400::bios_int1a(m, date);
    cpu_regs time = host_call(0x0200);
    t1400::bios_int1a(m, time);
    return {from_bcd(date.ch()) * 100 + from_bcd(date.cl()),
            from_bcd(date.dh()),
            from_bcd(date.dl()),
            weekday,
            from_bcd(time.ch()),
            from_bcd(time.cl()),
            from_bcd(time.dh())};
}

TEST(machine_clock, bios_and_dos_read_one_clock_as_it_steps) {
    booted_machine m;
    test_support::held_clock& clock =
        test_support::hold_clock_showing(*m, local_days{2024y / February / 28} + 23h + 59min + 59s);
    const clock_face before{2024, 2, 28, 3, 23, 59, 59};
    EXPECT_EQ(dos_clock(*m), before);
    EXPECT_EQ(bios_clock(*m, 3), before);
    clock.pass(1s);
    const clock_face leap_day{2024, 2, 29, 4, 0, 0, 0};
    EXPECT_EQ(dos_clock(*m), leap_day);
    EXPECT_EQ(bios_clock(*m, 4), leap_day);
    m->clock_offset_seconds = 86400;
    EXPECT_EQ(dos_clock(*m), (clock_face{2024, 3, 1, 5, 0, 0, 0})) << "the machine's offset moves both";
}

// New York's changes of 2026, from two seconds before the host's clock changes to three after.
struct clock_change {
    const char* name;
    sys_seconds host_time;
    clock_face before, after;  // in Eastern Standard Time
};

void PrintTo(const clock_change& c, std::ostream* out) { *out << c.name; }

class machine_clock_across : public testing::TestWithParam<clock_change> {};

TEST_P(machine_clock_across, a_change_of_the_hosts_zone_is_no_jump) {
    const clock_change& c = GetParam();
    const test_support::host_time_zone zone(test_support::new_york);
    booted_machine m;
    test_support::held_clock& clock = test_support::hold_clock(*m, c.host_time);
    EXPECT_EQ(dos_clock(*m), c.before);
    clock.pass(5s);
    EXPECT_EQ(dos_clock(*m), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    new_york, machine_clock_across,
    testing::Values(clock_change{"spring_forward", sys_days{2026y / March / 8} + 6h + 59min + 58s,
                                 clock_face{2026, 3, 8, 0, 1, 59, 58}, clock_face{2026, 3, 8, 0, 2, 0, 3}},
                    clock_change{"fall_back", sys_days{2026y / November / 1} + 5h + 59min + 58s,
                                 clock_face{2026, 11, 1, 0, 0, 59, 58}, clock_face{2026, 11, 1, 0, 1, 0, 3}}),
    [](const testing::TestParamInfo<clock_change>& info) { return std::string(info.param.name); });

}  // namespace
