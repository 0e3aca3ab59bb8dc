// The emulated CPU: the machine's side of the V20 core (src/t1400/cpu/v20/).
//
// Each run has a core of its own; all of them share the machine's memory, which the core reads
// directly and writes through the machine's rules outside plain RAM. The pages of the DOS and
// BIOS entry points and of the return trap stop the core before an instruction there runs, so
// that the host serves the call; everything else runs in slices of the core, between which the
// machine looks at the budget, the hardware and a stop asked for from outside.
#include <array>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "t1400/bios/timer.h"
#include "t1400/cpu/cpu.h"
#include "t1400/cpu/v20/v20.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/process.h"
#include "t1400/formatted.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/machine_clock.h"
#include "t1400/ports.h"
#include "t1400/views/memory_views.h"

namespace t1400 {

namespace cpu_backend {

using clock_type = std::chrono::steady_clock;

enum class run_kind : std::uint8_t { program, interrupt_call };

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// The settings' time budget; none (never reached) when 0.
clock_type::duration time_budget_of(const machine_settings& settings) {
    if (settings.time_budget_seconds.significand == 0) return clock_type::duration::max();
    return nanoseconds_of(settings.time_budget_seconds);
}

struct run_context {
    run_context(machine& on, cpu& of, run_kind what, std::size_t at)
        : m(on), state(of), kind(what), depth(at), time_budget(time_budget_of(on.settings)) {}

    machine& m;
    cpu& state;
    run_kind kind;
    std::size_t depth;
    v20::core core;                      // the run's own: nothing of the CPU outlives the run but its registers
    std::size_t process = none;          // index into m.processes of the program's process
    std::size_t account = none;          // index into m.processes of the process whose budget the run uses
    cpu_usage own;                       // the budget of a program run with no process (a test's)
    bool step_next = false;              // the instruction at CS:IP runs ignoring the trap pages
    std::optional<run_outcome> outcome;  // set once the run is to end
    std::exception_ptr failure;          // thrown by host code the core called
    const clock_type::duration time_budget;
    // The machine's steady time as the last service ended, when it looked at the stops: the
    // next slice's look at the hardware and its size take it.
    std::optional<clock_type::time_point> steady_after_service;
};

// The budget an outermost run used. The host code that goes on after it, up to the next run
// from host code on the same budget with no program started in between, is counted in that
// budget too: the shell's loop over a hooked INT 21h, a native program's work between its calls.
struct budget_left_on {
    bool outside = false;  // the handlers raised while no process runs
    std::size_t account = none;
    segment_t psp = 0;
    std::uint64_t programs_started = 0;
    bool operator==(const budget_left_on&) const = default;
};

}  // namespace cpu_backend

class cpu {
public:
    timer_schedule timer;
    std::vector<cpu_backend::run_context*> runs;  // innermost last
    // Runs at this depth and deeper are to end with `stop_outcome`.
    std::size_t stop_from = cpu_backend::none;
    run_outcome stop_outcome;
    // Handlers raised while no process runs (the primary shell's calls, the BIOS waiting for
    // host code): one budget for the machine's whole run.
    cpu_usage outside_processes;
    // Vectors whose handler has been said to stop outside any program: once that budget is
    // used up, each later call stops at once, and a tick's handler would say so 18 times a second.
    std::bitset<256> outside_stops_told;

