// The host's side of a run: standard output and error, standard input for the keyboard, Ctrl-C
// for the running program, and the view of the laptop's screen on a terminal.
#pragma once

#include <signal.h>
#include <termios.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/piped_input.h"
#include "terminal/full_screen.h"
#include "terminal/stream_view.h"
#include "terminal/terminal_capabilities.h"

namespace t1400 {
struct machine;
}

namespace app {

// Whether the user stopped something of this run on the host (Ctrl-C, the escape key).
bool host_interrupted();

// Keys from elsewhere than standard input (a key script), as host_io's read_key gives them.
using key_source = std::function<t1400::host_key(int timeout_ms)>;

// How a terminal on standard output shows the laptop's screen.
enum class screen_view {
    stream,       // text as the BIOS writes it, kept in the terminal's scrollback
    full_screen,  // the whole screen in the terminal's alternate screen (with a terminal on input too);
                  // with standard output no terminal, the session's transcript there
};

// Attached for the length of one run. A terminal on standard input is switched to reading key
// by key without echo (the laptop echoes): in the stream view once the machine first reads it,
// with Ctrl-C still the host's interrupt; in the full-screen view at once, with Ctrl-C a key.
// Both are restored when the run ends. The machine's standard output is held and written
// where the machine flushes it, before each line on stderr, at the end and on a signal that
// ends the run. With `scripted` keys standard input is never read: the machine takes each key
// when it asks for one, as from a pipe, and Ctrl-C on a terminal stays the host's interrupt;
// DOS's standard output stays on the laptop's screen.
class host_console {
public:
    host_console(t1400::machine& m, screen_view view, key_source scripted = {});
    ~host_console();
    host_console(const host_console&) = delete;
    host_console& operator=(const host_console&) = delete;

    // Why standard input ended before its end, when a line of it could not be typed.
    const std::optional<std::string>& input_refusal() const { return piped_.refusal(); }

private:
    int read_byte(int timeout_ms);
    t1400::host_key next_key(int timeout_ms);
    void watch_keys();
    void host_escape();
    void enter_keys_mode(bool ctrl_c_is_a_key);
    void hold_error(std::string_view bytes);
    void draw_frame();

    t1400::machine& m_;
    t1400::terminal_capabilities terminal_;
    bool raw_ = false;
    bool full_screen_ = false;
    t1400::full_screen_view frame_;  // the full-screen view's
    t1400::stream_view stream_;      // the stream view's, with a terminal on output
    std::string held_errors_;        // the machine's lines for stderr, shown once the full screen is left
    std::function<t1400::host_key(int timeout_ms)> keys_;  // the terminal's or the pipe's
    std::deque<t1400::host_key> typed_ahead_;              // taken in while the machine took none
    piped_input piped_;                                    // standard input when no terminal
    bool input_closed_ = false;                            // by the host's escape: the session ends
    std::optional<std::uint16_t> escaped_program_;         // the PSP of the program it stopped
    termios saved_{};
    struct ::sigaction saved_interrupt_ {};
    struct ::sigaction saved_endings_[3]{};  // SIGTERM, SIGHUP, SIGQUIT
    struct ::sigaction saved_resize_ {};     // SIGWINCH's, in the full-screen view
};

}  // namespace app
