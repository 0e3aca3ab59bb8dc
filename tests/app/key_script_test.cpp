// Key scripts: what a script's text means, what it refuses and why, and how it is played into
// the machine's keyboard in the machine's own time.
#include "app/key_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/scripted_keys.h"
#include "support/golden.h"
#include "support/held_clock.h"
#include "t1400/bios/display.h"
#include "t1400/bios/scan_codes.h"
#include "t1400/bios/video.h"
#include "t1400/machine.h"
#include "t1400/machine_clock.h"

namespace {

using app::key_script_step;
using t1400::host_key;

std::string text_of(const host_key& key) {
    char text[32];
    switch (key.what) {
        case host_key::kind::key:
            std::snprintf(text, sizeof text, "key %04X", key.bios_key);
            return text;
        case host_key::kind::press:
            std::snprintf(text, sizeof text, "press %02X held %02X", key.make, key.held);
            return text;
        case host_key::kind::ctrl_break:
            return "ctrl-break";
        case host_key::kind::end_of_input:
            return "end of input";
        case host_key::kind::timeout:
            return "none yet";
        default:
            return "?";
    }
}

std::string text_of(const key_script_step& step) {
    const std::string line = "line " + std::to_string(step.line) + ": ";
    switch (step.what) {
        case key_script_step::kind::key:
            return line + text_of(step.key);
        case key_script_step::kind::wait:
            return line + "wait " + std::to_string(step.time.count()) + " ms";
        case key_script_step::kind::wait_for:
            return line + "wait for [" + step.text + "] at most " + std::to_string(step.time.count()) + " ms";
        case key_script_step::kind::screen_text:
            return line + "screen text to [" + step.text + "]";
        case key_script_step::kind::screen_png:
            return line + "screen picture to [" + step.text + "]";
    }
    return "?";
}

TEST(key_script, every_form_is_read_as_its_steps) {
    const std::string script =
        "dir a:{Enter}\r\n"
        "{{x}\t\xC3\xA9\n"
        "{Alt+Ins}{alt+x}{Ctrl+C}{Ctrl+Break}{Shift+PrtSc}{SysRq}{Ctrl+Alt+Del}{Shift+Tab}{Alt+Shift+F5}\n"
        "{Esc}{Tab}{Backspace}{Space}{F1}{F10}{Up}{Down}{Left}{Right}{Home}{End}{PgUp}{PgDn}{Ins}{Del}\n"
        "{CapsLock}{NumLock}{ScrollLock}{a}{A}{+}{Ctrl++}{Ctrl+@}{Alt+1}\n"
        "{wait 2s}{wait 1500ms}{wait 0s}\n"
        "{wait-for \"C:\\>\"}{wait-for \"say \"\"}\"\"\" 3s}{wait-for \"\xE2\x95\x94\xC3\xA9\" 250ms}\n"
        "{screen shown.txt}{screen  two words.PNG }{screen a.png.txt}\n";
    std::string steps;
    for (const key_script_step& step : app::parse_key_script(script, "all.keys").steps) steps += text_of(step) + "\n";
    test_support::expect_golden(steps, "app/golden/key_script_steps.txt");
}

TEST(key_script, a_script_that_makes_no_sense_is_refused_naming_file_and_line) {
    const std::vector<std::string> scripts = {
        "{Enter",
        "ok\n{wait-for \"A>}\n",
        "{}",
        "{Foo}",
        "{Alt+}",
        "{Alt+Foo}",
        "{F11}",
        "{F0}",
        "{Break}",
        "{Alt+Break}",
        "{wait}",
        "{wait 2}",
        "{wait 2h}",
        "{wait s}",
        "{wait 1.5s}",
        "{wait 86401s}",
        "{wait 99999999999999999999ms}",
        "{wait-for}",
        "{wait-for A>}",
        "{wait-for \"\"}",
        "{wait-for \"A>\" soon}",
        "{wait-for \"\xE2\x82\xAC\"}",
        "{screen}",
        "{screen   }",
        "price: \xE2\x82\xAC"
        "5",
        "\n\n{Enter}\n{Tab\n",
    };
    std::string report;
    for (const std::string& script : scripts) {
        report += "script: " + script + "\n";
        try {
            app::parse_key_script(script, "bad.keys");
            report += "accepted\n";
        } catch (const app::key_script_error& error) {
            report += std::string(error.what()) + "\n";
        }
    }
    test_support::expect_golden(report, "app/golden/key_script_errors.txt");
}

// The machine asks for keys as its BIOS does: without waiting (timeout 0) while it runs, or
// waiting up to the next tick. Each call is shown with the time it let pass.
class playing : public ::testing::Test {
protected:
    playing() : clock_(test_support::hold_clock(m_, std::chrono::sys_seconds{std::chrono::hours{24 * 365 * 20}})) {
        t1400::video_power_on(m_);
        m_.host.write_stderr = [this](std::string_view bytes) { errors_ += bytes; };
    }

