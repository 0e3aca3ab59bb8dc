// A key script: what `--keys FILE` types into the laptop through its keyboard, and what it
// waits for and keeps of the screen on the way. Text outside braces is typed as its keys (code
// page 437 from UTF-8); the file's line ends only lay it out, {Enter} is Enter. In braces: a key
// with modifiers ({Alt+Ins}, {Ctrl+C}, {F3}), {wait 2s}, {wait-for "TEXT" 10s}, {screen FILE};
// {{ types {.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "t1400/host_key.h"

namespace app {

struct key_script_step {
    enum class kind {
        key,          // `key`, given when the machine next asks for a key
        wait,         // no key for `time` of the machine's time
        wait_for,     // no key until the screen shows `text`; failing after `time`
        screen_text,  // the screen's text written to the file `text`
        screen_png,   // the LCD's picture written to the PNG file `text`
    };
    kind what = kind::key;
    t1400::host_key key;
    std::chrono::milliseconds time{0};
    std::string text;   // wait_for: as `t1400 screen` shows it (UTF-8); screen: the file's path
    unsigned line = 0;  // of the script file, for what the run says of the step
};

struct key_script {
    std::string file;  // as named on the command line
    std::vector<key_script_step> steps;
};

constexpr std::chrono::milliseconds default_wait_for_limit{10000};

// A script that cannot be read or makes no sense: the one line that says so, naming the file
// and the line.
class key_script_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The steps of the script `text`, read from `file`. Throws key_script_error.
key_script parse_key_script(std::string_view text, const std::string& file);

// The script in the host file `path`. Throws key_script_error, or std::runtime_error when the
// file cannot be read.
key_script read_key_script(const std::string& path);

}  // namespace app
