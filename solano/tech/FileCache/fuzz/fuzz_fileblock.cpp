// Fuzz target: "#FILE" blocks of a container file extracted, exported from
// memory and read piecewise, compressed or not. Files live in /dev/shm.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FileAccessor.h"
#include "MBDF.h"
#include "MBDFFileBlock.h"

namespace {

class Discard : public FILECACHE::IOutputStrategy {
public:
    FILECACHE::Result write(const void*, uint32_t length, uint32_t* written) override
    {
        *written = length;
        return FILECACHE::kOk;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FILECACHE;
    static const std::string base = "/dev/shm/filecache-fuzz-blocks-" + std::to_string(::getpid());
    static const std::string path = base + ".arc";
    static const std::string destination = base + "-out";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    MBDFFileBlock::registerFactory();
    MBDF container;
    if (container.readFile(path.c_str(), false, nullptr, nullptr, 0) != kOk)
        return 0;
    for (auto it = container.begin(); it != container.end(); ++it) {
        auto* block = dynamic_cast<MBDFFileBlock*>(container.getBlock(it));
        if (block == nullptr)
            continue;
        FileAccessor file;
        if (container.seekToBlock(&file, it) == kOk)
            block->extractFromStream(destination.c_str(), file, 1024, 1 << 20);
        if (container.seekToBlock(&file, it) == kOk) {
            MBDFFileBlock::StreamSlot state;
            if (block->openStream(state, file) == kOk) {
                uint8_t buffer[512];
                uint32_t n = 1;
                for (int i = 0; i < 64 && n != 0; ++i)
                    if (block->readStream(buffer, &n, sizeof buffer, file, state.get()) != kOk)
                        break;
                block->closeStream(state, file);
            }
        }
        if (container.loadBlockData(it, nullptr) == kOk) {
            Discard discard;
            block->exportData(discard);
        }
    }
    removePath(destination.c_str(), true);
    return 0;
}