    std::string ask(app::scripted_keys& keys, int timeout_ms) {
        const auto before = t1400::machine_steady_time(m_);
        const host_key key = keys.next_key(m_, timeout_ms);
        const auto passed =
            std::chrono::duration_cast<std::chrono::milliseconds>(t1400::machine_steady_time(m_) - before);
        return "ask " + std::to_string(timeout_ms) + ": " + text_of(key) + " after " + std::to_string(passed.count()) +
               " ms\n";
    }

    void show(const std::string& text, unsigned row) {
        for (unsigned column = 0; column < text.size(); ++column)
            t1400::write_cell(m_, 0, {row, column}, {static_cast<std::uint8_t>(text[column]), 0x07});
    }

    t1400::machine m_;
    test_support::held_clock& clock_;
    std::string errors_;
};

TEST_F(playing, a_wait_holds_keys_back_for_the_machines_time_only) {
    app::scripted_keys keys(app::parse_key_script("a{wait 200ms}b", "w.keys"));
    std::string calls;
    calls += ask(keys, 0);
    calls += ask(keys, 0);
    calls += ask(keys, 55);
    calls += ask(keys, 0);
    clock_.pass(std::chrono::milliseconds(100));
    calls += ask(keys, 0);
    calls += ask(keys, 55);
    calls += ask(keys, 55);
    calls += ask(keys, 0);
    EXPECT_EQ(calls,
              "ask 0: key 0061 after 0 ms\n"
              "ask 0: none yet after 0 ms\n"
              "ask 55: none yet after 55 ms\n"
              "ask 0: none yet after 0 ms\n"
              "ask 0: none yet after 0 ms\n"
              "ask 55: none yet after 45 ms\n"
              "ask 55: key 0062 after 0 ms\n"
              "ask 0: end of input after 0 ms\n");
    EXPECT_EQ(keys.failure_status(), 0);
    EXPECT_EQ(errors_, "");
}

TEST_F(playing, a_wait_for_goes_on_once_any_row_shows_the_text) {
    app::scripted_keys keys(app::parse_key_script("{wait-for \"A>\"}x", "f.keys"));
    std::string calls;
    calls += ask(keys, 55);
    show("  A", 3);
    show(">", 4);  // the text split over two rows is not shown
    calls += ask(keys, 55);
    show("C:\\A>", 24);
    calls += ask(keys, 0);
    EXPECT_EQ(calls,
              "ask 55: none yet after 55 ms\n"
              "ask 55: none yet after 55 ms\n"
              "ask 0: key 0078 after 0 ms\n");
    EXPECT_EQ(keys.failure_status(), 0);
}

TEST_F(playing, a_wait_for_past_its_limit_ends_the_input_with_its_status) {
    app::scripted_keys keys(app::parse_key_script("\n{wait-for \"Hot box\" 100ms}x", "late.keys"));
    std::string calls;
    calls += ask(keys, 55);
    calls += ask(keys, 55);
    calls += ask(keys, 0);
    calls += ask(keys, 55);
    EXPECT_EQ(calls,
              "ask 55: none yet after 55 ms\n"
              "ask 55: none yet after 45 ms\n"
              "ask 0: end of input after 0 ms\n"
              "ask 55: end of input after 0 ms\n");
    EXPECT_EQ(keys.failure_status(), 136);
    EXPECT_EQ(errors_, "t1400: late.keys:2: the screen did not show \"Hot box\" within 100ms\n");
    EXPECT_EQ(keys.line_not_reached(), std::nullopt);
}

}  // namespace
