// The scene list's pre-recall procedure: which values a scene recall keeps
// (recall safe, recall focus, pairs kept whole, head amps and patches that
// feed kept channels), written as protection bits into the flag planes.
#include <algorithm>
#include <array>
#include <vector>

#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "Selectors.h"

namespace jn8s {

namespace {

// ---- the parameter lists of the rule table, built once ----

using List = std::vector<int16_t>;

struct ListBuilder {
    List list;
    ListBuilder& Whole(std::initializer_list<int> elements)
    {
        for (int e : elements) list.insert(list.end(), {int16_t(e), -1, -1});
        return *this;
    }
    ListBuilder& Param(int e, int p)
    {
        list.insert(list.end(), {int16_t(e), int16_t(p), int16_t(p)});
        return *this;
    }
    // Parameter offset + 3k for k < count.
    ListBuilder& Every3(int e, int offset, int count)
    {
        for (int k = 0; k < count; ++k) Param(e, 3 * k + offset);
        return *this;
    }
    List Done()
    {
        list.push_back(-1);
        return list;
    }
};

struct RuleLists {
    std::array<List, 18> inputs, mixes, matrices, stereo;
    std::array<List, 16> mixSends;
    std::array<List, 8> matrixSends;
    List racks, effects, dcas, dcaStrips, muteMasters, inputNames, outputNames, inputPatches, outputInserts,
        outputPatches, headAmps;
};

const RuleLists& Lists()
{
    static const RuleLists lists = [] {
        RuleLists r;
        r.inputs[0] = ListBuilder().Whole({42, 43, 45, 46, 49, 61, 62, 63, 64, 65}).Every3(66, 4, 16).Every3(68, 4, 8).Done();
        r.inputs[1] = ListBuilder().Whole({59, 60}).Done();
        r.inputs[2] = ListBuilder().Whole({54}).Done();
        r.inputs[3] = ListBuilder().Whole({57}).Done();
        r.inputs[4] = ListBuilder().Whole({50}).Done();
        r.inputs[5] = ListBuilder().Whole({48}).Done();
        r.inputs[6] = ListBuilder().Every3(66, 5, 16).Every3(66, 4, 16).Whole({67}).Done();
        r.inputs[7] = ListBuilder().Every3(66, 3, 16).Done();
        r.inputs[8] = ListBuilder().Every3(68, 5, 8).Every3(68, 4, 8).Whole({69}).Done();
        r.inputs[9] = ListBuilder().Every3(68, 3, 8).Done();
        r.inputs[12] = ListBuilder().Whole({51}).Done();
        r.inputs[13] = ListBuilder().Whole({138}).Done();
        r.inputs[14] = ListBuilder().Whole({45}).Done();
        r.inputs[15] = ListBuilder().Whole({139}).Done();
        r.inputs[16] = ListBuilder().Whole({46}).Done();
        r.mixes[0] = ListBuilder().Whole({71, 72, 74, 76, 86, 87, 88, 89}).Every3(84, 4, 8).Done();
        r.mixes[1] = ListBuilder().Whole({83}).Done();
        r.mixes[2] = ListBuilder().Whole({81}).Done();
        r.mixes[4] = ListBuilder().Whole({77}).Done();
        r.mixes[5] = ListBuilder().Whole({75}).Done();
        r.mixes[8] = ListBuilder().Every3(84, 5, 8).Every3(84, 4, 8).Whole({85}).Done();
        r.mixes[9] = ListBuilder().Every3(84, 3, 8).Done();
        r.mixes[12] = ListBuilder().Whole({78}).Done();
        r.mixes[14] = ListBuilder().Whole({74}).Done();
        r.mixes[15] = ListBuilder().Whole({140}).Done();
        r.matrices[0] = ListBuilder().Whole({91, 93, 101, 102}).Done();
        r.matrices[1] = ListBuilder().Whole({100}).Done();
        r.matrices[2] = ListBuilder().Whole({98}).Done();
        r.matrices[4] = ListBuilder().Whole({94}).Done();
        r.matrices[5] = ListBuilder().Whole({92}).Done();
        r.matrices[12] = ListBuilder().Whole({95}).Done();
        r.matrices[14] = ListBuilder().Whole({91}).Done();
        r.matrices[15] = ListBuilder().Whole({141}).Done();
        r.stereo[0] = ListBuilder().Whole({105, 107, 117, 118}).Every3(115, 4, 8).Done();
        r.stereo[1] = ListBuilder().Whole({114}).Done();
        r.stereo[2] = ListBuilder().Whole({112}).Done();
        r.stereo[4] = ListBuilder().Whole({108}).Done();
        r.stereo[5] = ListBuilder().Whole({106}).Done();
        r.stereo[8] = ListBuilder().Every3(115, 5, 8).Every3(115, 4, 8).Whole({116}).Done();
        r.stereo[9] = ListBuilder().Every3(115, 3, 8).Done();
        r.stereo[12] = ListBuilder().Whole({109}).Done();
        r.stereo[14] = ListBuilder().Whole({105}).Done();
        r.stereo[15] = ListBuilder().Whole({142}).Done();
        for (int k = 0; k < 16; ++k)
            r.mixSends[k] = ListBuilder().Param(66, 3 * k + 3).Param(66, 3 * k + 5).Param(67, k / 2).Param(66, 3 * k + 4).Done();
        for (int k = 0; k < 8; ++k) {
            ListBuilder b;
            for (int e : {68, 84, 115}) b.Param(e, 3 * k + 3).Param(e, 3 * k + 5);
            for (int e : {69, 85, 116}) b.Param(e, k / 2);
            for (int e : {68, 84, 115}) b.Param(e, 3 * k + 4);
            r.matrixSends[k] = b.Done();
        }
        r.racks = ListBuilder().Whole({125, 126, 128}).Done();
        r.effects = ListBuilder().Whole({127}).Done();
        r.dcas = ListBuilder().Whole({119, 121}).Done();
        r.dcaStrips = ListBuilder().Whole({119, 121, 123, 124}).Done();
        r.muteMasters = ListBuilder().Whole({32}).Done();
        r.inputNames = ListBuilder().Whole({147, 148}).Done();
        r.outputNames = ListBuilder().Whole({153, 154, 155, 156, 157, 158}).Done();
        r.inputPatches = ListBuilder().Whole({138, 139}).Done();
        r.outputInserts = ListBuilder().Whole({140, 141, 142, 143, 144, 145, 146}).Done();
        r.outputPatches = ListBuilder().Whole({149, 150, 151, 152}).Done();
        r.headAmps = ListBuilder().Whole({41, 47, 161}).Done();
        return r;
    }();
    return lists;
}

enum class Kind { PerChannel, Send, Channel, StripChannel, Whole, None };

struct Rule {
    std::vector<ParamList> lists;
    uint32_t safe, focus, strip, offset;
    Kind kind;
};

template <size_t N>
std::vector<ParamList> Pointers(const std::array<List, N>& lists, std::initializer_list<uint32_t> without = {})
{
    std::vector<ParamList> out;
    for (size_t i = 0; i < N; ++i) {
        bool dropped = false;
        for (uint32_t w : without) dropped = dropped || w == i;
        out.push_back(lists[i].empty() || dropped ? nullptr : lists[i].data());
    }
    return out;
}

const std::vector<Rule>& Rules()
{
    static const std::vector<Rule> rules = [] {
        const RuleLists& l = Lists();
        constexpr uint32_t kNo = 0;
        return std::vector<Rule>{
            {Pointers(l.inputs), 260, kNo, 314, 0, Kind::PerChannel},
            {Pointers(l.inputs, {13, 15}), kNo, 6, kNo, 0, Kind::PerChannel},
            {Pointers(l.mixSends), 261, 7, kNo, 0, Kind::Send},
            {Pointers(l.mixes), 261, kNo, 315, 0, Kind::PerChannel},
            {Pointers(l.mixes, {15}), kNo, 7, kNo, 0, Kind::PerChannel},
            {Pointers(l.matrices), 262, kNo, 316, 0, Kind::PerChannel},
            {Pointers(l.matrices, {15}), kNo, 8, kNo, 0, Kind::PerChannel},
            {Pointers(l.matrixSends), 262, 8, kNo, 0, Kind::Send},
            {Pointers(l.stereo), 263, kNo, 317, 0, Kind::PerChannel},
            {Pointers(l.stereo, {15}), kNo, 9, kNo, 0, Kind::PerChannel},
            {{l.racks.data()}, 264, 10, kNo, 0, Kind::Channel},
            {{l.effects.data()}, 264, 10, kNo, 4, Kind::Channel},
            {{l.dcas.data()}, 265, 11, kNo, 0, Kind::Channel},
            {{l.dcaStrips.data()}, 266, 12, 318, 0, Kind::StripChannel},
            {{l.muteMasters.data()}, 267, 13, kNo, 0, Kind::Whole},
            {{l.inputNames.data()}, 268, 14, kNo, 0, Kind::Whole},
            {{l.outputNames.data()}, 269, 15, kNo, 0, Kind::Whole},
            {{l.inputPatches.data()}, 270, 16, kNo, 0, Kind::Whole},
            {{l.outputInserts.data()}, 271, 17, kNo, 0, Kind::Whole},
            {{l.outputPatches.data()}, 271, 17, kNo, 0, Kind::None},
            {{l.headAmps.data()}, kNo, 5, kNo, 0, Kind::Whole},
        };
    }();
    return rules;
}

// The bits of each element's flag plane that some rule list covers: the
// lists applied to cleared planes set exactly these (the planes are put back).
std::vector<CMixerMemory::FlagMask> CoveredFlagBits(CElement* const* el)
{
    std::vector<uint32_t> ids;
    for (const Rule& rule : Rules())
        for (ParamList list : rule.lists)
            for (; list && list[0] >= 0; list += 3) ids.push_back(uint32_t(list[0]));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<std::vector<uint8_t>> saved;
    for (uint32_t id : ids) {
        const uint8_t* plane = el[id]->GetFlagPlane();
        saved.emplace_back(plane, plane ? plane + el[id]->GetPlaneBytes() : plane);
        el[id]->FillFlagPlane(false);
    }
    for (const Rule& rule : Rules())
        for (ParamList list : rule.lists) ApplyListToAll(el, list, true);
    std::vector<CMixerMemory::FlagMask> masks;
    for (size_t k = 0; k < ids.size(); ++k) {
        uint8_t* plane = el[ids[k]]->GetFlagPlane();
        if (!plane) continue;
        CMixerMemory::FlagMask mask{ids[k], {plane, plane + saved[k].size()}};
        std::copy(saved[k].begin(), saved[k].end(), plane);
        if (std::any_of(mask.bits.begin(), mask.bits.end(), [](uint8_t b) { return b != 0; }))
            masks.push_back(std::move(mask));
    }
    return masks;
}

// Every rule list set or cleared on every channel; each list only sets or
// only clears, so together they set or clear the bits they cover.
void AllRuleBits(CElement* const* el, bool on)
{
    for (const CMixerMemory::FlagMask& mask : MemoryOf(el).RuleFlagMasks([el] { return CoveredFlagBits(el); })) {
        uint8_t* plane = el[mask.element]->GetFlagPlane();
        const uint8_t* bits = mask.bits.data();
        if (on)
            for (size_t i = 0; i < mask.bits.size(); ++i) plane[i] = uint8_t(plane[i] | bits[i]);
        else
            for (size_t i = 0; i < mask.bits.size(); ++i) plane[i] = uint8_t(plane[i] & ~bits[i]);
    }
}

// The focus pass clears what a rule selects, the safe pass sets it.
void ApplyRule(CElement* const* el, const Rule& rule, bool safePass)
{
    const uint32_t setting = safePass ? rule.safe : rule.focus;
    if (setting == 0 || rule.kind == Kind::None) return;
    const ParamList* lists = rule.lists.data();
    const uint32_t count = uint32_t(rule.lists.size());
    const bool unmark = !safePass;
    switch (rule.kind) {
    case Kind::PerChannel:
        if (safePass) {
            TSafeChSelectorStrip channels(el, rule.strip, 0, setting, 0, 0);
            TSafePrmSelectorStrip params(count, lists, el, rule.strip, 0, setting, 1, 1);
            CFlagPlaneApplier(&channels, params, el).Apply(unmark);
        } else {
            TLinearChSelector channels(el, setting, 0, 0);
            TBitPrmSelector<uint16_t> params(count, lists, el, setting, 1, 1);
            CFlagPlaneApplier(&channels, params, el).Apply(unmark);
        }
        break;
    case Kind::Send: {
        TSendPrmSelector params(count, lists, el, setting, 0, 1, 1u << 10);
        CFlagPlaneApplier(nullptr, params, el).Apply(unmark);
        break;
    }
    case Kind::StripChannel:
        if (safePass) {
            TSafeChSelectorStrip channels(el, rule.strip, 0, setting, 0, rule.offset);
            TThroughPrmSelector params(lists, count);
            CFlagPlaneApplier(&channels, params, el).Apply(unmark);
            break;
        }
        [[fallthrough]];
    case Kind::Channel: {
        TLinearChSelector channels(el, setting, 0, rule.offset);
        TThroughPrmSelector params(lists, count);
        CFlagPlaneApplier(&channels, params, el).Apply(unmark);
        break;
    }
    case Kind::Whole:
        if (Raw(el, setting, 0, 0) != 0) {
            TThroughPrmSelector params(lists, count);
            CFlagPlaneApplier(nullptr, params, el).Apply(unmark);
        }
        break;
    case Kind::None: break;
    }
}

// ---- reading the incoming record ----

class Incoming {
public:
    Incoming(CElement* const* el, const ProcRecord& r) : el_(el), record_(r.record ? r.record + 28 : nullptr) {}
    int32_t operator()(uint32_t id, uint32_t ch, uint32_t prm) const
    {
        if (!record_) return Raw(el_, id, ch, prm);
        CElement* e0 = el_[0];
        uint8_t* saved = e0->GetContextData();
        e0->SetContextData(record_, false);
        const int32_t v = Raw(el_, id, ch, prm);
        e0->SetContextData(saved, false);
        return v;
    }

private:
    CElement* const* el_;
    uint8_t* record_;
};

bool Flag(CElement* const* el, uint32_t id, uint32_t ch, uint32_t prm) { return el[id]->GetFlag(ch, prm); }
void Protect(CElement* const* el, uint32_t id, uint32_t ch, uint32_t prm, bool on = true)
{
    el[id]->SetFlag(ch, prm, on);
}

struct PairRow {
    uint32_t element, first, last;
    bool always;
    bool sendsToMatrices;  // parameter 0 and each of 3, 4, 6, 7, ... 24, 25
};

// Protects both channels of every split parameter of a pair table.
void KeepPairsWhole(CElement* const* el, std::initializer_list<PairRow> rows, uint32_t pairElement, uint32_t a)
{
    const uint32_t b = a + 1;
    for (const PairRow& row : rows) {
        if (!row.always && Raw(el, pairElement, a, 0) == 0) continue;
        auto keep = [&](uint32_t p) {
            if (Flag(el, row.element, a, p) != Flag(el, row.element, b, p)) {
                Protect(el, row.element, a, p);
                Protect(el, row.element, b, p);
            }
        };
        if (row.sendsToMatrices) {
            keep(0);
            for (uint32_t k = 0; k < 8; ++k) {
                keep(3 * k + 3);
                keep(3 * k + 4);
            }
            continue;
        }
        for (uint32_t p = row.first; p <= row.last; ++p) keep(p);
    }
}

// A split on/off of a pair: both kept and both switched off.
void SplitOff(CElement* const* el, uint32_t id, uint32_t a, uint32_t planes)
{
    if (Flag(el, id, a, 0) == Flag(el, id, a + 1, 0)) return;
    for (uint32_t c : {a, a + 1}) {
        Protect(el, id, c, 0);
        SetEl(el, id, c, 0, 0, planes);
    }
}

void InputPairs(CElement* const* el, const Incoming& in, uint32_t planes)
{
    for (uint32_t i = 0; i < 56; i += 2) {
        if (Flag(el, 49, i, 0) != Flag(el, 49, i + 1, 0)) {
            const uint32_t u = Flag(el, 49, i, 0) ? i + 1 : i;
            const uint32_t p = u ^ 1u;
            const int32_t incoming = in(49, u, 0);
            const int32_t current = Raw(el, 49, u, 0);
            if (incoming == current && incoming == 3) {
                for (uint32_t c : {u, p})
                    for (uint32_t prm : {0u, 1u}) Protect(el, 49, c, prm);
            } else if (incoming == current) {
                SetEl(el, 49, p, 0, incoming, planes);
            } else if (incoming == 3 || current == 3) {
                Protect(el, 49, u, 0);
                Protect(el, 49, u, 1);
            } else {
                Protect(el, 49, p, 0, false);
            }
        }
        const bool panKeptBoth = Flag(el, 49, i, 0) && Flag(el, 49, i + 1, 0);
        auto willBeOne = [&](uint32_t c) {
            return Flag(el, 66, c, 2) ? Raw(el, 66, c, 2) == 1 : in(66, c, 2) == 1;
        };
        for (uint32_t c : {i, i + 1})
            if (willBeOne(c) || (panKeptBoth && willBeOne(c ^ 1u)))
                for (uint32_t prm = 0; prm < 8; ++prm) Protect(el, 67, c, prm, Flag(el, 49, c, 1));
        KeepPairsWhole(el,
                       {{58, 0, 0, false, false},  {59, 0, 1, false, false},  {60, 0, 22, false, false},
                        {44, 0, 2, false, false},  {50, 0, 0, false, false},  {66, 0, 50, false, false},
                        {39, 0, 0, true, false},   {40, 0, 1, true, false},   {61, 1, 2, true, false},
                        {43, 0, 1, false, false},  {45, 0, 1, false, false},  {46, 0, 1, false, false},
                        {48, 0, 0, false, false},  {62, 0, 7, false, false},  {63, 0, 7, false, false},
                        {64, 0, 0, false, false}},
                       39, i);
        SplitOff(el, 52, i, planes);
        SplitOff(el, 55, i, planes);
        if (Flag(el, 51, i, 0) != Flag(el, 51, i + 1, 0)) {
            const uint32_t kept = Flag(el, 51, i, 0) ? i : i + 1;
            SetEl(el, 51, kept, 0, in(51, kept ^ 1u, 0), planes);
        }
    }
}

void OutputPairs(CElement* const* el, const Incoming& in, uint32_t planes)
{
    for (uint32_t j = 0; j < 16; j += 2) {
        KeepPairsWhole(el,
                       {{82, 0, 0, false, false}, {83, 0, 22, false, false}, {73, 0, 2, false, false},
                        {77, 0, 0, false, false}, {84, 0, 0, false, true},   {33, 0, 1, true, false},
                        {34, 0, 0, true, false},  {70, 0, 0, false, false},  {72, 0, 1, false, false},
                        {74, 0, 1, false, false}, {75, 0, 0, false, false},  {76, 0, 0, false, false},
                        {86, 0, 2, false, false}, {88, 0, 7, false, false},  {89, 0, 7, false, false}},
                       33, j);
        if (Raw(el, 33, j, 0) != 0)
            for (uint32_t c = 0; c < el[66]->GetChannelCount(); ++c)
                for (uint32_t k = 0; k < 3; ++k) {
                    const uint32_t a = 3 * j + 3 + k, b = 3 * j + 6 + k;
                    if (Flag(el, 66, c, a) != Flag(el, 66, c, b)) {
                        Protect(el, 66, c, a);
                        Protect(el, 66, c, b);
                    }
                }
        SplitOff(el, 79, j, planes);
    }
    static constexpr uint32_t kSpeakers[4] = {0, 4, 6, 8};
    const int32_t format = in(28, 0, 0);
    const uint32_t n = format >= 1 && format <= 3 ? kSpeakers[format] : 0;
    const uint32_t base = Raw(el, 257, 0, 0) != 0 ? 8 : 0;
    for (uint32_t c = base; c < base + n; ++c) Protect(el, 34, c, 0, false);
    for (uint32_t j = 0; j < 8; j += 2) {
        KeepPairsWhole(el,
                       {{99, 0, 0, false, false}, {100, 0, 22, false, false}, {90, 0, 2, false, false},
                        {94, 0, 0, false, false}, {36, 0, 0, true, false},    {91, 0, 1, false, false},
                        {92, 0, 0, false, false}, {93, 0, 0, false, false},   {101, 0, 7, false, false},
                        {102, 0, 7, false, false}},
                       36, j);
        SplitOff(el, 96, j, planes);
    }
    KeepPairsWhole(el,
                   {{113, 0, 0, false, false}, {114, 0, 22, false, false}, {104, 0, 2, false, false},
                    {108, 0, 0, false, false}, {115, 0, 0, false, true},   {103, 0, 0, true, false},
                    {105, 0, 1, false, false}, {106, 0, 0, false, false},  {107, 0, 0, false, false},
                    {117, 0, 7, false, false}, {118, 0, 7, false, false}},
                   103, 0);
    SplitOff(el, 110, 0, planes);
    for (uint32_t r = 0; r < 8; r += 2)
        if (Flag(el, 126, r, 1) != Flag(el, 126, r + 1, 1))
            for (uint32_t c : {r, r + 1}) {
                Protect(el, 126, c, 1);
                SetEl(el, 126, c, 1, 0, planes);
            }
}

bool IsInputPort(int32_t port) { return port >= 31 && port <= 126; }

void Patches(CElement* const* el, const Incoming& in, bool safePass)
{
    const bool inputOn = Raw(el, safePass ? 270 : 16, 0, 0) != 0;
    const bool outputOn = Raw(el, safePass ? 271 : 17, 0, 0) != 0;
    if (!inputOn && !outputOn) return;
    for (uint32_t id = 149; id <= 152; ++id)
        for (uint32_t p = 0; p < el[id]->GetParamCount(); ++p)
            for (uint32_t c = 0; c < el[id]->GetChannelCount(); ++c) {
                bool hit = inputOn && outputOn;
                const int32_t current = Raw(el, id, c, p);
                const int32_t incoming = in(id, c, p);
                const int32_t primary = safePass ? current : incoming;
                const int32_t other = safePass ? incoming : current;
                if (!hit) {
                    if (IsInputPort(primary)) hit = inputOn;
                    else if (primary != 0) {
                        hit = outputOn || (IsInputPort(other) && inputOn);
                        if (!outputOn && hit && safePass && !Flag(el, id, c, p)) SetEl(el, id, c, p, 0, 0);
                    } else {
                        hit = (IsInputPort(other) && inputOn) || (other != 0 && !IsInputPort(other) && outputOn);
                    }
                }
                if (hit) Protect(el, id, c, p, safePass);
            }
}

// The unit slot holding unit id u (1..6), or -1.
int32_t SlotOf(CElement* const* el, int32_t unit)
{
    for (uint32_t i = 0; i < el[182]->GetChannelCount(); ++i)
        if (Raw(el, 182, i, 0) == unit) return int32_t(i);
    return -1;
}

void ProtectHeadAmp(CElement* const* el, int32_t port, bool internalOnlyWithEdition)
{
    if (port >= 1 && port <= 56) {
        if (internalOnlyWithEdition && (port < 49 || !IsSecondEdition(el))) return;
        for (uint32_t p = 0; p < 4; ++p) Protect(el, 41, uint32_t(port - 1), p);
    } else if (port >= 57 && port <= 104) {
        const int32_t slot = SlotOf(el, (port - 57) / 8 + 1);
        if (slot < 0) return;
        const uint32_t n = uint32_t((port - 57) % 8);
        for (uint32_t p : {n + 5, n + 13, n + 21, n + 29}) Protect(el, 161, uint32_t(slot), p);
    }
}

bool ChannelKept(CElement* const* el, uint32_t strip, uint32_t safe, uint32_t ch, uint32_t groupBit)
{
    if (Raw(el, strip, ch, 0) != 0) return true;
    const uint32_t mask = uint32_t(Raw(el, safe, ch, 1));
    return Raw(el, safe, ch, 0) != 0 && ((mask & 1u) || (mask & (1u << groupBit)));
}

void HeadAmps(CElement* const* el, const Incoming& in, const ProcRecord& r)
{
    const bool followIncoming = Raw(el, 270, 0, 0) != 1 && Raw(el, 16, 0, 0) != 0;
    if (r.entry != 0xFFFF) {
        bool any = false;
        for (uint32_t slot = 0; slot < el[160]->GetChannelCount(); ++slot) {
            if (in(160, slot, 0) == Raw(el, 182, slot, 0)) continue;
            for (uint32_t p = 5; p <= 36; ++p) Protect(el, 161, slot, p);
            any = true;
        }
        if (any) el[0]->Post(43, 256, r.entry, 1);
    }
    for (uint32_t i = 0; i < 56; ++i) {
        const bool selected = Raw(el, 314, i, 0) != 0 || Raw(el, 260, i, 0) != 0;
        if (!selected || !ChannelKept(el, 314, 260, i, 11)) continue;
        Protect(el, 47, i, 0);
        const int32_t port = (Flag(el, 138, i, 0) || !followIncoming) ? Raw(el, 138, i, 0) : in(138, i, 0);
        ProtectHeadAmp(el, port, false);
    }
    static constexpr uint32_t kInserts[4][3] = {{139, 314, 260}, {140, 315, 261}, {141, 316, 262}, {142, 317, 263}};
    for (const auto& row : kInserts)
        for (uint32_t c = 0; c < el[row[0]]->GetChannelCount(); ++c) {
            const bool selected = Raw(el, row[1], c, 0) != 0 || Raw(el, row[2], c, 0) != 0;
            if (!Flag(el, row[0], c, 0) || !selected || !ChannelKept(el, row[1], row[2], c, 15)) continue;
            ProtectHeadAmp(el, Raw(el, row[0], c, 0), true);
        }
}

struct PortSource {
    uint32_t safe, groupBit, strip;
    int32_t low, high;
};
constexpr PortSource kPortSources[8] = {{260, 16, 314, 31, 78},   {260, 15, 314, 79, 126}, {261, 17, 315, 1, 16},
                                        {261, 15, 315, 127, 142}, {262, 17, 316, 17, 24},  {262, 15, 316, 143, 150},
                                        {263, 17, 317, 25, 27},   {263, 15, 317, 151, 153}};

bool SourceKept(CElement* const* el, int32_t port, const PortSource** row = nullptr)
{
    for (const PortSource& s : kPortSources) {
        if (port < s.low || port > s.high) continue;
        if (row) *row = &s;
        return ChannelKept(el, s.strip, s.safe, uint32_t(port - s.low), s.groupBit);
    }
    return false;
}

void OutputPatchSources(CElement* const* el, const Incoming& in)
{
    const bool outputsSafe = Raw(el, 271, 0, 0) == 1;
    const bool inputsSafe = Raw(el, 270, 0, 0) == 1;
    std::vector<uint8_t> counted(256, 0);
    for (uint32_t id = 149; id <= 152; ++id)
        for (uint32_t p = 0; p < el[id]->GetParamCount(); ++p)
            for (uint32_t c = 0; c < el[id]->GetChannelCount(); ++c) {
                const int32_t cur = Raw(el, id, c, p);
                const int32_t inc = in(id, c, p);
                const bool before = Flag(el, id, c, p);
                if (outputsSafe) {
                    if ((IsInputPort(cur) && SourceKept(el, cur)) || (cur != 0 && !IsInputPort(cur))) Protect(el, id, c, p);
                    if ((inc != 0 && !IsInputPort(inc) && cur != 0) || (IsInputPort(inc) && SourceKept(el, inc)))
                        Protect(el, id, c, p);
                    if (!before && IsInputPort(cur) && !SourceKept(el, cur) && !inputsSafe)
                        Forced(el, id, c, p, 0, kAllPlanes);
                    continue;
                }
                if (SourceKept(el, cur)) {
                    Protect(el, id, c, p);
                    Forced(el, id, c, p, cur, kAllPlanes);
                    if (cur >= 0 && cur < 256) counted[uint32_t(cur)] = 1;
                }
                if (SourceKept(el, inc)) {
                    const bool curCounted = cur >= 0 && cur < 256 && counted[uint32_t(cur)];
                    if (!before && !curCounted && (!IsInputPort(cur) || !inputsSafe)) Forced(el, id, c, p, 0, kAllPlanes);
                    Protect(el, id, c, p);
                }
            }
}

}  // namespace

void PrScene(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t undo, uint32_t applyRules)
{
    CMixerMemory& memory = MemoryOf(el);
    if (memory.IsRestoring()) return;
    const uint32_t recallPlanes = planes & memory.RecallPlanes();
    if (r.entry != 0xFFFF && undo == 0 && Raw(el, 277, 0, 0) != 0) {
        static constexpr uint32_t kRefs[5][3] = {{272, 50, 440}, {273, 77, 441}, {274, 94, 442}, {275, 108, 443}, {276, 121, 444}};
        for (const auto& t : kRefs)
            for (uint32_t c = 0; c < el[t[0]]->GetChannelCount(); ++c)
                if (Raw(el, t[0], c, 0) == 1) SetEl(el, t[2], c, 0, Raw(el, t[1], c, 0), 0);
    }
    const Incoming in(el, r);
    if (applyRules) {
        CLibraryBase* scenes = memory.GetLibrary(0);
        for (uint32_t id : {4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 39u, 33u, 36u, 103u, 28u})
            for (uint32_t p = 0; p < el[id]->GetParamCount(); ++p) {
                int32_t values[64];
                const uint32_t bytes = sizeof values;
                if (r.entry != 0xFFFF && scenes->GetEntryValues(r.entry, id, p, bytes, values) == kOk)
                    el[id]->SetParamValuesFromBuffer(p, values, bytes, recallPlanes);
            }
        if (Raw(el, 4, 0, 1) != 0) {
            AllRuleBits(el, true);
            for (const Rule& rule : Rules()) ApplyRule(el, rule, false);
        } else {
            AllRuleBits(el, false);
        }
        for (const Rule& rule : Rules()) ApplyRule(el, rule, true);
        InputPairs(el, in, recallPlanes);
        OutputPairs(el, in, recallPlanes);
        Patches(el, in, false);
        Patches(el, in, true);
        HeadAmps(el, in, r);
        OutputPatchSources(el, in);
    } else {
        AllRuleBits(el, false);
    }
    if (r.entry == 0xFFFF) {
        const int32_t level = Raw(el, 362, 0, 0);
        if (level >= 1 && level <= 3 && Raw(el, 387, 0, level == 1 ? 0 : 1) == 0) {
            AllRuleBits(el, false);
            el[159]->SetFlag(0, 1, true);
            el[159]->SetFlag(0, 2, true);
            memory.GetLibrary(0)->SetWriteFilter(kWriteFilters[1]);
        }
    } else {
        for (uint32_t c = 0; c < el[32]->GetChannelCount(); ++c) el[32]->SetFlag(c, 0, true);
        for (uint32_t c = 0; c < el[159]->GetChannelCount(); ++c)
            for (uint32_t p = 0; p < 3; ++p) el[159]->SetFlag(c, p, true);
        for (uint32_t c = 0; c < el[160]->GetChannelCount(); ++c) el[160]->SetFlag(c, 2, true);
    }
    el[159]->SetFlag(0, 3, true);
    el[159]->SetFlag(0, 4, true);
}

}  // namespace jn8s
