// The gang links of a stereo pair: delay time and digital input gain move
// by the same step on both channels.
#include "Links.h"

namespace ParameterProc {

using namespace ParameterLink;

uint32_t gangStep(const OVariant& value, uint32_t relation, TriggerContext& context, int32_t low, int32_t high)
{
    const uint32_t* own = context.address;
    OVariant old;
    uint32_t r = context.getValue(&old, 2, own);
    if (isLinkFailure(r))
        return r;
    const int32_t oldOwn = int32_t(old.getInteger());
    int32_t step = int32_t(value.getInteger()) - oldOwn;
    if (relation == 0)
        return context.setValue(value, 2, own);
    OVariant gang;
    if (isLinkFailure(context.getValue(&gang, 1, own)) || gang.getInteger() == 0)
        return context.setValue(value, 2, own);
    const uint32_t channel = context.index(0);
    uint32_t partnerIndex = 0;
    if ((relation & 0xFF) == 128)
        partnerIndex = channel + 1;
    else if ((relation & 0xFF) == 1 && channel > 0)
        partnerIndex = channel - 1;
    else
        return kLinkFailure;
    uint32_t partner[5] = {own[0], own[1], own[2], own[3], own[4]};
    partner[0] = partnerIndex;
    OVariant other;
    r = context.getValue(&other, 2, partner);
    if (isLinkFailure(r))
        return r;
    const int32_t oldPartner = int32_t(other.getInteger());
    if (step == 0)
        return kLinkFailure;
    if (step > 0 && step > high - oldPartner)
        step = high - oldPartner;
    if (step < 0 && step < low - oldPartner)
        step = low - oldPartner;
    r = context.setValue(OVariant(int(oldOwn + step)), 2, own);
    if (isLinkFailure(r))
        return r;
    return context.setValue(OVariant(int(oldPartner + step)), 2, partner);
}

} // namespace ParameterProc

namespace ParameterDelayGangLink {

using namespace ParameterLink;
using ParameterProc::TriggerContext;

uint32_t DelayGangLinkAbstract::getRelation(uint32_t* relation, TriggerContext& context)
{
    *relation = 0;
    OVariant value;
    const uint32_t r = context.getValue(&value, 0, context.address);
    if (!isLinkFailure(r))
        *relation = value.getInteger();
    return r;
}

uint32_t DelayGangLinkStereo::getRelation(uint32_t* relation, TriggerContext& context)
{
    *relation = context.index(0) % 2 ? 1 : 128;
    return kLinkOk;
}

uint32_t DelayGangLinkAbstract::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    switch (row) {
    case 0:
        return kLinkOk;
    case 1:
        return context.setValue(value, 1, context.address);
    case 2: {
        uint32_t relation = 0;
        getRelation(&relation, context);
        // A step that wrote nothing leaves the delay to the facade, so the
        // requested value is never lost.
        return ParameterProc::gangStep(value, relation, context, 0, 1000000);
    }
    default:
        return kLinkOk;
    }
}

} // namespace ParameterDelayGangLink

namespace ParameterGainGangLinkInputCh {

using namespace ParameterLink;
using ParameterProc::TriggerContext;

uint32_t GainGangLinkInputCh::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    switch (row) {
    case 0:
    case 1:
        return kLinkNotTaken;
    case 2: {
        OVariant relation;
        uint32_t rel = 0;
        if (!isLinkFailure(context.getValue(&relation, 0, context.address)))
            rel = relation.getInteger();
        return ParameterProc::gangStep(value, rel, context, -9600, 2400);
    }
    default:
        return context.setValue(value, row, context.address);
    }
}

} // namespace ParameterGainGangLinkInputCh
