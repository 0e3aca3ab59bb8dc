#include "t1400/views/machine_diff.h"

#include <algorithm>
#include <map>

#include "t1400/dos/owner_name.h"
#include "t1400/formatted.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/views/cp437.h"
#include "t1400/views/memory_views.h"

namespace t1400 {

namespace {

std::string what_changed(const mcb_info& before, const mcb_info& after) {
    std::vector<std::string> changes;
    if (before.owner != owner_free && after.owner == owner_free)
        changes.push_back("freed");
    else if (before.owner == owner_free && after.owner != owner_free)
        changes.push_back("allocated");
    else if (before.owner != after.owner)
        changes.push_back("owner changed");
    if (before.size != after.size) changes.push_back("resized");
    if (before.type != after.type) changes.push_back(after.type == mcb_last ? "now the last" : "no longer the last");
    std::string text;
    for (const std::string& change : changes) text += (text.empty() ? "" : ", ") + change;
    return text;
}

void diff_chain(const std::string& chain, const memory& before_mem, const arena_listing& before,
                const memory& after_mem, const arena_listing& after, std::vector<block_change>& changes) {
    std::map<segment_t, std::pair<std::optional<mcb_info>, std::optional<mcb_info>>> by_mcb;
    for (const mcb_info& block : before.blocks) by_mcb[block.segment].first = block;
    for (const mcb_info& block : after.blocks) by_mcb[block.segment].second = block;
    for (const auto& [mcb, pair] : by_mcb) {
        const auto& [was, is] = pair;
        block_change change{chain, mcb, "", was, is, "", ""};
        if (was) change.before_owner = owner_name(before_mem, was->owner);
        if (is) change.after_owner = owner_name(after_mem, is->owner);
        if (!was)
            change.change = "added";
        else if (!is)
            change.change = "removed";
        else
            change.change = what_changed(*was, *is);
        if (!change.change.empty()) changes.push_back(change);
    }
}

std::uint32_t vector_at(const memory& mem, unsigned vector) {
    return std::uint32_t{mem.read16(0, static_cast<offset_t>(4 * vector + 2))} << 16 |
           mem.read16(0, static_cast<offset_t>(4 * vector));
}

linear_t linear_of(std::uint32_t far_pointer) {
    return to_linear(static_cast<segment_t>(far_pointer >> 16), static_cast<offset_t>(far_pointer));
}

struct named_field {
    const char* area;
    const char* name;
    segment_t segment;
    offset_t offset;
    unsigned bytes;
};

constexpr named_field named_fields[] = {
    {"BIOS data area", "equipment list", layout::bios_data_segment, layout::bda_equipment, 2},
    {"BIOS data area", "memory size (KB)", layout::bios_data_segment, layout::bda_memory_kb, 2},
    {"BIOS data area", "shift flags", layout::bios_data_segment, layout::bda_shift_flags, 1},
    {"BIOS data area", "extended shift flags", layout::bios_data_segment, layout::bda_shift_flags_extended, 1},
    {"BIOS data area", "keyboard buffer head", layout::bios_data_segment, layout::bda_key_buffer_head, 2},
    {"BIOS data area", "keyboard buffer tail", layout::bios_data_segment, layout::bda_key_buffer_tail, 2},
    {"BIOS data area", "video mode", layout::bios_data_segment, layout::bda_video_mode, 1},
    {"BIOS data area", "screen columns", layout::bios_data_segment, layout::bda_video_columns, 2},
    {"BIOS data area", "cursor of page 0 (row, column)", layout::bios_data_segment, layout::bda_cursor_positions, 2},
    {"BIOS data area", "cursor shape", layout::bios_data_segment, layout::bda_cursor_shape, 2},
    {"BIOS data area", "active page", layout::bios_data_segment, layout::bda_active_page, 1},
    {"BIOS data area", "timer ticks", layout::bios_data_segment, layout::bda_timer_ticks, 4},
    {"BIOS data area", "midnight flag", layout::bios_data_segment, layout::bda_midnight_flag, 1},
    {"BIOS data area", "Ctrl-Break flag", layout::bios_data_segment, layout::bda_break_flag, 1},
    {"BIOS data area", "rows less one", layout::bios_data_segment, layout::bda_rows_minus_one, 1},
    {"BIOS data area", "standby source bytes", layout::bios_data_segment, layout::bda_standby_source, 3},
    {"BIOS data area", "standby request bytes", layout::bios_data_segment, layout::bda_standby_request, 3},
    {"DOS", "first MCB", layout::dos_data_segment, layout::first_mcb_word, 2},
    {"DOS", "allocation strategy", layout::dos_data_segment, layout::dos_strategy, 1},
    {"DOS", "verify flag", layout::dos_data_segment, layout::dos_verify_flag, 1},
    {"DOS", "switch character", layout::dos_data_segment, layout::dos_switch_character, 1},
    {"DOS", "InDOS", layout::dos_data_segment, layout::dos_in_dos, 1},
    {"DOS", "critical error flag", layout::dos_data_segment, layout::dos_critical_error_flag, 1},
    {"DOS", "extended error", layout::dos_data_segment, layout::dos_extended_error, 2},
    {"DOS", "disk transfer address (segment, offset)", layout::dos_data_segment, layout::dos_dta, 4},
    {"DOS", "current PSP", layout::dos_data_segment, layout::dos_current_psp, 2},
    {"DOS", "last exit (type, code)", layout::dos_data_segment, layout::dos_exit_word, 2},
    {"DOS", "current drive (0 = A)", layout::dos_data_segment, layout::dos_current_drive, 1},
    {"DOS", "Ctrl-C checking", layout::dos_data_segment, layout::dos_break_flag, 1},
};

std::uint64_t field_value(const memory& mem, const named_field& field) {
    std::uint64_t value = 0;
    for (unsigned i = field.bytes; i-- > 0;)
        value = value << 8 | mem.read8(field.segment, static_cast<offset_t>(field.offset + i));
    return value;
}

void diff_fields(const machine& before, const machine& after, std::vector<field_change>& changes) {
    for (const named_field& field : named_fields) {
        const std::uint64_t was = field_value(before.mem, field);
        const std::uint64_t is = field_value(after.mem, field);
        if (was != is)
            changes.push_back({field.area, field.name, formatted("%04X:%04X", field.segment, field.offset),
                               2 * field.bytes, was, is});
    }
    if (before.backlight_port != after.backlight_port)
        changes.push_back({"machine", "backlight", "port FAh", 2, before.backlight_port, after.backlight_port});
}

struct span {
    std::string region;
    linear_t first, end;
};

std::size_t bytes_changed(const memory& before, const memory& after, linear_t first, linear_t end) {
    std::size_t changed = 0;
    for (linear_t address = first; address < end; ++address)
        changed += before.read8(address) != after.read8(address) ? 1 : 0;
    return changed;
}

// The regions as the later machine has them: its blocks, and between them what DOS and the
// BIOS keep.
std::vector<span> regions_of(const memory& mem, const arena_listing& dos_chain, const arena_listing& upper) {
    std::vector<span> spans = {{"vector table", 0, 0x400}, {"BIOS data area", 0x400, 0x500}};
    const segment_t first_mcb = mem.read16(layout::dos_data_segment, layout::first_mcb_word);
    spans.push_back({"DOS", 0x500, to_linear(first_mcb, 0)});
    const auto add_blocks = [&](const arena_listing& chain) {
        for (const mcb_info& block : chain.blocks) {
            const linear_t start = to_linear(block.segment, 0);
            const linear_t end = std::min<linear_t>(start + 16 * (linear_t{block.size} + 1), memory_size);
            spans.push_back(
                {formatted("block %04X (", block.segment) + owner_name(mem, block.owner) + ")", start, end});
        }
    };
    add_blocks(dos_chain);
    spans.push_back({"video memory", to_linear(video_ram_segment, 0), to_linear(video_ram_segment, 0) + 0x4000});
    if (upper.blocks.empty())
        spans.push_back({"the upper 128K", to_linear(upper_ram_segment, 0), to_linear(upper_ram_segment, 0) + 0x20000});
    else
        add_blocks(upper);
    return spans;
}

std::string far_pointer_text(std::uint32_t pointer) { return formatted("%04X:%04X", pointer >> 16, pointer & 0xFFFF); }

std::string block_text(const std::optional<mcb_info>& block, const std::string& owner) {
    if (!block) return "none";
    return formatted("%c owner %04X size %04X ", block->type, block->owner, block->size) + owner;
}

// JSON of text that may hold code page 437 bytes: UTF-8, with quotes, backslashes and control
// characters escaped.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (byte < 0x20)
            out += formatted("\\u%04x", byte);
        else if (byte >= 0x80)
            out += cp437_glyph(byte);
        else
            out += c;
    }
    return out + "\"";
}

