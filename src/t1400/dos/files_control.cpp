// Control of handles and drives: 44h's subfunctions, locking (5Ch), the size of a process's
// handle table (67h) and commit (68h).
#include <algorithm>

#include "t1400/dos/arena.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/files.h"
#include "t1400/dos/psp.h"
#include "t1400/drives/drive.h"

namespace t1400::file_functions {

namespace {

constexpr offset_t sharing_retry_count = layout::list_of_lists - 0x0C;
constexpr offset_t sharing_retry_delay = layout::list_of_lists - 0x0A;
constexpr std::uint16_t removable_media = 0x0000;
constexpr std::uint16_t fixed_media = 0x0001;

// 44h on a drive (BL: 0 the current one, 1 A:): 08h whether its disk can be taken out (the
// diskettes of A: and B: can, C: cannot), 09h its device attributes (local: no remote bit), 0Eh and 0Fh its
// letters (one each).
void drive_io_control(machine& m, cpu_regs& r) {
    const std::uint8_t number = r.bl() == 0 ? current_drive(m) : static_cast<std::uint8_t>(r.bl() - 1);
    if (!drive_by_number(m, number)) return fail(r, dos_error::invalid_drive);
    switch (r.al()) {
        case 0x08:
            r.ax = number == drive_c ? fixed_media : removable_media;
            break;
        case 0x09:
            r.dx = 0;
            break;
        default:
            r.set_al(0);
            break;
    }
    succeed(r);
}

// The job file table's segment when a block of 67h holds it: at offset 0, away from the PSP.
segment_t table_block(const machine& m, segment_t psp) {
    return m.mem.read16(psp, static_cast<offset_t>(psp::handle_table + 2));
}

}  // namespace

// What this laptop's drivers do not take (control data to or from a device, generic IOCTL) is
// invalid function, as from a driver without IOCTL support. 0Bh keeps the sharing retries.
void io_control(machine& m, cpu_regs& r) {
    switch (r.al()) {
        case 0x00:
        case 0x01:
        case 0x06:
        case 0x07:
        case 0x0A:
            return handle_io_control(m, r);
        case 0x08:
        case 0x09:
        case 0x0E:
        case 0x0F:
            return drive_io_control(m, r);
        case 0x0B:
            m.mem.write16(layout::dos_data_segment, sharing_retry_count, r.dx);
            m.mem.write16(layout::dos_data_segment, sharing_retry_delay, r.cx);
            return succeed(r);
        default:
            return fail(r, dos_error::invalid_function);
    }
}

// Locking belongs to SHARE, which this laptop does not load: DOS without it refuses the call.
void lock_region(machine&, cpu_regs& r) { fail(r, dos_error::invalid_function); }

// BX handles: more than 20 take a new block of the arena (never the old one, even to shrink),
// 20 or fewer bring the table back into the PSP. Handles that would be dropped while open give
// error 4, a block the arena cannot give error 8.
void set_handle_count(machine& m, cpu_regs& r) {
    const segment_t psp = current_psp(m);
    const std::uint16_t count = handle_count(m, psp);
    if (r.bx <= jft_size && count <= jft_size) return succeed(r);
    const std::uint16_t wanted = std::max<std::uint16_t>(r.bx, jft_size);
    for (std::uint16_t h = wanted; h < count; ++h)
        if (entry_of_handle(m, psp, h)) return fail(r, dos_error::no_handles);
    const bool to_psp = wanted == jft_size;
    segment_t segment = psp;
    if (!to_psp) {
        const auto block =
            arena_allocate(m.mem, static_cast<std::uint16_t>((wanted + 15u) / 16u), allocation_strategy(m), psp);
        if (!block.ok()) return fail(r, block.error());
        segment = *block;
    }
    const offset_t table = to_psp ? psp_jft : 0;
    const linear_t old_table = to_linear(m.mem.read16(psp, static_cast<offset_t>(psp::handle_table + 2)),
                                         m.mem.read16(psp, psp::handle_table));
    for (std::uint16_t h = 0; h < wanted; ++h)
        m.mem.write8(segment, static_cast<offset_t>(table + h), h < count ? m.mem.read8(old_table + h) : jft_unused);
    if (count > jft_size) static_cast<void>(arena_free(m.mem, table_block(m, psp)));
    m.mem.write16(psp, psp::handle_count, wanted);
    m.mem.write16(psp, psp::handle_table, table);
    m.mem.write16(psp, static_cast<offset_t>(psp::handle_table + 2), segment);
    succeed(r);
}

void commit_file(machine& m, cpu_regs& r) {
    const auto entry = entry_of_handle(m, current_psp(m), r.bx);
    if (!entry) return fail(r, dos_error::invalid_handle);
    if (const auto committed = commit_entry(m, *entry); !committed.ok()) return fail(r, committed.error());
    succeed(r);
}

}  // namespace t1400::file_functions
