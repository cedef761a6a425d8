// The overlay link: while the overlay is on, every base level plus its
// overlay offset stays within the level's range.
#include <vector>

#include "LinkChannelIds.h"
#include "Expression.h"
#include "Field.h"
#include "LinkConstants.h"
#include "LinkSettings.h"
#include "Links.h"

using namespace ParameterLink;
using ParameterProc::TriggerContext;

namespace ParameterOverlayLink {

namespace {

enum Row : uint32_t {
    kOverlayOn = 0, kLevelFirst = 1, kOffsetFirst = 10, kExcludeFirst = 19, kIsolateFirst = 28, kBusType = 33,
    kOverlayEdit = 34, kUnEditCounter = 35, kProhibitedCounter = 36, kLastEdit = 37
};
constexpr uint32_t kNone = 0;

struct LevelKind {
    uint32_t source, destination, levelRow, offsetRow, excludeRow, isolateRow;
};
const LevelKind kKinds[9] = {
    {kKindInput, kNone, 1, 10, 19, 28},       {kKindMix, kNone, 2, 11, 20, 29},
    {kKindMatrix, kNone, 3, 12, 21, 30},      {kKindStereo, kNone, 4, 13, 22, 31},
    {kKindDCA, kNone, 5, 14, 23, 32},         {kKindInput, kKindMix, 6, 15, 24, 28},
    {kKindInput, kKindMatrix, 7, 16, 25, 28}, {kKindMix, kKindMatrix, 8, 17, 26, 29},
    {kKindStereo, kKindMatrix, 9, 18, 27, 31},
};

const LevelKind* levelKind(uint32_t sourceKind, uint32_t destinationKind)
{
    for (const LevelKind& k : kKinds)
        if (k.source == sourceKind && k.destination == destinationKind)
            return &k;
    return nullptr;
}

uint32_t kindOf(uint32_t id)
{
    return id ? channelKind(id) : kNone;
}

// The isolate row of a channel kind.
uint32_t isolateRow(uint32_t kind)
{
    switch (kind) {
    case kKindInput: return 28;
    case kKindMix: return 29;
    case kKindMatrix: return 30;
    case kKindStereo: return 31;
    default: return 32;
    }
}

uint32_t channelsOf(uint32_t kind)
{
    switch (kind) {
    case kKindInput: return inputChannelMax();
    case kKindMix: return 72;
    case kKindMatrix: return 36;
    case kKindStereo: return 4;
    default: return 24;
    }
}

bool isFixedBusType(const OVariant& v)
{
    return isText(v, "FIXED") || isText(v, "MIXMINUS");
}

} // namespace

struct OverlayLink::Impl {
    TriggerContext& c;

    void address(uint32_t source, uint32_t destination, uint32_t* at) const
    {
        at[0] = channelIdToIndex(source);
        at[1] = destination ? channelIdToIndex(destination) : 0;
        at[2] = at[3] = at[4] = 0;
    }

    uint32_t readInt(uint32_t row, const uint32_t* at, uint32_t* r = nullptr) const
    {
        OVariant v;
        const uint32_t result = c.getValue(&v, row, at);
        if (r)
            *r = result;
        return v.getInteger();
    }

    bool isOverlayOn() const
    {
        const uint32_t at[5] = {};
        OVariant v;
        return !isLinkFailure(c.getValue(&v, kOverlayOn, at)) && v.getInteger() != 0;
    }

    uint32_t levelAttributes(uint32_t row, int32_t* minimum, int32_t* maximum) const
    {
        MMS::IField* field = row < c.rowCount ? c.fields[row] : nullptr;
        if (!field)
            return kLinkFailure;
        OVariant low, high;
        uint32_t r = field->getPrmMinById(&low, c.table[row].rootId, c.rowIds[row], c.rowLevels[row]);
        if (!isLinkFailure(r))
            r = field->getPrmMaxById(&high, c.table[row].rootId, c.rowIds[row], c.rowLevels[row]);
        if (isLinkFailure(r))
            return r;
        *minimum = int32_t(low.getInteger());
        *maximum = int32_t(high.getInteger());
        if (*minimum == -32768) {
            // The lowest finite level: one step above minus infinity.
            Expression::ValueAttributes a;
            OVariant lifted;
            Expression::levelExpression().increment(&lifted, OVariant(int(-32768)), a, 1, 0, 1);
            *minimum = int32_t(lifted.getInteger());
        }
        return kLinkOk;
    }

