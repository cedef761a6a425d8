#include "MemoryProcs.h"

#include "ExceptionProcs.h"

#include "CollectionBase.h"

#include "Element.h"
#include "LibraryBase.h"
#include "MixerMemory.h"
#include "RecordChecksum.h"

namespace kx3b {

namespace {

int32_t G(ElementTable e, uint32_t element, uint32_t channel, uint32_t word)
{
    const CElement* x = e[element];
    if (x == nullptr || channel >= x->ChannelCount() || word >= x->ParamCount())
        return 0;
    return x->GetValue(channel, word, CElement::kAutomatic);
}

bool FocusOn(ElementTable e) { return G(e, 5, 0, 0) == 1; }
bool FocusSense(ElementTable e) { return G(e, 5, 0, 1) != 0; }

bool SceneRecallInProgress(ElementTable e)
{
    if (e[0]->IsAlternateActive())
        return false;
    const CLibraryBase* scenes = e[0]->Memory()->Library(0);
    uint32_t entry = 0;
    return scenes != nullptr && scenes->ReadRecallState(&entry);
}

struct GroupRow {
    uint32_t safe, focus;
    bool allow;
};
constexpr GroupRow kRuleRows[10] = {{0, 0, false},     {251, 6, true},   {252, 7, true},  {253, 8, true},
                                    {254, 9, true},    {255, 10, false}, {256, 11, false}, {257, 12, false},
                                    {259, 14, false},  {258, 13, false}};

struct Group {
    uint8_t row;
    uint16_t mask;
    uint8_t ids[12];
};
constexpr Group kGroups[] = {
    {1, 2, {40}}, {1, 4, {46, 47, 48}}, {1, 8, {41, 42}}, {1, 16, {43, 44, 45}}, {1, 64, {49}}, {1, 32, {33, 39}},
    {1, 128, {54, 55}}, {1, 512 & 0xFFFF, {37}}, {1, 1, {30, 31, 32, 34, 35, 36, 38, 50, 51, 52, 53}},
    {2, 2, {66, 67}}, {2, 4, {63, 64, 65}}, {2, 8, {58, 62}}, {2, 16, {68}}, {2, 32, {69, 70, 71}}, {2, 128, {60}},
    {2, 1, {28, 29, 56, 57, 59, 61, 72, 73, 74, 75}}, {3, 2, {85, 86}}, {3, 4, {82, 83, 84}}, {3, 8, {77, 81}},
    {3, 16, {87}}, {3, 128, {79}}, {3, 1, {76, 78, 80, 88, 89}}, {4, 2, {99, 100}}, {4, 4, {96, 97, 98}},
    {4, 8, {91, 95}}, {4, 16, {101}}, {4, 32, {102, 103, 104}}, {4, 128, {93}},
    {4, 1, {90, 92, 94, 105, 106, 107, 108}}, {5, 0, {118}}, {6, 0, {114, 115, 116}}, {7, 0, {110}},
    {8, 0, {120, 121, 122, 123}},
};

bool RunGroup(ElementTable e, const Group& g, uint32_t channel)
{
    const GroupRow& r = kRuleRows[g.row];
    return memCheckGroupRule(e, channel, r.safe, r.focus, r.allow, g.mask);
}

bool RunGroupOf(ElementTable e, uint32_t element, uint32_t channel)
{
    for (const Group& g : kGroups)
        for (uint8_t id : g.ids)
            if (id != 0 && id == element)
                return RunGroup(e, g, channel);
    return true;
}

bool ChannelMuteTest(ElementTable e, uint32_t channel, uint32_t offset)
{
    return SceneRecallInProgress(e) && G(e, 197, 0, 6) == 1 && G(e, 197, 0, 7) < 2 && G(e, 196, 0, channel + offset) == 1;
}

int32_t FromTable(const int32_t* row, uint32_t first, uint32_t count, uint32_t word, int32_t fallback)
{
    return word >= first && word < first + count ? row[word - first] : fallback;
}

void Count(ElementTable e, uint32_t target, std::initializer_list<std::pair<uint32_t, int>> sources)
{
    uint32_t counts[256] = {};
    for (const auto& [element, mapping] : sources) {
        const CElement* x = e[element];
        if (x == nullptr)
            continue;
        for (uint32_t p = 0; p < x->ParamCount(); ++p) {
            for (uint32_t c = 0; c < x->ChannelCount(); ++c) {
                uint32_t v = uint32_t(x->GetValue(c, p, CElement::kAutomatic));
                if (mapping == 1)
                    v = v < 25 ? v : v + 68;
                else if (mapping == 2)
                    v = v != 0 ? v + 92 : 0;
                if (v < 256 && counts[v] < 255)
                    ++counts[v];
            }
        }
    }
    CElement* out = e[target];
    if (out == nullptr)
        return;
    for (uint32_t v = 0; v < 256 && v < out->ChannelCount(); ++v)
        out->SetValueCore(v, 0, int32_t(counts[v]), 19, CElement::kAutomatic);
}

} // namespace

int32_t DefaultCompressor(ElementTable e, CLibraryBase* const*, uint32_t element, uint32_t word, uint32_t channel)
{
    static const int32_t rows[4][6] = {
        {30, 37, 6, 0, 2, -80}, {1, 11, 4, 35, 2, -230}, {1, 37, 8, 180, 5, -100}, {25, 30, 9, 180, 23, -80}};
    uint32_t t = uint32_t(G(e, element, channel, 3));
    if (t > 3)
        t = 0;
    return FromTable(rows[t], 4, 6, word, 0);
}

int32_t DefaultEffect(ElementTable e, CLibraryBase* const* libraries, uint32_t element, uint32_t word, uint32_t channel)
{
    const int32_t type = G(e, 118, channel, 10);
    CLibraryBase* effects = libraries ? libraries[10] : nullptr;
    if (effects != nullptr) {
        for (uint32_t n = effects->GetFirstEntry(); n <= effects->GetLastPresetEntry(); ++n) {
            int32_t stored = 0;
            if (effects->GetValueFromEntry(n, 118, 10, 0, &stored) == kOk && stored == type) {
                int32_t v = 0;
                if (effects->GetValueFromEntry(n, 118, word, 0, &v) == kOk)
                    return v;
                break;
            }
        }
    }
    return e[element]->GetStaticDefault(word);
}

int32_t DefaultGate(ElementTable e, CLibraryBase* const*, uint32_t element, uint32_t word, uint32_t channel)
{
    static const int32_t rows[2][5] = {{0, -56, 60, 44, -260}, {93, -22, 202, 113, -190}};
    uint32_t g = uint32_t(G(e, element, channel, 7));
    if (g > 1)
        g = 0;
    return FromTable(rows[g], 8, 5, word, 0);
}

int32_t DefaultAttenuator(ElementTable, CLibraryBase* const*, uint32_t, uint32_t, uint32_t channel)
{
    return channel > 48 ? 1 : 0;
}

int32_t DefaultElement20(ElementTable, CLibraryBase* const*, uint32_t, uint32_t, uint32_t channel)
{
    return channel == 0 ? 259 : 258;
}

bool memCheckGroupRule(ElementTable e, uint32_t ch, uint32_t a, uint32_t b, bool f, uint32_t m)
{
    auto exempt = [&](int32_t x) { return (x & 1) && !(b == 7 && m == 64); };
    if (G(e, a, ch, 0) != 0) {
        const int32_t x = G(e, a, ch, 1);
        if (!f || exempt(x) || (m & uint32_t(x)) != 0)
            return false;
    }
    if (!FocusOn(e))
        return true;
    const int32_t x = G(e, b, ch, 1);
    if (!FocusSense(e)) {
        if (G(e, b, ch, 0) != 0 && (!f || exempt(x) || (m & uint32_t(x)) != 0))
            return false;
        return true;
    }
    if (G(e, b, ch, 0) == 0)
        return false;
    if (!f || exempt(x))
        return true;
    return (m & uint32_t(x)) != 0;
}

bool memCheckPairRule(ElementTable e, uint32_t ch, uint32_t a, uint32_t b, bool f, uint32_t m)
{
    return memCheckGroupRule(e, ch, a, b, f, m) && memCheckGroupRule(e, ch ^ 1u, a, b, f, m);
}

bool memCheckScopeRule(ElementTable e, uint32_t ch)
{
    if (G(e, 257, ch, 0) == 1 && G(e, 258, 1, 0) != 1)
        return false;
    if (!FocusOn(e))
        return true;
    if (G(e, 12, ch, 0) != 1)
        return !FocusSense(e);
    return FocusSense(e) ? G(e, 13, 1, 0) != 1 : G(e, 13, 1, 0) == 1;
}

bool memCheckElementGroup(ElementTable e, uint32_t element, uint32_t ch, uint32_t ruleArgument)
{
    if (e[element] == nullptr || e[element]->GetAreaCode() != 0 || element < 24 || element > 123)
        return true;
    switch (element) {
    case 24: {
        if (G(e, 254, 2, 0) != 0 && (G(e, 254, 2, 1) & 1))
            return false;
        if (!FocusOn(e))
            return true;
        const bool focused = G(e, 9, 2, 0) != 0 && (G(e, 9, 2, 1) & 1);
        return FocusSense(e) ? focused : !focused;
    }
    case 25:
    case 26:
    case 117:
    case 119:
        return true;
    case 27:
        if (ChannelMuteTest(e, ch, 20) || G(e, 258, 0, 0) != 0)
            return false;
        if (!FocusOn(e))
            return true;
        return FocusSense(e) ? G(e, 13, 0, 0) != 0 : G(e, 13, 0, 0) == 0;
    case 109:
    case 111:
        if (!(ruleArgument & 1) && ChannelMuteTest(e, ch, 12))
            return false;
        return RunGroup(e, Group{7, 0, {110}}, ch);
    case 112: {
        const CLibraryBase* scenes = e[0]->Memory()->Library(0);
        uint32_t entry = 0;
        return !(scenes && scenes->ReadRecallState(&entry) && G(e, 196, 0, ch + 12) == 1);
    }
    case 113:
        if (!(ruleArgument & 1) && ChannelMuteTest(e, ch, 12))
            return false;
        return memCheckScopeRule(e, ch);
    default:
        return RunGroupOf(e, element, ch);
    }
}

bool memCheckSendRule(ElementTable e, uint32_t element, uint32_t w, uint32_t ch, uint32_t ruleArgument)
{
    if (e[element] == nullptr || e[element]->GetAreaCode() != 0)
        return true;
    if (element != 54 && element != 55)
        return memCheckElementGroup(e, element, ch, ruleArgument);
    bool s;
    if (G(e, 251, ch, 0) != 0 && (G(e, 251, ch, 1) & 0x81))
        s = false;
    else if (!FocusOn(e))
        s = true;
    else if (!FocusSense(e))
        s = !(G(e, 6, ch, 0) != 0 && (G(e, 6, ch, 1) & 0x81));
    else
        s = G(e, 6, ch, 0) != 0 && ((G(e, 6, ch, 1) & 1) || (G(e, 6, ch, 1) & 0x80));
    if (element == 54 && w < 3)
        return s;
    const uint32_t bus = element == 54 ? (w - 3) / 3 : 2 * w;
    bool t;
    if (G(e, 252, bus, 0) != 0 && (G(e, 252, bus, 1) & 0x40))
        t = false;
    else if (!FocusOn(e))
        t = true;
    else if (!FocusSense(e))
        t = !(G(e, 7, bus, 0) != 0 && (G(e, 7, bus, 1) & 0x40));
    else
        t = G(e, 7, bus, 0) != 0 && (G(e, 7, bus, 1) & 0x40);
    return FocusSense(e) ? (s || t) : (s && t);
}

bool memCheckElementRule(ElementTable e, uint32_t element, uint32_t word, uint32_t channel, uint32_t ruleArgument)
{
    if (ruleArgument != 0)
        return memCheckSendRule(e, element, word, channel, ruleArgument);
    return !e[element]->IsChanged(channel, word);
}

const GetProc* GetProcTable();

namespace {

bool AlwaysTrue(ElementTable, uint32_t, uint32_t, uint32_t, uint32_t) { return true; }
bool NotElement30(ElementTable, uint32_t element, uint32_t, uint32_t, uint32_t) { return element != 30; }
bool NotElement28(ElementTable, uint32_t element, uint32_t, uint32_t, uint32_t) { return element != 28; }
bool NotElement76(ElementTable, uint32_t element, uint32_t, uint32_t, uint32_t) { return element != 76; }
bool NotElement90(ElementTable, uint32_t element, uint32_t, uint32_t, uint32_t) { return element != 90; }

bool HeadAmpSlot(ElementTable e, uint32_t element, uint32_t w, uint32_t c, uint32_t)
{
    if (element != 145 || w < 1 || w > 36)
        return true;
    if (w <= 4) {
        const uint32_t n = 2 * w - 2 + 8 * c;
        return !(G(e, 250, n, 0) != 0 && G(e, 250, n + 1, 0) != 0);
    }
    const uint32_t m = (w - 5) % 8;
    return G(e, 250, m + 8 * c, 0) == 0;
}

const MinMaxProc kMinMaxProcs[] = {nullptr, MinMaxRange64, MinMaxByWord2, MinMaxByWord5, MinMaxLibraryEntry,
                                   MinMaxByWord3};
const DefaultProc kDefaultProcs[] = {nullptr, DefaultCompressor, DefaultEffect, DefaultGate, DefaultAttenuator,
                                     DefaultElement20};
const RecallFilter kFilters[] = {AlwaysTrue, memCheckElementRule, NotElement30, NotElement28,
                                 NotElement76, NotElement90, HeadAmpSlot};

} // namespace

const ModelTable& DefaultModelTable()
{
    static const ModelTable table = [] {
        ModelTable t;
        t.elements = data::kElementDescriptors;
        t.paramInfo = data::kParamInfo;
        t.collections = data::kCollectionDescriptors;
        t.libraries = data::kLibraryDescriptors;
        t.minMax = {kMinMaxProcs, 6};
        t.gets = {GetProcTable(), 15};
        t.exceptions = {ExceptionProcTable(), kExceptionProcCount};
        t.defaults = {kDefaultProcs, 6};
        t.filters = {kFilters, 7};
        t.images = data::kInitialImages;
        t.layouts = data::kLayoutVersions;
        return t;
    }();
    return table;
}

void CountVscValueUsage(ElementTable e)
{
    Count(e, 343, {{125, 0}, {126, 0}, {133, 0}, {134, 0}});
}

void CountValueUsage(ElementTable e)
{
    Count(e, 344, {{128, 0}, {129, 1}, {130, 2}, {131, 0}, {127, 0}, {135, 0}, {136, 0}, {137, 1}, {138, 2}, {139, 0}});
}

bool memIsChannelOn(ElementTable e, uint32_t onElement, uint32_t ch)
{
    struct Row {
        uint32_t on, a, b, c, d, f;
    };
    static const Row rows[] = {{37, 225, 51, 202, 207, 52}, {60, 226, 74, 203, 208, 75},
                               {79, 227, 88, 204, 209, 89}, {93, 228, 107, 205, 210, 108}};
    const Row* r = nullptr;
    for (const Row& x : rows)
        if (x.on == onElement)
            r = &x;
    if (r == nullptr || G(e, r->on, ch, 0) == 0)
        return false;
    const bool input = onElement == 37;
    if (G(e, r->a, ch, 0) == 0) {
        const int32_t groups = G(e, r->b, ch, 0);
        for (uint32_t i = 0; i < 8; ++i)
            if ((groups & (1 << i)) && G(e, 27, i, 0) == 1)
                return false;
    }
    if (G(e, 206, 0, 1) == 0)
        return true;
    bool dcaStage = false;
    if (G(e, 319, 0, 1) != 0) {
        if (G(e, r->c, ch, 0) != 0)
            return true;
        for (uint32_t i = 8; i < 12 && !dcaStage; ++i)
            dcaStage = G(e, 211, i, 0) != 0;
    }
    if (!dcaStage) {
        if (G(e, r->c, ch, 0) != 0)
            return true;
        switch (G(e, 206, 0, 4)) {
        case 2: return input ? G(e, r->d, ch, 0) != 0 : true;
        case 3: break;
        case 4: return input ? true : G(e, r->d, ch, 0) != 0;
        default: return G(e, r->on, ch, 0) != 0;
        }
    }
    const int32_t dcas = G(e, r->f, ch, 0);
    for (uint32_t i = 0; i < 8; ++i)
        if ((dcas & (1 << i)) && G(e, 211, i, 0) != 0)
            return true;
    bool p = false, q = false;
    const CElement* e211 = e[211];
    for (uint32_t i = 0; e211 && i < e211->ChannelCount(); ++i) {
        if (G(e, 211, i, 0) == 0)
            continue;
        p |= G(e, 112, i, 0) != 0;
        q |= G(e, 112, i, 1) != 0;
        if (!p && !q)
            p = true;
    }
    if (!p && !q && G(e, 319, 0, 0) != 0)
        return true;
    switch (G(e, 319, 0, 1)) {
    case 1: return !input;
    case 2: return input;
    case 3: return false;
    default: return !p ? input : !q ? !input : false;
    }
}

void memUpdateChannelOnStates(ElementTable e, uint32_t planes)
{
    static const uint32_t pairs[4][2] = {{37, 339}, {60, 340}, {79, 341}, {93, 342}};
    const bool alternate = e[0]->IsAlternateActive();
    for (const auto& pr : pairs) {
        const CElement* on = e[pr[0]];
        for (uint32_t i = 0; on && i < on->ChannelCount(); ++i) {
            const int32_t v = alternate ? on->GetValue(i, 0, CElement::kAutomatic) : memIsChannelOn(e, pr[0], i) ? 1 : 0;
            e[0]->SetElementValue(pr[1], i, 0, v, planes);
        }
    }
}

int32_t MinMaxRange64(ElementTable, ValueRecord* r, int maximum)
{
    return maximum ? (r->channel == 10 ? 120 : 64) : 0;
}

int32_t MinMaxByWord2(ElementTable e, ValueRecord* r, int maximum)
{
    const int32_t b = G(e, r->elementId, r->channel, 2);
    if (!maximum)
        return b == 3 ? 2 : b == 4 ? 1 : 0;
    return b == 0 || b == 3 ? 4 : b == 4 ? 1 : 0;
}

int32_t MinMaxByWord5(ElementTable e, ValueRecord* r, int maximum)
{
    return maximum ? (G(e, r->elementId, r->channel, 5) == 0 ? 1 : 0) : 0;
}

int32_t MinMaxLibraryEntry(ElementTable e, ValueRecord* r, int maximum)
{
    return int32_t(memGetLibraryLimit(e, 4, r->channel, maximum != 0));
}

int32_t MinMaxByWord3(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum)
        return r->value;
    const int32_t t = G(e, r->elementId, r->channel, 3);
    if (r->parameter == 6 && (t == 2 || t == 3))
        return 14;
    if (r->parameter == 8 && (t == 0 || t == 1))
        return 5;
    return r->value;
}

