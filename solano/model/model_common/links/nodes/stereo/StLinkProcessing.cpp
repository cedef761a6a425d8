#include "StLinkProcessing.h"

#include <algorithm>

#include "Field.h"
#include "LinkResult.h"
#include "LinkSettings.h"
#include "LinkTables.h"
#include "MMSStLinkInfo.h"
#include "olib_OVariant.h"

namespace ParameterLink {

namespace {
enum : uint32_t { kBuiltIn = 0, kSlot = 1 };

struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = false; }
    ~FlagScope() { flag = true; }
};
} // namespace

StLinkProcessing::StLinkProcessing(MMSFUNC::FieldCollection* collection, MMS::IField* processing,
                                   MMSStLinkInfo* info)
    : StLinkOtherField(processing, "Processing", info), collection_(collection)
{
}

uint32_t StLinkProcessing::init()
{
    if (!field_ || !collection_)
        return kLinkFailure;
    set_ = std::make_unique<PathAddressSet>(6, tables::kProcessingEntries, 2);
    if (isLinkFailure(set_->resolveAllInField(field_, rootId_))) {
        set_.reset();
        return kLinkFailure;
    }
    const bool bound =
        !isLinkFailure(inputUnlink_.setAddressInCollection(collection_, 6, "Volatile", "InputChannel/GainUnlink")) &&
        !isLinkFailure(stInUnlink_.setAddressInCollection(collection_, 6, "Volatile", "StInChannel/GainUnlink")) &&
        !isLinkFailure(builtInOffset_.setAddressInCollection(collection_, 0, "Mixing",
                                                             "InputChannel/BuiltIn/InputPort/GainOffset")) &&
        !isLinkFailure(slotOffset_.setAddressInCollection(collection_, 0, "Mixing",
                                                          "InputChannel/Slot/InputPort/GainOffset")) &&
        !isLinkFailure(stInSlotOffset_.setAddressInCollection(collection_, 0, "Mixing",
                                                              "StInChannel/Slot/InputPort/GainOffset"));
    return bound ? kLinkOk : kLinkFailure;
}

std::vector<uint32_t> StLinkProcessing::linkGroup(uint32_t p)
{
    std::vector<uint32_t> group{p};
    uint32_t last = p;
    while (info_->isLinked(0, last)) {
        const uint32_t next = info_->getPartner(0, last);
        if (std::find(group.begin(), group.end(), next) != group.end())
            break;
        group.push_back(next);
        last = next;
    }
    std::sort(group.begin(), group.end());
    return group;
}

std::vector<uint32_t> StLinkProcessing::chainGroup(uint32_t p)
{
    // Each input in state 1 joins itself and the next one.
    const uint32_t n = std::min<uint32_t>(inputChannelMax(), MMSStLinkInfo::kInputs);
    if (p >= n)
        return {};
    uint32_t low = p, high = p;
    while (low > 0 && info_->getState(0, low - 1) == 1)
        --low;
    while (high + 1 < n && info_->getState(0, high) == 1)
        ++high;
    if (low == high)
        return {};
    std::vector<uint32_t> group;
    for (uint32_t i = low; i <= high; ++i)
        group.push_back(i);
    return group;
}

bool StLinkProcessing::gainUnlinked(uint32_t channel)
{
    inputUnlink_.setIndices(channel);
    OVariant value;
    return !isLinkFailure(inputUnlink_.getValue(&value)) && value.getInteger() == 1;
}

bool StLinkProcessing::readGain(uint32_t entry, uint32_t port, int32_t* gain, MMS::MMS_PLUGIN_STRUCT* context)
{
    const AddressEntry* e = set_->getEntry(entry);
    if (!e || !e->resolved)
        return false;
    const uint32_t at[5] = {0, port, 0, 0, 0};
    OVariant value;
    uint32_t r;
    if (context && access_)
        r = access_->getPrm(&value, 0, e->nodeIds, at, e->levels, context);
    else
        r = field_->getPrmById(&value, nullptr, rootId_, e->nodeIds, at, e->levels, false, 0);
    if (isLinkFailure(r))
        return false;
    *gain = int32_t(value.getInteger());
    return true;
}

bool StLinkProcessing::writeGain(uint32_t entry, uint32_t port, int32_t gain, MMS::MMS_PLUGIN_STRUCT* context,
                                 uint32_t* count)
{
    const AddressEntry* e = set_->getEntry(entry);
    if (!e || !e->resolved)
        return false;
    const uint32_t at[5] = {0, port, 0, 0, 0};
    uint32_t r;
    if (context && access_)
        r = access_->setPrm(OVariant(int(gain)), 0, e->nodeIds, at, e->levels, context);
    else
        r = field_->setPrmById(OVariant(int(gain)), rootId_, e->nodeIds, at, e->levels, true, 0, 0, 0, nullptr);
    if (isLinkFailure(r))
        return false;
    ++*count;
    return true;
}

bool StLinkProcessing::gainRange(uint32_t entry, int32_t* minimum, int32_t* maximum, MMS::MMS_PLUGIN_STRUCT* context)
{
    const AddressEntry* e = set_->getEntry(entry);
    OVariant low, high;
    if (!e || !e->resolved || isLinkFailure(access_->getPrmMin(&low, e->nodeIds, e->levels, context)) ||
        isLinkFailure(access_->getPrmMax(&high, e->nodeIds, e->levels, context)))
        return false;
    *minimum = int32_t(low.getInteger());
    *maximum = int32_t(high.getInteger());
    return true;
}

