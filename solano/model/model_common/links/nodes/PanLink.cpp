#include "PanLink.h"

#include <algorithm>
#include <cstring>

#include "LinkConstants.h"
#include "LinkResult.h"
#include "LinkTables.h"
#include "MMSStLinkInfo.h"
#include "olib_OVariant.h"

namespace ParameterLink {

uint32_t PanLink::init()
{
    if (!access_)
        return kLinkFailure;
    sets_.clear();
    byFirstId_.clear();
    for (uint32_t kind = 0; kind < 3; ++kind) {
        auto set = std::make_unique<PathAddressSet>(kind, tables::kPanLinkRoles[kind].roles, 6);
        if (isLinkFailure(set->build(access_)))
            continue;
        const AddressEntry* channel = set->getEntry(kChannel);
        if (!channel || !channel->resolved)
            continue;
        byFirstId_[channel->nodeIds[0]] = set.get();
        sets_.push_back(std::move(set));
    }
    return kLinkOk;
}

PathAddressSet* PanLink::setOfKind(uint32_t kind) const
{
    for (const auto& s : sets_)
        if (s->kind() == kind)
            return s.get();
    return nullptr;
}

uint32_t PanLink::channelCount(PathAddressSet* set, MMS::MMS_PLUGIN_STRUCT* context)
{
    const AddressEntry* e = set ? set->getEntry(kChannel) : nullptr;
    uint32_t n = 0;
    if (!e || !e->resolved || isLinkFailure(access_->getArraySize(&n, e->nodeIds, e->levels, context)))
        return 0;
    return n;
}

uint32_t PanLink::pairPartner(PathAddressSet* set, uint32_t channel, MMS::MMS_PLUGIN_STRUCT* context)
{
    const uint32_t n = channelCount(set, context);
    if (channel >= n)
        return channel;
    const uint32_t p = getPairPartner(channel);
    return p < n ? p : channel;
}

bool PanLink::isPanLinked(PathAddressSet* set, uint32_t bus, MMS::MMS_PLUGIN_STRUCT* context)
{
    const AddressEntry* e = set ? set->getEntry(kPanLink) : nullptr;
    if (!e || !e->resolved)
        return false;
    const uint32_t at[5] = {bus, 0, 0, 0, 0};
    OVariant value;
    return !isLinkFailure(access_->getPrm(&value, 0, e->nodeIds, at, e->levels, context)) && value.getInteger() == 1;
}

bool PanLink::write(PathAddressSet* set, uint32_t role, uint32_t i0, uint32_t i1, const OVariant& value,
                    const Call& c)
{
    const AddressEntry* e = set->getEntry(role);
    if (!e || !e->resolved)
        return false;
    const uint32_t at[5] = {i0, i1, 0, 0, 0};
    if (isLinkFailure(access_->setPrm(value, 0, e->nodeIds, at, e->levels, c.context)))
        return false;
    ++*c.count;
    return true;
}

uint32_t PanLink::onSet(const OVariant& newValue, const OVariant&, uint32_t parentIndex, const NodeAddress& address,
                        MMS::MMS_PLUGIN_STRUCT* context)
{
    if (parentIndex != 0 || !address.ids || !address.indices || !context)
        return kLinkFailure;
    if (address.levels == 0 || address.levels > 5)
        return 0;
    auto it = byFirstId_.find(address.ids[0]);
    if (it == byFirstId_.end())
        return 0;
    uint32_t count = 0;
    const Call c{it->second, address.indices[0], context, &count};
    if (c.set->matchesEntry(kPanLink, address.ids, address.levels)) {
        uint8_t ok = 0;
        const uint32_t v = newValue.getInteger(&ok);
        if (ok && v == 1)
            linkOn(c);
        else if (ok && v == 0)
            linkOff(c);
        return count;
    }
    const uint32_t r = followPan(c, newValue, address);
    return isLinkFailure(r) ? r : count;
}

uint32_t PanLink::linkOn(const Call& c)
{
    const uint32_t kind = c.set->kind();
    if (kind != 1 && kind != 2)
        return kLinkFailure;
    const uint32_t p = pairPartner(c.set, c.channel, c.context);
    if (p == c.channel)
        return kLinkFailure;
    if (PathAddressSet* inputs = setOfKind(0)) {
        const AddressEntry* stereo = inputs->getEntry(kStereoPan);
        const uint32_t n = channelCount(inputs, c.context);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at[5] = {i, 0, 0, 0, 0};
            OVariant pan;
            if (!stereo || !stereo->resolved ||
                isLinkFailure(access_->getPrm(&pan, 0, stereo->nodeIds, at, stereo->levels, c.context)))
                return kLinkFailure;
            const uint32_t role = kind == 1 ? kToMixPan : kToMatrixPan;
            write(inputs, role, i, c.channel, pan, c);
            write(inputs, role, i, p, pan, c);
        }
    }
    write(c.set, kPanLink, c.channel, 0, getLinkConstant(kConstOn), c);
    write(c.set, kPanLink, p, 0, getLinkConstant(kConstOn), c);
    return kLinkOk;
}

