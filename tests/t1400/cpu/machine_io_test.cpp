// What guest code does to the machine outside memory: port I/O and the interrupt flag, by
// which the laptop goes into Standby.
#include <gtest/gtest.h>

#include "t1400/cpu/cpu.h"
#include "t1400/cpu/guest_fixture.h"

namespace {

using namespace cpu_test_support;
using t1400::cpu_regs;
using t1400::run_outcome;

TEST(machine_io, out_to_port_fah_sets_the_backlight_and_the_keyboards_ports_read_idle) {
    booted_machine m;
    cpu_regs start = load_fixture(*m, "ports");
    ASSERT_EQ(t1400::cpu_run_program(*m, start).why, run_outcome::reason::halted);
    EXPECT_EQ(m->backlight_port, 0x06);
    EXPECT_EQ(m->mem.read8(fixture_segment, 0x102), 0x00) << "keyboard data: no key yet";
    EXPECT_EQ(m->mem.read8(fixture_segment, 0x103), 0x00) << "keyboard controller status";
}

TEST(machine_io, standby_requested_under_cli_comes_when_the_guests_sti_turns_interrupts_back_on) {
    booted_machine m;
    m->settings.standby.sleep_seconds = 7;
    cpu_regs start = load_fixture(*m, "standby_request");
    ASSERT_EQ(t1400::cpu_run_program(*m, start).why, run_outcome::reason::halted);
    EXPECT_EQ(m->clock_offset_seconds, 7);
    EXPECT_FALSE(m->interrupts_enabled) << "the machine follows the guest's last CLI";
}

}  // namespace
