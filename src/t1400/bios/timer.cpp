#include "t1400/bios/timer.h"

#include "t1400/cpu/cpu.h"
#include "t1400/host/terminal.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {
// A machine held up longer than this (a slow host service, no guest running) forgets its ticks.
constexpr auto missed_ticks_kept = 2 * tick_period;
}  // namespace

std::chrono::steady_clock::time_point next_tick_time(timer_schedule& timer, std::chrono::steady_clock::time_point now) {
    if (timer.next_tick == std::chrono::steady_clock::time_point{}) timer.next_tick = now + tick_period;
    return timer.next_tick;
}

bool take_due_tick(timer_schedule& timer, std::chrono::steady_clock::time_point now) {
    const auto due = next_tick_time(timer, now);
    if (now < due) return false;
    timer.next_tick = now - due > missed_ticks_kept ? now + tick_period : due + tick_period;
    return true;
}

void bios_timer_tick(machine& m, cpu_regs& regs) {
    const linear_t count_at = to_linear(layout::bios_data_segment, layout::bda_timer_ticks);
    std::uint32_t ticks = m.mem.read16(count_at) | (std::uint32_t{m.mem.read16(count_at + 2)} << 16);
    if (++ticks >= ticks_per_day) {
        ticks = 0;
        m.mem.write8(layout::bios_data_segment, layout::bda_midnight_flag, 1);
    }
    m.mem.write16(count_at, static_cast<std::uint16_t>(ticks));
    m.mem.write16(count_at + 2, static_cast<std::uint16_t>(ticks >> 16));
    cpu_regs user_tick = regs;
    // The BIOS ends the tick (EOI) only once INT 1Ch has returned, as a PC's BIOS does; a run
    // that ends inside the handler ends the tick too.
    struct tick_in_service {
        machine& m;
        explicit tick_in_service(machine& owner) : m(owner) { m.irq.timer_in_service = true; }
        ~tick_in_service() { m.irq.timer_in_service = false; }
    } in_service(m);
    raise_interrupt(m, 0x1C, user_tick);
    terminal_frame(m);  // the full-screen view's frames follow the timer, whatever runs
}

}  // namespace t1400
