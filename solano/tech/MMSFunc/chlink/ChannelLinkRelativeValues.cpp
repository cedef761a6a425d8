// The relative values of the linked channels: each channel's offset from its
// group, read out of and written back into the memory in ranges.
#include "chlink/MmsRootChannelLinker.h"

#include <cstring>

#include "BitField.h"
#include "ExportDataAccessor.h"
#include "Field.h"
#include "chlink/ChannelLinkManager.h"
#include "chlink/MmsRootChannelLinkerDetail.h"
#include "contents/Results.h"

namespace MMSFUNC {

using namespace ChannelLink;
using namespace linker_detail;

namespace {

// The variant type a table's values travel as.
int variantType(uint32_t valueKind)
{
    return valueKind == 3 ? OVariant::TYPE_FLOAT : (valueKind == 0 ? OVariant::TYPE_INT : OVariant::TYPE_UINT);
}

} // namespace

void MmsRootChannelLinker::unpackRange(RelativeTable& table, MMS::RangeWalker& walk, const uint8_t* packed) const
{
    size_t k = 0;
    do {
        std::memcpy(table.buffer.data() + tableOffset(table, walk.current()), packed + k * table.size, table.size);
        ++k;
    } while (walk.next());
}

void MmsRootChannelLinker::packRange(const RelativeTable& table, MMS::RangeWalker& walk, uint8_t* packed) const
{
    size_t k = 0;
    do {
        std::memcpy(packed + k * table.size, table.buffer.data() + tableOffset(table, walk.current()), table.size);
        ++k;
    } while (walk.next());
}

uint32_t MmsRootChannelLinker::readRange(RelativeTable& table, const uint32_t* from, const uint32_t* to,
                                         uint32_t clientId)
{
    const LinkElement& e = elements_[table.side][table.element];
    const uint32_t count = mms_rangeElementCount(from, to, table.levels);
    if (count == 0)
        return kResultFailed;
    std::vector<uint8_t> memory(size_t(count) * table.size);
    const int type = variantType(table.valueKind);
    OVariantArray values(memory.data(), type, table.size, count);
    if (MMS::isFailure(
            field_->getPrmArrayById(&values, nullptr, nullptr, rootId_, e.ids, from, to, table.levels, false, clientId)))
        return kResultFailed;
    MMS::RangeWalker walk;
    if (MMS::isFailure(walk.init(from, to, table.levels, nullptr)))
        return kResultFailed;
    unpackRange(table, walk, memory.data());
    return 1;
}

uint32_t MmsRootChannelLinker::emitTable(RelativeTable& table, const uint32_t* from, const uint32_t* to, bool absorb)
{
    const LinkElement& e = elements_[table.side][table.element];
    const uint32_t count = mms_rangeElementCount(from, to, table.levels);
    if (count == 0)
        return kResultFailed;
    std::vector<uint8_t> memory(size_t(count) * table.size);
    const int type = variantType(table.valueKind);
    MMS::RangeWalker walk;
    if (MMS::isFailure(walk.init(from, to, table.levels, nullptr)))
        return kResultFailed;
    if (!absorb)
        packRange(table, walk, memory.data());
    OVariantArray values(memory.data(), type, table.size, count);
    if (!absorb)
        return manager_->emitRelativeValues(values, rootId_, e.target->path, from, to, table.levels,
                                            kLinkWriteOption);
    const uint32_t r = manager_->absorbRelativeValues(&values, rootId_, e.target->path, from, to, table.levels);
    if (isFailed(r) || r == 4)
        return r;
    unpackRange(table, walk, memory.data());
    return r;
}

uint32_t MmsRootChannelLinker::refreshChannels(uint32_t kind, uint32_t group, uint32_t first, uint32_t last,
                                               const IChLinkPrmSelector& selector, uint32_t clientId)
{
    if (last < first)
        return kCodeBadArgument;
    uint32_t result = kResultOk;
    bool refreshed = false;
    for (RelativeTable& table : tables_) {
        if (table.kind != kind)
            continue;
        const LinkElement& e = elements_[table.side][table.element];
        const LinkTarget& t = *e.target;
        if (e.levels == 0 || e.levels > kMaxLevels || t.channelLevel >= e.levels
            || !selector.accepts(table.element, e))
            continue;
        uint32_t from[kMaxLevels] = {}, to[kMaxLevels] = {};
        for (uint32_t l = 0; l < table.levels; ++l)
            to[l] = table.highest[l];
        from[t.channelLevel] = first;
        to[t.channelLevel] = std::min(last, table.highest[t.channelLevel]);
        if (from[t.channelLevel] > to[t.channelLevel])
            continue;
        if (selector.perSubIndex() && t.subLevel >= 0 && table.highest[t.subLevel] > 0) {
            const std::vector<FlagRecord> records = flagRecords(e, group);
            size_t largest = 0;
            for (const FlagRecord& r : records)
                largest = std::max(largest, r.values.size());
            for (uint32_t j = 0; j < largest && j <= table.highest[t.subLevel]; ++j) {
                if (!selector.subIndexLinked(j, records))
                    continue;
                from[t.subLevel] = to[t.subLevel] = j;
                const uint32_t r = readRange(table, from, to, clientId);
                if (r == 1)
                    refreshed = true;
                else
                    result |= r;
            }
        } else {
            const uint32_t r = readRange(table, from, to, clientId);
            if (r == 1)
                refreshed = true;
            else
                result |= r;
        }
    }
    return refreshed ? 1 : result;
}

uint32_t MmsRootChannelLinker::refreshGroup(uint32_t side, uint32_t group, const IChLinkPrmSelector& selector,
                                            uint32_t clientId)
{
    if (side > 1 || group == 0 || group > kMaxGroup)
        return kCodeBadArgument;
    const int32_t* members = manager_->getGroupMembers(side, group);
    if (!members)
        return kCodeBadArgument;
    uint32_t result = kResultOk;
    bool refreshed = false;
    uint32_t i = 0;
    while (i < kChannels && members[i] != kEndOfList) {
        const uint32_t kind = memberKind(members[i]);
        const uint32_t first = memberChannel(members[i]);
        uint32_t last = first;
        uint32_t k = i + 1;
        while (k < kChannels && members[k] != kEndOfList && memberKind(members[k]) == kind
               && memberChannel(members[k]) == last + 1) {
            last = memberChannel(members[k]);
            ++k;
        }
        const uint32_t r = refreshChannels(kind, group, first, last, selector, clientId);
        if (r == 1)
            refreshed = true;
        else if (isFailed(r) && result == kResultOk)
            result = r;
        i = k;
    }
    return refreshed ? 1 : result;
}

uint32_t MmsRootChannelLinker::processRelativeValues(uint32_t mode, const char* flagPath, uint32_t clientId,
                                                     const bool* sideFlags)
{
    uint32_t result = kResultOk;
    for (RelativeTable& table : tables_) {
        if (table.kind > 2 || (sideFlags && !sideFlags[table.side]))
            continue;
        const LinkElement& e = elements_[table.side][table.element];
        if (e.levels == 0 || e.levels > kMaxLevels || e.target->channelLevel >= e.levels || e.nodeKind != 1)
            continue;
        if (flagPath && !ParameterFlagSelector(flagPath).accepts(table.element, e))
            continue;
        uint32_t from[kMaxLevels] = {}, to[kMaxLevels] = {};
        for (uint32_t l = 0; l < table.levels; ++l)
            to[l] = table.highest[l];
        uint32_t r = kResultOk;
        switch (mode) {
        case 1:
            r = readRange(table, from, to, clientId);
            if (!isFailed(r))
                r = emitTable(table, from, to, false);
            break;
        case 2:
            r = emitTable(table, from, to, false);
            break;
        case 3:
            r = emitTable(table, from, to, true);
            break;
        case 0: {
            uint32_t start[kMaxLevels] = {};
            uint32_t rangeFrom[kMaxLevels], rangeTo[kMaxLevels], levelsOut = 0;
            while (!MMS::isFailure(field_->getNextChangedRangeById(rangeFrom, rangeTo, &levelsOut, kMaxLevels,
                                                                   rootId_, e.ids, start, e.levels, true,
                                                                   clientId))) {
                // One index of the first arrayed level: the slice of one channel.
                uint32_t first = 0;
                while (first < table.levels && table.highest[first] == 0)
                    ++first;
                uint32_t sliceFrom[kMaxLevels], sliceTo[kMaxLevels];
                std::memcpy(sliceFrom, rangeFrom, sizeof sliceFrom);
                std::memcpy(sliceTo, rangeTo, sizeof sliceTo);
                if (first < table.levels)
                    sliceTo[first] = sliceFrom[first];
                const uint32_t read = readRange(table, sliceFrom, sliceTo, clientId);
                const uint32_t emitted = read == 1 ? emitTable(table, sliceFrom, sliceTo, false) : read;
                if (isFailed(emitted) && r == kResultOk)
                    r = emitted;
                std::memcpy(start, rangeTo, sizeof start);
                start[e.levels - 1] += 1;
            }
            break;
        }
        default:
            return kCodeBadArgument;
        }
        if (isFailed(r) && result == kResultOk)
            result = r;
    }
    return result;
}

uint32_t MmsRootChannelLinker::scanTemporaryOff(uint32_t clientId, bool consume)
{
    bool refreshed = false;
    for (RelativeTable& table : tables_) {
        if (table.kind > 2)
            continue;
        const LinkElement& e = elements_[table.side][table.element];
        const LinkTarget& t = *e.target;
        if (e.levels == 0 || e.levels > kMaxLevels || t.channelLevel >= e.levels)
            continue;
        uint32_t start[kMaxLevels] = {};
        uint32_t from[kMaxLevels], to[kMaxLevels], levelsOut = 0;
        while (!MMS::isFailure(field_->getNextChangedRangeById(from, to, &levelsOut, kMaxLevels, rootId_, e.ids, start,
                                                               e.levels, true, clientId))) {
            if (!consume) {
                uint8_t off = 0;
                const uint32_t group = manager_->getChannelGroup(&off, table.kind, from[t.channelLevel]);
                if (group && off) {
                    const int32_t sub = t.subLevel >= 0 ? int32_t(from[t.subLevel]) : -1;
                    if (refreshGroup(table.side, group, AddrSelector(table.element, sub), 0) == 1)
                        refreshed = true;
                }
            }
            std::memcpy(start, to, sizeof start);
            start[e.levels - 1] += 1;
        }
    }
    return refreshed ? 1 : 0;
}

} // namespace MMSFUNC