    int32_t limitBaseLevel(uint32_t source, uint32_t destination, int32_t level, int32_t offset) const
    {
        if (level == -32768)
            return level;
        const LevelKind* k = levelKind(kindOf(source), kindOf(destination));
        int32_t minimum = 0, maximum = 0;
        if (!k || isLinkFailure(levelAttributes(k->levelRow, &minimum, &maximum)))
            return level;
        if (level + offset < minimum)
            return std::max(minimum - offset, minimum);
        if (level + offset > maximum)
            return std::min(maximum - offset, maximum);
        return level;
    }

    uint32_t applyToLevel(uint32_t source, uint32_t destination, bool withOffset) const
    {
        const LevelKind* k = levelKind(kindOf(source), kindOf(destination));
        if (!k)
            return kLinkFailure;
        uint32_t at[5];
        address(source, destination, at);
        OVariant level;
        uint32_t r = c.getValue(&level, k->levelRow, at);
        if (isLinkFailure(r))
            return r;
        const int32_t a = int32_t(level.getInteger());
        if (a == -32768)
            return kLinkOk;
        int32_t offset = 0;
        if (withOffset) {
            OVariant o;
            r = c.getValue(&o, k->offsetRow, at);
            if (isLinkFailure(r))
                return r;
            offset = int32_t(o.getInteger());
        }
        const int32_t limited = limitBaseLevel(source, destination, a, offset);
        return limited == a ? kLinkOk : c.setValue(OVariant(int(limited)), k->levelRow, at);
    }

    uint32_t applyToDestination(uint32_t sourceKind, uint32_t destination, bool withOffset,
                                const std::vector<uint8_t>& isolated, uint32_t n) const
    {
        const LevelKind* k = levelKind(sourceKind, kindOf(destination));
        if (n == 0 || n > inputChannelMax() || isolated.size() < n || !k)
            return kLinkFailure;
        const uint32_t d = destination ? channelIdToIndex(destination) : 0;
        const uint32_t first[5] = {0, d, 0, 0, 0}, last[5] = {n - 1, d, 0, 0, 0};
        OVariantArray levels(OVariant::TYPE_INT, 4, n), offsets(OVariant::TYPE_INT, 4, n),
            excludes(OVariant::TYPE_UINT, 4, n);
        if (isLinkFailure(c.getValues(&levels, k->levelRow, first, last)))
            return kLinkFailure;
        if (withOffset && isLinkFailure(c.getValues(&offsets, k->offsetRow, first, last)))
            return kLinkFailure;
        c.getValues(&excludes, k->excludeRow, first, last);
        bool changed = false;
        for (uint32_t i = 0; i < n; ++i) {
            if (isolated[i] || excludes.getIntegerAt(i))
                continue;
            const int32_t a = int32_t(levels.getIntegerAt(i));
            const int32_t limited = limitBaseLevel(channelIdFromIndex(sourceKind, i), destination, a,
                                                   int32_t(offsets.getIntegerAt(i)));
            if (limited != a) {
                levels.setAt(i, int(limited));
                changed = true;
            }
        }
        return changed ? c.setValues(levels, k->levelRow, first, last, false) : kLinkOk;
    }

    std::vector<uint8_t> fixedMixes(uint32_t m) const
    {
        std::vector<uint8_t> fixed(m, 0);
        for (uint32_t j = 0; j < m; ++j) {
            const uint32_t at[5] = {j, 0, 0, 0, 0};
            OVariant busType;
            if (!isLinkFailure(c.getValue(&busType, kBusType, at)))
                fixed[j] = isFixedBusType(busType);
        }
        return fixed;
    }

