// BIOS INT 1Ah: the tick count the timer keeps at 0040:006C, and the real-time clock, which is
// the machine's clock (setting it moves the machine's clock offset).
#include "t1400/bios/clock.h"

#include <chrono>

#include "t1400/bios/timer.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

std::uint8_t to_bcd(unsigned value) { return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10)); }
unsigned from_bcd(std::uint8_t bcd) { return (bcd >> 4) * 10u + (bcd & 0x0F); }

void read_ticks(machine& m, cpu_regs& r) {
    r.dx = m.mem.read16(layout::bios_data_segment, layout::bda_timer_ticks);
    r.cx = m.mem.read16(layout::bios_data_segment, static_cast<offset_t>(layout::bda_timer_ticks + 2));
    r.set_al(m.mem.read8(layout::bios_data_segment, layout::bda_midnight_flag));
    m.mem.write8(layout::bios_data_segment, layout::bda_midnight_flag, 0);
}

void set_ticks(machine& m, const cpu_regs& r) {
    m.mem.write16(layout::bios_data_segment, layout::bda_timer_ticks, r.dx);
    m.mem.write16(layout::bios_data_segment, static_cast<offset_t>(layout::bda_timer_ticks + 2), r.cx);
    m.mem.write8(layout::bios_data_segment, layout::bda_midnight_flag, 0);
}

void read_time(const machine& m, cpu_regs& r) {
    const auto second = static_cast<unsigned>(read_machine_clock(m).time_of_day.count());
    r.set_ch(to_bcd(second / 3600));
    r.set_cl(to_bcd(second / 60 % 60));
    r.set_dh(to_bcd(second % 60));
    r.set_dl(0);  // no daylight saving
    r.set_carry(false);
}

// Neither may take the clock past what the machine holds: carry set, and nothing changes.
bool set_time(machine& m, const cpu_regs& r) {
    const std::int64_t wanted = from_bcd(r.ch()) * 3600 + from_bcd(r.cl()) * 60 + from_bcd(r.dh());
    return move_machine_clock(m, std::chrono::seconds{wanted - read_machine_clock(m).time_of_day.count()});
}

void read_date(const machine& m, cpu_regs& r) {
    const std::chrono::year_month_day date = read_machine_clock(m).date;
    const auto year = static_cast<unsigned>(static_cast<int>(date.year()));
    r.set_ch(to_bcd(year / 100));
    r.set_cl(to_bcd(year % 100));
    r.set_dh(to_bcd(static_cast<unsigned>(date.month())));
    r.set_dl(to_bcd(static_cast<unsigned>(date.day())));
    r.set_carry(false);
}

bool set_date(machine& m, const cpu_regs& r) {
    const std::chrono::year_month_day wanted{
        std::chrono::year{static_cast<int>(from_bcd(r.ch()) * 100 + from_bcd(r.cl()))},
        std::chrono::month{from_bcd(r.dh())}, std::chrono::day{from_bcd(r.dl())}};
    if (!wanted.ok()) return true;
    const auto days = std::chrono::local_days{wanted} - std::chrono::local_days{read_machine_clock(m).date};
    return move_machine_clock(m, days);
}

}  // namespace

void set_ticks_from_clock(machine& m) {
    const std::int64_t second = read_machine_clock(m).time_of_day.count();
    const auto ticks = static_cast<std::uint32_t>(second * ticks_per_day / seconds_per_day);
    cpu_regs r;
    r.dx = static_cast<std::uint16_t>(ticks);
    r.cx = static_cast<std::uint16_t>(ticks >> 16);
    set_ticks(m, r);
}

void bios_int1a(machine& m, cpu_regs& regs) {
    switch (regs.ah()) {
        case 0x00:
            read_ticks(m, regs);
            return;
        case 0x01:
            set_ticks(m, regs);
            return;
        case 0x02:
            read_time(m, regs);
            return;
        case 0x03:
            regs.set_carry(!set_time(m, regs));
            return;
        case 0x04:
            read_date(m, regs);
            return;
        case 0x05:
            regs.set_carry(!set_date(m, regs));
            return;
        default:
            return;
    }
}

}  // namespace t1400
