// The laptop of the fuzz targets: booted once, drive A: as the front ends equip it, drive C: and
// the image in folders of their own on a memory file system, the host's screen and streams
// quiet. Each input starts from the state of that boot: one machine is put back to it, since
// a new machine's 1 MiB and a cold boot cost more than most inputs.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/system_drive.h"
#include "t1400/machine.h"

namespace fuzz_support {

struct work_folders {
    std::string drive_c;
    std::string image;
};

// Removed at the process's end. /dev/shm where the host has it: the saves and drive C:'s files
// cost no disk. A timeout or a crash ends a process without its destructors: the folders of
// processes gone are removed at the next start.
inline const work_folders& folders() {
    static const struct made_folders {
        std::string root;
        work_folders folders;
        made_folders() {
            const std::filesystem::path parent = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
            remove_folders_of_processes_gone(parent);
            std::string pattern = (parent / ("t1400-fuzz-" + std::to_string(::getpid()) + "-XXXXXX")).string();
            if (!::mkdtemp(pattern.data())) std::abort();
            root = pattern;
            folders = {root + "/c", root + "/image"};
            std::filesystem::create_directory(folders.drive_c);
            std::filesystem::create_directory(folders.image);
        }
        ~made_folders() { std::filesystem::remove_all(root); }

        static void remove_folders_of_processes_gone(const std::filesystem::path& parent) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
                unsigned pid = 0;
                char rest = 0;
                const std::string name = entry.path().filename().string();
                if (std::sscanf(name.c_str(), "t1400-fuzz-%u-%c", &pid, &rest) == 2 &&
                    ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                    std::filesystem::remove_all(entry.path(), error);
            }
        }
    } made;
    return made.folders;
}

// What a run left on drive C: goes, so that no input sees another's files.
inline void empty_drive_c() {
    for (const auto& entry : std::filesystem::directory_iterator(folders().drive_c))
        std::filesystem::remove_all(entry.path());
}

// The host's clocks, but a wait for the next tick (a CPU halted with interrupts on) is over at
// once: the clocks jump to its end, so that an input that halts costs no sleep. Shared by the
// process's machines, it never goes back.
class skipping_clocks final : public t1400::time_source {
public:
    std::chrono::system_clock::time_point calendar_now() override {
        return std::chrono::system_clock::now() + skipped_;
    }
    std::chrono::steady_clock::time_point steady_now() override { return std::chrono::steady_clock::now() + skipped_; }
    void wait_until(std::chrono::steady_clock::time_point when) override {
        skipped_ += std::max(std::chrono::steady_clock::duration::zero(), when - steady_now());
    }

private:
    std::chrono::steady_clock::duration skipped_{};
};

inline std::unique_ptr<t1400::machine> quiet_machine() {
    auto m = std::make_unique<t1400::machine>();
    m->settings.drive_c = folders().drive_c;
    m->settings.image_path = folders().image + "/machine.img";
    // Small budgets: an input that loops ends soon, and the inputs go wide, not deep.
    m->settings.instruction_budget = 5'000;
    m->settings.time_budget_seconds = {2, 0};
    m->host.write_stdout = [](std::string_view) {};
    m->host.write_stderr = [](std::string_view) {};
    static const std::shared_ptr<skipping_clocks> clocks = std::make_shared<skipping_clocks>();
    m->clock_source = clocks;
    return m;
}

// A laptop after a cold boot with `memory_kb` of conventional memory, drive A: equipped.
inline std::unique_ptr<t1400::machine> booted_machine(unsigned memory_kb) {
    auto m = quiet_machine();
    m->settings.memory_kb = memory_kb;
    t1400::cold_boot(*m);
    app::equip_machine(*m);
    return m;
}

inline const t1400::machine& booted_once() {
    static const std::unique_ptr<t1400::machine> booted = booted_machine(640);
    return *booted;
}

// Everything a run may change, memory and the state outside it, as the boot left it.
inline void restore_boot(t1400::machine& m) { t1400::restore_machine(m, booted_once()); }

// The process's laptop as `state` is, drive C: empty.
inline t1400::machine& laptop_as(const t1400::machine& state) {
    static const std::unique_ptr<t1400::machine> laptop = quiet_machine();
    t1400::restore_machine(*laptop, state);
    empty_drive_c();
    return *laptop;
}

// The process's laptop, as its boot left it, drive C: empty.
inline t1400::machine& booted_laptop() { return laptop_as(booted_once()); }

}  // namespace fuzz_support