Status memSplitChannel(uint32_t number, uint32_t* kind, uint32_t* index)
{
    if (number >= 100)
        return kOutOfRange;
    static const uint32_t sizes[4] = {64, 24, 8, 4};
    uint32_t k = 0;
    while (k < 3 && number >= sizes[k])
        number -= sizes[k++];
    *kind = k;
    *index = number;
    return kOk;
}

uint32_t memGetLibraryLimit(ElementTable e, uint32_t mask, uint32_t library, bool wantLast)
{
    const CLibraryBase* lib = library < 12 ? e[0]->Memory()->Library(library) : nullptr;
    if (lib == nullptr)
        return 0;
    return (mask & lib->GetUndoKinds()) && wantLast ? lib->GetLastEntry() : lib->GetFirstEntry();
}

void memGetPortUnit(ElementTable e, uint32_t port, PortUnit* out, bool* found)
{
    int32_t unit = -1;
    uint32_t input = 0;
    if (port >= 1 && port <= 56) {
        if (G(e, 143, 0, 0) == 1) {
            unit = int32_t((port - 1) / 8 + 9);
            input = (port - 1) % 8;
        }
    } else if (port >= 57 && port <= 120) {
        const int32_t fed = G(e, 345, port - 57, 0);
        if (fed >= 1 && fed <= 32) {
            *found = false;
            return;
        }
        const int32_t kind = int32_t(1 + (port - 57) / 8);
        input = (port - 57) % 8;
        for (uint32_t ch = 0; ch < 16 && unit < 0; ++ch)
            if (G(e, 167, ch, 0) == kind)
                unit = int32_t(ch);
    }
    if (unit < 0) {
        *out = PortUnit{0, 0, 0, 0, uint8_t(e[145] ? e[145]->GetStaticDefault(21) : 0), 0, 0};
        *found = false;
        return;
    }
    const uint32_t u = uint32_t(unit);
    *out = PortUnit{uint16_t(u), uint16_t(input), uint16_t(G(e, 145, u, input + 5)), uint8_t(G(e, 145, u, 0)),
                    uint8_t(G(e, 145, u, input + 21)), uint8_t(G(e, 145, u, input + 13) != 0),
                    uint8_t(G(e, 145, u, input + 29) != 0)};
    *found = true;
}

