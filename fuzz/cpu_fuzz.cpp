// Arbitrary bytes as code on the emulated CPU, in real mode on a booted laptop: the first 16
// bytes are the registers it starts with, the rest the code at 2000:0100. No input may crash
// or hang the host, or make it read outside the machine.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "fuzz_laptop.h"
#include "t1400/cpu/cpu.h"

namespace {

constexpr t1400::segment_t code_segment = 0x2000;
constexpr std::size_t register_bytes = 16;
constexpr std::size_t most_code = 0x10000 - 0x100;

std::uint16_t word_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < size ? data[i] : std::uint8_t{0}; };
    return static_cast<std::uint16_t>(byte(at) | (byte(at + 1) << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t1400::machine& m = fuzz_support::booted_laptop();
    const std::size_t code = size > register_bytes ? std::min(size - register_bytes, most_code) : 0;
    for (std::size_t i = 0; i < code; ++i)
        m.mem.write8(code_segment, static_cast<t1400::offset_t>(0x100 + i), data[register_bytes + i]);
    t1400::cpu_regs start;
    start.ax = word_at(data, size, 0);
    start.bx = word_at(data, size, 2);
    start.cx = word_at(data, size, 4);
    start.dx = word_at(data, size, 6);
    start.si = word_at(data, size, 8);
    start.di = word_at(data, size, 10);
    start.bp = word_at(data, size, 12);
    start.flags = word_at(data, size, 14);
    start.cs = start.ds = start.es = start.ss = code_segment;
    start.ip = 0x100;
    start.sp = 0xFFFE;
    try {
        t1400::cpu_run_program(m, start);
    } catch (const std::exception&) {
        // A host-side failure the front ends report in one line; no crash.
    }
    return 0;
}
