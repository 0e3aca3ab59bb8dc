// A booted laptop whose drive C: is a fresh temporary folder, and INT 21h calls on it with
// their strings and buffers in a free stretch of conventional memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

    void put_text(t1400::offset_t at, const std::string& text) { t1400::write_asciiz(m->mem, scratch, at, text); }
    std::string text_at(t1400::offset_t at) const { return t1400::read_asciiz(m->mem, scratch, at, 0x10000); }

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
    // A handle function: BX = handle, CX = count (or high word), DS:DX = the scratch buffer (or low word).
    t1400::cpu_regs on_handle(std::uint16_t ax, std::uint16_t handle, std::uint16_t cx = 0,
                              std::uint16_t dx = buffer_at) {
        t1400::cpu_regs r;
        r.bx = handle, r.cx = cx, r.ds = scratch, r.dx = dx;
        return call(ax, r);
    }
    // Every match of one search from find first on, as "NAME.EXT attributes size", then the
    // error that ended it. The DTA is set to the scratch one.
    std::string find_all(const std::string& spec, std::uint16_t attributes) {
        t1400::cpu_regs r;
        r.ds = scratch, r.dx = dta_at;
        call(0x1A00, r);
        r.cx = attributes;
        r = call_with_path(0x4E00, spec, r);
        char line[16];
        std::snprintf(line, sizeof line, " /%02X:", attributes);
        std::string text = spec + line;
        for (; !r.carry_set(); r = call(0x4F00)) {
            std::snprintf(line, sizeof line, " %02X ", m->mem.read8(scratch, dta_at + 0x15));
            text += " " + text_at(dta_at + 0x1E) + line + std::to_string(m->mem.read16(scratch, dta_at + 0x1A));
        }
        std::snprintf(line, sizeof line, " -> %02X\n", r.ax);
        return text + line;
    }
    // A function taking a path in DS:DX, and the error it should give (0: success).
    struct path_call {
        std::uint16_t ax;
        std::string path;
        std::uint16_t error;
    };
    void expect_errors(const std::vector<path_call>& calls) {
        for (const path_call& c : calls)
            EXPECT_EQ(error_of(call_with_path(c.ax, c.path)), c.error) << std::hex << "AX=" << c.ax << " " << c.path;
    }
    // The DOS error of a failed call, 0 for success.
    static std::uint16_t error_of(const t1400::cpu_regs& r) { return r.carry_set() ? r.ax : 0; }
};

}  // namespace files_test
