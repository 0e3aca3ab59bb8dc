// The laptop's processor, a NEC V20, in real mode: the 8086's instruction set with the
// 80186's additions and the V20's own 0Fh group, no coprocessor, a 1 MiB address space that
// wraps. It knows nothing of the machine around it: memory, ports and the traps for DOS and
// BIOS entry points reach it through `bus`.
#pragma once

#include <cstdint>

namespace t1400::v20 {

// The register file of the V20 in real mode.
struct registers {
    std::uint16_t ax, cx, dx, bx, sp, bp, si, di;  // in the order of the ModRM reg field
    std::uint16_t es, cs, ss, ds;                  // in the order of the sreg field
    std::uint16_t ip;
    std::uint16_t flags;  // as the V20 keeps and pushes them: bits 12-15 always 1, bit 1 always 1
};

// What the core reaches of the machine.
struct bus {
    std::uint8_t* ram;                // 1 MiB; every read and fetch is served from here directly
    std::uint32_t plain_write_first;  // writes with linear address in [first, end) are plain stores
    std::uint32_t plain_write_end;
    void* context;                                                           // handed to the callbacks
    void (*write)(void* context, std::uint32_t linear, std::uint8_t value);  // any other write
    std::uint8_t (*port_in)(void* context, std::uint16_t port);
    void (*port_out)(void* context, std::uint16_t port, std::uint8_t value);
    // One byte per 256-byte page of the 1 MiB (4096 entries): nonzero means an instruction that
    // starts in this page stops the run before it executes (reason trap), so that the machine can
    // look whether it is a DOS or BIOS entry point or the return trap. Null: no page traps.
    const std::uint8_t* trap_pages;
};

enum class stop : std::uint8_t {
    budget,            // the instruction count asked for has been executed
    trap,              // the next instruction starts on a trap page (not executed yet)
    halted,            // HLT executed (IP is past it); the machine decides whether to wait
    interrupt_window,  // IF is 1, an IRQ is pending (core.irq_pending) and interrupts are not inhibited
    interrupt_flag,    // IF changed (STI, CLI, POPF, IRET, interrupt entry): the machine follows it
                       // (only while core.stop_on_interrupt_flag)
    invalid_opcode,    // an opcode the V20 does not define; IP at its first byte (prefixes included)
};

struct core {
    registers regs{};
    bool irq_pending = false;  // set by the machine; the core stops with interrupt_window when it may be taken
    // The instruction after MOV SS or POP SS runs before any interrupt (or single-step trap) is
    // taken: set when a run stops between the two.
    bool interrupts_inhibited = false;
    // Whether a change of IF stops the run (interrupt_flag). Off, the run goes on through STI, CLI,
    // POPF, INT and IRET, which then cost no more than other instructions; an IRQ pending when IF
    // comes on still stops it with interrupt_window.
    bool stop_on_interrupt_flag = true;
};

// Executes instructions until `max_instructions` have run or another stop comes; `executed`
// says how many ran. Each iteration of a REP string instruction counts as one instruction (a
// REP with CX = 0 counts one); a REP string instruction stops between iterations when the
// count is reached or for a pending IRQ, with IP back at its first prefix and CX, SI, DI as
// far as it got, and resumes from there. The interrupt entries of exceptions and of the
// single-step trap count as part of the instruction that raised them.
// The machine takes an IRQ (calls `interrupt`) only after a stop with interrupt_window.
stop run(core& c, const bus& b, std::uint64_t max_instructions, std::uint64_t& executed);

// As run, after a stop with trap: the first instruction runs whatever page it starts on and
// before any pending IRQ, which is taken up once it has run (at a DOS or BIOS entry point the
// machine has served the call, and the instruction is the stub's IRET).
stop run_after_trap(core& c, const bus& b, std::uint64_t max_instructions, std::uint64_t& executed);

// The CPU's interrupt entry (as INT n does it): FLAGS, CS, IP pushed, IF and TF cleared,
// CS:IP from the vector table. For IRQs and for host code raising a vector.
void interrupt(core& c, const bus& b, std::uint8_t vector);

}  // namespace t1400::v20
