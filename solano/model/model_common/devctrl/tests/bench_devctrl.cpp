// Figures of device control on the KX40 descriptors: boot to ready (all 251
// memories built and published, the scene list announced), and the load of
// the initial show file and a save through the 0x605 request. Each reports the
// process's peak resident memory so far (peak_rss_mb).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "console_harness.h"

using namespace devctrl_test;

namespace {

double peakResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_BootToReady(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ConsoleHarness console("bench-boot");
        state.ResumeTiming();
        if (!console.boot()) {
            state.SkipWithError("boot failed");
            break;
        }
        state.PauseTiming();
        console.shutdown();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = peakResidentMb();
}
BENCHMARK(BM_BootToReady)->Unit(benchmark::kMillisecond)->Iterations(5);

// The show file of a freshly started console, loaded over and over, or the
// console saved after it was loaded once.
void BM_LoadAndSave(benchmark::State& state)
{
    ConsoleHarness console("bench-file");
    if (!console.boot()) {
        state.SkipWithError("boot failed");
        return;
    }
    const fs::path initial = console.showFolder() / "initialLoadData.KX40ALL";
    fs::copy_file(kx40InitialData(), initial);
    if (console.loadFile(console.showFolder(), initial.filename().string()) != 0) {
        state.SkipWithError("first load failed");
        return;
    }
    const bool load = state.range(0) == 1;
    for (auto _ : state) {
        const uint32_t r = load ? console.loadFile(console.showFolder(), initial.filename().string())
                                : console.saveFile(console.showFolder(), "again.KX40ALL");
        if (r != 0) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.counters["peak_rss_mb"] = peakResidentMb();
    console.shutdown();
}
BENCHMARK(BM_LoadAndSave)->Arg(1)->Arg(0)->ArgName("load")->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
