#include "t1400/bios/hardware_interrupts.h"

#include <chrono>
#include <optional>

#include "t1400/bios/keyboard.h"
#include "t1400/bios/scan_codes.h"
#include "t1400/bios/timer.h"
#include "t1400/cpu/cpu.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/machine_clock.h"
#include "t1400/screen_event.h"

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
        case host_key::kind::press:
            for (const std::uint8_t code : scan_codes_for_press(key.make, key.held)) irq.scan_codes.push_back(code);
            return;
        case host_key::kind::ctrl_break:
            for (const std::uint8_t code : ctrl_break_scan_codes()) irq.scan_codes.push_back(code);
            return;
        case host_key::kind::end_of_input:
        case host_key::kind::timeout:
        case host_key::kind::host_escape:
            return;
    }
}

bool keyboard_masked(const machine& m) { return (m.irq.controller.mask >> keyboard_irq & 1) != 0; }

// A wait for a key while the keyboard holds codes that masked IRQ 1 keeps from the machine: it
// sleeps to the next tick. A host that is no terminal cannot unmask it by hand: after a while the
// rest of its input is given up, so that a piped session ends.
constexpr std::chrono::seconds keys_held_limit{2};

void hold_keys_until_the_next_tick(machine& m) {
    interrupt_requests& irq = m.irq;
    const auto now = machine_steady_time(m);
    if (!irq.keys_held_since) irq.keys_held_since = now;
    if (!m.host.stdin_is_terminal && now - *irq.keys_held_since >= keys_held_limit) {
        irq.scan_codes.clear();
        irq.keys_given_up = true;
        if (m.host.write_stderr)
            m.host.write_stderr(
                "t1400: the laptop left its keyboard's interrupt masked for 2 s while it waited for a "
                "key; the rest of the input is not typed\n");
        return;
    }
    m.clock_source->wait_until(next_tick_time(machine_timer(m), now));
}

}  // namespace