    // The time budgets count the machine's steady time (the host's) but the waits for a key or
    // a tick. Busy time is that time less `waited`; up to `charged_until` it is in the accounts.
    cpu_backend::clock_type::duration waited{};
    cpu_backend::clock_type::time_point charged_until{};
    std::optional<cpu_backend::budget_left_on> host_code_after;
    // Looks at the budget from DOS's loops over characters since the last that read the clock.
    unsigned looks_without_reading = 0;
};

void cpu_deleter::operator()(cpu* c) const { delete c; }

namespace cpu_backend {
namespace {

// Instructions between two looks at the budget and the hardware: a fraction of a millisecond.
constexpr std::uint64_t slice_instructions = 50'000;
constexpr std::size_t deepest_nesting = 200;
constexpr std::uint16_t flags_from_services = cpu_regs::carry | cpu_regs::zero;

// DOS's own stack, at the top of its data segment below its code: for a handler that host
// code raises with no stack of its own while no run is in progress.
constexpr segment_t dos_stack_segment = layout::dos_data_segment;
constexpr offset_t dos_stack_top = (layout::dos_code_segment - layout::dos_data_segment) * 16;

// Where entry points can be: vector n's at base + 4n of one of these windows.
struct entry_window {
    linear_t base;
    linear_t size;
    segment_t segment;
    offset_t first_offset;
};
constexpr entry_window entry_windows[] = {
    {to_linear(layout::bios_segment, layout::bios_stub(0)), 4 * 256, layout::bios_segment, layout::bios_stub(0)},
    {to_linear(layout::dos_code_segment, layout::dos_stub(0)), 4 * 64, layout::dos_code_segment, layout::dos_stub(0)},
    {to_linear(layout::boot_shell_psp, layout::shell_stub(0)), 4 * 64, layout::boot_shell_psp, layout::shell_stub(0)},
};
constexpr linear_t return_trap = to_linear(layout::bios_segment, layout::bios_return_trap);

constexpr linear_t trap_page_size = 0x100;
using trap_page_table = std::array<std::uint8_t, memory_size / trap_page_size>;

// The pages holding the entry points and the return trap.
constexpr trap_page_table trap_pages = [] {
    trap_page_table pages{};
    for (const entry_window& w : entry_windows)
        for (linear_t at = w.base; at < w.base + w.size; at += trap_page_size / 4) pages[at / trap_page_size] = 1;
    pages[return_trap / trap_page_size] = 1;
    return pages;
}();

// The vector whose entry point is at `at`, if any.
std::optional<std::uint8_t> entry_point_at(linear_t at) {
    for (const entry_window& w : entry_windows) {
        const linear_t distance = at - w.base;
        if (distance >= w.size || distance % 4 != 0) continue;
        const auto vector = static_cast<std::uint8_t>(distance / 4);
        if (is_entry_point(vector, w.segment, static_cast<offset_t>(w.first_offset + distance))) return vector;
    }
    return std::nullopt;
}

// Bits 12-15 and 1 read as set on the V20, 3 and 5 as clear.
constexpr std::uint16_t v20_flags(std::uint16_t flags) { return static_cast<std::uint16_t>((flags & 0x0FD5) | 0xF002); }

cpu_regs registers_of(const v20::registers& r) {
    cpu_regs regs;
    regs.ax = r.ax;
    regs.bx = r.bx;
    regs.cx = r.cx;
    regs.dx = r.dx;
    regs.si = r.si;
    regs.di = r.di;
    regs.bp = r.bp;
    regs.sp = r.sp;
    regs.cs = r.cs;
    regs.ds = r.ds;
    regs.es = r.es;
    regs.ss = r.ss;
    regs.ip = r.ip;
    regs.flags = r.flags;
    return regs;
}

// What a host service hands back: the working registers; the stack and the return address
// belong to the IRET frame.
void store_results(v20::registers& r, const cpu_regs& regs) {
    r.ax = regs.ax;
    r.bx = regs.bx;
    r.cx = regs.cx;
    r.dx = regs.dx;
    r.si = regs.si;
    r.di = regs.di;
    r.bp = regs.bp;
    r.ds = regs.ds;
    r.es = regs.es;
}

void load_registers(v20::registers& r, const cpu_regs& regs) {
    store_results(r, regs);
    r.sp = regs.sp;
    r.cs = regs.cs;
    r.ss = regs.ss;
    r.ip = regs.ip;
    r.flags = v20_flags(regs.flags);
}

linear_t instruction_address(const v20::registers& r) { return to_linear(r.cs, r.ip); }

bool interrupts_on(const v20::core& c) { return (c.regs.flags & cpu_regs::interrupt) != 0; }

// Host code called from the core: an exception is kept and thrown again once the core has come
// back, so that it never leaves the core halfway through an instruction.
template <typename Host_code>
void guarded(run_context& run, Host_code&& code) {
    try {
        code();
    } catch (...) {
        if (!run.failure) run.failure = std::current_exception();
    }
}

std::uint8_t on_port_in(void* context, std::uint16_t port) {
    run_context& run = *static_cast<run_context*>(context);
    std::uint8_t value = 0xFF;
    guarded(run, [&] { value = port_in(run.m, port); });
    return value;
}

void on_port_out(void* context, std::uint16_t port, std::uint8_t value) {
    run_context& run = *static_cast<run_context*>(context);
    guarded(run, [&] { port_out(run.m, port, value); });
}

// A write outside plain RAM: the memory's own rules (the ROM and the holes ignore it, the BIOS
// data area's watched bytes note it). Once a Standby request is written, the run stops at the
// next change of IF: the BIOS acts on it when interrupts come back on.
void on_write(void* context, std::uint32_t linear, std::uint8_t value) {
    run_context& run = *static_cast<run_context*>(context);
    run.m.mem.write8(linear, value);
    if (run.m.mem.standby_request_written) run.core.stop_on_interrupt_flag = true;
}

// Conventional RAM above the BIOS data area: there a write is nothing but a store.
constexpr linear_t plain_ram_first = to_linear(layout::bios_data_segment, 0x100);

v20::bus bus_of(run_context& run) {
    return v20::bus{run.m.mem.raw().data(),
                    plain_ram_first,
                    to_linear(run.m.mem.conventional_end(), 0),
                    &run,
                    on_write,
                    on_port_in,
                    on_port_out,
                    trap_pages.data()};
}

run_outcome outcome_at(run_outcome::reason why, segment_t cs, offset_t ip, std::string detail = {}) {
    return run_outcome{why, cs, ip, std::move(detail)};
}

// Where the guest is: at an entry point, the code that called it (from the IRET frame).
run_outcome outcome_here(const run_context& run, run_outcome::reason why, std::string detail = {}) {
    const v20::registers& r = run.core.regs;
    if (!entry_point_at(instruction_address(r))) return outcome_at(why, r.cs, r.ip, std::move(detail));
    const memory& mem = run.m.mem;
    return outcome_at(why, mem.read16(r.ss, static_cast<offset_t>(r.sp + 2)), mem.read16(r.ss, r.sp),
                      std::move(detail));
}

std::string hex_bytes(const memory& mem, segment_t cs, offset_t ip, unsigned count) {
    std::string text;
    char byte[4];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", mem.read8(cs, static_cast<offset_t>(ip + i)));
        text += byte;
    }
    return text;
}

cpu& cpu_of(machine& m) {
    if (!m.guest_cpu) m.guest_cpu.reset(new cpu);
    return *m.guest_cpu;
}

// --- The budget ---

// Busy time at the machine's steady time `steady`. The clock is read once where a run looks at
// its budget and its hardware, and the reading passed on: a DOS call reads it once.
clock_type::time_point busy_at(const cpu& state, clock_type::time_point steady) { return steady - state.waited; }

clock_type::time_point busy_now(const machine& m, const cpu& state) { return busy_at(state, machine_steady_time(m)); }

cpu_usage* account_of(run_context& run) {
    if (run.account < run.m.processes.size()) return &run.m.processes[run.account].used;
    return run.kind == run_kind::interrupt_call ? &run.state.outside_processes : &run.own;
}

budget_left_on budget_of(const run_context& run) {
    if (run.account >= run.m.processes.size()) return {true, none, 0, run.m.programs_started};
    return {false, run.account, run.m.processes[run.account].psp, run.m.programs_started};
}

// The busy time since the last charge goes into the account of the innermost run.
void charge_time(const machine& m, cpu& state) {
    const clock_type::time_point now = busy_now(m, state);
    if (!state.runs.empty()) account_of(*state.runs.back())->time += now - state.charged_until;
    state.charged_until = now;
}

// An outermost run from host code: the host code since the last outermost run ended is in its
// budget when that run used the same one.
void charge_host_code_before(run_context& run) {
    cpu& state = run.state;
    const clock_type::time_point now = busy_now(run.m, state);
    if (run.kind == run_kind::interrupt_call && state.host_code_after && *state.host_code_after == budget_of(run))
        account_of(run)->time += now - state.charged_until;
    state.charged_until = now;
}

// What the run's budget has used at the machine's steady time `steady`: its account, and the
// busy time not yet charged when the innermost run uses the same account.
cpu_usage budget_used(run_context& run, clock_type::time_point steady) {
    cpu_usage used = *account_of(run);
    cpu& state = run.state;
    if (account_of(*state.runs.back()) == account_of(run)) used.time += busy_at(state, steady) - state.charged_until;
    return used;
}

std::optional<run_outcome> budget_stop(run_context& run, clock_type::time_point steady) {
    const machine_settings& settings = run.m.settings;
    const cpu_usage used = budget_used(run, steady);
    if (settings.instruction_budget != 0 && used.instructions >= settings.instruction_budget)
        return outcome_here(run, run_outcome::reason::budget,
                            std::to_string(settings.instruction_budget) + " instructions");
    if (used.time > run.time_budget) {
        const std::string seconds = six_digit_text(settings.time_budget_seconds);
        return outcome_here(run, run_outcome::reason::time, seconds + (seconds == "1" ? " second" : " seconds"));
    }
    return std::nullopt;
}

// A run on the stack of runs for as long as it exists.
class run_scope {
public:
    run_scope(machine& m, run_kind kind) : state_(cpu_of(m)), context_(m, state_, kind, state_.runs.size()) {
        // A program's own run and the handlers raised while it is the innermost process.
        if (!m.processes.empty()) context_.account = m.processes.size() - 1;
        if (state_.runs.empty())
            charge_host_code_before(context_);
        else
            charge_time(m, state_);
        state_.runs.push_back(&context_);
    }
    ~run_scope() {
        charge_time(context_.m, state_);
        state_.runs.pop_back();
        if (state_.stop_from >= context_.depth) state_.stop_from = none;
        if (state_.runs.empty()) state_.host_code_after = budget_of(context_);
        if (context_.kind == run_kind::program && context_.account == none) state_.host_code_after.reset();
    }
    run_scope(const run_scope&) = delete;
    run_scope& operator=(const run_scope&) = delete;

