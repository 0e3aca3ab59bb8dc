#include "t1400/bios/standby.h"

#include <chrono>

#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {
// What this BIOS keeps in its standby bytes; a request copies them three places up.
constexpr std::uint8_t standby_signature[3] = {0x5A, 0x01, 0xA5};

bool request_matches(const machine& m) {
    for (offset_t i = 0; i < 3; ++i) {
        const auto source =
            m.mem.read8(layout::bios_data_segment, static_cast<offset_t>(layout::bda_standby_source + i));
        const auto request =
            m.mem.read8(layout::bios_data_segment, static_cast<offset_t>(layout::bda_standby_request + i));
        if (source != request) return false;
    }
    return true;
}

// No request pending; the BIOS's own clearing is no request either.
void clear_request(machine& m) {
    for (offset_t i = 0; i < 3; ++i)
        m.mem.write8(layout::bios_data_segment, static_cast<offset_t>(layout::bda_standby_request + i), 0);
    m.mem.standby_request_written = false;
}
}  // namespace

void bios_standby_power_on(machine& m) {
    for (offset_t i = 0; i < 3; ++i)
        m.mem.write8(layout::bios_data_segment, static_cast<offset_t>(layout::bda_standby_source + i),
                     standby_signature[i]);
    clear_request(m);
}

void bios_check_standby_request(machine& m) {
    if (!m.mem.standby_request_written) return;
    m.mem.standby_request_written = false;
    if (!request_matches(m)) return;
    const standby_behaviour& how = m.settings.standby;
    if (how.never) return;
    if (m.standby_requests_seen < how.requests_ignored) {
        ++m.standby_requests_seen;
        return;
    }
    // Asleep until resumed; the clock runs on meanwhile. The BIOS clears the request on resume.
    m.standby_requests_seen = 0;
    move_machine_clock(m, std::chrono::seconds{how.sleep_seconds});  // a clock at its limit stays there
    clear_request(m);
}

}  // namespace t1400
