// The host's side of a run: standard output and error, standard input for the keyboard, and
// Ctrl-C for the running program.
#pragma once

#include <signal.h>
#include <termios.h>

namespace t1400 {
struct machine;
}

namespace app {

// Attached for the length of one run. A terminal on standard input is switched to reading key
// by key without echo (the laptop echoes) only once the machine first reads it, and restored
// when the run ends.
class host_console {
public:
    explicit host_console(t1400::machine& m);
    ~host_console();
    host_console(const host_console&) = delete;
    host_console& operator=(const host_console&) = delete;

private:
    int read_byte(int timeout_ms);

    bool raw_ = false;
    termios saved_{};
    struct ::sigaction saved_interrupt_ {};
};

}  // namespace app
