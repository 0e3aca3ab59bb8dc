// A popup resident program as the programs of its time were written (POPUP.COM, loaded with
// LAPMGR LOAD_AND_INIT): asked for its popup, it waits while DOS is busy, in a critical error
// too, when InDOS alone would let it in, and writes its line once a tick finds DOS free; at the
// prompt, its hotkey pressed, DOS's idle call lets it in while the shell waits for a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures_on_disk.h"
#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "t1400/bios/keyboard.h"
#include "t1400/cpu/guest_fixture.h"
#include "t1400/machine.h"
#include "t1400/session.h"
#include "t1400/temp_folder.h"

namespace {

using t1400::machine;

constexpr int f10 = -100;  // a script entry: the F10 key

// A laptop whose drive C: is the folder, POPUP.COM loaded in its upper 128K.
test_support::test_laptop laptop_with_popup(const test_support::temp_folder& folder) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    m.settings.drive_c = folder.path().string();
    test_support::add_fixture_programs(m);
    const test_support::lapmgr_result load = test_support::run_lapmgr(m, {"LOAD_AND_INIT", "A:\\FIXTURES\\POPUP.COM"});
    EXPECT_EQ(load.exit_code, 0) << load.out;
    laptop.captured->clear();
    return laptop;
}

std::string file_text(const test_support::temp_folder& folder, const std::string& name) {
    return test_support::read_file(folder / name);
}

TEST(popup, waits_out_the_critical_error_and_pops_up_on_a_tick_while_the_program_computes) {
    const test_support::temp_folder folder;
    test_support::test_laptop laptop = laptop_with_popup(folder);
    machine& m = *laptop.machine;
    // The critical error's question waits three ticks for its answer, Fail.
    cpu_test_support::script_stdin(
        m, {cpu_test_support::quiet_wait, cpu_test_support::quiet_wait, cpu_test_support::quiet_wait, 'f'});
    const auto run = t1400::run_from_shell(m, "A:\\FIXTURES\\POPBUSY.COM", "");
    EXPECT_EQ(test_support::exit_code(run), 0);
    test_support::expect_golden(*laptop.captured + "C:\\POPUP.LOG:\n" + file_text(folder, "POPUP.LOG"),
                                "t1400/dos/golden/popup_after_critical_error.txt");
}

// Typing at the prompt, with quiet spells between the pieces; before the second piece the user
// presses F10, the popup's hotkey, which its INT 09h hook sees at port 60h.
void type_at_prompt(machine& m, const std::string& before, const std::string& after) {
    std::vector<int> entries(before.begin(), before.end());
    entries.insert(entries.end(), {f10, cpu_test_support::quiet_wait, cpu_test_support::quiet_wait});
    entries.insert(entries.end(), after.begin(), after.end());
    auto script = std::make_shared<std::deque<int>>(entries.begin(), entries.end());
    auto bytes = t1400::keys_from_bytes(
        [script](int timeout_ms) {
            if (script->empty()) return t1400::byte_stream_end;
            const int entry = script->front();
            script->pop_front();
            if (entry == cpu_test_support::quiet_wait && timeout_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
            return entry;
        },
        false);
    m.host.read_key = [script, bytes](int timeout_ms) {
        if (script->empty() || script->front() != f10) return bytes(timeout_ms);
        script->pop_front();
        return t1400::host_key{t1400::host_key::kind::key, 0x4400};
    };
}

TEST(popup, its_hotkey_at_the_prompt_brings_it_from_dos_idle_call) {
    const test_support::temp_folder folder;
    test_support::test_laptop laptop = laptop_with_popup(folder);
    machine& m = *laptop.machine;
    type_at_prompt(m, "ECHO before\r\n", "TYPE C:\\POPUP.LOG\r\nEXIT\r\n");
    t1400::run_shell_prompt(m);
    test_support::expect_golden(*laptop.captured, "t1400/dos/golden/popup_at_the_prompt.txt");
}

}  // namespace
