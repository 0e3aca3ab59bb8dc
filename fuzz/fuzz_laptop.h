// A cold-booted laptop for the fuzz targets: drive A: as the front ends equip it, drive C: a
// folder of its own that the process removes at its end, the host's screen and streams quiet.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/system_drive.h"
#include "t1400/machine.h"

namespace fuzz_support {

// One folder for the process's drive C:, so that no input reaches the host's own files.
inline const std::string& drive_c_folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/t1400-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) std::abort();
        std::string path = made;
        static const struct remover {
            std::string path;
            ~remover() { std::filesystem::remove_all(path); }
        } removes_it{path};
        return path;
    }();
    return folder;
}

inline std::unique_ptr<t1400::machine> quiet_machine() {
    auto m = std::make_unique<t1400::machine>();
    m->settings.drive_c = drive_c_folder();
    m->settings.image_path = drive_c_folder() + "/machine.img";
    // Small budgets: an input that loops ends soon.
    m->settings.instruction_budget = 50'000;
    m->settings.time_budget_seconds = 2;
    m->host.write_stdout = [](std::string_view) {};
    m->host.write_stderr = [](std::string_view) {};
    return m;
}

// A cold boot takes far longer than most inputs: each laptop is a copy of one booted once.
inline std::unique_ptr<t1400::machine> booted_laptop() {
    static const std::unique_ptr<t1400::machine> booted = [] {
        auto m = quiet_machine();
        t1400::cold_boot(*m);
        app::equip_machine(*m);
        return m;
    }();
    auto m = quiet_machine();
    std::copy(booted->mem.raw().begin(), booted->mem.raw().end(), m->mem.raw().begin());
    m->host_files = booted->host_files;
    m->drives = booted->drives;
    m->native_programs = booted->native_programs;
    return m;
}

}  // namespace fuzz_support
