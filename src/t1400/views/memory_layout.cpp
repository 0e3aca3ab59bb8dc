#include "t1400/views/memory_layout.h"

#include <algorithm>
#include <array>

#include "t1400/dos/arena.h"
#include "t1400/dos/owner_name.h"
#include "t1400/formatted.h"
#include "t1400/layout.h"

namespace t1400 {

namespace {

// 2 pixels a kilobyte: the 1 MiB is 2048 pixels tall, a paragraph 1/32 of a pixel.
constexpr double pixels_per_byte = 2.0 / 1024;
constexpr double picture_width = 900;
constexpr double top_margin = 30;
constexpr double bar_left = 120;
constexpr double bar_width = 240;
constexpr double label_left = 400;
constexpr double swatch_size = 8;
constexpr double swatch_gap = 4;  // on either side of the swatch
constexpr double leader_end = label_left - swatch_size - 2 * swatch_gap;
constexpr double label_spacing = 13;    // labels of small blocks stack below each other
constexpr double baseline_drop = 4;     // from the middle of a label's line to its baseline
constexpr double labels_below_bar = 8;  // room for a stack of labels past the ROM's
constexpr double mark_gap = 6;          // between an address mark and the bar
constexpr double area_outline_width = 0.3;
constexpr double leader_width = 0.5;
constexpr double swatch_outline_width = 0.5;
constexpr double bridge_width = 2;
constexpr double bridge_overhang = 3;  // the bridge's line reaches out of the bar, short of the address marks

constexpr colour black = {0x00, 0x00, 0x00};
constexpr colour leader_grey = {0x99, 0x99, 0x99};
constexpr colour bridge_red = {0xD7, 0x30, 0x1F};
constexpr colour empty_grey = {0xFA, 0xFA, 0xFA};
constexpr colour free_white = {0xFF, 0xFF, 0xFF};
constexpr colour dos_grey = {0xD9, 0xD9, 0xD9};
constexpr std::array<colour, 8> owner_colours = {{{0x8D, 0xD3, 0xC7},
                                                  {0xBE, 0xBA, 0xDA},
                                                  {0xFB, 0x80, 0x72},
                                                  {0x80, 0xB1, 0xD3},
                                                  {0xFD, 0xB4, 0x62},
                                                  {0xB3, 0xDE, 0x69},
                                                  {0xFC, 0xCD, 0xE5},
                                                  {0xBC, 0x80, 0xBD}}};

// A stretch of the address space before it is placed in the picture.
struct area {
    linear_t start = 0;
    linear_t end = 0;  // one past
    colour fill;
    std::string label;
    std::string mcb;
};

// Labels are ASCII: whatever an owner's name holds beyond it shows as '?'.
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) ch = '?';
    return out;
}

std::string size_text(linear_t bytes) {
    if (bytes >= 1024) return formatted("%.1f KB", bytes / 1024.0);
    return formatted("%u bytes", bytes);
}

colour colour_of(std::uint16_t owner) {
    if (owner == owner_free) return free_white;
    if (owner == owner_dos) return dos_grey;
    return owner_colours[owner % owner_colours.size()];
}

void add_chain(const memory& mem, const arena_listing& listing, std::vector<area>& areas) {
    for (const mcb_info& block : listing.blocks) {
        const linear_t start = to_linear(block.segment, 0);
        const linear_t end = std::min<linear_t>(start + 16 * (linear_t{block.size} + 1), memory_size);
        areas.push_back({start, end, colour_of(block.owner),
                         printable(formatted("%04X ", block.segment) + owner_name(mem, block.owner) + ", " +
                                   size_text(16 * linear_t{block.size})),
                         formatted("%04X", block.segment)});
    }
}