    uint32_t applyToSourceSends(uint32_t source, uint32_t destinationKind, uint32_t m, bool withOffset) const
    {
        const LevelKind* k = levelKind(kindOf(source), destinationKind);
        if (m == 0 || m > inputChannelMax() || !k)
            return kLinkFailure;
        const std::vector<uint8_t> fixed = kindOf(source) == kKindInput && destinationKind == kKindMix
                                               ? fixedMixes(m)
                                               : std::vector<uint8_t>(m, 0);
        const uint32_t s = channelIdToIndex(source);
        const uint32_t first[5] = {s, 0, 0, 0, 0}, last[5] = {s, m - 1, 0, 0, 0};
        OVariantArray levels(OVariant::TYPE_INT, 4, m), offsets(OVariant::TYPE_INT, 4, m),
            excludes(OVariant::TYPE_UINT, 4, m);
        if (isLinkFailure(c.getValues(&levels, k->levelRow, first, last)))
            return kLinkOk;
        if (withOffset && isLinkFailure(c.getValues(&offsets, k->offsetRow, first, last)))
            return kLinkOk;
        c.getValues(&excludes, k->excludeRow, first, last);
        bool changed = false;
        for (uint32_t j = 0; j < m; ++j) {
            if (fixed[j] || excludes.getIntegerAt(j))
                continue;
            const int32_t a = int32_t(levels.getIntegerAt(j));
            const int32_t limited = limitBaseLevel(source, channelIdFromIndex(destinationKind, j), a,
                                                   int32_t(offsets.getIntegerAt(j)));
            if (limited != a) {
                levels.setAt(j, int(limited));
                changed = true;
            }
        }
        if (changed)
            c.setValues(levels, k->levelRow, first, last, false);
        return kLinkOk;
    }

    bool isolateFlags(uint32_t kind, uint32_t n, std::vector<uint8_t>* flags) const
    {
        flags->assign(n, 0);
        const uint32_t first[5] = {0, 0, 0, 0, 0}, last[5] = {0, n - 1, 0, 0, 0};
        OVariantArray values(OVariant::TYPE_UINT, 4, n);
        if (isLinkFailure(c.getValues(&values, isolateRow(kind), first, last)))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            (*flags)[i] = values.getIntegerAt(i) != 0;
        return true;
    }

    void applyAll(bool withOffset) const
    {
        std::vector<uint8_t> isolated;
        const uint32_t inputs = inputChannelMax();
        if (isolateFlags(kKindInput, inputs, &isolated)) {
            applyToDestination(kKindInput, 0, withOffset, isolated, inputs);
            std::vector<uint8_t> fixed(72, 0);
            bool typesRead = true;
            for (uint32_t m = 0; m < 72 && typesRead; ++m) {
                const uint32_t at[5] = {m, 0, 0, 0, 0};
                OVariant busType;
                typesRead = !isLinkFailure(c.getValue(&busType, kBusType, at));
                fixed[m] = isFixedBusType(busType);
            }
            if (typesRead)
                for (uint32_t m = 0; m < 72; ++m)
                    if (!fixed[m])
                        applyToDestination(kKindInput, channelIdFromIndex(kKindMix, m), withOffset, isolated, inputs);
            for (uint32_t x = 0; x < 36; ++x)
                applyToDestination(kKindInput, channelIdFromIndex(kKindMatrix, x), withOffset, isolated, inputs);
        }
        if (isolateFlags(kKindMix, 72, &isolated)) {
            applyToDestination(kKindMix, 0, withOffset, isolated, 72);
            for (uint32_t x = 0; x < 36; ++x)
                applyToDestination(kKindMix, channelIdFromIndex(kKindMatrix, x), withOffset, isolated, 72);
        }
        if (isolateFlags(kKindMatrix, 36, &isolated))
            applyToDestination(kKindMatrix, 0, withOffset, isolated, 36);
        if (isolateFlags(kKindStereo, 4, &isolated)) {
            applyToDestination(kKindStereo, 0, withOffset, isolated, 4);
            for (uint32_t x = 0; x < 36; ++x)
                applyToDestination(kKindStereo, channelIdFromIndex(kKindMatrix, x), withOffset, isolated, 4);
        }
        if (isolateFlags(kKindDCA, 24, &isolated))
            applyToDestination(kKindDCA, 0, withOffset, isolated, 24);
    }