uint32_t PanLink::linkOff(const Call& c)
{
    const uint32_t p = pairPartner(c.set, c.channel, c.context);
    if (p == c.channel)
        return kLinkFailure;
    write(c.set, kPanLink, c.channel, 0, getLinkConstant(kConstOff), c);
    write(c.set, kPanLink, p, 0, getLinkConstant(kConstOff), c);
    return kLinkOk;
}

uint32_t PanLink::followPan(const Call& c, const OVariant& value, const NodeAddress& address)
{
    const uint32_t kind = c.set->kind();
    if (kind > 1)
        return 0;
    PathAddressSet* mixes = setOfKind(1);
    PathAddressSet* matrices = setOfKind(2);
    if (!mixes || !matrices)
        return kLinkFailure;
    const uint32_t nMix = channelCount(mixes, c.context), nMatrix = channelCount(matrices, c.context);
    if (c.set->matchesEntry(kPanType, address.ids, address.levels) && value.getType() == OVariant::TYPE_STRING)
        return panTypeChanged(c, value);

    bool mixSends = false, matrixSends = false, stereoPan = false, scan = false;
    std::vector<uint32_t> chosenMixes, chosenMatrices;
    if (c.set->matchesEntry(kToMixPan, address.ids, address.levels) && address.levels >= 2) {
        mixSends = true;
        scan = isPanLinked(mixes, address.indices[1], c.context);
    } else if (c.set->matchesEntry(kToMatrixPan, address.ids, address.levels) && address.levels >= 2) {
        matrixSends = true;
        scan = isPanLinked(matrices, address.indices[1], c.context);
    } else if (c.set->matchesEntry(kStereoPan, address.ids, address.levels)) {
        stereoPan = true;
        scan = kind == 0;
    } else {
        return 0;
    }
    if (scan) {
        // A mix channel has no sends to mixes: its pan follows only into
        // pan-linked matrix pairs.
        if (kind == 0) {
            for (uint32_t i = 0; i + 1 < nMix; i += 2)
                if (isPanLinked(mixes, i, c.context)) {
                    chosenMixes.insert(chosenMixes.end(), {i, i + 1});
                    mixSends = stereoPan = true;
                }
        }
        for (uint32_t i = 0; i + 1 < nMatrix; i += 2)
            if (isPanLinked(matrices, i, c.context)) {
                chosenMatrices.insert(chosenMatrices.end(), {i, i + 1});
                matrixSends = stereoPan = true;
            }
    }
    std::vector<uint32_t> passes{c.channel};
    if (info_ && info_->isLinked(kind, c.channel)) {
        const AddressEntry* panType = c.set->getEntry(kPanType);
        const uint32_t at[5] = {c.channel, 0, 0, 0, 0};
        OVariant type;
        if (panType && panType->resolved &&
            !isLinkFailure(access_->getPrm(&type, 0, panType->nodeIds, at, panType->levels, c.context)) &&
            isText(type, "BALANCE"))
            passes.push_back(info_->getPartner(kind, c.channel));
    }
    auto has = [&](uint32_t role) {
        const AddressEntry* e = c.set->getEntry(role);
        return e && e->resolved;
    };
    if ((mixSends && !chosenMixes.empty() && !has(kToMixPan)) ||
        (matrixSends && !chosenMatrices.empty() && !has(kToMatrixPan)) || (stereoPan && !has(kStereoPan)))
        return kLinkFailure;
    for (uint32_t k : passes) {
        if (mixSends)
            for (uint32_t i : chosenMixes)
                write(c.set, kToMixPan, k, i, value, c);
        if (matrixSends)
            for (uint32_t i : chosenMatrices)
                write(c.set, kToMatrixPan, k, i, value, c);
        if (stereoPan)
            write(c.set, kStereoPan, k, 0, value, c);
    }
    return kLinkOk;
}

