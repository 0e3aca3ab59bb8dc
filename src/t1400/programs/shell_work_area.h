// The shell's work area inside its own block, PSP:0400h-0DFFh: what the session's exec from the
// prompt puts there, COMMAND.COM's own buffers, and the stack both run on, growing down from
// the top. Kept in one list so that no two of them overlap.
#pragma once

#include <cstdint>

#include "t1400/memory.h"

namespace t1400::shell_work_area {

// 4B00h from the prompt: its parameter block, command tail, program path and two FCBs.
constexpr offset_t exec_parameter_block = 0x0400;
constexpr offset_t exec_tail = 0x0420;
constexpr offset_t exec_path = 0x04A0;
constexpr offset_t exec_fcb1 = 0x0520;
constexpr offset_t exec_fcb2 = 0x0540;

// COMMAND.COM's command line, its DTA for DIR and program searches, a path, and text in or out.
constexpr offset_t line_buffer = 0x0600;
constexpr offset_t dta_buffer = 0x0700;
constexpr offset_t path_buffer = 0x0740;
constexpr offset_t io_buffer = 0x0800;
constexpr std::uint16_t io_size = 0x0400;

constexpr offset_t stack_top = 0x0E00;

}  // namespace t1400::shell_work_area
