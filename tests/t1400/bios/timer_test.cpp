// The timer's schedule: one tick every 1/18.2 s of host time, ticks missed while the machine
// did not run dropped rather than delivered in a burst.
#include "t1400/bios/timer.h"

#include <gtest/gtest.h>

namespace {

using clock_type = std::chrono::steady_clock;
using t1400::tick_period;

TEST(timer_schedule, starts_on_first_use_and_ticks_once_per_period) {
    t1400::timer_schedule timer;
    const clock_type::time_point start = clock_type::now();
    EXPECT_FALSE(t1400::take_due_tick(timer, start));
    EXPECT_EQ(t1400::next_tick_time(timer, start), start + tick_period);
    EXPECT_FALSE(t1400::take_due_tick(timer, start + tick_period / 2));
    EXPECT_TRUE(t1400::take_due_tick(timer, start + tick_period));
    EXPECT_FALSE(t1400::take_due_tick(timer, start + tick_period));
    EXPECT_TRUE(t1400::take_due_tick(timer, start + 2 * tick_period + tick_period / 2)) << "a late tick keeps the beat";
    EXPECT_EQ(t1400::next_tick_time(timer, start), start + 3 * tick_period);
}

TEST(timer_schedule, ticks_missed_for_long_are_dropped_not_delivered_in_a_burst) {
    t1400::timer_schedule timer;
    const clock_type::time_point start = clock_type::now();
    t1400::next_tick_time(timer, start);
    const clock_type::time_point much_later = start + 100 * tick_period;
    EXPECT_TRUE(t1400::take_due_tick(timer, much_later));
    EXPECT_FALSE(t1400::take_due_tick(timer, much_later));
    EXPECT_EQ(t1400::next_tick_time(timer, much_later), much_later + tick_period);
}

}  // namespace
