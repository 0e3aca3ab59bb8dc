// The only door from LAPMGR to the machine it runs on. On the laptop these calls are
// the C runtime, INT 21h/INT 10h, OUT and CLI/STI; here the simulated laptop provides them.
// Nothing else of the machine is visible to LAPMGR's folders.
#pragma once

#include <cstdint>
#include <string_view>

namespace lapmgr {

// One running DOS process on the machine (opaque to LAPMGR).
struct platform;

// Register image for a software interrupt: AX..DI, the flags word (carry is bit 0), ES and DS.
struct interrupt_regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    std::uint16_t flags = 0;
    std::uint16_t es = 0, ds = 0;
};

constexpr std::uint16_t carry_flag = 0x0001;

// Physical memory by segment:offset (20-bit linear address, wrapping at 1 MiB).
std::uint8_t peek_byte(platform& p, std::uint16_t segment, std::uint16_t offset);
std::uint16_t peek_word(platform& p, std::uint16_t segment, std::uint16_t offset);
void poke_byte(platform& p, std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
void poke_word(platform& p, std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

// INT 21h and INT 10h through the interrupt vector table. With use_segments false, ES and DS
// go in as the process's own segment registers and come back unchanged in `regs`.
void int21(platform& p, interrupt_regs& regs, bool use_segments);
void int10(platform& p, interrupt_regs& regs);

void port_out(platform& p, std::uint16_t port, std::uint8_t value);
void disable_interrupts(platform& p);
void enable_interrupts(platform& p);

// Standard output as the C runtime gives it: text mode ("\n" goes out as CR LF), written at once
// to the console, held in a buffer when handle 1 is redirected to a file.
[[gnu::format(printf, 2, 3)]] int out_printf(platform& p, const char* format, ...);
void out_flush(platform& p);

// Calendar time in whole seconds from DOS functions 2Ah and 2Ch.
std::int32_t c_time(platform& p);

// DOS function 4Ch after flushing standard output. Ends this DOS process only.
[[noreturn]] void dos_exit(platform& p, std::uint8_t status);

// The process's start-up facts.
std::uint16_t own_psp(platform& p);
std::uint16_t own_data_segment(platform& p);
std::string_view program_path(platform& p);  // full path from the environment block
std::string_view command_tail(platform& p);  // PSP:81h, L bytes, without the CR

// A small near heap inside the process's data segment: offsets relative to own_data_segment().
// near_alloc gives 0 when the heap is exhausted.
std::uint16_t near_alloc(platform& p, std::uint16_t bytes);
void near_free(platform& p, std::uint16_t offset);

}  // namespace lapmgr
