// Load and execute, and DOS's own calls to its functions.
#pragma once

#include "t1400/cpu_regs.h"
#include "t1400/memory.h"

namespace t1400 {

struct machine;

// The parameter block of 4B00h at ES:BX: the environment's segment (0: the parent's is copied),
// then far pointers, offset word before segment word, to the command tail and the two FCBs.
namespace exec_block {
constexpr offset_t environment = 0x00;
constexpr offset_t tail = 0x02;
constexpr offset_t fcb1 = 0x06;
constexpr offset_t fcb2 = 0x0A;
constexpr offset_t size = 0x0E;
}  // namespace exec_block

// The header of an .EXE file: "MZ" (or "ZM"), then these words.
namespace exe_field {
constexpr offset_t last_page_bytes = 0x02;  // bytes of the last 512-byte page, 0 for all
constexpr offset_t pages = 0x04;            // 512-byte pages of the file, header included
constexpr offset_t relocations = 0x06;
constexpr offset_t header_paragraphs = 0x08;
constexpr offset_t minalloc = 0x0A;  // paragraphs the program needs beyond its image
constexpr offset_t maxalloc = 0x0C;  // paragraphs it would like; 0: load it high
constexpr offset_t ss = 0x0E;        // relative to the load segment
constexpr offset_t sp = 0x10;
constexpr offset_t checksum = 0x12;
constexpr offset_t ip = 0x14;
constexpr offset_t cs = 0x16;  // relative to the load segment
constexpr offset_t relocation_offset = 0x18;
constexpr offset_t size = 0x1C;  // the formatted part, which exec reads first
}  // namespace exe_field

// INT 21h AX=4B00h. Returns when the child has ended or gone resident.
void load_and_execute(machine& m, cpu_regs& regs);

// A DOS function called by DOS itself: no refusal, no trace.
void dos_internal_call(machine& m, cpu_regs& regs);

}  // namespace t1400