    void sourceAndDestination(uint32_t row, uint32_t* source, uint32_t* destination) const
    {
        *source = *destination = 0;
        if (row >= kLevelFirst && row < kIsolateFirst) {
            const LevelKind& k = kKinds[(row - 1) % 9];
            if (c.levels >= 1)
                *source = channelIdFromIndex(k.source, c.index(0));
            const bool send = (row >= 15 && row <= 18) || (row >= 24 && row <= 27);
            if (send && c.levels >= 2)
                *destination = channelIdFromIndex(row == 15 || row == 24 ? kKindMix : kKindMatrix, c.index(1));
        } else if (row >= kIsolateFirst && row < kBusType && c.levels >= 2) {
            static const uint32_t kinds[5] = {kKindInput, kKindMix, kKindMatrix, kKindStereo, kKindDCA};
            *source = channelIdFromIndex(kinds[row - kIsolateFirst], c.index(1));
        }
    }

    int32_t limitOffset(int32_t o, uint32_t row) const
    {
        if (!isOverlayOn())
            return o;
        uint32_t source = 0, destination = 0;
        sourceAndDestination(row, &source, &destination);
        const LevelKind* k = levelKind(kindOf(source), kindOf(destination));
        if (!k)
            return o;
        uint32_t at[5];
        address(source, destination, at);
        OVariant level;
        if (isLinkFailure(c.getValue(&level, k->levelRow, at)))
            return o;
        const int32_t a = int32_t(level.getInteger());
        OVariant exclude;
        const uint32_t isolateAt[5] = {0, channelIdToIndex(source), 0, 0, 0};
        OVariant isolate;
        if (a == -32768 || (!isLinkFailure(c.getValue(&exclude, k->excludeRow, at)) && exclude.getInteger()) ||
            (!isLinkFailure(c.getValue(&isolate, k->isolateRow, isolateAt)) && isolate.getInteger()))
            return o;
        if (kindOf(destination) == kKindMix) {
            const uint32_t mix[5] = {channelIdToIndex(destination), 0, 0, 0, 0};
            OVariant busType;
            if (!isLinkFailure(c.getValue(&busType, kBusType, mix)) && isFixedBusType(busType))
                return o;
        }
        int32_t minimum = 0, maximum = 0;
        if (isLinkFailure(levelAttributes(k->levelRow, &minimum, &maximum)))
            return o;
        int32_t candidate = 0;
        uint32_t rounding = 0;
        if (o + a < minimum) {
            candidate = minimum - a;
            rounding = 2;
        } else if (o + a > maximum) {
            candidate = maximum - a;
            rounding = 1;
        } else {
            return o;
        }
        Expression::ValueAttributes attributes;
        OVariant snapped;
        Expression::overlayLevelExpression().normalize(&snapped, OVariant(int(candidate)), attributes, 1, rounding);
        return int32_t(snapped.getInteger());
    }

    void writeExcludes(uint32_t source, const OVariant& value) const
    {
        const uint32_t kind = kindOf(source), s = channelIdToIndex(source);
        const LevelKind* fader = levelKind(kind, kNone);
        if (!fader)
            return;
        const uint32_t at[5] = {s, 0, 0, 0, 0};
        c.setValue(value, fader->excludeRow, at);
        OVariantArray fill(OVariant::TYPE_UINT, 4, 1);
        fill.setAt(0, value);
        for (uint32_t destinationKind : {kKindMix, kKindMatrix}) {
            const LevelKind* send = levelKind(kind, destinationKind);
            if (!send)
                continue;
            const uint32_t count = destinationKind == kKindMix ? 72 : 36;
            const uint32_t first[5] = {s, 0, 0, 0, 0}, last[5] = {s, count - 1, 0, 0, 0};
            c.setValues(fill, send->excludeRow, first, last, true);
        }
    }

