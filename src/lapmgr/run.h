// The records that belong to one run of LAPMGR. Every procedure gets the run it works for, so
// runs can follow one another in one host process, or nest (a shell started by LOAD runs LAPMGR).
#pragma once

#include <cstdint>

#include "lapmgr/platform.h"

namespace lapmgr {

struct dos_regs_t {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    std::uint16_t carry = 0;  // 0 or 1
    std::uint16_t flags = 0;

    std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
};

struct dos_sregs_t {
    std::uint16_t es = 0, cs = 0, ss = 0, ds = 0;
};

struct mcb_record {
    std::uint8_t type = 0;
    std::uint16_t owner = 0;
    std::uint16_t size = 0;
};

struct console_window {
    std::uint8_t columns = 80;
    std::uint8_t blank_attribute = 0x07;
};

struct run {
    explicit run(platform& p) : machine(p) {}

    platform& machine;
    dos_regs_t dos_regs;
    dos_sregs_t dos_sregs;
    mcb_record current_mcb;
    console_window console;
};

}  // namespace lapmgr
