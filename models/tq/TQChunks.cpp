#include "TQChunks.h"

#include <cstring>

namespace tq {
namespace {

constexpr uint8_t kChunkMark = 0xFF;
constexpr uint32_t kNameBytes = 8;

uint32_t Load32(const uint8_t* p, bool little)
{
    return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                  : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

void Store32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

void WriteChunkHeader(uint8_t* out, const char* name, uint32_t length)
{
    std::memset(out, 0, kChunkHeaderSize);
    out[0] = kChunkMark;
    out[1] = 'l';
    Store32(out + 4, kChunkHeaderSize);
    std::strncpy(reinterpret_cast<char*>(out + 8), name, kNameBytes);
    Store32(out + 16, length);
}

void AppendChunk(std::vector<uint8_t>& out, const char* name, std::span<const uint8_t> data)
{
    uint8_t header[kChunkHeaderSize];
    WriteChunkHeader(header, name, uint32_t(data.size()));
    out.insert(out.end(), header, header + kChunkHeaderSize);
    out.insert(out.end(), data.begin(), data.end());
}

ChunkSearch FindChunk(std::span<const uint8_t> list, const char* name, std::span<const uint8_t>* data)
{
    *data = {};
    if (list.empty())
        return ChunkSearch::Missing;
    if (list[0] != kChunkMark) {
        if (std::strcmp(name, kRecordChunk) != 0)
            return ChunkSearch::Missing;
        *data = list;
        return ChunkSearch::Found;
    }
    size_t at = 0;
    while (at < list.size()) {
        if (list.size() - at < kChunkHeaderSize || list[at] != kChunkMark)
            return ChunkSearch::Damaged;
        const uint8_t order = list[at + 1];
        if (order != 'l' && order != 'b')
            return ChunkSearch::Damaged;
        const bool little = order == 'l';
        if (Load32(&list[at + 4], little) != kChunkHeaderSize)
            return ChunkSearch::Damaged;
        const uint32_t length = Load32(&list[at + 16], little);
        if (length > list.size() - at - kChunkHeaderSize)
            return ChunkSearch::Damaged;
        char chunkName[kNameBytes + 1] = {};
        std::memcpy(chunkName, &list[at + 8], kNameBytes);
        if (std::strncmp(chunkName, name, kNameBytes) == 0) {
            *data = list.subspan(at + kChunkHeaderSize, length);
            return ChunkSearch::Found;
        }
        at += kChunkHeaderSize + length;
    }
    return ChunkSearch::Missing;
}

} // namespace tq
