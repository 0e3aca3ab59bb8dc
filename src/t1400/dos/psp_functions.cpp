// PSPs made without exec: 26h, the old copy of a PSP, and 55h, a child's PSP.
#include "t1400/dos/caller.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/functions.h"
#include "t1400/dos/psp.h"

namespace t1400 {

namespace {

// 26h copies the PSP at the caller's CS, as DOS 2 did, with vectors 22h-24h from the vector
// table; it shares the handles without counting them and keeps the current PSP.
void create_psp(machine& m, cpu_regs& r) {
    const segment_t source = interrupt_caller(m, r).segment;
    for (offset_t i = 0; i < psp::size; ++i) m.mem.write8(r.dx, i, m.mem.read8(source, i));
    for (offset_t i = 0; i < 12; ++i)
        m.mem.write8(r.dx, static_cast<offset_t>(psp::saved_vectors + i),
                     m.mem.read8(0, static_cast<offset_t>(saved_vectors_in_table + i)));
}

// 55h: DX = the new PSP, SI = the segment past its memory; it becomes the current PSP.
void create_child_psp(machine& m, cpu_regs& r) {
    build_child_psp(m, r.dx, current_psp(m), static_cast<std::uint16_t>(r.si - r.dx));
    m.mem.write16(r.dx, psp::memory_top, r.si);
    set_current_psp(m, r.dx);
}

}  // namespace

void install_psp_functions(dos_function_table& table) {
    table[0x26] = create_psp;
    table[0x55] = create_child_psp;
}

}  // namespace t1400
