// Find first / find next over a host folder of 2000 files (DIR of a large drive C:): each
// search should read the folder about once, not once per file found.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "t1400/dos/functions.h"
#include "t1400/drives/drive.h"
#include "t1400/machine.h"

namespace {

constexpr t1400::segment_t scratch = 0x5000;
constexpr int files_in_folder = 2000;

void find_all_in_a_large_folder(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "t1400-find-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (int i = 0; i < files_in_folder; ++i) std::ofstream(folder + "/F" + std::to_string(i) + ".TXT") << i;
    t1400::machine m;
    m.settings.drive_c = folder;
    t1400::cold_boot(m);
    const char spec[] = "C:\\*.*";
    for (t1400::offset_t i = 0; i < sizeof spec; ++i) m.mem.write8(scratch, i, static_cast<std::uint8_t>(spec[i]));
    for (auto _ : state) {
        t1400::cpu_regs r;
        r.ax = 0x4E00, r.ds = scratch, r.dx = 0;
        int found = 0;
        for (t1400::dos_int21(m, r); !r.carry_set(); t1400::dos_int21(m, r)) {
            ++found;
            r = {};
            r.ax = 0x4F00;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * files_in_folder);
    std::filesystem::remove_all(folder);
}
BENCHMARK(find_all_in_a_large_folder)->Unit(benchmark::kMillisecond);

}  // namespace
