// Programs of drive A: that run as host code, yet as DOS processes: exec loads their small
// executable like any other, and its code, instead of running on the CPU, names the host entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "t1400/memory.h"

namespace t1400 {

struct machine;
struct native_process;

struct native_program {
    std::string name;                   // "LAPMGR" or "COMMAND": the file name without extension
    bool exe = true;                    // .EXE with an MZ header, else .COM
    std::uint16_t code_paragraphs = 0;  // size of the code behind the PSP
    std::uint16_t data_paragraphs = 0;  // data segment: data, stack, near heap
    std::uint16_t heap_offset = 0;      // the near heap's place inside the data segment
    void (*entry)(native_process&) = nullptr;
};

// The file that stands for `program` on drive A:.
std::vector<std::uint8_t> native_executable(const native_program& program);

// The native program whose code is loaded at cs:ip, if any.
const native_program* native_program_at(const machine& m, segment_t cs, offset_t ip);

}  // namespace t1400
