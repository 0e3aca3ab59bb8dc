// DOS's own state for the programs that watch it: the InDOS count (34h), the last error (59h,
// 5D0Ah) and the swappable data area that holds both (5D06h).
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/errors.h"
#include "t1400/dos/extended_error.h"
#include "t1400/dos/functions.h"

namespace t1400 {

namespace {

void in_dos_address(machine&, cpu_regs& r) {
    r.es = layout::dos_data_segment;
    r.bx = layout::dos_in_dos;
}

void get_extended_error(machine& m, cpu_regs& r) {
    const extended_error error = last_extended_error(m);
    r.ax = error.code;
    r.set_bh(error.error_class);
    r.set_bl(error.action);
    r.set_ch(error.locus);
    r.es = error.pointer_segment;
    r.di = error.pointer_offset;
}

// The parameter list of 5D0Ah: the registers of the error, as 59h is to give them back.
void set_extended_error(machine& m, cpu_regs& r) {
    const auto word = [&](offset_t at) { return m.mem.read16(r.ds, static_cast<offset_t>(r.dx + at)); };
    const std::uint16_t bx = word(0x02);
    record_extended_error(m,
                          extended_error{word(0x00), static_cast<std::uint8_t>(bx >> 8), static_cast<std::uint8_t>(bx),
                                         static_cast<std::uint8_t>(word(0x04) >> 8), word(0x0E), word(0x0A)});
    succeed(r);
}

void swappable_area(machine&, cpu_regs& r) {
    r.ds = layout::dos_data_segment;
    r.si = layout::dos_swappable_area;
    r.cx = layout::dos_swap_in_dos_size;
    r.dx = layout::dos_swap_always_size;
    succeed(r);
}

// The other subfunctions serve networks and SHARE, which this laptop has not.
void server_functions(machine& m, cpu_regs& r) {
    switch (r.al()) {
        case 0x06:
            return swappable_area(m, r);
        case 0x0A:
            return set_extended_error(m, r);
        default:
            return fail(r, dos_error::invalid_function);
    }
}

}  // namespace

void install_dos_state_functions(dos_function_table& table) {
    table[0x34] = in_dos_address;
    table[0x59] = get_extended_error;
    table[0x5D] = server_functions;
}

}  // namespace t1400
