#include "StLink.h"

#include <cstring>

#include "Field.h"
#include "FieldCollection.h"
#include "LinkConstants.h"
#include "LinkResult.h"
#include "LinkSettings.h"
#include "MMSStLinkInfo.h"
#include "StLinkOtherField.h"
#include "olib_OVariant.h"

namespace ParameterLink {

StLink::StLink(MMSFUNC::FieldCollection* collection, MMSStLinkInfo* info) : collection_(collection), info_(info) {}

StLink::~StLink() = default;

uint32_t StLink::init()
{
    if (!access_ || !collection_)
        return kLinkFailure;
    byFirstId_.clear();
    byKind_.clear();
    owned_.clear();
    for (uint32_t kind : {0u, 1u, 2u, 3u, 19u}) {
        std::unique_ptr<StLinkAddressSet> table(StLinkAddressSet::create(kind));
        if (!table || isLinkFailure(table->build(access_)) || !table->role(kRoleChannel))
            continue;
        byFirstId_[table->role(kRoleChannel)->nodeIds[0]] = table.get();
        byKind_[kind] = table.get();
        owned_.push_back(std::move(table));
    }
    refresh();
    return kLinkOk;
}

StLinkAddressSet* StLink::tableOfKind(uint32_t kind) const
{
    auto it = byKind_.find(kind);
    return it == byKind_.end() ? nullptr : it->second;
}

uint32_t StLink::addOtherField(StLinkOtherField* node)
{
    if (!node)
        return kLinkFailure;
    others_.push_back(node);
    return kLinkOk;
}

uint32_t StLink::refresh()
{
    if (!collection_ || !info_)
        return kLinkFailure;
    MMS::IField* field = collection_->getField(0);
    if (!field)
        return kLinkFailure;
    const char* paths[3] = {"InputChannel/Signal/Relation", "Mix/Signal/Relation", "Matrix/Signal/Relation"};
    const uint32_t counts[3] = {inputChannelMax(), MMSStLinkInfo::kMixes, MMSStLinkInfo::kMatrices};
    for (uint32_t kind = 0; kind < 3; ++kind) {
        uint32_t ids[5] = {}, levels = 0;
        if (isLinkFailure(field->getNodeIds(ids, &levels, 5, "Mixing", paths[kind],
                                            uint32_t(std::strlen(paths[kind]) + 1))))
            continue;
        for (uint32_t i = 0; i < counts[kind]; ++i) {
            const uint32_t at[5] = {i, 0, 0, 0, 0};
            OVariant value;
            if (isLinkFailure(field->getPrmById(&value, nullptr, "Mixing", ids, at, levels, false, 0)))
                continue;
            const uint32_t relation = value.getInteger();
            uint32_t state = 0;
            if (kind == 0)
                state = relation == 128 ? 1 : (relation == 1 ? 2 : 0);
            else if (relation != 0)
                state = i % 2 == 0 ? 1 : 2;
            info_->setState(kind, i, state);
        }
    }
    return kLinkOk;
}

bool StLink::read(const AddressEntry* e, const uint32_t* indices, OVariant* value, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!e || !e->resolved)
        return false;
    return !isLinkFailure(access_->getPrm(value, 0, e->nodeIds, indices, e->levels, context));
}

bool StLink::write(const AddressEntry* e, const uint32_t* indices, const OVariant& value,
                   MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count)
{
    if (!e || !e->resolved)
        return false;
    if (isLinkFailure(access_->setPrm(value, 0, e->nodeIds, indices, e->levels, context)))
        return false;
    ++*count;
    return true;
}

bool StLink::writeAt(const NodeAddress& address, const uint32_t* indices, const OVariant& value,
                     MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count)
{
    if (isLinkFailure(access_->setPrm(value, 0, address.ids, indices, address.levels, context)))
        return false;
    ++*count;
    return true;
}

uint32_t StLink::channelCount(StLinkAddressSet* table, MMS::MMS_PLUGIN_STRUCT* context)
{
    const AddressEntry* e = table ? table->role(kRoleChannel) : nullptr;
    uint32_t n = 0;
    if (!e || isLinkFailure(access_->getArraySize(&n, e->nodeIds, e->levels, context)))
        return 0;
    return n;
}

