// Limits that depend on other values: days of a month, frame rates, effect
// types, library sizes, event types. Each answers the bound asked for
// (maximum set) given the static bound in the record's value.
#include "Calendar.h"
#include "Rules.h"

#include "EffectLimits.h"
#include "RuleSupport.h"

namespace kx3b::rules {

namespace {


struct EventLimit {
    int32_t firstMax, minimum, maximum;
};
constexpr EventLimit kEventLimits[35] = {
    {0, 0, 0},     {2, 0, 500},   {9, 0, 999},  {7, 0, 200}, {7, 0, 0},   {0, 0, 199}, {0, 0, 199},
    {0, 1, 199},   {0, 1, 199},   {0, 1, 199},  {0, 1, 199}, {0, 0, 99},  {0, 0, 99},  {0, 0, 199},
    {19, 0, 199},  {2, 0, 0},     {1, 0, 35},   {1, 0, 31},  {9, 0, 0},   {0, 0, 2},   {3, 0, 0},
    {6, 0, 0},     {510, 0, int32_t(0xC5E7D1B3u)},           {1, 0, 1},   {2, 0, 3},   {2, 0, 127},
    {50, 0, 127},  {11, 0, 1},    {17, 0, 11},  {0, 0, 0},   {0, 0, 0},   {4, 0, 23},  {0, 0, 0},
    {1, 0, 1},     {1, 0, 11}};
constexpr int8_t kType28Max[18] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 10, 5, 0, 0, 7, 1, 4, 3, 19};
constexpr int8_t kType34Max[2] = {2, 11};
constexpr uint8_t kElement160Max[12] = {0, 10, 1, 97, 97, 97, 5, 99, 99, 0, 0, 0};

int32_t OwnValue(ElementTable e, const ValueRecord* r, uint32_t parameter)
{
    return G(e, r->elementId, r->channel, parameter);
}

int32_t MaxOnly(const ValueRecord*, int maximum, int32_t value) { return maximum ? value : 0; }

int32_t LibraryChannelCount(ElementTable e, uint32_t library, int32_t kind, bool withInput)
{
    static constexpr int32_t kOutputs[3] = {24, 8, 4};
    if (withInput) {
        static constexpr int32_t kAll[4] = {64, 24, 8, 4};
        return kind >= 0 && kind < 4 ? kAll[kind] : 0;
    }
    (void)e;
    (void)library;
    return kind >= 0 && kind < 3 ? kOutputs[kind] : 0;
}

bool LibraryFlagged(ElementTable e, uint32_t library)
{
    const CLibraryBase* lib = e[0]->Memory()->Library(library);
    return lib != nullptr && (lib->Descriptor().flags & 0x02);
}

} // namespace

// 6 and 9: up to the count in parameter 6, less one.
int32_t MinMaxBelowCount6(ElementTable e, ValueRecord* r, int maximum)
{
    const int32_t n = OwnValue(e, r, 6);
    return MaxOnly(r, maximum, n == 0 ? 0 : n - 1);
}

// 7 and 12.
int32_t MinMaxSix(ElementTable, ValueRecord* r, int maximum) { return MaxOnly(r, maximum, 6); }

// 8: the smaller of the static maximum and parameter 2 (wide) or 1 (narrow).
int32_t MinMaxByWidth(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum)
        return 0;
    const int32_t limit = OwnValue(e, r, r->value >= 64 ? 2 : 1);
    return limit < r->value ? limit : r->value;
}

// 10: by element 354 parameter 1.
int32_t MinMaxBySlotKind(ElementTable e, ValueRecord* r, int maximum)
{
    static constexpr int32_t kMax[7] = {0, 8, 16, 24, 32, 48, 48};
    const int32_t k = G(e, 354, 0, 1);
    return MaxOnly(r, maximum, k >= 0 && k < 7 ? kMax[k] : 0);
}

// 11: up to parameter 2, less one.
int32_t MinMaxBelowCount2(ElementTable e, ValueRecord* r, int maximum)
{
    const int32_t n = OwnValue(e, r, 2);
    return MaxOnly(r, maximum, n == 0 ? 0 : n - 1);
}

// 13, 14.
int32_t MinMaxZero(ElementTable, ValueRecord*, int) { return 0; }

// 15: the parts of a date and time, the day by month and leap year.
int32_t MinMaxDateTime(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum)
        return 0;
    switch (r->channel) {
    case 0: return 255;
    case 1: return 11;
    case 2: return LastDay(G(e, 2, 0, 0), G(e, 2, 1, 0));
    case 3: return 23;
    default: return 59;
    }
}

