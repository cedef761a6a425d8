// The per-category filters of the global paste and the fix-ups after its
// record write, over the element ids of the TQ family. A filter decides for
// one value (element, parameter, channel) that differs between the captured
// source and the target scene whether it is written into the target.
#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "GlobalPaste.h"
#include "MemUtil.h"

namespace vega {

namespace {

bool In(uint32_t e, std::initializer_list<uint32_t> ids) { return std::find(ids.begin(), ids.end(), e) != ids.end(); }
bool Between(uint32_t e, uint32_t lo, uint32_t hi) { return e >= lo && e <= hi; }

// Selection and option elements of the setup memory.
enum : uint32_t {
    kInputItems = 186,
    kOutputItems = 187,
    kDcaItems = 188,
    kOptions = 189,
    kInputSelected = 190,
    kOutputSelected = 191,
    kDcaSelected = 192,
    kGeqSelected = 193,
    kEffectSelected = 194,
    kInputDcaSelected = 825,
    kOutputDcaSelected = 826,
    kDcaNamesSelected = 827,
    kPortsSelected = 852,
    kCascadeSelected = 853,
    kMixerSettingsSelected = 954,
    kFadeSelected = 955,
    kBusSetupSelected = 879,
    kMixerModeSelected = 880,
    kInputMuteSelected = 881,
    kOutputMuteSelected = 882,
};

enum : uint32_t {
    kOptInputNames = 0x1,
    kOptOutputNames = 0x2,
    kOptInputPorts = 0x4,
    kOptOutputPorts = 0x8,
    kOptHeadAmps = 0x10,
    kOptLinks = 0x20,
    kOptMuteNames = 0x40,
    kOptModel = 0x80,
};

// What one filter call sees: the paste, the memory and the value's address.
struct Call {
    CGlobalPaste& paste;
    CMixerMemory* m;
    uint32_t e, p, c;

