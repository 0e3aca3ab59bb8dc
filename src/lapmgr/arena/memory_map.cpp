#include "lapmgr/arena/memory_map.h"

#include "lapmgr/arena/arena_walk.h"
#include "lapmgr/arena/mcb.h"
#include "lapmgr/arena/owner.h"
#include "lapmgr/arena/vectors.h"
#include "lapmgr/dos/dos_services.h"
#include "lapmgr/shell/upper_case.h"

namespace lapmgr {

namespace {

// The first line of a block has room for six vector numbers, each continuation line for seven.
constexpr int vectors_per_line = 6;

// A vector belongs to the block whose window holds the paragraph after the handler's own: the
// windows of consecutive blocks then join, and a vector shows on one line at most.
void list_hooked_vectors(run& r, std::uint16_t block, std::uint16_t size) {
    const auto window_end = static_cast<std::uint16_t>(block + size);
    int vectors_on_line = 0;
    for (unsigned v = 0; v <= 0xFF; ++v) {
        const far_address handler = get_vector(r, static_cast<std::uint8_t>(v));
        const auto hook = static_cast<std::uint16_t>((handler.offset >> 4) + handler.segment + 1);
        if (hook < block || hook > window_end) continue;
        if (++vectors_on_line > vectors_per_line) {
            vectors_on_line = 0;
            out_printf(r.machine, "\n                                                        ");
        }
        out_printf(r.machine, "%3.2X", v);
    }
}

}  // namespace

void show_arena(run& r, std::uint16_t first_segment) {
    out_printf(r.machine, "  MCB   Size  Owner                Command line         Interrupts\n");
    out_printf(r.machine, "  --- ------- -------------------- -------------------- ----------------------\n");
    std::uint16_t available_paragraphs = 0;
    const std::uint16_t own_psp = current_psp(r);

    owner_texts texts;
    arena_walk walk = begin_walk(r, first_segment);
    while (next_block(r, walk)) {
        const mcb_record block = r.current_mcb;
        // LAPMGR's own blocks are freed when it ends, so they count as available, MCB and all.
        std::uint16_t available = 0;
        if (block.owner == own_psp) available = static_cast<std::uint16_t>(block.size + 1);
        if (block.owner == owner_free) available = block.size;
        available_paragraphs = static_cast<std::uint16_t>(available_paragraphs + available);

        describe_owner(r, block.owner, texts);
        upper_case_ascii(texts.command_line.data());
        out_printf(r.machine, "%5.4X %7ld %-20s %-20s ", unsigned{walk.block},
                   static_cast<long>(std::int32_t{block.size} * 16), texts.owner_name.data(),
                   texts.command_line.data());
        if (block.owner != owner_free) list_hooked_vectors(r, walk.block, block.size);
        out_printf(r.machine, "\n");
    }
    out_printf(r.machine, "\n   Total available memory %ld bytes\n\n",
               static_cast<long>(std::int32_t{available_paragraphs} * 16));
}

void show_memory_map(run& r) {
    const std::uint16_t low_arena = first_mcb(r);
    out_printf(r.machine, "                        Memory Map (Main 640K)\n\n");
    show_arena(r, low_arena);
    out_printf(r.machine, "                       Memory Map (Upper 128K)\n\n");
    if (peek_byte(r.machine, upper_arena_segment, mcb_type_at) == mcb_more) {
        show_arena(r, upper_arena_segment);
    } else {
        out_printf(r.machine, "    No TSR's loaded into upper 128K\n");
    }
}

}  // namespace lapmgr
