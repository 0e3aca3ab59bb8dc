// A run of the laptop from the host: settings, the image locked, loaded or booted, and saved.
#pragma once

#include <functional>
#include <string>

#include "app/host_console.h"
#include "t1400/settings.h"

namespace t1400 {
struct machine;
class image_session;
}  // namespace t1400

namespace app {

// The keyboard of a run from elsewhere than standard input (a key script), made for the
// machine once it is there; empty: standard input's.
using scripted_keyboard = std::function<key_source(t1400::machine&)>;

// Runs `work` on the machine of the settings in the host's environment and saves the machine
// afterwards. `fresh` cold-boots instead of loading. Gives `work`'s result, or 1 after an
// error (one line on stderr, prefixed with `program`). A terminal shows the screen in `view`.
int with_machine(const char* program, bool fresh, const std::function<int(t1400::machine&)>& work,
                 screen_view view = screen_view::stream, const scripted_keyboard& keys = {});

// with_machine for a command that only changes the machine's state (poke, snapshots): a machine
// with no image yet is cold-booted out of sight, its AUTOEXEC.BAT run with no host output and
// no keys, so that the command's own line is all it prints.
int with_machine_started_quietly(const char* program, const std::function<int(t1400::machine&)>& work);

// with_machine with the run traced: into the trace file when one is set, in the environment or
// kept in the image, else on stderr.
int with_machine_traced(const char* program, const std::function<int(t1400::machine&)>& work,
                        const scripted_keyboard& keys = {});

// Changes the settings kept in the image before the machine's settings are read from it (so a
// kept value that no longer works can be changed), and saves the machine; a machine with no
// image yet is then cold-booted with them, quietly as with_machine_started_quietly, and `change`
// is told so. Gives 0, or 1 after an
// error, as with_machine.
using kept_settings_change = std::function<void(t1400::kept_settings& kept, bool cold_boot_follows)>;
int with_kept_settings_changed(const char* program, const kept_settings_change& change);

// For a view that only reads the machine: the last saved image (or a freshly booted machine
// when there is none), read without waiting for a run that holds the lock, and never saved.
// Says on stderr when another run holds the machine, as what it shows may be behind.
int with_saved_machine(const char* program, const std::function<int(const t1400::machine&)>& work);

// For a command that changes only what lies beside the image, or replaces the machine whole
// (delete, restore): the image locked as for a run, but not loaded, so that a damaged image
// stands in no one's way. `work` gets the session, to save through if it will, and a machine
// with the environment's settings and nothing loaded. Gives `work`'s result, or 1 after an
// error, as with_machine.
int with_image_locked(const char* program,
                      const std::function<int(t1400::image_session& image, t1400::machine& m)>& work);

// For a view of the snapshots beside the image: `work` gets the image's path, the image itself
// not read, so that a damaged one hides none of them. Says on stderr when another run holds the
// machine, as with_saved_machine does.
int with_image_path(const char* program, const std::function<int(const std::string& image_path)>& work);

// Runs `program_path` from the primary shell with `tail`: the exit status for how it ended
// (exit_status.h), after a line on stderr, prefixed with `program`, when DOS could not start it.
int run_dos_program(const char* program, t1400::machine& m, const std::string& program_path, const std::string& tail);

// Runs the program or batch file `word` names, found as the shell finds a command word: the
// exit status for how it ended, after a line on stderr when there is none or DOS refused it.
int run_shell_command(const char* program, t1400::machine& m, const std::string& word, const std::string& tail);

}  // namespace app
