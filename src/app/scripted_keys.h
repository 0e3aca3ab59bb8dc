// A key script played into the laptop's keyboard at the machine's pace: a key each time the
// machine asks for one, a wait in the machine's own time, the screen as it is at that step.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/key_script.h"
#include "app/machine_run.h"
#include "t1400/views/console_font.h"

namespace t1400 {
struct machine;
}

namespace app {

class scripted_keys {
public:
    // Reads the console font first when a step writes a PNG picture: std::runtime_error if it
    // cannot be read, before the machine starts.
    explicit scripted_keys(key_script script);

    // The machine's next key, as host_io's read_key gives it: a wait or a {wait-for} not yet
    // over lets `timeout_ms` of the machine's time pass and gives none; after the last step,
    // and after a step that failed, the input has ended.
    t1400::host_key next_key(t1400::machine& m, int timeout_ms);

    // 0 while every step has gone as written; else the exit status of the one that failed,
    // after its line on stderr.
    int failure_status() const { return failure_status_; }

    // The line of the first step the run never came to, if it ended before the script did.
    std::optional<unsigned> line_not_reached() const;

private:
    t1400::host_key idle(t1400::machine& m, int timeout_ms) const;
    void write_screen(t1400::machine& m, const key_script_step& step);
    void fail(t1400::machine& m, const key_script_step& step, const std::string& what, int status);

    key_script script_;
    std::optional<t1400::console_font> font_;
    std::size_t next_ = 0;                                            // the step to play next
    std::optional<std::chrono::steady_clock::time_point> step_ends_;  // of the wait in progress
    int failure_status_ = 0;
};

// Runs `run` with the keyboard of the key script in the host file `path`: the run's status,
// or the status of the step that failed. A script that cannot be read (1) or makes no sense
// (2) is refused, in one line on stderr, before anything runs.
int with_key_script(const std::string& path, const std::function<int(const scripted_keyboard& keys)>& run);

}  // namespace app
