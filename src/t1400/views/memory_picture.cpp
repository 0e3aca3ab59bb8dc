#include "t1400/views/memory_picture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "t1400/dos/arena.h"
#include "t1400/dos/owner_name.h"
#include "t1400/layout.h"

namespace t1400 {

namespace {

// 2 pixels a kilobyte: the 1 MiB is 2048 pixels tall, a paragraph 1/32 of a pixel.
constexpr double pixels_per_byte = 2.0 / 1024;
constexpr double top_margin = 30;
constexpr double bar_left = 120;
constexpr double bar_width = 240;
constexpr double label_left = 400;
constexpr double label_spacing = 13;  // labels of small blocks stack below each other
constexpr segment_t bridge_segment = conventional_ram_end - 2;

constexpr std::array<const char*, 8> owner_colours = {"#8dd3c7", "#bebada", "#fb8072", "#80b1d3",
                                                      "#fdb462", "#b3de69", "#fccde5", "#bc80bd"};

struct area {
    linear_t start = 0;
    linear_t end = 0;  // one past
    std::string fill;
    std::string label;
    std::string mcb;  // hex segment for a block, empty for a region
};

template <typename... Values>
std::string formatted(const char* format, Values... values) {
    std::array<char, 200> text{};
    const int length = std::snprintf(text.data(), text.size(), format, values...);
    return std::string(text.data(), static_cast<std::size_t>(std::max(length, 0)));
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        if (ch == '&')
            out += "&amp;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else if (ch == '"')
            out += "&quot;";
        else if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F)
            out += '?';
        else
            out += ch;
    }
    return out;
}

std::string size_text(linear_t bytes) {
    if (bytes >= 1024) return formatted("%.1f KB", bytes / 1024.0);
    return formatted("%u bytes", bytes);
}

std::string colour_of(std::uint16_t owner) {
    if (owner == owner_free) return "#ffffff";
    if (owner == owner_dos) return "#d9d9d9";
    return owner_colours[owner % owner_colours.size()];
}

void add_chain(const memory& mem, const arena_listing& listing, std::vector<area>& areas) {
    for (const mcb_info& block : listing.blocks) {
        const linear_t start = to_linear(block.segment, 0);
        const linear_t end = std::min<linear_t>(start + 16 * (linear_t{block.size} + 1), memory_size);
        areas.push_back({start, end, colour_of(block.owner),
                         formatted("%04X ", block.segment) + owner_name(mem, block.owner) + ", " +
                             size_text(16 * linear_t{block.size}),
                         formatted("%04X", block.segment)});
    }
}

bool upper_arena_set_up(const memory& mem) {
    const std::uint8_t type = mem.read8(upper_ram_segment, mcb_type_offset);
    return type == mcb_more || type == mcb_last;
}

double y_of(linear_t address) { return top_margin + address * pixels_per_byte; }

}  // namespace

std::string memory_svg(const memory& mem) {
    const segment_t first_mcb = mem.read16(layout::dos_data_segment, layout::first_mcb_word);
    const arena_listing dos_chain = arena_blocks(mem);
    const bool bridged = std::any_of(dos_chain.blocks.begin(), dos_chain.blocks.end(),
                                     [](const mcb_info& block) { return block.segment == upper_ram_segment; });
    std::vector<area> areas = {
        {0, to_linear(layout::bios_data_segment, 0x100), "#969696", "vector table and BIOS data", ""},
        {to_linear(layout::bios_data_segment, 0x100), to_linear(first_mcb, 0), "#bdbdbd", "DOS", ""},
        {to_linear(video_ram_segment, 0), to_linear(video_ram_end, 0), "#fee08b", "video memory (CGA text)", ""},
        {to_linear(rom_segment, 0), memory_size, "#737373", "BIOS ROM", ""},
        {to_linear(conventional_ram_end, 0), to_linear(video_ram_segment, 0), "#fafafa", "no memory", ""},
        {to_linear(video_ram_end, 0), to_linear(upper_ram_segment, 0), "#fafafa", "no memory", ""},
    };
    add_chain(mem, dos_chain, areas);
    if (upper_arena_set_up(mem) && !bridged) add_chain(mem, arena_blocks_from(mem, upper_ram_segment), areas);
    if (!upper_arena_set_up(mem))
        areas.push_back(
            {to_linear(upper_ram_segment, 0), to_linear(upper_ram_end, 0), "#f0f0f0", "upper 128K, not set up", ""});
    std::sort(areas.begin(), areas.end(), [](const area& a, const area& b) { return a.start < b.start; });

    const double height = y_of(memory_size) + top_margin;
    std::string svg = formatted(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"%.0f\" font-family=\"monospace\" "
        "font-size=\"11\">\n",
        height + 8 * label_spacing);
    svg += "<title>The Tandy 1400LT's 1 MiB address space</title>\n";
    svg += formatted("<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"#fafafa\" stroke=\"#000\"/>\n",
                     bar_left, top_margin, bar_width, y_of(memory_size) - top_margin);
    double next_label_y = 0;
    for (const area& a : areas) {
        const double top = y_of(a.start);
        const double bottom = y_of(a.end);
        svg += formatted(
            "<rect x=\"%.0f\" y=\"%.5f\" width=\"%.0f\" height=\"%.5f\" fill=\"%s\" stroke=\"#000\" "
            "stroke-width=\"0.3\"",
            bar_left, top, bar_width, bottom - top, a.fill.c_str());
        svg += a.mcb.empty() ? " class=\"region\"/>\n" : " class=\"block\" data-mcb=\"" + a.mcb + "\"/>\n";
        const double label_y = std::max((top + bottom) / 2 + 4, next_label_y);
        next_label_y = label_y + label_spacing;
        svg +=
            formatted("<line x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\" stroke=\"#999\" stroke-width=\"0.5\"/>\n",
                      bar_left + bar_width, (top + bottom) / 2, label_left - 4, label_y - 4);
        svg += formatted("<text x=\"%.0f\" y=\"%.2f\">", label_left, label_y) + escaped(a.label) + "</text>\n";
    }
    for (linear_t address = 0; address <= memory_size; address += 0x10000)
        svg += formatted("<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%05Xh</text>\n", bar_left - 6,
                         y_of(address) + 4, address);
    if (bridged) {
        const double y = y_of(to_linear(bridge_segment, 0));
        svg += formatted(
            "<line x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\" stroke=\"#d7301f\" stroke-width=\"2\" "
            "class=\"bridge\"/>\n",
            bar_left - 40, y, bar_left + bar_width, y);
        svg += formatted("<text x=\"4\" y=\"%.2f\" fill=\"#d7301f\">bridge 9FFEh</text>\n", y - 4);
    }
    return svg + "</svg>\n";
}

}  // namespace t1400