    run_context& context() { return context_; }

private:
    cpu& state_;
    run_context context_;
};

// --- Stops ---

void request_stop(cpu& state, std::size_t depth, run_outcome outcome) {
    if (depth >= state.stop_from) return;
    state.stop_from = depth;
    state.stop_outcome = std::move(outcome);
}

// A stop asked for from outside the run: its process ended, or a stop from the host (Ctrl-C).
std::optional<run_outcome> requested_stop(const run_context& run) {
    if (run.state.stop_from <= run.depth) return run.state.stop_outcome;
    if (take_host_interrupt()) return outcome_here(run, run_outcome::reason::host_interrupt);
    return std::nullopt;
}

// The machine's IF follows the guest's at each stop of the core, at each service (the caller's,
// from the IRET frame) and, while a Standby request waits for interrupts to come back on, at
// every change: elsewhere a change of IF costs no more than other instructions.
void set_machine_interrupt_flag(machine& m, std::uint16_t flags) {
    const bool on = (flags & cpu_regs::interrupt) != 0;
    if (on != m.interrupts_enabled) set_interrupts_enabled(m, on);
}

void follow_interrupt_flag(run_context& run) { set_machine_interrupt_flag(run.m, run.core.regs.flags); }

// The core stopped at a change of IF: it was the other way until this instruction, though the
// machine, following it at stops only, may not have seen that.
void follow_change_of_interrupt_flag(run_context& run) {
    run.m.interrupts_enabled = !interrupts_on(run.core);
    follow_interrupt_flag(run);
}

// --- Entry points ---

// The host serves the call with the caller's flags; then the stub's IRET runs and takes the
// results in carry and zero back to the caller.
void serve(run_context& run, std::uint8_t vector) {
    memory& mem = run.m.mem;
    cpu_regs regs = registers_of(run.core.regs);
    const linear_t saved_flags = to_linear(regs.ss, static_cast<offset_t>(regs.sp + 4));
    regs.flags = mem.read16(saved_flags);
    set_machine_interrupt_flag(run.m, regs.flags);
    serve_entry_point(run.m, vector, regs);
    store_results(run.core.regs, regs);
    const auto caller_flags = static_cast<std::uint16_t>(mem.read16(saved_flags) & ~flags_from_services);
    mem.write16(saved_flags, static_cast<std::uint16_t>(caller_flags | (regs.flags & flags_from_services)));
    run.step_next = true;
    run.outcome = requested_stop(run);
    run.steady_after_service = machine_steady_time(run.m);
    // The runs nested in the service used the same budget.
    if (!run.outcome) run.outcome = budget_stop(run, *run.steady_after_service);
}

// The core stopped before an instruction on a trap page.
void at_trap_page(run_context& run) {
    const linear_t at = instruction_address(run.core.regs);
    if (at == return_trap && run.kind == run_kind::interrupt_call) {
        run.outcome = outcome_here(run, run_outcome::reason::returned);
        return;
    }
    if (const auto vector = entry_point_at(at))
        serve(run, *vector);
    else
        run.step_next = true;
}

// --- Hardware ---

// Keys typed ahead on a terminal come in as the program runs; a pipe's bytes wait until the
// machine asks for a key, so that a flush of the type-ahead loses none of them.
void look_at_hardware(run_context& run, clock_type::time_point steady) {
    if (next_tick_time(run.state.timer, steady) <= steady) {
        if (run.m.host.stdin_is_terminal)
            sample_hardware(run.m, false);
        else
            sample_timer(run.m);
    }
    run.core.irq_pending = interrupt_requested(run.m);
}

void take_hardware_interrupt(run_context& run, const v20::bus& bus) {
    if (const auto vector = take_interrupt_request(run.m)) v20::interrupt(run.core, bus, *vector);
}

// HLT: with interrupts on the CPU sleeps until the next tick or key; with them off, for ever.
void after_hlt(run_context& run) {
    const v20::registers& r = run.core.regs;
    if (!interrupts_on(run.core)) {
        run.outcome = outcome_at(run_outcome::reason::halted, r.cs, static_cast<offset_t>(r.ip - 1));
        return;
    }
    if (!interrupt_requested(run.m)) sample_hardware(run.m, true);
}

void after_stop(run_context& run, v20::stop why, const v20::bus& bus) {
    switch (why) {
        case v20::stop::budget:
            return;
        case v20::stop::trap:
            return at_trap_page(run);
        case v20::stop::halted:
            return after_hlt(run);
        case v20::stop::interrupt_window:
            return take_hardware_interrupt(run, bus);
        case v20::stop::interrupt_flag:
            return follow_change_of_interrupt_flag(run);
        case v20::stop::invalid_opcode: {
            const v20::registers& r = run.core.regs;
            run.outcome =
                outcome_at(run_outcome::reason::invalid_opcode, r.cs, r.ip, hex_bytes(run.m.mem, r.cs, r.ip, 2));
            return;
        }
    }
}

// Up to `slice` instructions on the core. A change of IF that stops it (a Standby request
// waits) is followed, and the slice goes on. The instruction after a trap runs first, before
// any hardware interrupt: at an entry point it is the stub's IRET, and an interrupt taken first
// would have the call served again.
v20::stop run_slice(run_context& run, const v20::bus& bus, std::uint64_t slice) {
    for (;;) {
        std::uint64_t executed = 0;
        const v20::stop why = std::exchange(run.step_next, false) ? v20::run_after_trap(run.core, bus, slice, executed)
                                                                  : v20::run(run.core, bus, slice, executed);
        account_of(run)->instructions += executed;
        if (why != v20::stop::interrupt_flag || executed >= slice || run.failure) return why;
        slice -= executed;
        follow_change_of_interrupt_flag(run);
        run.core.stop_on_interrupt_flag = run.m.mem.standby_request_written;
    }
}

run_outcome execute(run_context& run) {
    const std::uint64_t budget = run.m.settings.instruction_budget;
    for (;;) {
        const clock_type::time_point steady =
            run.steady_after_service ? *run.steady_after_service : machine_steady_time(run.m);
        // After a service, the service has just looked at the stops, at this reading.
        if (!run.steady_after_service) {
            if (auto stop = requested_stop(run)) return *stop;
            if (auto stop = budget_stop(run, steady)) return *stop;
        }
        follow_interrupt_flag(run);
        run.core.stop_on_interrupt_flag = run.m.mem.standby_request_written;
        const v20::bus bus = bus_of(run);
        look_at_hardware(run, steady);
        std::uint64_t slice = slice_instructions;
        if (budget != 0) slice = std::min(slice, budget - budget_used(run, steady).instructions);
        run.steady_after_service.reset();
        const v20::stop why = run_slice(run, bus, slice);
        if (run.failure) std::rethrow_exception(run.failure);
        after_stop(run, why, bus);
        if (run.outcome) {
            follow_interrupt_flag(run);
            return *run.outcome;
        }
    }
}

// --- Runs from host code ---

std::optional<std::size_t> innermost_program_run(const cpu& state) {
    for (std::size_t depth = state.runs.size(); depth-- > 0;)
        if (state.runs[depth]->kind == run_kind::program) return depth;
    return std::nullopt;
}

// A handler raised by host code that cannot finish leaves its caller's service unfinished: the
// program around it stops as well, and DOS's abort of it says why; a native program, whose
// calls these are, is aborted by DOS at once. With no program around it, the handler's stop
// is said here.
void stop_enclosing_program(machine& m, cpu& state, std::uint8_t vector, const run_outcome& outcome) {
    using reason = run_outcome::reason;
    if (outcome.why == reason::returned || outcome.why == reason::ended || state.stop_from != none) return;
    const auto depth = innermost_program_run(state);
    const bool native_innermost = !m.processes.empty() && m.processes.back().native && !m.processes.back().ended &&
                                  (!depth || state.runs[*depth]->process + 1 != m.processes.size());
    if (native_innermost) {
        char why[160];
        std::snprintf(why, sizeof why, "the resident handler of its INT %02Xh call stopped: %s", vector,
                      describe(outcome).c_str());
        m.processes.back().stopped = stop_cause_of(outcome.why);
        // The handler may have made another PSP current (function 50h) or overwritten DOS's
        // word: ending that one would leave the native program to go on, stopped at each call.
        set_current_psp(m, m.processes.back().psp);
        abort_current_program(m, why);
    } else if (depth) {
        request_stop(state, *depth, outcome);
    } else if (m.primary_shell_calling) {
        // The primary shell has no parent to go back to, and its next calls would meet the
        // handler again. The handler is named as `t1400 vectors` names it.
        const linear_t handler = to_linear(m.mem.read16(0, static_cast<offset_t>(4 * vector + 2)),
                                           m.mem.read16(0, static_cast<offset_t>(4 * vector)));
        if (!m.shell_handler_failed)
            m.shell_handler_failed = formatted("the handler of INT %02Xh in ", vector) +
                                     handler_holder(m.mem, handler) + ": " + describe(outcome);
        cpu_stop_host_call(m);
    } else if (m.host.write_stderr && !state.outside_stops_told.test(vector)) {
        state.outside_stops_told.set(vector);
        char line[160];
        std::snprintf(line, sizeof line, "t1400: the resident handler of INT %02Xh stopped: %s\n", vector,
                      describe(outcome).c_str());
        m.host.write_stderr(line);
    }
}

void give_stack(const cpu& state, cpu_regs& regs) {
    if (regs.ss != 0 || regs.sp != 0) return;
    if (state.runs.empty()) {
        regs.ss = dos_stack_segment;
        regs.sp = dos_stack_top;
        return;
    }
    const v20::registers& innermost = state.runs.back()->core.regs;
    regs.ss = innermost.ss;
    regs.sp = innermost.sp;
}

}  // namespace
}  // namespace cpu_backend

