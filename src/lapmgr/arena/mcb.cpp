#include "lapmgr/arena/mcb.h"

#include "lapmgr/arena/arena_walk.h"
#include "lapmgr/dos/dos_services.h"

namespace lapmgr {

mcb_record read_header(run& r, std::uint16_t segment) {
    mcb_record header;
    header.type = peek_byte(r.machine, segment, mcb_type_at);
    header.owner = peek_word(r.machine, segment, mcb_owner_at);
    header.size = peek_word(r.machine, segment, mcb_size_at);
    return header;
}

void write_header(run& r, std::uint16_t segment, const mcb_record& header) {
    poke_byte(r.machine, segment, mcb_type_at, header.type);
    poke_word(r.machine, segment, mcb_owner_at, header.owner);
    poke_word(r.machine, segment, mcb_size_at, header.size);
}

void read_mcb(run& r, std::uint16_t segment) { r.current_mcb = read_header(r, segment); }

std::uint16_t first_mcb(run& r) {
    r.dos_regs.ax = 0x5200;
    dos_call_seg(r);
    std::uint16_t segment = r.dos_sregs.es;
    std::uint16_t offset = r.dos_regs.bx;
    // The same address one paragraph lower, so that offset - 2 cannot wrap below 0.
    if (offset < 16) {
        segment = static_cast<std::uint16_t>(segment - 1);
        offset = static_cast<std::uint16_t>(offset + 16);
    }
    return peek_word(r.machine, segment, static_cast<std::uint16_t>(offset - 2));
}

void last_low_mcb(run& r) {
    arena_walk walk = begin_walk(r, first_mcb(r));
    while (next_block(r, walk)) {
    }
}

}  // namespace lapmgr
