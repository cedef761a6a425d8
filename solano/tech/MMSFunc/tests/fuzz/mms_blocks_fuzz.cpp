// Damaged containers through the parameter-memory blocks: as a memory image
// and as a file read with and without data, then every field block found.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "MBDF.h"
#include "MBDFMMSBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MMSFUNC::MBDFMMSFieldBlock::registerFactory();
    MMSFUNC::MBDFMMSFilterBlock::registerFactory();
    MMSFUNC::MBDFMMSMFieldBlock::registerFactory();
    MMSFUNC::MBDFMMSFacadeBlock::registerFactory();

    FILECACHE::MBDF image;
    image.parse(data, size);

    static const std::string path = "/tmp/mmsfunc-fuzz-" + std::to_string(getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (bool loadData : {false, true}) {
        FILECACHE::MBDF file;
        if (file.readFile(path.c_str(), loadData, nullptr, nullptr, 0) != 0)
            continue;
        for (auto it = MMSFUNC::findMMSFieldBlock(file, file.begin(), nullptr); it != file.end();
             it = MMSFUNC::findMMSFieldBlock(file, it + 1, nullptr)) {
            if (!loadData)
                file.loadBlockData(it, nullptr);
            auto* block = dynamic_cast<MMSFUNC::MBDFMMSFieldBlock*>(file.getBlock(it));
            if (block)
                (void)block->getUncompressedSize(true);
        }
    }
    std::remove(path.c_str());
    return 0;
}
