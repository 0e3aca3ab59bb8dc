// DOS's own variables, kept in its data segment as the real DOS keeps them. The memory-only
// forms serve the arena functions, which work on memory alone.
#pragma once

#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

// The process DOS calls current (set by exec and 50h), not the caller's CS.
inline segment_t current_psp(const memory& mem) {
    return mem.read16(layout::dos_data_segment, layout::dos_current_psp);
}
inline segment_t current_psp(const machine& m) { return current_psp(m.mem); }
inline void set_current_psp(machine& m, segment_t psp) {
    m.mem.write16(layout::dos_data_segment, layout::dos_current_psp, psp);
}
inline std::uint8_t allocation_strategy(const memory& mem) {
    return mem.read8(layout::dos_data_segment, layout::dos_strategy);
}
inline std::uint8_t allocation_strategy(const machine& m) { return allocation_strategy(m.mem); }
inline std::uint8_t current_drive(const machine& m) {
    return m.mem.read8(layout::dos_data_segment, layout::dos_current_drive);
}

// The disk transfer address: set by 1Ah, and by exec to the new PSP's tail.
inline segment_t current_dta_segment(const machine& m) {
    return m.mem.read16(layout::dos_data_segment, static_cast<offset_t>(layout::dos_dta + 2));
}
inline offset_t current_dta_offset(const machine& m) { return m.mem.read16(layout::dos_data_segment, layout::dos_dta); }
inline void set_current_dta(machine& m, segment_t segment, offset_t offset) {
    m.mem.write16(layout::dos_data_segment, layout::dos_dta, offset);
    m.mem.write16(layout::dos_data_segment, static_cast<offset_t>(layout::dos_dta + 2), segment);
}

// The InDOS count: INT 21h calls in progress, for resident programs that must not enter DOS
// while it is busy; and beside it the flag that says DOS is in its critical error handler.
inline std::uint8_t in_dos(const machine& m) { return m.mem.read8(layout::dos_data_segment, layout::dos_in_dos); }
inline void set_in_dos(machine& m, std::uint8_t count) {
    m.mem.write8(layout::dos_data_segment, layout::dos_in_dos, count);
}
inline std::uint8_t critical_error_flag(const machine& m) {
    return m.mem.read8(layout::dos_data_segment, layout::dos_critical_error_flag);
}
inline void set_critical_error_flag(machine& m, std::uint8_t value) {
    m.mem.write8(layout::dos_data_segment, layout::dos_critical_error_flag, value);
}

}  // namespace t1400
