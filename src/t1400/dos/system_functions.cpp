// Vectors, version, PSP, date and time, list of lists.
#include <chrono>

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

void get_date(machine& m, cpu_regs& r) {
    const clock_reading now = read_machine_clock(m);
    r.cx = static_cast<std::uint16_t>(static_cast<int>(now.date.year()));
    r.set_dh(static_cast<std::uint8_t>(static_cast<unsigned>(now.date.month())));
    r.set_dl(static_cast<std::uint8_t>(static_cast<unsigned>(now.date.day())));
    r.set_al(static_cast<std::uint8_t>(now.weekday.c_encoding()));
}

void get_time(machine& m, cpu_regs& r) {
    const std::chrono::hh_mm_ss time{read_machine_clock(m).time_of_day};
    r.set_ch(static_cast<std::uint8_t>(time.hours().count()));
    r.set_cl(static_cast<std::uint8_t>(time.minutes().count()));
    r.set_dh(static_cast<std::uint8_t>(time.seconds().count()));
    r.set_dl(0);
    r.set_al(0);
}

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
    table[0x2A] = get_date;
    table[0x2C] = get_time;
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