std::string json_block(const std::optional<mcb_info>& block, const std::string& owner) {
    if (!block) return "null";
    return formatted("{\"type\": \"%c\", \"owner\": \"%04X\", \"size\": \"%04X\", \"owner_name\": ", block->type,
                     block->owner, block->size) +
           json_string(owner) + "}";
}

template <typename Item, typename Writer>
std::string json_list(const std::vector<Item>& items, Writer write) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "\n    " : ",\n    ") + write(items[i]);
    return out + (items.empty() ? "]" : "\n  ]");
}

}  // namespace

machine_diff diff_machines(const machine& before, const machine& after) {
    machine_diff diff;
    const arena_listing before_dos = arena_blocks(before.mem);
    const arena_listing after_dos = arena_blocks(after.mem);
    const arena_listing before_upper = upper_chain_apart(before.mem, before_dos);
    const arena_listing after_upper = upper_chain_apart(after.mem, after_dos);
    diff_chain("DOS's arena", before.mem, before_dos, after.mem, after_dos, diff.blocks);
    diff_chain("the upper 128K", before.mem, before_upper, after.mem, after_upper, diff.blocks);
    for (unsigned vector = 0; vector < 256; ++vector) {
        const std::uint32_t was = vector_at(before.mem, vector);
        const std::uint32_t is = vector_at(after.mem, vector);
        if (was != is)
            diff.vectors.push_back({static_cast<std::uint8_t>(vector), was, is,
                                    handler_holder(before.mem, linear_of(was)),
                                    handler_holder(after.mem, linear_of(is))});
    }
    diff_fields(before, after, diff.fields);
    for (const span& each : regions_of(after.mem, after_dos, after_upper)) {
        const std::size_t changed = bytes_changed(before.mem, after.mem, each.first, each.end);
        if (changed != 0) diff.regions.push_back({each.region, each.end - each.first, changed});
    }
    return diff;
}

