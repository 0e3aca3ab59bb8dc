// The arena rules of MS-DOS 3.30, as arena.h states them.
#include "t1400/dos/arena.h"

#include <algorithm>
#include <optional>

#include "t1400/layout.h"

namespace t1400 {

namespace {

segment_t arena_head(const memory& mem) { return mem.read16(layout::dos_data_segment, layout::first_mcb_word); }

std::uint8_t type_of(const memory& mem, segment_t mcb) { return mem.read8(mcb, mcb_type_offset); }
std::uint16_t owner_of(const memory& mem, segment_t mcb) { return mem.read16(mcb, mcb_owner_offset); }
std::uint16_t size_of(const memory& mem, segment_t mcb) { return mem.read16(mcb, mcb_size_offset); }

bool has_signature(const memory& mem, segment_t mcb) {
    const std::uint8_t type = type_of(mem, mcb);
    return type == mcb_more || type == mcb_last;
}

// The header behind the block at `mcb`, unless the block's size runs past FFFFh: DOS's 16-bit
// sum would wrap it around into low memory, where a chain could run in a circle for ever.
// So every header followed lies above the one before, and a walk ends.
std::optional<segment_t> next_mcb(const memory& mem, segment_t mcb) {
    const std::uint32_t next = std::uint32_t{mcb} + size_of(mem, mcb) + 1;
    if (next > 0xFFFF) return std::nullopt;
    return static_cast<segment_t>(next);
}
segment_t data_of(segment_t mcb) { return static_cast<segment_t>(mcb + 1); }

constexpr dos_failure trashed{dos_error::arena_trashed};

// Absorbs every free block directly behind the one at `mcb`, taking over the last one's type
// (so a merged-in 'Z' makes this block the last). The header behind is checked before its
// owner is looked at, so a bad one fails even when it would not be merged. The absorbed
// headers stay in memory as stale bytes.
bool merge_free_successors(memory& mem, segment_t mcb) {
    while (type_of(mem, mcb) != mcb_last) {
        const auto next = next_mcb(mem, mcb);
        if (!next || !has_signature(mem, *next)) return false;
        if (owner_of(mem, *next) != owner_free) return true;
        // A merged size past FFFFh would wrap, and the block would absorb the same ones for ever.
        const std::uint32_t merged = std::uint32_t{size_of(mem, mcb)} + size_of(mem, *next) + 1;
        if (merged > 0xFFFF) return false;
        mem.write16(mcb, mcb_size_offset, static_cast<std::uint16_t>(merged));
        mem.write8(mcb, mcb_type_offset, type_of(mem, *next));
    }
    return true;
}

// Gives the low `paragraphs` of the block to `owner`; the rest, if any, becomes a free block
// right behind it with the block's old type (a remainder of one paragraph is a zero-size block).
segment_t take_low_end(memory& mem, segment_t mcb, std::uint16_t paragraphs, std::uint16_t owner) {
    const std::uint16_t old_size = size_of(mem, mcb);
    if (old_size != paragraphs) {
        const auto rest = static_cast<segment_t>(mcb + paragraphs + 1);
        write_mcb(mem, rest, type_of(mem, mcb), owner_free, static_cast<std::uint16_t>(old_size - paragraphs - 1));
        mem.write8(mcb, mcb_type_offset, mcb_more);
        mem.write16(mcb, mcb_size_offset, paragraphs);
    }
    set_mcb_owner(mem, mcb, owner);
    return mcb;
}

// Gives the high `paragraphs` of the block to `owner` under a new header; the original header
// stays in place as the free low part.
segment_t take_high_end(memory& mem, segment_t mcb, std::uint16_t paragraphs, std::uint16_t owner) {
    const std::uint16_t old_size = size_of(mem, mcb);
    if (old_size == paragraphs) return take_low_end(mem, mcb, paragraphs, owner);
    const auto high = static_cast<segment_t>(mcb + (old_size - paragraphs));
    write_mcb(mem, high, type_of(mem, mcb), owner, paragraphs);
    write_mcb(mem, mcb, mcb_more, owner_free, static_cast<std::uint16_t>(old_size - paragraphs - 1));
    return high;
}

}  // namespace

void write_mcb(memory& mem, segment_t mcb, std::uint8_t type, std::uint16_t owner, std::uint16_t size) {
    mem.write8(mcb, mcb_type_offset, type);
    mem.write16(mcb, mcb_owner_offset, owner);
    mem.write16(mcb, mcb_size_offset, size);
}

dos_result<segment_t> arena_allocate(memory& mem, std::uint16_t paragraphs, std::uint8_t strategy,
                                     std::uint16_t owner) {
    std::optional<segment_t> first, best, last;
    std::uint16_t best_size = 0;
    std::uint16_t largest = 0;
    // No early exit for a first fit: the whole chain is checked and merged on every call.
    for (std::optional<segment_t> at = arena_head(mem);; at = next_mcb(mem, *at)) {
        if (!at || !has_signature(mem, *at)) return trashed;
        const segment_t mcb = *at;
        if (owner_of(mem, mcb) == owner_free) {
            if (!merge_free_successors(mem, mcb)) return trashed;
            const std::uint16_t size = size_of(mem, mcb);
            largest = std::max(largest, size);
            if (size >= paragraphs) {
                if (!first) first = mcb;
                if (!best || best_size > size) {
                    best = mcb;
                    best_size = size;
                }
                last = mcb;
            }
        }
        if (type_of(mem, mcb) == mcb_last) break;
    }
    if (!last) return dos_failure{dos_error::not_enough_memory, largest};
    if (strategy == strategy_first_fit) return data_of(take_low_end(mem, *first, paragraphs, owner));
    if (strategy == strategy_best_fit) return data_of(take_low_end(mem, *best, paragraphs, owner));
    return data_of(take_high_end(mem, *last, paragraphs, owner));
}

dos_result<segment_t> arena_free(memory& mem, segment_t block) {
    const segment_t mcb = mcb_of(block);
    if (!has_signature(mem, mcb)) return dos_failure{dos_error::invalid_block};
    set_mcb_owner(mem, mcb, owner_free);
    return mcb;
}

dos_result<segment_t> arena_resize(memory& mem, segment_t block, std::uint16_t paragraphs, std::uint16_t owner) {
    const segment_t mcb = mcb_of(block);
    // Merging comes first, for a shrink too; a failed grow keeps what it merged.
    if (!has_signature(mem, mcb) || !merge_free_successors(mem, mcb)) return trashed;
    const std::uint16_t merged_size = size_of(mem, mcb);
    if (paragraphs > merged_size) return dos_failure{dos_error::not_enough_memory, merged_size};
    take_low_end(mem, mcb, paragraphs, owner);
    return block;
}

void arena_release_owner(memory& mem, std::uint16_t owner) {
    // Exit changes owners only, never the chain's shape, so the chain can be read first. The
    // block whose size breaks the chain is reached all the same.
    const arena_listing chain = arena_blocks(mem);
    for (const mcb_info& block : chain.blocks) {
        if (block.owner == owner) set_mcb_owner(mem, block.segment, owner_free);
    }
    if (chain.end == chain_end::past_ffffh && owner_of(mem, chain.stopped_at) == owner)
        set_mcb_owner(mem, chain.stopped_at, owner_free);
}

arena_listing arena_blocks(const memory& mem) { return arena_blocks_from(mem, arena_head(mem)); }

std::optional<segment_t> arena_damage(const memory& mem) {
    const arena_listing chain = arena_blocks(mem);
    if (chain.end != chain_end::last_block) return chain.stopped_at;
    const mcb_info& last = chain.blocks.back();
    const std::uint32_t end = std::uint32_t{last.segment} + last.size + 1;
    if (end == mem.conventional_end() || end == upper_ram_end) return std::nullopt;
    return last.segment;
}

std::optional<segment_t> bridge_into_upper_ram(const arena_listing& dos_chain) {
    for (std::size_t i = 1; i < dos_chain.blocks.size(); ++i)
        if (dos_chain.blocks[i].segment == upper_ram_segment) return dos_chain.blocks[i - 1].segment;
    return std::nullopt;
}

arena_listing upper_chain_apart(const memory& mem, const arena_listing& dos_chain) {
    if (!upper_arena_set_up(mem) || bridge_into_upper_ram(dos_chain)) return {};
    return arena_blocks_from(mem, upper_ram_segment);
}

mcb_info read_mcb(const memory& mem, segment_t mcb) {
    return {mcb, type_of(mem, mcb), owner_of(mem, mcb), size_of(mem, mcb)};
}

void set_mcb_owner(memory& mem, segment_t mcb, std::uint16_t owner) { mem.write16(mcb, mcb_owner_offset, owner); }

bool upper_arena_set_up(const memory& mem) {
    const std::uint8_t type = mem.read8(upper_ram_segment, mcb_type_offset);
    return type == mcb_more || type == mcb_last;
}

arena_listing arena_blocks_from(const memory& mem, segment_t first) {
    arena_listing listing;
    for (segment_t mcb = first;;) {
        if (!has_signature(mem, mcb)) {
            listing.end = chain_end::bad_signature;
            listing.stopped_at = mcb;
            return listing;
        }
        const auto next = next_mcb(mem, mcb);
        if (type_of(mem, mcb) == mcb_more && !next) {
            listing.end = chain_end::past_ffffh;
            listing.stopped_at = mcb;
            return listing;
        }
        listing.blocks.push_back(read_mcb(mem, mcb));
        if (type_of(mem, mcb) == mcb_last) return listing;
        mcb = *next;
    }
}

}  // namespace t1400