int milliseconds_to_next_tick(machine& m) {
    const auto now = machine_steady_time(m);
    const auto wait = next_tick_time(machine_timer(m), now) - now;
    return wait.count() <= 0 ? 0 : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

void sample_hardware(machine& m, bool wait) {
    std::optional<cpu_wait> idle;  // no budget counts the time of a wait
    if (wait) idle.emplace(m);
    if (wait) {
        tell_screen(m, {screen_event::kind::frame_due});  // what the machine did shows while it waits
        if (m.host.flush_stdout) m.host.flush_stdout();
    }
    interrupt_requests& irq = m.irq;
    // A key is read only once the keyboard has sent the last one, and while the BIOS buffer has
    // room: keys the machine cannot take yet wait on the host, none are lost.
    if (!m.host.read_key) irq.input_ended = true;
    if (irq.scan_codes.empty() || !keyboard_masked(m)) irq.keys_held_since.reset();
    const bool keyboard_ready =
        irq.scan_codes.empty() && m.host.read_key && !irq.keys_given_up && key_buffer_has_room(m);
    if (keyboard_ready) {
        take_host_key(m, wait ? milliseconds_to_next_tick(m) : 0);
    } else {
        if (m.host.watch_keys) m.host.watch_keys();
        if (wait && irq.scan_codes.empty())
            m.clock_source->wait_until(next_tick_time(machine_timer(m), machine_steady_time(m)));
        else if (wait && keyboard_masked(m))
            hold_keys_until_the_next_tick(m);
    }
    sample_timer(m);
}

void sample_timer(machine& m) {
    if (take_due_tick(machine_timer(m), machine_steady_time(m))) m.irq.timer = true;
}

namespace {

bool masked(const machine& m, std::uint8_t irq) { return (m.irq.controller.mask >> irq & 1) != 0; }

// As the interrupt controller does: a tick raised while the last one is still in service waits
// for its end, so a hooked INT 1Ch that enables interrupts is not entered again by the next tick.
bool timer_request_open(const machine& m) { return m.irq.timer && !m.irq.timer_in_service && !masked(m, timer_irq); }
bool keyboard_request_open(const machine& m) { return !m.irq.scan_codes.empty() && !masked(m, keyboard_irq); }

std::uint8_t vector_of(const machine& m, std::uint8_t irq) {
    return static_cast<std::uint8_t>(m.irq.controller.vector_base + irq);
}

// Of a set-up (ICW1 on port 20h), the words port 21h takes next: the vector base, then the
// cascade word unless the controller is single, then the mode word if ICW1 asked for one.
constexpr std::uint8_t setup_vector_base = 0x01;
constexpr std::uint8_t setup_cascade = 0x02;
constexpr std::uint8_t setup_mode = 0x04;

std::uint8_t read_controller(machine& m, std::uint16_t port) {
    const interrupt_requests& irq = m.irq;
    if (port == 0x21) return irq.controller.mask;
    if (irq.controller.read_in_service) return irq.timer_in_service ? 0x01 : 0x00;
    return static_cast<std::uint8_t>((irq.timer ? 0x01 : 0x00) | (irq.scan_codes.empty() ? 0x00 : 0x02));
}

void write_command(machine& m, std::uint8_t value) {
    interrupt_controller& controller = m.irq.controller;
    if (value & 0x10) {  // ICW1: a set-up starts, with every IRQ let through
        controller.mask = 0;
        controller.read_in_service = false;
        controller.setup_words_due = static_cast<std::uint8_t>(
            setup_vector_base | ((value & 0x02) ? 0 : setup_cascade) | ((value & 0x01) ? setup_mode : 0));
    } else if (value & 0x08) {  // OCW3: which register port 20h reads
        if (value & 0x02) controller.read_in_service = (value & 0x01) != 0;
    } else if (value & 0x20) {  // OCW2's end of interrupt: non-specific, or naming IRQ 0
        const bool specific = (value & 0x40) != 0;
        if (!specific || (value & 0x07) == timer_irq) m.irq.timer_in_service = false;
    }
}

void write_controller(machine& m, std::uint16_t port, std::uint8_t value) {
    if (port == 0x20) return write_command(m, value);
    interrupt_controller& controller = m.irq.controller;
    if (controller.setup_words_due == 0) {
        controller.mask = value;
        return;
    }
    const auto word = static_cast<std::uint8_t>(controller.setup_words_due & -controller.setup_words_due);
    controller.setup_words_due = static_cast<std::uint8_t>(controller.setup_words_due & ~word);
    if (word == setup_vector_base) controller.vector_base = static_cast<std::uint8_t>(value & 0xF8);
}

}  // namespace

const port_range interrupt_controller_ports{0x20, 0x21, read_controller, write_controller};

bool interrupt_requested(const machine& m) { return timer_request_open(m) || keyboard_request_open(m); }

std::optional<std::uint8_t> take_interrupt_request(machine& m) {
    interrupt_requests& irq = m.irq;
    if (timer_request_open(m)) {
        irq.timer = false;
        return vector_of(m, timer_irq);
    }
    if (!keyboard_request_open(m)) return std::nullopt;
    irq.keyboard_data = irq.scan_codes.front();
    irq.scan_codes.pop_front();
    return vector_of(m, keyboard_irq);
}

void raise_interrupt_requests(machine& m, const cpu_regs& waiting) {
    // The requests there are now: one raised while a handler runs waits for the next call.
    std::size_t requests = (timer_request_open(m) ? 1 : 0) + (keyboard_request_open(m) ? m.irq.scan_codes.size() : 0);
    for (; requests > 0; --requests) {
        const auto vector = take_interrupt_request(m);
        if (!vector) return;
        cpu_regs interrupted = waiting;
        interrupted.flags |= cpu_regs::interrupt;
        raise_interrupt(m, *vector, interrupted);
    }
}

}  // namespace t1400
