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

#include "TQ.h"

namespace {

struct Destroy {
    template <class T>
    void operator()(T* p) const { if (p) p->Destroy(); }
};
using Model = std::unique_ptr<IMixer, Destroy>;

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::vector<uint8_t> Encode(IMixer& m)
{
    std::unique_ptr<IDataEncoder, Destroy> enc(m.CreateEncoder());
    enc->Start();
    std::vector<uint8_t> buffer(m.GetCollectionDataSize());
    for (int c : m.GetCollectionsToSave()) {
        unsigned size = unsigned(buffer.size());
        if (m.GetCollectionData(c, buffer.data(), &size))
            enc->AddCollectionData(c, 0, buffer.data(), int(size));
    }
    std::vector<uint8_t> entry(m.GetLibraryDataSize(0));
    unsigned size = unsigned(entry.size());
    if (m.GetCurrentData(0, CurrentCopyEntry, entry.data(), &size))
        enc->AddLibraryData(0, 0xFFFE, entry.data(), int(size));
    for (int library : m.GetLibrariesToSave()) {
        entry.resize(m.GetLibraryDataSize(library));
        for (int e = m.GetLibraryMin(library); e <= m.GetLibraryMax(library); ++e) {
            if (!m.LibraryHasValidData(library, e)) {
                enc->AddLibraryData(library, e, nullptr, 0);
                continue;
            }
            if (m.LibraryIsReadOnly(library, e))
                continue;
            size = unsigned(entry.size());
            if (m.GetLibraryData(library, e, entry.data(), &size))
                enc->AddLibraryData(library, e, entry.data(), int(size));
        }
    }
    int length = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(enc->Finish(&length));
    return std::vector<uint8_t>(bytes, bytes + length);
}

void Decode(IMixer& m, const std::vector<uint8_t>& file)
{
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<IDataDecoder, Destroy> dec(m.CreateDecoder());
        dec->Start(file.data(), int(file.size()));
        uint16_t category = 0;
        int16_t index = 0;
        int size = 0;
        while (const void* r = dec->Next(&category, &index, &size)) {
            if (size <= 0)
                continue;
            if (pass == 0)
                m.AddCurrentData(category, index, unsigned(size), r);
            else if (index == CurrentCopyEntry)
                m.CacheCurrentData(category, r, unsigned(size));
        }
    }
    m.SetCurrentSceneMemory();
}

const std::vector<uint8_t>& FullShow()
{
    static const std::vector<uint8_t> file = [] {
        Model m(TQ::create());
        std::unique_ptr<IParameter> fader(m->CreateParameter("kInputFader"));
        std::unique_ptr<IParameter> rack(m->CreateParameter("kCoralEffect"));
        for (int scene = 1; scene <= 300; ++scene) {
            m->SetValue(fader.get(), scene % 96, scene, 0);
            m->SetValue(rack.get(), scene % 8, scene, 6 + scene % 64);
            m->StoreCurrentSceneMemory(scene);
            m->SetTitle("Scene " + std::to_string(scene), scene);
            m->SetComment("A full show", scene);
        }
        return Encode(*m);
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
        Decode(*m, bytes);
        benchmark::DoNotOptimize(m->SceneLibraryHasData(300));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FullShow().size()));
    state.counters["file_MiB"] = double(FullShow().size()) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = PeakMiB();
}

void BM_WriteShow(benchmark::State& state)
{
    Model m(TQ::create());
    Decode(*m, FullShow());
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = Encode(*m);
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
    Decode(*m, FullShow());
    for (auto _ : state)
        benchmark::DoNotOptimize(Encode(*m).size());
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
