// LAPMGR run on a simulated laptop inside the test process, its output captured.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "t1400/dos/dos_result.h"
#include "t1400/machine.h"
#include "terminal/stream_view.h"

namespace test_support {

// A laptop after a cold boot; its standard output is captured (as if redirected to a file,
// unless `terminal` is set: then a terminal's stream view shows its screen).
struct test_laptop {
    std::unique_ptr<t1400::machine> machine;
    std::shared_ptr<std::string> captured;  // bytes the host's standard output received
    std::unique_ptr<t1400::stream_view> terminal;
};
test_laptop booted_laptop(bool terminal = false);
// One with `memory_kb` of conventional memory (640, 512 or 256).
test_laptop booted_laptop_with(unsigned memory_kb);

// The exit code of a program run from the shell; nothing when exec refused to start it.
std::optional<int> exit_code(const t1400::dos_result<std::uint8_t>& run);

struct lapmgr_result {
    std::string out;  // what this run wrote to standard output
    int exit_code = -1;
};

// Runs A:\LAPMGR.EXE with the command tail that `lapmgr WORD...` builds from `words`.
lapmgr_result run_lapmgr(t1400::machine& m, const std::vector<std::string>& words);

// What LAPMGR prints before every command, as its golden file holds it (its three rows).
std::string banner();

// The 25 rows of the simulated screen as UTF-8, one "\n" per row.
std::string screen_text(const t1400::machine& m);

}  // namespace test_support
