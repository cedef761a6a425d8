// The JN8S minimum/maximum procedures and the post-initialisation
// procedures run at the end of Init and ClearAll.
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"

namespace jn8s {

namespace {

int32_t Same(CElement* const* el, const LimitQuery& q, uint32_t prm) { return Raw(el, q.elementId, q.channel, prm); }

int32_t SurroundPosition(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    const int32_t b = Same(el, q, 2);
    if (!upper) return b == 3 ? 2 : b == 4 ? 1 : 0;
    return (b == 0 || b == 3) ? 4 : b == 4 ? 1 : 0;
}
int32_t SurroundLink(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    return upper && Same(el, q, 5) == 0 ? 1 : 0;
}
template <uint32_t kMask>
int32_t UndoEntryLimit(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    return memGetLibraryLimit(el, kMask, q.channel, upper != 0);
}
int32_t VariantWord(CElement* const* el, const LimitQuery& q, uint32_t)
{
    return q.channel == 0 ? 551 : el[q.elementId]->GetStaticDefault(q.parameter);
}
int32_t DateTime(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    if (!upper) return 0;
    switch (q.channel) {
    case 0: return 255;
    case 1: return 11;
    case 2: {
        static constexpr int32_t kDays[12] = {30, 27, 30, 29, 30, 29, 30, 30, 29, 30, 29, 30};
        const int32_t year = Raw(el, q.elementId, 0, 0) + 2000;
        const int32_t month = Raw(el, q.elementId, 1, 0);
        if (month < 0 || month > 11) return 30;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return month == 1 && leap ? 28 : kDays[month];
    }
    case 3: return 23;
    case 4:
    case 5: return 59;
    default: return 0;
    }
}
int32_t DynamicsShape(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    const int32_t t = Same(el, q, 1);
    const uint32_t p = q.parameter;
    if (!upper) {
        if (p == 12 && t == 6) return 72;
        if (p == 16 && t != 0) return -540;
        return q.staticLimit;
    }
    if (p == 12 && t == 6) return 116;
    if (p == 13 && (t == 4 || t == 5)) return 14;
    if (p == 15 && (t == 2 || t == 3 || t == 6)) return 5;
    return q.staticLimit;
}
int32_t DynamicsType(CElement* const*, const LimitQuery&, uint32_t upper) { return upper ? 3 : 0; }
int32_t EffectParameter(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    if (!upper) return 0;
    const EffectLimits& limits = MemoryOf(el).GetEffectLimits();
    const int32_t type = Same(el, q, 10);
    if (!limits.rows || type < 0 || uint32_t(type) >= limits.rowCount || q.parameter < 11 || q.parameter > 42)
        return q.staticLimit;
    const int32_t v = limits.rows[32 * uint32_t(type) + (q.parameter - 11)];
    // Rows the console does not list keep the parameter's own maximum.
    return v == kUnknownEffectLimit ? q.staticLimit : v;
}
int32_t AccessChannel(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    if (!upper) return 0;
    switch (q.channel) {
    case 0:
    case 1: return int32_t(el[176]->GetChannelCount());
    case 2: return int32_t(el[179]->GetChannelCount());
    case 3: return int32_t(el[181]->GetChannelCount());
    default: return 0;
    }
}
int32_t PortMode(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    if (!upper) return q.staticLimit;
    const int32_t mode = Same(el, q, 0);
    if (q.parameter == 1) return mode == 1 ? 12 : mode == 2 ? q.staticLimit : mode == 3 ? 1 : 0;
    if (q.parameter == 2) return mode == 1 ? 12 : 0;
    return q.staticLimit;
}

// Limits of element 206 parameters 0 (procedure 12) and 1 (procedure 13).
int32_t SlotFormat(CElement* const* el, const LimitQuery& q, uint32_t upper, bool second)
{
    const int32_t w = Raw(el, 205, 0, 0);
    const int32_t v = Raw(el, 341, q.channel, 0);
    const bool match = w >= 9 && uint32_t((w - 9) / 8) == q.channel;
    int32_t lo = 0, hi = 2;
    switch (v) {
    case 0: case 1: case 2: case 5: case 14: case 15: lo = 1; break;
    case 3: lo = second ? 2 : 0; break;
    case 4: case 6: lo = second ? 0 : 2; break;
    case 10: hi = second ? 2 : 0; break;
    case 11: hi = second ? 0 : 2; break;
    case 12: case 13: case 18: hi = 1; break;
    case 16: case 17: lo = (!second && match) ? 0 : 1; break;
    case 19: lo = match ? 0 : 1; hi = 1; break;
    default: break;
    }
    return upper ? hi : lo;
}
int32_t SlotFormat0(CElement* const* el, const LimitQuery& q, uint32_t upper) { return SlotFormat(el, q, upper, false); }
int32_t SlotFormat1(CElement* const* el, const LimitQuery& q, uint32_t upper) { return SlotFormat(el, q, upper, true); }

int32_t MonitorSource(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    static constexpr int32_t kMax[12] = {0, 10, 1, 97, 97, 97, 5, 99, 99, 0, 0, 0};
    if (!upper) return q.staticLimit;
    const int32_t k = Same(el, q, 1);
    return (k >= 0 && k <= 11) ? kMax[k] : 0;
}
int32_t LibraryEntry(CElement* const*, const LimitQuery& q, uint32_t upper)
{
    switch (q.channel) {
    case 0: return upper ? 300 : 0;
    case 1: case 2: case 10: return upper ? 1 : 0;
    case 3: case 4: case 8: return upper ? 199 : 0;
    case 5: case 6: case 7: case 9: return upper ? 199 : 1;
    default: return 0;
    }
}
int32_t RecordVariant(CElement* const*, const LimitQuery& q, uint32_t upper)
{
    if (!upper) return 0;
    return (q.channel == 4 || q.channel == 6) ? 2 : q.channel == 7 ? 4 : 0;
}
int32_t Talkback(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    const bool on = Raw(el, 184, 0, 0) != 0;
    const bool own = q.parameter == 0 || q.parameter == 1 || q.parameter == 3;
    if (!upper) return on && own ? 0 : q.staticLimit;
    if (!on) return q.staticLimit;
    return q.parameter == 3 ? 74 : (q.parameter <= 1 ? 99 : q.staticLimit);
}
int32_t LevelSetting(CElement* const*, const LimitQuery& q, uint32_t upper)
{
    if (!upper) return q.staticLimit;
    if (q.channel > 7) return q.staticLimit;
    return q.channel == 2 ? 7 : q.channel == 6 ? 3 : q.channel == 7 ? 1 : 2;
}
int32_t LevelSwitch(CElement* const*, const LimitQuery& q, uint32_t upper)
{
    return upper && q.channel != 22 ? 1 : 0;
}
int32_t RecallUndoChannel(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    if (!upper) return 0;
    CLibraryBase* lib = q.channel <= 10 ? MemoryOf(el).GetLibrary(q.channel) : nullptr;
    if (!lib || !(lib->GetUndoKinds() & 2)) return 0;
    const int32_t variant = Raw(el, kStatusElement, q.channel, 8);
    auto channels = [&](uint32_t id) { return int32_t(el[id]->GetChannelCount()); };
    switch (q.channel) {
    case 3: case 5: return channels(50);
    case 4: case 6: return variant == 0 ? channels(77) : variant == 1 ? channels(94) : variant == 2 ? channels(108) : 0;
    case 7:
        switch (variant) {
        case 0: case 1: return channels(50);
        case 2: return channels(77);
        case 3: return channels(94);
        case 4: return channels(108);
        default: return 0;
        }
    case 8: return channels(126);
    case 9: return channels(127);
    default: return 0;
    }
}
int32_t RecallUndoVariant(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    if (!upper) return 0;
    CLibraryBase* lib = q.channel <= 10 ? MemoryOf(el).GetLibrary(q.channel) : nullptr;
    if (!lib || !(lib->GetUndoKinds() & 2)) return 0;
    return (q.channel == 4 || q.channel == 6) ? 2 : q.channel == 7 ? 4 : 0;
}
int32_t TimeCode(CElement* const* el, const LimitQuery&, uint32_t upper)
{
    static constexpr int32_t kFrames[6] = {30, 30, 29, 29, 25, 24};
    if (!upper) return 0;
    const int32_t k = Raw(el, 253, 0, 5);
    // A frame-rate index past the six the console knows gives the widest limit.
    return 0x173B3AFF + kFrames[(k >= 0 && k <= 5) ? k : 0];
}
int32_t Selector(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    struct Row {
        int32_t a;
        int32_t b;
    };
    static constexpr Row kRows[23] = {{0, 0}, {4, 300}, {1, -1}, {1, -1}, {0, 0}, {4, -1}, {3, 0}, {4, 0},
                                      {7, 0}, {0, 0},   {0, 0},  {1, -1}, {1, 0}, {0, 0}, {7, 0}, {0, 0},
                                      {0, 0}, {26, 0},  {9, 8},  {0, 0},  {1, 1}, {2, 0}, {1, 0}};
    const int32_t b = Same(el, q, 0);
    const int32_t t = Same(el, q, 1);
    if (!upper) return (b == 5 && t == 2 && q.parameter == 2) ? 1 : 0;
    if (b < 0 || b > 22) return 0;
    const Row& row = kRows[b];
    if (q.parameter == 1) return row.a;
    switch (b) {
    case 1: return t == 2 ? row.b : 0;
    case 2: return t == 0 ? 1 : t == 1 ? row.b : 0;
    case 3: return t == 1 ? row.b : 0;
    case 5: return t == 1 ? row.b : t == 2 ? 8 : 0;
    case 11: return t == 0 ? row.b : 0;
    case 18: {
        static constexpr int32_t kT[10] = {0, 6, 0, 6, 5, 8, 1, 2, 2, 0};
        if (t == 1) return 7;
        return (t >= 0 && t <= 9) ? kT[t] : 0;
    }
    default: return row.b;
    }
}

// ---- post-initialisation procedures ----

void CopyElement(CElement* const* el, uint32_t from, uint32_t to)
{
    CElement* b = el[to];
    for (uint32_t p = 0; p < b->GetParamCount(); ++p)
        for (uint32_t c = 0; c < b->GetChannelCount(); ++c) SetEl(el, to, c, p, Raw(el, from, c, p), 11);
}
void Set11(CElement* const* el, uint32_t id, uint32_t ch, uint32_t prm, int32_t v) { el[id]->SetValue(ch, prm, v, 11, 0); }

void Pi0(CElement* const* el) { Set11(el, 159, 0, 0, 1); }
void Pi1(CElement* const* el)
{
    for (uint32_t c = 0; c < el[160]->GetChannelCount(); ++c)
        for (uint32_t p = 0; p < 2; ++p) Set11(el, 160, c, p, Raw(el, 182, c, p));
    for (uint32_t c = 0; c < el[161]->GetChannelCount(); ++c) Set11(el, 161, c, 0, Raw(el, 183, c, 0));
}
template <uint32_t kOn, uint32_t kSummary>
void OnSummary(CElement* const* el)
{
    for (uint32_t c = 0; c < el[kSummary]->GetChannelCount(); ++c)
        SetEl(el, kSummary, c, 0, memIsChannelOn(el, kOn, c) ? 1 : 0, 11);
}
void Nothing(CElement* const*) {}
void Pi6(CElement* const* el)
{
    if (Raw(el, 306, 0, 43) == 0) SetEl(el, 306, 0, 0, 0, 11);
}
void Pi7(CElement* const* el)
{
    for (uint32_t c = 0; c < el[kStatusElement]->GetChannelCount(); ++c)
        Set11(el, kStatusElement, c, 0, Raw(el, kStatusElement, c, 1));
}
template <uint32_t kFrom, uint32_t kTo>
void Copy(CElement* const* el)
{
    CopyElement(el, kFrom, kTo);
}
void Pi10(CElement* const* el)
{
    for (uint32_t c : {65u, 66u, 67u}) el[294]->SetValue(c, 0, 0, 3, 0);
}
void Pi11(CElement* const* el)
{
    for (uint32_t c = 0; c < el[436]->GetChannelCount(); ++c) Set11(el, 436, c, 0, 0);
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t source = k == 0 ? 43 : 72;
        for (uint32_t c = 0; c < el[source]->GetChannelCount(); ++c)
            if (Raw(el, source, c, 0) != 0) {
                Set11(el, 436, k, 0, 1);
                break;
            }
    }
}
void Pi14(CElement* const* el) { SetEl(el, 327, 0, 2, 551, 0); }
void Pi15(CElement* const* el)
{
    for (uint32_t c = 11; c < el[324]->GetChannelCount(); ++c)
        for (uint32_t p = 0; p < 4; ++p) Set11(el, 324, c, p, 0x20202020);
}
void Pi16(CElement* const* el)
{
    static constexpr uint32_t kRows[7][2] = {{0, 4}, {10, 1}, {11, 3}, {35, 1}, {3, 1}, {33, 2}, {34, 1}};
    for (const auto& r : kRows) Set11(el, 325, r[0], 0, int32_t(r[1]));
}
void Pi19(CElement* const* el) { el[437]->MarkChangedChecked(0, 0, 11); }
template <uint32_t kCounter>
void CountUses(CElement* const* el, std::initializer_list<uint32_t> sources)
{
    CElement* counter = el[kCounter];
    for (uint32_t c = 0; c < counter->GetChannelCount(); ++c) SetEl(el, kCounter, c, 0, 0, 11);
    for (uint32_t s : sources)
        for (uint32_t p = 0; p < el[s]->GetParamCount(); ++p)
            for (uint32_t c = 0; c < el[s]->GetChannelCount(); ++c) {
                const int32_t v = Raw(el, s, c, p);
                if (v < 0 || uint32_t(v) >= counter->GetChannelCount()) continue;
                SetEl(el, kCounter, uint32_t(v), 0, counter->GetRawValue(uint32_t(v), 0) + 1, 11);
            }
}
void Pi20(CElement* const* el) { CountUses<432>(el, {138, 139}); }
void Pi21(CElement* const* el) { CountUses<433>(el, {149, 150, 151, 152}); }
void Pi23(CElement* const* el)
{
    if (Raw(el, 254, 0, 4) != 0) Set11(el, 254, 0, 2, 0);
}
void Pi24(CElement* const* el)
{
    SetEl(el, 408, 0, 0, 0x47756573, kAllPlanes);
    SetEl(el, 408, 0, 1, 0x74000000, kAllPlanes);
}

}  // namespace

