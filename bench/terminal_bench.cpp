// A frame of the full-screen view: video memory compared with the last frame and the changed
// cells written out, for a screen that did not change and for one whose every cell did.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "t1400/bios/video.h"
#include "t1400/machine.h"
#include "terminal/full_screen.h"

namespace {

constexpr std::size_t video_at = 0xB8000;
constexpr std::size_t screen_bytes = 80 * 25 * 2;

std::unique_ptr<t1400::machine> powered_on_machine() {
    auto m = std::make_unique<t1400::machine>();
    t1400::video_power_on(*m);
    return m;
}

void fill_screen(t1400::machine& m, std::uint8_t character, std::uint8_t attribute) {
    auto video = m.mem.raw().subspan(video_at, screen_bytes);
    for (std::size_t at = 0; at < screen_bytes; at += 2) {
        video[at] = character;
        video[at + 1] = attribute;
    }
}

void unchanged_frame(benchmark::State& state) {
    auto m = powered_on_machine();
    t1400::full_screen_view view;
    fill_screen(*m, 'x', 0x07);
    t1400::next_frame(view, *m);
    std::size_t written = 0;
    for (auto _ : state) written += t1400::next_frame(view, *m).size();
    state.counters["bytes_out"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(unchanged_frame);

// Every cell changes its character and its colours from one frame to the next.
void fully_changed_frame(benchmark::State& state) {
    auto m = powered_on_machine();
    t1400::full_screen_view view;
    t1400::next_frame(view, *m);
    bool odd = false;
    std::size_t written = 0;
    for (auto _ : state) {
        fill_screen(*m, odd ? 0xC9 : 'a', odd ? 0x1F : 0x70);
        odd = !odd;
        written += t1400::next_frame(view, *m).size();
    }
    state.counters["bytes_out"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(fully_changed_frame);

// Mode 6 with a line of text in every row: each frame reads every cell's pixels back as a
// character, against the glyphs the BIOS draws.
void unchanged_graphics_frame(benchmark::State& state) {
    auto m = powered_on_machine();
    t1400::cpu_regs regs;
    regs.ax = 0x0006;
    t1400::bios_int10(*m, regs);
    for (int c = 0; c < 80 * 25 - 1; ++c) {
        regs.ax = static_cast<std::uint16_t>(0x0E00 | (0x20 + c % 0x5F));
        regs.bx = 0x0001;
        t1400::bios_int10(*m, regs);
    }
    t1400::full_screen_view view;
    t1400::next_frame(view, *m);
    std::size_t written = 0;
    for (auto _ : state) written += t1400::next_frame(view, *m).size();
    state.counters["bytes_out"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(unchanged_graphics_frame);

}  // namespace