uint32_t StLinkProcessing::recomputeOffset(uint32_t entry, uint32_t q, MMS::MMS_PLUGIN_STRUCT* context,
                                           uint32_t* count)
{
    if (!info_->isLinked(0, q))
        return 0;
    const uint32_t r = info_->getPartner(0, q);
    int32_t gainQ = 0, gainR = 0;
    if (!readGain(entry, q, &gainQ, context) || !readGain(entry, r, &gainR, context))
        return kLinkFailure;
    const bool qFirst = info_->getState(0, q) == 1;
    const uint32_t second = qFirst ? r : q;
    const int32_t offset = qFirst ? gainR - gainQ : gainQ - gainR;
    BoundAddress& address = entry == kBuiltIn ? builtInOffset_ : slotOffset_;
    address.setIndices(second);
    if (isLinkFailure(address.setValue(OVariant(int(offset)))))
        return kLinkFailure;
    ++*count;
    return 1;
}

uint32_t StLinkProcessing::onSet(const OVariant& newValue, const OVariant& current, uint32_t,
                                 const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!set_ || !info_ || !address.indices || !context)
        return kLinkFailure;
    if (!handling_ || !address.ids)
        return 0;
    if (set_->matchesEntry(kBuiltIn, address.ids, address.levels))
        return builtInRule(newValue, current, address, context);
    if (set_->matchesEntry(kSlot, address.ids, address.levels))
        return slotRule(newValue, address, context);
    return 0;
}

uint32_t StLinkProcessing::builtInRule(const OVariant& newValue, const OVariant& previous,
                                       const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (address.levels < 2)
        return 0;
    const uint32_t p = address.indices[1];
    uint32_t count = 0;
    int32_t delta = 0;
    if (newValue.isValid()) {
        if (isLinkFailure(access_->setPrm(newValue, 0, address.ids, address.indices, address.levels, context)))
            return kLinkFailure;
        ++count;
        int32_t stored = 0;
        if (!readGain(kBuiltIn, p, &stored, context))
            return kLinkFailure;
        delta = stored - int32_t(previous.getInteger());
    }
    for (uint32_t q : linkGroup(p)) {
        if (gainUnlinked(q)) {
            recomputeOffset(kBuiltIn, p, context, &count);
            return count;
        }
    }
    int32_t minimum = 0, maximum = 0;
    const bool ranged = gainRange(kBuiltIn, &minimum, &maximum, context);
    for (uint32_t q : chainGroup(p)) {
        if (q == p)
            continue;
        int32_t gain = 0;
        if (!readGain(kBuiltIn, q, &gain, context))
            continue;
        const int32_t sum = gain + delta;
        writeGain(kBuiltIn, q, sum, context, &count);
        if (ranged && (sum < minimum || sum > maximum))
            recomputeOffset(kBuiltIn, q, context, &count);
    }
    return count;
}

uint32_t StLinkProcessing::slotRule(const OVariant& newValue, const NodeAddress& address,
                                    MMS::MMS_PLUGIN_STRUCT* context)
{
    if (address.levels < 2)
        return 0;
    const uint32_t p = address.indices[1];
    if (p >= 40)
        return kLinkFailure;
    if (!info_->isLinked(0, p))
        return 0;
    uint32_t count = 0;
    if (!isLinkFailure(access_->setPrm(newValue, 0, address.ids, address.indices, address.levels, context)))
        ++count;
    if (gainUnlinked(p)) {
        recomputeOffset(kSlot, p, context, &count);
        return count;
    }
    const uint32_t partner = info_->getPartner(0, p);
    const bool pFirst = info_->getState(0, p) == 1;
    const uint32_t second = pFirst ? partner : p;
    slotOffset_.setIndices(second);
    OVariant offsetValue;
    int32_t gain = 0;
    if (isLinkFailure(slotOffset_.getValue(&offsetValue)) || !readGain(kSlot, p, &gain, context))
        return count;
    const int32_t offset = int32_t(offsetValue.getInteger());
    const int32_t partnerGain = pFirst ? gain + offset : gain - offset;
    writeGain(kSlot, partner, partnerGain, context, &count);
    int32_t minimum = 0, maximum = 0;
    if (!gainRange(kSlot, &minimum, &maximum, context))
        return count;
    int32_t excess = 0;
    if (partnerGain > maximum)
        excess = partnerGain - maximum;
    else if (partnerGain < minimum)
        excess = minimum - partnerGain;
    if (excess == 0)
        return count;
    const int32_t corrected = offset > 0 ? offset - excess : offset + excess;
    if (!isLinkFailure(slotOffset_.setValue(OVariant(int(corrected)))))
        ++count;
    return count;
}

uint32_t StLinkProcessing::applyLink(uint32_t kind, uint32_t a, uint32_t b, uint32_t* count)
{
    if (kind != 0)
        return kLinkOk;
    if (!count || !field_ || !set_ || !info_)
        return kLinkFailure;
    FlagScope scope(handling_);
    for (uint32_t q : linkGroup(a)) {
        builtInOffset_.setIndices(q);
        if (!isLinkFailure(builtInOffset_.setValue(OVariant(int(0)))))
            ++*count;
    }
    for (uint32_t q : {a, b}) {
        slotOffset_.setIndices(q);
        if (!isLinkFailure(slotOffset_.setValue(OVariant(int(0)))))
            ++*count;
    }
    int32_t gain = 0;
    if (!readGain(kBuiltIn, a, &gain, nullptr))
        return kLinkFailure;
    std::vector<uint32_t> chain = chainGroup(a);
    if (chain.empty())
        chain.push_back(a);
    for (uint32_t q : chain)
        writeGain(kBuiltIn, q, gain, nullptr, count);
    if (!readGain(kSlot, a, &gain, nullptr))
        return kLinkFailure;
    writeGain(kSlot, b, gain, nullptr, count);
    return kLinkOk;
}

} // namespace ParameterLink
