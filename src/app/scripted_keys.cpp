#include "app/scripted_keys.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "app/exit_status.h"
#include "t1400/machine.h"
#include "t1400/machine_clock.h"
#include "t1400/views/lcd_picture.h"
#include "terminal/screen_text.h"

namespace app {

namespace {

using t1400::host_key;
using step_kind = key_script_step::kind;

// Whether a row of the screen's text, as `t1400 screen` prints it, holds `text`.
bool screen_shows(const t1400::machine& m, const std::string& text) {
    const std::string screen = t1400::screen_text(m, false);
    for (std::size_t row = 0; row < screen.size();) {
        const std::size_t end = screen.find('\n', row);
        if (std::string_view(screen).substr(row, end - row).find(text) != std::string_view::npos) return true;
        row = end + 1;
    }
    return false;
}

std::string seconds_text(std::chrono::milliseconds time) {
    if (time.count() % 1000 != 0) return std::to_string(time.count()) + "ms";
    return std::to_string(time.count() / 1000) + "s";
}

std::string without_program_name(std::string message) {
    constexpr std::string_view prefix = "t1400: ";
    if (message.starts_with(prefix)) message.erase(0, prefix.size());
    return message;
}

}  // namespace

scripted_keys::scripted_keys(key_script script) : script_(std::move(script)) {
    if (std::ranges::any_of(script_.steps, [](const key_script_step& s) { return s.what == step_kind::screen_png; }))
        font_ = t1400::read_console_font(t1400::default_console_font);
}

host_key scripted_keys::next_key(t1400::machine& m, int timeout_ms) {
    while (failure_status_ == 0 && next_ < script_.steps.size()) {
        const key_script_step& step = script_.steps[next_];
        const auto now = t1400::machine_steady_time(m);
        switch (step.what) {
            case step_kind::key:
                ++next_;
                return step.key;
            case step_kind::screen_text:
            case step_kind::screen_png:
                write_screen(m, step);
                ++next_;
                continue;
            case step_kind::wait:
                if (!step_ends_) step_ends_ = now + step.time;
                break;
            case step_kind::wait_for:
                if (screen_shows(m, step.text)) {
                    step_ends_.reset();
                    ++next_;
                    continue;
                }
                if (!step_ends_) step_ends_ = now + step.time;
                if (now >= *step_ends_)
                    fail(m, step, "the screen did not show \"" + step.text + "\" within " + seconds_text(step.time),
                         exit_status::not_shown);
                break;
        }
        if (failure_status_ != 0) break;
        if (now < *step_ends_) return idle(m, timeout_ms);
        step_ends_.reset();
        ++next_;
    }
    return host_key{host_key::kind::end_of_input};
}

// No key yet: the machine's time passes, as long as the caller would have waited for one.
host_key scripted_keys::idle(t1400::machine& m, int timeout_ms) const {
    if (timeout_ms != 0) {
        const auto now = t1400::machine_steady_time(m);
        auto until = *step_ends_;
        if (timeout_ms > 0) until = std::min(until, now + std::chrono::milliseconds(timeout_ms));
        m.clock_source->wait_until(until);
    }
    return host_key{host_key::kind::timeout};
}

void scripted_keys::write_screen(t1400::machine& m, const key_script_step& step) {
    if (step.what == step_kind::screen_png) {
        try {
            t1400::write_png(t1400::draw_lcd(m, *font_, t1400::lcd_pixels::as_seen), step.text);
        } catch (const std::runtime_error& error) {
            fail(m, step, without_program_name(error.what()), exit_status::host_error);
        }
        return;
    }
    std::ofstream out(step.text, std::ios::binary | std::ios::trunc);
    out << t1400::screen_text(m, false);
    out.close();
    if (!out)
        fail(m, step,
             "cannot write the screen to " + step.text + " (" + std::strerror(errno) +
                 "); check that its folder exists and can be written",
             exit_status::host_error);
}

// The script stops here, and the input with it: the machine goes on as at the end of any input.
void scripted_keys::fail(t1400::machine& m, const key_script_step& step, const std::string& what, int status) {
    failure_status_ = status;
    const std::string line = "t1400: " + script_.file + ":" + std::to_string(step.line) + ": " + what + "\n";
    if (m.host.write_stderr)
        m.host.write_stderr(line);
    else
        std::fputs(line.c_str(), stderr);
}

std::optional<unsigned> scripted_keys::line_not_reached() const {
    if (failure_status_ != 0 || next_ >= script_.steps.size()) return std::nullopt;
    return script_.steps[next_].line;
}

int with_key_script(const std::string& path, const std::function<int(const scripted_keyboard& keys)>& run) {
    std::optional<scripted_keys> keys;
    try {
        keys.emplace(read_key_script(path));
    } catch (const key_script_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return exit_status::command_line;
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return exit_status::host_error;
    }
    const int status = run(
        [&keys](t1400::machine& m) { return [&keys, &m](int timeout_ms) { return keys->next_key(m, timeout_ms); }; });
    if (const auto line = keys->line_not_reached())
        std::fprintf(stderr, "t1400: %s:%u: the run ended before the script came to this line\n", path.c_str(), *line);
    return keys->failure_status() != 0 ? keys->failure_status() : status;
}

}  // namespace app
