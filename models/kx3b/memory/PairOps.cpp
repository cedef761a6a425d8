// Linking and unlinking adjacent channel pairs: the pair flag, the copy of
// channel a's paired settings to channel b or the reset of both, and the
// sends and pans of paired mixes and matrices.
#include <algorithm>
#include <cstdlib>

#include "Element.h"
#include "MemoryProcs.h"
#include "MixerMemory.h"

namespace kx3b {

namespace {

struct PairKind {
    uint32_t element, base, indicator, setToOne, ruleBase;
};
constexpr PairKind kKinds[] = {{30, 1, 6, 5, 6}, {28, 2, 8, 7, 12}, {76, 3, 10, 9, 18}, {90, 4, 12, 11, 24}};

const PairKind* KindOf(uint32_t element)
{
    for (const PairKind& k : kKinds)
        if (k.element == element)
            return &k;
    return nullptr;
}

constexpr uint32_t kEventLinked = 26;
constexpr uint32_t kEventUnlinked = 36;
constexpr uint32_t M2 = CElement::kAutomatic;

// Calls fn(element, parameter) for every parameter of the pair class's
// element range (elements with pair classes only) whose class is one of
// the given ones.
template <typename Fn>
void ForClass(CMixerMemory& m, uint32_t base, std::initializer_list<uint32_t> classes, Fn&& fn)
{
    int32_t first, last;
    m.GetPairClassRange(base, &first, &last);
    for (int32_t id = std::max(first, 0); id <= last; ++id) {
        CElement* e = m.Element(uint32_t(id));
        if (e == nullptr)
            continue;
        for (uint32_t p = 0; p < e->ParamCount(); ++p)
            for (uint32_t c : classes)
                if (e->GetPairClass(p) == c)
                    fn(*e, p);
    }
}

bool ValidPair(const CElement* x, uint32_t a, uint32_t b)
{
    return x != nullptr && (a + 1 == b || b + 1 == a) && a < x->ChannelCount() && b < x->ChannelCount();
}

} // namespace

Status CElement::GetPairElement(uint32_t p, uint32_t* element) const
{
    static const uint32_t elements[] = {0, 30, 28, 76, 90};
    const uint32_t c = GetPairClass(p);
    *element = c >= 1 && c <= 4 ? elements[c] : 0;
    return *element ? kOk : kNotAvailable;
}

void CElement::LinkPairSends(uint32_t s, uint32_t q, uint32_t x, uint32_t a, uint32_t b, bool reset, uint32_t planes)
{
    CElement* send = m_memory->Element(s);
    CElement* pan = m_memory->Element(q);
    const CElement* pairs = m_memory->Element(x);
    if (send == nullptr || pan == nullptr || pairs == nullptr || a >= send->ParamCount() || b >= send->ParamCount())
        return;
    for (uint32_t i = 0; i < send->ChannelCount(); ++i) {
        if (reset) {
            SetElementValue(s, i, a, send->GetStaticDefault(0), planes);
            SetElementValue(s, i, b, send->GetStaticDefault(0), planes);
            SetElementValue(q, i, b >> 1, pan->GetStaticDefault(0), planes);
        } else {
            SetElementValue(s, i, b, send->GetValue(i, a, M2), planes);
            SetElementValue(q, i, b >> 1, 0, planes);
        }
    }
    if (reset)
        return;
    for (uint32_t j = 0; j + 1 < send->ChannelCount() && j < pairs->ChannelCount(); j += 2) {
        if (pairs->GetValue(j, 0, M2) == 0)
            continue;
        const int32_t u = send->GetValue(j, a, M2);
        const int32_t v = send->GetValue(j + 1, a, M2);
        if (u == v)
            continue;
        const uint32_t lower = u > v ? j + 1 : j;
        const int32_t larger = std::max(u, v);
        SetElementValue(s, lower, a, larger, planes);
        SetElementValue(s, lower, b, larger, planes);
    }
}

void CElement::LinkMixPairSends(uint32_t a, uint32_t b, bool reset, uint32_t planes)
{
    CElement* sends = m_memory->Element(54);
    CElement* pans = m_memory->Element(55);
    const CElement* types = m_memory->Element(29);
    const CElement* inputPan = m_memory->Element(38);
    const CElement* inputPairs = m_memory->Element(30);
    if (!sends || !pans || !types || !inputPan || !inputPairs)
        return;
    for (uint32_t i = 0; i < sends->ChannelCount(); ++i) {
        for (uint32_t k = 0; k < 3; ++k) {
            int32_t v = sends->GetValue(i, 3 * a + 3 + k, M2);
            if (reset) {
                v = sends->GetStaticDefault(3 + k);
                if (k == 2 && types->GetValue(a, 0, M2) == 1)
                    v = 823;
                SetElementValue(54, i, 3 * a + 3 + k, v, planes);
            }
            SetElementValue(54, i, 3 * b + 3 + k, v, planes);
        }
        const uint32_t pan = (a + b) >> 2;
        int32_t v;
        if (sends->GetValue(i, 2, M2) == 1 ||
            (inputPan->GetValue(i, 0, M2) == 3 && sends->GetValue(i ^ 1u, 2, M2) == 1))
            v = inputPan->GetValue(i, 1, M2);
        else if (inputPan->GetValue(i, 0, M2) == 3 || inputPairs->GetValue(i, 0, M2) != 1)
            v = 0;
        else
            v = (i & 1) ? pans->GetMax(0, i) : pans->GetMin(0, i);
        SetElementValue(55, i, pan, v, planes);
    }
}

void CElement::LinkMatrixPairSends(uint32_t a, uint32_t b, bool reset, uint32_t planes)
{
    LinkPairSends(71, 72, 28, a, b, reset, planes);
    LinkPairSends(104, 105, 90, a, b, reset, planes);
}

Status CElement::LinkPair(uint32_t x, uint32_t a, uint32_t b, bool reset, uint32_t planes)
{
    if (a == b)
        return kOk;
    CElement* pair = m_memory->Element(x);
    const PairKind* kind = KindOf(x);
    if (!ValidPair(pair, a, b) || kind == nullptr)
        return kOutOfRange;
    CMixerMemory& m = *m_memory;
    if (pair->GetValue(a, 0, M2) != 0)
        SetElementValue(x, a, 0, 0, 0);
    if (x == 28) {
        LinkMixPairSends(a, b, reset, planes);
        const CElement* matrixPairs = m.Element(76);
        const CElement* levels = m.Element(71);
        if (!reset && matrixPairs && levels)
            for (uint32_t i = 0; i + 1 < levels->ParamCount(); i += 2)
                if (matrixPairs->GetValue(i, 0, M2) == 1)
                    for (uint32_t k : {i, i + 1})
                        SetElementValue(71, b, k, levels->GetValue(a, k, M2), planes);
    } else if (x == 76) {
        LinkMatrixPairSends(a, b, reset, planes);
        if (const CElement* e155 = m.Element(155)) {
            if (reset) {
                SetElementValue(155, a + 24, 0, 0, planes);
                SetElementValue(155, b + 24, 0, 0, planes);
            } else {
                SetElementValue(155, b + 24, 0, e155->GetValue(a + 24, 0, M2), planes);
            }
        }
    }
    auto both = [&](CElement& e, uint32_t p, int32_t v, uint32_t pl) {
        e.SetValueAndMark(a, p, v, pl, M2);
        e.SetValueAndMark(b, p, v, pl, M2);
    };
    if (!reset) {
        ForClass(m, kind->base, {kind->indicator}, [&](CElement& e, uint32_t p) { both(e, p, 0, 0); });
        const bool gated = m.Element(206) && m.Element(206)->GetValue(0, 2, M2) == 1;
        ForClass(m, kind->base, {kind->base, kind->setToOne}, [&](CElement& e, uint32_t p) {
            if (e.GetPairClass(p) == kind->setToOne) {
                both(e, p, 1, planes);
                return;
            }
            const int32_t v = e.GetValue(a, p, M2);
            const uint32_t id = e.Id();
            if (id >= 260 && id <= 263)
                SetElementValue(id, b, p, v, planes);
            else if (id >= 207 && id <= 210 && gated && v == 1)
                SetElementValue(id, b, p, v, planes);
            else if (id >= 207 && id <= 210 && gated)
                e.SetValueAndMark(b, p, 0, planes, M2);
            else
                e.SetValueAndMark(b, p, v, planes, M2);
        });
        ForClass(m, kind->base, {kind->indicator}, [&](CElement& e, uint32_t p) { both(e, p, 1, planes); });
    } else {
        for (uint32_t id = 0; id < m.ElementCount(); ++id) {
            CElement& e = *m.Element(id);
            for (uint32_t p = 0; p < e.ParamCount(); ++p)
                if (e.Info(p).pairRule == kind->ruleBase)
                    both(e, p, 0, 0);
        }
        for (uint32_t id = 0; id < m.ElementCount(); ++id) {
            CElement& e = *m.Element(id);
            for (uint32_t p = 0; p < e.ParamCount(); ++p) {
                const uint32_t r = e.Info(p).pairRule;
                if (r == 0 || r > kind->ruleBase)
                    continue;
                const uint32_t even = std::min(a, b);
                switch (kind->ruleBase - r) {
                case 3:
                    if (id >= 260 && id <= 263) {
                        SetElementValue(id, a, p, e.GetStaticDefault(p), planes);
                        SetElementValue(id, b, p, e.GetStaticDefault(p), planes);
                    } else {
                        both(e, p, e.GetStaticDefault(p), planes);
                    }
                    break;
                case 5: both(e, p, e.GetMin(p, 0), planes); break;
                case 4: both(e, p, e.GetMax(p, 0), planes); break;
                case 2:
                    e.SetValueAndMark(even, p, e.GetMin(p, 0), planes, M2);
                    e.SetValueAndMark(even + 1, p, e.GetMax(p, 0), planes, M2);
                    break;
                case 1: both(e, p, 1, planes); break;
                default: break;
                }
            }
        }
        for (uint32_t id = 0; id < m.ElementCount(); ++id) {
            CElement& e = *m.Element(id);
            for (uint32_t p = 0; p < e.ParamCount(); ++p)
                if (e.Info(p).pairRule == kind->ruleBase)
                    both(e, p, 1, planes);
        }
        CElement* sends = m.Element(54);
        const CElement* types = m.Element(29);
        if (x == 30 && sends && types) {
            for (uint32_t mix = 0; mix < types->ChannelCount(); ++mix)
                if (types->GetValue(mix, 0, M2) != 0) {
                    sends->SetValueAndMark(a, 3 * mix + 3, 0, planes, M2);
                    sends->SetValueAndMark(b, 3 * mix + 3, 0, planes, M2);
                }
        } else if (x == 28 && sends && types && types->GetValue(a, 0, M2) != 0) {
            for (uint32_t i = 0; i < sends->ChannelCount(); ++i) {
                sends->SetValueAndMark(i, 3 * a + 3, 0, planes, M2);
                sends->SetValueAndMark(i, 3 * b + 3, 0, planes, M2);
            }
        }
    }
    pair->SetValueAndMark(a, 0, 1, planes, M2);
    if (x == 28 || x == 76) {
        const uint32_t mirrors[2] = {x == 28 ? 150u : 151u, x == 28 ? 152u : 153u};
        for (uint32_t id : mirrors) {
            CElement* e = m.Element(id);
            if (e == nullptr || b + 24 >= e->ChannelCount())
                continue;
            if (reset) {
                e->SetValueAndMark(a + 24, 0, 0, planes, M2);
                e->SetValueAndMark(b + 24, 0, 0, planes, M2);
            } else {
                e->SetValueAndMark(b + 24, 0, e->GetValue(a + 24, 0, M2), planes, M2);
            }
        }
    }
    memUpdateChannelOnStates(m.Elements(), planes);
    m.Post(planes, kEventLinked, {x, a, b, reset ? 1u : 0u});
    return kOk;
}

Status CElement::UnlinkPair(uint32_t x, uint32_t a, uint32_t b, uint32_t planes)
{
    if (a == b)
        return kOk;
    const PairKind* kind = KindOf(x);
    CElement* pair = m_memory->Element(x);
    if (kind == nullptr || !ValidPair(pair, a, b))
        return kOutOfRange;
    CMixerMemory& m = *m_memory;
    SetElementValue(x, a, 0, 0, planes);
    SetElementValue(x, b, 0, 0, planes);
    ForClass(m, kind->base, {kind->indicator, kind->setToOne}, [&](CElement& e, uint32_t p) {
        e.SetValueAndMark(a, p, 0, planes, M2);
        e.SetValueAndMark(b, p, 0, planes, M2);
    });
    if (x == 30) {
        const CElement* setup = m.Element(287);
        const CElement* selected = m.Element(212);
        if (setup && selected) {
            const uint32_t g = uint32_t(setup->GetValue(0, 16, M2));
            if ((g | 1u) < selected->ChannelCount() && selected->GetValue(g, 0, M2) == 1 &&
                selected->GetValue(g ^ 1u, 0, M2) == 1)
                SetElementValue(212, g ^ 1u, 0, 0, planes);
        }
    }
    m.Post(planes, kEventUnlinked, {x, a, b});
    return kOk;
}

} // namespace kx3b