bool StLink::readRelation(StLinkAddressSet* table, uint32_t channel, MMS::MMS_PLUGIN_STRUCT* context,
                          uint32_t* relation)
{
    const uint32_t at[5] = {channel, 0, 0, 0, 0};
    OVariant value;
    if (!read(table->role(kRoleRelation), at, &value, context))
        return false;
    *relation = value.getInteger();
    return true;
}

bool StLink::isLinked(StLinkAddressSet* table, uint32_t channel, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!table)
        return false;
    if (table->kind() == 3)
        return true;
    uint32_t relation = 0;
    return table->role(kRoleRelation) && readRelation(table, channel, context, &relation) &&
           (relation == 128 || relation == 1);
}

bool StLink::partnerOf(StLinkAddressSet* table, uint32_t channel, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* partner)
{
    if (!table)
        return false;
    uint32_t p = channel;
    if (!table->role(kRoleRelation)) {
        p = getPairPartner(channel);
    } else {
        uint32_t relation = 0;
        if (readRelation(table, channel, context, &relation)) {
            if (relation == 1)
                p = channel - 1;
            else if (relation == 128)
                p = channel + 1;
        }
    }
    if (p == channel || p >= channelCount(table, context))
        return false;
    *partner = p;
    return true;
}

uint32_t StLink::onSet(const OVariant& newValue, const OVariant&, uint32_t parentIndex, const NodeAddress& address,
                       MMS::MMS_PLUGIN_STRUCT* context)
{
    if (parentIndex != 0 || !address.ids || !address.indices || !context)
        return kLinkFailure;
    if (address.levels == 0 || address.levels > 5)
        return 0;
    auto it = byFirstId_.find(address.ids[0]);
    if (it == byFirstId_.end())
        return 0;
    StLinkAddressSet* table = it->second;
    uint32_t count = 0;
    const Change c{table, address, address.indices[0], context, &count};
    if (table->isRole(kRoleRelation, address.ids, address.levels)) {
        const uint32_t relation = newValue.getInteger();
        if (relation == 128 || relation == 1)
            linkOn(table, c.channel, context, &count);
        else if (relation == 0)
            linkOff(table, c.channel, context, &count);
        return count;
    }
    if (table->isRole(kRoleBusType, address.ids, address.levels))
        busTypeOrMono(c, newValue);
    channelLinkFlags(c, newValue);
    sendsToLinkedBus(c, newValue);
    if (count > 0)
        return count;
    if (isLinked(table, c.channel, context) && !table->isKeptApart(address.ids, address.levels))
        mirror(c, newValue);
    return count;
}

void StLink::mirror(const Change& c, const OVariant& value)
{
    uint32_t p = 0;
    if (!partnerOf(c.table, c.channel, c.context, &p))
        return;
    uint32_t at[5] = {};
    std::memcpy(at, c.address.indices, c.address.levels * sizeof(uint32_t));
    at[0] = p;
    writeAt(c.address, at, value, c.context, c.count);
    writeAt(c.address, c.address.indices, value, c.context, c.count);
}

void StLink::sendsToLinkedBus(const Change& c, const OVariant& value)
{
    for (uint32_t slot : {uint32_t(kRoleToMix), uint32_t(kRoleToMatrix)}) {
        const AddressEntry* e = c.table->role(slot);
        if (!e || c.address.levels != e->levels + 1 ||
            std::memcmp(e->nodeIds, c.address.ids, e->levels * sizeof(uint32_t)) != 0)
            continue;
        StLinkAddressSet* busTable = tableOfKind(slot);  // slot 1: mixes, slot 2: matrices
        const uint32_t m = c.address.indices[1];
        uint32_t n = 0;
        if (!isLinked(busTable, m, c.context) || !partnerOf(busTable, m, c.context, &n))
            return;
        uint32_t at[5] = {};
        std::memcpy(at, c.address.indices, c.address.levels * sizeof(uint32_t));
        at[1] = n;
        writeAt(c.address, at, value, c.context, c.count);
        at[1] = m;
        writeAt(c.address, at, value, c.context, c.count);
        uint32_t p = 0;
        if (!isLinked(c.table, c.channel, c.context) || !partnerOf(c.table, c.channel, c.context, &p))
            return;
        bool qualifies = !c.table->isKeptApart(c.address.ids, c.address.levels) ||
                         c.table->isRole(kRoleMatrixSend, c.address.ids, c.address.levels);
        if (!qualifies && (c.table->isRole(kRoleMixSend + 1, c.address.ids, c.address.levels) ||
                           c.table->isRole(kRoleMatrixSend + 1, c.address.ids, c.address.levels) ||
                           c.table->isRole(kRoleStereoPan, c.address.ids, c.address.levels))) {
            const uint32_t own[5] = {c.channel, 0, 0, 0, 0};
            OVariant panType;
            qualifies = read(c.table->role(kRolePanType), own, &panType, c.context) && isText(panType, "BALANCE");
        }
        if (!qualifies)
            return;
        at[0] = p;
        at[1] = n;
        writeAt(c.address, at, value, c.context, c.count);
        at[1] = m;
        writeAt(c.address, at, value, c.context, c.count);
        return;
    }
}

