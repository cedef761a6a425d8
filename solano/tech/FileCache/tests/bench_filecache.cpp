// Throughput of the container and of archived files: a container of 64 KiB
// blocks written and read back, and a 4 MiB file archived at levels 0 and 6
// and extracted again, all through the 1024-byte working buffers.
#include <benchmark/benchmark.h>

#include "ArchiveFile.h"
#include "TestSupport.h"

using namespace FILECACHE;
using namespace fctest;

namespace {

void ContainerWriteRead(benchmark::State& state)
{
    TempDir dir;
    const uint8_t id[16] = {};
    const Bytes payload(64 * 1024, 0x5A);
    MBDF c;
    c.initialize("Scene", "Halden", 0x5203010A, id, 16);
    for (int i = 0; i < 64; ++i) {
        auto block = std::make_unique<MBDFAbstractBlock>();
        block->setTag("BENCH");
        block->setData(payload.data(), uint32_t(payload.size()));
        c.addBlock(std::move(block));
    }
    const std::string path = dir / "bench.dms";
    for (auto _ : state) {
        c.writeFile(path.c_str(), nullptr, nullptr);
        MBDF back;
        back.readFile(path.c_str(), true, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(back.getBlockCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64 * int64_t(payload.size()));
}

void ArchiveSaveExtract(benchmark::State& state)
{
    TempDir dir;
    Bytes file(4 << 20);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = uint8_t((i * 31) ^ (i >> 9));
    writeAll(dir / "item.bin", file);
    const int level = int(state.range(0));
    for (auto _ : state) {
        ArchiveFile archive;
        archive.setRootDirectory(dir.path().c_str());
        archive.addItem("item.bin");
        archive.save(dir.path().c_str(), "a.arc", "Halden", 1, level, kFileBlockKey, nullptr, nullptr);
        ArchiveFile reader;
        reader.open(dir.path().c_str(), "a.arc", nullptr, 0);
        reader.extract((dir / "out").c_str(), nullptr, nullptr);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

}  // namespace

BENCHMARK(ContainerWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveSaveExtract)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
