// The machine's clock and the time source behind it. The machine reads the time nowhere else:
// its date and time of day (BIOS real-time clock, DOS date and time, the tick count at power-on
// and on resume) come from machine_time, the timer's beat from machine_steady_time.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>

namespace t1400 {

struct machine;

// Where the machine takes the time from: the host's clocks in the programs; a test holds one
// of its own, which it sets and steps.
class time_source {
public:
    virtual ~time_source() = default;
    // Calendar time as the host keeps it, in UTC; the host's clock may be set, forward or back.
    virtual std::chrono::system_clock::time_point calendar_now() = 0;
    // A reading that never goes back and runs at real time's pace: the timer's beat.
    virtual std::chrono::steady_clock::time_point steady_now() = 0;
    // Lets time pass until the steady reading reaches `when` (a CPU halted until the next tick).
    virtual void wait_until(std::chrono::steady_clock::time_point when) = 0;
};

std::shared_ptr<time_source> host_time_source();

// A wall-clock reading with no time zone, as a PC's real-time clock and DOS keep it: date and
// time of day follow by plain arithmetic, and no daylight saving ever moves it.
using wall_time = std::chrono::local_time<std::chrono::nanoseconds>;

// A host time on the wall clock of the host's time zone in its standard time: the zone's
// offset, never its daylight saving, so that the hour of a clock change neither repeats nor
// goes missing.
std::chrono::local_seconds host_standard_time(std::time_t when);
std::time_t host_time_from_standard(std::chrono::local_seconds when);

// The machine's clock: the host's time in its zone's standard time, plus the machine's clock
// offset (the time slept in Standby, and the date and time programs have set).
wall_time machine_time(const machine& m);

// DOS counts the years 1980-2107: from a host clock anywhere after 1970 no setting of the
// machine's needs more than 150 years either way, and the clock's arithmetic in nanoseconds
// stays in range with that bound for another century.
constexpr std::int64_t largest_clock_offset = std::int64_t{150} * 366 * 86400;

// Moves the machine's clock by `by`; false, and nothing changes, when its offset would pass
// largest_clock_offset either way.
bool move_machine_clock(machine& m, std::chrono::seconds by);

// A wall-clock time from DOS's fields; fields out of range carry over, as mktime's do.
std::chrono::local_seconds wall_time_of_fields(int year, int month, int day, int hour, int minute, int second);

// The machine's clock to the second: its date and the time of day.
struct clock_reading {
    std::chrono::year_month_day date;
    std::chrono::weekday weekday;
    std::chrono::seconds time_of_day;
};
clock_reading read_machine_clock(const machine& m);

// The timer's beat: it never goes back, whatever the host's calendar clock does.
std::chrono::steady_clock::time_point machine_steady_time(const machine& m);

}  // namespace t1400
