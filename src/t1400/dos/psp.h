// The program segment prefix: the 256 bytes DOS puts in front of every program, where the
// process's block end, parent, handles, environment, FCBs and command tail are kept.
#pragma once

#include "t1400/memory.h"

namespace t1400 {

namespace psp {
constexpr offset_t int20 = 0x00;          // INT 20h, for a program that ends by a RET to 0
constexpr offset_t memory_top = 0x02;     // word: the segment just past the program's block
constexpr offset_t call5 = 0x05;          // the CP/M-style far call into DOS, and its address
constexpr offset_t saved_vectors = 0x0A;  // dwords: INT 22h (where the parent goes on), 23h, 24h
constexpr offset_t parent = 0x16;         // word: the parent's PSP; the primary shell's own
// 18h: the job file table (psp_jft in handles.h).
constexpr offset_t environment = 0x2C;   // word: the environment's segment, 0 for none
constexpr offset_t handle_count = 0x32;  // word: the job file table's size
constexpr offset_t handle_table = 0x34;  // dword, offset:segment: where it is (PSP:18h, or 67h's block)
constexpr offset_t fcb1 = 0x5C;
constexpr offset_t fcb2 = 0x6C;
constexpr offset_t tail = 0x80;  // length byte, then the text and its CR; the first DTA
constexpr offset_t size = 0x100;
constexpr std::uint16_t paragraphs = size / 16;  // a program's code starts this far above its PSP
}  // namespace psp

// Vectors 22h-24h in the vector table, as the PSP saves them.
constexpr offset_t saved_vectors_in_table = 4 * 0x22;

// What DOS writes alike into every PSP it builds: INT 20h at the start, the handle table's
// size and address, no previous PSP, and the INT 21h / RETF entry at 50h.
void write_fixed_psp_fields(memory& mem, segment_t psp);

struct machine;

// A child's PSP at `psp` for a block of `paragraphs`, as exec and 55h build it: the parent's
// PSP copied, the fixed fields, the block's end and the CALL 5 sized to it, vectors 22h-24h as
// the vector table holds them, the parent, and the parent's open handles (each counted once more).
void build_child_psp(machine& m, segment_t psp, segment_t parent, std::uint16_t paragraphs);

// An FCB as DOS leaves it when no file name was given: default drive, blank name and extension.
void write_blank_fcb(memory& mem, segment_t segment, offset_t at);

}  // namespace t1400