// What the picture shows, by address.
std::vector<area> areas_of(const memory& mem, const arena_listing& dos_chain) {
    const segment_t first_mcb = mem.read16(layout::dos_data_segment, layout::first_mcb_word);
    std::vector<area> areas = {
        {0, to_linear(layout::bios_data_segment, 0x100), {0x96, 0x96, 0x96}, "vector table and BIOS data", ""},
        {to_linear(layout::bios_data_segment, 0x100), to_linear(first_mcb, 0), {0xBD, 0xBD, 0xBD}, "DOS", ""},
        {to_linear(video_ram_segment, 0),
         to_linear(video_ram_end, 0),
         {0xFE, 0xE0, 0x8B},
         "video memory (CGA text)",
         ""},
        {to_linear(rom_segment, 0), memory_size, {0x73, 0x73, 0x73}, "BIOS ROM", ""},
        {to_linear(mem.conventional_end(), 0), to_linear(video_ram_segment, 0), empty_grey, "no memory", ""},
        {to_linear(video_ram_end, 0), to_linear(upper_ram_segment, 0), empty_grey, "no memory", ""},
    };
    add_chain(mem, dos_chain, areas);
    add_chain(mem, upper_chain_apart(mem, dos_chain), areas);
    if (!upper_arena_set_up(mem))
        areas.push_back({to_linear(upper_ram_segment, 0),
                         to_linear(upper_ram_end, 0),
                         {0xF0, 0xF0, 0xF0},
                         "upper 128K, not set up",
                         ""});
    std::sort(areas.begin(), areas.end(), [](const area& a, const area& b) { return a.start < b.start; });
    return areas;
}

double y_of(linear_t address) { return top_margin + address * pixels_per_byte; }

// Each label level with its area's middle, or below the label before it where that is lower.
// They go down in the order of the areas' middles, so that no two leaders cross where a
// block spans regions, as the bridge's does.
void place_labels(std::vector<picture_area>& areas) {
    std::vector<picture_area*> by_middle;
    for (picture_area& a : areas) by_middle.push_back(&a);
    std::stable_sort(by_middle.begin(), by_middle.end(),
                     [](const picture_area* a, const picture_area* b) { return a->leader.y1 < b->leader.y1; });
    double next_label_y = 0;
    for (picture_area* a : by_middle) {
        a->label.baseline = std::max(a->leader.y1 + baseline_drop, next_label_y);
        a->leader.y2 = a->label.baseline - baseline_drop;
        a->swatch.top = a->leader.y2 - swatch_size / 2;
        next_label_y = a->label.baseline + label_spacing;
    }
}

}  // namespace

memory_layout lay_out_memory(const memory& mem) {
    const arena_listing dos_chain = arena_blocks(mem);
    const std::optional<segment_t> bridge = bridge_into_upper_ram(dos_chain);
    memory_layout picture;
    picture.width = picture_width;
    picture.height = y_of(memory_size) + top_margin + labels_below_bar * label_spacing;
    picture.bar = {bar_left, top_margin, bar_width, y_of(memory_size) - top_margin, empty_grey, black};

    for (const area& a : areas_of(mem, dos_chain)) {
        const double top = y_of(a.start);
        const double bottom = y_of(a.end);
        const double middle = (top + bottom) / 2;
        picture.areas.push_back({
            {bar_left, top, bar_width, bottom - top, a.fill, black, area_outline_width},
            a.mcb,
            {bar_left + bar_width, middle, leader_end, middle, leader_grey, leader_width},
            {leader_end + swatch_gap, 0, swatch_size, swatch_size, a.fill, black, swatch_outline_width},
            {label_left, middle + baseline_drop, a.label, black},
        });
    }
    place_labels(picture.areas);
    for (linear_t address = 0; address <= memory_size; address += 0x10000)
        picture.address_marks.push_back(
            {bar_left - mark_gap, y_of(address) + baseline_drop, formatted("%05Xh", address), black, text_anchor::end});
    if (bridge) {
        const double y = y_of(to_linear(*bridge, 0));
        picture.bridge =
            picture_mark{{bar_left - bridge_overhang, y, bar_left + bar_width, y, bridge_red, bridge_width},
                         {bar_left + 4, y - baseline_drop, formatted("bridge %04Xh", *bridge), bridge_red}};
    }
    return picture;
}

}  // namespace t1400
