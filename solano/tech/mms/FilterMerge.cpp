#include "FilterMerge.h"

#include <cstring>

#include "ExportDataAccessor.h"

namespace MMS {

namespace {

class AddCommand : public IFilterMergeCommand {
public:
    void merge(uint8_t* target, const uint8_t* source, uint32_t length) override
    {
        for (uint32_t i = 0; i < length; ++i)
            target[i] = static_cast<uint8_t>(target[i] + source[i]);
    }
};

class OrCommand : public IFilterMergeCommand {
public:
    void merge(uint8_t* target, const uint8_t* source, uint32_t length) override
    {
        for (uint32_t i = 0; i < length; ++i)
            target[i] |= source[i];
    }
};

uint32_t u32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Value bytes of one top-collection element that lie inside the block.
bool valueBytes(uint8_t* block, uint32_t blockLength, uint8_t* values, uint32_t stride)
{
    return values >= block && static_cast<uint64_t>(values - block) + stride <= blockLength;
}

uint32_t mergeAll(IFilterMergeCommand& command, void* target, uint32_t targetLength, const void* source,
                  uint32_t sourceLength)
{
    if (!target)
        return 0;
    uint32_t flags = 0;
    for (uint32_t i = 0;; ++i) {
        uint8_t* block = nullptr;
        uint32_t blockLength = 0;
        const char* rootId = nullptr;
        if (isFailure(mms_getRootBlock(&block, &blockLength, &rootId, target, targetLength, i)))
            break;
        uint8_t* sblock = nullptr;
        uint32_t sblockLength = 0;
        if (isFailure(mms_findRootBlock(&sblock, &sblockLength, source, sourceLength, rootId))) {
            flags |= 0x200;
            continue;
        }
        uint8_t *tvalues = nullptr, *ttop = nullptr, *svalues = nullptr, *stop = nullptr;
        // A single-block target names no root: look up the source's first.
        if (isFailure(mms_findExportedRoot(&tvalues, &ttop, block, blockLength, nullptr)) ||
            isFailure(mms_findExportedRoot(&svalues, &stop, sblock, sblockLength, nullptr))) {
            flags |= 0x100;
            continue;
        }
        const uint32_t prBytes = u32(ttop + 28), childBytes = u32(ttop + 32), stride = u32(ttop + 40);
        const uint64_t tagBytes = uint64_t(prBytes) + childBytes;
        const bool same = prBytes == u32(stop + 28) && childBytes == u32(stop + 32) && stride == u32(stop + 40) &&
                          std::memcmp(ttop + 48, stop + 48, tagBytes) == 0;
        if (!same || !valueBytes(block, blockLength, tvalues, stride) ||
            !valueBytes(sblock, sblockLength, svalues, stride)) {
            flags |= 0x100;
            continue;
        }
        command.merge(tvalues, svalues, stride);
    }
    return flags;
}

} // namespace

uint32_t FilterDataModifier::addFilters(void* target, uint32_t targetLength, const void* source,
                                        uint32_t sourceLength)
{
    AddCommand add;
    return mergeAll(add, target, targetLength, source, sourceLength);
}

uint32_t FilterDataModifier::orFilters(void* target, uint32_t targetLength, const void* source,
                                       uint32_t sourceLength)
{
    OrCommand orCommand;
    return mergeAll(orCommand, target, targetLength, source, sourceLength);
}

} // namespace MMS
