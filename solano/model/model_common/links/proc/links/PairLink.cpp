// The pair links: relations, focus settings and monitor sources of a pair.
#include <cstring>

#include "LinkChannelIds.h"
#include "LinkSettings.h"
#include "Links.h"

using namespace ParameterLink;
using ParameterProc::TriggerContext;

namespace ParameterPairLink {

namespace {

enum Row : uint32_t { kRelation = 0, kMonitorSource = 1, kMixRelation = 2, kMatrixRelation = 3, kSceneFirst = 4 };
constexpr uint32_t kDefinitions = 8, kSlots = 8;

// Where the channel sits in a row's address.
uint32_t channelLevel(uint32_t row)
{
    if (row == 0 || row == 2 || row == 3 || row == 4 || row == 16 || row == 18 || row == 21 || row == 32)
        return 0;
    return 1;
}

bool isSendRow(uint32_t row)
{
    return row == 25 || row == 26 || row == 53 || row == 54;
}

// The "SceneInfo" focus rows a new partner is given.
bool isCopiedFocusRow(uint32_t row)
{
    return row >= 4 && row <= 31 && row != 16 && row != 18 && row != 21;
}

uint32_t sourceCode(uint32_t kind, uint32_t channel)
{
    static const uint32_t kinds[4] = {30, 31, 32, 33};
    return encodePortCode(0, kinds[kind], kind == 0 ? 1 : 0, 0, channel);
}

// The bus a bus's pair relation names: 128 pairs it with the next of the
// buses, 1 with the one before. false for no pair or one past the ends.
bool busPartner(uint32_t relation, uint32_t bus, uint32_t buses, uint32_t* other)
{
    if (relation == 128 && bus + 1 < buses)
        *other = bus + 1;
    else if (relation == 1 && bus > 0)
        *other = bus - 1;
    else
        return false;
    return true;
}

} // namespace

uint32_t PairLinkAbstract::channelCount() const
{
    static const uint32_t fixed[4] = {0, 72, 36, 4};
    return kind_ == 0 ? inputChannelMax() : fixed[kind_ & 3];
}

uint32_t PairLinkAbstract::direction(uint32_t channel, TriggerContext& context, uint32_t* dir)
{
    *dir = 0;
    if (kind_ == 3) {
        *dir = channel % 2 ? 2 : 1;
        return kLinkOk;
    }
    const uint32_t at[5] = {channel, 0, 0, 0, 0};
    OVariant relation;
    const uint32_t r = context.getValue(&relation, kRelation, at);
    if (isLinkFailure(r))
        return r;
    const uint32_t v = relation.getInteger();
    *dir = v == 128 ? 1 : (v == 1 ? 2 : 0);
    return kLinkOk;
}

uint32_t PairLinkAbstract::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    if (row == kRelation)
        return relationStep(value, context);
    if (row == kMonitorSource) {
        const uint32_t r = context.setValue(value, row, context.address);
        return isLinkFailure(r) ? r : kLinkOk;
    }
    if (row == kMixRelation || row == kMatrixRelation)
        return destinationStep(row, value, context);
    const uint32_t level = channelLevel(row);
    const uint32_t c = context.index(level);
    uint32_t dir = 0;
    direction(c, context, &dir);
    const uint32_t p = dir == 1 ? c + 1 : (dir == 2 && c > 0 ? c - 1 : c);
    const bool paired = p != c;
    if (row == 16 || row == 18 || row == 21) {
        const uint32_t r = context.setValue(value, row, context.address);
        return r | kLinkNotFound;
    }
    uint32_t result = context.setValue(value, row, context.address);
    if (paired) {
        uint32_t at[5];
        std::memcpy(at, context.address, sizeof at);
        at[level] = p;
        const uint32_t r = context.setValue(value, row, at);
        if (!isLinkFailure(result) && isLinkFailure(r))
            result = r;
    }
    if (isSendRow(row)) {
        const uint32_t r = sendStep(row, value, c, paired, p, context);
        if (!isLinkFailure(result) && isLinkFailure(r))
            result = r;
    }
    return isLinkFailure(result) ? result : kLinkOk;
}

