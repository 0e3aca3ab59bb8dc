#include "t1400/views/memory_views.h"

#include <cstdio>
#include <optional>

#include "t1400/dos/arena.h"
#include "t1400/dos/owner_name.h"
#include "t1400/formatted.h"
#include "t1400/layout.h"
#include "t1400/views/cp437.h"

namespace t1400 {

namespace {

std::string chain_text(const memory& mem, const arena_listing& listing) {
    std::string text = "  MCB  Type Owner  Size  Owner's name\n";
    for (const mcb_info& block : listing.blocks)
        text += formatted(" %04X   %c   %04X  %04X  ", block.segment, block.type, block.owner, block.size) +
                owner_name(mem, block.owner) + "\n";
    const std::string after = listing.blocks.empty()
                                  ? std::string("at its start")
                                  : formatted("after the block at %04X", listing.blocks.back().segment);
    if (listing.end == chain_end::bad_signature)
        text += formatted("chain broken at %04X (", listing.stopped_at) + after +
                formatted("): type byte %02Xh, neither 'M' nor 'Z'\n", read_mcb(mem, listing.stopped_at).type);
    if (listing.end == chain_end::past_ffffh)
        text += formatted("chain broken at %04X (", listing.stopped_at) + after +
                formatted("): an 'M' block of %04X paragraphs, running past FFFFh\n",
                          read_mcb(mem, listing.stopped_at).size);
    return text;
}

// The block of the chain whose paragraphs, header included, hold `address`.
std::optional<mcb_info> block_holding(const arena_listing& listing, linear_t address) {
    for (const mcb_info& block : listing.blocks) {
        const linear_t start = to_linear(block.segment, 0);
        if (address >= start && address < start + 16 * (linear_t{block.size} + 1)) return block;
    }
    return std::nullopt;
}

std::string holder(const memory& mem, const arena_listing& dos_chain, const arena_listing& upper_chain,
                   linear_t address) {
    const auto in_block = [&](const mcb_info& block, const char* chain) {
        return formatted("block %04X of %s, owner %04X ", block.segment, chain, block.owner) +
               owner_name(mem, block.owner);
    };
    if (const auto block = block_holding(dos_chain, address)) return in_block(*block, "DOS's arena");
    if (const auto block = block_holding(upper_chain, address)) return in_block(*block, "the upper 128K");
    const segment_t first_mcb = mem.read16(layout::dos_data_segment, layout::first_mcb_word);
    switch (mem.region_at(address)) {
        case region::ram:
            if (address < to_linear(layout::bios_data_segment, 0x100)) return "the vector table and BIOS data";
            return address < to_linear(first_mcb, 0) ? "DOS" : "conventional memory outside every block";
        case region::video:
            return "video memory";
        case region::upper_ram:
            return "the upper 128K, outside every block";
        case region::rom:
            return "BIOS ROM";
        case region::none:
            break;
    }
    return "no memory";
}

}  // namespace

std::string blocks_text(const memory& mem) {
    const arena_listing dos_chain = arena_blocks(mem);
    std::string text = "DOS's arena (sizes in paragraphs)\n" + chain_text(mem, dos_chain);
    if (!upper_arena_set_up(mem)) return text;
    if (const auto bridge = bridge_into_upper_ram(dos_chain))
        return text + formatted("the bridge at %04Xh joins the upper 128K to DOS's arena\n", *bridge);
    return text + "\nUpper 128K\n" + chain_text(mem, arena_blocks_from(mem, upper_ram_segment));
}

std::string vectors_text(const memory& mem, std::uint8_t first, std::uint8_t last) {
    const arena_listing dos_chain = arena_blocks(mem);
    const arena_listing upper_chain = upper_chain_apart(mem, dos_chain);
    std::string text = "Vector  Handler    Held by\n";
    for (unsigned vector = first; vector <= last; ++vector) {
        const offset_t offset = mem.read16(0, static_cast<offset_t>(4 * vector));
        const segment_t segment = mem.read16(0, static_cast<offset_t>(4 * vector + 2));
        text += formatted("  %02X    %04X:%04X  ", vector, segment, offset) +
                holder(mem, dos_chain, upper_chain, to_linear(segment, offset)) + "\n";
    }
    return text;
}

std::string handler_holder(const memory& mem, linear_t address) {
    const arena_listing dos_chain = arena_blocks(mem);
    const arena_listing upper_chain = upper_chain_apart(mem, dos_chain);
    return holder(mem, dos_chain, upper_chain, address);
}

std::string peek_text(const memory& mem, segment_t segment, offset_t offset, std::uint32_t length) {
    std::string text;
    for (std::uint32_t row = 0; row < length; row += 16) {
        const auto row_offset = static_cast<offset_t>(offset + row);
        std::string hex;
        std::string glyphs;
        for (std::uint32_t column = 0; column < 16; ++column) {
            if (row + column >= length) {
                hex += "   ";
                continue;
            }
            const std::uint8_t byte = mem.read8(segment, static_cast<offset_t>(row_offset + column));
            hex += formatted(column == 8 ? "-%02X" : " %02X", byte);
            glyphs += cp437_glyph(byte);
        }
        text += formatted("%04X:%04X ", segment, row_offset) + hex + "  " + glyphs + "\n";
    }
    return text;
}

}  // namespace t1400
