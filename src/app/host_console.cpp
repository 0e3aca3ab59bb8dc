#include "app/host_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "t1400/cpu/cpu.h"
#include "t1400/machine.h"

namespace app {

namespace {

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;  // like the C runtime, programs do not learn of failed writes
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The machine's standard output, held until a person waits to see it (the machine flushes
// where one does): a write() per character costs more than DOS's whole path for it. Kept
// outside the console so that a signal ending the run can still write it out.
constexpr std::size_t held_capacity = 64 * 1024;
char held_bytes[held_capacity];
volatile std::sig_atomic_t held_size = 0;

void flush_held() {
    const auto size = static_cast<std::size_t>(held_size);
    held_size = 0;
    write_all(STDOUT_FILENO, {held_bytes, size});
}

void hold_stdout(std::string_view bytes) {
    if (static_cast<std::size_t>(held_size) + bytes.size() > held_capacity) flush_held();
    if (bytes.size() >= held_capacity) return write_all(STDOUT_FILENO, bytes);
    std::memcpy(held_bytes + held_size, bytes.data(), bytes.size());
    held_size = static_cast<std::sig_atomic_t>(held_size + static_cast<std::sig_atomic_t>(bytes.size()));
}

// The host's output in its order: what the machine wrote goes first.
void write_now(int fd, std::string_view bytes) {
    flush_held();
    write_all(fd, bytes);
}

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT};

// Ends the run as the signal would have, with what the program wrote out first (write() alone
// is safe here).
void on_ending_signal(int number) {
    flush_held();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// Set from the signal handler too: a flag of the one type it may touch.
volatile std::sig_atomic_t interrupted_on_host = 0;

void on_interrupt(int) {
    interrupted_on_host = 1;
    t1400::cpu_request_interrupt_from_host();
}

std::string terminal_type() {
    const char* name = std::getenv("TERM");
    return name ? name : "";
}

// Set by the signal handler: the terminal's window changed its size.
volatile std::sig_atomic_t window_resized = 0;

void on_window_resized(int) { window_resized = 1; }

t1400::window_size terminal_window_size() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};  // unknown: taken to be large enough
    return {size.ws_col, size.ws_row};
}

// The full-screen view starts with the whole laptop screen on the terminal.
void require_screen_size() {
    const t1400::window_size size = terminal_window_size();
    const t1400::window_size needed = t1400::screen_window_size;
    if (size.columns == 0 || (size.columns >= needed.columns && size.rows >= needed.rows)) return;
    throw std::runtime_error("t1400: the terminal is " + std::to_string(size.columns) + "x" +
                             std::to_string(size.rows) + ", the laptop's screen needs " +
                             std::to_string(needed.columns) + "x" + std::to_string(needed.rows) +
                             "; enlarge the window, or give the prompt its commands through a pipe");
}

// What standard input has within the timeout, appended to `into`: the bytes' count, 0 at its end,
// -1 when none came in time or a signal came first (so that the BIOS looks at Ctrl-C).
long read_input(int timeout_ms, std::string& into) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, timeout_ms) <= 0) return -1;
    char bytes[4096];
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0) return errno == EINTR || errno == EAGAIN ? -1 : 0;
    into.append(bytes, static_cast<std::size_t>(n));
    return n;
}

}  // namespace

host_console::host_console(t1400::machine& m, screen_view view, key_source scripted) : m_(m), piped_(read_input) {
    m.host.stdout_is_terminal = ::isatty(STDOUT_FILENO) == 1;
    const bool terminal_input = ::isatty(STDIN_FILENO) == 1;
    m.host.stdin_is_terminal = terminal_input && !scripted;
    m.host.write_stdout = hold_stdout;
    m.host.flush_stdout = flush_held;
    m.host.write_stderr = [](std::string_view bytes) { write_now(STDERR_FILENO, bytes); };
    if (m.host.stdin_is_terminal || m.host.stdout_is_terminal)
        terminal_ = t1400::read_terminal_capabilities(terminal_type());
    if (scripted) {
        m.host.stdout_on_screen = true;
        m.host.read_key = std::move(scripted);
    } else {
        keys_ = t1400::keys_from_bytes([this](int timeout_ms) { return read_byte(timeout_ms); },
                                       m.host.stdin_is_terminal, terminal_.keys);
        m.host.read_key = [this](int timeout_ms) { return next_key(timeout_ms); };
    }
    // A pipe's bytes wait until the machine asks for a key; a terminal's are watched for the escape.
    if (m.host.stdin_is_terminal) m.host.watch_keys = [this] { watch_keys(); };
    m.host.console_to_stdout = view == screen_view::full_screen && !m.host.stdout_is_terminal;
    if (view == screen_view::full_screen && terminal_input && m.host.stdout_is_terminal) {
        require_screen_size();
        enter_keys_mode(m.host.stdin_is_terminal);
        write_all(STDOUT_FILENO, terminal_.enter_screen);
        full_screen_ = true;
        // The alternate screen would take the machine's lines on a terminal away with it.
        if (::isatty(STDERR_FILENO) == 1) m.host.write_stderr = [this](std::string_view bytes) { hold_error(bytes); };
        m.host.show_screen = [this](const t1400::screen_event& event) {
            if (event.what == t1400::screen_event::kind::frame_due) draw_frame();
        };
        struct ::sigaction resized {};
        resized.sa_handler = on_window_resized;
        resized.sa_flags = SA_RESTART;
        sigemptyset(&resized.sa_mask);
        ::sigaction(SIGWINCH, &resized, &saved_resize_);
        draw_frame();
    } else if (m.host.stdout_is_terminal) {
        t1400::attach_stream_view(m, stream_);
    }
    struct ::sigaction action {};
    action.sa_handler = on_interrupt;
    action.sa_flags = SA_RESTART;  // host file calls of the drives go on; the CPU sees the flag
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &saved_interrupt_);
    action.sa_handler = on_ending_signal;
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        ::sigaction(ending_signals[i], &action, &saved_endings_[i]);
}