void UpdateFlagCounters347(ElementTable e)
{
    CElement* out = e[347];
    if (out == nullptr)
        return;
    auto count = [&](std::initializer_list<uint32_t> sources, const uint32_t (&slots)[9], uint32_t bits, uint32_t word) {
        uint32_t c[12] = {};
        for (uint32_t id : sources) {
            const CElement* x = e[id];
            for (uint32_t ch = 0; x && ch < x->ChannelCount(); ++ch) {
                c[0] += G(e, id, ch, 0) != 0;
                const int32_t v = G(e, id, ch, 1);
                for (uint32_t b = 0; b < bits; ++b)
                    if (v & (b < 8 ? (1 << b) : 0x200))
                        ++c[slots[b]];
            }
        }
        for (uint32_t ch = 0; ch < 12 && ch < out->ChannelCount(); ++ch)
            out->SetValueCore(ch, word, int32_t(c[ch]), 19, CElement::kAutomatic);
    };
    static const uint32_t inputSlots[9] = {1, 2, 3, 4, 5, 6, 7, 9, 11};
    static const uint32_t outputSlots[9] = {1, 3, 5, 6, 7, 8, 9, 11, 0};
    count({6}, inputSlots, 9, 0);
    count({7, 8, 9}, outputSlots, 8, 1);
}

