// BIOS INT 16h. Keys wait in the BIOS data area's buffer, as on the laptop (a resident program
// may put keys there itself); the host's keyboard fills it as programs ask for keys. At the end
// of the input a read gives key 0000h at once, and a key is then always available: DOS's
// console takes 0 as the end of its input.
#include "t1400/bios/keyboard.h"

#include <optional>

#include "t1400/bios/hardware_interrupts.h"
#include "t1400/bios/scan_codes.h"
#include "t1400/cpu/cpu.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

using namespace layout;

constexpr std::uint16_t control_c_key = 0x2E03;
constexpr std::uint16_t end_of_input_key = 0x0000;

std::uint16_t bda_word(const machine& m, offset_t at) { return m.mem.read16(layout::bios_data_segment, at); }
void set_bda_word(machine& m, offset_t at, std::uint16_t value) { m.mem.write16(layout::bios_data_segment, at, value); }

struct key_buffer {
    offset_t start;
    offset_t end;
};

// The buffer's bounds as the BIOS data area gives them; the classic place if they make no sense.
key_buffer buffer_bounds(const machine& m) {
    const offset_t start = bda_word(m, bda_key_buffer_start);
    const offset_t end = bda_word(m, bda_key_buffer_end);
    if (start < end && end <= 0x100 && (end - start) % 2 == 0) return {start, end};
    return {default_key_buffer_start, default_key_buffer_end};
}

offset_t next_slot(const key_buffer& buffer, offset_t slot) {
    const auto next = static_cast<offset_t>(slot + 2);
    return next >= buffer.end ? buffer.start : next;
}

bool inside(const key_buffer& buffer, offset_t slot) {
    return slot >= buffer.start && slot < buffer.end && (slot - buffer.start) % 2 == 0;
}

std::optional<std::uint16_t> peek_key(const machine& m) {
    const key_buffer buffer = buffer_bounds(m);
    const offset_t head = bda_word(m, bda_key_buffer_head);
    if (head == bda_word(m, bda_key_buffer_tail) || !inside(buffer, head)) return std::nullopt;
    return bda_word(m, head);
}

std::optional<std::uint16_t> take_key(machine& m) {
    const auto key = peek_key(m);
    if (key) set_bda_word(m, bda_key_buffer_head, next_slot(buffer_bounds(m), bda_word(m, bda_key_buffer_head)));
    return key;
}

bool store_key(machine& m, std::uint16_t key) {
    const key_buffer buffer = buffer_bounds(m);
    offset_t tail = bda_word(m, bda_key_buffer_tail);
    if (!inside(buffer, tail) || !inside(buffer, bda_word(m, bda_key_buffer_head))) {
        tail = buffer.start;  // a buffer nobody set up: start it empty
        set_bda_word(m, bda_key_buffer_head, tail);
    }
    const offset_t after = next_slot(buffer, tail);
    if (after == bda_word(m, bda_key_buffer_head)) return false;  // full
    set_bda_word(m, tail, key);
    set_bda_word(m, bda_key_buffer_tail, after);
    return true;
}

// Ctrl-C from the host while the BIOS waits: the running program stops as soon as this call
// returns; with none running, the waiting host code gets the key Ctrl-C.
bool interrupted_wait(machine& m, cpu_regs& r) {
    if (!host_interrupt_pending()) return false;
    if (cpu_running(m)) {
        r.ax = end_of_input_key;
    } else {
        take_host_interrupt();
        r.ax = control_c_key;
    }
    return true;
}

bool input_over(const machine& m) { return (m.irq.input_ended || m.irq.keys_given_up) && m.irq.scan_codes.empty(); }

// The BIOS waits with interrupts on: the keyboard's and the timer's interrupts come in.
void let_interrupts_in(machine& m, const cpu_regs& r, bool wait) {
    sample_hardware(m, wait);
    raise_interrupt_requests(m, r);
}

// 00h, 10h: waits for a key, with the timer ticking meanwhile.
void read_key(machine& m, cpu_regs& r) {
    m.irq.input_ended = false;  // the host is asked afresh
    for (;;) {
        if (const auto key = take_key(m)) {
            r.ax = *key;
            return;
        }
        if (input_over(m) || (!m.host.read_key && m.irq.scan_codes.empty())) {
            r.ax = end_of_input_key;
            return;
        }
        if (interrupted_wait(m, r)) return;
        let_interrupts_in(m, r, true);
    }
}

// 01h, 11h: ZF clear and the key in AX when one is there (it stays in the buffer).
void key_available(machine& m, cpu_regs& r) {
    auto key = peek_key(m);
    if (!key) {
        let_interrupts_in(m, r, false);
        key = peek_key(m);
        if (!key && input_over(m)) key = end_of_input_key;
    }
    if (key) r.ax = *key;
    r.set_zero(!key);
}

std::uint8_t shift_flags(const machine& m) { return m.mem.read8(layout::bios_data_segment, bda_shift_flags); }
void set_shift_flags(machine& m, std::uint8_t flags) {
    m.mem.write8(layout::bios_data_segment, bda_shift_flags, flags);
}

