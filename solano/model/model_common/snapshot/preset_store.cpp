#include "preset_store.h"

#include <cstring>

#include "preset_blobs.h"

namespace {

const PRESET_BLOB* blobOf(uint32_t kind)
{
    for (uint32_t i = 0; i < kPresetBlobCount; ++i)
        if (kPresetBlobs[i].kind == kind)
            return &kPresetBlobs[i];
    return nullptr;
}

// Walks the kind's entries; the visitor answers true to stop.
template <class Visit>
uint32_t walk(uint32_t kind, Visit visit)
{
    const PRESET_BLOB* blob = blobOf(kind);
    if (blob == nullptr)
        return 0x80000000;
    uint32_t header = 0;
    uint16_t count = 0;
    uint32_t r = snapshot_parsePresetBlobHeader(blob->blob, blob->size, &header, nullptr, &count);
    if (r != 0)
        return r;
    uint32_t offset = header;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t size = 0, dataLength = 0;
        char tag[4];
        uint16_t number = 0;
        const uint8_t* data = nullptr;
        r = snapshot_parsePresetEntry(blob->blob + offset, blob->size - offset, &size, tag, sizeof tag, &number,
                                      &data, &dataLength);
        if (r != 0)
            return r;
        if (visit(tag, number, data, dataLength))
            return 0;
        offset += size;
    }
    return r;
}

} // namespace

uint32_t snapshot_parsePresetBlobHeader(const uint8_t* blob, uint32_t length, uint32_t* headerSize,
                                        const char** name, uint16_t* count)
{
    if (blob == nullptr || length < 26)
        return 0x80000000;
    if (name)
        *name = reinterpret_cast<const char*>(blob);
    if (count)
        *count = uint16_t(blob[24] | blob[25] << 8);
    if (headerSize)
        *headerSize = 26;
    return 0;
}

uint32_t snapshot_parsePresetEntry(const uint8_t* entry, uint32_t length, uint32_t* entrySize, char* tag,
                                   uint32_t tagSize, uint16_t* number, const uint8_t** data, uint32_t* dataLength)
{
    if (entry == nullptr || entrySize == nullptr || tag == nullptr || number == nullptr || data == nullptr
        || dataLength == nullptr || length < 4 || tagSize < 4)
        return 0x80000000;
    std::memcpy(tag, entry, 4);
    if (length < 10)
        return 0x80000000;
    *number = uint16_t(entry[4] | entry[5] << 8);
    const uint32_t n = uint32_t(entry[6]) | uint32_t(entry[7]) << 8 | uint32_t(entry[8]) << 16 | uint32_t(entry[9]) << 24;
    if (length - 10 < n)
        return 0x80000000;
    *data = entry + 10;
    *dataLength = n;
    *entrySize = n + 10;
    return 0;
}

uint32_t snapshot_countRomPresets(uint32_t kind, uint32_t* count)
{
    if (count == nullptr)
        return 0x80000000;
    *count = 0;
    return walk(kind, [count](const char* tag, uint16_t, const uint8_t*, uint32_t) {
        *count += std::strncmp(tag, "ROM", 3) == 0;
        return false;
    });
}

uint32_t snapshot_getRomPreset(uint32_t kind, uint32_t number, const uint8_t** data, uint32_t* length)
{
    if (data == nullptr || length == nullptr)
        return 0x80000000;
    *data = nullptr;
    *length = 0;
    return walk(kind, [&](const char* tag, uint16_t n, const uint8_t* d, uint32_t l) {
        if (std::strncmp(tag, "ROM", 3) != 0 || n != number)
            return false;
        *data = d;
        *length = l;
        return true;
    });
}

uint32_t snapshot_getDefaultPreset(uint32_t kind, const uint8_t** data, uint32_t* length)
{
    if (data == nullptr || length == nullptr)
        return 0x80000000;
    *data = nullptr;
    *length = 0;
    return walk(kind, [&](const char* tag, uint16_t, const uint8_t* d, uint32_t l) {
        if (std::strncmp(tag, "DEF", 3) != 0)
            return false;
        *data = d;
        *length = l;
        return true;
    });
}
