#include "lapmgr/shell/console.h"

namespace lapmgr {

namespace {

constexpr std::uint8_t screen_rows = 25;

struct video_mode {
    std::uint8_t mode;
    std::uint8_t columns;
};

video_mode read_video_mode(platform& p) {
    interrupt_regs regs;
    regs.ax = 0x0F00;
    int10(p, regs);
    return {static_cast<std::uint8_t>(regs.ax), static_cast<std::uint8_t>(regs.ax >> 8)};
}

bool is_text_mode(std::uint8_t mode) { return mode <= 3 || mode == 7; }

}  // namespace

void prepare_console(run& r) {
    video_mode current = read_video_mode(r.machine);
    if (!is_text_mode(current.mode)) {
        interrupt_regs set_mode;
        set_mode.ax = 0x0003;
        int10(r.machine, set_mode);
        current = read_video_mode(r.machine);
    }
    r.console.columns = current.columns;

    interrupt_regs read_attribute;
    read_attribute.ax = 0x0800;
    read_attribute.bx = 0x0000;  // display page 0
    int10(r.machine, read_attribute);
    // Bit 7 is blink (or bright background): blanks must not blink.
    r.console.blank_attribute = static_cast<std::uint8_t>((read_attribute.ax >> 8) & 0x7F);
}

void clear_screen(run& r) {
    interrupt_regs scroll;
    scroll.ax = 0x0600;  // AL 0: blank the whole window
    scroll.bx = static_cast<std::uint16_t>(r.console.blank_attribute << 8);
    scroll.cx = 0x0000;
    scroll.dx = static_cast<std::uint16_t>(((screen_rows - 1) << 8) | (r.console.columns - 1));
    int10(r.machine, scroll);

    interrupt_regs home;
    home.ax = 0x0200;
    home.bx = 0x0000;
    home.dx = 0x0000;
    int10(r.machine, home);
}

}  // namespace lapmgr
