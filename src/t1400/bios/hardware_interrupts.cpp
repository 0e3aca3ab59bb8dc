#include "t1400/bios/hardware_interrupts.h"

#include <chrono>

#include "t1400/bios/keyboard.h"
#include "t1400/bios/scan_codes.h"
#include "t1400/bios/timer.h"
#include "t1400/cpu/cpu.h"
#include "t1400/host/terminal.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/machine_clock.h"

namespace t1400 {

namespace {

void take_host_key(machine& m, int wait_ms) {
    interrupt_requests& irq = m.irq;
    const host_key key = m.host.read_key(wait_ms);
    irq.input_ended = key.what == host_key::kind::end_of_input;
    switch (key.what) {
        case host_key::kind::key: {
            const std::uint8_t locks = m.mem.read8(layout::bios_data_segment, layout::bda_shift_flags);
            for (const std::uint8_t code : scan_codes_for_key(key.bios_key, locks)) irq.scan_codes.push_back(code);
            return;
        }
        case host_key::kind::ctrl_break:
            for (const std::uint8_t code : ctrl_break_scan_codes()) irq.scan_codes.push_back(code);
            return;
        case host_key::kind::end_of_input:
        case host_key::kind::timeout:
            return;
    }
}

}  // namespace

int milliseconds_to_next_tick(machine& m) {
    const auto now = machine_steady_time(m);
    const auto wait = next_tick_time(machine_timer(m), now) - now;
    return wait.count() <= 0 ? 0 : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

void sample_hardware(machine& m, bool wait) {
    if (wait) terminal_frame(m);  // what the machine did shows while it waits
    interrupt_requests& irq = m.irq;
    // A key is read only once the keyboard has sent the last one, and while the BIOS buffer has
    // room: keys the machine cannot take yet wait on the host, none are lost.
    if (!m.host.read_key) irq.input_ended = true;
    const bool keyboard_ready = irq.scan_codes.empty() && m.host.read_key && key_buffer_has_room(m);
    if (keyboard_ready) {
        take_host_key(m, wait ? milliseconds_to_next_tick(m) : 0);
    } else if (wait && irq.scan_codes.empty()) {
        m.clock_source->wait_until(next_tick_time(machine_timer(m), machine_steady_time(m)));
    }
    sample_timer(m);
}

void sample_timer(machine& m) {
    if (take_due_tick(machine_timer(m), machine_steady_time(m))) m.irq.timer = true;
}

namespace {

// As the interrupt controller does: a tick raised while the last one is still in service waits
// for its end, so a hooked INT 1Ch that enables interrupts is not entered again by the next tick.
bool timer_request_open(const machine& m) { return m.irq.timer && !m.irq.timer_in_service; }

}  // namespace

bool interrupt_requested(const machine& m) { return timer_request_open(m) || !m.irq.scan_codes.empty(); }

std::optional<std::uint8_t> take_interrupt_request(machine& m) {
    interrupt_requests& irq = m.irq;
    if (timer_request_open(m)) {
        irq.timer = false;
        return timer_irq_vector;
    }
    if (irq.scan_codes.empty()) return std::nullopt;
    irq.keyboard_data = irq.scan_codes.front();
    irq.scan_codes.pop_front();
    return keyboard_irq_vector;
}

void raise_interrupt_requests(machine& m, const cpu_regs& waiting) {
    // The requests there are now: one raised while a handler runs waits for the next call.
    std::size_t requests = (timer_request_open(m) ? 1 : 0) + m.irq.scan_codes.size();
    for (; requests > 0; --requests) {
        const auto vector = take_interrupt_request(m);
        if (!vector) return;
        cpu_regs interrupted = waiting;
        interrupted.flags |= cpu_regs::interrupt;
        raise_interrupt(m, *vector, interrupted);
    }
}

}  // namespace t1400
