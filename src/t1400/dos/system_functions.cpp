// Vectors, version, PSP, verify flag, list of lists.
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/functions.h"

namespace t1400 {

namespace {

void set_vector(machine& m, cpu_regs& r) {
    const auto at = static_cast<offset_t>(4 * r.al());
    m.mem.write16(0, at, r.dx);
    m.mem.write16(0, static_cast<offset_t>(at + 2), r.ds);
}

void get_vector(machine& m, cpu_regs& r) {
    const auto at = static_cast<offset_t>(4 * r.al());
    r.bx = m.mem.read16(0, at);
    r.es = m.mem.read16(0, static_cast<offset_t>(at + 2));
}

void get_version(machine&, cpu_regs& r) {
    r.ax = 0x1E03;  // 3.30
    r.bx = 0x0000;  // OEM 0: IBM-compatible
    r.cx = 0x0000;
}

void set_psp(machine& m, cpu_regs& r) { set_current_psp(m, r.bx); }
void get_psp(machine& m, cpu_regs& r) { r.bx = current_psp(m); }

void list_of_lists(machine&, cpu_regs& r) {
    r.es = layout::dos_data_segment;
    r.bx = layout::list_of_lists;
}

void get_verify(machine& m, cpu_regs& r) { r.set_al(m.mem.read8(layout::dos_data_segment, layout::dos_verify_flag)); }
void set_verify(machine& m, cpu_regs& r) {
    m.mem.write8(layout::dos_data_segment, layout::dos_verify_flag, r.al() & 1);
}

}  // namespace

void install_system_functions(dos_function_table& table) {
    table[0x25] = set_vector;
    table[0x2E] = set_verify;
    table[0x30] = get_version;
    table[0x35] = get_vector;
    table[0x50] = set_psp;
    table[0x51] = get_psp;
    table[0x52] = list_of_lists;
    table[0x54] = get_verify;
    table[0x62] = get_psp;
}

}  // namespace t1400
