// A popup resident program as the programs of its time were written (POPUP.COM, loaded with
// LAPMGR LOAD_AND_INIT): asked for its popup, it waits while DOS is busy, in a critical error
// too, when InDOS alone would let it in, and writes its line once a tick finds DOS free.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/fixture_programs.h"
#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "t1400/cpu/guest_fixture.h"
#include "t1400/drives/drive.h"
#include "t1400/machine.h"
#include "t1400/session.h"
#include "t1400/temp_folder.h"

namespace {

using t1400::machine;

void add_fixtures(machine& m) {
    for (const fixtures::fixture_program& fixture : fixtures::fixture_programs())
        t1400::add_system_file(m, std::string("\\FIXTURES\\") + fixture.dos_name,
                               std::vector<std::uint8_t>(fixture.bytes, fixture.bytes + fixture.size), 0x01);
}

std::string file_text(const test_support::temp_folder& folder, const std::string& name) {
    return test_support::read_file(folder / name);
}

TEST(popup, WaitsOutTheCriticalErrorAndPopsUpOnATickWhileTheProgramComputes) {
    const test_support::temp_folder folder;
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    m.settings.drive_c = folder.path().string();
    add_fixtures(m);
    const test_support::lapmgr_result load = test_support::run_lapmgr(m, {"LOAD_AND_INIT", "A:\\FIXTURES\\POPUP.COM"});
    EXPECT_EQ(load.exit_code, 0) << load.out;
    // The critical error's question waits three ticks for its answer, Ignore.
    cpu_test_support::script_stdin(
        m, {cpu_test_support::quiet_wait, cpu_test_support::quiet_wait, cpu_test_support::quiet_wait, 'i'});
    laptop.captured->clear();
    const auto run = t1400::run_from_shell(m, "A:\\FIXTURES\\POPBUSY.COM", "");
    EXPECT_EQ(test_support::exit_code(run), 0);
    test_support::expect_golden(*laptop.captured + "C:\\POPUP.LOG:\n" + file_text(folder, "POPUP.LOG"),
                                "t1400/dos/golden/popup_after_critical_error.txt");
}

}  // namespace
