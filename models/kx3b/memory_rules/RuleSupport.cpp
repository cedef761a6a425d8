#include "RuleSupport.h"

namespace kx3b::rules {

namespace {
CElement* At(ElementTable e, uint32_t element)
{
    CMixerMemory* m = e[0]->Memory();
    return m->Element(element);
}

// Elements 124, 371-375, 377-379 and 380-392 are the reserve bytes that
// fill our records to their sizes; the console's rules name some of these
// numbers for values the records do not hold, and such writes must not land
// in the reserve.
bool IsReserve(uint32_t element)
{
    return element == 124 || (element >= 371 && element <= 375) || (element >= 377 && element <= 392);
}
} // namespace

int32_t G(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter)
{
    const CElement* x = At(e, element);
    if (x == nullptr || channel >= x->ChannelCount() || parameter >= x->ParamCount())
        return 0;
    return x->GetValue(channel, parameter, CElement::kAutomatic);
}

int32_t CurrentMemoryValue(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter)
{
    const CElement* x = At(e, element);
    if (x == nullptr || channel >= x->ChannelCount() || parameter >= x->ParamCount())
        return 0;
    CMixerMemory* m = e[0]->Memory();
    uint8_t* const selected = m->GetContextData();
    m->SetContextData(m->PrimaryBase());
    const int32_t v = x->GetPrimaryValue(channel, parameter, true);
    m->SetContextData(selected);
    return v;
}

uint32_t Channels(ElementTable e, uint32_t element)
{
    const CElement* x = At(e, element);
    return x ? x->ChannelCount() : 0;
}

uint32_t Params(ElementTable e, uint32_t element)
{
    const CElement* x = At(e, element);
    return x ? x->ParamCount() : 0;
}

Status W(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, int32_t value, uint32_t planes)
{
    if (IsReserve(element))
        return kOutOfRange;
    return e[0]->SetElementValue(element, channel, parameter, value, planes);
}

Status Forced(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, int32_t value, uint32_t planes)
{
    CElement* x = IsReserve(element) ? nullptr : At(e, element);
    return x ? x->SetValueAndMark(channel, parameter, value, planes, CElement::kAutomatic) : kOutOfRange;
}

Status Core(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, int32_t value, uint32_t planes)
{
    CElement* x = IsReserve(element) ? nullptr : At(e, element);
    return x ? x->SetValueCore(channel, parameter, value, planes, CElement::kAutomatic) : kOutOfRange;
}

int32_t RunRelated(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, int32_t value,
                   uint32_t planes)
{
    CElement* x = At(e, element);
    return x ? x->CallRelatedProc(element, channel, parameter, value, planes) : value;
}

bool EditMode(ElementTable e) { return G(e, 287, 0, 42) != 0; }

bool UsesEditBuffer(ElementTable e, uint32_t element)
{
    const CElement* x = At(e, element);
    return x != nullptr && x->IsAlternateActive();
}

bool EventsOn(ElementTable e) { return e[0]->Memory()->CallbacksOn(); }
bool ProtectOverrideOn(ElementTable e) { return e[0]->Memory()->Context().flags & kCtxQuiet; }
bool RelatedOn(ElementTable e) { return e[0]->Memory()->Context().flags & kCtxRelatedOn; }
static_assert((kCtxRecallAll & (kCtxPrimaryOnly | kCtxRelatedOn | kCtxQuiet | kCtxNoDirty | kCtxMarkOnSet |
                                 kCtxFlag6 | kCtxFlag7)) == 0);
bool RecallAll(ElementTable e) { return e[0]->Memory()->Context().flags & kCtxRecallAll; }

RecallAllScope::RecallAllScope(ElementTable e)
    : SwitchScope(e, kCtxRecallAll, true), m_elements(e), m_editLock(CurrentMemoryValue(e, 328, 0, 4)),
      m_safeSwitch(CurrentMemoryValue(e, 274, 0, 0))
{
    W(e, 328, 0, 4, 0, 0);
    W(e, 274, 0, 0, 0, 0);
}

RecallAllScope::~RecallAllScope()
{
    W(m_elements, 328, 0, 4, m_editLock, 0);
    W(m_elements, 274, 0, 0, m_safeSwitch, 0);
}

void SetRelated(ElementTable e, bool on)
{
    ContextRecord& c = e[0]->Memory()->Context();
    c.flags = on ? (c.flags | kCtxRelatedOn) : (c.flags & ~kCtxRelatedOn);
}

void Post(ElementTable e, uint32_t event, std::initializer_list<uint32_t> args)
{
    if (EventsOn(e))
        e[0]->Memory()->Post(kAllPlanes, event, args);
}

SwitchScope::SwitchScope(ElementTable e, uint32_t bit, bool on)
    : m_context(e[0]->Memory()->Context()), m_bit(bit), m_was(m_context.flags & bit)
{
    m_context.flags = on ? (m_context.flags | bit) : (m_context.flags & ~bit);
}

SwitchScope::~SwitchScope() { m_context.flags = m_was ? (m_context.flags | m_bit) : (m_context.flags & ~m_bit); }

} // namespace kx3b::rules
