// A run of the laptop from the host: settings, the image locked, loaded or booted, and saved.
#pragma once

#include <functional>
#include <string>

namespace t1400 {
struct machine;
}

namespace app {

// Runs `work` on the machine of the settings in the host's environment and saves the machine
// afterwards. `fresh` cold-boots instead of loading. Gives `work`'s result, or 1 after an
// error (one line on stderr, prefixed with `program`).
int with_machine(const char* program, bool fresh, const std::function<int(t1400::machine&)>& work);

// Runs `program_path` from the primary shell with `tail`: its exit code, or 1 after a line on
// stderr, prefixed with `program`, when DOS could not start it.
int run_dos_program(const char* program, t1400::machine& m, const std::string& program_path, const std::string& tail);

}  // namespace app