using namespace cpu_backend;

run_outcome cpu_call_interrupt(machine& m, std::uint8_t vector, cpu_regs& regs) {
    cpu& state = cpu_of(m);
    cpu_regs start = regs;
    give_stack(state, start);
    if (state.runs.size() >= deepest_nesting) {
        const run_outcome outcome = outcome_at(run_outcome::reason::nested_too_deep, start.cs, start.ip);
        stop_enclosing_program(m, state, vector, outcome);
        return outcome;
    }
    // Host code's interrupt flag is the machine's; the handler returns to the return trap.
    start.flags = static_cast<std::uint16_t>((start.flags & ~cpu_regs::interrupt) |
                                             (m.interrupts_enabled ? cpu_regs::interrupt : 0));
    start.cs = layout::bios_segment;
    start.ip = layout::bios_return_trap;
    run_outcome outcome;
    {
        run_scope scope(m, run_kind::interrupt_call);
        run_context& run = scope.context();
        load_registers(run.core.regs, start);
        v20::interrupt(run.core, bus_of(run), vector);
        outcome = execute(run);
        if (outcome.why == run_outcome::reason::returned) {
            cpu_regs results = registers_of(run.core.regs);
            results.cs = regs.cs;
            results.ip = regs.ip;
            results.ss = regs.ss;
            results.sp = regs.sp;
            regs = results;
        }
    }
    stop_enclosing_program(m, state, vector, outcome);
    return outcome;
}

