// DOS's own variables, kept in its data segment as the real DOS keeps them.
#pragma once

#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

inline segment_t current_psp(const machine& m) {
    return m.mem.read16(layout::dos_data_segment, layout::dos_current_psp);
}
inline void set_current_psp(machine& m, segment_t psp) {
    m.mem.write16(layout::dos_data_segment, layout::dos_current_psp, psp);
}
inline std::uint8_t allocation_strategy(const machine& m) {
    return m.mem.read8(layout::dos_data_segment, layout::dos_strategy);
}
inline segment_t first_mcb(const machine& m) {
    return m.mem.read16(layout::dos_data_segment, layout::first_mcb_word);
}
inline std::uint8_t current_drive(const machine& m) {
    return m.mem.read8(layout::dos_data_segment, layout::dos_current_drive);
}

}  // namespace t1400