// 16, 32, 34: the entry an undo of the library of the record channel holds:
// up to its last entry while the library keeps that undo (mask 8 edit, 2
// recall, 1 store), else its first.
template <uint32_t UndoMask>
int32_t MinMaxLibraryLimit(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum)
        return 0;
    return int32_t(memGetLibraryLimit(e, UndoMask, r->channel, true));
}

// 17: the effect type's maximum of an effect parameter.
int32_t MinMaxEffect(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum)
        return 0;
    return EffectParameterMaximum(G(e, 118, r->channel, 10), r->parameter, r->value);
}

// 18: the entries of the list a command channel applies.
int32_t MinMaxAssignmentCommand(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum)
        return 0;
    const uint32_t list = r->channel <= 1 ? 161 : r->channel == 2 ? 164 : 166;
    return int32_t(Channels(e, list));
}

// 19: assignment targets by the channel's type.
int32_t MinMaxAssignment(ElementTable e, ValueRecord* r, int maximum)
{
    CElement* x = e[0]->Memory()->Element(r->elementId);
    if (!maximum)
        return x ? x->GetStaticMin(r->parameter) : 0;
    const int32_t type = OwnValue(e, r, 0);
    if (r->parameter == 1)
        return type == 1 ? 12 : type == 2 ? r->value : type == 3 ? 1 : 0;
    if (r->parameter == 2)
        return type == 1 ? 12 : 0;
    return r->value;
}

// 20, 21: by element 307 parameter 74 or 75.
template <uint32_t Selector>
int32_t MinMaxBySelector(ElementTable e, ValueRecord* r, int maximum)
{
    const int32_t k = G(e, 307, r->channel, Selector);
    int32_t lo = 0, hi = 2;
    switch (k) {
    case 1: lo = 0, hi = 0; break;
    case 2: lo = 1, hi = 1; break;
    case 3: lo = 0, hi = 1; break;
    case 4: lo = 2, hi = 2; break;
    case 6: lo = 1, hi = 2; break;
    default: break;
    }
    return maximum ? hi : lo;
}

// 22: graphic EQ bands by the channel's range.
int32_t MinMaxGeqRange(ElementTable e, ValueRecord* r, int maximum)
{
    const int32_t range = G(e, r->elementId, r->channel, 3);
    const int32_t hi = range == 1 ? 120 : range == 2 ? 60 : range == 3 ? 0 : 150;
    const int32_t lo = range == 1 ? -120 : range == 2 ? -60 : range == 3 ? -240 : -150;
    return maximum ? hi : lo;
}

// 23: element 160 parameter 2 by parameter 1.
int32_t MinMaxByElement160(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum) {
        CElement* x = e[0]->Memory()->Element(r->elementId);
        return x ? x->GetStaticMin(r->parameter) : 0;
    }
    const int32_t k = OwnValue(e, r, 1);
    return k >= 0 && k <= 11 ? kElement160Max[k] : 0;
}

// 24: the gate range floor.
int32_t MinMaxGateRange(ElementTable e, ValueRecord* r, int maximum)
{
    if (maximum)
        return 0;
    return OwnValue(e, r, 7) != 0 ? -540 : -720;
}

// 25.
int32_t MinMaxByChannel294(ElementTable, ValueRecord* r, int maximum)
{
    return MaxOnly(r, maximum, r->channel == 4 ? 2 : (r->channel == 6 || r->channel == 8) ? 3 : 0);
}

// 26: entry numbers of the library of the record channel.
int32_t MinMaxLibraryEntryNumber(ElementTable, ValueRecord* r, int maximum)
{
    const uint32_t c = r->channel;
    const bool fromOne = (c >= 5 && c <= 8) || c == 10;
    if (!maximum)
        return fromOne ? 1 : 0;
    if (c == 0)
        return 500;
    if (c == 1 || c == 2)
        return 99;
    return c <= 11 ? 199 : 0;
}

// 27: the number of entries of the library of the record channel.
int32_t MinMaxLibraryEntries(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum)
        return 0;
    const CLibraryBase* lib = e[0]->Memory()->Library(r->channel);
    return lib ? int32_t(lib->GetLastEntry() - lib->GetFirstEntry() + 1) : 0;
}

// 28: while element 169 is set, fixed limits by channel.
int32_t MinMaxByElement169(ElementTable e, ValueRecord* r, int maximum)
{
    if (G(e, 169, 0, 0) != 0) {
        if (!maximum)
            return 0;
        if (r->channel <= 1)
            return 99;
        if (r->channel == 3)
            return 74;
    }
    return r->value;
}

// 29.
int32_t MinMaxMonitorLink(ElementTable, ValueRecord* r, int maximum)
{
    if (r->channel > 7)
        return r->value;
    if (!maximum)
        return 0;
    return r->channel == 2 ? 7 : r->channel == 6 ? 3 : r->channel == 7 ? 1 : 2;
}

