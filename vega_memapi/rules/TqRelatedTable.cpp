// The related table of the TQ memory: shared handler routines, the rows of
// every handler family assembled by row number, and the element → row and
// (element, parameter) → write-constraint bindings a model table writes into
// its descriptors.
#include <algorithm>
#include <array>

#include "TqRelated.h"

namespace vega::tq {

// ---------------------------------------------------------------- shared routines

CChannelLink& LinkOf(const Tq& t)
{
    TqRuleState* s = StateOf(t.mem);
    if (s && s->channelLink) return *s->channelLink;
    // Without a bound rule state: one link per thread, made again only for
    // another memory, so a propagation that nests keeps its object.
    thread_local std::unique_ptr<CChannelLink> fallback;
    if (!fallback || fallback->Memory() != t.mem) fallback = std::make_unique<CChannelLink>(t.mem);
    return *fallback;
}

int32_t Propagate(const Tq& t, uint32_t planes, ChangeRecord& r, uint32_t category, const LinkCallback& cb,
                  int32_t mirror, const uint32_t* busMask)
{
    if (!t.mem) return 0;
    return LinkOf(t).PropagateChange(planes, r, 0, r.channel, category, busMask, mirror, cb, kIdentityChannelMap);
}

int32_t OutputLink(const Tq& t, uint32_t planes, const ChangeRecord& r, uint32_t rule, uint32_t column,
                   IOutputChLinkAdditionalRelatedProc* additional)
{
    if (!t.mem) return 0;
    return BusLinkPropagator(t.mem, planes).Propagate(r, rule, column, additional);
}

bool FollowPairPartner(const Tq& t, const ChangeRecord& r, uint32_t planes, uint32_t pairElement, uint32_t pairParam)
{
    CElement* e = t.E(r.elementId);
    if (!e || e->GetEventIndex(r.parameter) == 0 || t.Raw(pairElement, r.channel, pairParam) == 0) return false;
    return t.Put(r.elementId, r.channel ^ 1u, r.parameter, r.value, planes) == kMemOk;
}

void MirrorPairPartner(const Tq& t, ChangeRecord& r, uint32_t planes)
{
    const uint32_t partner = r.channel ^ 1u;
    const int32_t current = t.Raw(r.elementId, r.channel, r.parameter);
    int32_t delta = r.value - current;
    if (delta == 0) return;
    const int32_t pv = t.Raw(r.elementId, partner, r.parameter);
    const int32_t lo = t.Min(r.elementId, partner, r.parameter), hi = t.Max(r.elementId, partner, r.parameter);
    if (pv - delta < lo) delta = pv - lo;
    if (pv - delta > hi) delta = pv - hi;
    r.value = current + delta;
    t.Put(r.elementId, partner, r.parameter, pv - delta, planes);
}

void FollowMatrixSendPair(const Tq& t, const ChangeRecord& r, uint32_t planes, uint32_t pairElement)
{
    if (r.parameter < 3) return;
    const uint32_t m = (r.parameter - 3) / 3;
    const bool sourcePaired = t.Raw(pairElement, r.channel, 0) == 1;
    if (t.Raw(41, m, 0) == 1) {
        const uint32_t twin = (m & 1) ? r.parameter - 3 : r.parameter + 3;
        t.Put(r.elementId, r.channel, twin, r.value, planes);
        if (sourcePaired) {
            t.Put(r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
            t.Put(r.elementId, r.channel ^ 1u, twin, r.value, planes);
        }
    } else if (sourcePaired && t.Max(r.elementId, 0, r.parameter) == 1) {
        t.Put(r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
    }
}

void RefreshCueInRange(const Tq& t, uint32_t soloElement, uint32_t cueTarget, uint32_t output, int32_t low,
                       int32_t high)
{
    if (t.Tag() == 1 || t.Raw(828, 0, 0) != 1) return;
    const int32_t threshold = t.Raw(828, 0, 1);
    if (threshold < low || threshold >= high) return;
    CElement* solo = t.E(soloElement);
    const bool was = solo && solo->IsNotifyOn();
    if (solo) solo->SetNotifyEnabled(true);
    specCueSetChannel(cueTarget, output, 0, 6);
    if (solo) solo->SetNotifyEnabled(was);
}

void ReadOutputFaders(const Tq& t, int32_t (&out)[35])
{
    std::fill(std::begin(out), std::end(out), 0);
    if (!t.Has(84) || !t.Has(101) || !t.Has(115)) return;
    for (uint32_t i = 0; i < 24; ++i) out[i] = t.Raw(84, i, 0);
    for (uint32_t i = 0; i < 8; ++i) out[24 + i] = t.Raw(101, i, 0);
    for (uint32_t i = 0; i < 3; ++i) out[32 + i] = t.Raw(115, i, 0);
}

void RefreshCueForOutputFaders(const Tq& t, const int32_t (&before)[35], const int32_t (&after)[35])
{
    for (uint32_t i = 0; i < 35; ++i) {
        if (before[i] == after[i]) continue;
        const uint32_t solo = i < 24 ? 266 : i < 32 ? 267 : 268;
        RefreshCueInRange(t, solo, 0, i, std::min(before[i], after[i]), std::max(before[i], after[i]));
    }
}

void FaderFollow(const Tq& t, const ChangeRecord& r, uint32_t planes, uint32_t pairElement, uint32_t soloElement,
                 uint32_t mirrorElement)
{
    t.Put(mirrorElement, r.channel, 0, r.value, planes);
    if (pairElement && t.Raw(pairElement, r.channel, 0) != 0) {
        t.Put(r.elementId, r.channel ^ 1u, 0, r.value, planes);
        t.Put(mirrorElement, r.channel ^ 1u, 0, r.value, planes);
    }
    if (t.Raw(264, 0, 13) != 0 && r.value != 0 && t.Raw(soloElement, r.channel, 0) != 0) {
        t.CallRelated(soloElement, r.channel, 0, 0, planes);
        t.Put(soloElement, r.channel, 0, 0, planes);
    }
}

void FaderToReferenceOffset(const Tq& t, const ChangeRecord& r, uint32_t planes, uint32_t pairElement,
                            uint32_t offsetElement, uint32_t referenceElement)
{
    if (t.Raw(336, 0, 1) != 0 || t.Raw(offsetElement, r.channel, 0) == 0) return;
    const int32_t reference = t.Raw(referenceElement, r.channel, 0);
    int32_t offset;
    if (r.value == 0 && reference == 0) offset = 0;
    else if (r.value == 0) offset = -150;
    else offset = std::clamp(FaderLevelAt(t.mem, r.value) - FaderLevelAt(t.mem, reference), -1500, 1500) / 10;
    t.Put(offsetElement, r.channel, 1, offset, planes);
    if (pairElement && t.Raw(pairElement, r.channel, 0) != 0) t.Put(offsetElement, r.channel ^ 1u, 1, offset, planes);
}

void MarkOthers(const Tq& t, const ChangeRecord& r, uint32_t first, uint32_t last, uint32_t planes)
{
    for (uint32_t p = first; p <= last; ++p)
        if (p != r.parameter) t.Mark(r.elementId, r.channel, p, planes);
}

bool Trigger(const Tq& t, const ChangeRecord& r)
{
    t.Mark(r.elementId, r.channel, r.parameter, 0x12);
    return false;
}

int32_t ChannelOnAdditionalRelatedProc::Run(CElement* const* e, const ChangeRecord&, uint32_t kind, uint32_t channel,
                                            uint32_t planes)
{
    Tq t(e);
    if (kind == 0) WriteEffectiveOn(t, 82, 487, channel, planes);
    else if (kind == 1) WriteEffectiveOn(t, 99, 488, channel, planes);
    return 0;
}

int32_t OutputDCAChangedAdditionalProc::Run(CElement* const* e, const ChangeRecord& change, uint32_t kind,
                                            uint32_t channel, uint32_t)
{
    if (kind > 2) {
        memErrorHook(kRelatedSource);
        return 0;
    }
    static const uint32_t kBase[3] = {88, 112, 120};
    UpdateSoloDcaAssign(Tq(e), change.parameter, kBase[kind] + channel, change.value != 0);
    return 0;
}

int32_t MixToMatrixRelatedProcOnOutChLinked::Run(CElement* const* e, const ChangeRecord& change, uint32_t,
                                                 uint32_t channel, uint32_t planes)
{
    if (change.parameter < 3) return 0;
    Tq t(e);
    const uint32_t m = (change.parameter - 3) / 3;
    if (t.Raw(41, m, 0) == 1)
        t.Put(change.elementId, channel, (m & 1) ? change.parameter - 3 : change.parameter + 3, change.value, planes);
    return 0;
}

// ---------------------------------------------------------------- the table

namespace {
bool Accept(CElement* const*, ChangeRecord&, uint32_t) { return true; }

std::array<RelatedProc, kRelatedProcCount> BuildTable()
{
    std::array<RelatedProc, kRelatedProcCount> table;
    table.fill(&Accept);
    for (auto family : {&InputRows, &OutputRows, &SetupRows, &PairingRows, &PortRows})
        for (const RowEntry& row : family())
            if (row.row < kRelatedProcCount) table[row.row] = row.proc;
    return table;
}

struct Binding {
    uint16_t first, last, row;
};
// Element → related row, from the handler tables (ranges of element ids).
const Binding kBindings[] = {
    {1, 1, 28},       {2, 2, 35},       {3, 3, 124},      {6, 6, 118},      {7, 9, 119},      {10, 10, 139},
    {11, 11, 137},    {12, 12, 138},    {13, 13, 135},    {14, 14, 129},    {22, 22, 52},     {23, 23, 51},
    {37, 37, 99},     {38, 38, 105},    {39, 39, 27},     {40, 40, 106},    {41, 41, 105},    {42, 42, 27},
    {43, 43, 106},    {44, 44, 105},    {46, 46, 62},     {47, 47, 70},     {48, 48, 64},     {49, 51, 67},
    {53, 53, 66},     {54, 54, 68},     {55, 55, 60},     {56, 56, 56},     {57, 57, 57},     {58, 58, 54},
    {61, 61, 58},     {64, 64, 58},     {66, 66, 63},     {67, 67, 59},     {69, 69, 65},     {70, 70, 55},
    {71, 72, 67},     {73, 73, 74},     {74, 74, 73},     {75, 75, 72},     {76, 76, 71},     {77, 78, 93},
    {79, 79, 90},     {80, 81, 93},     {82, 82, 92},     {83, 83, 26},     {84, 84, 88},     {85, 85, 103},
    {88, 88, 86},     {90, 90, 87},     {91, 91, 95},     {92, 92, 94},     {93, 94, 93},     {95, 95, 89},
    {96, 96, 85},     {97, 98, 84},     {99, 99, 83},     {100, 100, 26},   {101, 101, 81},   {102, 102, 103},
    {105, 105, 79},   {107, 107, 80},   {108, 108, 82},   {109, 109, 78},   {110, 110, 105},  {111, 112, 218},
    {113, 113, 217},  {114, 114, 26},   {115, 115, 215},  {116, 116, 103},  {119, 119, 213},  {121, 121, 214},
    {122, 122, 220},  {123, 123, 219},  {124, 124, 216},  {125, 125, 212},  {126, 126, 33},   {128, 128, 32},
    {132, 133, 117},  {134, 135, 39},   {136, 136, 37},   {137, 138, 104},  {143, 143, 47},   {148, 148, 109},
    {149, 152, 110},  {755, 758, 110},  {157, 157, 28},   {159, 159, 112},  {160, 160, 111},  {161, 161, 114},  {162, 164, 113},
    {167, 169, 28},   {174, 174, 3},    {175, 175, 2},    {176, 176, 3},    {178, 178, 211},  {180, 180, 116},
    {181, 181, 115},  {184, 184, 107},  {185, 185, 108},  {186, 186, 45},   {187, 187, 46},   {188, 188, 44},
    {190, 190, 42},   {191, 191, 43},   {193, 193, 41},   {194, 194, 40},   {205, 205, 166},  {206, 206, 168},
    {207, 207, 167},  {208, 208, 169},  {211, 211, 210},  {213, 213, 210},  {214, 214, 152},  {216, 216, 176},
    {217, 217, 177},  {218, 218, 154},  {220, 220, 150},  {221, 221, 151},  {229, 229, 120},  {230, 230, 209},
    {231, 231, 222},  {236, 236, 180},  {257, 257, 164},  {260, 260, 200},  {261, 261, 202},  {262, 262, 201},
    {263, 263, 203},  {264, 264, 161},  {265, 269, 160},  {281, 281, 206},  {283, 283, 205},  {285, 285, 66},
    {kMuteSafeMatrix, kMuteSafeMatrix, 83}, {kMuteSafeMix, kMuteSafeMix, 92}, {288, 288, 217},  {290, 291, 76},   {292, 292, 77},   {293, 293, 221},
    {302, 302, 208},  {305, 305, 208},  {307, 307, 204},  {314, 314, 195},  {315, 317, 196},  {318, 318, 198},
    {319, 319, 197},  {320, 320, 199},  {321, 321, 194},  {322, 322, 188},  {337, 337, 182},  {338, 338, 98},
    {344, 345, 97},   {354, 354, 35},   {356, 356, 1},    {357, 357, 165},  {359, 371, 162},  {372, 372, 179},
    {376, 376, 14},   {384, 384, 75},   {385, 386, 13},   {388, 388, 19},   {391, 391, 20},   {393, 393, 19},
    {396, 396, 20},   {402, 402, 91},   {403, 403, 36},   {415, 415, 15},   {426, 426, 29},   {433, 433, 21},
    {435, 435, 102},  {442, 442, 24},   {443, 443, 23},   {444, 444, 223},  {445, 445, 101},  {446, 446, 224},
    {448, 448, 69},   {449, 449, 93},   {450, 450, 84},   {451, 451, 218},  {469, 471, 28},   {479, 479, 12},
    {480, 480, 11},   {481, 481, 17},   {482, 482, 16},   {483, 483, 22},   {484, 484, 9},    {494, 494, 10},
    {496, 496, 96},   {504, 504, 38},   {513, 514, 25},   {515, 516, 5},    {519, 523, 8},    {524, 528, 6},
    {529, 533, 7},    {534, 538, 30},   {539, 543, 31},   {544, 547, 30},   {548, 551, 31},   {552, 555, 30},
    {556, 559, 31},   {562, 563, 25},   {710, 710, 121},  {711, 711, 122},  {730, 730, 4},    {734, 750, 123},
    {759, 759, 61},   {761, 764, 162},  {769, 772, 30},   {773, 776, 31},   {782, 782, 66},   {783, 783, 92},
    {784, 784, 83},   {785, 785, 217},  {788, 788, 34},   {789, 789, 53},   {801, 801, 141},  {803, 803, 130},
    {804, 804, 132},  {805, 805, 131},  {806, 806, 133},  {807, 807, 134},  {808, 808, 142},  {809, 809, 147},
    {810, 810, 146},  {811, 811, 145},  {812, 812, 181},  {814, 814, 207},  {819, 819, 183},  {820, 820, 189},
    {821, 821, 191},  {822, 822, 190},  {823, 823, 192},  {824, 824, 193},  {825, 825, 171},  {826, 826, 172},
    {827, 827, 173},  {854, 854, 153},  {862, 862, 140},  {863, 863, 144},  {864, 864, 143},  {865, 865, 149},
    {866, 866, 148},  {869, 869, 125},  {870, 870, 127},  {871, 871, 126},  {872, 872, 128},  {875, 875, 184},
    {876, 876, 186},  {877, 877, 185},  {878, 878, 187},  {881, 881, 174},  {882, 882, 175},  {887, 887, 234},
    {892, 892, 232},  {893, 893, 158},  {894, 894, 155},  {900, 900, 226},  {901, 901, 228},  {902, 902, 227},
    {903, 903, 229},  {904, 904, 225},  {905, 905, 226},  {906, 906, 228},  {907, 907, 227},  {908, 908, 229},
    {909, 909, 225},  {916, 916, 200},  {917, 917, 202},  {918, 918, 201},  {919, 919, 203},  {922, 926, 100},
    {928, 928, 235},  {929, 929, 236},  {948, 948, 230},  {949, 949, 233},  {957, 957, 67},   {958, 958, 93},
    {959, 959, 84},   {960, 960, 218},  {967, 967, 231},
};
}  // namespace

const RelatedProc* RelatedProcTable()
{
    static const std::array<RelatedProc, kRelatedProcCount> table = BuildTable();
    return table.data();
}

uint16_t RelatedRowOf(uint32_t elementId)
{
    for (const Binding& b : kBindings)
        if (elementId >= b.first && elementId <= b.last) return b.row;
    return 0;
}

uint8_t ExceptionProcOf(uint32_t e, uint32_t p)
{
    auto in = [](uint32_t v, uint32_t a, uint32_t b) { return v >= a && v <= b; };
    switch (e) {
    case 175: return in(p, 5, 12) ? 2 : 1;
    case 173: return p == 0 ? 3 : 0;
    case 479: return p == 7 ? 8 : in(p, 5, 6) ? 7 : 0;
    case 313: return p == 0 ? 32 : 0;
    case 46: return in(p, 2, 3) ? 35 : 0;
    case 93: return p == 2 ? 43 : 0;
    case 185: case 187: case 188: return p == 0 ? 52 : 0;
    case 220: return p == 0 ? 62 : 0;
    case 178: return (in(p, 4, 11) || in(p, 44, 51)) ? 68 : 67;
    case 485: return p <= 1 ? 5 : 0;
    case 83: case 100: case 114: return p == 0 ? 6 : 0;
    case 269: return p == 0 ? 9 : 0;
    case 271: return p == 0 ? 10 : 0;
    case 273: return p == 0 ? 11 : 0;
    case 265: return p == 0 ? 12 : 0;
    case 270: return p == 0 ? 13 : 0;
    case 267: return p == 0 ? 14 : 0;
    case 266: return p == 0 ? 15 : 0;
    case 272: return p == 0 ? 16 : 0;
    case 274: return p == 0 ? 17 : 0;
    case 268: return p == 0 ? 18 : 0;
    case 517: return p == 0 ? 20 : 0;
    case 340: case 343: case 344: case 345: return p == 2 ? 21 : 0;
    case 355: return p == 0 ? 22 : 0;
    case 136: return p == 10 ? 23 : 0;
    case 45: return p <= 1 ? 24 : 0;
    case 60: case 63: return p == 0 ? 24 : 0;
    case 61: case 64: return p <= 16 ? 24 : 0;
    case 134: case 135:
        if (in(p, 7, 8)) return 25;
        if (p == 2 || p == 4 || p == 6) return 26;
        if (in(p, 9, 70)) return 27;
        return p == 1 ? 28 : 0;
    case 129: return p <= 1 ? 33 : 0;
    case 264: return p == 4 ? 33 : 0;
    case 384: return p == 45 ? 56 : 0;
    case 201: return p <= 1 ? 29 : 0;
    case 67: case 90: case 107: case 121: return (p == 10 || p == 14 || p == 18 || p == 22) ? 30 : 0;
    case 143: return p == 0 ? 31 : 0;
    case 59: case 62: return p == 0 ? 34 : 0;
    case 759: return p <= 2 ? 36 : 0;
    case 44: return p == 0 ? 37 : 0;
    case 29: return p == 0 ? 38 : 0;
    case 103: return p == 0 ? 39 : 0;
    case 75: return in(p, 3, 26) ? 40 : 0;
    case 86: return p == 0 ? 41 : 0;
    case 72: return p == 1 ? 42 : 0;
    case 73: return in(p, 3, 74) ? 42 : 0;
    case 339: return p == 0 ? 44 : 0;
    case 58: case 85: case 102: case 116: return p == 1 ? 45 : 0;
    case 88: case 105: case 119: return p == 16 ? 45 : 0;
    case 37: return p == 1 ? 46 : 0;
    case 89: case 106: case 120: return p == 0 ? 47 : 0;
    case 54: return p == 0 ? 51 : 0;
    case 165: return p == 0 ? 54 : 0;
    case 166: return p <= 1 ? 55 : 0;
    case 132: case 133: return p == 0 ? 57 : 0;
    case 6: case 314: return p == 1 ? 58 : 0;
    case 7: case 315: return p == 1 ? 59 : 0;
    case 8: case 316: return p == 1 ? 60 : 0;
    case 9: case 317: return p == 1 ? 61 : 0;
    case 342: return p <= 2 ? 63 : 0;
    case 341: return p <= 2 ? 64 : 0;
    case 813: return p == 0 ? 65 : 0;
    case 50: return p <= 1 ? 66 : 0;
    case 51: return p <= 2 ? 66 : 0;
    case 176: return p == 0 ? 67 : 0;
    case 117: return p == 0 ? 69 : 0;
    case 307: return p <= 2 ? 70 : 0;
    case 302: return in(p, 6, 7) ? 71 : 0;
    case 466: return p <= 1 ? 74 : 0;
    case 788: return p <= 8 ? 75 : 0;
    case 789: return p <= 8 ? 76 : 0;
    case 928: case 929: return p == 3 ? 77 : 0;
    case 162: case 163: case 164: return p <= 1 ? 49 : 0;
    default: break;
    }
    if (in(e, 480, 484) && p == 0) return 4;
    if (in(e, 149, 156) && p == 0) return 53;
    if (in(e, 755, 758) && p == 0) return 53;
    if ((in(e, 359, 371) || in(e, 519, 559) || in(e, 734, 746))) return 19;
    if (in(e, 275, 280) && p == 0) return 33;
    if (in(e, 487, 489) && p == 0) return 33;
    if (in(e, 844, 847) && p == 0) return 45;
    if (in(e, 308, 312) && p == 0) return 48;
    if (in(e, 436, 439) && p == 0) return 50;
    if ((in(e, 447, 465) || e == 834 || e == 883) && p <= 1) return p == 1 ? 72 : 73;
    return 0;
}

void InstallProcTables(MemModelTable& table)
{
    table.exceptionProcs = {kExceptionProcs, kExceptionProcCount};
    table.getProcs = {kGetProcs, kGetProcCount};
    table.relatedProcs = {RelatedProcTable(), kRelatedProcCount};
    table.preStoreProcs = {kPreStoreProcs, kPreStoreProcCount};
    table.postStoreProcs = {kPostStoreProcs, kPostStoreProcCount};
    table.preRecallProcs = {kPreRecallProcs, kPreRecallProcCount};
    table.postRecallProcs = {kPostRecallProcs, kPostRecallProcCount};
}

}  // namespace vega::tq
