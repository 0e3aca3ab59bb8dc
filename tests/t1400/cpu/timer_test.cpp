// The timer's tick while the machine waits: a resident clock on INT 1Ch runs while a program
// halts with interrupts on or waits for a key, and the BIOS counts each tick at 0040:006C.
#include "t1400/bios/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/held_clock.h"
#include "t1400/cpu/cpu.h"
#include "t1400/cpu/guest_fixture.h"
#include "t1400/session.h"

namespace {

using namespace cpu_test_support;
using t1400::cpu_regs;
using t1400::run_outcome;

TEST(timer_tick, each_halt_with_interrupts_on_waits_for_one_tick_that_runs_the_hooked_clock) {
    booted_machine m;
    const std::uint32_t ticks_before = tick_count(*m);
    cpu_regs start = load_fixture(*m, "halt_for_ticks");
    const run_outcome outcome = t1400::cpu_run_program(*m, start);
    EXPECT_EQ(outcome.why, run_outcome::reason::halted) << t1400::describe(outcome);
    EXPECT_EQ(fixture_word(*m, 0x102), 3);
    EXPECT_EQ(tick_count(*m), ticks_before + 3);
}

// A halt waits on the machine's clock: a held one moves on by the ticks and no host time passes.
TEST(timer_tick, halts_wait_on_the_machines_clock) {
    booted_machine m;
    test_support::held_clock& clock = test_support::hold_clock(*m, std::chrono::sys_days{});
    const auto steady_before = clock.steady_now();
    cpu_regs start = load_fixture(*m, "halt_for_ticks");
    EXPECT_EQ(t1400::cpu_run_program(*m, start).why, run_outcome::reason::halted);
    EXPECT_EQ(fixture_word(*m, 0x102), 3);
    EXPECT_EQ(clock.steady_now() - steady_before, 3 * t1400::tick_period);
}

// On the machine's clock, held: on the host's, a wait that overran a tick under load took more.
TEST(timer_tick, wait_for_a_key_ticks_until_the_key_comes) {
    booted_machine m;
    test_support::held_clock& clock = test_support::hold_clock(*m, std::chrono::sys_days{});
    const std::uint32_t ticks_before = tick_count(*m);
    script_stdin(*m, {quiet_wait, quiet_wait, 'x'}, false, &clock);
    cpu_regs start = load_fixture(*m, "wait_for_key");
    const run_outcome outcome = t1400::cpu_run_program(*m, start);
    EXPECT_EQ(outcome.why, run_outcome::reason::halted) << t1400::describe(outcome);
    EXPECT_EQ(fixture_word(*m, 0x104), 'x');
    EXPECT_EQ(fixture_word(*m, 0x102), 2);
    EXPECT_EQ(tick_count(*m), ticks_before + 2);
}

// Keys from a pipe that masked IRQ 1 keeps from a waiting program are given up after 2 s of the
// machine's time, ticking meanwhile: the wait ends as at the end of the input. (On a terminal the
// person's keys, F12, are the way out.)
TEST(timer_tick, keys_held_off_by_a_masked_keyboard_are_given_up_after_two_seconds_from_a_pipe) {
    booted_machine m;
    test_support::held_clock& clock = test_support::hold_clock(*m, std::chrono::sys_days{});
    script_stdin(*m, {'x', 'y'}, false, &clock);
    auto said = std::make_shared<std::string>();
    m->host.write_stderr = [said](std::string_view text) { said->append(text); };
    const auto start_time = clock.steady_now();
    cpu_regs start = load_fixture(*m, "masked_keyboard");
    const run_outcome outcome = t1400::cpu_run_program(*m, start);
    EXPECT_EQ(outcome.why, run_outcome::reason::halted) << t1400::describe(outcome);
    EXPECT_EQ(fixture_word(*m, 0x104), 0x0000) << "the end of the input's key";
    const auto waited = clock.steady_now() - start_time;
    EXPECT_GE(waited, std::chrono::seconds(2));
    EXPECT_LT(waited, std::chrono::seconds(2) + 2 * t1400::tick_period);
    EXPECT_GE(fixture_word(*m, 0x102), 36) << "the clock ticked while it waited";
    EXPECT_EQ(*said,
              "t1400: the laptop left its keyboard's interrupt masked for 2 s while it waited for a key; the rest "
              "of the input is not typed\n");
}

// A machine clock that moves on by a step at each reading, as time passes while a program runs.
class stepping_clock final : public t1400::time_source {
public:
    explicit stepping_clock(std::chrono::steady_clock::duration step) : step_(step) {}
    std::chrono::system_clock::time_point calendar_now() override { return {}; }
    std::chrono::steady_clock::time_point steady_now() override { return steady_ += step_; }
    void wait_until(std::chrono::steady_clock::time_point when) override { steady_ = std::max(steady_, when); }

private:
    std::chrono::steady_clock::duration step_;
    std::chrono::steady_clock::time_point steady_{std::chrono::hours{1}};
};

// A loop that spends most of its instructions inside the BIOS call, with interrupts off, still
// gets the tick: it comes at the first instruction where IF allows it.
TEST(timer_tick, a_tight_loop_polling_the_bios_tick_count_sees_it_move) {
    booted_machine m;
    m->clock_source = std::make_shared<stepping_clock>(std::chrono::milliseconds(2));
    cpu_regs start = load_fixture(*m, "poll_ticks");
    const std::uint32_t ticks_before = tick_count(*m);
    const run_outcome outcome = t1400::cpu_run_program(*m, start);
    EXPECT_EQ(outcome.why, run_outcome::reason::halted) << t1400::describe(outcome);
    EXPECT_EQ(fixture_word(*m, 0x102), static_cast<std::uint16_t>(ticks_before + 1));
}

// The prompt's wait for a key lets the timer in: a resident clock on INT 1Ch counts about 18
// ticks in one second of machine time.
TEST(timer_tick, a_resident_clock_counts_eighteen_ticks_a_second_while_the_prompt_waits) {
    booted_machine m;
    test_support::held_clock& clock = test_support::hold_clock(*m, std::chrono::sys_days{});
    cpu_regs installer = load_fixture(*m, "count_ticks");
    ASSERT_EQ(t1400::cpu_run_program(*m, installer).why, run_outcome::reason::halted);

    const auto began = clock.steady_now();
    const std::string command = "EXIT\r";
    std::size_t typed = 0;
    m->host.read_key = [&](int timeout_ms) {
        if (clock.steady_now() - began < std::chrono::seconds(1)) {
            clock.pass(std::chrono::milliseconds(timeout_ms < 0 ? 1000 : timeout_ms));
            return t1400::host_key{};
        }
        if (typed == command.size()) return t1400::host_key{t1400::host_key::kind::end_of_input, 0};
        return t1400::host_key{t1400::host_key::kind::key, static_cast<std::uint8_t>(command[typed++])};
    };
    t1400::run_shell_prompt(*m);
    const std::uint16_t counted = fixture_word(*m, 0x102);
    EXPECT_GE(counted, 17);
    EXPECT_LE(counted, 19);
}

// The BIOS ends a tick only once INT 1Ch has returned: a hook that enables interrupts and runs on
// while the next ticks come due is never entered again inside itself.
TEST(timer_tick, a_hooked_int_1ch_that_enables_interrupts_is_not_entered_again_by_the_next_tick) {
    booted_machine m;
    m->clock_source = std::make_shared<stepping_clock>(std::chrono::milliseconds(2));
    cpu_regs start = load_fixture(*m, "reentered_tick");
    const run_outcome outcome = t1400::cpu_run_program(*m, start);
    EXPECT_EQ(outcome.why, run_outcome::reason::halted) << t1400::describe(outcome);
    EXPECT_GE(fixture_word(*m, 0x102), 1);
    EXPECT_EQ(fixture_word(*m, 0x104), 1);  // the deepest it ran nested in itself
}

}  // namespace
