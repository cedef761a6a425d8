// Chunk lists of library entries come from files: finding chunks and checking
// lists must stay inside the buffer whatever the headers say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "EntryChunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16) return 0;
    // A copy of exactly the input's length, so reads past it are caught.
    std::vector<uint8_t> buffer(data, data + size);
    const uint32_t n = uint32_t(size);
    vega::ChunkView view;
    for (const char* name : {vega::kChunkMemApi, vega::kChunkRack, "OTHER"}) {
        for (auto find : {vega::FindChunk, vega::FirstChunk}) {
            if (find(buffer.data(), n, name, &view) != vega::ChunkFind::Found) continue;
            if (view.data < buffer.data() || view.data + view.length > buffer.data() + n) __builtin_trap();
            volatile uint8_t sink = 0;
            for (uint32_t i = 0; i < view.length; ++i) sink = sink ^ view.data[i];
        }
    }
    if (vega::IsChunkListValid(buffer.data(), n)) {
        std::vector<uint8_t> copy(n + 64);
        uint32_t used = 0;
        vega::AppendChunk(copy.data(), uint32_t(copy.size()), &used, vega::kChunkMemApi, buffer.data(), n / 2);
    }
    return 0;
}
