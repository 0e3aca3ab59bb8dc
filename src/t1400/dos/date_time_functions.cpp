// The date and the time of day (2Ah-2Dh): the machine's clock, which setting them moves (its
// offset is kept in the machine image), and the BIOS's tick count with it.
#include <chrono>

#include "t1400/bios/clock.h"
#include "t1400/dos/functions.h"
#include "t1400/machine.h"
#include "t1400/machine_clock.h"

namespace t1400 {

namespace {

constexpr std::uint8_t refused_value = 0xFF;

void get_date(machine& m, cpu_regs& r) {
    const clock_reading now = read_machine_clock(m);
    r.cx = static_cast<std::uint16_t>(static_cast<int>(now.date.year()));
    r.set_dh(static_cast<std::uint8_t>(static_cast<unsigned>(now.date.month())));
    r.set_dl(static_cast<std::uint8_t>(static_cast<unsigned>(now.date.day())));
    r.set_al(static_cast<std::uint8_t>(now.weekday.c_encoding()));
}

void get_time(machine& m, cpu_regs& r) {
    const std::chrono::hh_mm_ss time{read_machine_clock(m).time_of_day};
    r.set_ch(static_cast<std::uint8_t>(time.hours().count()));
    r.set_cl(static_cast<std::uint8_t>(time.minutes().count()));
    r.set_dh(static_cast<std::uint8_t>(time.seconds().count()));
    r.set_dl(0);
    r.set_al(0);
}

bool move_clock(machine& m, std::chrono::seconds by) {
    if (!move_machine_clock(m, by)) return false;
    set_ticks_from_clock(m);
    return true;
}

// DOS takes the years 1980-2099; AL = FFh refuses a date that is not one, and nothing changes.
void set_date(machine& m, cpu_regs& r) {
    const std::chrono::year_month_day wanted{std::chrono::year{r.cx}, std::chrono::month{r.dh()},
                                             std::chrono::day{r.dl()}};
    if (r.cx < 1980 || r.cx > 2099 || !wanted.ok()) return r.set_al(refused_value);
    const auto by = std::chrono::local_days{wanted} - std::chrono::local_days{read_machine_clock(m).date};
    r.set_al(move_clock(m, by) ? 0 : refused_value);
}

// The clock keeps whole seconds: the hundredths are checked, then dropped.
void set_time(machine& m, cpu_regs& r) {
    if (r.ch() > 23 || r.cl() > 59 || r.dh() > 59 || r.dl() > 99) return r.set_al(refused_value);
    const std::chrono::seconds wanted =
        std::chrono::hours{r.ch()} + std::chrono::minutes{r.cl()} + std::chrono::seconds{r.dh()};
    r.set_al(move_clock(m, wanted - read_machine_clock(m).time_of_day) ? 0 : refused_value);
}

}  // namespace

void install_date_time_functions(dos_function_table& table) {
    table[0x2A] = get_date;
    table[0x2B] = set_date;
    table[0x2C] = get_time;
    table[0x2D] = set_time;
}

}  // namespace t1400
