// Replay driver for fuzz targets in builds without libFuzzer: feeds every
// file of the corpus folder given on the command line, then a fixed series of
// truncations and byte mutations of each, so the target runs on damaged input
// in every ordinary test run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const std::vector<uint8_t>& bytes)
{
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

void mutateAndRun(std::vector<uint8_t> seed, std::mt19937& rng)
{
    run(seed);
    for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 64)
        run(std::vector<uint8_t>(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut)));
    if (seed.empty())
        return;
    for (int round = 0; round < 2000; ++round) {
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
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p)) {
            for (const auto& entry : std::filesystem::directory_iterator(p))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else if (std::filesystem::is_regular_file(p)) {
            files.push_back(p);
        }
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    seeds.emplace_back();
    for (int i = 0; i < 64; ++i) {
        std::vector<uint8_t> noise(static_cast<size_t>(rng() % 512));
        for (auto& b : noise)
            b = static_cast<uint8_t>(rng());
        seeds.push_back(noise);
    }
    for (const auto& s : seeds)
        mutateAndRun(s, rng);
    std::printf("replayed %zu seeds\n", seeds.size());
    return 0;
}