void UpdateFlagCounters348(ElementTable e)
{
    CElement* out = e[348];
    if (out == nullptr)
        return;
    uint32_t c[12] = {};
    static const uint32_t inputSlots[9] = {1, 2, 3, 4, 5, 6, 7, 9, 11};
    for (uint32_t ch = 0; e[251] && ch < e[251]->ChannelCount(); ++ch) {
        c[0] += G(e, 251, ch, 0) != 0;
        const int32_t v = G(e, 251, ch, 1);
        for (uint32_t b = 0; b < 9; ++b)
            if (v & (b < 8 ? (1 << b) : 0x200))
                ++c[inputSlots[b]];
    }
    for (uint32_t ch = 0; e[250] && ch < e[250]->ChannelCount(); ++ch)
        c[10] += G(e, 250, ch, 0) != 0;
    for (uint32_t ch = 0; ch < 12 && ch < out->ChannelCount(); ++ch)
        out->SetValueCore(ch, 0, int32_t(c[ch]), 19, CElement::kAutomatic);
    static const uint32_t outputSlots[8] = {1, 3, 5, 6, 7, 8, 9, 11};
    uint32_t d[12] = {};
    for (uint32_t id : {252u, 253u, 254u}) {
        for (uint32_t ch = 0; e[id] && ch < e[id]->ChannelCount(); ++ch) {
            d[0] += G(e, id, ch, 0) != 0;
            const int32_t v = G(e, id, ch, 1) & 0xFF;
            for (uint32_t b = 0; b < 8; ++b)
                if (v & (1 << b))
                    ++d[outputSlots[b]];
        }
    }
    for (uint32_t ch = 0; ch < 12 && ch < out->ChannelCount(); ++ch)
        out->SetValueCore(ch, 1, int32_t(d[ch]), 19, CElement::kAutomatic);
}