std::string diff_text(const machine_diff& diff) {
    std::string text = "Blocks (type, owner, size in paragraphs, owner's name)\n";
    for (const block_change& block : diff.blocks)
        text += formatted("  %04X of ", block.mcb) + block.chain + ": " + block.change +
                "\n    before: " + block_text(block.before, block.before_owner) +
                "\n    after:  " + block_text(block.after, block.after_owner) + "\n";
    if (diff.blocks.empty()) text += "  no change\n";
    text += "\nInterrupt vectors\n";
    for (const vector_change& vector : diff.vectors)
        text += formatted("  %02X  ", vector.vector) + far_pointer_text(vector.before) + "  " + vector.before_holder +
                "\n      " + far_pointer_text(vector.after) + "  " + vector.after_holder + "\n";
    if (diff.vectors.empty()) text += "  no change\n";
    text += "\nFields\n";
    for (const field_change& field : diff.fields)
        text += "  " + field.area + ", " + field.name + " (" + field.address + "): " +
                formatted("%0*llX -> %0*llX\n", static_cast<int>(field.width),
                          static_cast<unsigned long long>(field.before), static_cast<int>(field.width),
                          static_cast<unsigned long long>(field.after));
    if (diff.fields.empty()) text += "  no change\n";
    text += "\nBytes changed\n";
    std::size_t total = 0;
    for (const region_change& region : diff.regions) {
        text += formatted("  %7zu of %7zu  ", region.changed, region.bytes) + region.region + "\n";
        total += region.changed;
    }
    if (diff.regions.empty()) text += "  none\n";
    return text + formatted("  %7zu in all\n", total);
}

std::string diff_json(const machine_diff& diff) {
    std::string out = "{\n  \"blocks\": ";
    out += json_list(diff.blocks, [](const block_change& block) {
        return "{\"chain\": " + json_string(block.chain) + formatted(", \"mcb\": \"%04X\", \"change\": ", block.mcb) +
               json_string(block.change) + ", \"before\": " + json_block(block.before, block.before_owner) +
               ", \"after\": " + json_block(block.after, block.after_owner) + "}";
    });
    out += ",\n  \"vectors\": ";
    out += json_list(diff.vectors, [](const vector_change& vector) {
        return formatted("{\"vector\": \"%02X\", \"before\": \"", vector.vector) + far_pointer_text(vector.before) +
               "\", \"before_holder\": " + json_string(vector.before_holder) + ", \"after\": \"" +
               far_pointer_text(vector.after) + "\", \"after_holder\": " + json_string(vector.after_holder) + "}";
    });
    out += ",\n  \"fields\": ";
    out += json_list(diff.fields, [](const field_change& field) {
        return "{\"area\": " + json_string(field.area) + ", \"name\": " + json_string(field.name) +
               ", \"address\": " + json_string(field.address) +
               formatted(", \"before\": \"%0*llX\", \"after\": \"%0*llX\"}", static_cast<int>(field.width),
                         static_cast<unsigned long long>(field.before), static_cast<int>(field.width),
                         static_cast<unsigned long long>(field.after));
    });
    out += ",\n  \"bytes_changed\": ";
    out += json_list(diff.regions, [](const region_change& region) {
        return "{\"region\": " + json_string(region.region) +
               formatted(", \"bytes\": %zu, \"changed\": %zu}", region.bytes, region.changed);
    });
    return out + "\n}\n";
}

}  // namespace t1400
