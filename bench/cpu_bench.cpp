// The emulated CPU's speed: a tight loop (instructions per second; the laptop's V20 ran about
// one million), and the round trip of a BIOS call (INT 16h, shift state) into the host and back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "t1400/cpu/cpu.h"
#include "t1400/machine.h"

namespace {

constexpr t1400::segment_t code_segment = 0x2000;
constexpr std::uint16_t outer_rounds = 16;
constexpr std::uint16_t calls = 10'000;

// cli; mov dx, outer_rounds; outer: xor cx, cx; inner: loop inner; dec dx; jnz outer; hlt
const std::vector<std::uint8_t> tight_loop = {
    0xFA, 0xBA, outer_rounds & 0xFF, outer_rounds >> 8, 0x31, 0xC9, 0xE2, 0xFE, 0x4A, 0x75, 0xF9, 0xF4};
constexpr double tight_loop_instructions = outer_rounds * (65536.0 + 3) + 3;

// cli; mov si, calls; again: mov ah, 02h; int 16h; dec si; jnz again; hlt
const std::vector<std::uint8_t> shift_state_calls = {0xFA, 0xBE, calls & 0xFF, calls >> 8, 0xB4, 0x02,
                                                     0xCD, 0x16, 0x4E,         0x75,       0xF9, 0xF4};

t1400::cpu_regs load(t1400::machine& m, const std::vector<std::uint8_t>& code) {
    for (std::size_t i = 0; i < code.size(); ++i) m.mem.write8(code_segment, static_cast<t1400::offset_t>(i), code[i]);
    t1400::cpu_regs r;
    r.cs = r.ds = r.es = r.ss = code_segment;
    r.sp = 0xFFFE;
    return r;
}

void run_until_halt(benchmark::State& state, const std::vector<std::uint8_t>& code) {
    t1400::machine m;
    t1400::cold_boot(m);
    const t1400::cpu_regs start = load(m, code);
    for (auto _ : state) {
        t1400::cpu_regs regs = start;
        const t1400::run_outcome outcome = t1400::cpu_run_program(m, regs);
        if (outcome.why != t1400::run_outcome::reason::halted) state.SkipWithError(t1400::describe(outcome).c_str());
    }
}

void tight_loop_on_the_cpu(benchmark::State& state) {
    run_until_halt(state, tight_loop);
    state.counters["instructions/s"] = benchmark::Counter(
        tight_loop_instructions * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(tight_loop_on_the_cpu)->Unit(benchmark::kMillisecond);

void bios_call_round_trip(benchmark::State& state) {
    run_until_halt(state, shift_state_calls);
    state.counters["calls/s"] =
        benchmark::Counter(calls * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(bios_call_round_trip)->Unit(benchmark::kMillisecond);

}  // namespace