namespace {

constexpr uint32_t kUpdatePlanes = 19;

// Every value of `to` takes the value of `from` at the same channel and word.
void CopyRows(ElementTable e, uint32_t from, uint32_t to)
{
    const CElement* y = e[to];
    for (uint32_t c = 0; y && c < y->ChannelCount(); ++c)
        for (uint32_t p = 0; p < y->ParamCount(); ++p)
            e[0]->SetElementValue(to, c, p, G(e, from, c, p), kUpdatePlanes);
}

void Set(ElementTable e, uint32_t element, uint32_t channel, uint32_t word, int32_t value)
{
    if (CElement* x = e[element]; x && channel < x->ChannelCount() && word < x->ParamCount())
        x->SetValueCore(channel, word, value, kUpdatePlanes, CElement::kAutomatic);
}

} // namespace

void RunUpdateProcs(ElementTable e)
{
    CMixerMemory& m = *e[0]->Memory();
    CElement* status = e[302];
    int32_t edited[12] = {};
    for (uint32_t lib = 0; status && lib < 12; ++lib)
        edited[lib] = status->GetValue(lib, 2, CElement::kAutomatic);

    Set(e, 143, 0, 0, 1);                                                         // 1
    for (uint32_t ch = 9; ch < 16; ++ch) {                                        // 2
        Set(e, 145, ch, 0, 1);
        Set(e, 168, ch, 0, 1);
    }
    for (uint32_t ch = 0; e[144] && ch < e[144]->ChannelCount(); ++ch)
        for (uint32_t p = 0; p < e[144]->ParamCount(); ++p)
            Set(e, 144, ch, p, G(e, 167, ch, p));
    for (uint32_t ch = 0; e[145] && ch < e[145]->ChannelCount(); ++ch)
        Set(e, 145, ch, 0, G(e, 168, ch, 0));
    memUpdateChannelOnStates(e, kUpdatePlanes);                                   // 3-6
    if (G(e, 287, 0, 41) == 0)                                                    // 7
        Set(e, 287, 0, 40, 0);
    for (uint32_t ch = 0; status && ch < status->ChannelCount(); ++ch) {         // 8
        Set(e, 302, ch, 0, G(e, 302, ch, 1));
        if (ch < 12 && m.Library(ch))
            m.Library(ch)->UpdateEditedMark(kUpdatePlanes);
    }
    CopyRows(e, 111, 337);                                                        // 9
    if (RecallProc outputPatch = m.Table().postRecall.At(3)) {                   // 11
        const EntryFrame frame{0, 0, 0, 0, nullptr};
        outputPatch(e, &frame, kUpdatePlanes, 0, 0);
    }
    bool any32 = false, any57 = false;                                            // 13
    for (uint32_t ch = 0; ch < 64; ++ch) {
        any32 |= G(e, 32, ch, 0) != 0;
        any57 |= ch < 24 && G(e, 57, ch, 0) != 0;
    }
    Set(e, 350, 0, 0, any32 ? 1 : 0);
    Set(e, 350, 1, 0, any57 ? 1 : 0);
    CopyRows(e, 39, 333);                                                         // 14
    CopyRows(e, 38, 338);                                                         // 15
    {                                                                             // 16
        uint32_t c[11] = {};
        for (uint32_t id : {275u, 276u, 277u})
            for (uint32_t ch = 0; e[id] && ch < e[id]->ChannelCount(); ++ch) {
                c[0] += G(e, id, ch, 0) != 0;
                for (uint32_t b = 0; b < 10; ++b)
                    c[b + 1] += (G(e, id, ch, 1) >> b) & 1;
            }
        for (uint32_t ch = 0; ch < 11; ++ch)
            Set(e, 349, ch, 0, int32_t(c[ch]));
    }
    for (uint32_t ch = 12; e[291] && ch < e[291]->ChannelCount(); ++ch)        // 17
        for (uint32_t p = 0; p < 4; ++p)
            e[0]->SetElementValue(291, ch, p, 0x20202020, kUpdatePlanes);
    for (uint32_t n = 0; n < m.LibraryCount(); ++n)                               // 18
        m.Library(n)->WriteHeaderValues();
    for (uint32_t n = 0; n < m.CollectionCount(); ++n)
        m.Collection(n)->WriteHeaderValues();
    CopyRows(e, 81, 335);                                                         // 19
    CopyRows(e, 62, 334);                                                         // 20
    if (e[351])                                                                   // 21
        e[351]->MarkChanged(0, 0, kUpdatePlanes);
    CountVscValueUsage(e);                                                        // 22
    CountValueUsage(e);                                                           // 23
    for (uint32_t ch = 0; ch < 9; ++ch)                                           // 24
        Set(e, 332, ch, 0, 0);
    UpdateFlagCounters348(e);                                                     // 26
    UpdateFlagCounters347(e);                                                     // 27
    CopyRows(e, 95, 336);                                                         // 28
    if (G(e, 243, 0, 4) != 0)                                                     // 29
        Set(e, 243, 0, 2, 0);
    Set(e, 165, 1, 0, 0);                                                         // 30

    for (uint32_t lib = 0; status && lib < 12; ++lib)
        status->SetValueCore(lib, 2, edited[lib] ? 1 : 0, kAllPlanes, CElement::kAutomatic);
}

