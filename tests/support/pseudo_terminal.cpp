#include "support/pseudo_terminal.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace test_support {

namespace {

void append_utf8(std::string& out, std::uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | point >> 12);
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

}  // namespace

pseudo_terminal::pseudo_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                                 unsigned rows, unsigned columns)
    : rows_(rows), columns_(columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    child_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
        ::setenv("TERM", "xterm", 1);
        for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    vterm_ = vterm_new(static_cast<int>(rows), static_cast<int>(columns));
    vterm_set_utf8(vterm_, 1);
    VTermScreen* screen = vterm_obtain_screen(vterm_);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
}

pseudo_terminal::~pseudo_terminal() {
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    vterm_free(vterm_);
}

void pseudo_terminal::type(const std::string& bytes) {
    if (::write(master_, bytes.data(), bytes.size()) < 0) return;
}

void pseudo_terminal::resize(unsigned rows, unsigned columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vterm_, static_cast<int>(rows), static_cast<int>(columns));
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

std::string pseudo_terminal::row(unsigned row) const {
    VTermScreen* screen = vterm_obtain_screen(vterm_);
    std::string text;
    for (unsigned column = 0; column < columns_; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{static_cast<int>(row), static_cast<int>(column)}, &cell);
        append_utf8(text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
    }
    return text;
}

std::string pseudo_terminal::cursor() const {
    VTermPos at{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &at);
    return std::to_string(at.row) + "," + std::to_string(at.col);
}

std::string pseudo_terminal::grid() const {
    std::string text;
    for (unsigned r = 0; r < rows_; ++r) text += row(r) + "\n";
    return text;
}

bool pseudo_terminal::take_output(int timeout_ms) {
    pollfd output{master_, POLLIN, 0};
    if (::poll(&output, 1, timeout_ms) <= 0) return false;
    char bytes[4096];
    const ssize_t n = ::read(master_, bytes, sizeof bytes);
    if (n <= 0) return false;
    vterm_input_write(vterm_, bytes, static_cast<std::size_t>(n));
    return true;
}

bool pseudo_terminal::wait_for(const std::function<bool(const std::string&)>& shown, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!shown(grid())) {
        if (std::chrono::steady_clock::now() >= end) return false;
        take_output(20);
    }
    return true;
}

void pseudo_terminal::watch(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) take_output(20);
}

int pseudo_terminal::wait_for_exit() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(child_, &status, WNOHANG) == child_) {
            child_ = -1;
            while (take_output(50)) {
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (!take_output(20)) ::usleep(10'000);  // the program closed the terminal, or has not written yet
    }
    return -1;
}

}  // namespace test_support
