// Fuzz target: stored export data and field dumps handed to the accessors and
// the filter merge. Whatever the bytes, every call answers a code and stays
// inside the buffer (run under the sanitizers in fuzz builds).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ExportDataAccessor.h"
#include "FilterMerge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> data(bytes, bytes + size);
    const auto length = static_cast<uint32_t>(data.size());

    mms_getRootBlockCount(data.data(), length);
    for (uint32_t i = 0; i < 4; ++i) {
        uint8_t* block = nullptr;
        uint32_t blockLength = 0;
        const char* id = nullptr;
        mms_getRootBlock(&block, &blockLength, &id, data.data(), length, i);
    }
    uint8_t header[88];
    uint32_t order = 0;
    mms_readExportHeader(header, &order, data.data(), length);

    static const char* const paths[] = {"", "A", "A/B", "/Top/A/B/C", "C/D", "Ch/Vol", "Ch/EQ/Freq", "Level"};
    const uint32_t indices[] = {1, 2, 0, 1, 0};
    for (const char* path : paths) {
        const auto pathLength = static_cast<uint32_t>(std::strlen(path));
        OVariant value;
        mms_getExportedPrm(&value, data.data(), length, nullptr, path, pathLength, indices, 2);
        uint32_t kind, type, esize, count, depth, last[5];
        mms_getExportedTagInfo(&kind, &type, &esize, &count, last, &depth, 5, data.data(), length, nullptr, path,
                               pathLength);
        OVariantArray values(OVariant::TYPE_UINT, 4, 16);
        const uint32_t from[] = {0, 0, 0}, to[] = {3, 3, 3};
        mms_getExportedArrayValues(&values, data.data(), length, nullptr, path, pathLength, from, to, 2);
        mms_setExportedPrm(OVariant(1), data.data(), length, nullptr, path, pathLength, indices, 1, 2);
        uint32_t subSize = 0;
        if (mms_getSubExportSize(&subSize, data.data(), length, nullptr, path, pathLength, nullptr, 0, true, true) ==
                0 &&
            subSize <= (1u << 20)) {
            std::vector<uint8_t> out(subSize);
            uint32_t written = 0;
            mms_extractSubExport(out.data(), &written, subSize, data.data(), length, nullptr, path, pathLength,
                                 nullptr, 0, true, true);
        }
    }
    const uint32_t ids[] = {0, 1, 0};
    const uint32_t from[] = {0, 0, 0}, to[] = {1, 2, 3};
    mms_setExportedFlagRangeById(data.data(), length, ids, from, to, 3, nullptr);
    mms_setExportedFlag(data.data(), length, nullptr);

    std::vector<uint8_t> copy(bytes, bytes + size);
    mms_copyExportedCollection(copy.data(), length, data.data(), length, nullptr, "", 0, nullptr, 0);
    MMS::FilterDataModifier::orFilters(copy.data(), length, data.data(), length);
    MMS::FilterDataModifier::addFilters(copy.data(), length, bytes, length);
    return 0;
}
