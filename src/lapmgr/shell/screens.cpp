#include "lapmgr/shell/screens.h"

#include "lapmgr/shell/box_rows.h"
#include "lapmgr/shell/console.h"

namespace lapmgr {

namespace {

constexpr std::string_view version_text = " LAPMGR - Version 1.00";
constexpr std::string_view banner_notice = "Memory and power utility for the Tandy 1400LT";
// One blank at least must stay before the right border.
static_assert(banner_notice.size() <= 52);

constexpr box::row title_row() {
    constexpr std::string_view gap = "   ";
    std::array<char, version_text.size() + gap.size() + banner_notice.size()> text{};
    std::size_t at = 0;
    for (char c : version_text) text[at++] = c;
    for (char c : gap) text[at++] = c;
    for (char c : banner_notice) text[at++] = c;
    return box::text_row(0, std::string_view(text.data(), text.size()));
}

constexpr box::row title = title_row();

constexpr std::array<box::row, 22> usage_rows = {
    box::top,
    title,
    box::divider,
    box::text_row(2, "Tandy 1400LT Memory Utility    ONLY use this program on a Tandy 1400LT"),
    box::text_row(0, ""),
    box::text_row(2, "LAPMGR BLON  -  Turn on LCD backlight"),
    box::text_row(2, "LAPMGR BLOFF -  Turn off LCD backlight"),
    box::text_row(2, "LAPMGR LOAD_AND_INIT prog {parameters} - Init upper 128K and load prog"),
    box::text_row(2, "LAPMGR LOAD prog {parameters} - Load prog into upper 128K"),
    box::text_row(2, "LAPMGR MAP   -  Display memory map for lower 640K and upper 128K"),
    box::text_row(2, "LAPMGR SHUTUP  -  Put the machine into Standy Mode"),
    box::divider,
    box::text_row(2, "LOAD places a program, usually a TSR, in the 128K of RAM above the video"),
    box::text_row(2, "and ROM area; it stays resident outside DOS's 640K. There is no unload."),
    box::text_row(2, "LOAD_AND_INIT first sets up that RAM as an empty arena, whatever it held."),
    box::text_row(2, "LOAD leaves alone an upper 128K that a RAM disk or other software is using."),
    box::text_row(2, "MAP lists every block with its size, owner, command line and interrupts."),
    box::text_row(2, "SHUTUP tries five times; the clock shows whether the machine went to sleep."),
    box::text_row(2, "The program reads and writes memory and ports directly: run it under DOS."),
    box::divider,
    box::text_row(1, "Tandy 1400LT is a registered trademark of Tandy Corporation."),
    box::bottom,
};

}  // namespace

void show_banner(run& r) {
    clear_screen(r);
    out_printf(r.machine, "%s", box::top.data());
    out_printf(r.machine, "%s", title.data());
    out_printf(r.machine, "%s\n", box::bottom.data());
}

void show_usage(run& r) {
    clear_screen(r);
    for (const box::row& row : usage_rows) out_printf(r.machine, "%s", row.data());
    dos_exit(r.machine, 0);
}

}  // namespace lapmgr