uint32_t PairLinkAbstract::relationStep(const OVariant& value, TriggerContext& context)
{
    const uint32_t c = context.index(0);
    const uint32_t own[5] = {c, 0, 0, 0, 0};
    const uint32_t v = value.getInteger();
    // Unpairing clears this channel only; the former partner keeps its
    // relation until it is written itself, as on the console.
    if (v == 0)
        return context.setValue(value, kRelation, own);
    const uint32_t masked = v & 0x81;
    OVariant current;
    const bool readable = !isLinkFailure(context.getValue(&current, kRelation, own));
    const uint32_t now = readable ? current.getInteger() : 0;
    const bool refused = (masked != 128 && masked != 1) || !readable || (now != 0 && now != 128 && now != 1) ||
                         (now != 0 && now != masked) || (masked == 1 && c == 0);
    if (refused)
        return context.setValue(value, kRelation, own) | kLinkFailure;
    const uint32_t p = masked == 128 ? c + 1 : c - 1;
    uint32_t result = context.setValue(OVariant(masked), kRelation, own);
    const uint32_t partner[5] = {p, 0, 0, 0, 0};
    const uint32_t r = context.setValue(OVariant(uint32_t(masked == 128 ? 1 : 128)), kRelation, partner);
    if (!isLinkFailure(result) && isLinkFailure(r))
        result = r;
    copyFocus(c, p, context);
    relinkMonitorSources(c, p, context, &result);
    return isLinkFailure(result) ? result : kLinkOk;
}

void PairLinkAbstract::copyFocus(uint32_t from, uint32_t to, TriggerContext& context)
{
    for (uint32_t row = kSceneFirst; row <= 31; ++row) {
        if (!isCopiedFocusRow(row) || !isRowBound(row))
            continue;
        const uint32_t levels = triggerLevels()[row];
        const uint32_t level = channelLevel(row);
        uint32_t counts[5] = {};
        bool ok = true;
        for (uint32_t l = 0; l < levels && ok; ++l)
            ok = !isLinkFailure(context.getElementCount(&counts[l], row, l)) && counts[l] > 0;
        if (!ok)
            continue;
        uint32_t at[5] = {};
        for (;;) {
            at[level] = from;
            OVariant value;
            if (!isLinkFailure(context.getValue(&value, row, at))) {
                at[level] = to;
                if (isLinkFailure(context.setValue(value, row, at)))
                    break;
            }
            int32_t l = int32_t(levels) - 1;
            for (; l >= 0; --l) {
                if (uint32_t(l) == level)
                    continue;
                if (++at[l] < counts[l])
                    break;
                at[l] = 0;
            }
            if (l < 0)
                break;
        }
    }
}

void PairLinkAbstract::relinkMonitorSources(uint32_t channel, uint32_t partner, TriggerContext& context,
                                            uint32_t* result)
{
    const uint32_t a = sourceCode(kind_, channel), p = sourceCode(kind_, partner);
    auto fail = [result](uint32_t r) {
        if (!isLinkFailure(*result))
            *result = r;
    };
    for (uint32_t d = 0; d < kDefinitions; ++d) {
        uint32_t slots[kSlots] = {};
        bool readable = true;
        for (uint32_t s = 0; s < kSlots && readable; ++s) {
            const uint32_t at[5] = {0, 0, d, s, 0};
            OVariant code;
            const uint32_t r = context.getValue(&code, kMonitorSource, at);
            if (isLinkFailure(r)) {
                fail(r);
                readable = false;
            } else {
                slots[s] = code.getInteger();
            }
        }
        if (!readable)
            continue;
        int32_t hasA = -1, hasP = -1, empty = -1;
        for (uint32_t s = 0; s < kSlots; ++s) {
            if (slots[s] == a && hasA < 0)
                hasA = int32_t(s);
            else if (slots[s] == p && hasP < 0)
                hasP = int32_t(s);
            else if (slots[s] == 0 && empty < 0)
                empty = int32_t(s);
        }
        if ((hasA >= 0) == (hasP >= 0))
            continue;
        uint32_t slot = 0, code = 0;
        if (empty >= 0) {
            slot = uint32_t(empty);
            code = hasA >= 0 ? p : a;
        } else {
            slot = uint32_t(hasA >= 0 ? hasA : hasP);
        }
        for (uint32_t side = 0; side < 2; ++side) {
            const uint32_t at[5] = {side, 0, d, slot, 0};
            const uint32_t r = context.setValue(OVariant(code), kMonitorSource, at);
            if (isLinkFailure(r))
                fail(r);
        }
    }
}

