// INT 21h 48h, 49h, 4Ah and 58h: the arena operations on the caller's registers.
#include "t1400/dos/arena.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/functions.h"

namespace t1400 {

namespace {

// Success goes out through DOS's common exit, which copies its internal AX to the caller.
void return_result(cpu_regs& r, const dos_result<segment_t>& result) {
    if (result.ok()) {
        r.ax = *result;
        succeed(r);
        return;
    }
    fail(r, result.error());
    if (result.error() == dos_error::not_enough_memory) r.bx = result.failure().largest;
}

}  // namespace

void dos_allocate(memory& mem, cpu_regs& r) {
    return_result(r, arena_allocate(mem, r.bx, allocation_strategy(mem), current_psp(mem)));
}

void dos_free(memory& mem, cpu_regs& r) { return_result(r, arena_free(mem, r.es)); }

void dos_resize(memory& mem, cpu_regs& r) { return_result(r, arena_resize(mem, r.es, r.bx, current_psp(mem))); }

void dos_allocation_strategy(memory& mem, cpu_regs& r) {
    switch (r.al()) {
        case 0x00:
            r.ax = allocation_strategy(mem);
            succeed(r);
            return;
        case 0x01:
            // Any byte is taken: 3.30 knows no invalid strategy, and BH is ignored.
            mem.write8(layout::dos_data_segment, layout::dos_strategy, r.bl());
            succeed(r);
            return;
        default:
            fail(r, dos_error::invalid_function);
    }
}

void install_memory_functions(dos_function_table& table) {
    table[0x48] = [](machine& m, cpu_regs& r) { dos_allocate(m.mem, r); };
    table[0x49] = [](machine& m, cpu_regs& r) { dos_free(m.mem, r); };
    table[0x4A] = [](machine& m, cpu_regs& r) { dos_resize(m.mem, r); };
    table[0x58] = [](machine& m, cpu_regs& r) { dos_allocation_strategy(m.mem, r); };
}

}  // namespace t1400