const MinMaxProc kMinMaxProcs[26] = {
    nullptr,         SurroundPosition, SurroundLink,     UndoEntryLimit<4>, VariantWord,   DateTime,
    DynamicsShape,   DynamicsType,     UndoEntryLimit<8>, EffectParameter,  AccessChannel, PortMode,
    SlotFormat0,     SlotFormat1,      MonitorSource,    LibraryEntry,      RecordVariant, Talkback,
    LevelSetting,    LevelSwitch,      RecallUndoChannel, UndoEntryLimit<2>, RecallUndoVariant, UndoEntryLimit<1>,
    TimeCode,        Selector,
};

const ElementProc kPostInitProcs[25] = {
    Pi0,  Pi1,  OnSummary<92, 430>, OnSummary<75, 429>, OnSummary<106, 431>, Nothing, Pi6,  Pi7,  Nothing,
    Copy<121, 426>, Pi10, Pi11, Copy<50, 422>, Copy<49, 427>, Pi14, Pi15, Pi16, Copy<94, 424>, Copy<77, 423>,
    Pi19, Pi20, Pi21, Copy<108, 425>, Pi23, Pi24,
};

MemStatus memRunPostInitProcs(CElement* const* el)
{
    CElement* status = el[kStatusElement];
    bool edited[11];
    for (uint32_t c = 0; c < 11; ++c) edited[c] = status->GetValueNoLock(c, 2, false) != 0;
    const MemModelTable& model = MemoryOf(el).Model();
    for (uint32_t i = 0; i < model.postInitCount; ++i)
        if (model.postInitProcs[i]) model.postInitProcs[i](el);
    MemStatus s = kOk;
    for (uint32_t c = 0; c < 11; ++c) s = status->SetValue(c, 2, edited[c] ? 1 : 0, kAllPlanes, 0);
    return s;
}

}  // namespace jn8s
