// The timer's tick while the machine waits: a resident clock on INT 1Ch runs while a program
// halts with interrupts on or waits for a key, and the BIOS counts each tick at 0040:006C.
#include "t1400/bios/timer.h"

#include <gtest/gtest.h>

#include "support/held_clock.h"
#include "t1400/cpu/cpu.h"
#include "t1400/cpu/guest_fixture.h"

namespace {

using namespace cpu_test_support;
using t1400::cpu_regs;
using t1400::run_outcome;

TEST(timer_tick, EachHaltWithInterruptsOnWaitsForOneTickThatRunsTheHookedClock) {
    booted_machine m;
    const std::uint32_t ticks_before = tick_count(*m);
    cpu_regs start = load_fixture(*m, "halt_for_ticks");
    const run_outcome outcome = t1400::cpu_run_program(*m, start);
    EXPECT_EQ(outcome.why, run_outcome::reason::halted) << t1400::describe(outcome);
    EXPECT_EQ(fixture_word(*m, 0x102), 3);
    EXPECT_EQ(tick_count(*m), ticks_before + 3);
}

// A halt waits on the machine's clock: a held one moves on by the ticks and no host time passes.
TEST(timer_tick, HaltsWaitOnTheMachinesClock) {
    booted_machine m;
    test_support::held_clock& clock = test_support::hold_clock(*m, std::chrono::sys_days{});
    const auto steady_before = clock.steady_now();
    cpu_regs start = load_fixture(*m, "halt_for_ticks");
    EXPECT_EQ(t1400::cpu_run_program(*m, start).why, run_outcome::reason::halted);
    EXPECT_EQ(fixture_word(*m, 0x102), 3);
    EXPECT_EQ(clock.steady_now() - steady_before, 3 * t1400::tick_period);
}

TEST(timer_tick, WaitForAKeyTicksUntilTheKeyComes) {
    booted_machine m;
    const std::uint32_t ticks_before = tick_count(*m);
    script_stdin(*m, {quiet_wait, quiet_wait, 'x'});
    cpu_regs start = load_fixture(*m, "wait_for_key");
    const run_outcome outcome = t1400::cpu_run_program(*m, start);
    EXPECT_EQ(outcome.why, run_outcome::reason::halted) << t1400::describe(outcome);
    EXPECT_EQ(fixture_word(*m, 0x104), 'x');
    EXPECT_EQ(fixture_word(*m, 0x102), 2);
    EXPECT_EQ(tick_count(*m), ticks_before + 2);
}

}  // namespace
