// `lapmgr MAP` end to end: process start, image load, the run, image save.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

void lapmgr_map_end_to_end(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("lapmgr-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string image = (folder / "machine.img").string();
    const std::string run = "T1400_IMAGE=" + image + " " + LAPMGR_BINARY + " MAP >/dev/null";
    if (std::system(run.c_str()) != 0) state.SkipWithError("lapmgr MAP failed");
    for (auto _ : state) benchmark::DoNotOptimize(std::system(run.c_str()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(lapmgr_map_end_to_end)->Unit(benchmark::kMillisecond);

}  // namespace
