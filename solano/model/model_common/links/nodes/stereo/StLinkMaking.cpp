// Making and releasing a stereo link: what the stereo-link node does when a
// channel's relation is set.
#include <cstring>

#include "LinkConstants.h"
#include "LinkResult.h"
#include "MMSStLinkInfo.h"
#include "StLink.h"
#include "StLinkOtherField.h"
#include "olib_OVariant.h"

namespace ParameterLink {

namespace {
// Matrix send slots of the input and mix tables start ten slots after the mix send slots.
constexpr uint32_t kMatrixOffset = kRoleMatrixSend - kRoleMixSend;
} // namespace

// What making or breaking a pair does beyond its own flags: both pans
// start afresh, and what follows the pair's kind is brought along.
void StLink::relinkPair(StLinkAddressSet* table, uint32_t kind, uint32_t a, uint32_t c, bool on,
                        MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count)
{
    if (kind == 0) {
        panReset(table, a, context, count);
        panReset(table, c, context, count);
        mixMinusOwnerCopy(a, c, context, count);
    } else if (kind == 1) {
        panReset(table, a, context, count);
        panReset(table, c, context, count);
        copyMixToLinkedMatrices(a, c, context, count);
        busLinkPropagation(1, a, c, on, context, count);
    } else if (on) {
        busLinkPropagation(2, a, c, true, context, count);
    }
}

uint32_t StLink::linkOn(StLinkAddressSet* table, uint32_t a, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count)
{
    const uint32_t kind = table->kind();
    uint32_t relation = 0;
    if (kind > 2 || !readRelation(table, a, context, &relation))
        return kLinkFailure;
    const uint32_t n = channelCount(table, context);
    uint32_t c = a;
    if (relation == 128)
        c = a + 1;
    else if (relation == 1 && a > 0)
        c = a - 1;
    if (c == a || c >= n)
        return kLinkFailure;

    relinkPair(table, kind, a, c, true, context, count);

    const uint32_t own[5] = {a, 0, 0, 0, 0}, partner[5] = {c, 0, 0, 0, 0};
    write(table->role(kRoleRelation), partner, getLinkConstant(c >= a ? kConstRelationSecond : kConstRelationFirst),
          context, count);
    write(table->role(kRoleGainGang), own, getLinkConstant(kConstOn), context, count);
    write(table->role(kRoleDelayGang), own, getLinkConstant(kConstOn), context, count);
    write(table->role(kRoleStereoInputType), own, getLinkConstant(kConstStereo), context, count);
    write(table->role(kRolePanType), own, getLinkConstant(kConstBalance), context, count);
    write(table->role(kRolePanType), partner, getLinkConstant(kConstBalance), context, count);

    for (const AddressEntry* e : table->copyList())
        setValue(a, c, e->nodeIds, e->levels, context, count);

    if (info_) {
        if (kind == 0) {
            info_->setState(0, a, c < a ? 2 : 1);
            info_->setState(0, c, c < a ? 1 : 2);
        } else {
            info_->setState(kind, a, a % 2 ? 2 : 1);
            info_->setState(kind, c, a % 2 ? 1 : 2);
        }
    }
    for (StLinkOtherField* other : others_)
        if (other)
            other->applyLink(kind, a, c, count);
    return kLinkOk;
}

uint32_t StLink::linkOff(StLinkAddressSet* table, uint32_t a, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count)
{
    const uint32_t kind = table->kind();
    if (kind > 2 || !info_)
        return kLinkFailure;
    const uint32_t c = info_->getPartner(kind, a);
    if (c == a)
        return kLinkFailure;
    relinkPair(table, kind, a, c, false, context, count);
    const uint32_t own[5] = {a, 0, 0, 0, 0}, partner[5] = {c, 0, 0, 0, 0};
    write(table->role(kRoleRelation), own, getLinkConstant(kConstUnsignedZero), context, count);
    write(table->role(kRoleGainGang), own, getLinkConstant(kConstOff), context, count);
    write(table->role(kRoleDelayGang), own, getLinkConstant(kConstOff), context, count);
    write(table->role(kRolePanLink), own, getLinkConstant(kConstOff), context, count);
    write(table->role(kRoleStereoInputType), own, getLinkConstant(kConstStereo), context, count);
    write(table->role(kRolePanType), own, getLinkConstant(kConstPan), context, count);
    write(table->role(kRolePanType), partner, getLinkConstant(kConstPan), context, count);
    info_->setState(kind, a, 0);
    for (StLinkOtherField* other : others_)
        if (other)
            other->releaseLink(kind, a, count);
    return kLinkOk;
}

void StLink::panReset(StLinkAddressSet* table, uint32_t x, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count)
{
    const OVariant& zero = getLinkConstant(kConstSignedZero);
    const struct {
        uint32_t slot;
        uint32_t buses;
    } sends[] = {{kRoleMixSend + 1, 72}, {kRoleMatrixSend + 1, 36}};
    for (const auto& s : sends) {
        const AddressEntry* e = table->role(s.slot);
        if (!e)
            continue;
        for (uint32_t k = 0; k < s.buses; ++k) {
            const uint32_t at[5] = {x, k, 0, 0, 0};
            write(e, at, zero, context, count);
        }
    }
    const uint32_t at[5] = {x, 0, 0, 0, 0};
    write(table->role(kRoleStereoPan), at, zero, context, count);
}

void StLink::mixMinusOwnerCopy(uint32_t a, uint32_t c, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count)
{
    StLinkAddressSet* mixes = tableOfKind(1);
    const AddressEntry* owner = mixes ? mixes->role(kRoleMixMinusOwner) : nullptr;
    if (!owner)
        return;
    for (uint32_t k = 0; k < MMSStLinkInfo::kMixes; ++k) {
        const uint32_t from[5] = {k, 0, 0, a, 0}, to[5] = {k, 0, 0, c, 0};
        OVariant value;
        if (read(owner, from, &value, context))
            write(owner, to, value, context, count);
    }
}

void StLink::copyMixToLinkedMatrices(uint32_t a, uint32_t c, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count)
{
    StLinkAddressSet* mixes = tableOfKind(1);
    StLinkAddressSet* matrices = tableOfKind(2);
    const AddressEntry* level = mixes ? mixes->role(kRoleMatrixSend) : nullptr;
    if (!level || !matrices)
        return;
    for (uint32_t k = 0; k < MMSStLinkInfo::kMatrices; ++k) {
        uint32_t relation = 0;
        if (!readRelation(matrices, k, context, &relation) || (relation != 128 && relation != 1))
            continue;
        const uint32_t from[5] = {a, k, 0, 0, 0}, to[5] = {c, k, 0, 0, 0};
        OVariant value;
        if (read(level, from, &value, context))
            write(level, to, value, context, count);
    }
}

void StLink::busLinkPropagation(uint32_t busKind, uint32_t a, uint32_t b, bool on, MMS::MMS_PLUGIN_STRUCT* context,
                                uint32_t* count)
{
    StLinkAddressSet* buses = tableOfKind(busKind);
    if (buses) {
        const uint32_t at[5] = {a, 0, 0, 0, 0}, partner[5] = {b, 0, 0, 0, 0};
        write(buses->role(kRoleBalance), at, getLinkConstant(kConstSignedZero), context, count);
        if (on)
            write(buses->role(kRoleBalance), partner, getLinkConstant(kConstSignedZero), context, count);
    }

    const uint32_t base = busKind == 1 ? 0 : kMatrixOffset;
    // Send pans that follow the stereo pan.
    for (uint32_t kind : {0u, 1u}) {
        StLinkAddressSet* t = tableOfKind(kind);
        if (!t)
            continue;
        const AddressEntry* pan = t->role(kRoleMixSend + base + 1);
        const AddressEntry* follow = t->role(kRoleMixSend + base + 9);
        const AddressEntry* stereo = t->role(kRoleStereoPan);
        if (!pan || !follow || !stereo)
            continue;
        const uint32_t n = channelCount(t, context);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at[5] = {i, a, 0, 0, 0};
            OVariant value;
            if (!read(follow, at, &value, context) || value.getInteger() == 0)
                continue;
            OVariant target = getLinkConstant(kConstSignedZero);
            if (on) {
                const uint32_t own[5] = {i, 0, 0, 0, 0};
                if (!read(stereo, own, &target, context))
                    continue;
            }
            write(pan, at, target, context, count);
            const uint32_t other[5] = {i, b, 0, 0, 0};
            write(pan, other, target, context, count);
        }
    }
    if (!on)
        return;

