#include "MinMaxProcs.h"

#include "MemUtil.h"

namespace vega::tq {

namespace {

enum : uint32_t {
    kDynamicsInput = 257,
    kMonitorBase = 252,
    kMonitorKinds = 420,
    kStatusElement = 415,
    kEffectRack = 136,
    kTimeCodeEvent = 302,
    kTimeCodeLink = 229,
    kReceiverModel = 940,
    kDeviceListA = 216,
};

struct Ctx {
    CElement* const* elements;
    const LimitQuery& q;
    bool upper;
    CMixerMemory* m;
    int32_t Raw(uint32_t id, uint32_t ch, uint32_t prm) const { return memRaw(m, id, ch, prm); }
    int32_t Value(uint32_t id, uint32_t ch, uint32_t prm) const { return memValue(m, id, ch, prm); }
    uint32_t Channels(uint32_t id) const { return memChannels(m, id); }
    int32_t Limits(int32_t lo, int32_t hi) const { return upper ? hi : lo; }
    int32_t StaticMin() const
    {
        CElement* e = m->GetElement(q.elementId);
        return e ? e->GetStaticMin(q.parameter) : 0;
    }
    int32_t StaticMax() const
    {
        CElement* e = m->GetElement(q.elementId);
        return e ? e->GetStaticMax(q.parameter) : 0;
    }
    int32_t Static() const { return q.staticLimit; }
};

#define MINMAX(name) int32_t name(CElement* const* elements, const LimitQuery& q, bool upper)
#define CTX Ctx c{elements, q, upper, MemoryOf(elements)}

// Library numbers 0-10 only: the last entry when the library offers the undo
// kind asked for and the upper limit is wanted, else its first entry.
int32_t LibraryEntryLimit(const Ctx& c, uint32_t mask)
{
    if (c.q.channel > 10) return 0;
    IMemLibrary* lib = c.m->GetLibrary(c.q.channel);
    if (!lib) return 0;
    if (c.upper && (lib->GetUndoCapabilities() & mask) != 0) return lib->GetLastEntry();
    return lib->GetFirstEntry();
}

bool HasRecallUndo(const Ctx& c)
{
    IMemLibrary* lib = c.m->GetLibrary(c.q.channel);
    return lib && (lib->GetUndoCapabilities() & 2) != 0;
}

MINMAX(Empty)
{
    (void)elements, (void)q, (void)upper;
    return 0;
}

MINMAX(DynamicsKnee)
{
    CTX;
    int32_t b = c.Raw(kDynamicsInput, q.channel, 2);
    if (upper) return (b == 0 || b == 3) ? 4 : b == 4 ? 1 : 0;
    return b == 3 ? 2 : b == 4 ? 1 : 0;
}

MINMAX(DynamicsSwitch)
{
    CTX;
    return upper ? (c.Raw(kDynamicsInput, q.channel, 5) == 0 ? 1 : 0) : 0;
}

MINMAX(ClearUndoEntry) { CTX; return LibraryEntryLimit(c, 4); }

MINMAX(RecordStatusWord)
{
    CTX;
    return q.channel == 0 ? 1282 : [&] {
        CElement* e = c.m->GetElement(q.elementId);
        return e ? e->GetStaticDefault(q.parameter) : 0;
    }();
}

MINMAX(DateAndTime)
{
    CTX;
    if (!upper) return 0;
    switch (q.channel) {
    case 0: return 255;
    case 1: return 11;
    case 2: return LastDayOfMonth(2000 + c.Raw(q.elementId, 0, 0), c.Raw(q.elementId, 1, 0));
    case 3: return 23;
    case 4:
    case 5: return 59;
    default: return 0;
    }
}

MINMAX(DynamicsByType)
{
    CTX;
    const int32_t t = c.Raw(q.elementId, q.channel, 1);
    const uint32_t p = q.parameter;
    if (upper) {
        if (p == 12 && t == 6) return 116;
        if (p == 13 && (t == 4 || t == 5)) return 14;
        if (p == 13 && t == 6) return 1;
        if (p == 14 && t == 6) return 40;
        if (p == 15 && (t == 2 || t == 3 || t == 6)) return 5;
        return c.Static();
    }
    if (p == 12 && t == 6) return 72;
    if (p == 16 && t != 0) return -540;
    return c.Static();
}

MINMAX(DynamicsType) { return upper ? 3 : ((void)elements, (void)q, 0); }

MINMAX(LastEditEntry) { CTX; return LibraryEntryLimit(c, 8); }

MINMAX(EffectParameter)
{
    CTX;
    if (!upper) return 0;
    const MemModelExtras& x = c.m->ModelExtras();
    if (!x.effectLimits) return c.Static();  // no effect table installed: the parameter's own limit
    const uint64_t index = uint64_t(uint32_t(c.Raw(q.elementId, q.channel, 10))) * 32 + q.parameter;
    return index < x.effectLimitCount ? x.effectLimits[index] : 0;
}

MINMAX(ChannelCountOf)
{
    CTX;
    if (!upper) return 0;
    switch (q.channel) {
    case 0:
    case 1: return int32_t(c.Channels(199));
    case 2: return int32_t(c.Channels(205));
    case 3: return int32_t(c.Channels(211));
    default: return 0;
    }
}

// Shared part of procs 11 and 12 for the monitor kinds 19, 12, 13 and 18.
bool MonitorCommon(const Ctx& c, int32_t kind, int32_t b, int32_t g, int32_t* out)
{
    if (kind == 19) {
        *out = (b < 9 || g != int32_t(c.q.channel)) ? 1 : c.Limits(0, 1);
        return true;
    }
    if (kind == 12 || kind == 13 || kind == 18) {
        *out = c.Limits(0, 1);
        return true;
    }
    return false;
}

MINMAX(MonitorSourceA)
{
    CTX;
    const int32_t b = c.Raw(kMonitorBase, 0, 0), g = (b - 9) / 8;
    const int32_t k = c.Raw(kMonitorKinds, q.channel, 0);
    int32_t out;
    if (k == 4 || k == 6) return 2;
    if (k == 10 || (k >= 22 && k <= 24)) return 0;
    if (k == 16 || k == 17) return (b > 8 && g == int32_t(q.channel)) ? c.Limits(0, 2) : c.Limits(1, 2);
    if (k == 0 || k == 1 || k == 2 || k == 5 || k == 14 || k == 15) return c.Limits(1, 2);
    if (MonitorCommon(c, k, b, g, &out)) return out;
    return c.Limits(0, 2);
}

MINMAX(MonitorSourceB)
{
    CTX;
    const int32_t b = c.Raw(kMonitorBase, 0, 0), g = (b - 9) / 8;
    const int32_t k = c.Raw(kMonitorKinds, q.channel, 0);
    int32_t out;
    if (k == 0 || k == 1 || k == 2 || k == 5 || (k >= 14 && k <= 17)) return c.Limits(1, 2);
    if (k == 3) return 2;
    if (k == 11 || (k >= 22 && k <= 24)) return 0;
    if (MonitorCommon(c, k, b, g, &out)) return out;
    return c.Limits(0, 2);
}

MINMAX(LibraryEntries)
{
    CTX;
    const uint32_t l = q.channel;
    if (l == 0) return c.Limits(0, 300);
    if (l == 1 || l == 2 || l == 10) return c.Limits(0, 1);
    if (l == 3 || l == 4 || l == 8 || l == 22) return c.Limits(0, 199);
    if (l == 5 || l == 6 || l == 7 || l == 9) return c.Limits(1, 199);
    if ((l >= 11 && l <= 19) || (l >= 23 && l <= 25)) return c.Limits(0, 100);
    if (l == 20) return c.Limits(0, 10);
    return 0;
}

MINMAX(RecordAttribute)
{
    (void)elements;
    if (!upper) return 0;
    switch (q.channel) {
    case 4:
    case 6: return 2;
    case 7: return 4;
    case 8: return 5;
    case 22: return 3;
    default: return 0;
    }
}

MINMAX(TimeCodeLinked)
{
    CTX;
    if (c.Raw(kTimeCodeLink, 0, 0) == 0) return c.Static();
    if (q.parameter == 0 || q.parameter == 1) return c.Limits(0, 99);
    if (q.parameter == 3) return c.Limits(0, 74);
    return c.Static();
}

MINMAX(SelectorByChannel)
{
    CTX;
    if (!upper) return c.Static();
    static const int32_t kMax[8] = {4, 2, 7, 2, 2, 2, 3, 1};
    return q.channel < 8 ? kMax[q.channel] : c.Static();
}

MINMAX(OptionSwitch) { return upper ? (q.channel == 22 ? 0 : 1) : ((void)elements, 0); }

MINMAX(RecallUndoChannel)
{
    CTX;
    if (!upper || !HasRecallUndo(c)) return 0;
    const int32_t kind = c.Raw(q.elementId, q.channel, 8);
    switch (q.channel) {
    case 3:
    case 5: return int32_t(c.Channels(55));
    case 4:
    case 6: return kind == 0 ? int32_t(c.Channels(84)) : kind == 1 ? int32_t(c.Channels(101))
                   : kind == 2 ? int32_t(c.Channels(115)) : 0;
    case 7:
        switch (kind) {
        case 0:
        case 1: return int32_t(c.Channels(55));
        case 2: return int32_t(c.Channels(84));
        case 3: return int32_t(c.Channels(101));
        case 4: return int32_t(c.Channels(115));
        default: return 0;
        }
    case 8: return int32_t(c.Channels(134));
    case 9: return int32_t(c.Channels(136));
    default: return 0;
    }
}

MINMAX(RecallUndoEntry) { CTX; return LibraryEntryLimit(c, 2); }

MINMAX(RecallUndoKind)
{
    CTX;
    if (!upper || !HasRecallUndo(c)) return 0;
    if (q.channel == 4 || q.channel == 6) return 2;
    if (q.channel == 7) return 4;
    return 0;
}

MINMAX(StoreUndoEntry) { CTX; return LibraryEntryLimit(c, 1); }

MINMAX(TimeCode)
{
    CTX;
    if (!upper) return 0;
    static const uint8_t kFramesPerSecond[8] = {30, 30, 29, 29, 25, 24, 0, 0};
    const uint32_t rate = uint32_t(c.Raw(kTimeCodeEvent, 0, 5));
    return int32_t(0x173B3AFFu + (rate < 8 ? kFramesPerSecond[rate] : 0));
}

struct ValueList {
    int32_t count;
    std::initializer_list<int32_t> values;
};
const ValueList kPortModeRows[37] = {
    {0, {}},
    {1, {}},
    {0, {}},
    {2, {0, 0, 122}},
    {11, {0, 0, 10, 20, 0, 7, 9, 5, 40, 1, 3, 3}},
    {18, {2, 121, 0, 1, 0, 0, 1, 1, 1, 2, 127, 127, 127, 0, -1, 0, 9, 26, 1}},
    {31, {}},
    {1, {}},
    {1, {}},
    {0, {}},
    {2, {}},
    {2, {}},
    {2, {127, 127, 127}},
    {6, {0, -1, 0, 9, 26, 1, 6}},
    {8, {}},
    {2, {0, -1, 122}},
    {4, {-1, -1, 0, 0, 0}},
    {1, {6, -1}},
    {9, {0, 0, 300, 0, 0, 0, 0, 0, 0, 0}},
    {0, {}},
    {34, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {9, {}},
    {0, {}},
    {0, {}},
    {3, {1, -1, 34, 34}},
    {8, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {0, {129}},
    {1, {4, 4}},
    {2, {10, 0, 0}},
    {5, {}},
    {16, {}},
    {0, {}},
    {15, {88, 88, 88, 88, 88, 88, 88, 88, 88, 88, 88, 88, 88, 88, 88, 88}},
    {3, {0, 0, 26, 0}},
    {0, {5}},
    {2, {0, 0, 10}},
    {0, {}},
};

MINMAX(PortMode)
{
    CTX;
    const uint32_t k = uint32_t(c.Raw(q.elementId, q.channel, 0));
    if (k >= 37 || !upper) return 0;
    const ValueList& row = kPortModeRows[k];
    switch (q.parameter) {
    case 1: return row.count;
    case 2: {
        const uint32_t i = uint32_t(c.Raw(q.elementId, q.channel, 1));
        if (row.values.size() == 0 || uint32_t(row.count) < i || i >= row.values.size()) return 0;
        return row.values.begin()[i];
    }
    case 3: return -1;
    default: return 0;
    }
}

const int32_t kBusModeRows[29][2] = {
    {0, 0},   {4, 0},   {3, 1},   {9, 115}, {7, 80},  {12, 115}, {15, 15}, {0, 80},  {31, 31}, {0, 88},
    {1, 80},  {111, 0}, {3, 0},   {7, 0},   {1, 129}, {23, 88},  {7, 115}, {23, 88}, {7, 115}, {1, 113},
    {0, 0},   {0, 0},   {0, 17},  {0, 34},  {18, 30}, {7, 31},   {15, 63}, {1, 0},   {0, 72},
};

MINMAX(BusMode)
{
    CTX;
    const uint32_t k = uint32_t(c.Raw(q.elementId, q.channel, 0));
    if (k >= 29 || !upper) return 0;
    switch (q.parameter) {
    case 0: return 28;
    case 1: return kBusModeRows[k][0];
    case 2: {
        const int32_t v = c.Raw(q.elementId, q.channel, 1);
        if (k == 4 && v == 9) return 34;
        if (k == 2 && v == 3) return 0;
        return kBusModeRows[k][1];
    }
    case 3: return 127;
    default: return 0;
    }
}

MINMAX(ReceiverGainBySource)
{
    CTX;
    if ((q.elementId != 928 && q.elementId != 929) || q.parameter != 3) {
        memErrorHook("vega_memapi\\SourceFiles\\mem_minmax_proc");
        return 0;
    }
    switch (c.Value(q.elementId, q.channel, 0)) {
    case 2: return c.Limits(-10, 40);
    case 3: return c.Limits(-10, 32);
    case 4: return c.Limits(-48, 1);
    default: return c.Static();
    }
}

int32_t ReceiverLimits(const Ctx& c, int32_t model)
{
    if (model >= 0 && model <= 4) return c.Limits(-18, 42);
    if (model == 5) return c.Limits(-30, 0);
    if (model == 8) return c.Limits(-10, 18);
    return c.Static();
}

MINMAX(ReceiverGain)
{
    CTX;
    if (q.elementId != 892 || q.parameter != 0) {
        memErrorHook("vega_memapi\\SourceFiles\\mem_minmax_proc");
        return 0;
    }
    return ReceiverLimits(c, c.Value(kReceiverModel, q.channel, 0));
}

MINMAX(ReceiverChannelGain)
{
    CTX;
    if (q.elementId != 887 || q.parameter >= 32) {
        memErrorHook("vega_memapi\\SourceFiles\\mem_minmax_proc");
        return 0;
    }
    char name[9];
    memReadName8(c.m, kDeviceListA, q.channel, 1, name);
    auto lookup = c.m->ModelExtras().receiverModelIndex;
    return ReceiverLimits(c, lookup ? lookup(name) : -1);
}

#undef MINMAX
#undef CTX

}  // namespace

int32_t LastDayOfMonth(int32_t year, int32_t month)
{
    static const int32_t kLast[12] = {30, 27, 30, 29, 30, 29, 30, 30, 29, 30, 29, 30};
    if (month < 0 || month > 11) return 30;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 28 : kLast[month];
}

const MinMaxProc kMinMaxProcs[kMinMaxProcCount] = {
    Empty,           DynamicsKnee,      DynamicsSwitch,   ClearUndoEntry,    RecordStatusWord,  DateAndTime,
    DynamicsByType,  DynamicsType,      LastEditEntry,    EffectParameter,   ChannelCountOf,    MonitorSourceA,
    MonitorSourceB,  LibraryEntries,    RecordAttribute,  TimeCodeLinked,    SelectorByChannel, OptionSwitch,
    RecallUndoChannel, RecallUndoEntry, RecallUndoKind,   StoreUndoEntry,    TimeCode,          PortMode,
    BusMode,         ReceiverGainBySource, ReceiverGain,  ReceiverChannelGain,
};

}  // namespace vega::tq
