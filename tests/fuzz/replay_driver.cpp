// Replay driver for fuzz targets in builds without libFuzzer: feeds every
// file of the corpus folders given on the command line, every cut of each,
// then a fixed series of byte mutations of each, so the target runs on
// damaged input in every ordinary test run. A set of random inputs stands for
// foreign files.
//
// -runs=N (the same budget the libFuzzer build gets) bounds the mutation
// rounds: they are shared among the seeds, at most 2000 per seed. The seeds
// themselves, their cuts and the random inputs always run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr size_t kMaxRoundsPerSeed = 2000;
constexpr size_t kDefaultRuns = 20000;

void run(const std::vector<uint8_t>& bytes)
{
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

void runWithCuts(const std::vector<uint8_t>& seed)
{
    run(seed);
    for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 64)
        run(std::vector<uint8_t>(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut)));
}

void mutateAndRun(const std::vector<uint8_t>& seed, size_t rounds, std::mt19937& rng)
{
    if (seed.empty())
        return;
    for (size_t round = 0; round < rounds; ++round) {
        std::vector<uint8_t> m = seed;
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            size_t at = rng() % m.size();
            switch (rng() % 4) {
            case 0: m[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 1: m[at] = 0xFF; break;
            case 2: m[at] = 0x00; break;
            default: m[at] = static_cast<uint8_t>(rng()); break;
            }
        }
        run(m);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::mt19937 rng(12345);
    size_t runs = kDefaultRuns;
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            runs = std::strtoull(argv[i] + 6, nullptr, 10);
            continue;
        }
        std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p)) {
            for (const auto& entry : std::filesystem::directory_iterator(p))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else if (std::filesystem::is_regular_file(p)) {
            files.push_back(p);
        }
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // Random inputs: mutating noise only makes more noise, so each runs once.
    std::vector<std::vector<uint8_t>> noise(1);
    for (int i = 0; i < 64; ++i) {
        std::vector<uint8_t> n(static_cast<size_t>(rng() % 512));
        for (auto& b : n)
            b = static_cast<uint8_t>(rng());
        noise.push_back(n);
    }
    for (const auto& n : noise)
        run(n);
    for (const auto& s : seeds)
        runWithCuts(s);
    const size_t rounds = seeds.empty() ? 0 : std::min(kMaxRoundsPerSeed, std::max<size_t>(1, runs / seeds.size()));
    for (const auto& s : seeds)
        mutateAndRun(s, rounds, rng);
    std::printf("replayed %zu seeds and %zu random inputs, %zu mutations of each seed\n", seeds.size(),
                noise.size(), rounds);
    return 0;
}
