#include "t1400/machine_clock.h"

#include <thread>

#include "t1400/machine.h"

namespace t1400 {

namespace {

class host_clocks final : public time_source {
public:
    std::chrono::system_clock::time_point calendar_now() override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point steady_now() override { return std::chrono::steady_clock::now(); }
    void wait_until(std::chrono::steady_clock::time_point when) override { std::this_thread::sleep_until(when); }
};

// Seconds east of UTC of the host zone's standard time (TZ, or the system's zone).
std::chrono::seconds host_standard_offset() {
    ::tzset();
    return std::chrono::seconds{-::timezone};
}

}  // namespace

std::shared_ptr<time_source> host_time_source() { return std::make_shared<host_clocks>(); }

std::chrono::local_seconds host_standard_time(std::time_t when) {
    return std::chrono::local_seconds{std::chrono::seconds{when} + host_standard_offset()};
}

std::time_t host_time_from_standard(std::chrono::local_seconds when) {
    return static_cast<std::time_t>((when.time_since_epoch() - host_standard_offset()).count());
}

wall_time machine_time(const machine& m) {
    const auto since_1970 = m.clock_source->calendar_now().time_since_epoch();
    return wall_time{std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970) + host_standard_offset() +
                     std::chrono::seconds{m.clock_offset_seconds}};
}

bool move_machine_clock(machine& m, std::chrono::seconds by) {
    const std::int64_t now = m.clock_offset_seconds;
    // Both within the bound: the difference cannot overflow, whatever `by` is.
    if (by.count() > largest_clock_offset - now || by.count() < -largest_clock_offset - now) return false;
    m.clock_offset_seconds = now + by.count();
    return true;
}

std::chrono::local_seconds wall_time_of_fields(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const year_month first_month = std::chrono::year{year} / January + months{month - 1};
    return local_days{first_month / 1} + days{day - 1} + hours{hour} + minutes{minute} + seconds{second};
}

clock_reading read_machine_clock(const machine& m) {
    const auto now = std::chrono::floor<std::chrono::seconds>(machine_time(m));
    const auto day = std::chrono::floor<std::chrono::days>(now);
    return {std::chrono::year_month_day{day}, std::chrono::weekday{day}, now - day};
}

std::chrono::steady_clock::time_point machine_steady_time(const machine& m) { return m.clock_source->steady_now(); }

}  // namespace t1400
