// The SEL link over the courses of the surface and the SEL-key work link.
#include <algorithm>

#include "LinkChannelIds.h"
#include "LinkSettings.h"
#include "Links.h"

using namespace ParameterLink;
using ParameterProc::TriggerContext;

namespace ParameterSelLink {

namespace {
enum Row : uint32_t {
    kUIStrip = 0, kStrip = 1, kHGSelLink = 2, kBayLink = 3, kCourseLink = 4, kSelectedSend = 5,
    kSendsOnFader = 18, kSelkeyMode = 19, kDCARollOut = 20, kChJobRunning = 22
};
}

bool SelLink::isHGSelLinkOn(uint32_t course, TriggerContext& context)
{
    const uint32_t at[5] = {0, course, 0, 0, 0};
    OVariant v;
    return !isLinkFailure(context.getValue(&v, kHGSelLink, at)) && v.getInteger() == 1;
}

bool SelLink::isBayLinkOn(uint32_t bay, TriggerContext& context)
{
    const uint32_t at[5] = {0, 0, bay, 0, 0};
    OVariant v;
    return !isLinkFailure(context.getValue(&v, kBayLink, at)) && v.getInteger() == 1;
}

void SelLink::linkedCourses(uint32_t pos, bool* linked, bool* shown, TriggerContext& context)
{
    linked[pos] = true;
    const bool b0 = isBayLinkOn(0, context), b1 = isBayLinkOn(1, context);
    if (pos == 0) {
        linked[1] = b0;
        if (b0)
            linked[2] = b1;
    } else if (pos == 1) {
        linked[0] = b0;
        linked[2] = b1;
    } else {
        linked[1] = b1;
        if (b1)
            linked[0] = b0;
    }
    for (uint32_t i = 0; i < 3; ++i)
        if (linked[i] && isHGSelLinkOn(i, context))
            shown[i] = true;
}

void SelLink::clearChJobRunning(uint32_t course, TriggerContext& context)
{
    const uint32_t at[5] = {course, 0, 0, 0, 0};
    context.setValue(OVariant(int(0)), kChJobRunning, at);
}

void SelLink::clearBlockStripNumbers(uint32_t row, uint32_t blocks, TriggerContext& context)
{
    if (blocks == 0)
        return;
    OVariantArray zeros(OVariant::TYPE_UINT, 1, 3 * blocks);
    const uint32_t first[5] = {0, 0, 0, 0, 0}, last[5] = {2, blocks - 1, 0, 0, 0};
    context.setValues(zeros, row, first, last, false);
}

void SelLink::resetCourseState(TriggerContext& context)
{
    OVariantArray zero(OVariant::TYPE_UINT, 4, 1);
    const uint32_t first[5] = {0, 0, 0, 0, 0}, last[5] = {2, 0, 0, 0, 0};
    for (uint32_t row : {uint32_t(kSendsOnFader), uint32_t(kDCARollOut), uint32_t(kSelkeyMode)})
        context.setValues(zero, row, first, last, true);
    const uint32_t inputBlocks = inputChannelMax() / 12;
    const struct {
        uint32_t row;
        uint32_t blocks;
    } strips[] = {{8, inputBlocks}, {9, inputBlocks}, {10, 6}, {11, 6}, {12, 3},
                  {13, 3},          {14, 1},           {15, 1}, {16, 12}, {17, 12}};
    for (const auto& s : strips)
        clearBlockStripNumbers(s.row, s.blocks, context);
}

uint32_t SelLink::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    const uint32_t pos = context.index(0);
    bool linked[3] = {}, shown[3] = {};
    auto writeCourse = [&](uint32_t r, uint32_t course) {
        const uint32_t at[5] = {course, 0, 0, 0, 0};
        context.setValue(value, r, at);
    };
    switch (row) {
    case kUIStrip:
        if (pos < 3) {
            shown[pos] = true;
            if (isHGSelLinkOn(pos, context))
                linkedCourses(pos, linked, shown, context);
        }
        for (uint32_t i = 0; i < 3; ++i) {
            if (linked[i])
                writeCourse(kStrip, i);
            if (shown[i])
                writeCourse(kUIStrip, i);
        }
        clearChJobRunning(pos, context);
        return kLinkOk;
    case kStrip:
        if (pos < 3)
            linkedCourses(pos, linked, shown, context);
        for (uint32_t i = 0; i < 3; ++i) {
            if (linked[i])
                writeCourse(kStrip, i);
            if (shown[i]) {
                writeCourse(kUIStrip, i);
                clearChJobRunning(pos, context);
            }
        }
        return kLinkOk;
    case kBayLink: {
        context.setValue(value, kBayLink, context.address);
        for (uint32_t course = 0; course < 3; ++course) {
            const uint32_t at[5] = {course, 0, 0, 0, 0};
            context.setValue(OVariant(int(0)), kSelkeyMode, at);
        }
        if (value.getInteger() == 1 && context.levels >= 4) {
            auto copySend = [&](uint32_t from, uint32_t to) {
                const uint32_t source[5] = {from, 0, 0, 0, 0}, target[5] = {to, 0, 0, 0, 0};
                OVariant send;
                context.getValue(&send, kSelectedSend, source);
                context.setValue(send, kSelectedSend, target);
            };
            const uint32_t bay = context.index(2);
            if (bay == 0) {
                copySend(0, 1);
                if (isBayLinkOn(1, context))
                    copySend(0, 2);
            } else if (bay == 1) {
                copySend(1, 2);
            }
        }
        return kLinkOk;
    }
    case kCourseLink:
        resetCourseState(context);
        context.setValue(value, row, context.address);
        return kLinkOk;
    case 5:
    case 6:
    case 7:
    case kSendsOnFader:
        // Nothing here spreads these over the courses: the facade writes them.
        return kLinkNotTaken;
    default:
        context.setValue(value, row, context.address);
        return kLinkOk;
    }
}

} // namespace ParameterSelLink

