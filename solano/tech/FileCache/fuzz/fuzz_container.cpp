// Fuzz target: the container reader, from memory and from a file, with and
// without data parts, and the structure check. The file lives in memory
// (/dev/shm) so that thousands of runs cost no disk writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FileAccessor.h"
#include "MBDF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILECACHE::MBDF image;
    image.parse(data, size);

    static const std::string path = "/dev/shm/filecache-fuzz-" + std::to_string(::getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    FILECACHE::MBDF headers;
    if (headers.readFile(path.c_str(), false, nullptr, nullptr, 0) == FILECACHE::kOk) {
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            headers.loadBlockData(it, nullptr);
            headers.releaseBlockData(it);
        }
    }
    FILECACHE::MBDF full;
    full.readFile(path.c_str(), true, nullptr, nullptr, 3);
    FILECACHE::MBDF::isMBDFFile(path.c_str());
    return 0;
}
