// Figures of the console runtime: boot and orderly end, a routed command's
// round trip through the kernel task, and how closely a 10 ms cyclic event
// keeps its period on the 10 ms time base.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "console_test_task.h"
#include "krnl_host.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_mutex;
std::vector<Clock::time_point> g_ticks;
std::atomic<int> g_running{0};

// DEVCTRL: answers commands at once and records its 10 ms cyclic event.
const PLATFORM_CYCLIC_EVENT kTenMs{{}, 0, 10, 0x1};

class BenchTask : public ConsoleTestTask {
public:
    BenchTask() : ConsoleTestTask(0x1, &kTenMs) {}
    void onStart() override { ++g_running; }
    void onIdle() override {}
    void onStop() override { --g_running; }
    void onEvent(uint32_t events) override
    {
        if (events & 0x1) {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_ticks.push_back(Clock::now());
        }
    }
};

int benchBody(const char* parent, const char* own, void*)
{
    BenchTask task;
    return task.run(parent, own);
}

const KRNL_TASK_BINDING kBenchBodies[] = {{"DBGMON", waitUntilTerminated}, {"DEVCTRL", benchBody}, {"", nullptr}};

bool boot()
{
    if (krnl_bootConsole(kBenchBodies) != 0)
        return false;
    while (g_running.load() == 0)
        oswrap_sleep(1);
    return true;
}

void BM_BootAndOrderlyEnd(benchmark::State& state)
{
    double bootMs = 0, endMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!boot()) {
            state.SkipWithError("boot failed");
            return;
        }
        const auto up = Clock::now();
        krnl_shutdownConsole();
        bootMs += std::chrono::duration<double, std::milli>(up - start).count();
        endMs += std::chrono::duration<double, std::milli>(Clock::now() - up).count();
    }
    state.counters["boot_ms"] = bootMs / double(state.iterations());
    state.counters["end_ms"] = endMs / double(state.iterations());
}
BENCHMARK(BM_BootAndOrderlyEnd)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RoutedCommandRoundTrip(benchmark::State& state)
{
    if (!boot()) {
        state.SkipWithError("boot failed");
        return;
    }
    KRNL_COMMAND command{};
    for (auto _ : state) {
        command.size = KRNL_COMMAND_SIZE;
        command.commandWord = 0x0605;
        // The target may still hold the previous command: only a delivered
        // one counts.
        while (krnl_sendCommand(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, &command, nullptr) != 1) {
        }
    }
    krnl_shutdownConsole();
}
BENCHMARK(BM_RoutedCommandRoundTrip)->Unit(benchmark::kMicrosecond);

// Intervals between the posts of a 10 ms cyclic event: their mean and the
// largest distance from 10 ms.
void BM_CyclicEventPeriod(benchmark::State& state)
{
    if (!boot()) {
        state.SkipWithError("boot failed");
        return;
    }
    std::vector<double> intervals;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_ticks.clear();
        }
        oswrap_sleep(1010);
        std::lock_guard<std::mutex> lock(g_mutex);
        for (size_t i = 1; i < g_ticks.size(); ++i)
            intervals.push_back(std::chrono::duration<double, std::milli>(g_ticks[i] - g_ticks[i - 1]).count());
    }
    krnl_shutdownConsole();
    if (intervals.empty())
        return;
    double sum = 0, worst = 0;
    for (double d : intervals) {
        sum += d;
        worst = std::max(worst, std::fabs(d - 10.0));
    }
    state.counters["mean_ms"] = sum / double(intervals.size());
    state.counters["worst_offset_ms"] = worst;
    state.counters["events"] = double(intervals.size() + 1);
}
BENCHMARK(BM_CyclicEventPeriod)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
