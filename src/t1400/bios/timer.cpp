#include "t1400/bios/timer.h"

#include <algorithm>

#include "t1400/cpu/cpu.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/machine_clock.h"
#include "t1400/screen_event.h"

namespace t1400 {

namespace {

constexpr std::uint16_t first_channel_port = 0x40;
constexpr std::uint16_t control_port = 0x43;
constexpr std::uint8_t square_wave_mode = 3;

// The timer's clock in proportion to the BIOS's tick: 65536 clocks to it.
constexpr std::uint64_t bios_count = 0x10000;

constexpr std::chrono::nanoseconds time_of_clocks(std::uint64_t clocks) { return tick_period * clocks / bios_count; }
static_assert(time_of_clocks(bios_count) == tick_period);

std::uint64_t clocks_in(std::chrono::nanoseconds time) {
    return static_cast<std::uint64_t>(time.count()) * bios_count / static_cast<std::uint64_t>(tick_period.count());
}

// The count a channel shows now: down from its count by ones, or in mode 3 by twos, twice a cycle.
std::uint16_t current_count(timer_schedule& timer, unsigned channel, std::chrono::steady_clock::time_point now) {
    const timer_channel& c = timer.channels[channel];
    std::uint64_t left = 0;  // timer clocks to the end of the cycle
    if (channel == 0) {
        left = clocks_in(next_tick_time(timer, now) - now);
    } else {
        left = c.count - clocks_in(now - c.started) % c.count;
    }
    left = std::clamp<std::uint64_t>(left, 1, c.count);
    if (c.mode == square_wave_mode) left = 2 * left > c.count ? 2 * left - c.count : 2 * left;
    return static_cast<std::uint16_t>(left);  // a full count of 65536 reads as 0
}

std::uint8_t read_timer(machine& m, std::uint16_t port) {
    if (port == control_port) return 0xFF;  // the control word is written only
    const unsigned channel = port - first_channel_port;
    timer_schedule& timer = machine_timer(m);
    timer_channel& c = timer.channels[channel];
    const std::uint16_t count = c.latched.value_or(current_count(timer, channel, machine_steady_time(m)));
    bool high = c.access == 2;
    if (c.access == 3) {
        high = c.high_byte_next;
        c.high_byte_next = !high;
    }
    if (c.access != 3 || high) c.latched.reset();
    return static_cast<std::uint8_t>(high ? count >> 8 : count);
}

void set_mode(timer_schedule& timer, std::uint8_t control, std::chrono::steady_clock::time_point now) {
    const unsigned channel = control >> 6;
    if (channel == 3) return;  // the 8254's read-back command: an 8253 has none
    timer_channel& c = timer.channels[channel];
    const auto access = static_cast<std::uint8_t>((control >> 4) & 3);
    if (access == 0) {
        if (!c.latched) c.latched = current_count(timer, channel, now);
        return;
    }
    c.access = access;
    c.mode = static_cast<std::uint8_t>((control >> 1) & 7);
    if (c.mode >= 6) c.mode = static_cast<std::uint8_t>(c.mode - 4);  // 6 and 7 are 2 and 3
    c.high_byte_next = false;
    c.latched.reset();
}

void write_timer(machine& m, std::uint16_t port, std::uint8_t value) {
    timer_schedule& timer = machine_timer(m);
    const auto now = machine_steady_time(m);
    if (port == control_port) return set_mode(timer, value, now);
    const unsigned channel = port - first_channel_port;
    timer_channel& c = timer.channels[channel];
    std::uint16_t written = value;
    if (c.access == 2) written = static_cast<std::uint16_t>(value << 8);
    if (c.access == 3) {
        c.high_byte_next = !c.high_byte_next;
        if (c.high_byte_next) {
            c.low_byte_written = value;
            return;
        }
        written = static_cast<std::uint16_t>(c.low_byte_written | value << 8);
    }
    c.count = written == 0 ? 0x10000 : written;
    c.started = now;
    if (channel == 0) timer.next_tick = now + tick_interval(timer);
}

}  // namespace

const port_range timer_ports{first_channel_port, control_port, read_timer, write_timer};

std::chrono::nanoseconds tick_interval(const timer_schedule& timer) { return time_of_clocks(timer.channels[0].count); }

std::chrono::steady_clock::time_point next_tick_time(timer_schedule& timer, std::chrono::steady_clock::time_point now) {
    if (timer.next_tick == std::chrono::steady_clock::time_point{}) timer.next_tick = now + tick_interval(timer);
    return timer.next_tick;
}

bool take_due_tick(timer_schedule& timer, std::chrono::steady_clock::time_point now) {
    const auto due = next_tick_time(timer, now);
    if (now < due) return false;
    // A machine held up longer than this (a slow host service, no guest running) forgets its ticks.
    const auto missed_ticks_kept = 2 * tick_interval(timer);
    timer.next_tick = now - due > missed_ticks_kept ? now + tick_interval(timer) : due + tick_interval(timer);
    return true;
}

void bios_timer_tick(machine& m, cpu_regs& regs) {
    const linear_t count_at = to_linear(layout::bios_data_segment, layout::bda_timer_ticks);
    std::uint32_t ticks = m.mem.read16(count_at) | (std::uint32_t{m.mem.read16(count_at + 2)} << 16);
    if (++ticks >= ticks_per_day) {
        ticks = 0;
        m.mem.write8(layout::bios_data_segment, layout::bda_midnight_flag, 1);
    }
    m.mem.write16(count_at, static_cast<std::uint16_t>(ticks));
    m.mem.write16(count_at + 2, static_cast<std::uint16_t>(ticks >> 16));
    cpu_regs user_tick = regs;
    // The BIOS ends the tick (EOI) only once INT 1Ch has returned, as a PC's BIOS does; a run
    // that ends inside the handler ends the tick too.
    struct tick_in_service {
        machine& m;
        explicit tick_in_service(machine& owner) : m(owner) { m.irq.timer_in_service = true; }
        ~tick_in_service() { m.irq.timer_in_service = false; }
    } in_service(m);
    raise_interrupt(m, 0x1C, user_tick);
    tell_screen(m, {screen_event::kind::frame_due});  // the full-screen view's frames follow the timer, whatever runs
    // On a terminal a line the program printed shows within a tick, even while it computes.
    if (m.host.stdout_is_terminal && m.host.flush_stdout) m.host.flush_stdout();
}

}  // namespace t1400