host_console::~host_console() {
    m_.host.show_screen = nullptr;
    flush_held();
    if (full_screen_) {
        ::sigaction(SIGWINCH, &saved_resize_, nullptr);
        write_all(STDOUT_FILENO, "\x1b[0m" + terminal_.show_cursor + terminal_.leave_screen);
        write_all(STDERR_FILENO, held_errors_);
    }
    if (raw_) {
        write_all(STDOUT_FILENO, terminal_.keypad_off);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    ::sigaction(SIGINT, &saved_interrupt_, nullptr);
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        ::sigaction(ending_signals[i], &saved_endings_[i], nullptr);
}

void host_console::draw_frame() {
    if (window_resized != 0) {
        window_resized = 0;
        t1400::resize_full_screen(frame_, terminal_window_size());
    }
    const std::string frame = t1400::next_frame(frame_, m_);
    if (!frame.empty()) m_.host.write_stdout(frame);
}

void host_console::hold_error(std::string_view bytes) {
    constexpr std::size_t most_held = 64 * 1024;
    if (held_errors_.size() < most_held) held_errors_.append(bytes.substr(0, most_held - held_errors_.size()));
}

t1400::host_key host_console::next_key(int timeout_ms) {
    for (;;) {
        if (input_closed_) return {t1400::host_key::kind::end_of_input};
        if (!typed_ahead_.empty()) {
            const t1400::host_key key = typed_ahead_.front();
            typed_ahead_.pop_front();
            return key;
        }
        const t1400::host_key key = keys_(timeout_ms);
        if (key.what != t1400::host_key::kind::host_escape) return key;
        host_escape();
    }
}

void host_console::watch_keys() {
    constexpr std::size_t most_typed_ahead = 256;  // beyond: lost, as keys are on a full keyboard buffer
    while (!input_closed_) {
        const t1400::host_key key = keys_(0);
        if (key.what == t1400::host_key::kind::timeout) return;
        if (key.what == t1400::host_key::kind::host_escape) {
            host_escape();
        } else if (typed_ahead_.size() < most_typed_ahead) {
            typed_ahead_.push_back(key);
        }
        if (key.what == t1400::host_key::kind::end_of_input) return;
    }
}

// The way out that no guest code can hold up. A program running on the CPU is stopped as one
// over its budget is; pressed again while that program still runs, or with none running, the
// input ends, and with it the session, the machine saved.
bool host_interrupted() { return interrupted_on_host != 0; }

void host_console::host_escape() {
    interrupted_on_host = 1;
    const bool program = !m_.processes.empty() && t1400::cpu_running(m_);
    if (program && escaped_program_ != m_.processes.back().psp) {
        escaped_program_ = m_.processes.back().psp;
        t1400::cpu_request_interrupt_from_host();
        return;
    }
    input_closed_ = true;
    if (t1400::cpu_running(m_)) t1400::cpu_request_interrupt_from_host();
}

// Key by key, without echo, CR as typed. Ctrl-Z never suspends the run: it is the key ^Z.
void host_console::enter_keys_mode(bool ctrl_c_is_a_key) {
    if (raw_ || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios keys = saved_;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    if (ctrl_c_is_a_key) keys.c_lflag &= static_cast<tcflag_t>(~ISIG);
    keys.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IXON));
    keys.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is DOS's end of file (COPY CON), not the host's suspend
    keys.c_cc[VQUIT] = _POSIX_VDISABLE;
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    raw_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    if (raw_) write_now(STDOUT_FILENO, terminal_.keypad_on);
}

int host_console::read_byte(int timeout_ms) {
    if (!m_.host.stdin_is_terminal) return piped_.next_byte(timeout_ms);
    enter_keys_mode(false);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, timeout_ms);
    if (ready == 0) return t1400::byte_stream_timeout;
    if (ready < 0) return t1400::byte_stream_timeout;  // a signal: let the BIOS look at Ctrl-C
    unsigned char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    return n == 1 ? byte : t1400::byte_stream_end;
}

}  // namespace app
