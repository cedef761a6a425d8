// The mute links: a mute source that starts muting a channel clears its
// temporary-off flag; one that stops switches a channel that is off with the
// flag set on again, when nothing else mutes it.
#include <vector>

#include "Links.h"
#include "LinkConstants.h"

namespace ParameterMuteLink {

using namespace ParameterLink;
using ParameterProc::TriggerContext;

namespace {
enum Row : uint32_t {
    kOn = 0, kGroupAssign = 1, kDCAOn = 2, kDCAAssign = 3, kMaster = 4, kMuteSafe = 5, kTemporaryOff = 6,
    kRelation = 7, kIsolate = 8
};
constexpr uint32_t kDCAs = 24, kGroups = 12;

uint32_t readInteger(TriggerContext& context, uint32_t row, const uint32_t* at)
{
    OVariant value;
    return isLinkFailure(context.getValue(&value, row, at)) ? 0 : value.getInteger();
}

// A row over a range, read as integers; all 0 when the read fails.
void readRange(TriggerContext& context, uint32_t row, const uint32_t* first, const uint32_t* last, uint32_t n,
               uint32_t* out)
{
    OVariantArray values(OVariant::TYPE_UINT, 4, n);
    const bool ok = !isLinkFailure(context.getValues(&values, row, first, last));
    for (uint32_t i = 0; i < n; ++i)
        out[i] = ok ? values.getIntegerAt(i) : 0;
}
} // namespace

bool MuteLinkAbstract::isIsolated(uint32_t channel, TriggerContext& context)
{
    const uint32_t at[5] = {0, channel, 0, 0, 0};
    return readInteger(context, kIsolate, at) != 0;
}

uint32_t MuteLinkAbstract::clearTemporaryOff(uint32_t channel, TriggerContext& context)
{
    const uint32_t at[5] = {channel, 0, 0, 0, 0};
    return context.setValue(getLinkConstant(kConstOff), kTemporaryOff, at);
}

bool MuteLinkAbstract::isMutedByOthers(uint32_t channel, uint32_t type, uint32_t index, bool isolated,
                                       TriggerContext& context)
{
    uint32_t dcaOn[kDCAs], masters[kGroups], dcaAssign[kDCAs] = {}, groupAssign[kGroups] = {};
    {
        const uint32_t first[5] = {}, last[5] = {kDCAs - 1, 0, 0, 0, 0};
        readRange(context, kDCAOn, first, last, kDCAs, dcaOn);
    }
    {
        const uint32_t first[5] = {}, last[5] = {kGroups - 1, 0, 0, 0, 0};
        readRange(context, kMaster, first, last, kGroups, masters);
    }
    if (!isolated) {
        const uint32_t first[5] = {channel, 0, 0, 0, 0};
        const uint32_t lastDCA[5] = {channel, 0, kDCAs - 1, 0, 0}, lastGroup[5] = {channel, 0, kGroups - 1, 0, 0};
        readRange(context, kDCAAssign, first, lastDCA, kDCAs, dcaAssign);
        readRange(context, kGroupAssign, first, lastGroup, kGroups, groupAssign);
    }
    const uint32_t own[5] = {channel, 0, 0, 0, 0};
    const bool safe = type == kMuteSafe || readInteger(context, kMuteSafe, own) != 0;
    for (uint32_t d = 0; d < kDCAs; ++d) {
        const uint32_t on = type == kDCAOn && d == index ? 1 : dcaOn[d];
        const uint32_t assigned = type == kDCAAssign && d == index ? 0 : dcaAssign[d];
        if (on == 0 && assigned != 0)
            return true;
    }
    if (!safe) {
        for (uint32_t g = 0; g < kGroups; ++g) {
            const uint32_t master = type == kMaster && g == index ? 0 : masters[g];
            const uint32_t assigned = type == kGroupAssign && g == index ? 0 : groupAssign[g];
            if (master != 0 && assigned != 0)
                return true;
        }
    }
    return false;
}

uint32_t MuteLinkAbstract::releaseChannel(uint32_t channel, uint32_t type, uint32_t index, bool isolated,
                                          TriggerContext& context)
{
    const uint32_t at[5] = {channel, 0, 0, 0, 0};
    if (readInteger(context, kOn, at) != 0 || readInteger(context, kTemporaryOff, at) == 0)
        return kLinkOk;
    if (!isMutedByOthers(channel, type, index, isolated, context))
        context.setValue(getLinkConstant(kConstOn), kOn, at);
    return kLinkOk;
}

uint32_t MuteLinkAbstract::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    const uint32_t v = value.getInteger();
    const uint32_t ch = context.index(0);
    auto assignedTo = [&](uint32_t assignRow, uint32_t index, uint32_t* n, std::vector<uint32_t>& out) -> bool {
        if (isLinkFailure(context.getElementCount(n, assignRow, 0)) || *n == 0)
            return false;
        out.assign(*n, 0);
        const uint32_t first[5] = {0, 0, index, 0, 0}, last[5] = {*n - 1, 0, index, 0, 0};
        OVariantArray values(OVariant::TYPE_UINT, 4, *n);
        const bool ok = !isLinkFailure(context.getValues(&values, assignRow, first, last));
        for (uint32_t i = 0; i < *n; ++i)
            out[i] = ok ? values.getIntegerAt(i) : 0;
        return true;
    };
    switch (row) {
    case kOn:
    case kTemporaryOff:
    case kIsolate:
        break;
    case kGroupAssign: {
        const uint32_t g = context.index(2);
        const uint32_t at[5] = {g, 0, 0, 0, 0};
        if (readInteger(context, kMaster, at) != 0) {
            if (v != 0)
                clearTemporaryOff(ch, context);
            else
                releaseChannel(ch, kGroupAssign, g, isIsolated(ch, context), context);
        }
        break;
    }
    case kDCAOn: {
        const uint32_t d = context.index(0);
        uint32_t n = 0;
        std::vector<uint32_t> assigned;
        if (assignedTo(kDCAAssign, d, &n, assigned))
            for (uint32_t i = 0; i < n; ++i) {
                if (assigned[i] == 0)
                    continue;
                if (v != 0)
                    releaseChannel(i, kDCAOn, d, isIsolated(i, context), context);
                else
                    clearTemporaryOff(i, context);
            }
        break;
    }
    case kDCAAssign: {
        const uint32_t d = context.index(2);
        const uint32_t at[5] = {d, 0, 0, 0, 0};
        OVariant on;
        if (!isLinkFailure(context.getValue(&on, kDCAOn, at)) && on.getInteger() == 0) {
            if (v != 0)
                clearTemporaryOff(ch, context);
            else
                releaseChannel(ch, kDCAAssign, d, isIsolated(ch, context), context);
        }
        break;
    }
    case kMaster: {
        const uint32_t g = context.index(0);
        uint32_t n = 0;
        std::vector<uint32_t> assigned;
        if (assignedTo(kGroupAssign, g, &n, assigned))
            for (uint32_t i = 0; i < n; ++i) {
                if (assigned[i] == 0)
                    continue;
                if (v != 0)
                    clearTemporaryOff(i, context);
                else
                    releaseChannel(i, kMaster, g, isIsolated(i, context), context);
            }
        break;
    }
    case kMuteSafe:
        if (v != 0)
            releaseChannel(ch, kMuteSafe, 0, isIsolated(ch, context), context);
        else if (!isMutedByOthers(ch, kMuteSafe, 0, isIsolated(ch, context), context))
            clearTemporaryOff(ch, context);
        break;
    default:
        return kLinkNotFound;
    }
    return context.setValue(value, row, context.address);
}

} // namespace ParameterMuteLink