namespace ParameterSelKeyWorkLink {

namespace {
enum Row : uint32_t { kWorkStrip = 3, kWorkFirst = 4, kMoveFromFirst = 8, kMoveToFirst = 12, kMode = 16 };
const uint32_t kRowKinds[4] = {kKindInput, kKindMix, kKindMatrix, kKindStereo};
} // namespace

uint32_t selKeyWorkLink::pairPartner(uint32_t channelId, uint32_t* partnerId, bool* paired, TriggerContext& context)
{
    *paired = false;
    *partnerId = 0;
    const uint32_t kind = channelKind(channelId);
    const uint32_t index = channelIdToIndex(channelId);
    if (kind == kKindStereo) {
        *paired = true;
        *partnerId = stereoPartnerId(channelId);
        return kLinkOk;
    }
    if (kind != kKindInput && kind != kKindMix && kind != kKindMatrix)
        return kLinkOk;
    const uint32_t at[5] = {index, 0, 0, 0, 0};
    OVariant relation;
    const uint32_t r = context.getValue(&relation, kind - kKindInput, at);
    if (isLinkFailure(r))
        return r;
    const uint32_t v = relation.getInteger();
    if (isPairedRelation(v) && !(v == kRelationSecond && index == 0)) {
        *paired = true;
        *partnerId = relationPartnerId(channelId, v);
    }
    return kLinkOk;
}

void selKeyWorkLink::clearMoveTargets(TriggerContext& context)
{
    const uint32_t course = context.index(0), m = context.index(2);
    const uint32_t counts[4] = {inputChannelMax(), 72, 36, 4};
    OVariantArray zero(OVariant::TYPE_UINT, 4, 1);
    for (uint32_t k = 0; k < 4; ++k) {
        // Every channel of the kind: the last one is the kind's count less one.
        uint32_t n = counts[k];
        uint32_t elements = 0;
        if (!isLinkFailure(context.getElementCount(&elements, kMoveToFirst + k, 3)) && elements > 0)
            n = std::min(n, elements);
        const uint32_t first[5] = {course, 0, m, 0, 0}, last[5] = {course, 0, m, n - 1, 0};
        context.setValues(zero, kMoveToFirst + k, first, last, true);
    }
}

uint32_t selKeyWorkLink::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    if (row <= 2)
        return kLinkOk;
    const uint32_t course = context.index(0), w = context.index(2);
    if (row == kWorkStrip) {
        uint32_t partner = 0;
        bool paired = false;
        const uint32_t r = pairPartner(value.getInteger(), &partner, &paired, context);
        if (isLinkFailure(r))
            return r;
        OVariant first = value, second = OVariant(int(0));
        if (paired) {
            const uint32_t v = value.getInteger();
            first = std::min(v, partner);
            second = std::max(v, partner);
        }
        const uint32_t at0[5] = {course, 0, w, 0, 0}, at1[5] = {course, 0, w, 1, 0};
        context.setValue(first, kWorkStrip, at0);
        context.setValue(second, kWorkStrip, at1);
        return r;
    }
    if (row >= kMode) {
        context.setValue(value, row, context.address);
        return kLinkOk;
    }
    if (row >= kMoveToFirst && value.getInteger() != 0)
        clearMoveTargets(context);
    context.setValue(value, row, context.address);
    const uint32_t channel = context.index(3);
    const uint32_t kind = kRowKinds[(row - kWorkFirst) % 4];
    uint32_t partnerId = 0;
    bool paired = false;
    const uint32_t r = pairPartner(channelIdFromIndex(kind, channel), &partnerId, &paired, context);
    if (isLinkFailure(r))
        return r;
    if (paired) {
        OVariant stored;
        if (!isLinkFailure(context.getValue(&stored, row, context.address))) {
            const uint32_t at[5] = {course, 0, row < kMoveFromFirst ? w : 0, channelIdToIndex(partnerId), 0};
            context.setValue(stored, row, at);
        }
    }
    return r;
}

} // namespace ParameterSelKeyWorkLink
