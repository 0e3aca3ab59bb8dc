// The machine's settings (never LAPMGR's): where it keeps its image, what drive C: is,
// how it reacts to a Standby request, what the upper 128K holds at power-on.
#pragma once

#include <cstdint>
#include <string>

namespace t1400 {

struct standby_behaviour {
    bool never = false;             // a laptop that never enters Standby
    unsigned requests_ignored = 0;  // requests the BIOS lets pass before it reacts
    unsigned sleep_seconds = 5;     // time slept, shown by the clock on resume
};

struct machine_settings {
    std::string image_path;      // the machine image file
    std::string drive_c;         // host folder that is drive C:
    standby_behaviour standby;
    std::string upper_ram_file;  // empty: the upper 128K is all FFh at power-on
    bool trace_dos = false;      // one line per DOS call on stderr
    std::uint64_t instruction_budget = 2'000'000'000;  // per program run on the emulated CPU
    double time_budget_seconds = 60.0;
};

}  // namespace t1400
