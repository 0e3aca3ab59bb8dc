// A frame of the full-screen view: video memory compared with the last frame and the changed
// cells written out, for a screen that did not change and for one whose every cell did.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "t1400/bios/video.h"
#include "t1400/host/terminal.h"
#include "t1400/machine.h"

namespace {

constexpr std::size_t video_at = 0xB8000;
constexpr std::size_t screen_bytes = 80 * 25 * 2;

std::unique_ptr<t1400::machine> full_screen_machine(std::size_t& written) {
    auto m = std::make_unique<t1400::machine>();
    t1400::video_power_on(*m);
    m->host.write_stdout = [&written](std::string_view bytes) { written += bytes.size(); };
    t1400::show_full_screen(*m, true);
    t1400::terminal_frame(*m);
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
    std::size_t written = 0;
    auto m = full_screen_machine(written);
    fill_screen(*m, 'x', 0x07);
    t1400::terminal_frame(*m);
    written = 0;
    for (auto _ : state) t1400::terminal_frame(*m);
    state.counters["bytes_out"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(unchanged_frame);

// Every cell changes its character and its colours from one frame to the next.
void fully_changed_frame(benchmark::State& state) {
    std::size_t written = 0;
    auto m = full_screen_machine(written);
    bool odd = false;
    written = 0;
    for (auto _ : state) {
        fill_screen(*m, odd ? 0xC9 : 'a', odd ? 0x1F : 0x70);
        odd = !odd;
        t1400::terminal_frame(*m);
    }
    state.counters["bytes_out"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(fully_changed_frame);

}  // namespace
