// A machine clock the test holds: it stands still until the test sets or steps it, or a
// halted CPU waits for the next tick.
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "t1400/machine.h"

namespace test_support {

class held_clock final : public t1400::time_source {
public:
    explicit held_clock(std::chrono::sys_seconds calendar) : calendar_(calendar) {}

    std::chrono::system_clock::time_point calendar_now() override { return calendar_; }
    std::chrono::steady_clock::time_point steady_now() override { return steady_; }
    void wait_until(std::chrono::steady_clock::time_point when) override {
        if (when > steady_) pass(when - steady_);
    }

    // Time passes: both readings move on.
    void pass(std::chrono::steady_clock::duration d) {
        calendar_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
        steady_ += d;
    }
    // The host's clock set forward or back: the steady reading stays.
    void set_calendar(std::chrono::sys_seconds calendar) { calendar_ = calendar; }
    void shift_calendar(std::chrono::seconds d) { calendar_ += d; }

private:
    std::chrono::system_clock::time_point calendar_;
    // Not the steady clock's epoch, which the timer takes for "not started".
    std::chrono::steady_clock::time_point steady_{std::chrono::hours{1}};
};

// Gives the machine a held clock showing `calendar` on the host; returns it to set and step.
inline held_clock& hold_clock(t1400::machine& m, std::chrono::sys_seconds calendar) {
    auto clock = std::make_shared<held_clock>(calendar);
    held_clock& held = *clock;
    m.clock_source = std::move(clock);
    return held;
}

// ... at the host time at which the machine's clock shows `wall`, whatever the host's zone.
inline held_clock& hold_clock_showing(t1400::machine& m, std::chrono::local_seconds wall) {
    const auto zone_offset = t1400::host_standard_time(0).time_since_epoch();
    return hold_clock(m, std::chrono::sys_seconds{wall.time_since_epoch() - zone_offset});
}

// The host's time zone (TZ) for the life of this object, then the one before.
class host_time_zone {
public:
    explicit host_time_zone(const char* tz) {
        if (const char* before = std::getenv("TZ")) before_ = before;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~host_time_zone() {
        if (before_)
            ::setenv("TZ", before_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    host_time_zone(const host_time_zone&) = delete;
    host_time_zone& operator=(const host_time_zone&) = delete;

private:
    std::optional<std::string> before_;
};

// New York's zone as a rule, so that no zone database is needed: EST, with EDT from the second
// Sunday of March to the first Sunday of November.
constexpr const char* new_york = "EST5EDT,M3.2.0,M11.1.0";

}  // namespace test_support
