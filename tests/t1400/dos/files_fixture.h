// A booted laptop whose drive C: is a fresh temporary folder, and INT 21h calls on it with
// their strings and buffers in a free stretch of conventional memory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "t1400/dos/functions.h"
#include "t1400/machine.h"
#include "t1400/temp_folder.h"

namespace files_test {

constexpr t1400::segment_t scratch = 0x5000;  // inside the free block a cold boot leaves
constexpr t1400::offset_t path_at = 0x0000;
constexpr t1400::offset_t second_path_at = 0x0080;
constexpr t1400::offset_t dta_at = 0x0100;
constexpr t1400::offset_t buffer_at = 0x0200;

struct laptop_with_folder {
    test_support::temp_folder outside;  // the folder that holds drive C:'s folder
    std::string root = outside / "drive";
    std::unique_ptr<t1400::machine> m = std::make_unique<t1400::machine>();

    laptop_with_folder() {
        std::filesystem::create_directory(root);
        m->settings.drive_c = root;
        t1400::cold_boot(*m);
    }

    void put_text(t1400::offset_t at, const std::string& text) {
        for (std::size_t i = 0; i <= text.size(); ++i)
            m->mem.write8(scratch, static_cast<t1400::offset_t>(at + i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    std::string text_at(t1400::offset_t at) const {
        std::string text;
        for (t1400::offset_t i = at; m->mem.read8(scratch, i) != 0; ++i) text.push_back(static_cast<char>(m->mem.read8(scratch, i)));
        return text;
    }

    t1400::cpu_regs call(std::uint16_t ax, t1400::cpu_regs r = {}) {
        r.ax = ax;
        t1400::dos_int21(*m, r);
        return r;
    }
    // A function that takes a path in DS:DX.
    t1400::cpu_regs call_with_path(std::uint16_t ax, const std::string& path, t1400::cpu_regs r = {}) {
        put_text(path_at, path);
        r.ds = scratch;
        r.dx = path_at;
        return call(ax, r);
    }
    // The DOS error of a failed call, 0 for success.
    static std::uint16_t error_of(const t1400::cpu_regs& r) { return r.carry_set() ? r.ax : 0; }
};

}  // namespace files_test