    // The sends of every channel to the bus pair, in the order of the tables' node ids.
    const uint32_t sendSlots[] = {0, 2, 3, 4, 5, 6, 7, 8};  // Level, On, Pre, PrePoint, PostPoint, Follow...
    for (auto& [firstId, t] : byFirstId_) {
        (void)firstId;
        if (t->kind() > 3)
            continue;
        const uint32_t n = channelCount(t, context);
        for (uint32_t offset : sendSlots) {
            const AddressEntry* e = t->role(kRoleMixSend + base + offset);
            if (!e)
                continue;
            const bool levelOfMatrixLink = busKind == 2 && offset == 0 && (t->kind() == 1 || t->kind() == 3);
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t source = i;
                if (levelOfMatrixLink) {
                    uint32_t relation = 0;
                    const bool second = t->kind() == 3 ? i % 2 == 1
                                                       : readRelation(t, i, context, &relation) && relation == 1;
                    if (second) {
                        if (i == 0)
                            continue;
                        source = i - 1;
                    }
                }
                const uint32_t from[5] = {source, a, 0, 0, 0};
                OVariant value;
                if (!read(e, from, &value, context))
                    continue;
                if (source != i) {
                    const uint32_t own[5] = {i, a, 0, 0, 0};
                    write(e, own, value, context, count);
                }
                const uint32_t to[5] = {i, b, 0, 0, 0};
                write(e, to, value, context, count);
            }
        }
    }

    // The channel-link flags of the bus pair.
    StLinkAddressSet* chLink = tableOfKind(19);
    if (!chLink)
        return;
    const uint32_t rows[3] = {kRoleChLinkToMix, kRoleChLinkToMatrix, kRoleChLinkOutToMatrix};
    const uint32_t rowKinds[3] = {1, 2, 2};
    for (uint32_t r = 0; r < 3; ++r) {
        const AddressEntry* e = chLink->role(rows[r]);
        if (!e || rowKinds[r] != busKind || e->levels < 2)
            continue;
        uint32_t elements = 0;
        if (isLinkFailure(access_->getArraySize(&elements, e->nodeIds, 2, context)))
            continue;
        for (uint32_t i = 0; i < elements; ++i) {
            const uint32_t from[5] = {0, i, a, 0, 0}, to[5] = {0, i, b, 0, 0};
            OVariant value;
            if (read(e, from, &value, context))
                write(e, to, value, context, count);
        }
    }
}

} // namespace ParameterLink