// A shift key's make or break code: its state follows, and a lock key's make toggles its lock.
bool follow_shift_key(machine& m, std::uint8_t code) {
    const bool released = (code & scan_code::released) != 0;
    const auto make = static_cast<std::uint8_t>(code & ~scan_code::released);
    std::uint8_t flags = shift_flags(m);
    auto hold = [&](std::uint8_t flag) { flags = released ? flags & ~flag : flags | flag; };
    auto toggle = [&](std::uint8_t flag) {
        if (!released) flags ^= flag;
    };
    switch (make) {
        case scan_code::left_shift:
            hold(shift_flag::left_shift);
            break;
        case scan_code::right_shift:
            hold(shift_flag::right_shift);
            break;
        case scan_code::ctrl:
            hold(shift_flag::ctrl);
            break;
        case scan_code::alt:
            hold(shift_flag::alt);
            if (released) {
                // The character typed as a decimal code on the keypad while Alt was down.
                const std::uint8_t typed = m.mem.read8(layout::bios_data_segment, bda_alt_keypad);
                m.mem.write8(layout::bios_data_segment, bda_alt_keypad, 0);
                if (typed != 0) store_key(m, typed);
            }
            break;
        case scan_code::caps_lock:
            toggle(shift_flag::caps_lock);
            break;
        case scan_code::num_lock:
            toggle(shift_flag::num_lock);
            break;
        case scan_code::scroll_lock:
            if (flags & shift_flag::ctrl) return false;  // Ctrl-Break
            toggle(shift_flag::scroll_lock);
            break;
        default:
            return false;
    }
    set_shift_flags(m, static_cast<std::uint8_t>(flags));
    return true;
}

// Ctrl-Break: the buffer emptied, INT 1Bh raised, and key 0000h stored.
void ctrl_break(machine& m, const cpu_regs& regs) {
    set_bda_word(m, bda_key_buffer_head, bda_word(m, bda_key_buffer_tail));
    cpu_regs break_call = regs;
    raise_interrupt(m, 0x1B, break_call);
    store_key(m, 0x0000);
}

}  // namespace

std::optional<std::uint16_t> key_in_buffer(const machine& m) { return peek_key(m); }

bool keyboard_input_ended(const machine& m) { return input_over(m) || (!m.host.read_key && m.irq.scan_codes.empty()); }

bool key_buffer_has_room(const machine& m) {
    const key_buffer buffer = buffer_bounds(m);
    const offset_t tail = bda_word(m, bda_key_buffer_tail);
    return !inside(buffer, tail) || next_slot(buffer, tail) != bda_word(m, bda_key_buffer_head);
}

void bios_int09(machine& m, cpu_regs& regs) {
    const std::uint8_t code = m.irq.keyboard_data;  // IN AL,60h
    if (follow_shift_key(m, code) || (code & scan_code::released) != 0) return;
    const std::uint8_t flags = shift_flags(m);
    if (code == scan_code::scroll_lock) return ctrl_break(m, regs);
    if (code == scan_code::print_screen && (flags & shift_flag::shifts) != 0) {
        cpu_regs print_call = regs;
        raise_interrupt(m, 0x05, print_call);
        return;
    }
    if (flags & shift_flag::alt) {
        if (const auto digit = keypad_digit(code)) {
            const std::uint8_t typed = m.mem.read8(layout::bios_data_segment, bda_alt_keypad);
            m.mem.write8(layout::bios_data_segment, bda_alt_keypad, static_cast<std::uint8_t>(typed * 10 + *digit));
            return;
        }
    }
    const auto key = key_for_scan_code(code, flags);
    if (!key) return;
    if (code == scan_code::insert && (*key & 0xFF) == 0)
        set_shift_flags(m, static_cast<std::uint8_t>(flags ^ shift_flag::insert));
    store_key(m, *key);  // a full buffer drops the key, as the BIOS does (it beeps)
}

const port_range keyboard_ports{
    0x60, 0x61,
    [](machine& m, std::uint16_t port) { return port == 0x60 ? m.irq.keyboard_data : m.irq.system_control; },
    [](machine& m, std::uint16_t port, std::uint8_t value) {
        if (port == 0x61) m.irq.system_control = value;
    }};

const port_range keyboard_controller_port{0x64, 0x64, [](machine&, std::uint16_t) -> std::uint8_t { return 0x00; },
                                          nullptr};

void bios_ctrl_break(machine& m) {
    const std::uint8_t flag = m.mem.read8(layout::bios_data_segment, bda_break_flag);
    m.mem.write8(layout::bios_data_segment, bda_break_flag, flag | bda_break_seen);
}

void bios_int16(machine& m, cpu_regs& regs) {
    switch (regs.ah()) {
        case 0x00:
        case 0x10:
            read_key(m, regs);
            return;
        case 0x01:
        case 0x11:
            key_available(m, regs);
            return;
        case 0x02:
            regs.set_al(m.mem.read8(layout::bios_data_segment, bda_shift_flags));
            return;
        case 0x05:
            regs.set_al(store_key(m, regs.cx) ? 0 : 1);
            return;
        case 0x12:
            regs.set_al(m.mem.read8(layout::bios_data_segment, bda_shift_flags));
            regs.set_ah(m.mem.read8(layout::bios_data_segment, bda_shift_flags_extended));
            return;
        default:
            return;
    }
}

}  // namespace t1400
