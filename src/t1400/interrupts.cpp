// Interrupts: the vector table's entry points and the host services behind them.
#include <algorithm>

#include "t1400/bios/clock.h"
#include "t1400/bios/keyboard.h"
#include "t1400/bios/printer.h"
#include "t1400/bios/serial.h"
#include "t1400/bios/standby.h"
#include "t1400/bios/timer.h"
#include "t1400/bios/video.h"
#include "t1400/cpu/cpu.h"
#include "t1400/dos/critical_error.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/functions.h"
#include "t1400/dos/process.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/trace.h"

namespace t1400 {

namespace {

std::uint16_t read_vector_segment(const machine& m, std::uint8_t v) {
    return m.mem.read16(0, static_cast<offset_t>(4 * v + 2));
}
std::uint16_t read_vector_offset(const machine& m, std::uint8_t v) {
    return m.mem.read16(0, static_cast<offset_t>(4 * v));
}

bool is_shell_vector(std::uint8_t v) {
    return std::ranges::find(layout::shell_vectors, v) != layout::shell_vectors.end();
}
bool is_dos_vector(std::uint8_t v) { return v == 0x00 || (v >= 0x20 && v <= 0x3F && v != 0x30 && v != 0x31); }

void serve_bios_misc(machine& m, std::uint8_t vector, cpu_regs& r) {
    switch (vector) {
        case 0x11:
            r.ax = m.mem.read16(layout::bios_data_segment, layout::bda_equipment);
            return;
        case 0x12:
            r.ax = m.mem.read16(layout::bios_data_segment, layout::bda_memory_kb);
            return;
        case 0x13:
            r.set_ah(0x01);
            r.set_carry(true);
            return;  // no disk service for programs
        case 0x15:
            r.set_ah(0x86);
            r.set_carry(true);
            return;  // no cassette or AT services
        default:
            return;  // dummy handler: IRET
    }
}

void serve_dos_misc(machine& m, std::uint8_t vector, cpu_regs& r) {
    switch (vector) {
        case 0x25:
        case 0x26:
            fail(r, 0x0802);
            return;  // absolute disk access: sector not found
        case 0x29: {
            // DOS's fast console output: the BIOS's teletype, through the vector table.
            cpu_regs teletype = r;
            teletype.ax = static_cast<std::uint16_t>(0x0E00 | r.al());
            teletype.bx = 0x0007;
            raise_interrupt(m, 0x10, teletype);
            return;
        }
        case 0x2F:
            // The multiplex chain's end: DOS answers its own installation check; for every other
            // number an installation check (AL = 00h) comes back as it went, "not installed".
            if (r.ax == 0x1200) r.set_al(0xFF);
            return;
        default:
            return;
    }
}

void serve_shell(machine& m, std::uint8_t vector, cpu_regs& r) {
    switch (vector) {
        case 0x23:
            r.set_carry(true);
            return;  // Ctrl-C: abort the program
        case 0x24:
            shell_critical_error_handler(m, r);
            return;
        default:
            return;
    }
}

}  // namespace

bool is_entry_point(std::uint8_t vector, std::uint16_t segment, std::uint16_t offset) {
    if (is_shell_vector(vector)) return segment == layout::boot_shell_psp && offset == layout::shell_stub(vector);
    if (is_dos_vector(vector)) return segment == layout::dos_code_segment && offset == layout::dos_stub(vector);
    return segment == layout::bios_segment && offset == layout::bios_stub(vector);
}

void serve_entry_point(machine& m, std::uint8_t vector, cpu_regs& regs) {
    switch (vector) {
        case 0x00:
            abort_current_program(m, "divide overflow");
            return;
        case 0x05:
            bios_print_screen(m, regs);
            return;
        case 0x08:
            bios_timer_tick(m, regs);
            return;
        case 0x09:
            bios_int09(m, regs);
            return;
        case 0x10: {
            traced_call traced(m, "int 10h", regs);
            bios_int10(m, regs);
            traced.returned(regs);
            return;
        }
        case 0x14:
            bios_int14(m, regs);
            return;
        case 0x16:
            bios_int16(m, regs);
            return;
        case 0x17:
            bios_int17(m, regs);
            return;
        case 0x1A:
            bios_int1a(m, regs);
            return;
        case 0x1B:
            bios_ctrl_break(m);
            dos_ctrl_break(m, regs);
            return;
        case 0x20:
            dos_int20(m, regs);
            return;
        case 0x21:
            dos_int21(m, regs);
            return;
        case 0x27:
            dos_int27(m, regs);
            return;
        default:
            break;
    }
    if (is_shell_vector(vector)) return serve_shell(m, vector, regs);
    if (is_dos_vector(vector)) return serve_dos_misc(m, vector, regs);
    serve_bios_misc(m, vector, regs);
}

bool raise_interrupt(machine& m, std::uint8_t vector, cpu_regs& regs) {
    if (is_entry_point(vector, read_vector_segment(m, vector), read_vector_offset(m, vector))) {
        serve_entry_point(m, vector, regs);
        return true;
    }
    const run_outcome::reason why = cpu_call_interrupt(m, vector, regs).why;
    return why == run_outcome::reason::returned || why == run_outcome::reason::ended;
}

void set_interrupts_enabled(machine& m, bool enabled) {
    const bool coming_on = enabled && !m.interrupts_enabled;
    m.interrupts_enabled = enabled;
    if (coming_on) bios_check_standby_request(m);
}

}  // namespace t1400