    int32_t Setup(uint32_t id, uint32_t ch = 0, uint32_t prm = 0) const { return memRaw(m, id, ch, prm); }
    uint32_t Items(uint32_t id, uint32_t prm = 0) const { return uint32_t(Setup(id, 0, prm)); }
    uint32_t Options() const { return Items(kOptions); }
    bool InSel(uint32_t ch) const { return Setup(kInputSelected, ch) == 1; }
    bool OutSel(uint32_t ch) const { return Setup(kOutputSelected, ch) == 1; }
    int32_t T(uint32_t id, uint32_t ch, uint32_t prm) const { return paste.Target(id, ch, prm); }
    int32_t S(uint32_t id, uint32_t ch, uint32_t prm) const { return paste.Source(id, ch, prm); }
    void Set(uint32_t id, uint32_t ch, uint32_t prm, int32_t v, uint32_t planes) const
    {
        if (CElement* el = m->GetElement(id); el && ch < el->GetChannelCount() && prm < el->GetParamCount())
            el->SetValue(ch, prm, v, planes, 0);
    }
};

CGlobalPaste* PasteOf(CElement* const* elements)
{
    CMixerMemory* m = MemoryOf(elements);
    return m ? CGlobalPaste::Of(*m) : nullptr;
}

// Bus type of mix or matrix n (2: a surround or otherwise unpaired bus type that takes no send levels).
int32_t BusType(const Call& k, bool matrix, uint32_t n) { return k.T(matrix ? 42 : 39, n, 0); }

// ---------------------------------------------------------------- item test

bool ItemTest(const Call& k, uint32_t itemsElement)
{
    const uint32_t e = k.e, p = k.p;
    if (In(e, {38, 41, 44, 63, 65, 87, 89, 104, 106, 110, 118, 120})) return false;
    const uint32_t items = k.Items(itemsElement);
    const bool output = itemsElement == kOutputItems;
    // Sends and send pans carry a bus number in their parameter.
    const bool mixSend = e == 73, matrixSend = In(e, {75, 91, 122});
    if (mixSend || matrixSend) {
        if (p < 3) return false;
        const uint32_t bus = (p - 3) / 3;
        const bool first = (p - 3) % 3 == 0;
        if (!first && BusType(k, matrixSend, bus) == 2) return false;
        if (output && (items & 0x400)) return true;
        if (items & 1) return true;
        const uint32_t busBits = k.Items(itemsElement, matrixSend ? 2 : 1);
        if (bus >= 32 || !((busBits >> bus) & 1)) return false;
        return (items & (mixSend ? (first ? 0x80 : 0x40) : (first ? 0x200 : 0x100))) != 0;
    }
    if (In(e, {74, 76, 92, 123})) {
        const bool matrix = e != 74;
        if (BusType(k, matrix, 2 * p) == 2) return false;
        if (e == 74 && !(items & 0x100000)) {
            const int32_t type = BusType(k, false, 2 * p);
            if ((k.T(73, k.c, 2) && type != 2) || (k.T(73, k.c, 1) && type == 2)) return false;
        }
        if (items & 1) return true;
        const uint32_t busBits = k.Items(itemsElement, matrix ? 2 : 1);
        const bool bus = 2 * p + 1 < 32 && (((busBits >> (2 * p)) & 1) || ((busBits >> (2 * p + 1)) & 1));
        return bus && (items & (matrix ? 0x100 : 0x40));
    }
    if (In(e, {70, 96, 109, 125}))
        return (items & 1) || k.Setup(output ? kOutputDcaSelected : kInputDcaSelected) == 1;
    if (In(e, {69, 95, 108, 124}))
        return (items & 1) || k.Setup(output ? kOutputMuteSelected : kInputMuteSelected) != 0;
    if (items & 1) return true;
    struct Bit {
        uint32_t bit;
        std::initializer_list<uint32_t> ids;
    };
    static const Bit bits[] = {
        {0x2, {58, 67, 85, 90, 102, 107, 116, 121, 862, 863, 864, 865}},
        {0x4, {59, 61, 86, 88, 103, 105, 117, 119}},
        {0x8, {62, 64}},
        {0x10, {55, 84, 101, 115}},
        {0x20, {53, 82, 99, 113}},
        {0x40, {801}},
        {0x800, {52, 730}},
        {0x1000, {57}},
        {0x2000, {148}},
        {0x4000, {50, 81, 98, 112}},
        {0x8000, {149, 150, 151, 152, 755, 756, 757, 758}},
        {0x10000, {51}},
        {0x40000, {66}},
        {0x80000, {56}},
        {0x100000, {47, 48, 79, 54, 71, 83, 93, 100, 114, 843}},
        {0x200000, {72, 94}},
        {0x400000, {157, 158, 167, 168, 169, 170, 171, 172}},
    };
    for (const Bit& b : bits)
        if (In(e, b.ids)) return (items & b.bit) != 0;
    return false;
}

// ---------------------------------------------------------------- port and name rules

struct PatchClass {
    int kind;  // -1 none, 0 input, 1 mix, 2 matrix, 3 stereo
    uint32_t index;
    uint32_t item;
};

PatchClass Classify(int32_t v, bool inputSide)
{
    struct Row {
        int32_t lo, hi;
        int kind;
        uint32_t item;
        bool input;
    };
    static const Row rows[] = {
        {1, 24, 1, 0x20000, false},     {25, 32, 2, 0x20000, false},  {33, 35, 3, 0x20000, false},
        {45, 116, 0, 0x8000, true},     {117, 140, 1, 0x8000, false}, {141, 148, 2, 0x8000, false},
        {149, 151, 3, 0x8000, false},   {152, 223, 0, 0x10000, true}, {441, 512, 0, 0x8000, true},
        {529, 552, 1, 0x8000, false},   {553, 560, 2, 0x8000, false},
    };
    for (const Row& r : rows)
        if (v >= r.lo && v <= r.hi && r.input == inputSide) return {r.kind, uint32_t(v - r.lo), r.item};
    return {-1, 0, 0};
}

// Selection channel of an output channel of a class kind (1 mix, 2 matrix, 3 stereo).
uint32_t OutputSelection(int kind, uint32_t index) { return kind == 1 ? index : kind == 2 ? 24 + index : 32 + index; }

enum class Rule { NotApplied, Take, Refuse };

// The port rules of one side; option form stands the option bit in for every selection and item test.
Rule PortRule(const Call& k, bool inputSide, bool optionForm, uint32_t planes)
{
    const uint32_t options = k.Options();
    const uint32_t option = inputSide ? kOptInputPorts : kOptOutputPorts;
    const uint32_t itemsElement = inputSide ? kInputItems : kOutputItems;
    const uint32_t items = k.Items(itemsElement);
    auto itemSelected = [&](uint32_t item) { return optionForm ? (options & option) != 0 : (items & (item | 1)) != 0; };
    auto channelSelected = [&](uint32_t selChannel) {
        return optionForm ? (options & option) != 0 : (inputSide ? k.InSel(selChannel) : k.OutSel(selChannel));
    };
    const uint32_t e = k.e;
    if (inputSide && In(e, {148, 149, 755}))
        return channelSelected(k.c) && itemSelected(e == 148 ? 0x2000 : 0x8000) ? Rule::Take : Rule::Refuse;
    if (!inputSide && In(e, {150, 151, 152, 756, 757, 758})) {
        const uint32_t sel = In(e, {150, 756}) ? k.c : In(e, {151, 757}) ? 24 + k.c : 32 + k.c;
        return channelSelected(sel) && itemSelected(0x8000) ? Rule::Take : Rule::Refuse;
    }
    if (!Between(e, 159, 166)) return Rule::NotApplied;
    if (optionForm && (options & kOptInputPorts) && (options & kOptOutputPorts)) return Rule::Take;
    const int32_t sv = k.S(e, k.c, k.p), tv = k.T(e, k.c, k.p);
    const PatchClass s = Classify(sv, inputSide), t = Classify(tv, inputSide);
    const bool sideKind = [&](const PatchClass& pc) { return inputSide ? pc.kind == 0 : pc.kind >= 1; }(s);
    const bool targetKind = inputSide ? t.kind == 0 : t.kind >= 1;
    if (!sideKind && !targetKind) return Rule::NotApplied;
    auto selected = [&](const PatchClass& pc, bool ofSide) {
        if (!ofSide) return false;
        const uint32_t sel = inputSide ? pc.index : OutputSelection(pc.kind, pc.index);
        return channelSelected(sel) && itemSelected(pc.item);
    };
    if (selected(s, sideKind)) return Rule::Take;
    const uint32_t freeMask = inputSide ? 0x18001 : 0x28001;
    if ((optionForm ? (options & option) != 0 : (items & freeMask) != 0) && selected(t, targetKind))
        k.Set(e, k.c, k.p, 0, planes);
    return Rule::Refuse;
}

Rule NameRule(const Call& k, bool optionForm)
{
    const uint32_t e = k.e;
    bool input;
    uint32_t sel;
    if (In(e, {157, 158})) {
        input = true;
        sel = k.c;
    } else if (In(e, {167, 170})) {
        input = false;
        sel = k.c;
    } else if (In(e, {168, 171})) {
        input = false;
        sel = 24 + k.c;
    } else if (In(e, {169, 172})) {
        input = false;
        sel = 32 + k.c;
    } else {
        return Rule::NotApplied;
    }
    if (optionForm) return (k.Options() & (input ? kOptInputNames : kOptOutputNames)) ? Rule::Take : Rule::Refuse;
    const uint32_t items = k.Items(input ? kInputItems : kOutputItems);
    const bool chosen = input ? k.InSel(sel) : k.OutSel(sel);
    return chosen && (items & 0x400001) ? Rule::Take : Rule::Refuse;
}

bool Decided(Rule r, bool* take)
{
    if (r == Rule::NotApplied) return false;
    *take = r == Rule::Take;
    return true;
}

// Turns the set path's procedures on for sends and pans whose limits are those of a level.
void MaybeEnableProcs(const Call& k)
{
    CElement* el = k.m->GetElement(k.e);
    CElement* ctx = k.m->GetElement(0);
    if (!el || !ctx || k.p >= el->GetParamCount()) return;
    bool on = false;
    if (In(k.e, {54, 74}) && el->GetParamCount() > 1)
        on = el->GetStaticMin(k.p) == el->GetStaticMin(1) && el->GetStaticMax(k.p) == el->GetStaticMax(1);
    else if (In(k.e, {73, 91, 122}) && el->GetParamCount() > 5)
        on = el->GetStaticMax(k.p) == el->GetStaticMax(5);
    if (on) ctx->SetProcsEnabled(true, false);
}

constexpr uint32_t kAll = 8191;

// ---------------------------------------------------------------- input filter (kind 0)

bool InputFilter(CElement* const* elements, uint32_t e, uint32_t p, uint32_t c, uint32_t)
{
    CGlobalPaste* gp = PasteOf(elements);
    if (!gp) return false;
    Call k{*gp, &gp->Memory(), e, p, c};
    bool take = false;
    if (Between(e, 148, 166) || e == 755)
        if (Decided(PortRule(k, true, false, kAll), &take)) return take;
    const uint32_t sel = e == 808 ? 2 * c + 72 : c;
    const bool listed = Between(e, 44, 76) || In(e, {157, 158, 730, 801, 808, 843, 862});
    if (!k.InSel(sel) || !listed || e == 49) return false;
    const uint32_t partner = c ^ 1;
    const bool pairSelected = k.InSel(partner);
    const bool pairWide = In(e, {44, 45, 59, 62}) || ((e == 54 || e == 58) && p == 0) || (e == 68 && (p == 1 || p == 2));
    if (pairWide) {
        if (!pairSelected) return false;
        if (e == 44) return (k.Items(kInputItems) & 1) != 0;
    }
    const bool alone = !pairSelected;
    if (!(alone && e == 54 && p != 0)) MaybeEnableProcs(k);
    if (alone && ((e == 54 && p != 0) || (e == 74 && (k.T(73, c, 2) == 1 || k.T(73, partner, 2) == 1)))) {
        // The captured source is the current memory of the paste.
        const bool current3 = k.S(54, c, 0) == 3;
        const bool target3 = k.T(54, c, 0) == 3;
        if (current3 != target3) return false;
        if (current3 && ItemTest(k, kInputItems)) k.Set(e, partner, p, k.S(54, c, 1), kAll);
    }
    if (alone && (e == 61 || e == 64) && k.Items(kInputItems) == 1) {
        const uint32_t dyn = e == 61 ? 59 : 62;
        k.Set(dyn, c, 0, 0, kAll);
        k.Set(dyn, partner, 0, 0, kAll);
    }
    if (e == 46) return false;
    if (In(e, {52, 730})) return k.Items(kInputItems) == 1;
    if (Decided(NameRule(k, false), &take)) return take;
    return ItemTest(k, kInputItems);
}

// ---------------------------------------------------------------- output filter (kind 1)

// Kind of an output element: 1 mix, 2 matrix, 3 stereo, 0 none.
int OutputKind(uint32_t e)
{
    if (Between(e, 38, 40) || Between(e, 81, 96) || e == 863) return 1;
    if (Between(e, 41, 43) || Between(e, 98, 109) || e == 864) return 2;
    if (Between(e, 110, 125) || e == 865) return 3;
    return 0;
}

bool OutputFilter(CElement* const* elements, uint32_t e, uint32_t p, uint32_t c, uint32_t)
{
    CGlobalPaste* gp = PasteOf(elements);
    if (!gp) return false;
    Call k{*gp, &gp->Memory(), e, p, c};
    const bool considered = (Between(e, 38, 43) || Between(e, 73, 79) || Between(e, 81, 96) || Between(e, 98, 110) ||
                             Between(e, 112, 125) || Between(e, 150, 156) || Between(e, 159, 172) ||
                             Between(e, 756, 758) || In(e, {802, 863, 864, 865})) &&
                            !In(e, {80, 97, 111});
    if (!considered) return false;
    bool take = false;
    if (Decided(PortRule(k, false, false, kAll), &take)) return take;
    if (Decided(NameRule(k, false), &take)) return take;
    const uint32_t items = k.Items(kOutputItems);
    const bool withInputs = (items & 0x400) != 0;
    if (withInputs) MaybeEnableProcs(k);

    if (In(e, {73, 75, 91, 122})) {
        if (p < 3) return false;  // without a bus number there is nothing to select by
        const uint32_t bus = (p - 3) / 3;
        const bool matrixBus = e != 73;
        const uint32_t busSel = matrixBus ? 24 + bus : bus;
        if (withInputs) {
            const uint32_t pairElement = matrixBus ? 41 : 38;
            const bool paired = k.T(pairElement, bus & ~1u, 0) != 0;
            if (k.OutSel(busSel) || (paired && k.OutSel(busSel ^ 1))) return ItemTest(k, kOutputItems);
        }
        if (e == 73 || e == 75) return false;
        const uint32_t sender = e == 91 ? c : 32 + c;
        const bool first = (p - 3) % 3 == 0;
        const uint32_t busBits = k.Items(kOutputItems, 2);
        const bool chosen = k.OutSel(sender) && ((items & 1) || ((items & (first ? 0x200 : 0x100)) && bus < 32 &&
                                                                  ((busBits >> bus) & 1)));
        if (!chosen) return false;
        CElement* el = k.m->GetElement(e);
        const uint32_t pairElement = e == 91 ? 38 : 110;
        if (!(c & 1) && k.T(pairElement, c, 0) && el && el->GetParamCount() > 5 &&
            el->GetStaticMax(p) != el->GetStaticMax(5))
            k.Set(e, c + 1, p, k.S(e, c, p), kAll);
        return true;
    }
    if (e == 74) {
        return k.T(73, c, 2) == 0 && withInputs && k.OutSel(2 * p) && k.OutSel(2 * p + 1);
    }
    if (In(e, {76, 92, 123})) {
        const uint32_t sendElement = e == 76 ? 75 : e == 92 ? 91 : 122;
        const bool mono = k.T(sendElement, c, 2) == 0;
        if (e == 76) return mono && withInputs && k.OutSel(24 + 2 * p) && k.OutSel(24 + 2 * p + 1);
        if (mono) {
            if (withInputs && k.OutSel(24 + 2 * p) && k.OutSel(24 + 2 * p + 1)) return true;
            const uint32_t sender = e == 92 ? c : 32 + c;
            const uint32_t busBits = k.Items(kOutputItems, 2);
            return k.OutSel(sender) && ((items & 1) || ((items & 0x100) && 2 * p + 1 < 32 &&
                                                         ((busBits >> (2 * p)) & 1) && ((busBits >> (2 * p + 1)) & 1)));
        }
    }
    if (e == 802) {
        if (!(items & 0x100001)) return false;
        const int32_t assigned = k.T(813, 0, p / 3);
        return assigned >= 0 && k.OutSel(uint32_t(assigned));
    }
    const int kind = OutputKind(e == 92 ? 91 : e == 123 ? 122 : e);
    if (kind == 0) return ItemTest(k, kOutputItems);
    const uint32_t sel = OutputSelection(kind, c);
    const uint32_t partnerSel = OutputSelection(kind, c ^ 1);
    const bool selected = k.OutSel(sel), partnerSelected = k.OutSel(partnerSel);
    if (!In(e, {38, 41})) {
        if (In(e, {83, 100})) {
            if (!selected && !partnerSelected) return false;
        } else if (!selected) {
            return false;
        }
    }
    const uint32_t pairElement = kind == 1 ? 38 : kind == 2 ? 41 : 110;
    if (In(e, {39, 42}) && selected && !k.T(pairElement, c & ~1u, 0) && !partnerSelected) return false;
    bool toPartner = false;
    if (selected && k.T(pairElement, c & ~1u, 0)) {
        const bool exempt = In(e, {83, 100}) || (In(e, {88, 105, 119}) && p == 4) || (In(e, {85, 102}) && p == 0);
        if (exempt && !In(e, {83, 100})) return k.S(e, c, p) == 1;
        toPartner = !exempt;
    }
    if (In(e, {38, 41}) && k.S(e, c, 0) == 1) {
        const uint32_t first = c & ~1u;
        const uint32_t from = 3 * first + 5, to = 3 * first + 8;
        if (e == 38)
            for (uint32_t i = 0; i < 88; ++i) k.Set(73, i, to, k.S(73, i, from), kAll);
        else
            for (uint32_t send : {75u, 91u, 122u}) {
                const uint32_t senders = send == 75 ? 88 : send == 91 ? 24 : 3;
                for (uint32_t i = 0; i < senders; ++i) k.Set(send, i, to, k.S(send, i, from), kAll);
            }
    }
    if (In(e, {38, 86, 41, 103, 110, 117})) {
        if (!(selected && partnerSelected)) return false;
        if (In(e, {38, 41, 110})) return (items & 1) != 0;
    }
    if (selected && !partnerSelected && In(e, {88, 105, 119}) && (items & 3)) {
        const uint32_t dyn = e == 88 ? 86 : e == 105 ? 103 : 117;
        k.Set(dyn, c, 0, 0, kAll);
        k.Set(dyn, c ^ 1, 0, 0, kAll);
    }
    if (!ItemTest(k, kOutputItems)) return false;
    if (toPartner) {
        if (CElement* el = k.m->GetElement(e); el && (c ^ 1) < el->GetChannelCount())
            el->SetValue(c ^ 1, p, k.S(e, c, p), 0, 0);
    }
    if (In(e, {39, 42}) && k.S(e, c, p) == 2 && selected && partnerSelected) {
        const uint32_t send = e == 39 ? 73 : 75;
        const uint32_t base = toPartner ? c ^ 1 : c;
        for (uint32_t i = 0; i < 88; ++i) {
            k.Set(send, i, 3 * base + 4, 0, kAll);
            if (toPartner) k.Set(send, i, 3 * base + 7, 0, kAll);
        }
    }
    return true;
}

// ---------------------------------------------------------------- rack filter (kind 2)

int32_t MountCount(int32_t type) { return type == 5 ? 8 : type == 6 ? 4 : 0; }

bool RackFilter(CElement* const* elements, uint32_t e, uint32_t p, uint32_t c, uint32_t)
{
    CGlobalPaste* gp = PasteOf(elements);
    if (!gp) return false;
    Call k{*gp, &gp->Memory(), e, p, c};
    const uint32_t selElement = In(e, {133, 135, 136}) ? kEffectSelected : kGeqSelected;
    const bool s0 = k.Setup(selElement, 2 * c) == 1, s1 = k.Setup(selElement, 2 * c + 1) == 1;
    const int32_t sourceType = gp->SourceMount(0), targetType = gp->TargetMount(0);
    if (sourceType == 5 || sourceType == 6 || targetType == 5 || targetType == 6) {
        const uint32_t count = uint32_t(std::max(MountCount(sourceType), MountCount(targetType)));
        if (In(e, {752, 753}) || (In(e, {132, 134}) && c < count))
            return k.Setup(kGeqSelected, 0) == 1 && k.Setup(kGeqSelected, 1) == 1;
    }
    if (e == 809 || e == 866) {
        const bool effectRack = e == 809 && c >= 38;
        const uint32_t sel = effectRack ? kEffectSelected : kGeqSelected;
        const uint32_t base = effectRack ? 38 : 0;
        const uint32_t rack = (c - base) / 2;
        const bool both = k.Setup(sel, 2 * rack) == 1 && k.Setup(sel, 2 * rack + 1) == 1;
        const bool own = k.Setup(sel, 2 * rack + ((c - base) & 1)) == 1;
        if (e == 809 && p == 0) return both;
        if (e == 866 || p <= 49) return own;
        return false;
    }
    if (In(e, {132, 133})) return s0 && s1;
    if (e == 136) return k.T(133, c, 0) == 3 && s0 && s1;
    if (In(e, {134, 135})) {
        const int32_t g = e == 134 ? gp->SourceMount(c) : gp->SourceEffectMount(c);
        const int32_t f = k.T(e == 134 ? 132 : 133, c, 0);
        const bool same = g == f, both = s0 && s1;
        if (g == 1) {
            if (!s0 && !s1) return false;
            if (p == 0) return same && both;
            if (p == 1) {
                const uint32_t other = c ^ 1;
                return k.Setup(selElement, 2 * other) == 1 || k.Setup(selElement, 2 * other + 1) == 1;
            }
            return p == 3 || Between(p, 9, 39);
        }
        if (g == 2) {
            if (p == 0 || p == 2) return same && both;
            if (p == 1) return both;
            if (p == 3 || p == 7 || Between(p, 9, 39)) return same && s0;
            if (p == 4 || p == 8 || Between(p, 40, 70)) return same && s1;
        }
        return false;
    }
    return false;
}

// ---------------------------------------------------------------- kinds 3 to 7

bool PatchesFilter(CElement* const* elements, uint32_t e, uint32_t p, uint32_t c, uint32_t)
{
    CGlobalPaste* gp = PasteOf(elements);
    if (!gp) return false;
    Call k{*gp, &gp->Memory(), e, p, c};
    bool take = false;
    if (Decided(PortRule(k, true, true, kAll), &take)) return take;
    if (Decided(PortRule(k, false, true, kAll), &take)) return take;
    if (Decided(NameRule(k, true), &take)) return take;
    return false;
}

bool LinksFilter(CElement* const* elements, uint32_t e, uint32_t, uint32_t, uint32_t)
{
    CMixerMemory* m = MemoryOf(elements);
    return m && (memRaw(m, kOptions, 0, 0) & kOptLinks) && In(e, {22, 143, 144, 145, 146, 810, 811});
}

bool DcaFilter(CElement* const* elements, uint32_t e, uint32_t, uint32_t c, uint32_t)
{
    CMixerMemory* m = MemoryOf(elements);
    if (!m || memRaw(m, kDcaSelected, c, 0) == 0) return false;
    const uint32_t items = uint32_t(memRaw(m, kDcaItems, 0, 0));
    if (In(e, {126, 128, 751})) return (items & 0x31) != 0;
    if (In(e, {130, 131})) return memRaw(m, kDcaNamesSelected, 0, 0) != 0 || (items & 1);
    return false;
}

bool SceneFilter(CElement* const* elements, uint32_t e, uint32_t p, uint32_t c, uint32_t)
{
    CGlobalPaste* gp = PasteOf(elements);
    if (!gp) return false;
    Call k{*gp, &gp->Memory(), e, p, c};
    const uint32_t options = k.Options();
    if (Between(e, 153, 156) || Between(e, 844, 847)) return k.Setup(kPortsSelected) != 0;
    if (Between(e, 159, 161)) {
        const int32_t sv = k.S(e, c, p), tv = k.T(e, c, p);
        const bool sourceCascade = sv >= 224 && sv <= 262, targetCascade = tv >= 224 && tv <= 262;
        const bool cascades = k.Setup(kCascadeSelected) != 0;
        if (sourceCascade || (sv == 0 && targetCascade)) return cascades;
        if (targetCascade) {
            if (options & kOptOutputPorts) return cascades;
            if (cascades) k.Set(e, c, p, 0, kAll);
            return false;
        }
    }
    bool take = false;
    if ((options & kOptInputPorts) && Decided(PortRule(k, true, true, kAll), &take)) return take;
    if ((options & kOptOutputPorts) && Decided(PortRule(k, false, true, kAll), &take)) return take;
    if (Decided(NameRule(k, true), &take)) return take;
    if (In(e, {22, 143, 144, 145, 146, 810, 811})) return (options & kOptLinks) != 0;
    if (e == 754) return (options & kOptMuteNames) != 0;
    if (Between(e, 734, 750)) {
        if (!(options & kOptModel)) return false;
        char model[9];
        memReadName8(k.m, 496, 0, 0, model);
        if (Between(e, 747, 750)) return true;
        if (Between(e, 734, 738)) return std::string_view(model, 4) == "TQ9 ";
        if (Between(e, 739, 742)) return std::string_view(model, 4) == "TQ6 ";
        return std::string_view(model, 4) == "TQ2 ";
    }
    if (In(e, {3, 49, 80, 97, 111, 127, 947}) || Between(e, 957, 961)) return k.Setup(kFadeSelected) != 0;
    if (Between(e, 4, 21) || In(e, {728, 729}) || Between(e, 803, 807) || Between(e, 867, 872))
        return k.Setup(kMixerSettingsSelected) != 0;
    if (options & kOptHeadAmps) {
        if (In(e, {46, 52, 730, 759})) return true;
        if (e == 175) return Between(p, 5, 36);
        if (e == 178) return Between(p, 4, 67);
    }
    return false;
}

bool BusSetupFilter(CElement* const* elements, uint32_t e, uint32_t, uint32_t c, uint32_t)
{
    CMixerMemory* m = MemoryOf(elements);
    if (!m) return false;
    if (Between(e, 38, 40)) return memRaw(m, kBusSetupSelected, c / 2, 0) != 0;
    if (Between(e, 41, 43)) return memRaw(m, kBusSetupSelected, 12 + c / 2, 0) != 0;
    if (In(e, {812, 813})) return memRaw(m, kMixerModeSelected, 0, 0) != 0;
    return false;
}

// ---------------------------------------------------------------- fix-ups

void CopyHeadAmp(CGlobalPaste& gp, int32_t sourcePort, int32_t targetPort)
{
    CMixerMemory& m = gp.Memory();
    CElement* const* el = m.GetElements();
    MemAddress s[6], t[6];
    if (!memResolvePortAddresses(el, uint32_t(sourcePort), &s[0], &s[1], &s[2], &s[3], &s[4], &s[5])) return;
    if (sourcePort != targetPort &&
        !memResolvePortAddresses(el, uint32_t(targetPort), &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]))
        return;
    if (sourcePort == targetPort)
        for (int i = 0; i < 6; ++i) t[i] = s[i];
    auto copy = [&](const MemAddress& from, const MemAddress& to) {
        if (!from.Complete() || !to.Complete()) return;
        CElement* target = m.GetElement(to.element);
        if (!target || to.channel >= target->GetChannelCount() || to.parameter >= target->GetParamCount()) return;
        int32_t v = gp.Source(from.element, from.channel, from.parameter);
        v = std::clamp(v, target->GetStaticMin(to.parameter), target->GetStaticMax(to.parameter));
        target->SetValue(to.channel, to.parameter, v, kAll, 0);
    };
    for (int i = 0; i < 4; ++i) copy(s[i], t[i]);
    if (s[4].Complete() && s[5].Complete() && t[4].Complete() && t[5].Complete()) {
        if (gp.Source(s[4].element, s[4].channel, s[4].parameter) != 0) {
            copy(s[4], t[4]);
            copy(s[5], t[5]);
        } else {
            copy(s[5], t[5]);
            copy(s[4], t[4]);
        }
    }
}

void InputFixUps(CGlobalPaste& gp)
{
    CMixerMemory* m = &gp.Memory();
    const uint32_t items = uint32_t(memRaw(m, kInputItems, 0, 0));
    const uint32_t options = uint32_t(memRaw(m, kOptions, 0, 0));
    for (uint32_t i = 0; i < 88; ++i) {
        if (memRaw(m, kInputSelected, i, 0) != 1 || !(items & 0x801)) continue;
        const int32_t sourcePort = gp.Source(148, i, 0);
        if (items & 0x2001)
            CopyHeadAmp(gp, sourcePort, sourcePort);
        else
            CopyHeadAmp(gp, sourcePort, gp.Target(148, i, 0));
        if ((options & kOptInputPorts) || (items & 0x8001)) {
            const int32_t insert = gp.Source(149, i, 0);
            CopyHeadAmp(gp, insert, insert);
        }
    }
}

void OutputFixUps(CGlobalPaste& gp)
{
    CMixerMemory* m = &gp.Memory();
    if (!(memRaw(m, kOutputItems, 0, 0) & 0x8001)) return;
    struct Row {
        uint32_t element, channels, selection;
    };
    const Row rows[] = {{150, 24, 0}, {151, 8, 24}, {152, 3, 32}, {756, 24, 0}, {757, 8, 24}, {758, 3, 32}};
    for (const Row& r : rows)
        for (uint32_t ch = 0; ch < r.channels; ++ch)
            if (memRaw(m, kOutputSelected, r.selection + ch, 0) == 1) {
                const int32_t port = gp.Source(r.element, ch, 0);
                CopyHeadAmp(gp, port, port);
            }
}

void RackFixUps(CGlobalPaste& gp)
{
    CMixerMemory* m = &gp.Memory();
    auto set = [&](uint32_t e, uint32_t ch, uint32_t p, int32_t v) {
        if (CElement* el = m->GetElement(e); el && ch < el->GetChannelCount() && p < el->GetParamCount())
            el->SetValue(ch, p, v, kAll, 0);
    };
    auto t = [&](uint32_t e, uint32_t ch, uint32_t p) { return gp.Target(e, ch, p); };
    struct Racks {
        uint32_t geq, mount, count;
    };
    for (const Racks& r : {Racks{134, 132, 16}, Racks{135, 133, 8}}) {
        for (uint32_t c = 0; c < r.count; ++c) {
            if (t(r.mount, c, 0) != 2) continue;
            bool differ = t(r.geq, c, 3) != t(r.geq, c, 4);
            for (uint32_t p = 9; p <= 39 && !differ; ++p) differ = t(r.geq, c, p) != t(r.geq, c, p + 31);
            if (differ) set(r.geq, c, 2, 0);
        }
        for (uint32_t c = 0; c + 1 < r.count; c += 2) {
            bool differ = t(r.mount, c, 0) != t(r.mount, c + 1, 0) || t(r.geq, c, 3) != t(r.geq, c + 1, 3);
            for (uint32_t p = 9; p <= 39 && !differ; ++p) differ = t(r.geq, c, p) != t(r.geq, c + 1, p);
            if (differ) {
                set(r.geq, c, 1, 0);
                set(r.geq, c + 1, 1, 0);
            }
        }
    }
    struct Halves {
        uint32_t selection, racks, offset;
    };
    for (const Halves& h : {Halves{kGeqSelected, 19, 0}, Halves{kEffectSelected, 8, 38}})
        for (uint32_t r = 0; r < h.racks; ++r)
            if (memRaw(m, h.selection, 2 * r, 0) != memRaw(m, h.selection, 2 * r + 1, 0)) {
                set(809, h.offset + 2 * r, 0, 0);
                set(809, h.offset + 2 * r + 1, 0, 0);
            }
}

void BusSetupFixUps(CGlobalPaste& gp, uint32_t planes)
{
    CMixerMemory* m = &gp.Memory();
    struct Pairs {
        uint32_t element, channels;
    };
    for (const Pairs& pr : {Pairs{38, 24}, Pairs{41, 8}})
        if (CElement* el = m->GetElement(pr.element))
            for (uint32_t c = 0; c < pr.channels && c < el->GetChannelCount(); c += 2)
                if (el->GetRawValue(c, 0)) el->CallRelatedProc(pr.element, c, 0, 1, planes);
}

}  // namespace

RecallFilter GlobalPasteFilter(uint32_t kind)
{
    static const RecallFilter filters[8] = {InputFilter, OutputFilter, RackFilter,     PatchesFilter,
                                            LinksFilter, DcaFilter,    SceneFilter,    BusSetupFilter};
    return kind < 8 ? filters[kind] : nullptr;
}

void GlobalPasteFixUps(CGlobalPaste& paste, uint32_t kind, uint32_t planes)
{
    switch (kind) {
    case kPasteInputs: InputFixUps(paste); break;
    case kPasteOutputs: OutputFixUps(paste); break;
    case kPasteRacks: RackFixUps(paste); break;
    case kPasteBusSetup: BusSetupFixUps(paste, planes); break;
    default: break;
    }
}

}  // namespace vega