namespace {

bool Active(ElementTable e) { return e[0]->IsAlternateActive(); }

Status MirrorOf(ElementTable e, ValueRecord* r, uint32_t source)
{
    if (Active(e))
        r->value = G(e, source, r->channel, r->parameter);
    return kOk;
}

Status Get1(ElementTable e, ValueRecord* r)
{
    if (Active(e))
        r->value = e[r->elementId]->GetPrimaryValue(r->channel, r->parameter, false);
    return kOk;
}
Status Get2(ElementTable e, ValueRecord* r) { return MirrorOf(e, r, 111); }
Status Get3(ElementTable e, ValueRecord* r) { return MirrorOf(e, r, 39); }
Status Get4(ElementTable e, ValueRecord* r)
{
    if (r->parameter == 0)
        r->value = G(e, 38, r->channel, 0);
    else
        MirrorOf(e, r, 38);
    return kOk;
}
Status Get7(ElementTable e, ValueRecord* r) { return MirrorOf(e, r, 81); }
Status Get8(ElementTable e, ValueRecord* r) { return MirrorOf(e, r, 62); }
Status Get9(ElementTable e, ValueRecord* r) { return MirrorOf(e, r, 95); }
Status Get10(ElementTable e, ValueRecord* r)
{
    if (uint32_t(G(e, 279, 0, 0)) != 0x47455150u && G(e, 287, 0, 41) == 1)
        r->value = 0;
    return kOk;
}
Status Get14(ElementTable e, ValueRecord* r)
{
    if (r->channel == 0 && G(e, 287, 0, 42) != 0)
        r->value &= ~2;
    return kOk;
}

const GetProc kGetProcs[15] = {nullptr, Get1,    Get2,    Get3, Get4, nullptr, nullptr, Get7,
                               Get8,    Get9,    Get10,   nullptr, nullptr, nullptr, Get14};

void SetAll(ElementTable e, uint32_t element, uint32_t channel, uint32_t word, int32_t value, uint32_t planes = kAllPlanes)
{
    if (CElement* x = e[element]; x && channel < x->ChannelCount() && word < x->ParamCount())
        x->SetValueCore(channel, word, value, planes, CElement::kAutomatic);
}

} // namespace

