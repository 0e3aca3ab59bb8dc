#include "app/host_console.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <string_view>

#include "t1400/bios/keyboard.h"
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

void on_interrupt(int) { t1400::cpu_request_interrupt_from_host(); }

}  // namespace

host_console::host_console(t1400::machine& m) {
    m.host.stdout_is_terminal = ::isatty(STDOUT_FILENO) == 1;
    m.host.stdin_is_terminal = ::isatty(STDIN_FILENO) == 1;
    m.host.write_stdout = [](std::string_view bytes) { write_all(STDOUT_FILENO, bytes); };
    m.host.write_stderr = [](std::string_view bytes) { write_all(STDERR_FILENO, bytes); };
    m.host.read_key =
        t1400::keys_from_bytes([this](int timeout_ms) { return read_byte(timeout_ms); }, m.host.stdin_is_terminal);
    struct ::sigaction action {};
    action.sa_handler = on_interrupt;
    action.sa_flags = SA_RESTART;  // host file calls of the drives go on; the CPU sees the flag
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &saved_interrupt_);
}

host_console::~host_console() {
    if (raw_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    ::sigaction(SIGINT, &saved_interrupt_, nullptr);
}

int host_console::read_byte(int timeout_ms) {
    if (!raw_ && ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
        termios keys = saved_;
        keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        keys.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is DOS's end of file (COPY CON), not the host's suspend
        raw_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, timeout_ms);
    if (ready == 0) return t1400::byte_stream_timeout;
    if (ready < 0) return t1400::byte_stream_timeout;  // a signal: let the BIOS look at Ctrl-C
    unsigned char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    return n == 1 ? byte : t1400::byte_stream_end;
}

}  // namespace app
