// The blobs are assembled once from the entry lists below. The preset files
// themselves are written by the show-file layer, which this program does not
// have yet: every entry carries an empty preset file until then, so a caller
// finds the entries and numbers but no preset contents to import.
#include "preset_store.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct BlobDef {
    uint32_t kind;
    const char* name;
    bool hasDefault;
    uint16_t romCount;
};

const BlobDef kBlobs[] = {
    {81, "VrbQ", true, 14},      {82, "Reverb", true, 8},    {83, "STReverb", true, 2},
    {84, "GateReverb", true, 1}, {85, "DualPitch", true, 2}, {86, "NonLin2", false, 20},
    {87, "ACR7QS", true, 49},    {88, "EQOutput", false, 11}, {89, "EQInput", false, 38},
    {90, "Dynamics", false, 32},
};

void put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void putEntry(std::vector<uint8_t>& b, const char* tag, uint16_t number)
{
    b.insert(b.end(), tag, tag + 4);
    put16(b, number);
    put32(b, 0);
}

const std::vector<uint8_t>* blobOf(uint32_t kind)
{
    static std::vector<uint8_t> blobs[10];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 10; ++i) {
            std::vector<uint8_t>& b = blobs[i];
            b.assign(24, 0);
            std::memcpy(b.data(), kBlobs[i].name, std::strlen(kBlobs[i].name));
            put16(b, uint16_t(kBlobs[i].romCount + (kBlobs[i].hasDefault ? 1 : 0)));
            if (kBlobs[i].hasDefault)
                putEntry(b, "DEF", 99);
            for (uint16_t n = 0; n < kBlobs[i].romCount; ++n)
                putEntry(b, "ROM", n);
            b.push_back(0);
        }
    });
    for (int i = 0; i < 10; ++i)
        if (kBlobs[i].kind == kind)
            return &blobs[i];
    return nullptr;
}

// Walks the kind's entries; the visitor answers true to stop.
template <class Visit>
uint32_t walk(uint32_t kind, Visit visit)
{
    const std::vector<uint8_t>* blob = blobOf(kind);
    if (blob == nullptr)
        return 0x80000000;
    uint32_t header = 0;
    uint16_t count = 0;
    uint32_t r = snapshot_parsePresetBlobHeader(blob->data(), uint32_t(blob->size()), &header, nullptr, &count);
    if (r != 0)
        return r;
    uint32_t offset = header;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t size = 0, dataLength = 0;
        char tag[4];
        uint16_t number = 0;
        const uint8_t* data = nullptr;
        r = snapshot_parsePresetEntry(blob->data() + offset, uint32_t(blob->size()) - offset, &size, tag, sizeof tag,
                                      &number, &data, &dataLength);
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
