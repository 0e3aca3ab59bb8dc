#include "app/key_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "t1400/bios/scan_codes.h"
#include "t1400/views/cp437.h"
#include "terminal/key_decoder.h"

namespace app {

namespace {

using t1400::host_key;
namespace scan_code = t1400::scan_code;
namespace shift_flag = t1400::shift_flag;

// The longest a script may hold the machine in one wait: far more than any program needs,
// and a bound that keeps the arithmetic of times in range.
constexpr std::chrono::milliseconds longest_wait{std::chrono::hours(24)};

struct named_key {
    std::string_view name;
    std::uint8_t make;
};

// The laptop's keys by the names on their caps (F1-F10 are read apart).
constexpr named_key named_keys[] = {
    {"Enter", scan_code::enter},      {"Esc", scan_code::escape},
    {"Tab", scan_code::tab},          {"Backspace", scan_code::backspace},
    {"Space", scan_code::space},      {"Up", scan_code::up},
    {"Down", scan_code::down},        {"Left", scan_code::left},
    {"Right", scan_code::right},      {"Home", scan_code::home},
    {"End", scan_code::end},          {"PgUp", scan_code::page_up},
    {"PgDn", scan_code::page_down},   {"Ins", scan_code::insert},
    {"Del", scan_code::del},          {"PrtSc", scan_code::print_screen},
    {"SysRq", scan_code::sys_req},    {"CapsLock", scan_code::caps_lock},
    {"NumLock", scan_code::num_lock}, {"ScrollLock", scan_code::scroll_lock},
};

struct modifier {
    std::string_view name;
    std::uint8_t held;
};

constexpr modifier modifiers[] = {
    {"Shift", shift_flag::left_shift}, {"Ctrl", shift_flag::ctrl}, {"Alt", shift_flag::alt}};

bool same_word(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

bool starts_with_word(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && same_word(text.substr(0, word.size()), word);
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string key_names() {
    std::string names;
    for (const named_key& key : named_keys) names += std::string(key.name) + ", ";
    return names + "F1-F10, or a character's key, after any of Shift+, Ctrl+ and Alt+";
}

// Reads one script, line by line; each error names the file and the line it is on.
class script_reader {
public:
    script_reader(std::string_view text, const std::string& file) : text_(text), script_{file, {}} {}

    key_script read() {
        while (at_ < text_.size()) {
            const char ch = text_[at_];
            if (ch == '\n') {
                ++line_;
                ++at_;
            } else if (ch == '\r') {
                ++at_;  // of a CR LF line end
            } else if (ch == '{' && at_ + 1 < text_.size() && text_[at_ + 1] == '{') {
                type_character("{");
                at_ += 2;
            } else if (ch == '{') {
                read_braces();
            } else {
                read_character();
            }
        }
        return std::move(script_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw key_script_error("t1400: " + script_.file + ":" + std::to_string(line_) + ": " + what);
    }

    void add(key_script_step::kind what, host_key key, std::chrono::milliseconds time = {}, std::string text = {}) {
        script_.steps.push_back({what, key, time, std::move(text), line_});
    }

    void add_key(host_key key) { add(key_script_step::kind::key, key); }

    // One character of UTF-8 `utf8` typed as the key the pipe's byte of it is.
    void type_character(std::string_view utf8) {
        std::string refused;
        const std::optional<std::string> dos = t1400::utf8_to_cp437(utf8, refused);
        if (!dos)
            fail(quoted(refused) + " is not in the laptop's character set (code page 437), so no key of it " +
                 "types that");
        add_key({host_key::kind::key, *t1400::key_from_pipe_byte(static_cast<std::uint8_t>((*dos)[0]))});
    }

    void read_character() {
        const auto lead = static_cast<std::uint8_t>(text_[at_]);
        std::size_t length = 1;
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        length = std::min(length, text_.size() - at_);
        type_character(text_.substr(at_, length));
        at_ += length;
    }

    // From { to its } on the same line: a } inside double quotes is the text's own.
    void read_braces() {
        bool in_quotes = false;
        for (std::size_t end = at_ + 1; end < text_.size() && text_[end] != '\n'; ++end) {
            if (text_[end] == '"') in_quotes = !in_quotes;
            if (text_[end] == '}' && !in_quotes) {
                read_command(text_.substr(at_ + 1, end - at_ - 1));
                at_ = end + 1;
                return;
            }
        }
        const std::size_t line_end = text_.find('\n', at_);
        std::string_view rest = text_.substr(at_, line_end == std::string_view::npos ? line_end : line_end - at_);
        if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
        if (in_quotes) fail(quoted(rest) + " has no closing quote on its line; a quote in the text is written \"\"");
        fail(quoted(rest) + " has no closing } on its line; a key or a command goes in braces, and {{ types {");
    }

    void read_command(std::string_view inside) {
        if (inside.empty()) fail("{} names nothing; write a key, like {Enter}, or a command, like {wait 1s}");
        const std::size_t space = inside.find(' ');
        const std::string_view word = inside.substr(0, space);
        const std::string_view rest = space == std::string_view::npos ? "" : trimmed(inside.substr(space + 1));
        if (same_word(word, "wait-for")) return read_wait_for(rest);
        if (same_word(word, "wait")) {
            if (rest.empty()) fail("{wait} needs a time, like {wait 2s} or {wait 500ms}");
            return add(key_script_step::kind::wait, {}, time_of(rest));
        }
        if (same_word(word, "screen")) return read_screen(rest);
        add_key(key_of(inside));
    }

    static std::string_view trimmed(std::string_view text) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        return text;
    }

    std::chrono::milliseconds time_of(std::string_view word) const {
        std::size_t digits = 0;
        std::int64_t number = 0;
        for (; digits < word.size() && word[digits] >= '0' && word[digits] <= '9'; ++digits)
            number = std::min<std::int64_t>(number * 10 + (word[digits] - '0'), longest_wait.count() + 1);
        const std::string_view unit = word.substr(digits);
        if (digits == 0 || (unit != "s" && unit != "ms"))
            fail(quoted(word) + " is no time; write a whole number of seconds or milliseconds, like 2s or 500ms");
        const std::chrono::milliseconds time{unit == "s" ? std::min(number * 1000, longest_wait.count() + 1) : number};
        if (time > longest_wait) fail(quoted(word) + " is longer than a script may wait; the most is 24 hours");
        return time;
    }

    // "TEXT" [TIME], a quote in TEXT written "".
    void read_wait_for(std::string_view words) {
        const std::string usage = "; write the text in double quotes, like {wait-for \"A>\"} or {wait-for \"A>\" 5s}";
        if (words.empty() || words.front() != '"') fail("{wait-for} needs the text to wait for" + usage);
        std::string text;
        std::size_t at = 1;
        for (;; ++at) {
            if (at >= words.size()) fail("the text of {wait-for} has no closing quote" + usage);
            if (words[at] != '"') {
                text += words[at];
            } else if (at + 1 < words.size() && words[at + 1] == '"') {
                text += '"';
                ++at;
            } else {
                break;
            }
        }
        if (text.empty()) fail("{wait-for \"\"} waits for no text; give the text the screen is to show");
        const std::string_view limit = trimmed(words.substr(at + 1));
        add(key_script_step::kind::wait_for, {}, limit.empty() ? default_wait_for_limit : time_of(limit),
            as_shown(text));
    }

    // The text as the screen's text shows it: each character as the glyph of its byte.
    std::string as_shown(const std::string& text) const {
        std::string refused;
        const std::optional<std::string> dos = t1400::utf8_to_cp437(text, refused);
        if (!dos)
            fail(quoted(refused) + " is not in the laptop's character set (code page 437), so the screen never " +
                 "shows it");
        std::string shown;
        for (const char byte : *dos) shown += t1400::cp437_glyph(static_cast<std::uint8_t>(byte));
        return shown;
    }

    void read_screen(std::string_view path) {
        if (path.empty()) fail("{screen} needs a file to write, like {screen shown.txt} or {screen shown.png}");
        const bool png = path.size() > 4 && same_word(path.substr(path.size() - 4), ".png");
        add(png ? key_script_step::kind::screen_png : key_script_step::kind::screen_text, {}, {}, std::string(path));
    }

    // Modifiers, each with its +, then the key.
    host_key key_of(const std::string_view written) const {
        std::string_view spec = written;
        std::uint8_t held = 0;
        for (bool more = true; more;) {
            more = false;
            for (const modifier& m : modifiers)
                if (spec.size() > m.name.size() && starts_with_word(spec, m.name) && spec[m.name.size()] == '+') {
                    held |= m.held;
                    spec.remove_prefix(m.name.size() + 1);
                    more = !spec.empty();
                }
        }
        if (same_word(spec, "Break")) {
            if (held != shift_flag::ctrl) fail("Break is typed with Ctrl alone: write {Ctrl+Break}");
            return host_key{host_key::kind::ctrl_break};
        }
        if (const auto make = make_of_name(spec)) return t1400::key_of_press(*make, held);
        if (spec.size() == 1 && t1400::make_code_of(spec[0]) != 0) return character_key(spec[0], held);
        fail(quoted(written) + " names no key of the laptop; its keys are " + key_names());
    }

    std::optional<std::uint8_t> make_of_name(std::string_view name) const {
        for (const named_key& key : named_keys)
            if (same_word(name, key.name)) return key.make;
        if (name.size() < 2 || std::tolower(name[0]) != 'f') return std::nullopt;
        unsigned number = 0;
        for (const char digit : name.substr(1)) {
            if (digit < '0' || digit > '9' || number > 99) return std::nullopt;
            number = number * 10 + static_cast<unsigned>(digit - '0');
        }
        if (number >= 1 && number <= 10) return static_cast<std::uint8_t>(scan_code::f1 + number - 1);
        fail(quoted(name) + ": the laptop's function keys are F1 to F10 (the host's F11, Ctrl-Break, is " +
             "{Ctrl+Break})");
    }

    // A character's key: a letter names its key whatever its case; another character is typed
    // with Shift where its key needs it.
    static host_key character_key(char ch, std::uint8_t held) {
        if (held == 0) return host_key{host_key::kind::key, *t1400::key_from_pipe_byte(static_cast<std::uint8_t>(ch))};
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::uint8_t make = t1400::make_code_of(lower);
        const bool letter = lower >= 'a' && lower <= 'z';
        const auto plain = t1400::key_for_scan_code(make, 0);
        if (!letter && (!plain || static_cast<char>(*plain & 0xFF) != ch)) held |= shift_flag::left_shift;
        return t1400::key_press(make, held);
    }

    std::string_view text_;
    key_script script_;
    std::size_t at_ = 0;
    unsigned line_ = 1;
};

}  // namespace

key_script parse_key_script(std::string_view text, const std::string& file) { return script_reader(text, file).read(); }

key_script read_key_script(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in)
        throw std::runtime_error("t1400: cannot read the key script " + path + " (" + std::strerror(errno) +
                                 "); name a file that exists and can be read");
    return parse_key_script(bytes.str(), path);
}

}  // namespace app
