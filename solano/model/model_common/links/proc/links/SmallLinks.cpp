// The small table-driven links: the sample pass-through, the surround
// monitor's speaker solo, the mixing mode, the plug-in slot partner, the cue
// button rotate and the temporary recall safe.
#include <cstring>

#include "LinkConstants.h"
#include "LinkLog.h"
#include "Links.h"

using namespace ParameterLink;
using ParameterProc::TriggerContext;

namespace {
// The partner a channel's pair relation names: 128 pairs it with the next
// channel, 1 with the one before; any other value leaves *has as it is.
uint32_t relationPartner(TriggerContext& context, uint32_t relationRow, uint32_t channel, bool* has,
                         uint32_t* partner)
{
    const uint32_t at[5] = {channel, 0, 0, 0, 0};
    OVariant relation;
    const uint32_t r = context.getValue(&relation, relationRow, at);
    if (isLinkFailure(r))
        return r;
    const uint32_t v = relation.getInteger();
    if (v == 128) {
        *has = true;
        *partner = channel + 1;
    } else if (v == 1 && channel > 0) {
        *has = true;
        *partner = channel - 1;
    }
    return kLinkOk;
}
} // namespace

namespace ParameterSimpleSampleLinkConsole {

uint32_t SimpleSampleLinkConsole::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    const uint32_t r = context.setValue(value, 0, context.address);
    return row == 0 ? r : kLinkNotFound;
}

} // namespace ParameterSimpleSampleLinkConsole

namespace ParameterSurroundMonitor {

namespace {
constexpr uint32_t kBuses = 6;
}

SurroundMonitorLink::SurroundMonitorLink()
    : SimpleLink(ParameterLink::tables::kSurroundMonitorRows), saved_(OVariant::TYPE_UINT, 1, kBuses)
{
}

uint32_t SurroundMonitorLink::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    const uint32_t first[5] = {0, 0, 0, 0, 0}, last[5] = {0, 0, kBuses - 1, 0, 0};
    if (row == 0) {
        uint32_t r = kLinkOk;
        if (value.getInteger() != 0) {
            r = context.getValues(&saved_, 1, first, last);
            if (isLinkFailure(r))
                linkWarning("surround monitor: the speaker mutes could not be saved (0x%08X)", r);
        } else {
            context.setValues(saved_, 1, first, last, false);
        }
        context.setValue(value, 0, context.address);
        return value.getInteger() != 0 ? r : kLinkOk;
    }
    if (row != 1)
        return kLinkOk;
    const uint32_t zero[5] = {};
    OVariant solo;
    if (isLinkFailure(context.getValue(&solo, 0, zero)) || solo.getInteger() == 0)
        return context.setValue(value, 1, context.address);
    OVariant toWrite = value;
    if (value.getInteger() != 0) {
        OVariantArray current(OVariant::TYPE_UINT, 1, kBuses);
        uint32_t unmuted = 0;
        if (!isLinkFailure(context.getValues(&current, 1, first, last)))
            for (uint32_t bus = 0; bus < kBuses; ++bus)
                unmuted += current.getIntegerAt(bus) == 0;
        if (unmuted <= 1) {
            context.setValues(saved_, 1, first, last, false);
            return kLinkOk;
        }
        toWrite = uint32_t(0);
    }
    const uint32_t own = context.index(2);
    for (uint32_t bus = 0; bus < kBuses; ++bus) {
        if (bus == own)
            continue;
        const uint32_t at[5] = {0, 0, bus, 0, 0};
        const uint32_t r = context.setValue(OVariant(int(1)), 1, at);
        if (isLinkFailure(r))
            linkWarning("surround monitor: the mute of bus %u could not be written (0x%08X)", bus, r);
    }
    return context.setValue(toWrite, 1, context.address);
}

} // namespace ParameterSurroundMonitor

namespace ParameterMixingMode {

uint32_t MixingModeLink::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    if (row > 1)
        return kLinkNotFound;
    const uint32_t written = context.setValue(value, row, context.address);
    if (isLinkFailure(written) || row == 1)
        return written;
    uint32_t n = 0;
    if (isText(value, "5.1Surround*1"))
        n = 6;
    else if (isText(value, "5.1Surround*2"))
        n = 12;
    else
        return written;
    const uint32_t first[5] = {0, 0, 0, 0, 0}, last[5] = {n - 1, 0, 0, 0, 0};
    OVariantArray relations(OVariant::TYPE_UINT, 1, n);
    const uint32_t read = context.getValues(&relations, 1, first, last);
    if (isLinkFailure(read))
        return read;
    bool paired = false;
    for (uint32_t i = 0; i < n; ++i)
        paired = paired || relations.getIntegerAt(i) != 0;
    if (!paired)
        return read;
    OVariantArray zeros(OVariant::TYPE_INT, 4, n);
    return context.setValues(zeros, 1, first, last, false);
}

} // namespace ParameterMixingMode