const GetProc* GetProcTable()
{
    return kGetProcs;
}

Status GetProcByIndex(uint32_t index, ElementTable e, ValueRecord* r)
{
    return index < 15 && kGetProcs[index] ? kGetProcs[index](e, r) : kOk;
}

void RunInitialProcs(ElementTable e)
{
    for (uint32_t ch = 0; e[338] && ch < e[338]->ChannelCount(); ++ch)   // 1
        for (uint32_t p = 0; p < 2; ++p)
            SetAll(e, 338, ch, p, G(e, 38, ch, p), 18);
    for (uint32_t ch = 0; e[302] && ch < e[302]->ChannelCount(); ++ch) {  // 2
        for (uint32_t p : {0u, 1u})
            SetAll(e, 302, ch, p, e[302]->GetMin(p, ch));
        for (uint32_t p : {2u, 3u, 13u})
            SetAll(e, 302, ch, p, 0);
    }
    for (uint32_t ch = 0; ch < 24; ++ch)                                  // 3
        SetAll(e, 135, ch, 0, int32_t(ch + 1));
    SetAll(e, 135, 22, 0, 33);
    SetAll(e, 135, 23, 0, 34);
    for (uint32_t p = 4; p <= 14; ++p)                                    // 4
        SetAll(e, 328, 0, p, 0);
    for (uint32_t id : {150u, 151u, 152u, 153u})                           // 5
        SetAll(e, id, 0, 0, 1);
    for (uint32_t ch = 0; e[332] && ch < e[332]->ChannelCount(); ++ch)    // 6
        e[332]->WriteRawValue(ch, 0, 0, CElement::kAutomatic);
    for (uint32_t id = 186; id <= 191; ++id)                              // 7
        for (uint32_t ch = 0; e[id] && ch < e[id]->ChannelCount(); ++ch)
            SetAll(e, id, ch, 0, int32_t(InitialChannelName(id, ch, e[id]->ChannelCount())));
    static const int32_t e147[8] = {1, 1, 5, 2, 2, 0, 0, 0};              // 8
    for (uint32_t ch = 0; ch < 8; ++ch)
        SetAll(e, 147, ch, 0, e147[ch]);
    static const char e146[] = "1111100001001001111000011010101110010100100";  // 9
    for (uint32_t ch = 0; ch < 43; ++ch)
        SetAll(e, 146, ch, 0, e146[ch] == '1');
    SetAll(e, 197, 0, 8, 1);                                              // 10
    for (uint32_t ch : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 24u, 25u, 28u, 29u})  // 11
        SetAll(e, 198, ch, 2, 1);
    for (uint32_t p = 0; p < 3; ++p) {                                    // 12
        for (uint32_t ch = 0; ch < 4; ++ch)
            SetAll(e, 247, ch, p, int32_t(ch));
        SetAll(e, 247, 4, p, 0);
        SetAll(e, 247, 5, p, p < 2 ? int32_t(4 + p) : 0);
        SetAll(e, 247, 6, p, int32_t(4 + p));
        SetAll(e, 247, 7, p, 0);
    }
    if (CElement* map = e[272]) {                                         // 13
        for (uint32_t ch = 0; ch < map->ChannelCount(); ++ch) {
            int32_t v = 0;
            if (ch >= 49 && ch <= 56)
                v = int32_t(ch);
            else if (ch >= 1 && ch <= 32)
                v = int32_t(ch + 56);
            else if (ch >= 57 && ch <= 88)
                v = int32_t(ch - 56);
            map->WriteRawValue(ch, 0, v, CElement::kAutomatic);
        }
    }
    for (uint32_t ch = 0; e[302] && ch < e[302]->ChannelCount(); ++ch)
        SetAll(e, 302, ch, 2, 0);
}

