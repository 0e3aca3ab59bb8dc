// Finding the file of a program by the name typed for it: its own directory or the current
// one, then the directories of PATH; without an extension also as .COM and .EXE.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lapmgr/run.h"

namespace lapmgr {

// A typed program name taken apart. `directory` runs up to and including the last '\' or '/';
// `extension` starts at the last '.' of the file part and keeps the dot.
struct program_name {
    char drive = 0;  // upper-case letter, 0 when none is named
    std::string directory;
    std::string name;
    std::string extension;
};

program_name split_program_name(std::string_view typed);

// Buffers in LAPMGR's data segment through which the search talks to DOS.
struct search_buffers {
    std::uint16_t data_segment = 0;
    std::uint16_t dta = 0;        // 43 bytes: Find First's result
    std::uint16_t path = 0;       // path_buffer_size bytes: the candidate, ASCIIZ
    std::uint16_t directory = 0;  // 64 bytes: a drive's current directory
};

constexpr std::uint16_t dta_size = 43;
constexpr std::uint16_t path_buffer_size = 128;
constexpr std::uint16_t directory_buffer_size = 64;

// The upper-case full path of the first candidate that DOS finds, or none. `path_variable`
// is the value of PATH, empty when there is none. On success the path is also left in the
// path buffer, ready for load-and-execute.
std::optional<std::string> find_program(run& r, const search_buffers& buffers, std::string_view typed,
                                        std::string_view path_variable);

}  // namespace lapmgr
