#include "t1400/dos/psp.h"

#include "t1400/dos/handles.h"

namespace t1400 {

namespace {
constexpr offset_t previous_psp = 0x38;  // dword, FFFF:FFFF
constexpr offset_t dos_entry = 0x50;     // INT 21h, RETF
}  // namespace

void write_fixed_psp_fields(memory& mem, segment_t psp) {
    mem.write8(psp, psp::int20, 0xCD);
    mem.write8(psp, psp::int20 + 1, 0x20);
    mem.write16(psp, psp::handle_count, jft_size);
    mem.write16(psp, psp::handle_table, psp_jft);
    mem.write16(psp, psp::handle_table + 2, psp);
    mem.write16(psp, previous_psp, 0xFFFF);
    mem.write16(psp, previous_psp + 2, 0xFFFF);
    mem.write8(psp, dos_entry, 0xCD);
    mem.write8(psp, dos_entry + 1, 0x21);
    mem.write8(psp, dos_entry + 2, 0xCB);
}

void write_blank_fcb(memory& mem, segment_t segment, offset_t at) {
    mem.write8(segment, at, 0);
    for (offset_t i = 1; i < 12; ++i) mem.write8(segment, static_cast<offset_t>(at + i), ' ');
    for (offset_t i = 12; i < 16; ++i) mem.write8(segment, static_cast<offset_t>(at + i), 0);
}

}  // namespace t1400
