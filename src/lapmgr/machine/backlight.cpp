#include "lapmgr/machine/backlight.h"

namespace lapmgr {

namespace {

constexpr std::uint16_t backlight_port = 0xFA;
// The two bytes differ in bit 3 alone, set for on. The port is never read: the whole byte goes out.
constexpr std::uint8_t backlight_on_byte = 0x0E;
constexpr std::uint8_t backlight_off_byte = 0x06;

}  // namespace

void backlight_on(run& r) { port_out(r.machine, backlight_port, backlight_on_byte); }

void backlight_off(run& r) { port_out(r.machine, backlight_port, backlight_off_byte); }

}  // namespace lapmgr
