#include "GEQRackLink.h"

#include <cstring>

#include "LinkConstants.h"
#include "LinkLog.h"
#include "LinkResult.h"
#include "LinkTables.h"
#include "TreeNode.h"
#include "olib_OVariant.h"

namespace ParameterLink {

namespace {

enum RackType : uint32_t { kUnknownType = 0, k31Band = 1, kVario15 = 2, k8BandPEQ = 3 };

constexpr uint32_t kNotches = 4, kGeqBands = 31, kPeqBands = 8;

// Where the element index of an entry sits below "GEQRack2": notches at
// level 1, bands at level 2.
uint32_t arrayLevel(uint32_t entry)
{
    switch (entry) {
    case GEQRackLink::kNotchOn:
    case GEQRackLink::kNotchFrequency:
    case GEQRackLink::kNotchQ:
        return 1;
    case GEQRackLink::kBandGain:
    case GEQRackLink::kPeqBypass:
    case GEQRackLink::kPeqFrequency:
    case GEQRackLink::kPeqGain:
    case GEQRackLink::kPeqQ:
        return 2;
    default:
        return 0;
    }
}

int32_t clampInto(int32_t v, int32_t lowest, int32_t highest)
{
    return v < lowest ? lowest : (v > highest ? highest : v);
}

// A copy or reset goes on past a part that fails: what can be done is, and
// the first failure is the one reported.
struct FirstFailure {
    uint32_t first = kLinkOk;
    void operator()(uint32_t r)
    {
        if (isLinkFailure(r) && !isLinkFailure(first))
            first = r;
    }
};

} // namespace

GEQRackLink::GEQRackLink()
{
    for (uint32_t i = 0; i < kEntryCount; ++i)
        entries_[i] = MMS::WatchedAddress{tables::kGEQRackEntries[i], {}, 0, 0};
}

MMS::Result GEQRackLink::getWatchedAddresses(MMS::WatchedAddress** table, uint32_t* count)
{
    if (!table || !count)
        return MMS::kErrArgument;
    *table = entries_;
    *count = kEntryCount;
    return MMS::kOk;
}

// A link flag is 0 to 3, and 3 resets both linked halves: a flag written
// out of range is refused rather than taken as the nearest flag, which would
// wipe both halves.
uint32_t GEQRackLink::rangeFlagsFor(const uint32_t* ids, uint32_t levels)
{
    switch (matchEntry(ids, levels)) {
    case kGEQLink:
    case kGEQLRLink:
    case kPEQLRLink: return MMS::kRefuseAboveMaximum | MMS::kRefuseBelowMinimum;
    default: return 0;
    }
}

uint32_t GEQRackLink::matchEntry(const uint32_t* ids, uint32_t levels) const
{
    if (!ids || levels > 5)
        return kEntryCount;
    for (uint32_t i = 0; i < kEntryCount; ++i) {
        const MMS::WatchedAddress& e = entries_[i];
        if (e.resolved && e.levels == levels && std::memcmp(e.nodeIds, ids, levels * sizeof(uint32_t)) == 0)
            return i;
    }
    return kEntryCount;
}

// The watched address of an entry and the indices of one of its values in a
// half; null when the entry is not resolved or there is no collection.
const MMS::WatchedAddress* GEQRackLink::placeOf(uint32_t entry, Half h, uint32_t index, uint32_t* at)
{
    const MMS::WatchedAddress& e = entries_[entry];
    if (!e.resolved || !getCollection())
        return nullptr;
    // The rack-wide entries have no side.
    at[0] = entry <= kType ? 0 : h.side;
    if (const uint32_t level = arrayLevel(entry))
        at[level] = index;
    return &e;
}

uint32_t GEQRackLink::readAt(uint32_t entry, Half h, uint32_t index, OVariant* value, MMS::MMS_PLUGIN_STRUCT* context)
{
    uint32_t at[5] = {};
    const MMS::WatchedAddress* e = placeOf(entry, h, index, at);
    return e ? getCollection()->getPrm(value, h.rack, e->nodeIds, at, e->levels, context) : kLinkFailure;
}

uint32_t GEQRackLink::writeAt(uint32_t entry, Half h, uint32_t index, const OVariant& value,
                              MMS::MMS_PLUGIN_STRUCT* context)
{
    uint32_t at[5] = {};
    const MMS::WatchedAddress* e = placeOf(entry, h, index, at);
    return e ? getCollection()->setPrm(value, h.rack, e->nodeIds, at, e->levels, context) : kLinkFailure;
}

uint32_t GEQRackLink::rackType(uint32_t rack, MMS::MMS_PLUGIN_STRUCT* context)
{
    OVariant type;
    if (isLinkFailure(readAt(kType, {rack, 0}, 0, &type, context)))
        return kUnknownType;
    if (isText(type, "31BandGEQ"))
        return k31Band;
    if (isText(type, "Vario15GEQ"))
        return kVario15;
    if (isText(type, "8BandPEQ"))
        return k8BandPEQ;
    return kUnknownType;
}

uint32_t GEQRackLink::linkFlag(uint32_t rack, uint32_t type, MMS::MMS_PLUGIN_STRUCT* context)
{
    OVariant flag;
    uint32_t r = kLinkFailure;
    if (type == k31Band)
        r = readAt(kGEQLink, {rack - rack % 2, 0}, 0, &flag, context);
    else if (type == kVario15)
        r = readAt(kGEQLRLink, {rack, 0}, 0, &flag, context);
    else if (type == k8BandPEQ)
        r = readAt(kPEQLRLink, {rack, 0}, 0, &flag, context);
    if (isLinkFailure(r))
        return 0;
    const uint32_t low = flag.getInteger() & 0xFF;
    return low <= 3 ? low : 0;
}

GEQRackLink::Half GEQRackLink::partnerOf(Half h, uint32_t type) const
{
    if (type == k31Band)
        return {h.rack ^ 1u, h.side};
    return {h.rack, 1u - h.side};
}

bool GEQRackLink::limitOf(Half h, int32_t* lowest, int32_t* highest, MMS::MMS_PLUGIN_STRUCT* context)
{
    OVariant limit;
    if (isLinkFailure(readAt(kLimit, h, 0, &limit, context)))
        return false;
    for (const tables::GEQLimitRow& row : tables::kGEQLimits)
        if (isText(limit, row.text)) {
            *lowest = row.lowest;
            *highest = row.highest;
            return true;
        }
    return false;
}

uint32_t GEQRackLink::copyRange(uint32_t entry, Half from, Half to, int32_t type, uint32_t size, uint32_t count,
                                MMS::MMS_PLUGIN_STRUCT* context)
{
    const MMS::WatchedAddress& e = entries_[entry];
    if (!e.resolved)
        return kLinkFailure;
    const uint32_t level = arrayLevel(entry);
    uint32_t first[5] = {from.side, 0, 0, 0, 0}, last[5] = {from.side, 0, 0, 0, 0};
    last[level] = count - 1;
    OVariantArray values(type, size, count);
    uint32_t r = getCollection()->getPrmArray(&values, from.rack, e.nodeIds, first, last, e.levels, context);
    if (isLinkFailure(r))
        return r;
    first[0] = last[0] = to.side;
    return getCollection()->setPrmArray(values, to.rack, e.nodeIds, first, last, e.levels, false, context);
}

uint32_t GEQRackLink::copyValue(uint32_t entry, Half from, Half to, MMS::MMS_PLUGIN_STRUCT* context)
{
    OVariant value;
    uint32_t r = readAt(entry, from, 0, &value, context);
    return isLinkFailure(r) ? r : writeAt(entry, to, 0, value, context);
}

// What a graphic and a parametric rack both hold: the switch, the notches
// and the limit.
uint32_t GEQRackLink::copyOnNotchesAndLimit(Half from, Half to, MMS::MMS_PLUGIN_STRUCT* context)
{
    FirstFailure keep;
    keep(copyValue(kOnGEQ, from, to, context));
    keep(copyValue(kOnPEQ, from, to, context));
    keep(copyRange(kNotchOn, from, to, OVariant::TYPE_UINT, 1, kNotches, context));
    keep(copyRange(kNotchFrequency, from, to, OVariant::TYPE_UINT, 4, kNotches, context));
    keep(copyRange(kNotchQ, from, to, OVariant::TYPE_UINT, 2, kNotches, context));
    keep(copyValue(kLimit, from, to, context));
    return keep.first;
}

uint32_t GEQRackLink::copyGEQ(Half from, Half to, MMS::MMS_PLUGIN_STRUCT* context)
{
    FirstFailure keep;
    keep(copyOnNotchesAndLimit(from, to, context));
    keep(copyRange(kBandGain, from, to, OVariant::TYPE_INT, 2, kGeqBands, context));
    return keep.first;
}

uint32_t GEQRackLink::copyPEQ(uint32_t rack, uint32_t from, uint32_t to, MMS::MMS_PLUGIN_STRUCT* context)
{
    const Half a{rack, from}, b{rack, to};
    FirstFailure keep;
    keep(copyOnNotchesAndLimit(a, b, context));
    keep(copyValue(kPeqType, a, b, context));
    keep(copyValue(kLowShelving, a, b, context));
    keep(copyValue(kHighShelving, a, b, context));
    keep(copyRange(kPeqBypass, a, b, OVariant::TYPE_UINT, 1, kPeqBands, context));
    keep(copyRange(kPeqFrequency, a, b, OVariant::TYPE_UINT, 4, kPeqBands, context));
    keep(copyRange(kPeqGain, a, b, OVariant::TYPE_INT, 2, kPeqBands, context));
    keep(copyRange(kPeqQ, a, b, OVariant::TYPE_UINT, 2, kPeqBands, context));
    return keep.first;
}

uint32_t GEQRackLink::resetValue(uint32_t entry, Half h, uint32_t index, MMS::MMS_PLUGIN_STRUCT* context)
{
    const MMS::WatchedAddress& e = entries_[entry];
    if (!e.resolved)
        return kLinkFailure;
    uint32_t at[5] = {h.side, 0, 0, 0, 0};
    if (const uint32_t level = arrayLevel(entry))
        at[level] = index;
    OVariant value;
    const uint32_t r = getCollection()->getPrmDefault(&value, e.nodeIds, at, e.levels, context);
    return isLinkFailure(r) ? r : writeAt(entry, h, index, value, context);
}

uint32_t GEQRackLink::resetGEQ(Half h, MMS::MMS_PLUGIN_STRUCT* context)
{
    FirstFailure keep;
    keep(resetValue(kOnGEQ, h, 0, context));
    keep(resetValue(kOnPEQ, h, 0, context));
    keep(resetValue(kLimit, h, 0, context));
    for (uint32_t band = 0; band < kGeqBands; ++band)
        keep(resetValue(kBandGain, h, band, context));
    return keep.first;
}

uint32_t GEQRackLink::peqBandFrequency(uint32_t band, MMS::MMS_PLUGIN_STRUCT* context, OVariant* value)
{
    // The band frequencies are kept in Hz and stored times the parameter's scaling.
    const MMS::WatchedAddress& e = entries_[kPeqFrequency];
    uint32_t scaling = 1;
    if (!e.resolved || band >= kPeqBands ||
        isLinkFailure(getCollection()->getPrmScaling(&scaling, e.nodeIds, e.levels, context)))
        return kLinkFailure;
    *value = uint32_t(tables::kGEQPeqBandHz[band] * (scaling ? scaling : 1));
    return kLinkOk;
}

uint32_t GEQRackLink::resetPEQ(Half h, MMS::MMS_PLUGIN_STRUCT* context)
{
    FirstFailure keep;
    for (uint32_t entry : {kOnGEQ, kOnPEQ, kLimit, kPeqType, kLowShelving, kHighShelving})
        keep(resetValue(entry, h, 0, context));
    for (uint32_t band = 0; band < kPeqBands; ++band) {
        keep(resetValue(kPeqBypass, h, band, context));
        keep(resetValue(kPeqGain, h, band, context));
        keep(resetValue(kPeqQ, h, band, context));
        OVariant frequency;
        const uint32_t r = peqBandFrequency(band, context, &frequency);
        keep(isLinkFailure(r) ? r : writeAt(kPeqFrequency, h, band, frequency, context));
    }
    return keep.first;
}

uint32_t GEQRackLink::reclamp(Half h, MMS::MMS_PLUGIN_STRUCT* context)
{
    int32_t lowest = 0, highest = 0;
    if (!limitOf(h, &lowest, &highest, context))
        return kLinkFailure;
    const MMS::WatchedAddress& e = entries_[kBandGain];
    if (!e.resolved)
        return kLinkFailure;
    uint32_t first[5] = {h.side, 0, 0, 0, 0}, last[5] = {h.side, 0, kGeqBands - 1, 0, 0};
    OVariantArray gains(OVariant::TYPE_INT, 4, kGeqBands);
    uint32_t r = getCollection()->getPrmArray(&gains, h.rack, e.nodeIds, first, last, e.levels, context);
    if (isLinkFailure(r))
        return r;
    for (uint32_t band = 0; band < kGeqBands; ++band)
        gains.setAt(band, int(clampInto(int32_t(gains.getIntegerAt(band)), lowest, highest)));
    return getCollection()->setPrmArray(gains, h.rack, e.nodeIds, first, last, e.levels, false, context);
}

int32_t GEQRackLink::changeHook(const OVariant& newValue, const OVariant* oldValue, uint32_t rack, const uint32_t* ids,
                                const uint32_t* indices, uint32_t levels, MMS::ILinkReason*,
                                MMS::MMS_PLUGIN_STRUCT* context)
{
    if (gateClosed() || !getCollection() || !ids || !indices || !context)
        return 0;
    const uint32_t entry = matchEntry(ids, levels);
    const Half half{rack, levels ? indices[0] : 0};
    OVariant v = newValue;

    auto warn = [rack, entry](const char* what, uint32_t r) {
        linkWarning("GEQ rack %u: %s (entry %u, 0x%08X)", rack, what, entry, r);
    };

    if (entry == kBandGain) {
        int32_t lowest = 0, highest = 0;
        if (!limitOf(half, &lowest, &highest, context)) {
            warn("the band gain limit cannot be read; the gain is not limited", kLinkFailure);
            return 0;
        }
        v = int(clampInto(int32_t(newValue.getInteger()), lowest, highest));
        if (rackType(rack, context) == kVario15) {
            const MMS::WatchedAddress& e = entries_[kBandGain];
            uint32_t first[5] = {half.side, 0, 0, 0, 0}, last[5] = {half.side, 0, kGeqBands - 1, 0, 0};
            OVariantArray gains(OVariant::TYPE_INT, 4, kGeqBands);
            uint32_t nonZero = 0;
            if (!isLinkFailure(getCollection()->getPrmArray(&gains, rack, e.nodeIds, first, last, e.levels, context)))
                for (uint32_t band = 0; band < kGeqBands; ++band)
                    nonZero += gains.getIntegerAt(band) != 0;
            if (int32_t(15 - nonZero) < 0 && oldValue && oldValue->getInteger() == 0 && v.getInteger() != 0)
                v = int(0);
        }
    }

    const uint32_t own = getCollection()->setPrm(v, rack, ids, indices, levels, context);
    const int32_t result = isLinkFailure(own) ? 0 : 1;
    if (entry >= kEntryCount || entry == kType) {
        if (isLinkFailure(own))
            warn("the value could not be written again", own);
        return result;
    }

    uint32_t r = kLinkOk;
    const uint32_t flag = v.getInteger() & 0xFF;
    switch (entry) {
    case kGEQLink: {
        const uint32_t d = rack - rack % 2, e = d + 1;
        if (flag == 1)
            r = copyGEQ({d, 0}, {e, 0}, context);
        else if (flag == 2)
            r = copyGEQ({e, 0}, {d, 0}, context);
        else if (flag == 3) {
            r = resetGEQ({d, 0}, context);
            const uint32_t second = resetGEQ({e, 0}, context);
            r = isLinkFailure(r) ? r : second;
        } else if (flag != 0)
            r = kLinkFailure;
        break;
    }
    case kGEQLRLink:
    case kPEQLRLink: {
        const bool peq = entry == kPEQLRLink;
        if (flag == 1)
            r = peq ? copyPEQ(rack, 0, 1, context) : copyGEQ({rack, 0}, {rack, 1}, context);
        else if (flag == 2)
            r = peq ? copyPEQ(rack, 1, 0, context) : copyGEQ({rack, 1}, {rack, 0}, context);
        else if (flag == 3) {
            r = peq ? resetPEQ({rack, 0}, context) : resetGEQ({rack, 0}, context);
            const uint32_t second = peq ? resetPEQ({rack, 1}, context) : resetGEQ({rack, 1}, context);
            r = isLinkFailure(r) ? r : second;
        } else if (flag != 0)
            r = kLinkFailure;
        break;
    }
    default: {
        const uint32_t type = rackType(rack, context);
        if (type == kUnknownType) {
            r = kLinkFailure;
            break;
        }
        const uint32_t link = linkFlag(rack, type, context);
        const Half partner = partnerOf(half, type);
        if (entry <= kBandGain) {
            if (link != 0) {
                uint32_t at[5] = {};
                std::memcpy(at, indices, levels * sizeof(uint32_t));
                at[0] = partner.side;
                r = getCollection()->setPrm(v, partner.rack, ids, at, levels, context);
            }
            if (entry == kLimit && link != 3) {
                const uint32_t own2 = reclamp(half, context);
                r = isLinkFailure(r) ? r : own2;
                if (link == 1 || link == 2) {
                    const uint32_t other = reclamp(partner, context);
                    r = isLinkFailure(r) ? r : other;
                }
            }
        } else if (link != 0) {
            if (type != k8BandPEQ) {
                r = kLinkFailure;
            } else {
                uint32_t at[5] = {};
                std::memcpy(at, indices, levels * sizeof(uint32_t));
                at[0] = 1 - half.side;
                r = getCollection()->setPrm(v, rack, ids, at, levels, context);
            }
        }
        break;
    }
    }
    if (isLinkFailure(r))
        warn("the linked half could not follow", r);
    return result;
}

int32_t GEQRackLink::defaultHook(OVariant* value, uint32_t, const uint32_t* ids, const uint32_t* indices,
                                 uint32_t levels, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!value || !ids || !indices || matchEntry(ids, levels) != kPeqFrequency)
        return 0;
    if (levels != 4 || indices[2] >= kPeqBands)
        return int32_t(kLinkFailure);
    return isLinkFailure(peqBandFrequency(indices[2], context, value)) ? int32_t(kLinkFailure) : 1;
}

} // namespace ParameterLink
