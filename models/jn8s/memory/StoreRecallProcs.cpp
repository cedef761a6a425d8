// The JN8S pre-store, post-store, pre-recall (but the scene list's) and
// post-recall procedures, with the helpers they share.
#include <cstring>

#include "Jn8sPatch.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RecordChecksum.h"

namespace jn8s {

namespace {

constexpr uint32_t kInputLibrary = 3, kOutputLibrary = 4, kHeadAmpLibrary = 10;

void CopyAll(CElement* const* el, uint32_t from, uint32_t to, uint32_t planes, bool raw)
{
    CElement* a = el[from];
    for (uint32_t p = 0; p < a->GetParamCount(); ++p)
        for (uint32_t c = 0; c < a->GetChannelCount(); ++c) {
            if (raw) SetEl(el, to, c, p, a->GetRawValue(c, p), planes);
            else el[to]->SetValue(c, p, a->GetRawValue(c, p), planes, 0);
        }
}

uint32_t Word(const uint8_t* buffer, uint32_t i)
{
    uint32_t v;
    std::memcpy(&v, buffer + 4 * i, 4);
    return v;
}
void SetWord(uint8_t* buffer, uint32_t i, uint32_t v) { std::memcpy(buffer + 4 * i, &v, 4); }

// ---- write filters installed by the pre-recall procedures ----

bool Chained(CElement* const* el, uint32_t id, uint32_t prm, uint32_t ch)
{
    WriteFilter previous = MemoryOf(el).GetRecallState().chainedFilter;
    return !previous || previous(el, id, prm, ch, 0);
}
bool NameAndHeadAmpFilter(CElement* const* el, uint32_t id, uint32_t prm, uint32_t ch, uint32_t)
{
    if (id == 41 || id == 147 || id == 148 || (id >= 153 && id <= 158)) return false;
    return Chained(el, id, prm, ch);
}
bool HeadAmpFilter(CElement* const* el, uint32_t id, uint32_t prm, uint32_t ch, uint32_t)
{
    return id != 41 && Chained(el, id, prm, ch);
}
bool PairFilter(CElement* const* el, uint32_t id, uint32_t prm, uint32_t ch, uint32_t)
{
    const uint8_t* masks = MemoryOf(el).GetRecallState().pairMasks;
    auto marked = [](uint8_t mask, uint32_t k) { return k < 8 && ((mask >> k) & 1u); };
    if (id == 41) return false;
    if (id == 67 && marked(masks[1], prm)) return false;
    if (id == 66 && prm >= 6 && marked(masks[0], (prm - 6) / 6) && (prm - 6) % 6 < 3) return false;
    if (id == 69 && marked(masks[3], prm)) return false;
    if (id == 68 && prm >= 6 && marked(masks[2], (prm - 6) / 6) && (prm - 6) % 6 < 3) return false;
    return Chained(el, id, prm, ch);
}

void InstallFilter(CElement* const* el, uint32_t library, WriteFilter filter)
{
    CLibraryBase* lib = MemoryOf(el).GetLibrary(library);
    RecallState& state = MemoryOf(el).GetRecallState();
    state.chainedFilter = lib->GetWriteFilter();
    state.installedFilter = filter;
    state.plainRecall = filter == HeadAmpFilter ? state.plainRecall : 0;
    lib->SetWriteFilter(filter);
}

void PutFilterBack(CElement* const* el, uint32_t library)
{
    RecallState& state = MemoryOf(el).GetRecallState();
    MemoryOf(el).GetLibrary(library)->SetWriteFilter(state.chainedFilter);
    state.installedFilter = nullptr;
}

// Reads (element, parameter 0) from the incoming record and clears both
// sides when the channel's current value is 0 or differs from it; returns
// the incoming value.
int32_t TakeOutIncoming(CElement* const* el, CLibraryBase* lib, const ProcRecord& r, uint32_t element,
                        uint32_t planes)
{
    int32_t incoming = 0;
    if (r.entry == 0xFFFF) lib->GetValueInRecord(element, 0, 0, &incoming, r.record);
    else lib->GetValueFromEntry(r.entry, element, 0, 0, &incoming);
    const int32_t current = Raw(el, element, r.channel, 0);
    if (current == 0 || current != incoming) {
        SetEl(el, element, r.channel, 0, 0, planes);
        if (r.entry == 0xFFFF) lib->SetValueInRecord(element, 0, 0, 0, r.record);
        else lib->SetValueInEntry(r.entry, element, 0, 0, 0);
    }
    return incoming;
}

void PutBackIncoming(CElement* const* el, CLibraryBase* lib, const ProcRecord& r, uint32_t element, int32_t value,
                     uint32_t planes)
{
    if (r.entry == 0xFFFF) lib->SetValueInRecord(element, 0, 0, value, r.record);
    else lib->SetValueInEntry(r.entry, element, 0, 0, value);
    Forced(el, element, r.channel, 0, value, planes);
}

// ---- pre-store ----

void PsNone(CElement* const*, ProcRecord&, uint32_t) {}
void PsScene(CElement* const* el, ProcRecord&, uint32_t planes) { CopyAll(el, 182, 160, planes, true); }
void PsInputChannel(CElement* const* el, ProcRecord&, uint32_t planes)
{
    static constexpr uint32_t kPairs[5][2] = {{28, 328}, {33, 329}, {34, 331}, {257, 332}, {258, 333}};
    for (const auto& pair : kPairs) CopyAll(el, pair[0], pair[1], planes, false);
}
void PsOutputChannel(CElement* const* el, ProcRecord& r, uint32_t planes)
{
    el[327]->SetValue(4, 0, r.variant, planes, 0);
    CopyAll(el, 36, 334, planes, false);
}
void PsOutputEq(CElement* const* el, ProcRecord& r, uint32_t planes) { el[327]->SetValue(6, 0, r.variant, planes, 0); }
void PsDynamics(CElement* const* el, ProcRecord& r, uint32_t planes) { el[327]->SetValue(7, 0, r.variant, planes, 0); }
void PsEffect(CElement* const* el, ProcRecord& r, uint32_t planes)
{
    if (r.entry == 0xFFFF) return;
    for (uint32_t p = 0; p < 4; ++p) el[127]->SetValue(r.channel, p, Raw(el, 324, 9, p), planes, 0);
}
void PsHeadAmp(CElement* const* el, ProcRecord&, uint32_t planes) { CopyAll(el, 182, 160, planes, false); }
void PsUserTitles(CElement* const* el, ProcRecord& r, uint32_t planes)
{
    for (uint32_t p = 0; p < 4; ++p) el[324]->SetValue(13, p, Raw(el, 195, r.channel, p), planes, 0);
}

// ---- post-store ----

void PoScene(CElement* const* el, ProcRecord& r, uint32_t planes)
{
    if (r.entry == 300 && Raw(el, kStatusElement, 0, 11) == 1) Forced(el, kStatusElement, 0, 11, 0, planes);
}
void PoInputChannel(CElement* const* el, ProcRecord& r, uint32_t)
{
    int32_t values[4] = {0, 0, el[41]->GetDefaultValue(0, 2), 0};
    ParamAddress gain, phantom, filter, frequency;
    if (memGetHeadAmpAddresses(el, uint8_t(Raw(el, 138, r.channel, 0)), &gain, &phantom, &filter, &frequency)) {
        auto at = [&](const ParamAddress& a) { return Raw(el, a.element, a.channel, a.parameter); };
        values[0] = at(phantom);
        values[1] = at(gain);
        values[3] = at(filter);
        values[2] = at(frequency);
    }
    if (r.entry == 0xFFFF) {
        for (uint32_t p = 0; p < 4; ++p) r.record[28 + p] = uint8_t(values[p]);
        vega::WriteRecordChecksum(r.record, 328);
        return;
    }
    CLibraryBase* lib = MemoryOf(el).GetLibrary(kInputLibrary);
    for (uint32_t p : {0u, 1u, 3u, 2u}) lib->SetValueInEntry(r.entry, 41, p, 0, values[p]);
}

// ---- pre-recall ----

void PrNone(CElement* const*, ProcRecord&, uint32_t, uint32_t, uint32_t) {}

void PrInputChannel(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t, uint32_t)
{
    CLibraryBase* lib = MemoryOf(el).GetLibrary(kInputLibrary);
    uint8_t* w = lib->GetWorkBuffer();
    const uint32_t c = r.channel;
    Forced(el, 133, c, 0, 0, planes);
    SetWord(w, 0, uint32_t(Raw(el, 49, c, 0)));
    SetWord(w, 1, uint32_t(Raw(el, 51, c, 0)));
    if (c < 48) {
        SetEl(el, 49, c, 0, 0, planes);
        SetEl(el, 51, c, 0, 0, planes);
    }
    SetWord(w, 2, uint32_t(TakeOutIncoming(el, lib, r, 56, planes)));
    SetWord(w, 3, uint32_t(TakeOutIncoming(el, lib, r, 58, planes)));
    if (r.entry == 0) {
        InstallFilter(el, kInputLibrary, NameAndHeadAmpFilter);
        return;
    }
    RecallState& state = MemoryOf(el).GetRecallState();
    std::memset(state.pairMasks, 0, sizeof state.pairMasks);
    for (uint32_t k = 0; k < 8; ++k) {
        if (Raw(el, 33, 2 * k, 0) == 0) continue;
        state.pairMasks[0] |= uint8_t(1u << k);
        if (Raw(el, 35, 2 * k, 0) != 0) state.pairMasks[1] |= uint8_t(1u << k);
    }
    for (uint32_t k = 0; k < 4; ++k) {
        if (Raw(el, 36, 2 * k, 0) == 0) continue;
        state.pairMasks[2] |= uint8_t(1u << k);
        if (Raw(el, 38, 2 * k, 0) != 0) state.pairMasks[3] |= uint8_t(1u << k);
    }
    if (state.pairMasks[0] | state.pairMasks[1] | state.pairMasks[2] | state.pairMasks[3]) {
        InstallFilter(el, kInputLibrary, PairFilter);
    } else {
        state.plainRecall = 1;
        InstallFilter(el, kInputLibrary, HeadAmpFilter);
    }
}

// The kind of an output channel record: its stored variant, or the
// requested one for entry 0. Elements E and E + 2 cannot follow a channel.
bool OutputKind(const ProcRecord& r, uint32_t* e)
{
    static constexpr uint32_t kE[3] = {80, 97, 111};
    const uint32_t kind = r.entry != 0 ? r.storedVariant : r.variant;
    if (kind > 2) return false;
    *e = kE[kind];
    return true;
}

void PrOutputChannel(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t, uint32_t)
{
    uint32_t e = 0;
    if (!OutputKind(r, &e)) return;
    CLibraryBase* lib = MemoryOf(el).GetLibrary(kOutputLibrary);
    uint8_t* w = lib->GetWorkBuffer();
    SetWord(w, 0, uint32_t(TakeOutIncoming(el, lib, r, e, planes)));
    SetWord(w, 1, uint32_t(TakeOutIncoming(el, lib, r, e + 2, planes)));
    if (r.entry == 0) InstallFilter(el, kOutputLibrary, NameAndHeadAmpFilter);
}

void GeqSide(CElement* const* el, uint32_t rack, bool sideB, uint32_t planes)
{
    CElement* geq = el[126];
    const uint32_t counter = sideB ? 8 : 7;
    const uint32_t first = sideB ? 40 : 9;
    auto clear = [&](uint32_t counterPrm, uint32_t from) {
        Forced(el, 126, rack, counterPrm, geq->GetMax(counterPrm, rack), planes);
        if (Raw(el, 125, rack, 0) != 2) return;
        for (uint32_t band = from; band < from + 31; ++band) Forced(el, 126, rack, band, 0, planes & ~0x14u);
    };
    clear(counter, first);
    if (Raw(el, 125, rack, 0) == 2 && Raw(el, 126, rack, 2) != 0) clear(sideB ? 7 : 8, sideB ? 9 : 40);
}
void PrGeq(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t, uint32_t)
{
    GeqSide(el, r.channel, false, planes);
    GeqSide(el, r.channel, true, planes);
}
void PrGeqSideA(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t, uint32_t)
{
    GeqSide(el, r.channel, false, planes);
}
void PrGeqSideB(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t, uint32_t)
{
    GeqSide(el, r.channel, true, planes);
}

void PrHeadAmp(CElement* const* el, ProcRecord& r, uint32_t, uint32_t, uint32_t applyRules)
{
    if (r.entry == 0xFFFF && applyRules == 0) return;
    uint8_t* w = MemoryOf(el).GetLibrary(kHeadAmpLibrary)->GetWorkBuffer();
    for (uint32_t k = 0; k < 6; ++k) w[k] = uint8_t(Raw(el, 161, k, 0));
    for (uint32_t c = 0; c < el[159]->GetChannelCount(); ++c)
        for (uint32_t p = 0; p < 3; ++p) el[159]->SetFlag(c, p, true);
    for (uint32_t c = 0; c < el[160]->GetChannelCount(); ++c) el[160]->SetFlag(c, 2, true);
    el[159]->SetFlag(0, 3, true);
    el[159]->SetFlag(0, 4, true);
}

void PrSetup(CElement* const* el, ProcRecord&, uint32_t, uint32_t, uint32_t)
{
    Forced(el, 277, 0, 1, 0, kAllPlanes);
    for (uint32_t c = 0; c < el[182]->GetChannelCount(); ++c) Forced(el, 182, c, 0, 0, kAllPlanes);
    for (uint32_t c = 0; c < el[159]->GetChannelCount(); ++c) {
        el[159]->SetFlag(c, 0, true);
        el[159]->SetFlag(c, 1, false);
        el[159]->SetFlag(c, 2, false);
    }
    el[159]->SetFlag(0, 3, true);
    el[159]->SetFlag(0, 4, true);
}

// ---- post-recall ----

void RunFaderLinkProcs(CElement* const* el, uint32_t row, uint32_t planes)
{
    static constexpr uint32_t kRows[5][3] = {{50, 218, 44}, {77, 219, 73}, {94, 220, 90}, {108, 221, 104}, {121, 222, 120}};
    const uint32_t fader = kRows[row][0], link = kRows[row][1], condition = kRows[row][2];
    for (uint32_t i = 0; i < el[fader]->GetChannelCount(); ++i) {
        if (Raw(el, link, i, 0) == 0 || Raw(el, fader, i, 0) == 0) continue;
        if (Raw(el, condition, i, 0) != 0 && Raw(el, condition, i, 2) != 0 && Raw(el, condition, i, 1) != 0) continue;
        el[0]->CallRelatedProc(link, i, 0, 0, planes);
    }
}

void FlagChangedElements(CElement* const* el, std::initializer_list<uint32_t> elements, uint32_t planes)
{
    for (uint32_t id : elements)
        for (uint32_t p = 0; p < el[id]->GetParamCount(); ++p)
            for (uint32_t c = 0; c < el[id]->GetChannelCount(); ++c)
                if (el[id]->TestAndClearChanged(c, p, 2, false)) {
                    Forced(el, 465, 0, 0, 1, planes);
                    return;
                }
}

void CopyForAccessLevel(CElement* const* el, uint32_t planes, int32_t level,
                        std::initializer_list<std::pair<uint32_t, uint32_t>> pairs)
{
    if (el[362]->GetValueNoLock(0, 0, false) != level) return;
    for (const auto& [from, to] : pairs)
        for (uint32_t p = 0; p < el[from]->GetParamCount(); ++p)
            for (uint32_t c = 0; c < el[from]->GetChannelCount(); ++c)
                Forced(el, to, c, p, el[from]->GetValueNoLock(c, p, false), planes);
}

void PcNone(CElement* const*, ProcRecord&, uint32_t, uint32_t, uint32_t) {}

void PcScene(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t undo, uint32_t)
{
    CMixerMemory& memory = MemoryOf(el);
    const uint32_t d = planes & memory.RecallPlanes();
    UpdateChannelOnSummaries(el, d);
    if (r.entry != 0xFFFF) {
        if (r.entry == 0) AdjustInitialScene(el, d, false, undo != 0);
        if (undo == 0)
            for (uint32_t row = 0; row < 5; ++row) ApplyFaderTrim(el, row, d);
        if (Raw(el, 277, 0, 0) == 0 && Raw(el, 277, 0, 1) == 0)
            for (uint32_t e = 272; e <= 276; ++e)
                for (uint32_t c = 0; c < el[e]->GetChannelCount(); ++c) SetEl(el, e, c, 1, 0, d);
        el[0]->CopyParamArray(50, 0, 129, 0);
    }
    if (Raw(el, 217, 0, 13) != 0)
        for (uint32_t row = 0; row < 5; ++row) RunFaderLinkProcs(el, row, d);
    UpdateLcrIndicators(el, d);
    const uint32_t e = d | 0x20;
    if (Raw(el, 217, 0, 2) == 0) {
        switch (Raw(el, 217, 0, 4)) {
        case 3: SyncPairPartners(el, 223, 52, e); break;
        case 4: SyncPairPartners(el, 218, 39, e); break;
        case 6:
            SyncPairPartners(el, 219, 33, e);
            SyncPairPartners(el, 220, 36, e);
            SyncPairPartners(el, 221, 103, e);
            break;
        default: break;
        }
    }
    for (uint32_t k = 0; k < 4; ++k)
        if (Raw(el, 224, k, 0) == 1 && Raw(el, 125, k + 4, 0) != 3) Forced(el, 224, k, 0, 0, e);
    CheckDynamicsKey(el, e);
    if (CPatcher* p = memory.GetPatcher(memory.IsSecondEdition() ? 1 : 0)) p->Rebind(el);
    for (uint32_t i : {2u, 3u})
        if (CPatcher* p = memory.GetPatcher(i)) p->Rebind(el);
    memUpdateHeadAmpSummary(el, d);
    static constexpr uint32_t kGroups[3][3] = {{33, 16, 0}, {36, 8, 16}, {103, 2, 24}};
    for (const auto& g : kGroups)
        for (uint32_t m = 0; m < g[1]; m += 2)
            if (Raw(el, g[0], m, 0) == 1) Forced(el, 171, g[2] + m + 1, 0, Raw(el, 171, g[2] + m, 0), planes | 8);
}

void PcInputChannel(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t, uint32_t)
{
    CMixerMemory& memory = MemoryOf(el);
    CLibraryBase* lib = memory.GetLibrary(kInputLibrary);
    const uint8_t* w = lib->GetWorkBuffer();
    const uint32_t c = r.channel;
    SetEl(el, 49, c, 0, int32_t(Word(w, 0)), planes);
    SetEl(el, 51, c, 0, int32_t(Word(w, 1)), planes);
    if (r.entry == 0) {
        if (Raw(el, 162, 20, 0) == 1) Forced(el, 50, c, 0, 823, planes);
        for (uint32_t k = 0; k < el[34]->GetChannelCount(); ++k)
            if (Raw(el, 34, k, 0) == 2) Forced(el, 66, c, 3 * k + 3, 0, planes);
        Forced(el, 148, c, 0, el[148]->GetDefaultValue(c, 0), planes);
    }
    PutBackIncoming(el, lib, r, 56, int32_t(Word(w, 2)), planes);
    PutBackIncoming(el, lib, r, 58, int32_t(Word(w, 3)), planes);
    memUpdateHeadAmpSummary(el, planes);
    RecallState& state = memory.GetRecallState();
    bool putBack = false;
    if (r.entry == 0) {
        for (uint32_t p = 0; p < 2; ++p) Forced(el, 147, c, p, el[147]->GetDefaultValue(c, p), planes);
        Forced(el, 148, c, 0, el[148]->GetDefaultValue(c, 0), planes);
        putBack = true;
    } else if (state.pairMasks[0] | state.pairMasks[1] | state.pairMasks[2] | state.pairMasks[3]) {
        putBack = true;
    }
    if (state.plainRecall) putBack = true;
    if (!putBack) return;
    PutFilterBack(el, kInputLibrary);
    for (uint32_t p = 0; p < 2; ++p) {
        int32_t v = 0;
        if (lib->GetValueFromEntry(r.entry, 41, p, 0, &v) != kOk) v = 0;
        Forced(el, 421, c, p, v, planes);
    }
    CheckDynamicsKey(el, planes);
}

void PcOutputChannel(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t, uint32_t)
{
    static constexpr uint32_t kNames[3][2] = {{153, 156}, {154, 157}, {155, 158}};
    uint32_t e = 0;
    if (!OutputKind(r, &e)) return;
    CLibraryBase* lib = MemoryOf(el).GetLibrary(kOutputLibrary);
    const uint8_t* w = lib->GetWorkBuffer();
    PutBackIncoming(el, lib, r, e, int32_t(Word(w, 0)), planes);
    PutBackIncoming(el, lib, r, e + 2, int32_t(Word(w, 1)), planes);
    if (r.entry != 0) return;
    const uint32_t kind = e == 80 ? 0 : e == 97 ? 1 : 2;
    const uint32_t names = kNames[kind][0], icons = kNames[kind][1];
    for (uint32_t p = 0; p < 2; ++p) Forced(el, names, r.channel, p, el[names]->GetDefaultValue(r.channel, p), planes);
    Forced(el, icons, r.channel, 0, el[icons]->GetDefaultValue(r.channel, 0), planes);
    PutFilterBack(el, kOutputLibrary);
}

void PcDynamics(CElement* const* el, ProcRecord&, uint32_t planes, uint32_t, uint32_t) { CheckDynamicsKey(el, planes); }

void PcEffect(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t, uint32_t applyRules)
{
    if (r.entry == 0xFFFF && applyRules == 0) return;
    for (uint32_t p = 0; p < 4; ++p) Forced(el, 127, r.channel, p, Raw(el, 324, 9, p), planes);
}

void PcHeadAmp(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t, uint32_t applyRules)
{
    if (r.entry == 0xFFFF && applyRules == 0) return;
    CMixerMemory& memory = MemoryOf(el);
    if (r.entry != 0) {
        uint32_t mask = 0;
        for (uint32_t k = 0; k < 6; ++k)
            if (Raw(el, 160, k, 0) != Raw(el, 182, k, 0)) mask |= 1u << k;
        if (mask) el[0]->Post(43, planes, kHeadAmpLibrary, r.entry, mask);
    }
    for (uint32_t p = 0; p < el[182]->GetParamCount(); ++p)
        for (uint32_t c = 0; c < el[182]->GetChannelCount(); ++c) Forced(el, 160, c, p, Raw(el, 182, c, p), planes);
    for (uint32_t k = 0; k < el[183]->GetChannelCount() && k < el[161]->GetChannelCount(); ++k) {
        if (Raw(el, 183, k, 0) != 2) continue;
        for (uint32_t p = 5; p <= 12; ++p) {
            const int32_t v = Raw(el, 161, k, p);
            if (v % 6 != 0) SetEl(el, 161, k, p, 6 * (v / 6) + 6, planes);
        }
    }
    const uint8_t* w = memory.GetLibrary(kHeadAmpLibrary)->GetWorkBuffer();
    for (uint32_t k = 0; k < el[161]->GetChannelCount(); ++k) SetEl(el, 161, k, 0, w[k], planes);
    if (r.entry <= 1) {
        const uint32_t p = memory.IsRestoring() ? planes : Raw(el, 306, 0, 44) != 0 ? 1739 : 2047;
        SetEl(el, 22, 0, 1, int32_t(r.entry) + 1, p);
    }
}

template <uint32_t kFirst, uint32_t kSecond>
void PcFlagChanged(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t, uint32_t)
{
    if (r.entry != 0xFFFF || (planes & 16)) return;
    if (kSecond) FlagChangedElements(el, {kFirst, kSecond}, planes);
    else FlagChangedElements(el, {kFirst}, planes);
}

void PcTimeCode(CElement* const* el, ProcRecord&, uint32_t planes, uint32_t, uint32_t)
{
    for (uint32_t c = 0; c < 2; ++c) Forced(el, 254, c, 5, 0, planes);
}

template <uint32_t kElement, uint32_t kFirst, uint32_t kLast>
void PcMarkPlane4(CElement* const* el, ProcRecord& r, uint32_t, uint32_t, uint32_t)
{
    for (uint32_t p = kFirst; p <= kLast; ++p) el[kElement]->MarkChangedChecked(r.channel, p, 16);
}
void PcDynamics1(CElement* const* el, ProcRecord& r, uint32_t planes, uint32_t undo, uint32_t apply)
{
    PcMarkPlane4<54, 0, 0>(el, r, planes, undo, apply);
    CheckDynamicsKey(el, 0x12);
}

void PcAccessSettings(CElement* const* el, ProcRecord&, uint32_t planes, uint32_t, uint32_t)
{
    if (el[362]->GetValueNoLock(0, 0, false) != 1) return;
    for (uint32_t e = 363; e <= 407; ++e)
        for (uint32_t c = 0; c < el[e]->GetChannelCount(); ++c)
            Forced(el, e, c, 1, el[e]->GetValueNoLock(c, 0, false), planes);
    CopyForAccessLevel(el, planes, 1, {{408, 409}, {411, 412}});
}
template <int32_t kLevel, uint32_t kA, uint32_t kB, uint32_t kC, uint32_t kD>
void PcLevelCopy(CElement* const* el, ProcRecord&, uint32_t planes, uint32_t, uint32_t)
{
    if (kC) CopyForAccessLevel(el, planes, kLevel, {{kA, kB}, {kC, kD}});
    else CopyForAccessLevel(el, planes, kLevel, {{kA, kB}});
}

}  // namespace

// ---- helpers ----

static constexpr uint8_t kEditionOutputs[32] = {1,  2,  3,  4,  5,  6,  25, 26, 7,  8,  9,  10, 11, 12, 25, 26,
                                                17, 18, 19, 20, 21, 22, 25, 26, 17, 18, 19, 20, 28, 29, 25, 26};

const uint8_t* GetEditionOutputTable() { return kEditionOutputs; }

void ApplyEditionOutputPatch(CElement* const* el, uint32_t planes, bool force)
{
    for (uint32_t i = 0; i < 32; ++i)
        if (force || !el[149]->GetFlag(i, 0)) Forced(el, 149, i, 0, kEditionOutputs[i], planes);
}

void AdjustInitialScene(CElement* const* el, uint32_t planes, bool force, bool skip)
{
    if (Raw(el, 162, 20, 0) == 1)
        for (uint32_t c = 0; c < el[50]->GetChannelCount(); ++c) Forced(el, 50, c, 0, 823, planes);
    for (uint32_t p = 0; p < el[182]->GetParamCount(); ++p)
        for (uint32_t c = 0; c < el[182]->GetChannelCount(); ++c) SetEl(el, 160, c, p, Raw(el, 182, c, p), planes);
    if (!skip && IsSecondEdition(el)) ApplyEditionOutputPatch(el, planes, force);
}

MemStatus PatchInitialSceneRecord(uint8_t* record, uint32_t* length)
{
    if (*length < 14856) return kTooSmall;
    std::memcpy(record + 14372, kEditionOutputs, 32);
    vega::WriteRecordChecksum(record, 14856);
    return kOk;
}

void ApplyFaderTrim(CElement* const* el, uint32_t row, uint32_t planes)
{
    static constexpr uint32_t kRows[5][3] = {{272, 50, 440}, {273, 77, 441}, {274, 94, 442}, {275, 108, 443}, {276, 121, 444}};
    const int16_t* level = el[0]->GetLookupTable();
    if (!level || row > 4) return;
    const uint32_t offsetElement = kRows[row][0], fader = kRows[row][1], saved = kRows[row][2];
    const bool on = Raw(el, 277, 0, 0) != 0;
    for (uint32_t i = 0; i < el[offsetElement]->GetChannelCount(); ++i) {
        if (Raw(el, offsetElement, i, 0) != 1) continue;
        const int32_t v = Raw(el, fader, i, 0);
        const int32_t o = Raw(el, offsetElement, i, 1);
        if (on && !el[fader]->GetFlag(i, 0) && v > 0 && v < 1024 && o != 0) {
            const uint32_t q = CChannelLink::SearchFaderLevel(level, level[v] + 10 * o);
            if (int32_t(q) != v) {
                SetEl(el, fader, i, 0, int32_t(q), planes);
                if (int32_t(q) == Raw(el, saved, i, 0)) el[fader]->ClearChanged(i, 0, 1);
            }
        }
        SetEl(el, saved, i, 0, v, planes);
    }
}

void SyncPairPartners(CElement* const* el, uint32_t a, uint32_t b, uint32_t planes)
{
    // Element b has fewer channels than a; past its last channel it counts as 0.
    const uint32_t bChannels = el[b]->GetChannelCount();
    for (uint32_t i = 0; i < el[a]->GetChannelCount(); ++i)
        if (Raw(el, a, i, 0) != 0 && i < bChannels && Raw(el, b, i, 0) != 0) Forced(el, a, i ^ 1u, 0, 1, planes);
}

void CheckDynamicsKey(CElement* const* el, uint32_t planes)
{
    if (!el[54]->IsAnyChanged(1)) return;
    for (uint32_t i = 0; i < el[54]->GetChannelCount(); ++i) {
        if (Raw(el, 223, i, 0) != 1) continue;
        const int32_t key = Raw(el, 54, i, 1);
        if (key < 0 || key > 1) Forced(el, 223, i, 0, 0, planes | 0x12);
        return;
    }
}

const StoreProc kPreStoreProcs[9] = {PsNone,     PsScene,  PsInputChannel, PsOutputChannel, PsOutputEq,
                                     PsDynamics, PsEffect, PsHeadAmp,      PsUserTitles};
const StoreProc kPostStoreProcs[3] = {PsNone, PoScene, PoInputChannel};
const RecallProc kPreRecallProcs[9] = {PrNone, PrScene,   PrInputChannel, PrOutputChannel, PrGeq,
                                       PrHeadAmp, PrSetup, PrGeqSideA,    PrGeqSideB};
const RecallProc kPostRecallProcs[26] = {
    PcNone,
    PcScene,
    PcInputChannel,
    PcOutputChannel,
    PcNone,
    PcDynamics,
    PcEffect,
    PcHeadAmp,
    PcFlagChanged<162, 163>,
    PcFlagChanged<181, 0>,
    PcTimeCode,
    PcMarkPlane4<60, 2, 2>,
    PcMarkPlane4<83, 2, 2>,
    PcMarkPlane4<100, 2, 2>,
    PcMarkPlane4<114, 2, 2>,
    PcDynamics1,
    PcMarkPlane4<57, 0, 0>,
    PcMarkPlane4<81, 0, 0>,
    PcMarkPlane4<98, 0, 0>,
    PcMarkPlane4<112, 0, 0>,
    PcMarkPlane4<127, 0, 3>,
    PcAccessSettings,
    PcLevelCopy<0, 451, 162, 452, 163>,
    PcLevelCopy<1, 453, 162, 454, 163>,
    PcLevelCopy<0, 455, 181, 0, 0>,
    PcLevelCopy<1, 456, 181, 0, 0>,
};

}  // namespace jn8s