run_outcome cpu_run_program(machine& m, cpu_regs& start) {
    cpu& state = cpu_of(m);
    if (state.runs.size() >= deepest_nesting)
        return outcome_at(run_outcome::reason::nested_too_deep, start.cs, start.ip);
    run_scope scope(m, run_kind::program);
    run_context& run = scope.context();
    if (!m.processes.empty()) run.process = m.processes.size() - 1;
    load_registers(run.core.regs, start);
    const run_outcome outcome = execute(run);
    start = registers_of(run.core.regs);
    return outcome;
}

void cpu_stop_current_run(machine& m) {
    if (!m.guest_cpu) return;
    cpu& state = *m.guest_cpu;
    const auto depth = innermost_program_run(state);
    if (!depth) return;
    const run_context& run = *state.runs[*depth];
    const bool process_ended =
        run.process == none || (run.process < m.processes.size() && m.processes[run.process].ended);
    if (process_ended) request_stop(state, *depth, outcome_here(run, run_outcome::reason::ended));
}

void cpu_stop_host_call(machine& m) {
    if (!m.guest_cpu) return;
    cpu& state = *m.guest_cpu;
    const auto program = innermost_program_run(state);
    const std::size_t first = program ? *program + 1 : 0;
    if (first < state.runs.size())
        request_stop(state, first, outcome_here(*state.runs[first], run_outcome::reason::ended));
}

void cpu_count_instructions(machine& m, std::uint64_t instructions) {
    if (!cpu_running(m)) return;
    account_of(*m.guest_cpu->runs.back())->instructions += instructions;
}

bool cpu_running(const machine& m) { return m.guest_cpu && !m.guest_cpu->runs.empty(); }

// A reading of the clock costs more than a character: the time is looked at every 64th look, the
// instructions at each.
bool cpu_run_stopping(const machine& m) {
    if (!cpu_running(m)) return false;
    cpu& state = *m.guest_cpu;
    if (state.stop_from != none) return true;
    run_context& run = *state.runs.back();
    const std::uint64_t budget = m.settings.instruction_budget;
    if (budget != 0 && account_of(run)->instructions >= budget) return true;
    if (++state.looks_without_reading < 64) return false;
    state.looks_without_reading = 0;
    return budget_stop(run, machine_steady_time(m)).has_value();
}

cpu_wait::cpu_wait(machine& m) : m_(m), state_(cpu_of(m)), began_(machine_steady_time(m)) {}

cpu_wait::~cpu_wait() { state_.waited += machine_steady_time(m_) - began_; }

timer_schedule& machine_timer(machine& m) { return cpu_of(m).timer; }

}  // namespace t1400
