#include "t1400/host/terminal_capabilities.h"

#include <array>
#include <cstdint>
#include <utility>

// Last: its capability names are macros.
#include <term.h>

namespace t1400 {

namespace {

struct named_key {
    const char* capability;
    std::uint16_t bios_key;
};

// The PC keys a terminal can send, by their terminfo names.
constexpr std::array<named_key, 21> named_keys = {{
    {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00}, {"khome", 0x4700}, {"kend", 0x4F00},
    {"kpp", 0x4900},   {"knp", 0x5100},   {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kf1", 0x3B00},   {"kf2", 0x3C00},
    {"kf3", 0x3D00},   {"kf4", 0x3E00},   {"kf5", 0x3F00},   {"kf6", 0x4000},   {"kf7", 0x4100},   {"kf8", 0x4200},
    {"kf9", 0x4300},   {"kf10", 0x4400},  {"kcbt", 0x0F00},  // Shift-Tab
}};

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

}  // namespace

terminal_capabilities read_terminal_capabilities(const std::string& name) {
    terminal_capabilities found;
    int status = 0;
    if (name.empty() || setupterm(name.c_str(), -1, &status) != 0) return found;  // 0: OK
    for (const named_key& key : named_keys) {
        std::string bytes = capability(key.capability);
        if (!bytes.empty()) found.keys.push_back({std::move(bytes), key.bios_key});
    }
    found.keypad_on = capability("smkx");
    found.keypad_off = capability("rmkx");
    found.enter_screen = capability("smcup");
    found.leave_screen = capability("rmcup");
    found.hide_cursor = capability("civis");
    found.show_cursor = capability("cnorm");
    del_curterm(cur_term);
    return found;
}

}  // namespace t1400
