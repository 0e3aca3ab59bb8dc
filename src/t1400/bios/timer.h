// The laptop's timer (8253 channel 0): INT 08h at 18.2 Hz, and the BIOS's INT 08h handler.
// The tick is raised as IRQ 0 (hardware_interrupts.h) whenever the machine runs or waits; the
// machine's steady time paces it.
#pragma once

#include <chrono>
#include <cstdint>

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

// 65536 counts of the 1.193182 MHz timer clock.
constexpr std::chrono::nanoseconds tick_period{54'925'439};
constexpr std::uint32_t ticks_per_day = 0x1800B0;

struct timer_schedule {
    std::chrono::steady_clock::time_point next_tick{};  // epoch: not started yet
};

// When the next tick is due; starts the timer on first use.
std::chrono::steady_clock::time_point next_tick_time(timer_schedule& timer, std::chrono::steady_clock::time_point now);

// Takes the tick due at `now`, if any, and schedules the next one. Ticks missed while the
// machine did not run are dropped rather than delivered in a burst.
bool take_due_tick(timer_schedule& timer, std::chrono::steady_clock::time_point now);

// The BIOS's INT 08h handler: counts the tick at 0040:006C (midnight flag at 0040:0070), then
// raises INT 1Ch.
void bios_timer_tick(machine& m, cpu_regs& regs);

}  // namespace t1400
