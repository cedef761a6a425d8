// Copying a channel's linked settings to the other channels of its link group.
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

uint32_t MmsRootChannelLinker::copyCollection(const LinkElement& source, const LinkElement& target,
                                              const uint32_t* sourceIndices, const uint32_t* targetIndices)
{
    uint32_t size = 0;
    if (MMS::isFailure(field_->getExportDataSizeFast(&size, rootId_, source.ids, source.levels, false)) || size == 0)
        return kResultOk;
    std::vector<uint8_t> buffer((size_t(size) * 2 + 3) & ~size_t(3));
    uint32_t written = 0;
    if (buffer.empty())
        return kCodeNoMemory;
    if (MMS::isFailure(field_->exportDataFast(buffer.data(), uint32_t(buffer.size()), &written, rootId_, source.ids,
                                              sourceIndices, source.levels, false, MMS::kOrderHost, false, false, 0,
                                              nullptr, 0)))
        return kResultFailed;
    // The contained elements (relative and excluded ones of the same flag)
    // are left out of the copy.
    std::vector<uint8_t> mask(buffer.begin(), buffer.begin() + written);
    mms_clearExportedFlag(mask.data(), written, nullptr);
    const std::vector<LinkElement>& list = elements_[sideOfKind(source.target->channelKind)];
    for (uint32_t inner : source.contained) {
        const LinkElement& c = list[inner];
        const uint32_t rel = c.levels - source.levels;
        uint32_t from[kMaxLevels] = {}, to[kMaxLevels] = {};
        for (uint32_t l = 0; l < rel; ++l) {
            uint32_t sz = 0;
            field_->getArraySizeById(&sz, rootId_, c.ids, source.levels + l + 1);
            to[l] = sz ? sz - 1 : 0;
        }
        mms_setExportedFlagRangeById(mask.data(), written, c.ids + source.levels, from, to, rel, nullptr);
    }
    const MMS::Result r = field_->importDataById(buffer.data(), written, mask.data(), written, rootId_, target.ids,
                                                 targetIndices, target.levels, false, kLinkWriteOption | 0x2, 0, 0,
                                                 nullptr);
    return MMS::isFailure(r) ? kResultFailed : kResultOk;
}

uint32_t MmsRootChannelLinker::copyToGroup(uint32_t side, uint32_t group, const IChLinkPrmSelector& selector,
                                           uint32_t targetKind, uint32_t targetChannel, uint32_t sourceKind,
                                           uint32_t sourceChannel, bool absoluteOnly)
{
    if (side > 1 || !field_)
        return kCodeBadArgument;
    const std::vector<LinkElement>& list = elements_[side];
    uint32_t result = kResultOk;
    for (size_t n = 0; n < list.size(); ++n) {
        const LinkElement& e = list[n];
        const LinkTarget& t = *e.target;
        if (e.levels == 0 || e.levels > kMaxLevels || t.channelLevel >= e.levels
            || (t.subLevel >= 0 && uint32_t(t.subLevel) >= e.levels) || t.channelKind != sourceKind
            || t.relativeKind == kExcluded || (absoluteOnly && t.relativeKind != kAbsolute)
            || !selector.accepts(uint32_t(n), e))
            continue;
        const std::vector<FlagRecord> records = flagRecords(e, group);
        size_t largest = 0;
        for (const FlagRecord& r : records)
            largest = r.values.size() > largest ? r.values.size() : largest;
        const LinkElement* target = &e;
        if (targetKind != sourceKind) {
            if (e.pairLink < 0)
                continue;
            target = &list[size_t(e.pairLink)];
        }
        for (uint32_t j = 0; j < largest; ++j) {
            if (!selector.subIndexLinked(j, records))
                continue;
            uint32_t from[kMaxLevels] = {}, to[kMaxLevels] = {};
            from[t.channelLevel] = sourceChannel;
            to[target->target->channelLevel] = targetChannel;
            if (t.subLevel >= 0)
                from[t.subLevel] = j;
            if (target->target->subLevel >= 0)
                to[target->target->subLevel] = j;
            if (e.nodeKind == 1) {
                const uint32_t last = e.levels - 1;
                const bool free = last != t.channelLevel && int32_t(last) != t.subLevel;
                if (free && e.arraySize >= 2) {
                    uint32_t sourceTo[kMaxLevels], targetTo[kMaxLevels];
                    std::memcpy(sourceTo, from, sizeof sourceTo);
                    std::memcpy(targetTo, to, sizeof targetTo);
                    sourceTo[last] = targetTo[last] = e.arraySize - 1;
                    uint32_t type = 0, stringSize = 0, kind = 5, size = 0;
                    field_->getPrmTypeById(&type, rootId_, e.ids, e.levels);
                    if (type == 513)
                        field_->getElementDataSizeById(&stringSize, rootId_, e.ids, e.levels);
                    mms_decodePrmType(&kind, &size, type, stringSize);
                    std::vector<uint8_t> memory(size_t(e.arraySize) * (size ? size : 1));
                    OVariantArray values(memory.data(), kind == 3 ? OVariant::TYPE_FLOAT
                                                                  : (kind == 2 ? OVariant::TYPE_STRING
                                                                               : (kind == 0 ? OVariant::TYPE_INT
                                                                                            : OVariant::TYPE_UINT)),
                                         size ? size : 1, e.arraySize);
                    if (MMS::isFailure(field_->getPrmArrayById(&values, nullptr, nullptr, rootId_, e.ids, from,
                                                               sourceTo, e.levels, false, 0))
                        || MMS::isFailure(field_->setPrmArrayRangeById(values, rootId_, target->ids, to, targetTo,
                                                                       target->levels, false, false,
                                                                       kLinkWriteOption, 0, 0, nullptr, nullptr)))
                        result |= kResultFailed;
                } else {
                    OVariant value;
                    if (MMS::isFailure(
                            field_->getPrmById(&value, nullptr, rootId_, e.ids, from, e.levels, false, 0))
                        || MMS::isFailure(field_->setPrmById(value, rootId_, target->ids, to, target->levels, false,
                                                             kLinkWriteOption, 0, 0, nullptr)))
                        result |= kResultFailed;
                }
            } else if (e.nodeKind == 0) {
                const uint32_t r = copyCollection(e, *target, from, to);
                if (r == kCodeNoMemory)
                    return r;
                result |= r;
            }
        }
    }
    return result;
}

uint32_t MmsRootChannelLinker::copyFromChannel(uint32_t side, uint32_t group, int32_t source,
                                               const IChLinkPrmSelector& selector)
{
    if (side > 1 || group == 0 || group > kMaxGroup)
        return kCodeBadArgument;
    if (!manager_ || !field_)
        return kCodeNoField;
    const int32_t* members = manager_->getGroupMembers(side, group);
    if (!members)
        return kCodeBadArgument;
    int32_t destination = kEndOfList;
    for (uint32_t i = 0; i < kChannels && members[i] != kEndOfList; ++i)
        if (!isIsolated(members[i])) {
            destination = members[i];
            break;
        }
    if (destination == kEndOfList)
        return kResultOk;
    const int32_t from = source == kEndOfList ? destination : source;
    return copyToGroup(side, group, selector, memberKind(destination), memberChannel(destination), memberKind(from),
                       memberChannel(from), true);
}

} // namespace MMSFUNC
