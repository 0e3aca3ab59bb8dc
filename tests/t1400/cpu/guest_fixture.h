// Machine-code fixtures (assembled from fixtures/*.asm) on a cold-booted laptop, and a scripted
// standard input, for the tests of the CPU and of the BIOS services that run guest code.
#pragma once

#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/held_clock.h"
#include "t1400/cpu/cpu.h"
#include "t1400/machine.h"
#include "terminal/key_decoder.h"

namespace cpu_test_support {

// Free conventional memory after a cold boot.
constexpr t1400::segment_t fixture_segment = 0x2000;
// A stack for host code raising interrupts, below the fixture.
constexpr t1400::segment_t host_stack_segment = 0x1000;
constexpr t1400::offset_t host_stack_top = 0xFFF0;

inline std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
    std::ifstream in(std::string(CPU_FIXTURE_DIR) + "/" + name + ".bin", std::ios::binary);
    if (!in) throw std::runtime_error("no CPU fixture " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A .COM-style image at fixture_segment:0100h, and the registers that start it there.
inline t1400::cpu_regs load_code(t1400::machine& m, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        m.mem.write8(fixture_segment, static_cast<t1400::offset_t>(0x100 + i), bytes[i]);
    t1400::cpu_regs r;
    r.cs = r.ds = r.es = r.ss = fixture_segment;
    r.ip = 0x100;
    r.sp = 0xFFFE;
    return r;
}
inline t1400::cpu_regs load_fixture(t1400::machine& m, const std::string& name) {
    return load_code(m, fixture_bytes(name));
}

inline std::uint16_t fixture_word(const t1400::machine& m, t1400::offset_t offset) {
    return m.mem.read16(fixture_segment, offset);
}

inline std::uint32_t tick_count(const t1400::machine& m) {
    return m.mem.read16(0x0040, 0x6C) | (std::uint32_t{m.mem.read16(0x0040, 0x6E)} << 16);
}

inline void hook_vector(t1400::machine& m, std::uint8_t vector, t1400::segment_t segment, t1400::offset_t offset) {
    m.mem.write16(0, static_cast<t1400::offset_t>(4 * vector), offset);
    m.mem.write16(0, static_cast<t1400::offset_t>(4 * vector + 2), segment);
}

// Registers of host code raising an interrupt, with a stack of its own.
inline t1400::cpu_regs host_call(std::uint16_t ax = 0) {
    t1400::cpu_regs r;
    r.ax = ax;
    r.ss = host_stack_segment;
    r.sp = host_stack_top;
    return r;
}

// A script entry that is no byte: the wait runs out after its whole timeout, as a quiet
// keyboard's would, so the timer ticks meanwhile.
constexpr int quiet_wait = t1400::byte_stream_timeout;

// Standard input that gives these entries, then the end of the input. A quiet wait lasts its
// timeout on the host's clock, or on `held` when given, where no host time passes.
inline void script_stdin(t1400::machine& m, std::vector<int> entries, bool terminal = false,
                         test_support::held_clock* held = nullptr) {
    auto script = std::make_shared<std::deque<int>>(entries.begin(), entries.end());
    m.host.stdin_is_terminal = terminal;
    m.host.read_key = t1400::keys_from_bytes(
        [script, held](int timeout_ms) {
            if (script->empty()) return t1400::byte_stream_end;
            const int entry = script->front();
            script->pop_front();
            if (entry == quiet_wait && timeout_ms > 0) {
                if (held)
                    held->pass(std::chrono::milliseconds(timeout_ms));
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
            }
            return entry;
        },
        terminal);
}

struct booted_machine {
    std::unique_ptr<t1400::machine> m = std::make_unique<t1400::machine>();
    std::shared_ptr<std::string> errors = std::make_shared<std::string>();

    explicit booted_machine(unsigned memory_kb = 640) {
        m->settings.memory_kb = memory_kb;
        t1400::cold_boot(*m);
        m->host.write_stdout = [](std::string_view) {};
        m->host.write_stderr = [out = errors](std::string_view text) { out->append(text); };
        m->settings.instruction_budget = 10'000'000;  // a fixture gone wrong stops soon
    }
    t1400::machine& operator*() { return *m; }
    t1400::machine* operator->() { return m.get(); }
};

}  // namespace cpu_test_support
