// Programs run by DOS's exec on the CPU: a program that runs a child nests a run inside its
// own; terminate ends the innermost; a child the machine stops ends alone, and its parent goes
// on with the child's return word.
#include <gtest/gtest.h>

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

}  // namespace
