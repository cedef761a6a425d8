// Reading and writing a full TQ show (300 scenes with their rack data, the
// current scene and the current memory) through the model, next to a plain
// read and write of the same bytes. Peak memory is reported as a counter
// (the process's high-water mark of resident memory, in MiB).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TQShowIO.h"

namespace {

using tq::testing::DecodeShow;
using tq::testing::EncodeShow;
using tq::testing::Model;

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

const std::vector<uint8_t>& FullShow()
{
    static const std::vector<uint8_t> file = [] {
        Model m(TQ::create());
        std::unique_ptr<IParameter> fader(m->CreateParameter("kInputFader"));
        std::unique_ptr<IParameter> rack(m->CreateParameter("kCoralEffect"));
        for (int scene = 1; scene <= 300; ++scene) {
            m->SetValue(fader.get(), scene % 88, scene, 0);
            m->SetValue(rack.get(), 12 + scene % 8, scene, 6 + scene % 64);
            m->StoreCurrentSceneMemory(scene);
            m->SetTitle("Scene " + std::to_string(scene), scene);
            m->SetComment("A full show", scene);
        }
        return EncodeShow(*m);
    }();
    return file;
}

std::string ShowPath()
{
    const std::string path = "tq-full-show.TQF";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(FullShow().data()), std::streamsize(FullShow().size()));
    return path;
}

void ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    out.resize(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
}

void BM_ReadShow(benchmark::State& state)
{
    const std::string path = ShowPath();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        ReadFile(path, bytes);
        Model m(TQ::create());
        DecodeShow(*m, bytes);
        benchmark::DoNotOptimize(m->SceneLibraryHasData(300));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FullShow().size()));
    state.counters["file_MiB"] = double(FullShow().size()) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = PeakMiB();
}

void BM_WriteShow(benchmark::State& state)
{
    Model m(TQ::create());
    DecodeShow(*m, FullShow());
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = EncodeShow(*m);
        std::ofstream("tq-full-show-out.TQF", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FullShow().size()));
    state.counters["peak_MiB"] = PeakMiB();
}

// The encoding alone, without the file.
void BM_EncodeShow(benchmark::State& state)
{
    Model m(TQ::create());
    DecodeShow(*m, FullShow());
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeShow(*m).size());
    state.counters["peak_MiB"] = PeakMiB();
}

// The same bytes read and written plainly: the floor the model adds to.
void BM_PlainReadWrite(benchmark::State& state)
{
    const std::string path = ShowPath();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        ReadFile(path, bytes);
        std::ofstream("tq-full-show-plain.TQF", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FullShow().size()));
    state.counters["peak_MiB"] = PeakMiB();
}

} // namespace

BENCHMARK(BM_PlainReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeShow)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
