#include "lapmgr/machine/standby.h"

#include <cstdint>

#include "lapmgr/shell/errors.h"

namespace lapmgr {

namespace {

constexpr std::uint16_t bios_data_segment = 0x0040;
// The BIOS enters Standby once the three bytes at C4h-C6h repeat the three at C1h-C3h.
constexpr std::uint16_t standby_source = 0xC1;
constexpr std::uint16_t standby_request = 0xC4;

constexpr std::int16_t most_tries = 5;
constexpr std::int16_t settle_counts = 16000;
// Readings are whole seconds: a machine that slept shows a jump of 2 or more.
constexpr std::int32_t slept_seconds = 2;

void request_standby(run& r) {
    disable_interrupts(r.machine);
    // Highest byte first; no interrupt handler may see the request half written.
    for (std::uint16_t i = 3; i-- > 0;) {
        const auto from = static_cast<std::uint16_t>(standby_source + i);
        const auto to = static_cast<std::uint16_t>(standby_request + i);
        poke_byte(r.machine, bios_data_segment, to, peek_byte(r.machine, bios_data_segment, from));
    }
    enable_interrupts(r.machine);
}

// A counted delay whose length follows the processor's speed; volatile keeps every count.
void settle() {
    volatile std::int16_t count = 0;
    while (count < settle_counts) count = static_cast<std::int16_t>(count + 1);
}

}  // namespace

void enter_standby(run& r) {
    std::int16_t failed_tries = 0;
    bool slept = false;
    while (!slept && failed_tries < most_tries) {
        const std::int32_t before = c_time(r.machine);
        request_standby(r);
        settle();
        out_printf(r.machine, " ");
        const std::int32_t after = c_time(r.machine);
        if (after - before >= slept_seconds) {
            slept = true;
        } else {
            ++failed_tries;
        }
    }
    if (!slept) report_error(r, standby_failed, static_cast<std::uint16_t>(failed_tries));
}

}  // namespace lapmgr
