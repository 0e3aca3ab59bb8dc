// Who issued the interrupt DOS is serving: the CS:IP of the IRET frame on the caller's stack.
#pragma once

#include "t1400/cpu_regs.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

struct far_address {
    segment_t segment = 0;
    offset_t offset = 0;
};

// A frame that returns to the BIOS's return trap was pushed for host code whose INT went
// through a resident hook; that host code's own frame lies right above it.
inline far_address interrupt_caller(const machine& m, const cpu_regs& r) {
    offset_t sp = r.sp;
    for (int frames = 0; frames < 4; ++frames) {
        const far_address at{m.mem.read16(r.ss, static_cast<offset_t>(sp + 2)), m.mem.read16(r.ss, sp)};
        if (at.segment != layout::bios_segment || at.offset != layout::bios_return_trap) return at;
        sp = static_cast<offset_t>(sp + 6);
    }
    return {m.mem.read16(r.ss, static_cast<offset_t>(r.sp + 2)), m.mem.read16(r.ss, r.sp)};
}

}  // namespace t1400
