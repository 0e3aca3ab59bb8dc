#include "t1400/dos/psp.h"

#include <algorithm>

#include "t1400/dos/handles.h"
#include "t1400/machine.h"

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

void build_child_psp(machine& m, segment_t psp, segment_t parent, std::uint16_t paragraphs) {
    for (offset_t i = 0; i < psp::size; ++i) m.mem.write8(psp, i, m.mem.read8(parent, i));
    write_fixed_psp_fields(m.mem, psp);
    m.mem.write16(psp, psp::memory_top, static_cast<std::uint16_t>(psp + paragraphs));
    const auto call_size = static_cast<std::uint16_t>(std::min<std::uint16_t>(paragraphs, 0x0FFF) - 0x10);
    m.mem.write8(psp, psp::call5, 0x9A);
    m.mem.write16(psp, psp::call5 + 1, static_cast<std::uint16_t>(call_size * 16));
    m.mem.write16(psp, psp::call5 + 3, static_cast<std::uint16_t>(0x0C - call_size));
    for (offset_t i = 0; i < 12; ++i)
        m.mem.write8(psp, static_cast<offset_t>(psp::saved_vectors + i),
                     m.mem.read8(0, static_cast<offset_t>(saved_vectors_in_table + i)));
    m.mem.write16(psp, psp::parent, parent);
    for (std::uint16_t h = 0; h < jft_size; ++h) {
        m.mem.write8(psp, static_cast<offset_t>(psp_jft + h), jft_unused);
        const auto entry = entry_of_handle(m, parent, h);
        if (entry && inherited(m, *entry)) set_handle(m, psp, h, *entry);
    }
}

void write_blank_fcb(memory& mem, segment_t segment, offset_t at) {
    mem.write8(segment, at, 0);
    for (offset_t i = 1; i < 12; ++i) mem.write8(segment, static_cast<offset_t>(at + i), ' ');
    for (offset_t i = 12; i < 16; ++i) mem.write8(segment, static_cast<offset_t>(at + i), 0);
}

}  // namespace t1400
