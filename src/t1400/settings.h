// The machine's settings (never LAPMGR's): where it keeps its image, what drive C: is,
// how it reacts to a Standby request, what the upper 128K holds at power-on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace t1400 {

struct standby_behaviour {
    bool never = false;             // a laptop that never enters Standby
    unsigned requests_ignored = 0;  // requests the BIOS lets pass before it reacts
    unsigned sleep_seconds = 5;     // time slept, shown by the clock on resume
};

struct machine_settings {
    std::string image_path;         // the machine image file
    bool image_path_given = false;  // by T1400_IMAGE: its folder must exist, the default's is made
    std::string drive_c;            // host folder that is drive C:
    standby_behaviour standby;
    std::string upper_ram_file;                        // empty: the upper 128K is all FFh at power-on
    bool trace_dos = false;                            // one line per event of a run: calls, programs, stops
    std::string trace_file;                            // where the trace goes; empty: stderr
    std::uint64_t instruction_budget = 2'000'000'000;  // per program run on the emulated CPU
    double time_budget_seconds = 60.0;
    unsigned files = 8;  // FILES=: the system file table's entries, laid out at a cold boot
};

// The host's environment variables that the settings read, by name; unset ones are absent.
using environment_variables = std::map<std::string, std::string, std::less<>>;
environment_variables host_environment();

// A setting the machine cannot use; what() is one line for stderr.
class settings_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings from T1400_IMAGE, T1400_DRIVE_C, T1400_STANDBY, T1400_UPPER_RAM, T1400_TRACE,
// T1400_CPU_BUDGET, T1400_CPU_SECONDS and T1400_FILES; an empty variable counts as unset. Relative paths are
// taken from `current_directory`, which is also drive C:'s default. Throws settings_error.
machine_settings read_settings(const environment_variables& environment, const std::string& current_directory);

// What `t1400 info` shows: one "name: value" line each, with whether the image exists.
std::string describe_settings(const machine_settings& settings);

}  // namespace t1400
