#include "t1400/bios/video.h"

#include <algorithm>
#include <array>

#include "t1400/bios/display.h"
#include "t1400/bios/graphics_pixels.h"
#include "t1400/bios/graphics_text.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/screen_event.h"

namespace t1400 {

namespace {

constexpr std::uint8_t bell = 0x07;
constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;

bool text_shown(const machine& m) { return is_text_mode(video_mode(m)); }
bool graphics_shown(const machine& m) { return is_graphics_mode(video_mode(m)); }

// The window of CH,CL..DH,DL, its far edges held to the screen.
screen_window window_of(const machine& m, const cpu_regs& r) {
    return {r.ch(), r.cl(), std::min<unsigned>(r.dh(), screen_rows - 1),
            std::min<unsigned>(r.dl(), video_columns(m) - 1)};
}

bool is_whole_screen(const machine& m, const screen_window& w) {
    const screen_window screen = whole_screen(m);
    return w.top == screen.top && w.left == screen.left && w.bottom == screen.bottom && w.right == screen.right;
}

// The cursor one row down; on the last row the screen scrolls instead.
cursor_position next_line(machine& m, cursor_position at) {
    if (at.row + 1 < screen_rows) {
        ++at.row;
        return at;
    }
    if (graphics_shown(m)) {
        scroll_graphics_window(m, whole_screen(m), 1, scroll_direction::up, 0);
    } else {
        const std::uint8_t attribute = read_cell(m, active_page(m), at).attribute;
        scroll_window(m, whole_screen(m), 1, scroll_direction::up, attribute);
    }
    tell_screen(m, {screen_event::kind::scrolled_at_bottom});
    return at;
}

// In the graphics modes a character is drawn in colour `colour`.
void teletype(machine& m, std::uint8_t character, std::uint8_t colour) {
    if (!text_shown(m) && !graphics_shown(m)) return;
    const std::uint8_t page = active_page(m);
    cursor_position at = cursor_of(m, page);
    switch (character) {
        case bell:
            tell_screen(m, {screen_event::kind::bell});
            return;
        case backspace:
            if (at.column > 0) --at.column;
            break;
        case carriage_return:
            at.column = 0;
            break;
        case line_feed:
            at = next_line(m, at);
            break;
        default:
            if (on_screen(m, at)) {
                if (graphics_shown(m))
                    draw_graphics_character(m, at, character, colour);
                else
                    write_cell(m, page, at, {character, read_cell(m, page, at).attribute});
                tell_screen(m, {screen_event::kind::glyph_drawn, at});
            }
            if (++at.column >= video_columns(m)) {
                at.column = 0;
                at = next_line(m, at);
            }
            break;
    }
    store_cursor(m, page, at);
}

void set_mode(machine& m, cpu_regs& r) {
    if (!is_known_mode(r.al())) return;
    reset_display(m, r.al());
    tell_screen(m, {screen_event::kind::cleared});
}

void set_cursor_shape(machine& m, cpu_regs& r) {
    m.mem.write16(layout::bios_data_segment, layout::bda_cursor_shape, r.cx);
}

void set_cursor_position(machine& m, cpu_regs& r) {
    if (r.bh() < cursor_slots) store_cursor(m, r.bh(), {r.dh(), r.dl()});
}

void get_cursor(machine& m, cpu_regs& r) {
    if (r.bh() >= cursor_slots) return;
    const cursor_position at = cursor_of(m, r.bh());
    r.set_dh(static_cast<std::uint8_t>(at.row));
    r.set_dl(static_cast<std::uint8_t>(at.column));
    r.cx = m.mem.read16(layout::bios_data_segment, layout::bda_cursor_shape);
}

void select_page(machine& m, cpu_regs& r) {
    if (r.al() >= page_count(m)) return;
    const std::uint16_t page_bytes = m.mem.read16(layout::bios_data_segment, layout::bda_video_page_size);
    m.mem.write8(layout::bios_data_segment, layout::bda_active_page, r.al());
    m.mem.write16(layout::bios_data_segment, layout::bda_video_page_start,
                  static_cast<std::uint16_t>(r.al() * page_bytes));
    if (text_shown(m)) tell_screen(m, {screen_event::kind::page_shown});
}

void scroll(machine& m, const cpu_regs& r, scroll_direction direction) {
    const screen_window window = window_of(m, r);
    if (window.top > window.bottom || window.left > window.right) return;
    if (graphics_shown(m))
        scroll_graphics_window(m, window, r.al(), direction, r.bh());
    else if (text_shown(m))
        scroll_window(m, window, r.al(), direction, r.bh());
    else
        return;
    const bool blanked = r.al() == 0 || r.al() > window.bottom - window.top;
    if (blanked && is_whole_screen(m, window))
        tell_screen(m, {screen_event::kind::cleared});
    else
        tell_screen(m, {screen_event::kind::repainted, {}, window});
}

void scroll_up(machine& m, cpu_regs& r) { scroll(m, r, scroll_direction::up); }
void scroll_down(machine& m, cpu_regs& r) { scroll(m, r, scroll_direction::down); }

// In the graphics modes only the character is read, from the pixels; AH is 0.
void read_at_cursor(machine& m, cpu_regs& r) {
    if (graphics_shown(m)) {
        r.ax = read_graphics_character(m, cursor_of(m, active_page(m)));
        return;
    }
    if (!text_shown(m)) {
        r.ax = 0;
        return;
    }
    if (r.bh() >= page_count(m)) return;
    const screen_cell cell = read_cell(m, r.bh(), cursor_of(m, r.bh()));
    r.set_al(cell.character);
    r.set_ah(cell.attribute);
}

// CX copies from the cursor on, running on into the next rows and stopping at the page's end;
// the cursor stays.
// In the graphics modes both draw the character in colour BL, along the cursor's row only.
void write_repeated(machine& m, const cpu_regs& r, bool with_attribute) {
    if (graphics_shown(m)) {
        const cursor_position cursor = cursor_of(m, active_page(m));
        for (unsigned n = 0; n < r.cx && on_screen(m, {cursor.row, cursor.column + n}); ++n) {
            draw_graphics_character(m, {cursor.row, cursor.column + n}, r.al(), r.bl());
            tell_screen(m, {screen_event::kind::glyph_drawn, {cursor.row, cursor.column + n}});
        }
        return;
    }
    if (!text_shown(m) || r.bh() >= page_count(m)) return;
    const std::uint8_t page = r.bh();
    const cursor_position cursor = cursor_of(m, page);
    if (!on_screen(m, cursor)) return;
    const unsigned columns = video_columns(m);
    const unsigned end = std::min(cursor.row * columns + cursor.column + r.cx, screen_rows * columns);
    for (unsigned index = cursor.row * columns + cursor.column; index < end; ++index) {
        const cursor_position at{index / columns, index % columns};
        const std::uint8_t attribute = with_attribute ? r.bl() : read_cell(m, page, at).attribute;
        write_cell(m, page, at, {r.al(), attribute});
        if (page == active_page(m)) tell_screen(m, {screen_event::kind::glyph_drawn, at});
    }
}

void write_character_and_attribute(machine& m, cpu_regs& r) { write_repeated(m, r, true); }
void write_character_only(machine& m, cpu_regs& r) { write_repeated(m, r, false); }

// BH 0: BL's low 5 bits are the background (the border in the text modes, the ink in mode 6)
// and its intensity; BH 1: BL's bit 0 picks the 320x200 palette, green-red-brown or
// cyan-magenta-white. The BIOS keeps the register's value, as it cannot read the port back.
void set_palette(machine& m, cpu_regs& r) {
    constexpr std::uint8_t background_bits = 0x1F;
    constexpr std::uint8_t palette_bit = 0x20;
    std::uint8_t value = m.mem.read8(layout::bios_data_segment, layout::bda_palette);
    if (r.bh() == 0)
        value = static_cast<std::uint8_t>((value & ~background_bits) | (r.bl() & background_bits));
    else if (r.bh() == 1)
        value = static_cast<std::uint8_t>((value & ~palette_bit) | (r.bl() & 1 ? palette_bit : 0));
    else
        return;
    m.mem.write8(layout::bios_data_segment, layout::bda_palette, value);
}

void write_pixel_function(machine& m, cpu_regs& r) { write_pixel(m, r.cx, r.dx, r.al()); }

// Off the screen a pixel reads as colour 0; in the text modes AL stays.
void read_pixel_function(machine& m, cpu_regs& r) {
    if (graphics_shown(m)) r.set_al(read_pixel(m, r.cx, r.dx).value_or(0));
}

void teletype_function(machine& m, cpu_regs& r) { teletype(m, r.al(), r.bl()); }

void get_mode(machine& m, cpu_regs& r) {
    r.set_al(video_mode(m));
    r.set_ah(static_cast<std::uint8_t>(video_columns(m)));
    r.set_bh(active_page(m));
}

using video_function = void (*)(machine&, cpu_regs&);

constexpr std::array<video_function, 0x10> functions = {
    set_mode,                       // 00h
    set_cursor_shape,               // 01h
    set_cursor_position,            // 02h
    get_cursor,                     // 03h
    nullptr,                        // 04h light pen: none on this laptop
    select_page,                    // 05h
    scroll_up,                      // 06h
    scroll_down,                    // 07h
    read_at_cursor,                 // 08h
    write_character_and_attribute,  // 09h
    write_character_only,           // 0Ah
    set_palette,                    // 0Bh
    write_pixel_function,           // 0Ch
    read_pixel_function,            // 0Dh
    teletype_function,              // 0Eh
    get_mode,                       // 0Fh
};

}  // namespace

void bios_int10(machine& m, cpu_regs& regs) {
    if (regs.ah() >= functions.size() || functions[regs.ah()] == nullptr) return;
    functions[regs.ah()](m, regs);
    tell_screen(m, {screen_event::kind::settled});
}

void video_power_on(machine& m) { reset_display(m, 3); }

}  // namespace t1400