namespace ParameterPluginLink {

uint32_t PluginLink::writeSlotPartner(const OVariant&, uint32_t, TriggerContext& context)
{
    // The row names a four-level parameter, so no write that reaches this
    // step has the packed three-level address it works on.
    if (context.levels != 3)
        return kLinkNotFound;
    // Whether the slot's plug-in is dual mono is the plug-in host's to say,
    // and no host answers here.
    return kLinkWrongState;
}

uint32_t PluginLink::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    if (row != 0)
        return kLinkNotFound;
    const uint32_t r = writeSlotPartner(value, row, context);
    if (isLinkFailure(r))
        return r;
    return context.setValue(value, 0, context.address);
}

} // namespace ParameterPluginLink

namespace ParameterCueButtonRotateLink {

uint32_t CueButtonRotateLink::partnerOf(uint32_t channel, uint32_t row, TriggerContext& context, bool* has,
                                        uint32_t* partner)
{
    *has = false;
    if (row >= 13 && row <= 15) {
        *has = true;
        *partner = channel % 2 ? channel - 1 : channel + 1;
        return kLinkOk;
    }
    uint32_t relationRow = 0;
    if (row >= 1 && row <= 3)
        relationRow = 0;
    else if (row >= 5 && row <= 7)
        relationRow = 4;
    else if (row >= 9 && row <= 11)
        relationRow = 8;
    else
        return kLinkOk;
    return relationPartner(context, relationRow, channel, has, partner);
}

uint32_t CueButtonRotateLink::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    context.setValue(value, row, context.address);
    if (row == 0 || row == 4 || row == 8 || row == 12 || row == 16)
        return kLinkOk;
    bool has = false;
    uint32_t partner = 0;
    if (row == 1 || row == 5 || row == 9 || row == 13) {
        const uint32_t r = partnerOf(context.index(2), row, context, &has, &partner);
        if (isLinkFailure(r))
            return r;
        if (has) {
            const uint32_t at[5] = {0, 0, partner, 0, 0};
            context.setValue(value, row, at);
        }
        return r;
    }
    if (row > 18)
        return kLinkOk;
    const bool consolePage = row == 2 || row == 6 || row == 10 || row == 14 || row == 17;
    const uint32_t target = consolePage ? row - 1 : row - 2;
    const uint32_t channel = context.index(3);
    const uint32_t own[5] = {0, 0, channel, 0, 0};
    context.setValue(value, target, own);
    if (row == 17 || row == 18)
        return kLinkOk;
    const uint32_t r = partnerOf(channel, row, context, &has, &partner);
    if (isLinkFailure(r))
        return r;
    if (has) {
        const uint32_t at[5] = {0, 0, partner, 0, 0};
        context.setValue(value, target, at);
    }
    return r;
}

} // namespace ParameterCueButtonRotateLink

namespace ParameterTempRecallSafeLink {

uint32_t TempRecallSafeLink::partnerOf(uint32_t row, TriggerContext& context, bool* has, uint32_t* partner)
{
    *has = false;
    if (row > 4 || context.levels <= 2)
        return kLinkFailure;
    const uint32_t channel = context.index(2);
    if (row == 3) {
        *has = true;
        *partner = channel % 2 ? channel - 1 : channel + 1;
        return kLinkOk;
    }
    if (row == 4)
        return kLinkOk;
    return relationPartner(context, row + 10, channel, has, partner);
}

uint32_t TempRecallSafeLink::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    context.setValue(value, row, context.address);
    uint32_t result = kLinkOk;
    if (row <= 4) {
        bool has = false;
        uint32_t partner = 0;
        const uint32_t r = partnerOf(row, context, &has, &partner);
        if (isLinkFailure(r))
            return r;
        if (has) {
            uint32_t at[5];
            std::memcpy(at, context.address, sizeof at);
            at[2] = partner;
            result = context.setValue(value, row, at);
        }
        const uint32_t channel = context.index(2);
        uint32_t summary = 0;
        for (uint32_t course = 0; course < 3 && !summary; ++course) {
            const uint32_t at[5] = {course, 0, channel, 0, 0};
            OVariant on;
            uint8_t ok = 0;
            if (!isLinkFailure(context.getValue(&on, row, at)) && on.getInteger(&ok) != 0 && ok)
                summary = 1;
        }
        const uint32_t own[5] = {0, channel, 0, 0, 0};
        context.setValue(OVariant(summary), row + 5, own);
        if (has) {
            const uint32_t other[5] = {0, partner, 0, 0, 0};
            context.setValue(OVariant(summary), row + 5, other);
        }
        return result;
    }
    if (row >= 10 && row <= 12) {
        const uint32_t c = context.index(0);
        const uint32_t first[5] = {0, 0, c, 0, 0}, last[5] = {2, 0, c, 0, 0};
        OVariantArray zero(OVariant::TYPE_INT, 4, 1);
        context.setValues(zero, row - 10, first, last, true);
        const uint32_t summary[5] = {0, c, 0, 0, 0};
        context.setValue(OVariant(int(0)), row - 5, summary);
    }
    return kLinkOk;
}

} // namespace ParameterTempRecallSafeLink