    void reapply(uint32_t row, uint32_t source, bool withOffset) const
    {
        const uint32_t kind = kindOf(source), s = channelIdToIndex(source);
        if (row < kIsolateFirst) {
            const uint32_t at[5] = {0, s, 0, 0, 0};
            OVariant isolate;
            if (!isLinkFailure(c.getValue(&isolate, isolateRow(kind), at)) && isolate.getInteger())
                return;
        }
        const LevelKind* fader = levelKind(kind, kNone);
        const uint32_t own[5] = {s, 0, 0, 0, 0};
        OVariant exclude;
        if (fader && !(!isLinkFailure(c.getValue(&exclude, fader->excludeRow, own)) && exclude.getInteger()))
            applyToLevel(source, 0, withOffset);
        applyToSourceSends(source, kKindMix, 72, withOffset);
        applyToSourceSends(source, kKindMatrix, 36, withOffset);
    }

    void increment(uint32_t row) const
    {
        const uint32_t at[5] = {};
        OVariant v;
        c.getValue(&v, row, at);
        c.setValue(OVariant(uint32_t(v.getInteger() + 1)), row, at);
    }

    void resetOverlayEdit(const OVariant& value) const
    {
        const uint32_t at[5] = {};
        c.setValue(OVariant(int(0)), kLastEdit, at);
        const int32_t type = value.getType() == OVariant::TYPE_UINT ? OVariant::TYPE_UINT : OVariant::TYPE_INT;
        OVariantArray copies(type, 4, 3);
        for (uint32_t i = 0; i < 3; ++i)
            copies.setAt(i, value);
        const uint32_t first[5] = {0, 0, 0, 0, 0}, last[5] = {2, 0, 0, 0, 0};
        c.setValues(copies, kOverlayEdit, first, last, false);
    }
};

uint32_t OverlayLink::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    const Impl o{context};
    if (row == kOverlayOn) {
        const bool on = value.getInteger() != 0;
        if (!on)
            o.resetOverlayEdit(OVariant(int(0)));
        context.setValue(value, row, context.address);
        o.applyAll(on);
    } else if (row < kOffsetFirst || (row >= kUnEditCounter && row <= kLastEdit)) {
        context.setValue(value, row, context.address);
    } else if (row < kExcludeFirst) {
        if (o.isOverlayOn()) {
            const int32_t requested = int32_t(value.getInteger());
            const int32_t limited = o.limitOffset(requested, row);
            if (limited != requested)
                o.increment(kUnEditCounter);
            context.setValue(OVariant(int(limited)), row, context.address);
        } else {
            o.increment(kProhibitedCounter);
        }
    } else if (row < kIsolateFirst) {
        uint32_t source = 0, destination = 0;
        o.sourceAndDestination(row, &source, &destination);
        if (source) {
            o.writeExcludes(source, value);
            if (o.isOverlayOn())
                o.reapply(row, source, value.getInteger() == 0);
        }
    } else if (row < kBusType) {
        context.setValue(value, row, context.address);
        uint32_t source = 0, destination = 0;
        o.sourceAndDestination(row, &source, &destination);
        if (source && o.isOverlayOn())
            o.reapply(row, source, value.getInteger() == 0);
    } else if (row == kBusType) {
        context.setValue(value, row, context.address);
        if (o.isOverlayOn()) {
            std::vector<uint8_t> isolated;
            const uint32_t inputs = inputChannelMax();
            if (o.isolateFlags(kKindInput, inputs, &isolated))
                o.applyToDestination(kKindInput, channelIdFromIndex(kKindMix, context.index(0)),
                                     !isFixedBusType(value), isolated, inputs);
        }
    } else if (row == kOverlayEdit) {
        o.resetOverlayEdit(value);
    }
    return kLinkOk;
}

} // namespace ParameterOverlayLink
