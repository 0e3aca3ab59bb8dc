// Programs run by DOS's exec on the CPU: a program that runs a child nests a run inside its
// own; terminate ends the innermost; a child the machine stops ends alone, and its parent goes
// on with the child's return word.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "t1400/cpu/cpu.h"
#include "t1400/cpu/guest_fixture.h"
#include "t1400/drives/drive.h"
#include "t1400/session.h"

namespace {

using cpu_test_support::fixture_bytes;

struct child_case {
    const char* child;
    int parent_exit_code;  // exit type in the high nibble, the child's code in the low one
};

TEST(program_run, ParentRunningAChildGetsItsReturnWordWhetherItEndsOrIsStopped) {
    const child_case cases[] = {{"exit7", 0x07}, {"forever", 0x10}};
    std::string stopped;
    for (const child_case& c : cases) {
        SCOPED_TRACE(c.child);
        test_support::test_laptop laptop = test_support::booted_laptop();
        t1400::machine& m = *laptop.machine;
        m.settings.instruction_budget = 200'000;
        m.host.write_stderr = [&](std::string_view text) { stopped.append(text); };
        t1400::add_system_file(m, "\\TEST\\PARENT.COM", fixture_bytes("run_child"), 0);
        t1400::add_system_file(m, "\\TEST\\CHILD.COM", fixture_bytes(c.child), 0);

        EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\TEST\\PARENT.COM", "")), c.parent_exit_code);
        EXPECT_FALSE(t1400::cpu_running(m));
        EXPECT_TRUE(m.processes.empty());
    }
    test_support::expect_golden(stopped, "t1400/cpu/golden/stopped_child.txt");
}

// LAPMGR's calls of INT 21h all run through a resident hook in the upper RAM: what the hook
// spends on them adds up in LAPMGR's one budget, instead of a fresh budget for each call, and
// the call that runs out ends LAPMGR with one line.
TEST(program_run, NativeProgramsCallsThroughAResidentHandlerShareOneBudget) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    std::string errors;
    m.host.write_stderr = [&](std::string_view text) { errors.append(text); };
    const t1400::segment_t hook = 0xE000;
    const std::vector<std::uint8_t> code = fixture_bytes("slow_dos_hook");
    for (std::size_t i = 0; i < code.size(); ++i) m.mem.write8(hook, static_cast<t1400::offset_t>(0x100 + i), code[i]);
    t1400::cpu_regs install;
    install.cs = install.ds = install.es = install.ss = hook;
    install.ip = 0x100;
    install.sp = 0xFFFE;
    ASSERT_EQ(t1400::cpu_run_program(m, install).why, t1400::run_outcome::reason::halted);

    m.settings.instruction_budget = 100'000;
    test_support::run_lapmgr(m, {"MAP"});
    EXPECT_TRUE(errors.starts_with("t1400: program stopped (PSP ")) << errors;
    EXPECT_NE(errors.find("): the resident handler of INT 21h used up its instruction budget (100000 instructions) "
                          "at E000:"),
              std::string::npos)
        << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(m.last_ending.stopped, t1400::stop_cause::budget);
    EXPECT_TRUE(m.processes.empty());
    EXPECT_FALSE(t1400::cpu_running(m));
}

}  // namespace
