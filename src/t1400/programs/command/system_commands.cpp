#include "t1400/programs/command/system_commands.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "t1400/programs/command/environment_commands.h"

namespace t1400::command {

namespace {

// Numbers separated by any of `separators`; none when a part is not a number or too many.
std::optional<std::vector<unsigned>> numbers(const std::string& text, const std::string& separators, std::size_t most) {
    std::vector<unsigned> parts;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = std::min(text.find_first_of(separators, at), text.size());
        const std::string part = text.substr(at, end - at);
        if (part.empty() || part.size() > 4 || part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        parts.push_back(static_cast<unsigned>(std::strtoul(part.c_str(), nullptr, 10)));
        at = end + 1;
        if (end == text.size()) break;
    }
    if (parts.empty() || parts.size() > most || (!text.empty() && separators.find(text.back()) != std::string::npos))
        return std::nullopt;
    return parts;
}

// Sets the date from "mm-dd-yy" (also with '/' or '.', and a four-digit year) through 2Bh.
bool set_date(shell& s, const std::string& text) {
    const auto parts = numbers(text, "-/.", 3);
    if (!parts || parts->size() != 3) return false;
    unsigned year = (*parts)[2];
    if (year < 100) year += year < 80 ? 2000 : 1900;
    cpu_regs r = call(s, 0x2B00);
    r.cx = static_cast<std::uint16_t>(year);
    r.set_dh(static_cast<std::uint8_t>((*parts)[0]));
    r.set_dl(static_cast<std::uint8_t>((*parts)[1]));
    dos(s, r);
    return r.al() == 0;
}

// Sets the time from "hh:mm[:ss[.cc]]" through 2Dh.
bool set_time(shell& s, const std::string& text) {
    const auto parts = numbers(text, ":.", 4);
    if (!parts) return false;
    std::vector<unsigned> t = *parts;
    t.resize(4, 0);
    cpu_regs r = call(s, 0x2D00);
    r.set_ch(static_cast<std::uint8_t>(t[0]));
    r.set_cl(static_cast<std::uint8_t>(t[1]));
    r.set_dh(static_cast<std::uint8_t>(t[2]));
    r.set_dl(static_cast<std::uint8_t>(t[3]));
    dos(s, r);
    return r.al() == 0;
}

// DATE and TIME: the current value, then new ones asked for until one is valid or the line is
// empty. The console echoes the answer and its line end.
void set_clock(shell& s, const std::string& argument, bool (*set)(shell&, const std::string&),
               const std::string& invalid, const std::string& ask) {
    std::string text = trim(argument);
    for (;;) {
        if (!text.empty()) {
            if (set(s, text)) return;
            say(s, invalid);
        }
        say(s, ask);
        const std::optional<std::string> line = read_line(s);
        if (!line) return;
        text = trim(*line);
        if (text.empty()) return;
    }
}

void on_off(shell& s, const std::string& argument, const std::string& name, bool current,
            const std::function<void(bool)>& set) {
    const std::string word = upper(trim(argument));
    if (word.empty()) return say(s, name + " is " + (current ? "on" : "off") + "\r\n");
    if (word != "ON" && word != "OFF") return say(s, "Must specify ON or OFF\r\n");
    set(word == "ON");
}

}  // namespace

void command_ver(shell& s) { say(s, "\r\nMS-DOS Version 3.30\r\n\r\n"); }

void command_cls(shell& s) {
    cpu_regs mode = call(s, 0x0F00);
    native_interrupt(s.p, 0x10, mode);
    cpu_regs blank = call(s, 0x0600);
    blank.bx = 0x0700;
    blank.cx = 0;
    blank.dx = static_cast<std::uint16_t>((24 << 8) | static_cast<std::uint8_t>(mode.ah() - 1));
    native_interrupt(s.p, 0x10, blank);
    cpu_regs home = call(s, 0x0200);
    home.bx = 0;
    home.dx = 0;
    native_interrupt(s.p, 0x10, home);
}

void command_date(shell& s, const std::string& argument) {
    if (trim(argument).empty()) say(s, "Current date is " + date_text(s) + "\r\n");
    set_clock(s, argument, set_date, "Invalid date\r\n", "Enter new date (mm-dd-yy): ");
}

void command_time(shell& s, const std::string& argument) {
    if (trim(argument).empty()) say(s, "Current time is " + time_text(s) + "\r\n");
    set_clock(s, argument, set_time, "Invalid time\r\n", "Enter new time: ");
}

void command_break(shell& s, const std::string& argument) {
    cpu_regs get = call(s, 0x3300);
    dos(s, get);
    on_off(s, argument, "BREAK", get.dl() != 0, [&](bool on) {
        cpu_regs r = call(s, 0x3301);
        r.set_dl(on ? 1 : 0);
        dos(s, r);
    });
}

void command_verify(shell& s, const std::string& argument) {
    cpu_regs get = call(s, 0x5400);
    dos(s, get);
    on_off(s, argument, "VERIFY", get.al() != 0, [&](bool on) {
        cpu_regs r = call(s, static_cast<std::uint16_t>(0x2E00 | (on ? 1 : 0)));
        r.set_dl(0);
        dos(s, r);
    });
}

}  // namespace t1400::command
