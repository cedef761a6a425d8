// The scene recall of the TQ memory (a pre-recall proc). It decides cell by cell
// which values the recall may overwrite: it releases every rule's sections,
// protects all when focus is on, releases what the scene's focus selects and
// protects what the recall-safe setup selects, then keeps pairs consistent.
// The decision lives in the elements' safe bits; the record writer's protect
// filter keeps a protected cell's current value.
#include <vector>

#include "DefaultProcs.h"
#include "TqAccess.h"
#include "TqRecallRules.h"
#include "TqSoloCue.h"

namespace vega::tq {
using namespace detail;
namespace detail {

// Value of the source of the recall: the stored entry or the record handed in.
int32_t SourceValue(const Tq& t, const RecordProcInfo& info, uint32_t element, uint32_t ch, uint32_t p)
{
    int32_t v = t.Raw(element, ch, p);
    if (info.entry != 0xFFFF) {
        if (IMemLibrary* lib = t.mem->GetLibrary(0)) lib->GetEntryValueAt(info.entry, element, p, ch, &v);
    } else if (info.record) {
        if (CCollectionBase* lib = t.Library(0)) lib->GetValueInRecord(info.record, element, ch, p, &v);
    }
    return v;
}

}  // namespace detail

namespace {

// The stage-box port rows (178, four per slot) of every rack slot that a
// mounted plug-in covers, when its master slot's element 254 says so, keep
// their values through any recall of a scene.
void ProtectRackSlotPorts(const Tq& t)
{
    TqRuleState* state = StateOf(t.mem);
    CElement* stage = t.E(178);
    if (!state || !state->rack.getRackMasterSlot || !stage || stage->GetArea() != kAreaCurrent || t.Params(254) != 8)
        return;
    for (uint32_t i = 0; i < 8; ++i) {
        uint8_t master = 255;
        state->rack.getRackMasterSlot(state->rack.context, i, &master);
        if (master >= 8 || t.Raw(254, 0, master) != 0) continue;  // 255: no plug-in covers the slot
        for (uint32_t row = 4 * i; row < 4 * i + 4 && row < stage->GetChannelCount(); ++row)
            for (uint32_t p = 0; p < stage->GetParamCount(); ++p) stage->SetSafe(row, p, true);
    }
}

// Pair consistency.
void Equalise(const Tq& t, uint32_t element, uint32_t c, uint32_t first, uint32_t last, bool zero)
{
    CElement* e = t.E(element);
    if (!e || e->GetArea() != kAreaCurrent || c + 1 >= e->GetChannelCount()) return;
    last = std::min(last, e->GetParamCount() - 1);
    for (uint32_t p = first; p <= last; ++p) {
        if (e->IsSafe(c, p) == e->IsSafe(c + 1, p)) continue;
        e->SetSafe(c, p, true);
        e->SetSafe(c + 1, p, true);
        if (zero) {
            e->WriteRawValue(c, p, 0, 0);
            e->WriteRawValue(c + 1, p, 0, 0);
        }
    }
}
// A channel whose sends to the mixes take its pan (element 73 parameter 2
// left at 1 by the recall) keeps or recalls its twelve to-mix pans (74) with
// its pan (54 parameter 1); so do both channels of a pair joined in pan
// when either of them takes its pan to the mixes.
void ToMixPansFollowPan(const Tq& t, const RecordProcInfo& info, uint32_t c, bool panJoined)
{
    CElement *pan = t.E(54), *sends = t.E(73), *toMix = t.E(74);
    for (CElement* e : {pan, sends, toMix})
        if (!e || e->GetArea() != kAreaCurrent || c + 1 >= e->GetChannelCount()) return;
    if (pan->GetParamCount() < 2 || sends->GetParamCount() < 3) return;
    auto joined = [&](uint32_t ch) {
        const int32_t left = sends->IsSafe(ch, 2) ? t.Raw(73, ch, 2) : SourceValue(t, info, 73, ch, 2);
        return left == 1;
    };
    const bool toMixJoined[2] = {joined(c), joined(c + 1)};
    for (uint32_t k = 0; k < 2; ++k) {
        if (!toMixJoined[k] && !(panJoined && toMixJoined[k ^ 1u])) continue;
        const uint32_t ch = c + k;
        const bool kept = pan->IsSafe(ch, 1);
        for (uint32_t p = 0; p < 12 && p < toMix->GetParamCount(); ++p) toMix->SetSafe(ch, p, kept);
    }
}

struct EqRow {
    uint16_t element, first, last;
    bool always;
};
void PairConsistency(const Tq& t, const RecordProcInfo& info)
{
    static const EqRow kInput[17] = {{65, 0, 0, false}, {66, 0, 1, false}, {67, 0, 22, false}, {49, 0, 2, false},
                                     {55, 0, 0, false}, {73, 0, 74, false}, {44, 0, 0, true},  {45, 0, 1, true},
                                     {68, 1, 2, true},  {48, 0, 1, false}, {50, 0, 1, false}, {51, 0, 1, false},
                                     {53, 0, 0, false}, {69, 0, 7, false}, {70, 0, 15, false}, {71, 0, 0, false},
                                     {862, 0, 2, false}};
    CElement* pan = t.E(54);
    for (uint32_t c = 0; c + 1 < 88; c += 2) {
        bool panJoined = false;
        if (pan && pan->GetArea() == kAreaCurrent && pan->IsSafe(c, 0) != pan->IsSafe(c + 1, 0)) {
            const uint32_t d = pan->IsSafe(c, 0) ? c + 1 : c;  // the unprotected side
            const uint32_t other = d ^ 1u;
            const int32_t src = SourceValue(t, info, 54, d, 0), cur = t.Raw(54, d, 0);
            if (src == cur && src == 3) {
                for (uint32_t ch : {c, c + 1})
                    for (uint32_t p : {0u, 1u}) pan->SetSafe(ch, p, true);
                panJoined = true;
            } else if (src == cur) {
                pan->WriteRawValue(other, 0, src, 0);
            } else if (src != 3 && cur != 3) {
                pan->SetSafe(other, 0, false);
            } else {
                pan->SetSafe(d, 0, true);
                pan->SetSafe(d, 1, true);
            }
        }
        ToMixPansFollowPan(t, info, c, panJoined);
        const bool paired = t.Raw(44, c, 0) != 0;
        for (const EqRow& row : kInput)
            if (row.always || paired) Equalise(t, row.element, c, row.first, row.last, false);
        Equalise(t, 59, c, 0, 0, true);
        Equalise(t, 62, c, 0, 0, true);
        if (CElement* att = t.E(58); att && att->GetArea() == kAreaCurrent && att->IsSafe(c, 0) != att->IsSafe(c + 1, 0)) {
            const uint32_t prot = att->IsSafe(c, 0) ? c : c + 1;
            att->WriteRawValue(prot, 0, SourceValue(t, info, 58, prot ^ 1u, 0), 0);
        }
    }
    static const EqRow kMix[] = {{89, 0, 0, false}, {90, 0, 22, false}, {80, 0, 2, false}, {84, 0, 0, false},
                                 {91, 0, 0, false}, {77, 0, 0, false},  {79, 0, 1, false}, {81, 0, 1, false},
                                 {82, 0, 0, false}, {83, 0, 0, false},  {93, 0, 2, false}, {95, 0, 7, false},
                                 {96, 0, 15, false}, {863, 0, 2, false}, {38, 0, 1, true},  {39, 0, 0, true}};
    for (uint32_t j = 0; j + 1 < 24; j += 2) {
        const bool paired = t.Raw(38, j, 0) != 0;
        for (const EqRow& row : kMix)
            if (row.always || paired) Equalise(t, row.element, j, row.first, row.last, false);
        if (paired) {
            for (uint32_t m = 0; m < 8; ++m) {
                Equalise(t, 91, j, 3 + 3 * m, 3 + 3 * m, false);
                Equalise(t, 91, j, 4 + 3 * m, 4 + 3 * m, false);
            }
            if (CElement* s = t.E(73))
                for (uint32_t in = 0; in < 88 && s->GetArea() == kAreaCurrent; ++in)
                    for (uint32_t k = 0; k < 3; ++k) {
                        const uint32_t a = 3 + 3 * j + k, b = a + 3;
                        if (b < s->GetParamCount() && s->IsSafe(in, a) != s->IsSafe(in, b)) {
                            s->SetSafe(in, a, true);
                            s->SetSafe(in, b, true);
                        }
                    }
        }
        Equalise(t, 86, j, 0, 0, true);
    }
    if (CElement* bt = t.E(39); bt && bt->GetArea() == kAreaCurrent) {
        const int32_t size = SourceValue(t, info, 33, 0, 0);
        const uint32_t count = size == 1 ? 4 : size == 2 ? 6 : size == 3 ? 8 : 0;
        const uint32_t start = t.Raw(306, 0, 0) ? 8 : 0;
        for (uint32_t b = start; b < start + count && b < bt->GetChannelCount(); ++b) bt->SetSafe(b, 0, false);
    }
    static const EqRow kMatrix[] = {{106, 0, 0, false}, {107, 0, 22, false}, {97, 0, 2, false}, {101, 0, 0, false},
                                    {98, 0, 1, false},  {99, 0, 0, false},   {100, 0, 0, false}, {108, 0, 7, false},
                                    {109, 0, 15, false}, {864, 0, 2, false}, {41, 0, 0, true}};
    for (uint32_t j = 0; j + 1 < 8; j += 2) {
        const bool paired = t.Raw(41, j, 0) != 0;
        for (const EqRow& row : kMatrix)
            if (row.always || paired) Equalise(t, row.element, j, row.first, row.last, false);
        Equalise(t, 103, j, 0, 0, true);
    }
    static const EqRow kStereo[] = {{120, 0, 0, false}, {121, 0, 22, false}, {111, 0, 2, false}, {115, 0, 0, false},
                                    {122, 0, 0, false}, {112, 0, 1, false},  {113, 0, 0, false}, {114, 0, 0, false},
                                    {124, 0, 7, false}, {125, 0, 15, false}, {865, 0, 2, false}, {110, 0, 0, true}};
    {
        const bool paired = t.Raw(110, 0, 0) != 0;
        for (const EqRow& row : kStereo)
            if (row.always || paired) Equalise(t, row.element, 0, row.first, row.last, false);
        if (paired)
            for (uint32_t m = 0; m < 8; ++m) {
                Equalise(t, 122, 0, 3 + 3 * m, 3 + 3 * m, false);
                Equalise(t, 122, 0, 4 + 3 * m, 4 + 3 * m, false);
            }
        Equalise(t, 117, 0, 0, 0, true);
    }
    for (uint32_t id : {134u, 135u}) {
        CElement* g = t.E(id);
        if (!g || g->GetArea() != kAreaCurrent) continue;
        for (uint32_t s = 0; s + 1 < g->GetChannelCount(); s += 2) Equalise(t, id, s, 1, 1, true);
        for (uint32_t s = 0; s < g->GetChannelCount() && g->GetParamCount() > 40; ++s)
            if (g->IsSafe(s, 9) != g->IsSafe(s, 40)) {
                g->WriteRawValue(s, 2, 0, 0);
                g->SetSafe(s, 2, true);
            }
    }
    ProtectRackSlotPorts(t);
}

void CopyBlock(uint8_t* block, uint32_t size, uint32_t value4)
{
    if (block && size >= 4) StoreBE32(block, value4);
}

// Blocks 0-4 of the scene list's extra buffer keep the faders of the five
// strip kinds (inputs, mixes, matrices, stereo outputs, DCAs) as they are
// before the recall, 16 bits per channel: the fader-start cue of the
// post-recall compares them with the recalled faders. Of the scene list's
// seventeen extra blocks these five are the only ones bound to an element
// whose values are saved here; blocks 6, 7 and 8 are filled by the recall's
// own steps (mixer mode, DCA mutes, stage-box ports), and no element is
// known for the others, so they are left as they are.
void SaveFadersBeforeRecall(const Tq& t, CCollectionBase* scene)
{
    for (uint32_t kind = 0; kind < 5; ++kind) {
        uint32_t fader = 0;
        StripKindElements(&fader, nullptr, nullptr, kind);
        uint8_t* block = nullptr;
        uint32_t size = 0;
        GetExtraPart(&block, &size, scene, ExtraTable::Scene, kind);
        const uint32_t channels = t.Channels(fader);
        if (!block || size < 2 * channels) {
            memErrorHook(kPreRecallSource);
            continue;
        }
        for (uint32_t ch = 0; ch < channels; ++ch) StoreBE16(block + 2 * ch, uint16_t(t.Raw(fader, ch, 0)));
    }
}

}  // namespace

namespace detail {

uint32_t SceneRecall(CElement* const* e, RecordProcInfo& info, uint32_t planes, uint32_t undoing, uint32_t withData)
{
    Tq t(e);
    TqRuleState* state = StateOf(e);
    if (state) state->recallSource = info.entry;
    if (!t.mem || t.Initialising()) return 0;
    CCollectionBase* scene = t.Library(0);
    if (info.entry != 0xFFFF && undoing == 0 && t.Raw(336, 0, 0) != 0) {
        static const uint32_t kRows[5][3] = {{331, 55, 498}, {332, 84, 499}, {333, 101, 500}, {334, 115, 501}, {335, 128, 502}};
        for (auto& row : kRows)
            for (uint32_t c = 0; c < t.Channels(row[0]); ++c)
                if (t.Raw(row[0], c, 0) == 1) t.Put(row[2], c, 0, t.Raw(row[1], c, 0), 0);
    }
    uint8_t* block = nullptr;
    uint32_t size = 0;
    GetExtraPart(&block, &size, scene, ExtraTable::Scene, 6);
    CopyBlock(block, size, uint32_t(t.Raw(812, 0, 0)));
    if (state && state->recallAll) {
        // A recall for conversion: every cell of the scene is recalled. The
        // faders are kept all the same: the post-recall's cue reads them.
        ReleaseEverything(t);
        if (scene) scene->SetRecallFilter(kRecallFilters[1]);
        SaveFadersBeforeRecall(t, scene);
        return 0;
    }
    if (withData) {
        static const uint16_t kFocus[37] = {4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,
                                            17,  18,  19,  21,  20,  728, 729, 760, 803, 804, 805, 806, 807,
                                            44,  110, 33,  848, 849, 867, 868, 869, 870, 871, 872};
        if (info.entry != 0xFFFF)
            for (uint16_t id : kFocus)
                for (uint32_t p = 0; p < t.Params(id); ++p)
                    for (uint32_t c = 0; c < t.Channels(id); ++c) t.Put(id, c, p, SourceValue(t, info, id, c, p), planes);
        ReleaseAllRules(t);
        const bool focus = t.Raw(4, 0, 0) != 0;
        for (uint32_t pair = 0; pair < 16; ++pair) {
            const bool keep = t.Raw(873, pair, 0) != 0 || (focus && t.Raw(867, pair, 0) == 0);
            if (keep) continue;
            const bool mixes = pair < 12;
            const uint32_t a = mixes ? 2 * pair : 2 * (pair - 12);
            static const uint32_t kMixConfig[3] = {38, 39, 40}, kMatrixConfig[3] = {41, 42, 43};
            for (uint32_t ch : {a, a + 1})
                for (uint32_t id : mixes ? kMixConfig : kMatrixConfig)
                    for (uint32_t p = 0; p < t.Params(id); ++p)
                        if (CElement* w = t.Writer()) w->SetElementValue(id, ch, p, SourceValue(t, info, id, ch, p), planes);
        }
        for (uint32_t id : {38u, 39u, 40u, 41u, 42u, 43u}) ApplyRow(t, {int16_t(id), -1, -1}, -1, true);
        if ((!focus || t.Raw(868, 0, 0) != 0) && t.Raw(874, 0, 0) == 0)
            for (uint32_t id : {812u, 813u})
                if (CElement* w = t.Writer()) w->SetElementValue(id, 0, 0, SourceValue(t, info, id, 0, 0), planes);
        ApplyRow(t, {812, -1, -1}, -1, true);
        ApplyRow(t, {813, -1, -1}, -1, true);
        if (focus) {
            ProtectAllRules(t);
            for (const Rule& r : Rules())
                if (r.focus) RunRule(t, r, true, info, planes);
        }
        for (const Rule& r : Rules())
            if (r.safe) RunRule(t, r, false, info, planes);
        PairConsistency(t, info);
    } else {
        ReleaseAllRules(t);
        ProtectRackSlotPorts(t);
    }
    if (info.entry == 0xFFFF) {
        const int32_t v = t.Raw(446, 0, 0);
        const int32_t word = v == 1 ? t.Raw(462, 0, 0) : (v == 2 || v == 3) ? t.Raw(462, 0, 1) : 8;
        if (!(word & 8)) {
            ReleaseAllRules(t);
            ApplyRow(t, {173, 1, 2}, 0, true);
            if (scene) scene->SetRecallFilter(kRecallFilters[1]);
        }
        uint8_t* b8 = nullptr;
        uint32_t s8 = 0;
        GetExtraPart(&b8, &s8, scene, ExtraTable::Scene, 8);
        const uint32_t chans = t.Channels(178), params = t.Params(178);
        if (b8 && s8 >= chans * params)
            for (uint32_t c = 0; c < chans; ++c)
                for (uint32_t p = 0; p < params; ++p) b8[c * params + p] = uint8_t(t.Raw(178, c, p));
    } else {
        ApplyRow(t, {37, 0, 0}, -1, true);
        ApplyRow(t, {173, 0, 2}, -1, true);
        ApplyRow(t, {174, 2, 2}, -1, true);
    }
    ApplyRow(t, {173, 3, 4}, 0, true);
    SaveFadersBeforeRecall(t, scene);
    uint8_t* b7 = nullptr;
    uint32_t s7 = 0;
    GetExtraPart(&b7, &s7, scene, ExtraTable::Scene, 7);
    if (b7 && s7 > 16 && info.entry != 0xFFFF) {
        uint8_t list[17];
        std::fill(std::begin(list), std::end(list), 255);
        uint32_t n = 0;
        for (uint32_t d = 0; d < 16 && n < 16; ++d)
            if (t.Raw(126, d, 0) != 0 && SourceValue(t, info, 126, d, 0) == 0) list[n++] = uint8_t(d);
        std::memcpy(b7, list, std::min<uint32_t>(17, s7));
        memClearSelectedStrips(e, list, 17, planes);
    }
    return 0;
}

}  // namespace detail
}  // namespace vega::tq
