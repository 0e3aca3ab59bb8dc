// The laptop's hardware interrupts: the timer's IRQ 0 (INT 08h) and the keyboard's IRQ 1
// (INT 09h), as the interrupt controller holds them until the CPU takes them. One mechanism
// serves both places the machine can be: the emulated CPU takes a request at the first
// instruction boundary where IF allows it, and host code waiting for a key (the BIOS, DOS's
// console) raises the requests through the vector table while it waits, as the BIOS's own wait
// with interrupts on would let them in.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "t1400/cpu_regs.h"
#include "t1400/ports.h"

namespace t1400 {

struct machine;

// The interrupt controller's registers (an 8259A at ports 20h-21h), as the BIOS sets it up.
struct interrupt_controller {
    std::uint8_t mask = 0xBC;          // a set bit holds its IRQ back: the timer, keyboard and diskette pass
    std::uint8_t vector_base = 0x08;   // IRQ n raises vector base + n
    bool read_in_service = false;      // port 20h reads the IRQs in service, not those requested
    std::uint8_t setup_words_due = 0;  // of a set-up begun on port 20h, those port 21h takes next
};

struct interrupt_requests {
    bool timer = false;                   // IRQ 0 raised, not yet taken
    bool timer_in_service = false;        // the BIOS's INT 08h has not yet ended the tick (its EOI)
    std::deque<std::uint8_t> scan_codes;  // IRQ 1: codes the keyboard has still to send, one per IRQ
    std::uint8_t keyboard_data = 0;       // port 60h: the code of the last IRQ 1
    std::uint8_t system_control = 0;      // port 61h as last written: speaker, timer 2's gate, keyboard clear
    bool input_ended = false;             // the host's keyboard said, when last asked, that no key will come
    // Keys from a host that is no terminal wait while the machine waits for one with IRQ 1 masked:
    // since when, and whether the machine gave up the rest of the input (no person can unjam it).
    std::optional<std::chrono::steady_clock::time_point> keys_held_since;
    bool keys_given_up = false;
    interrupt_controller controller;
};

constexpr std::uint8_t timer_irq = 0;
constexpr std::uint8_t keyboard_irq = 1;

extern const port_range interrupt_controller_ports;

// Looks at the hardware: a due tick raises IRQ 0; a key from the host, read while the keyboard
// has nothing left to send, becomes its scan codes. With `wait`, first sleeps on the host until
// a key comes or the next tick is due.
void sample_hardware(machine& m, bool wait);

// The timer alone: a due tick raises IRQ 0.
void sample_timer(machine& m);

// Milliseconds until the next tick is due (0 when it is due now).
int milliseconds_to_next_tick(machine& m);

bool interrupt_requested(const machine& m);

// The highest-priority request the controller lets through, taken: its vector. Taking IRQ 1
// latches its code in port 60h.
std::optional<std::uint8_t> take_interrupt_request(machine& m);

// From host code that waits: each request raised through the vector table on the waiting
// code's stack, with interrupts on, as a hardware interrupt (the handler's registers stay in it).
void raise_interrupt_requests(machine& m, const cpu_regs& waiting);

}  // namespace t1400