// 30.
int32_t MinMaxSwitch146(ElementTable, ValueRecord* r, int maximum) { return MaxOnly(r, maximum, r->channel == 22 ? 0 : 1); }

// 31: the channel count of what a library of the record channel stores.
int32_t MinMaxLibraryChannels(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum || !LibraryFlagged(e, r->channel))
        return 0;
    const int32_t kind = G(e, 302, r->channel, 8);
    switch (r->channel) {
    case 3:
    case 5: return 64;
    case 4:
    case 6: return LibraryChannelCount(e, r->channel, kind, false);
    case 8: return LibraryChannelCount(e, r->channel, kind, true);
    case 9: return 20;
    case 10: return 8;
    default: return 0;
    }
}

// 33.
int32_t MinMaxLibraryKind(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum || !LibraryFlagged(e, r->channel))
        return 0;
    return r->channel == 4 || r->channel == 6 ? 2 : r->channel == 8 ? 3 : 0;
}

// 35: 23:59:59 and the last frame of the frame rate.
int32_t MinMaxTimeCode(ElementTable e, ValueRecord* r, int maximum)
{
    if (!maximum)
        return 0;
    const int32_t rate = OwnValue(e, r, 5);
    return int32_t(0x173B3AFFu + uint32_t(rate >= 0 && rate < 6 ? kFrames[rate] : 30));
}

// 36.
int32_t MinMaxOne(ElementTable, ValueRecord* r, int maximum) { return MaxOnly(r, maximum, 1); }

// 37: event arguments by the event type.
int32_t MinMaxEvent(ElementTable e, ValueRecord* r, int maximum)
{
    const int32_t type = OwnValue(e, r, 0);
    if (type < 0 || type >= 35)
        return 0;
    const EventLimit& row = kEventLimits[type];
    if (r->parameter == 1)
        return maximum ? row.firstMax : 0;
    if (!maximum)
        return row.minimum;
    const int32_t a = OwnValue(e, r, 1);
    switch (type) {
    case 1: return a == 2 ? row.maximum : 0;
    case 16: return a == 1 ? row.maximum : 0;
    case 2: return a == 5 ? row.maximum : 0;
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 17: case 23:
        return a == 0 ? row.maximum : 0;
    case 24: return a == 2 ? row.maximum : 0;
    case 31: return a == 3 ? row.maximum : 0;
    case 21: return a == 2 ? 0x7A7A7A7A : a == 3 ? 19 : a == 4 ? 7 : 0;
    case 25: return a == 0 || a == 2 ? 127 : a == 1 ? row.maximum : 0;
    case 26: return a >= 26 && a <= 50 ? row.maximum : 0;
    case 28: return a >= 0 && a <= 17 ? kType28Max[a] : 0;
    case 34: return a >= 0 && a <= 1 ? kType34Max[a] : 0;
    default: return row.maximum;
    }
}

const MinMaxProc* MinMaxProcTable()
{
    static const MinMaxProc table[kMinMaxProcCount] = {
        nullptr, MinMaxRange64, MinMaxByWord2, MinMaxByWord5, kx3b::MinMaxLibraryEntry, MinMaxByWord3,
        MinMaxBelowCount6,            // 6
        MinMaxSix,                    // 7
        MinMaxByWidth,                // 8
        MinMaxBelowCount6,            // 9
        MinMaxBySlotKind,             // 10
        MinMaxBelowCount2,            // 11
        MinMaxSix,                    // 12
        MinMaxZero, MinMaxZero,       // 13, 14
        MinMaxDateTime,               // 15
        MinMaxLibraryLimit<8>,        // 16
        MinMaxEffect,                 // 17
        MinMaxAssignmentCommand,      // 18
        MinMaxAssignment,             // 19
        MinMaxBySelector<74>,         // 20
        MinMaxBySelector<75>,         // 21
        MinMaxGeqRange,               // 22
        MinMaxByElement160,           // 23
        MinMaxGateRange,              // 24
        MinMaxByChannel294,           // 25
        MinMaxLibraryEntryNumber,     // 26
        MinMaxLibraryEntries,         // 27
        MinMaxByElement169,           // 28
        MinMaxMonitorLink,            // 29
        MinMaxSwitch146,              // 30
        MinMaxLibraryChannels,        // 31
        MinMaxLibraryLimit<2>,        // 32
        MinMaxLibraryKind,            // 33
        MinMaxLibraryLimit<1>,        // 34
        MinMaxTimeCode,               // 35
        MinMaxOne,                    // 36
        MinMaxEvent,                  // 37
    };
    return table;
}

} // namespace kx3b::rules