uint32_t PanLink::panTypeChanged(const Call& c, const OVariant& value)
{
    const uint32_t kind = c.set->kind();
    if (!info_ || !info_->isLinked(kind, c.channel))
        return 0;
    const bool pan = isText(value, "PAN");
    for (uint32_t k : {c.channel, info_->getPartner(kind, c.channel)}) {
        const uint32_t state = info_->getState(kind, k);
        if (state != 1 && state != 2)
            continue;
        const OVariant v(int(pan ? (state == 1 ? -63 : 63) : 0));
        if (kind == 0) {
            for (uint32_t i = 0; i < MMSStLinkInfo::kMixes; ++i)
                if (info_->isLinked(1, i) && !write(c.set, kToMixPan, k, i, v, c) &&
                    !c.set->getEntry(kToMixPan)->resolved)
                    return kLinkFailure;
        }
        for (uint32_t i = 0; i < MMSStLinkInfo::kMatrices; ++i)
            if (info_->isLinked(2, i) && !write(c.set, kToMatrixPan, k, i, v, c) &&
                !c.set->getEntry(kToMatrixPan)->resolved)
                return kLinkFailure;
        if (!write(c.set, kStereoPan, k, 0, v, c) && !c.set->getEntry(kStereoPan)->resolved)
            return kLinkFailure;
    }
    return kLinkOk;
}

// ---- theatre select -----------------------------------------------------------------------

uint32_t TheatreSelectLinkMixing::init()
{
    if (!access_ || !collection_)
        return kLinkFailure;
    set_ = std::make_unique<PathAddressSet>(7, tables::kTheatreSelectEntries, 2);
    if (isLinkFailure(set_->build(access_))) {
        set_.reset();
        return kLinkFailure;
    }
    bankLink_.setAddressInCollection(collection_, 4, "Setup", "InputChannel/TheatreMode/BankLink");
    return kLinkOk;
}

namespace {
// One element holding the value, to be written over a whole range.
std::unique_ptr<OVariantArray> fillArray(const OVariant& value)
{
    std::unique_ptr<OVariantArray> array;
    switch (value.getType()) {
    case OVariant::TYPE_INT:
        array = std::make_unique<OVariantArray>(OVariant::TYPE_INT, 4, 1);
        break;
    case OVariant::TYPE_STRING:
        array = std::make_unique<OVariantArray>(OVariant::TYPE_STRING, value.getStringSize(), 1);
        if (array->isSetUp())
            array->setStringAt(0, value.getString(), value.getStringSize());
        return array;
    default:
        array = std::make_unique<OVariantArray>(OVariant::TYPE_UINT, 4, 1);
        break;
    }
    if (array->isSetUp())
        array->setAt(0, value);
    return array;
}
} // namespace

uint32_t TheatreSelectLinkMixing::onSet(const OVariant& newValue, const OVariant&, uint32_t parentIndex,
                                        const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (parentIndex != 0 || !address.ids || !address.indices || !context || !set_)
        return kLinkFailure;
    if (address.levels == 0)
        return 0;
    const uint32_t a = address.indices[0];
    bankLink_.setIndices(a);
    OVariant bankLink;
    uint8_t ok = 0;
    if (isLinkFailure(bankLink_.getValue(&bankLink)) || bankLink.getInteger(&ok) == 0 || !ok)
        return 0;
    if (!set_->matchesEntry(0, address.ids, address.levels) && !set_->matchesEntry(1, address.ids, address.levels))
        return 0;
    const uint32_t c = info_ ? info_->getPartner(0, a) : a;
    const uint32_t lo = std::min(a, c), hi = std::max(a, c), n = hi - lo + 1;
    const std::unique_ptr<OVariantArray> fill = fillArray(newValue);
    if (!fill->isSetUp())
        return 0;
    uint32_t count = 0;
    const AddressEntry* peq = set_->getEntry(0);
    const AddressEntry* dyn = set_->getEntry(1);
    if (peq->resolved) {
        const uint32_t from[5] = {lo, 0, 0, 0, 0}, to[5] = {hi, 0, 0, 0, 0};
        if (!isLinkFailure(access_->setPrmArray(*fill, 0, peq->nodeIds, from, to, peq->levels, true, context)))
            count += n;
    }
    if (dyn->resolved) {
        const uint32_t from[5] = {lo, 0, 0, 0, 0}, to[5] = {hi, 1, 0, 0, 0};
        if (!isLinkFailure(access_->setPrmArray(*fill, 0, dyn->nodeIds, from, to, dyn->levels, true, context)))
            count += 2 * n;
    }
    return count;
}

} // namespace ParameterLink
