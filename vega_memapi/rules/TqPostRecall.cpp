// Post-recall and post-store procs of the TQ memory: derived elements, values
// kept outside the record, pair and link consistency, patch and port state,
// fader offsets and entry-specific values in stored entries.
#include <vector>

#include "DefaultProcs.h"
#include "TqAccess.h"
#include "TqBusLink.h"
#include "TqSoloCue.h"

namespace vega::tq {

bool IsChannelLibraryFilter(RecallFilter f);

void PostHeadAmpUnitsDiffer(const Tq& t, uint32_t entry, uint32_t units, uint32_t planes)
{
    CElement* e0 = t.E(0);
    if (!units || !e0 || !e0->IsNotifyOn()) return;
    if (CStackedCallback* stack = t.mem->GetCallbackStack(kEventHeadAmpUnitDiffers)) {
        MemEventRecord ev;
        ev.eventId = kEventHeadAmpUnitDiffers;
        ev.memory = t.mem;
        ev.value = 10;
        ev.elementId = entry;
        ev.parameter = units;
        stack->Dispatch(planes, ev);
    }
}

namespace {

using Info = RecordProcInfo;

uint32_t Empty(CElement* const*, Info&, uint32_t, uint32_t, uint32_t) { return 0; }

void Mark(const Tq& t, uint32_t id, uint32_t p, uint32_t ch) { t.Mark(id, ch, p, 16); }
void MarkAllChannels(const Tq& t, uint32_t id, uint32_t p)
{
    for (uint32_t c = 0; c < t.Channels(id); ++c) Mark(t, id, p, c);
}

void DynamicsKeyCheck(const Tq& t, uint32_t mask)
{
    CElement* d = t.E(61);
    if (!d || !d->IsAnyChanged(1)) return;
    for (uint32_t c = 0; c < t.Channels(270); ++c)
        if (t.Raw(270, c, 0) != 0) {
            const int32_t type = t.Raw(61, c, 1);
            if (type < 0 || type > 3) t.SetPlain(270, c, 0, 0, mask | 0x12);
            return;
        }
}

// The receiver data of every input channel follow the recalled patches.
void UpdateNetworkPorts(TqRuleState* state)
{
    if (state && state->networkPorts) state->networkPorts->UpdateAll();
}

// Largest fader position whose level is not above `level` (-1 below the first entry).
int32_t PositionAtOrBelow(const Tq& t, int32_t level)
{
    CElement* e0 = t.E(0);
    uint32_t count = 0;
    const int16_t* table = e0 ? e0->GetScaleTable(&count) : nullptr;
    if (!table || count == 0) table = kFaderLevels, count = kFaderLevelCount;
    if (level >= table[count - 1]) return int32_t(count - 1);
    int32_t n = -1;
    for (uint32_t i = 0; i < count && table[i] <= level; ++i) n = int32_t(i);
    return n;
}
int32_t TableAt(const Tq& t, int32_t index)
{
    CElement* e0 = t.E(0);
    uint32_t count = 0;
    const int16_t* table = e0 ? e0->GetScaleTable(&count) : nullptr;
    if (!table || count == 0) table = kFaderLevels, count = kFaderLevelCount;
    return table[std::clamp<int32_t>(index, 0, int32_t(count) - 1)];
}

void FaderOffsets(const Tq& t, uint32_t planes)
{
    static const uint32_t kRows[5][3] = {{55, 331, 498}, {84, 332, 499}, {101, 333, 500}, {115, 334, 501}, {128, 335, 502}};
    for (auto& row : kRows) {
        CElement* fader = t.E(row[0]);
        for (uint32_t c = 0; c < t.Channels(row[1]); ++c) {
            if (t.Raw(row[1], c, 0) != 1) continue;
            const int32_t v = t.Raw(row[0], c, 0);
            const int32_t offset = t.Raw(row[1], c, 1);
            const bool safe = fader && fader->GetArea() == kAreaCurrent && fader->IsSafe(c, 0);
            if (t.Raw(336, 0, 0) != 0 && !safe && v != 0 && offset != 0) {
                const int32_t n = PositionAtOrBelow(t, TableAt(t, v) + 10 * offset);
                if (n != v) {
                    t.SetPlain(row[0], c, 0, n, planes);
                    if (n == t.Raw(row[2], c, 0) && fader) fader->ClearChanged(c, 0, 2);
                }
            }
            t.SetPlain(row[2], c, 0, v, planes);
        }
    }
    if (t.Raw(336, 0, 0) == 0 && t.Raw(336, 0, 1) == 0)
        for (uint32_t id = 331; id <= 335; ++id)
            for (uint32_t c = 0; c < t.Channels(id); ++c) t.SetPlain(id, c, 1, 0, planes);
}

uint32_t ScenePostRecall(CElement* const* e, Info& info, uint32_t m, uint32_t undo, uint32_t argument)
{
    Tq t(e);
    if (!t.mem) return 0;
    TqRuleState* state = StateOf(e);
    const uint32_t c = m;
    CCollectionBase* scene = t.Library(0);
    if (info.entry != 0xFFFF) {
        if (info.entry == 0) {
            if (t.Raw(180, 20, 0) == 1)
                for (uint32_t ch = 0; ch < t.Channels(55); ++ch) t.SetPlain(55, ch, 0, 823, c);
            t.Copy(220, 174, c);
            if (!undo) {
                for (uint32_t id : {148u, 163u, 159u, 160u, 161u, 759u, 73u, 157u}) {
                    CElement* el = t.E(id);
                    if (!el) continue;
                    for (uint32_t p = 0; p < el->GetParamCount(); ++p)
                        for (uint32_t ch = 0; ch < el->GetChannelCount(); ++ch)
                            if (!(el->GetArea() == kAreaCurrent && el->IsSafe(ch, p)))
                                el->SetValueAndMark(ch, p, el->GetDefaultValue(ch, p), m, 0);
                }
                if (CElement* fx = t.E(136))
                    for (uint32_t u = 0; u < fx->GetChannelCount() && u < 8; ++u)
                        if (!(fx->GetArea() == kAreaCurrent && fx->IsSafe(u, 10))) memResetEffectUnit(e, u, m);
            }
        }
        if (!undo) FaderOffsets(t, c);
        for (uint32_t ch = 0; ch < t.Channels(139); ++ch) t.Put(139, ch, 0, t.Raw(55, ch, 0), c);
    } else if (!t.Initialising()) {
        uint8_t* b8 = nullptr;
        uint32_t s8 = 0;
        GetExtraPart(&b8, &s8, scene, ExtraTable::Scene, 8);
        const uint32_t chans = t.Channels(178), params = t.Params(178);
        if (!b8 || s8 < chans * params) {
            if (chans) memErrorHook(kPostRecallSource);
        } else {
            for (uint32_t ch = 0; ch < chans; ++ch)
                if (t.Raw(254, 0, ch / 4) == 0)
                    for (uint32_t p = 0; p < params; ++p) t.SetPlain(178, ch, p, b8[ch * params + p], m);
        }
    }
    if (t.Raw(264, 0, 13) != 0)
        for (uint32_t kind = 0; kind < 5; ++kind) {
            uint32_t a, b, third;
            StripKindElements(&a, &b, &third, kind);
            for (uint32_t ch = 0; ch < t.Channels(b); ++ch)
                if (t.Raw(b, ch, 0) && t.Raw(a, ch, 0) && !(t.Raw(third, ch, 0) && t.Raw(third, ch, 1) && t.Raw(third, ch, 2)))
                    t.CallRelated(b, ch, 0, 0, c);
        }
    {
        bool lcr = false, mixLcr = false;
        for (uint32_t ch = 0; ch < t.Channels(48); ++ch) lcr = lcr || t.Raw(48, ch, 0);
        for (uint32_t ch = 0; ch < t.Channels(79); ++ch) mixLcr = mixLcr || t.Raw(79, ch, 0);
        t.SetPlain(494, 0, 0, lcr, c);
        t.SetPlain(494, 1, 0, mixLcr, c);
    }
    if (t.Raw(264, 0, 2) == 0) {
        auto partnerFlag = [&](uint32_t flag, uint32_t pairElement) {
            for (uint32_t ch = 0; ch < t.Channels(flag); ++ch)
                if (t.Raw(flag, ch, 0) && t.Raw(pairElement, ch, 0)) t.SetPlain(flag, ch ^ 1u, 0, 1, c | 0x20);
        };
        switch (t.Raw(264, 0, 4)) {
        case 4: partnerFlag(270, 59); break;
        case 5: partnerFlag(265, 44); break;
        case 7: partnerFlag(266, 38), partnerFlag(267, 41), partnerFlag(268, 110); break;
        default: break;
        }
    }
    for (uint32_t r = 0; r < 8; ++r)
        if (t.Raw(271, r, 0) == 1 && t.Raw(133, r, 0) != 3) t.SetPlain(271, r, 0, 0, c | 0x20);
    DynamicsKeyCheck(t, c | 0x20);
    if (t.mem->ModelExtras().bindPatchers) t.mem->ModelExtras().bindPatchers(*t.mem);
    if (t.Has(479) && t.Has(148)) memRebuildInputHeadAmps(e, c);
    static const uint32_t kPairs[3][3] = {{38, 24, 0}, {41, 8, 24}, {110, 2, 32}};
    for (auto& p : kPairs)
        for (uint32_t ch = 0; ch + 1 < p[1]; ch += 2)
            if (t.Raw(p[0], ch, 0) == 1) t.SetPlain(191, p[2] + ch + 1, 0, t.Raw(191, p[2] + ch, 0), m | 8);
    for (auto [mount, selection] : {std::pair<uint32_t, uint32_t>{132, 193}, {133, 194}})
        for (uint32_t r = 0; r < t.Channels(mount); ++r) {
            const int32_t type = t.Raw(mount, r, 0);
            if (type == 2 || type == 4) continue;
            const int32_t any = (t.Raw(selection, 2 * r, 0) || t.Raw(selection, 2 * r + 1, 0)) ? 1 : 0;
            t.SetPlain(selection, 2 * r, 0, any, kAllPlanes);
            t.SetPlain(selection, 2 * r + 1, 0, any, kAllPlanes);
            if (type == 0) ReleaseRackUnit(t, mount == 132 ? 162 : 163, r, m);
        }
    if (state) {
        int32_t covered = 0;
        for (uint32_t s = 0; s < 8; ++s) {
            char name[17] = {};
            uint8_t dual = 0;
            uint32_t span = 0;
            bool ok = state->rack.getRackSlotName && state->rack.getRackSlotName(state->rack.context, name, 17, s, 0) >= 0 &&
                      state->rack.isDualMonoPluginName && state->rack.isDualMonoPluginName(state->rack.context, &dual, &span, name) >= 0;
            if (ok && span != 0) covered = int32_t(span);
            else {
                covered = std::max(0, covered - 1);
                dual = 0;
            }
            if (!dual) {
                const int32_t any = (t.Raw(195, 2 * s, 0) || t.Raw(195, 2 * s + 1, 0)) ? 1 : 0;
                t.SetPlain(195, 2 * s, 0, any, kAllPlanes);
                t.SetPlain(195, 2 * s + 1, 0, any, kAllPlanes);
            }
            if (info.entry != 0xFFFF && name[0] == 0 && covered == 0) ReleaseRackUnit(t, 164, s, m);
        }
    }
    for (uint32_t ch = 0; ch + 1 < 24; ch += 2)
        if (t.Raw(38, ch, 0) == 0) t.Put(83, ch, 0, 0, m), t.Put(83, ch + 1, 0, 0, m);
    for (uint32_t ch = 0; ch + 1 < 8; ch += 2)
        if (t.Raw(41, ch, 0) == 0) t.Put(100, ch, 0, 0, m), t.Put(100, ch + 1, 0, 0, m);
    if (t.Tag() == 0) {
        static const uint32_t kModel[17] = {734, 736, 737, 735, 738, 739, 740, 741, 742, 743, 744, 745, 746, 749, 750, 747, 748};
        for (uint32_t id : kModel) {
            const uint32_t target = PairedParameterId(id, 2);
            if (!target || !t.E(target)) continue;
            for (uint32_t p = 0; p < t.Params(id); ++p)
                for (uint32_t ch = 0; ch < t.Channels(id); ++ch) t.Set(target, ch, p, t.Raw(id, ch, p), m);
        }
        memInitPortFlagsWB(e, m);
    }
    memRebuildInsertFlags(e, m);
    if (info.entry != 0xFFFF && t.Tag() != 1 && t.Raw(828, 0, 0) != 0 && state) {
        // The fader-start cue: faders that rose across the threshold clear their flag.
        for (uint32_t kind = 0; kind < 5; ++kind) {
            uint32_t f, b, third;
            StripKindElements(&f, &b, &third, kind);
            uint8_t* block = nullptr;
            uint32_t size = 0;
            GetExtraPart(&block, &size, scene, ExtraTable::Scene, kind);
            for (uint32_t ch = 0; ch < t.Channels(f); ++ch) {
                const int32_t saved = block && 2 * ch + 2 <= size ? LoadBE16(block + 2 * ch) : 0;
                const int32_t threshold = t.Raw(828, 0, 1);
                if ((t.Raw(3, 0, 0) == 0 || t.Raw(third, ch, 0) == 0) && threshold >= saved && threshold < t.Raw(f, ch, 0))
                    t.SetPlain(b, ch, 0, 0, kAllPlanes);
            }
        }
    }
    if (!t.Initialising()) {
        uint8_t* b6 = nullptr;
        uint32_t s6 = 0;
        GetExtraPart(&b6, &s6, scene, ExtraTable::Scene, 6);
        if (b6 && s6 >= 4 && int32_t(LoadBE32(b6)) != t.Raw(812, 0, 0)) {
            if (t.Tag() != 1) specCueRefreshBus(0, m | 0x20), specCueRefreshBus(1, m | 0x20);
            if (t.Raw(812, 0, 0) == 1 && t.Raw(384, 0, 5) == 0 && t.Raw(384, 0, 2) < 6) t.SetPlain(384, 0, 2, 6, m);
        }
        if (t.Raw(812, 0, 0) == 1)
            for (uint32_t mix = 0; mix < 6; ++mix) t.SetPlain(38, mix, 0, 0, m);
        uint8_t* b7 = nullptr;
        uint32_t s7 = 0;
        GetExtraPart(&b7, &s7, scene, ExtraTable::Scene, 7);
        if (b7 && s7 > 16) memClearSelectedStrips(e, b7, 17, m);
        if (t.Tag() != 1 && state && state->solo) {
            if (t.Raw(264, 0, 1) != 0) state->solo->Apply();
            else state->solo->Clear();
        }
    }
    UpdateNetworkPorts(state);
    if (t.Tag() != 1) {
        if (t.Raw(893, 0, 1) == 0 && t.Raw(812, 0, 0) == 0) t.SetPlain(894, 0, 0, t.Raw(264, 0, 2), m);
        specCueUpdateMode(1);
        memUpdateMonitorSource(e, m);
    }
    for (uint32_t n = 0; n < 16; ++n)
        if (uint32_t(t.Raw(854, 0, 0)) & (1u << n)) t.Mark(128, n, 0, 32), t.Mark(126, n, 0, 32);
    for (auto [send, pan, pair] : {std::tuple<uint32_t, uint32_t, uint32_t>{74, 40, 38}, {76, 43, 41}})
        for (uint32_t i = 0; i + 1 < t.Channels(pair); i += 2)
            if (t.Raw(pair, i, 0) && t.Raw(pan, i, 0))
                for (uint32_t j = 0; j < 72; ++j) t.SetPlain(send, j, i / 2, t.Raw(54, j, 1), m);
    static const uint32_t kFaderPairs[3][3] = {{38, 84, 140}, {41, 101, 141}, {110, 115, 142}};
    for (auto& fp : kFaderPairs)
        for (uint32_t ch = 0; ch + 1 < t.Channels(fp[0]); ch += 2)
            if (t.Raw(fp[0], ch, 0)) {
                t.Put(fp[1], ch + 1, 0, t.Raw(fp[1], ch, 0), m);
                t.Put(fp[2], ch + 1, 0, t.Raw(fp[2], ch, 0), m);
            }
    RefreshEffectiveOn(t, c);
    (void)argument;
    return uint32_t(memRefreshReceiverInputs(e, m));
}

uint32_t InputChannelPostRecall(CElement* const* e, Info& info, uint32_t m, uint32_t, uint32_t)
{
    Tq t(e);
    CCollectionBase* lib = t.Library(3);
    const uint32_t ch = info.channel;
    uint8_t* b0 = lib ? lib->GetExtraBuffer() : nullptr;
    if (!b0 || lib->GetExtraBufferSize() < 16) {
        memErrorHook(kPostRecallSource);
        return 0;
    }
    const int32_t pan = int32_t(LoadBE32(b0)), att = int32_t(LoadBE32(b0 + 4));
    const int32_t w63 = int32_t(LoadBE32(b0 + 8)), w65 = int32_t(LoadBE32(b0 + 12));
    if (ch < 72) {
        t.Put(54, ch, 0, pan, m);
        t.Put(58, ch, 0, att, m);
    }
    if (info.entry == 0) {
        if (t.Raw(180, 20, 0) == 1) t.SetPlain(55, ch, 0, 823, m);
        for (uint32_t mix = 0; mix < t.Channels(39); ++mix)
            if (t.Raw(39, mix, 0) == 2) t.SetPlain(73, ch, 3 + 3 * mix, 0, m);
        t.SetPlain(158, ch, 0, t.Default(158, ch, 0), m);
    }
    auto writeBack = [&](uint32_t id, int32_t v) {
        uint8_t* record = info.record;
        if (info.entry != 0xFFFF) {
            record = nullptr;
            if (IMemLibrary* l = t.mem->GetLibrary(3)) l->GetEntryRecordPointer(info.entry, &record);
        }
        if (record) lib->SetValueInRecord(record, id, 0, 0, v, 0, 0);
        t.SetPlain(id, ch, 0, v, m);
    };
    writeBack(63, w63);
    writeBack(65, w65);
    if (t.Has(479) && t.Has(148)) memRebuildInputHeadAmps(e, m);
    TqRuleState* state = StateOf(e);
    bool runHeadAmp = false;
    if (info.entry == 0) {
        for (uint32_t p : {0u, 1u}) {
            t.SetPlain(157, ch, p, t.Default(157, ch, p), m);
            t.SetPlain(158, ch, p, t.Default(158, ch, p), m);
        }
    }
    if (info.entry == 0 || (state && IsChannelLibraryFilter(lib->GetRecallFilter()))) {
        if (state) {
            lib->SetRecallFilter(state->previousFilter);
            state->previousFilter = nullptr;
        }
        runHeadAmp = true;
    }
    const int32_t patch = t.Raw(148, ch, 0);
    if (runHeadAmp && patch >= 1 && patch <= 64) {
        const int32_t word = t.Raw(218, 0, uint32_t(patch - 1));
        if (word < 0xFF00 && (word & 0xFF) != 0xFF)
            for (uint32_t i = 0; i < 8; ++i)
                if (t.Raw(217, i, 0) == (word >> 8) && t.Raw(254, 0, i) == 0) runHeadAmp = false;
    }
    if (runHeadAmp && info.entry != 0xFFFF) {
        IMemLibrary* l = t.mem->GetLibrary(3);
        int32_t v = 0;
        for (uint32_t p : {6u, 7u})
            if (l && l->GetEntryValueAt(info.entry, 479, p, 0, &v) == kMemOk) t.SetPlain(479, ch, p, v, m);
        for (uint32_t p : {0u, 1u})
            if (l && l->GetEntryValueAt(info.entry, 46, p, 0, &v) == kMemOk) t.SetPlain(479, ch, p, v, m);
    }
    DynamicsKeyCheck(t, m);
    if (info.entry == 0) {
        if (ch >= 72) t.SetPlain(54, ch, 0, 3, m);
        for (uint32_t p = 4; p <= 73; p += 3) t.SetPlain(73, ch, p, t.Default(73, ch, p), m);
    }
    if (t.Tag() != 1 && t.Raw(828, 0, 0) != 0 && state && state->savedFader >= 0) {
        const int32_t threshold = t.Raw(828, 0, 1);
        if (threshold >= state->savedFader && threshold < t.Raw(55, ch, 0)) specCueSetChannel(2, ch, 0, 0);
    }
    if (ch >= 72 && ch <= 87) t.SetPlain(808, (ch - 72) / 2, 0, t.Raw(837, 0, 0), m);
    return 0;
}
uint32_t OutputChannelPostRecall(CElement* const* e, Info& info, uint32_t m, uint32_t, uint32_t)
{
    Tq t(e);
    const uint32_t kind = info.entry == 0 ? info.recordType : info.storedRecordType;
    if (kind > 2) return 0;
    static const uint32_t kDeferred[3][2] = {{87, 89}, {104, 106}, {118, 120}};
    static const uint32_t kName[3] = {167, 168, 169}, kIcon[3] = {170, 171, 172}, kFader[3] = {84, 101, 115};
    CCollectionBase* lib = t.Library(4);
    uint8_t* b = lib ? lib->GetExtraBuffer() : nullptr;
    if (b && lib->GetExtraBufferSize() >= 8)
        for (uint32_t i = 0; i < 2; ++i) {
            const int32_t v = int32_t(LoadBE32(b + 4 * i));
            uint8_t* record = info.record;
            if (info.entry != 0xFFFF) {
                record = nullptr;
                if (IMemLibrary* l = t.mem->GetLibrary(4)) l->GetEntryRecordPointer(info.entry, &record);
            }
            if (record) lib->SetValueInRecord(record, kDeferred[kind][i], 0, 0, v, 0, 0);
            t.SetPlain(kDeferred[kind][i], info.channel, 0, v, m);
        }
    if (info.entry == 0) {
        for (uint32_t p : {0u, 1u}) {
            t.SetPlain(kName[kind], info.channel, p, t.Default(kName[kind], info.channel, p), m);
            t.SetPlain(kIcon[kind], info.channel, p, t.Default(kIcon[kind], info.channel, p), m);
        }
        if (TqRuleState* s = StateOf(e); s && lib && IsChannelLibraryFilter(lib->GetRecallFilter())) {
            lib->SetRecallFilter(s->previousFilter);
            s->previousFilter = nullptr;
        }
    }
    if (t.Tag() != 1 && t.Raw(828, 0, 0) != 0) {
        uint8_t* b2 = nullptr;
        uint32_t s2 = 0;
        GetExtraPart(&b2, &s2, lib, ExtraTable::ThreeParts, 2);
        if (b2 && s2 == 2) {
            const int32_t saved = LoadBE16(b2), threshold = t.Raw(828, 0, 1);
            static const uint32_t kBase[3] = {0, 24, 32};
            if (threshold >= saved && threshold < t.Raw(kFader[kind], info.channel, 0))
                specCueSetChannel(0, info.channel + kBase[kind], 0, 0);
        }
    }
    return 0;
}
uint32_t DynamicsKey(CElement* const* e, Info&, uint32_t m, uint32_t, uint32_t)
{
    DynamicsKeyCheck(Tq(e), m);
    return 0;
}
uint32_t EffectName(CElement* const* e, Info& info, uint32_t m, uint32_t, uint32_t argument)
{
    if (info.entry == 0xFFFF && argument == 0) return 0xFFFF;
    Tq t(e);
    for (uint32_t w = 0; w < 4; ++w) t.SetPlain(136, info.channel, w, t.Raw(403, 9, w), m);
    return 0;
}
uint32_t HeadAmpPostRecall(CElement* const* e, Info& info, uint32_t m, uint32_t, uint32_t argument)
{
    Tq t(e);
    if (info.entry == 0xFFFF && argument == 0) return 0;
    if (info.entry != 0) {
        uint32_t bits = 0;
        for (uint32_t c = 0; c < 6; ++c)
            if (t.Raw(174, c, 0) != t.Raw(220, c, 0)) bits |= 1u << c;
        PostHeadAmpUnitsDiffer(t, info.entry, bits, m);
    }
    t.Copy(220, 174, m);
    for (uint32_t u = 0; u < t.Channels(221); ++u)
        if (t.Raw(221, u, 0) == 2)
            for (uint32_t p = 5; p <= 12; ++p) {
                const int32_t d = t.Raw(175, u, p);
                if (d % 6 != 0) t.Put(175, u, p, d / 6 * 6 + 6, m);
            }
    if (CCollectionBase* lib = t.Library(10); lib && lib->GetExtraBuffer())
        for (uint32_t u = 0; u < t.Channels(175) && u < lib->GetExtraBufferSize(); ++u)
            t.SetPlain(175, u, 0, lib->GetExtraBuffer()[u], m);
    if (info.entry <= 1) {
        const uint32_t planes = t.Initialising() ? m : (t.Raw(384, 0, 45) ? 7883 : 8191);
        t.Put(26, 0, 1, info.entry + 1, planes);
    }
    return 0;
}
template <uint32_t Library>
uint32_t RackSlotName(CElement* const* e, Info& info, uint32_t, uint32_t, uint32_t)
{
    if (info.entry == 0xFFFF) return 0xFFFF;
    Tq t(e);
    TqRuleState* s = StateOf(e);
    if (!s) return 0;
    char name[17] = {};
    if (info.entry == 0) {
        if (s->rack.getRackSlotDefaultName) s->rack.getRackSlotDefaultName(s->rack.context, name, 17, info.channel / 2, info.channel & 1);
    } else {
        for (uint32_t w = 0; w < 4; ++w) StoreBE32(reinterpret_cast<uint8_t*>(name + 4 * w), uint32_t(t.Raw(403, Library, w)));
    }
    if (s->rack.setRackLibraryName) s->rack.setRackLibraryName(s->rack.context, name, 17, info.channel / 2, info.channel & 1, false);
    return 0;
}
void PortWordsFromBlock(const Tq& t, uint32_t element, uint32_t channels, const uint8_t* block, uint32_t size, uint32_t m)
{
    if (!block || size < 2 * 64 * channels) {
        memErrorHook(kPostRecallSource);
        return;
    }
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t p = 0; p < 64; ++p)
            if ((uint32_t(t.Raw(element, c, p)) >> 8 & 0xFF) == 0xF0) t.Put(element, c, p, LoadBE16(block + 2 * (64 * c + p)), m);
}
uint32_t NetworkSetup(CElement* const* e, Info&, uint32_t m, uint32_t, uint32_t)
{
    Tq t(e);
    UpdateNetworkPorts(StateOf(e));
    uint8_t* b = nullptr;
    uint32_t size = 0;
    GetExtraPart(&b, &size, t.Library(20), ExtraTable::OnePart, 0);
    PortWordsFromBlock(t, 218, 1, b, size, m);
    memRefreshReceiverInputs(e, m);
    for (uint32_t p = 0; p < t.Params(712); ++p) t.Put(712, 0, p, t.Raw(218, 0, p), m);
    return 0;
}
uint32_t NetworkCollection(CElement* const* e, Info&, uint32_t m, uint32_t, uint32_t)
{
    Tq t(e);
    const ExtraParts parts = GetFirstTwoParts(t.Collection(25), ExtraTable::ChannelParts);
    PortWordsFromBlock(t, 218, 1, parts.data[0], parts.size[0], m);
    PortWordsFromBlock(t, 219, 24, parts.data[1], parts.size[1], m);
    memRefreshReceiverInputs(e, m);
    return 0;
}
uint32_t CueRefresh(CElement* const* e, Info&, uint32_t, uint32_t, uint32_t)
{
    if (specCueOnRecall(uint8_t(Tq(e).Raw(180, 46, 0))) < 0) memErrorHook(kPostRecallSource);
    return 0;
}
uint32_t CueReset(CElement* const* e, Info&, uint32_t m, uint32_t, uint32_t)
{
    specCueReset();
    memUpdateMonitorSource(e, m);
    return 0;
}
template <uint32_t A, uint32_t B>
uint32_t ChangeCheck(CElement* const* e, Info& info, uint32_t m, uint32_t, uint32_t)
{
    if (info.entry != 0xFFFF || (m & 0x10)) return 0;
    Tq t(e);
    for (uint32_t id : {A, B})
        if (CElement* el = t.E(id); id && el && el->IsAnyChanged(2)) {
            t.SetPlain(574, 0, 0, 1, m);
            break;
        }
    return 0;
}
template <uint32_t Element, uint32_t Param>
uint32_t MarkRow(CElement* const* e, Info&, uint32_t, uint32_t, uint32_t)
{
    MarkAllChannels(Tq(e), Element, Param);
    return 0;
}
uint32_t MarkDynamics1(CElement* const* e, Info&, uint32_t, uint32_t, uint32_t)
{
    Tq t(e);
    MarkAllChannels(t, 61, 0);
    DynamicsKeyCheck(t, 18);
    return 0;
}
uint32_t MarkEffect(CElement* const* e, Info&, uint32_t, uint32_t, uint32_t)
{
    Tq t(e);
    for (uint32_t p = 0; p < 4; ++p) MarkAllChannels(t, 136, p);
    return 0;
}
void CopyAll(const Tq& t, uint32_t from, uint32_t to, uint32_t m)
{
    for (uint32_t p = 0; p < t.Params(to); ++p)
        for (uint32_t c = 0; c < t.Channels(to); ++c) t.SetPlain(to, c, p, t.Raw(from, c, p), m);
}
uint32_t Access38(CElement* const* e, Info&, uint32_t m, uint32_t, uint32_t)
{
    Tq t(e);
    if (t.Raw(446, 0, 0) != 1) return 0;
    for (uint32_t id = 447; id <= 465; ++id) {
        if (id == 459 || id == 460) continue;
        for (uint32_t c = 0; c < t.Channels(id); ++c) t.SetPlain(id, c, 1, t.Raw(id, c, 0), m);
    }
    CopyAll(t, 466, 467, m);
    CopyAll(t, 469, 470, m);
    return 0;
}
template <int32_t Level, uint32_t A, uint32_t AT, uint32_t B, uint32_t BT, uint32_t C, uint32_t CT>
uint32_t AccessCopy(CElement* const* e, Info&, uint32_t m, uint32_t, uint32_t)
{
    Tq t(e);
    if (t.Raw(446, 0, 0) != Level) return 0;
    CopyAll(t, A, AT, m);
    CopyAll(t, B, BT, m);
    if (C) CopyAll(t, C, CT, m);
    return 0;
}

// ---------------------------------------------------------------- post-store

uint32_t ScenePostStore(CElement* const* e, Info& info, uint32_t planes)
{
    Tq t(e);
    if (info.entry == 300 && t.Raw(415, 0, 11) == 1) t.SetPlain(415, 0, 11, 0, planes);
    if (info.entry == 0xFFFF) return 0;
    CCollectionBase* lib = t.Library(0);
    IMemLibrary* library = t.mem ? t.mem->GetLibrary(0) : nullptr;
    CCollectionBase* c39 = t.Collection(39);
    if (!lib || !library || !lib->GetExtraBuffer() || (c39 && lib->GetExtraBufferSize() < c39->GetDataSize())) return 0;
    uint8_t* record = nullptr;
    if (library->GetEntryRecordPointer(info.entry, &record) != kMemOk || !record) return 0;
    const uint8_t* area = lib->GetExtraBuffer();
    const uint32_t size = lib->GetExtraBufferSize();
    const int32_t model = t.Model() ? t.Model()->GetModelIndex() : -1;
    // The snapshot values go into the record together: most of them are
    // there already.
    std::vector<CCollectionBase::RecordValue> values;
    values.reserve(size);
    uint32_t cursor = 0;
    ForEachSnapshotValue(t, [&](uint32_t type, uint32_t id, uint32_t c, uint32_t p) {
        if (cursor >= size) return false;
        const uint8_t byte = area[cursor++];
        if (int32_t(type) != model) values.push_back({id, c, p, byte});
        return true;
    });
    lib->SetValuesInRecord(record, values.data(), values.size(), planes, 0);
    return 0;
}
uint32_t InputChannelPostStore(CElement* const* e, Info& info, uint32_t planes)
{
    Tq t(e);
    MemAddress gain, phantom, hpfOn, hpfFreq, compOn, compGain;
    const uint8_t ok = memResolvePortAddresses(e, uint32_t(t.Raw(148, info.channel, 0)), &gain, &phantom, &hpfOn,
                                               &hpfFreq, &compOn, &compGain);
    auto read = [&](const MemAddress& a, int32_t fallback) { return a.Complete() ? t.Val(a.element, a.channel, a.parameter) : fallback; };
    const int32_t vPhantom = read(phantom, 0), vGain = read(gain, 0), vHpf = read(hpfOn, 0);
    const int32_t vFreq = read(hpfFreq, t.Default(46, 0, 2));
    const bool extended = ok && compOn.Complete() && compGain.Complete();
    const int32_t e1 = extended ? read(compOn, 0) : 0, e2 = extended ? read(compGain, 0) : 0;
    if (info.entry == 0xFFFF) {
        if (!info.record) return 0;
        info.record[28] = uint8_t(vPhantom);
        info.record[29] = uint8_t(vGain);
        info.record[30] = uint8_t(vFreq);
        info.record[31] = uint8_t(vHpf);
        info.record[390] = extended;
        info.record[391] = uint8_t(e1);
        info.record[392] = uint8_t(e2);
        StoreBE32(info.record + 424, 0);
        uint32_t sum = 0;
        for (uint32_t i = 0; i + 4 <= 424; i += 4) sum += LoadBE32(info.record + i);
        StoreBE32(info.record + 424, ~sum);
        return 0;
    }
    CCollectionBase* lib = t.Library(3);
    IMemLibrary* library = t.mem->GetLibrary(3);
    uint8_t* record = nullptr;
    if (!lib || !library || library->GetEntryRecordPointer(info.entry, &record) != kMemOk || !record) return 0;
    const int32_t values[4] = {vPhantom, vGain, vFreq, vHpf};
    for (uint32_t p = 0; p < 4; ++p) lib->SetValueInRecord(record, 46, 0, p, values[p], planes, 0);
    lib->SetValueInRecord(record, 479, 0, 5, extended, planes, 0);
    lib->SetValueInRecord(record, 479, 0, 6, e1, planes, 0);
    lib->SetValueInRecord(record, 479, 0, 7, e2, planes, 0);
    return 0;
}
uint32_t PeqPostStore(CElement* const* e, Info& info, uint32_t planes)
{
    Tq t(e);
    CCollectionBase* lib = t.Library(22);
    IMemLibrary* library = t.mem ? t.mem->GetLibrary(22) : nullptr;
    uint8_t* record = info.record;
    if (info.entry != 0xFFFF && library) library->GetEntryRecordPointer(info.entry, &record);
    if (!lib || !record) {
        memErrorHook(kPostRecallSource);
        return 0;
    }
    for (uint32_t p = 3; p <= 44; ++p) lib->SetValueInRecord(record, 137, 0, p, t.StaticDefault(137, p), planes, 0);
    return 0;
}
uint32_t EmptyStore(CElement* const*, Info&, uint32_t) { return 0; }

}  // namespace