namespace {

constexpr uint32_t Chars(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

// Pairs "<a><b><n>L", "<a><b><n>R" with n counting 1, 2, ... per pair.
uint32_t PairName(char a, char b, uint32_t k)
{
    return Chars(a, b, char('1' + k / 2), (k & 1) ? 'R' : 'L');
}

// A number right-aligned in two characters: " 1" .. " 9", then "10", "11" ...
uint32_t TwoDigits(uint32_t n)
{
    return n < 10 ? Chars(0, 0, ' ', char('0' + n)) : Chars(0, 0, char('0' + n / 10), char('0' + n % 10));
}

} // namespace

uint32_t InitialChannelName(uint32_t element, uint32_t channel, uint32_t count)
{
    switch (element) {
    case 186:
        if (count >= 8 && channel >= count - 8)
            return PairName('S', 'T', channel - (count - 8));
        return Chars('A', 'D', 0, 0) | TwoDigits(channel + 1);
    case 187:
    case 190:
        return Chars('S', char('1' + channel / 16), 0, 0) | TwoDigits(channel % 16 + 1);
    case 188:
    case 191:
        return PairName('2', 'D', channel);
    case 189:
        return PairName('2', 'A', channel);
    default:
        return 0;
    }
}

uint32_t memRecordChecksum(const void* record, uint32_t size)
{
    return vega::CalcRecordChecksum(record, size);
}

} // namespace kx3b