void StLink::busTypeOrMono(const Change& c, const OVariant& value)
{
    const uint32_t a = c.channel, b = getPairPartner(a);
    uint32_t at[5] = {};
    std::memcpy(at, c.address.indices, c.address.levels * sizeof(uint32_t));
    at[0] = b;
    writeAt(c.address, at, value, c.context, c.count);
    at[0] = a;
    writeAt(c.address, at, value, c.context, c.count);
    if (c.table->kind() != 1)
        return;
    StLinkAddressSet* inputs = tableOfKind(0);
    if (!inputs)
        return;
    const uint32_t n = channelCount(inputs, c.context);
    const bool vari = isText(value, "VARI"), fixed = isText(value, "FIXED"), minus = isText(value, "MIXMINUS");
    if (!vari && !fixed && !minus)
        return;
    const AddressEntry* level = inputs->role(kRoleMixSend);
    const AddressEntry* on = inputs->role(kRoleMixSend + 2);
    const OVariant levelValue = vari ? getLinkConstant(kConstMinusInfinity) : OVariant(int(0));
    const OVariant& onValue = getLinkConstant(vari ? kConstOn : kConstOff);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t bus : {a, b}) {
            const uint32_t send[5] = {i, bus, 0, 0, 0};
            if (vari) {
                write(level, send, levelValue, c.context, c.count);
                write(on, send, onValue, c.context, c.count);
            } else {
                write(on, send, onValue, c.context, c.count);
                write(level, send, levelValue, c.context, c.count);
            }
        }
    }
    if (minus)
        return;
    const AddressEntry* owner = c.table->role(kRoleMixMinusOwner);
    if (!owner || !owner->resolved || n == 0)
        return;
    OVariantArray zeros(OVariant::TYPE_UINT, 4, n);
    for (uint32_t bus : {a, b}) {
        const uint32_t from[5] = {bus, 0, 0, 0, 0}, to[5] = {bus, 0, 0, n - 1, 0};
        if (!isLinkFailure(access_->setPrmArray(zeros, 0, owner->nodeIds, from, to, owner->levels, false, c.context)))
            ++*c.count;
    }
}

void StLink::channelLinkFlags(const Change& c, const OVariant& value)
{
    if (c.table->kind() != 19 || c.address.levels < 3)
        return;
    uint32_t relationSlot = 0;
    if (c.table->isRole(kRoleChLinkToMix, c.address.ids, c.address.levels))
        relationSlot = kRoleChLinkMixRelation;
    else if (c.table->isRole(kRoleChLinkToMatrix, c.address.ids, c.address.levels) ||
             c.table->isRole(kRoleChLinkOutToMatrix, c.address.ids, c.address.levels))
        relationSlot = kRoleChLinkMatrixRelation;
    else
        return;
    const uint32_t m = c.address.indices[2];
    const uint32_t bus[5] = {m, 0, 0, 0, 0};
    OVariant relation;
    if (read(c.table->role(relationSlot), bus, &relation, c.context)) {
        const uint32_t r = relation.getInteger();
        const bool partnered = r == 1 ? m > 0 : r == 128;
        if (partnered) {
            uint32_t at[5] = {};
            std::memcpy(at, c.address.indices, c.address.levels * sizeof(uint32_t));
            at[0] = 0;
            at[2] = r == 1 ? m - 1 : m + 1;
            uint32_t ignored = 0;
            writeAt(c.address, at, value, c.context, &ignored);
        }
        uint32_t ignored = 0;
        writeAt(c.address, c.address.indices, value, c.context, &ignored);
    }
    ++*c.count;
}

} // namespace ParameterLink