const RecallProc kPostRecallProcs[kPostRecallProcCount] = {
    Empty,                                  // 0
    ScenePostRecall,                        // 1
    InputChannelPostRecall,                 // 2
    OutputChannelPostRecall,                // 3
    Empty,                                  // 4
    DynamicsKey,                            // 5
    EffectName,                             // 6
    HeadAmpPostRecall,                      // 7
    RackSlotName<11>, RackSlotName<12>, RackSlotName<13>, RackSlotName<14>, RackSlotName<15>,
    RackSlotName<16>, RackSlotName<17>, RackSlotName<18>, RackSlotName<19>,  // 8-16
    NetworkSetup,                           // 17
    CueRefresh,                             // 18
    RackSlotName<23>, RackSlotName<24>, RackSlotName<25>,  // 19-21
    ChangeCheck<180, 181>,                  // 22
    ChangeCheck<211, 0>,                    // 23
    Empty,                                  // 24
    MarkRow<67, 2>, MarkRow<90, 2>, MarkRow<107, 2>, MarkRow<121, 2>,  // 25-28
    MarkDynamics1,                          // 29
    MarkRow<64, 0>, MarkRow<88, 0>, MarkRow<105, 0>, MarkRow<119, 0>,  // 30-33
    MarkEffect,                             // 34
    NetworkCollection,                      // 35
    CueReset,                               // 36
    CueRefresh,                             // 37
    Access38,                               // 38
    AccessCopy<0, 509, 180, 510, 181, 0, 0>,        // 39
    AccessCopy<1, 511, 180, 512, 181, 0, 0>,        // 40
    AccessCopy<0, 513, 211, 562, 213, 515, 214>,    // 41
    AccessCopy<1, 514, 211, 563, 213, 516, 214>,    // 42
    Empty, Empty, Empty,                    // 43-45
    CueRefresh,                             // 46
};

const StoreProc kPostStoreProcs[kPostStoreProcCount] = {EmptyStore, ScenePostStore, InputChannelPostStore, PeqPostStore};

}  // namespace vega::tq
