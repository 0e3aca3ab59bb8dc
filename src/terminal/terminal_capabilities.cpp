#include "terminal/terminal_capabilities.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "t1400/bios/scan_codes.h"

// Last: its capability names are macros.
#include <term.h>

namespace t1400 {

namespace {

struct named_key {
    const char* capability;
    host_key key;
};

constexpr host_key plain(std::uint16_t bios_key) { return host_key{host_key::kind::key, bios_key}; }
constexpr host_key shifted(std::uint8_t make) { return key_press(make, shift_flag::left_shift); }

// The laptop's keys a terminal can send, by their terminfo names; the function keys are kf1-kf12.
// Other keys with Shift, Ctrl or Alt come in xterm's form, which the decoder reads itself.
constexpr std::array<named_key, 21> named_keys = {{
    {"kcuu1", plain(0x4800)}, {"kcud1", plain(0x5000)}, {"kcub1", plain(0x4B00)}, {"kcuf1", plain(0x4D00)},
    {"khome", plain(0x4700)}, {"kend", plain(0x4F00)},  {"kpp", plain(0x4900)},   {"knp", plain(0x5100)},
    {"kich1", plain(0x5200)}, {"kdch1", plain(0x5300)}, {"kcbt", plain(0x0F00)},  // Shift-Tab
    {"kLFT", shifted(0x4B)},  {"kRIT", shifted(0x4D)},  {"kri", shifted(0x48)},   {"kind", shifted(0x50)},
    {"kHOM", shifted(0x47)},  {"kEND", shifted(0x4F)},  {"kPRV", shifted(0x49)},  {"kNXT", shifted(0x51)},
    {"kIC", shifted(0x52)},   {"kDC", shifted(0x53)},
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
        if (!bytes.empty()) found.keys.push_back({std::move(bytes), key.key});
    }
    for (unsigned n = 1; n <= 12; ++n) {
        std::string bytes = capability(("kf" + std::to_string(n)).c_str());
        if (!bytes.empty()) found.keys.push_back({std::move(bytes), function_key(n)});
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