uint32_t PairLinkAbstract::destinationStep(uint32_t row, const OVariant& value, TriggerContext& context)
{
    const bool performs = row == kMixRelation ? kind_ == 0 : (kind_ == 0 || kind_ == 1 || kind_ == 3);
    if (!performs)
        return kLinkOk;
    const uint32_t d = context.index(0);
    const uint32_t v = value.getInteger();
    if (v == 0)
        return kLinkOk;
    const uint32_t buses = row == kMixRelation ? 72 : 36;
    uint32_t other = 0;
    if (!busPartner(v, d, buses, &other))
        return kLinkFailure;
    const uint32_t rows[2] = {row == kMixRelation ? 25u : 26u, row == kMixRelation ? 53u : 54u};
    const uint32_t n = channelCount();
    for (uint32_t focusRow : rows) {
        if (!isRowBound(focusRow))
            continue;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t from[5] = {0, i, d, 0, 0}, to[5] = {0, i, other, 0, 0};
            OVariant flag;
            if (!isLinkFailure(context.getValue(&flag, focusRow, from)))
                context.setValue(flag, focusRow, to);
        }
    }
    return kLinkOk;
}

uint32_t PairLinkAbstract::sendStep(uint32_t row, const OVariant& value, uint32_t channel, bool paired,
                                    uint32_t partner, TriggerContext& context)
{
    const bool toMix = row == 25 || row == 53;
    const uint32_t d = context.index(2);
    const uint32_t at[5] = {d, 0, 0, 0, 0};
    OVariant relation;
    if (isLinkFailure(context.getValue(&relation, toMix ? kMixRelation : kMatrixRelation, at)))
        return kLinkOk;
    const uint32_t v = relation.getInteger();
    const uint32_t buses = toMix ? 72 : 36;
    uint32_t other = 0;
    if (!busPartner(v, d, buses, &other))
        return kLinkOk;
    uint32_t target[5];
    std::memcpy(target, context.address, sizeof target);
    target[1] = channel;
    target[2] = other;
    uint32_t result = context.setValue(value, row, target);
    if (paired) {
        target[1] = partner;
        const uint32_t r = context.setValue(value, row, target);
        if (!isLinkFailure(result) && isLinkFailure(r))
            result = r;
    }
    return isLinkFailure(result) ? result : kLinkOk;
}

const char* PairLinkForConsoleSetup::getUnitName(const char* unit, const char* fieldName) const
{
    if (unit && *unit)
        return unit;
    return fieldName && std::strcmp(fieldName, "Mixing") == 0 ? "Engine00" : nullptr;
}

const char* PairLinkForConsoleSetup::convertName(const char* fieldName) const
{
    if (fieldName && (std::strcmp(fieldName, "Mixing") == 0 || std::strcmp(fieldName, "ConsoleSetup") == 0))
        return aliasName(fieldName);
    return "";
}

const char* PairLinkForScene::convertName(const char* fieldName) const
{
    static const char* const mixing[3] = {"ConsoleMixing0", "ConsoleMixing1", "ConsoleMixing2"};
    static const char* const sceneInfo[3] = {"ConsoleSceneInfo0", "ConsoleSceneInfo1", "ConsoleSceneInfo2"};
    if (!fieldName || scene_ > 2)
        return "";
    if (std::strcmp(fieldName, "Mixing") == 0)
        return aliasName(mixing[scene_]);
    if (std::strcmp(fieldName, "ConsoleSceneInfo") == 0)
        return aliasName(sceneInfo[scene_]);
    return "";
}

} // namespace ParameterPairLink
