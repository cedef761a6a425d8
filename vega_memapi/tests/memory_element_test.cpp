// Element storage, limits and defaults, the set path with its procs and
// events, change planes and summaries, contexts and safe bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_fixture.h"

namespace vega::test {
namespace {

std::vector<MemEventRecord> g_events;
int32_t Record(MemEventRecord* e)
{
    g_events.push_back(*e);
    return 0;
}
size_t CountEvents(uint32_t id, const CElement* from = nullptr)
{
    size_t n = 0;
    for (auto& e : g_events) n += e.eventId == id && (!from || e.element == from);
    return n;
}

// Write constraints: 1 redirects a write of the trim to the setup byte;
// 2 refuses; 3 accepts without writing; 30 snaps to a grid of 5.
MemStatus RedirectToSetup(CElement* const*, ChangeRecord& r, uint32_t)
{
    r.elementId = kSetup;
    r.channel = 0;
    r.parameter = 2;
    return 0;
}
MemStatus Refuse(CElement* const*, ChangeRecord&, uint32_t) { return kMemRefused; }
MemStatus Swallow(CElement* const*, ChangeRecord&, uint32_t) { return kMemSkipWrite; }
MemStatus GridOf5(CElement* const* elements, ChangeRecord& r, uint32_t)
{
    CElement* e = elements[r.elementId];
    int32_t current = e->GetRawValue(r.channel, r.parameter);
    int32_t v = r.value > current ? ((r.value + 4 + 100) / 5) * 5 - 100 : ((r.value + 100) / 5) * 5 - 100;
    if (v > e->GetMax(r.parameter, r.channel)) v -= 5;
    if (v == current) return kMemUnchanged;
    r.value = v;
    return 0;
}
bool g_relatedAccepts = true;
bool Related(CElement* const*, ChangeRecord&, uint32_t) { return g_relatedAccepts; }
int32_t DoubleOnRead(CElement* const*, ChangeRecord& r)
{
    r.value *= 2;
    return 0;
}
int32_t MaxByChannel(CElement* const*, const LimitQuery& q, bool upper) { return upper ? int32_t(100 + q.channel) : 0; }
int32_t DefaultByChannel(CElement* const*, IMemLibrary* const*, uint32_t, uint32_t, uint32_t ch) { return int32_t(ch * 50); }

const ExceptionProc kExceptionProcs[31] = {nullptr, RedirectToSetup, Refuse, Swallow, nullptr, nullptr, nullptr,
                                           nullptr, nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr,         GridOf5};
const RelatedProc kRelatedProcs[2] = {nullptr, Related};
const GetProc kGetProcs[2] = {nullptr, DoubleOnRead};
const MinMaxProc kMinMaxProcs[2] = {nullptr, MaxByChannel};
const DefaultProc kDefaultProcs[2] = {nullptr, DefaultByChannel};

void WithProcs(MemModelTable& t)
{
    t.exceptionProcs = {kExceptionProcs, 31};
    t.relatedProcs = {kRelatedProcs, 2};
    t.getProcs = {kGetProcs, 2};
    t.minMaxProcs = {kMinMaxProcs, 2};
    t.defaultProcs = {kDefaultProcs, 2};
}

struct ElementTest : ::testing::Test {
    MemoryFixture f{&WithProcs};
    void SetUp() override
    {
        g_events.clear();
        g_relatedAccepts = true;
        ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError();
        for (uint32_t ev : {uint32_t(kEventValueChanged), uint32_t(kEventRawWrite), uint32_t(kEventChangeNotice),
                            uint32_t(kEventChangeMarked), uint32_t(kEventProcsEnabled)})
            f.memory->GetCallbackStack(ev)->Add(kAllPlanes, &Record);
        for (uint32_t id = 0; id < f.memory->GetElementCount(); ++id) f.E(id)->ClearAllChanged(kAllPlanes);
    }
    // Patches one parameter row of the live table (the builder owns it).
    ParamInfo& Row(uint16_t row) { return const_cast<ParamInfo&>(f.table.paramInfoTable[row]); }
};

TEST_F(ElementTest, StoredBytesFollowTypeAndBigEndianOrder)
{
    CElement* level = f.E(kLevel);
    ASSERT_EQ(level->SetValue(1, 0, 0x0123, 0, 0), kMemOk);
    const uint8_t* u16 = level->ParamArray(0);
    EXPECT_EQ(u16[2], 0x01);
    EXPECT_EQ(u16[3], 0x23);

    CElement* flags = f.E(kFlags);
    ASSERT_EQ(flags->SetValue(9, 0, 1, 0, 0), kMemOk);
    EXPECT_EQ(flags->ParamArray(0)[1], 0x02);  // channel 9: bit 1 of byte 1

    CElement* setup = f.E(kSetup);
    ASSERT_EQ(setup->SetValue(0, 1, -2, 0, 0), kMemOk);
    const uint8_t* s32 = setup->ParamArray(1);
    EXPECT_EQ(LoadBE32(s32), 0xFFFFFFFEu);
    EXPECT_EQ(setup->GetValue(0, 1, false), -2);
    ASSERT_EQ(level->SetValue(3, 1, -300, 0, 0), kMemOk);
    EXPECT_EQ(level->GetValue(3, 1, false), -300);
}

TEST_F(ElementTest, InitialFillAndClampOnSetDefaultOnRead)
{
    CElement* level = f.E(kLevel);
    EXPECT_EQ(level->GetValue(0, 0, false), 100);  // filled with the default
    EXPECT_EQ(level->GetValue(11, 2, false), 1);   // bit filled set for a non-zero default
    EXPECT_EQ(level->SetValue(0, 0, 5000, 0, 0), kMemOk);
    EXPECT_EQ(level->GetRawValue(0, 0), 1000);
    EXPECT_EQ(level->SetValue(0, 1, -900, 0, 0), kMemOk);
    EXPECT_EQ(level->GetRawValue(0, 1), -500);

    // A stored value outside the limits reads as the default, not as the nearer limit.
    level->WriteRawValue(2, 0, 1500, 0);
    EXPECT_EQ(level->GetValue(2, 0, false), 100);
    EXPECT_EQ(level->GetValue(2, 0, true), 1500);
    EXPECT_EQ(level->GetCheckedValue(2, 0, false), 100);
    // Bad channel reads the default, bad parameter 0.
    EXPECT_EQ(level->GetValue(12, 1, false), -10);
    EXPECT_EQ(level->GetValue(0, 3, false), 0);
    EXPECT_EQ(level->SetValue(12, 0, 1, 0, 0), kMemOutOfRange);
    EXPECT_EQ(level->SetValue(0, 3, 1, 0, 0), kMemOutOfRange);

    // 32-bit unsigned limits compare unsigned.
    CElement* setup = f.E(kSetup);
    EXPECT_EQ(setup->SetValue(0, 0, int32_t(0xFFFFFFFFu), 0, 0), kMemOk);
    EXPECT_EQ(uint32_t(setup->GetRawValue(0, 0)), 0xFFFFFFF0u);
    EXPECT_EQ(uint32_t(setup->GetValue(0, 0, false)), 0xFFFFFFF0u);
}

// A write given the limits its caller just read clamps as a write that reads
// them itself: signed limits at both ends, 32-bit unsigned ones compared
// unsigned (0x80000000 lies within them, not below).
TEST_F(ElementTest, AWriteGivenItsLimitsClampsAsOneThatReadsThem)
{
    struct Case {
        const char* what;
        uint32_t element, prm;
        int32_t value;
    };
    const Case cases[] = {
        {"signed, within", kLevel, 0, 250},
        {"signed, above", kLevel, 0, 5000},
        {"signed, below", kLevel, 1, -900},
        {"unsigned, above", kSetup, 0, int32_t(0xFFFFFFFFu)},
        {"unsigned, within", kSetup, 0, int32_t(0x80000000u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CElement* e = f.E(c.element);
        const int32_t before = e->GetRawValue(0, c.prm);
        ASSERT_EQ(e->SetValueAndMark(0, c.prm, c.value, 0x3, 0), kMemOk);
        const int32_t expected = e->GetRawValue(0, c.prm);
        e->WriteRawValue(0, c.prm, before, 0);
        int32_t minimum = 0;
        const int32_t maximum = e->GetMinMax(&minimum, c.prm, 0);
        EXPECT_EQ(e->SetValueAndMarkWithin(0, c.prm, c.value, minimum, maximum, 0x3, 0), kMemOk);
        EXPECT_EQ(e->GetRawValue(0, c.prm), expected);
        EXPECT_TRUE(e->IsChanged(0, c.prm, 0x2));
    }
}

// A write checked against the parameter's own limits refuses what lies
// outside them, writing, marking and posting nothing, and sets and marks what
// lies within: signed limits, 32-bit unsigned ones (maximum below minimum,
// compared unsigned) and limits a proc gives per channel.
TEST_F(ElementTest, AWriteInItsLimitsRefusesOutsideAndSetsWithin)
{
    Row(f.model.u8Byte).minMaxProc = 1;  // maximum 100 + channel
    struct Case {
        const char* what;
        uint32_t element, ch, prm;
        int32_t value;
        bool outside;
    };
    const Case cases[] = {
        {"signed, at the minimum", kLevel, 0, 1, -500, false},
        {"signed, above", kLevel, 0, 0, 1001, true},
        {"signed, below", kLevel, 0, 1, -501, true},
        {"unsigned, within", kSetup, 0, 0, int32_t(0x80000000u), false},
        {"unsigned, above", kSetup, 0, 0, int32_t(0xFFFFFFF1u), true},
        {"by channel, within", kAux, 1, 0, 101, false},
        {"by channel, above", kAux, 0, 0, 101, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CElement* e = f.E(c.element);
        const int32_t before = e->GetRawValue(c.ch, c.prm);
        g_events.clear();
        bool outside = !c.outside;
        const MemStatus status = e->SetValueAndMarkInLimits(c.ch, c.prm, c.value, 0x3, 0, &outside);
        EXPECT_EQ(outside, c.outside);
        if (c.outside) {
            EXPECT_EQ(e->GetRawValue(c.ch, c.prm), before);
            EXPECT_FALSE(e->IsChanged(c.ch, c.prm, 0x2));
            EXPECT_TRUE(g_events.empty());
        } else {
            EXPECT_EQ(status, kMemOk);
            EXPECT_EQ(e->GetRawValue(c.ch, c.prm), c.value);
            EXPECT_TRUE(e->IsChanged(c.ch, c.prm, 0x2));
        }
        e->WriteRawValue(c.ch, c.prm, before, 0);
        e->ClearAllChanged(kAllPlanes);
    }
    Row(f.model.u8Byte) = Info(kTypeU8, 0, 200, 7);
}

// A write checked against its limits answers a value already stored exactly
// as the plain marking write does: unchanged, with no proc run, no mark and
// no event; a value that differs is written and marked. Each value width is
// compared, and a context moved onto an image compares with the image.
TEST_F(ElementTest, AWriteInItsLimitsAnswersAStoredValueAsTheFullWriteDoes)
{
    Row(f.model.s16Trim).exceptionProc = 2;  // a refusal shows if the proc ran
    struct Case {
        const char* what;
        uint32_t element, ch, prm;
        int32_t stored, written;
        MemStatus expect;
    };
    const Case cases[] = {
        {"16 bits, same", kLevel, 3, 0, 640, 640, kMemUnchanged},
        {"16 bits, other", kLevel, 3, 0, 640, 641, kMemOk},
        {"signed 16 bits, same, refusing proc", kLevel, 2, 1, -300, -300, kMemUnchanged},
        {"signed 16 bits, other, refusing proc", kLevel, 2, 1, -300, -299, kMemRefused},
        {"bit, same", kLevel, 7, 2, 0, 0, kMemUnchanged},
        {"bit, other", kLevel, 7, 2, 0, 1, kMemOk},
        {"bit of a neighbour channel", kFlags, 9, 0, 1, 1, kMemUnchanged},
        {"unsigned 32 bits, same", kSetup, 0, 0, int32_t(0x80000000u), int32_t(0x80000000u), kMemUnchanged},
        {"unsigned 32 bits, other", kSetup, 0, 0, int32_t(0x80000000u), int32_t(0x80000001u), kMemOk},
        {"signed 32 bits, same", kSetup, 0, 1, -70000, -70000, kMemUnchanged},
        {"byte, other", kSetup, 0, 2, 9, 10, kMemOk},
    };
    for (const bool image : {false, true}) {
        // The image starts as a copy of the current area, with every stored
        // value of the table turned away from the home value.
        std::vector<uint8_t> copy(f.memory->GetAreaData(kAreaCurrent),
                                  f.memory->GetAreaData(kAreaCurrent) + f.memory->GetAreaSize(kAreaCurrent));
        for (const Case& c : cases) {
            if (image && f.E(c.element)->GetArea() != kAreaCurrent) continue;
            SCOPED_TRACE(std::string(c.what) + (image ? ", in an image" : ""));
            struct Outcome {
                MemStatus status;
                int32_t value;
                bool marked;
                size_t events;
            };
            auto run = [&](bool inLimits) {
                CElement* e = f.E(c.element);
                e->WriteRawValue(c.ch, c.prm, image ? c.stored ^ 1 : c.stored, 0);
                if (image) {
                    e->SetContextData(copy.data(), false);
                    e->WriteRawValue(c.ch, c.prm, c.stored, 0);
                }
                e->ClearAllChanged(kAllPlanes);
                g_events.clear();
                bool outside = true;
                const MemStatus status = inLimits ? e->SetValueAndMarkInLimits(c.ch, c.prm, c.written, 0x3, 0, &outside)
                                                  : e->SetValueAndMark(c.ch, c.prm, c.written, 0x3, 0);
                if (inLimits) EXPECT_FALSE(outside);
                const Outcome o{status, e->GetRawValue(c.ch, c.prm), e->IsChanged(c.ch, c.prm, 0x3), g_events.size()};
                if (image) e->SetContextData(f.memory->GetAreaData(kAreaCurrent), false);
                return o;
            };
            const Outcome fast = run(true);
            const Outcome full = run(false);
            EXPECT_EQ(fast.status, c.expect);
            EXPECT_EQ(fast.status, full.status);
            EXPECT_EQ(fast.value, full.value);
            EXPECT_EQ(fast.marked, full.marked);
            EXPECT_EQ(fast.events, full.events);
            if (c.expect == kMemUnchanged) {
                EXPECT_FALSE(fast.marked);
                EXPECT_EQ(fast.events, 0u);
            }
        }
    }
    Row(f.model.s16Trim).exceptionProc = 0;
}

TEST_F(ElementTest, ProcsForLimitsDefaultsAndReads)
{
    Row(f.model.u8Byte).minMaxProc = 1;
    Row(f.model.u8Byte).defaultProc = 1;
    CElement* aux = f.E(kAux);
    EXPECT_EQ(aux->GetMax(0, 1), 101);
    EXPECT_EQ(aux->SetValue(1, 0, 150, 0, 0), kMemOk);
    EXPECT_EQ(aux->GetRawValue(1, 0), 101);
    EXPECT_EQ(aux->GetDefaultValue(1, 0), 50);
    EXPECT_EQ(aux->GetDefaultValue(3, 0), 103);  // the default is clamped into the limits
    Row(f.model.u8Byte).getProc = 1;
    EXPECT_EQ(aux->GetValue(1, 0, false), 202);
    EXPECT_EQ(aux->GetValue(1, 0, true), 101);
    Row(f.model.u8Byte) = Info(kTypeU8, 0, 200, 7);
}

// A read that picks the checked read for one read rule answers exactly what
// the read it picks answers: stored values, an out-of-range value, misses and
// a parameter with a read rule, asked with and without that rule.
TEST_F(ElementTest, ReadOrCheckedReadAnswersAsTheReadItPicks)
{
    CElement* level = f.E(kLevel);
    CElement* aux = f.E(kAux);
    ASSERT_EQ(level->SetValue(1, 0, 700, 0, 0), kMemOk);
    level->WriteRawValue(2, 0, 1500, 0);
    ASSERT_EQ(aux->SetValue(1, 0, 80, 0, 0), kMemOk);
    Row(f.model.u8Byte).getProc = 1;  // aux reads doubled
    struct Case {
        CElement* e;
        uint32_t ch, prm;
        uint8_t checkedRule;
        int32_t expected;
    } cases[] = {
        {level, 1, 0, 1, 700},   // no read rule: the value
        {level, 2, 0, 1, 100},   // out of range: the default
        {level, 12, 1, 1, -10},  // bad channel: the default
        {level, 0, 3, 1, 0},     // bad parameter
        {level, 0, uint32_t(-1), 1, 0},
        {aux, 1, 0, 1, 80},      // the checked rule: the stored value
        {aux, 1, 0, 2, 160},     // another rule: read through it
    };
    for (const Case& c : cases) {
        const ParamInfo* info = c.e->GetParamInfo(c.prm);
        const int32_t picked = info && info->getProc == c.checkedRule ? c.e->GetCheckedValue(c.ch, c.prm, false)
                                                                       : c.e->GetValue(c.ch, c.prm, false);
        EXPECT_EQ(c.e->GetValueOrChecked(c.ch, c.prm, c.checkedRule), c.expected) << c.ch << " " << c.prm;
        EXPECT_EQ(picked, c.expected) << c.ch << " " << c.prm;
    }
    Row(f.model.u8Byte) = Info(kTypeU8, 0, 200, 7);
}

TEST_F(ElementTest, UnchangedWritePostsNothingButMarkAlwaysStillMarks)
{
    CElement* level = f.E(kLevel);
    ASSERT_EQ(level->SetValueAndMark(4, 0, 300, 0x3, 0), kMemOk);
    // The write also marks the status element edited, which posts events of its own.
    EXPECT_EQ(CountEvents(kEventValueChanged, level), 1u);
    EXPECT_EQ(CountEvents(kEventRawWrite, level), 1u);
    ASSERT_EQ(CountEvents(kEventChangeMarked), 1u);
    EXPECT_EQ(g_events.back().value & 0x3u, 0x3u);  // accumulated over the whole set, status planes included
    level->ClearAllChanged(kAllPlanes);
    g_events.clear();

    EXPECT_EQ(level->SetValueAndMark(4, 0, 300, 0x3, 0), kMemUnchanged);
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(level->IsChanged(4, 0, 0x2));
    EXPECT_EQ(level->SetValueAndMarkAlways(4, 0, 300, 0x2), kMemUnchanged);
    EXPECT_TRUE(level->IsChanged(4, 0, 0x2));
    EXPECT_EQ(CountEvents(kEventRawWrite), 0u);
}

TEST_F(ElementTest, ExceptionProcOutcomes)
{
    CElement* level = f.E(kLevel);
    CElement* setup = f.E(kSetup);
    Row(f.model.s16Trim).exceptionProc = 1;
    ASSERT_EQ(level->SetValueAndMark(5, 1, 42, 0x2, 0), kMemOk);
    EXPECT_EQ(level->GetRawValue(5, 1), -10);  // nothing written here
    EXPECT_EQ(setup->GetRawValue(0, 2), 42);   // the write landed on the redirected element
    EXPECT_TRUE(setup->IsChanged(0, 2, 0x2));
    EXPECT_FALSE(level->IsChanged(5, 1, 0x2));
    ASSERT_EQ(CountEvents(kEventChangeMarked), 1u);
    EXPECT_EQ(g_events.back().element, level);  // event 58 comes from the element that was called
    EXPECT_EQ(g_events.back().elementId, uint32_t(kSetup));

    g_events.clear();
    Row(f.model.s16Trim).exceptionProc = 2;
    EXPECT_EQ(level->SetValue(5, 1, 43, 0x2, 7), kMemRefused);
    ASSERT_EQ(CountEvents(kEventChangeNotice), 1u);
    EXPECT_EQ(g_events.back().value, 7u);

    Row(f.model.s16Trim).exceptionProc = 3;
    EXPECT_EQ(level->SetValue(5, 1, 44, 0x2, 0), kMemOk);
    EXPECT_EQ(level->GetRawValue(5, 1), -10);

    // With procs off the constraint does not run.
    level->SetProcsEnabled(false, true);
    EXPECT_EQ(level->SetValue(5, 1, 45, 0x2, 0), kMemOk);
    EXPECT_EQ(level->GetRawValue(5, 1), 45);
    level->SetProcsEnabled(true, true);
    Row(f.model.s16Trim).exceptionProc = 0;
}

TEST_F(ElementTest, RelatedProcDeclineLeavesValue)
{
    MemoryFixture g(&WithProcs);
    MemModelTableBuilder& b = g.model.builder;
    b.AddElement(kAreaCurrent, 0x2, 2, {{g.model.u8Byte, 0}}, 1, /*relatedProc*/ 1);
    g.table = b.Build();
    WithProcs(g.table);
    ASSERT_EQ(g.Init(), 0);
    CElement* e = g.E(8);
    g_relatedAccepts = false;
    EXPECT_EQ(e->SetValue(0, 0, 9, 0x2, 0), kMemUnchanged);
    EXPECT_EQ(e->GetRawValue(0, 0), 7);
    g_relatedAccepts = true;
    EXPECT_EQ(e->SetValue(0, 0, 9, 0x2, 0), kMemOk);
    EXPECT_EQ(e->GetRawValue(0, 0), 9);
}

TEST_F(ElementTest, NoStorageElement)
{
    CElement* none = f.E(kNoStore);
    EXPECT_FALSE(none->HasStorage());
    EXPECT_EQ(none->GetValue(0, 0, false), 0);
    EXPECT_EQ(none->SetValue(0, 0, 9, 0x2, 0), kMemNotSupported);
    EXPECT_EQ(none->WriteRawValue(0, 0, 9, 0), kMemNotSupported);
}

TEST_F(ElementTest, PlanesSummariesAndWords)
{
    CElement* level = f.E(kLevel);
    level->MarkChanged(2, 0, 0x2, false);
    level->MarkChanged(7, 0, 0x2, false);
    EXPECT_TRUE(level->IsParamChanged(0, 0x2));
    EXPECT_FALSE(level->IsParamChanged(1, 0x2));
    EXPECT_TRUE(level->IsAnyChanged(0x2));
    level->ClearChanged(2, 0, 0x2);
    EXPECT_TRUE(level->IsParamChanged(0, 0x2));  // channel 7 still marked
    EXPECT_TRUE(level->IsAnyChanged(0x2));
    level->ClearChanged(7, 0, 0x2);
    EXPECT_FALSE(level->IsParamChanged(0, 0x2));
    EXPECT_FALSE(level->IsAnyChanged(0x2));

    // Plane 0 marks per group bit: parameters 0 and 1 share group 0.
    level->MarkChanged(3, 1, 0x1, false);
    EXPECT_TRUE(level->IsChanged(3, 0, 0x1));
    EXPECT_FALSE(level->IsChanged(3, 2, 0x1));
    EXPECT_TRUE(level->TestAndClearChanged(3, 0, 0x1, true));
    EXPECT_FALSE(level->IsChanged(3, 1, 0x1));
    EXPECT_FALSE(level->IsAnyChanged(0x1));

    // Planes the element does not keep, and empty masks.
    EXPECT_EQ(level->MarkChanged(0, 0, 0x4, false), kMemOk);
    EXPECT_FALSE(level->IsChanged(0, 0, 0x4));
    EXPECT_EQ(level->MarkChanged(0, 0, 0, false), kMemOutOfRange);
    EXPECT_EQ(level->ClearAllChanged(0), kMemOutOfRange);

    level->MarkAllChanged(0x3);
    EXPECT_TRUE(level->IsChanged(11, 2, 0x2));
    EXPECT_TRUE(level->IsParamChanged(2, 0x1));
    level->ClearAllChanged(0x3);
    EXPECT_FALSE(level->IsAnyChanged(0x3));

    // A one-channel element answers from its single channel.
    CElement* setup = f.E(kSetup);
    setup->MarkChanged(0, 2, 0x2, false);
    EXPECT_TRUE(setup->IsParamChanged(2, 0x2));
    EXPECT_FALSE(setup->IsParamChanged(1, 0x2));
}

TEST_F(ElementTest, AfterInitPlanesZeroOneAndThreeAreMarked)
{
    MemoryFixture g;
    ASSERT_EQ(g.Init(), 0);
    EXPECT_TRUE(g.E(kFlags)->IsAnyChanged(0x1));
    EXPECT_TRUE(g.E(kFlags)->IsAnyChanged(0x2));
    EXPECT_TRUE(g.E(kFlags)->IsAnyChanged(0x8));
    EXPECT_TRUE(g.E(kStatus)->IsAnyChanged(0xB));
    EXPECT_FALSE(g.E(kStatus)->IsAnyChanged(0x4));
}

TEST_F(ElementTest, EditedMarkByArea)
{
    CElement* status = f.E(kStatus);
    struct Case {
        uint32_t element, ch, prm;
        int32_t value;
        uint32_t statusChannel;
        uint32_t planes;
        bool marks;
    } cases[] = {
        {kLevel, 1, 0, 5, 0, 0x2, true},
        {kAux, 0, 0, 9, 1, 0x2, true},
        {kSetup, 0, 2, 9, 0, 0x2, false},
    };
    for (const Case& c : cases) {
        for (uint32_t ch = 0; ch < status->GetChannelCount(); ++ch) status->WriteRawValue(ch, 2, 0, 0);
        f.E(c.element)->SetValue(c.ch, c.prm, c.value, c.planes, 0);
        EXPECT_EQ(status->GetRawValue(c.statusChannel, 2), c.marks ? 1 : 0) << c.element;
    }
    // The keep-edited flag of a raw write leaves the mark alone.
    status->WriteRawValue(0, 2, 0, 0);
    f.E(kLevel)->WriteRawValueIfChanged(1, 0, 6, 0x2 | kPlaneFlagKeepEdited);
    EXPECT_EQ(status->GetRawValue(0, 2), 0);
}

class DenyAll : public IParamPermission {
public:
    bool IsAllowed(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t) override { return false; }
};

TEST_F(ElementTest, PermissionAsksOnlyForUserKindsInARestrictedMode)
{
    DenyAll deny;
    f.memory->SetPermission(&deny);
    CElement* level = f.E(kLevel);
    EXPECT_EQ(level->SetValue(0, 0, 1, 0x2, 1), kMemOk);  // mode 0 passes
    f.E(kMode)->WriteRawValue(0, 0, 2, 0);
    EXPECT_EQ(level->SetValue(0, 0, 2, 0x2, 1), kMemRefused);
    EXPECT_EQ(CountEvents(kEventChangeNotice), 1u);
    EXPECT_EQ(level->SetValue(0, 0, 3, 0x2, 0), kMemOk);  // kind 0 passes
    uint8_t bytes[2] = {0, 9};
    EXPECT_EQ(level->SetChannelValues(0, 0, 0, bytes, 0x2, 2), kMemRefused);
    f.memory->SetPermission(nullptr);
}

TEST_F(ElementTest, GridIncrementMovesGridPointsAndStopsAtTheMaximum)
{
    CElement* grid = f.E(kGrid);
    EXPECT_EQ(grid->IncrementValue(0, 0, 0, 0x2), kMemUnchanged);
    EXPECT_EQ(grid->IncrementValue(0, 0, 3, 0x2), kMemOk);
    EXPECT_EQ(grid->GetRawValue(0, 0), 15);
    EXPECT_EQ(grid->IncrementValue(0, 0, 3, 0x2), kMemUnchanged);
    EXPECT_EQ(grid->GetRawValue(0, 0), 20);
    EXPECT_EQ(grid->IncrementValue(0, 0, -2, 0x2), kMemOk);
    EXPECT_EQ(grid->GetRawValue(0, 0), 10);
    // Without a grid one set by the whole step.
    EXPECT_EQ(f.E(kLevel)->IncrementValue(0, 1, -25, 0x2), kMemOk);
    EXPECT_EQ(f.E(kLevel)->GetRawValue(0, 1), -35);
    EXPECT_EQ(f.E(kLevel)->IncrementValue(12, 1, 1, 0x2), kMemOutOfRange);
}

TEST_F(ElementTest, IncrementPastThe32BitRangeStopsAtTheLimit)
{
    // An upward step never lands lower, a downward one never higher.
    CElement* setup = f.E(kSetup);
    struct Case {
        uint32_t prm;
        int32_t start, step, expect;
    } cases[] = {
        {0, int32_t(0xFFFFFF00u), 0x200, int32_t(0xFFFFFFF0u)},  // unsigned 32-bit, maximum 0xFFFFFFF0
        {0, 0x10, -0x100, 0},
        {1, 99990, 0x7FFFFFF0, 100000},                          // signed 32-bit, limits +-100000
        {1, -99990, -0x7FFFFFF0, -100000},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(setup->SetValue(0, c.prm, c.start, 0x2, 0), kMemOk);
        EXPECT_EQ(setup->IncrementValue(0, c.prm, c.step, 0x2), kMemOk) << c.prm << " " << c.step;
        EXPECT_EQ(setup->GetRawValue(0, c.prm), c.expect) << c.prm << " " << c.step;
    }
}

TEST_F(ElementTest, RedirectedContextWritesTheImageWithoutMarks)
{
    CElement* level = f.E(kLevel);
    CElement* status = f.E(kStatus);
    status->WriteRawValue(0, 2, 0, 0);
    // A copy of the current image stands for a stored record's body.
    std::vector<uint8_t> image(f.memory->GetAreaData(kAreaCurrent),
                               f.memory->GetAreaData(kAreaCurrent) + f.memory->GetAreaSize(kAreaCurrent));
    level->SetContextData(image.data(), false);
    EXPECT_FALSE(level->IsHomeContext());
    EXPECT_EQ(level->SetValueAndMark(6, 0, 777, 0x2, 0), kMemOk);
    EXPECT_EQ(level->GetRawValue(6, 0), 777);
    EXPECT_FALSE(level->IsChanged(6, 0, 0x2));
    EXPECT_EQ(status->GetRawValue(0, 2), 0);
    level->SetContextData(f.memory->GetAreaData(kAreaCurrent), false);
    EXPECT_EQ(level->GetRawValue(6, 0), 100);  // current memory untouched
    uint32_t offset = 0, width = 0, bit = 0;
    ASSERT_EQ(level->LocateValue(6, 0, &offset, &width, &bit), kMemOk);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(LoadBE16(image.data() + offset), 777);
}

TEST_F(ElementTest, RedirectToRecordSkipsTheHeader)
{
    // The test revision's header elements are four times the level element: 50 value bytes over 12
    // channels give 4 bytes each, 16 in all.
    CElement* level = f.E(kLevel);
    ASSERT_EQ(level->GetValueBytes(), 50u);
    std::vector<uint8_t> record(16 + f.memory->GetAreaSize(kAreaCurrent), 0);
    ASSERT_EQ(level->RedirectToRecord(record.data()), kMemOk);
    EXPECT_EQ(level->GetContextData(), record.data() + 16);
    EXPECT_EQ(level->GetRawValue(0, 0), 0);  // reads the record's image
    StoreBE16(record.data() + 16 + 2, 321);
    EXPECT_EQ(level->GetRawValue(1, 0), 321);
    EXPECT_EQ(level->RedirectToRecord(nullptr), kMemNotSupported);
    EXPECT_EQ(level->RedirectToSceneEntry(0), kMemNotSupported);  // no scene library in this model
    level->SetContextData(f.memory->GetAreaData(kAreaCurrent), false);
}

TEST_F(ElementTest, ParamAndChannelBlocks)
{
    CElement* level = f.E(kLevel);
    alignas(4) uint16_t in[12];
    for (uint16_t c = 0; c < 12; ++c) in[c] = uint16_t(c * 10);
    EXPECT_EQ(level->SetParamValuesRaw(0, sizeof in - 1, in, 0x2), kMemBufferTooSmall);
    EXPECT_EQ(level->SetParamValuesRaw(0, sizeof in, reinterpret_cast<uint8_t*>(in) + 1, 0x2), kMemNotSupported);
    ASSERT_EQ(level->SetParamValuesRaw(0, sizeof in, in, 0x2), kMemOk);
    EXPECT_EQ(level->GetRawValue(11, 0), 110);
    EXPECT_TRUE(level->IsChanged(11, 0, 0x2));
    alignas(4) uint16_t out[12] = {};
    ASSERT_EQ(level->GetParamValues(0, sizeof out, out), kMemOk);
    EXPECT_EQ(out[7], 70);

    // SetParamValues clamps through the set path.
    in[3] = 5000;
    ASSERT_EQ(level->SetParamValues(0, sizeof in, in, 0x2), kMemOk);
    EXPECT_EQ(level->GetRawValue(3, 0), 1000);

    uint8_t bytes[6] = {};
    ASSERT_EQ(level->GetChannelValues(3, 0, 2, bytes), kMemOk);
    EXPECT_EQ(LoadBE16(bytes), 1000);
    EXPECT_EQ(int16_t(LoadBE16(bytes + 2)), -10);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5], 0);
    const uint8_t block[5] = {0x01, 0x2C, 0xFF, 0x9C, 0x00};  // 300, -100, off
    level->ClearAllChanged(kAllPlanes);
    ASSERT_EQ(level->SetChannelValues(4, 0, 2, block, 0x2, 0), kMemOk);
    EXPECT_EQ(level->GetRawValue(4, 0), 300);
    EXPECT_EQ(level->GetRawValue(4, 1), -100);
    EXPECT_EQ(level->GetRawValue(4, 2), 0);
    EXPECT_TRUE(level->IsChanged(4, 1, 0x2));
    EXPECT_EQ(level->SetChannelValues(4, 2, 1, block, 0x2, 0), kMemOutOfRange);

    uint32_t first = 99;
    int32_t group[4] = {};
    ASSERT_EQ(level->GetGroupValues(0, 4, &first, group), kMemOk);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(group[0], 2);
    EXPECT_EQ(group[1], 300);
    EXPECT_EQ(group[2], -100);
    EXPECT_EQ(level->GetGroupValues(2, 4, &first, group), kMemOutOfRange);
    EXPECT_EQ(group[0], 0);
}

TEST_F(ElementTest, WriteChannelListCountsWritesAndMarksUnchangedFaders)
{
    CElement* level = f.E(kLevel);
    const uint32_t pairs[] = {500, 1, 100, 2, 600, 3};  // channel 2 already holds 100
    EXPECT_EQ(level->WriteChannelList(0, pairs, pairs + 6, 0x2), 2u);
    EXPECT_EQ(level->GetRawValue(3, 0), 600);
    EXPECT_TRUE(level->IsChanged(2, 0, 0x1));  // the fader's unchanged write still marks plane 0
    const uint32_t bad[] = {1, 12};
    EXPECT_EQ(level->WriteChannelList(0, bad, bad + 2, 0x2), kMemOutOfRange);
}

TEST_F(ElementTest, SafeBitsOnlyForCurrentElements)
{
    CElement* level = f.E(kLevel);
    level->SetSafe(3, 1, true);
    EXPECT_TRUE(level->IsSafe(3, 1));
    EXPECT_FALSE(level->IsSafe(3, 0));
    EXPECT_EQ(level->SetChannelSafe(5, true), kMemOk);
    EXPECT_TRUE(level->IsSafe(5, 2));
    EXPECT_EQ(level->SetChannelSafe(12, true), kMemOutOfRange);
    level->SetAllSafe(false);
    EXPECT_FALSE(level->IsSafe(3, 1));
    CElement* setup = f.E(kSetup);
    setup->SetSafe(0, 0, true);
    EXPECT_FALSE(setup->IsSafe(0, 0));
    EXPECT_EQ(setup->SetChannelSafe(0, true), kMemNotSupported);
}

TEST_F(ElementTest, ProcsSwitchPostsItsEventAndCopyParamArrayChecksShapes)
{
    f.E(kLevel)->SetProcsEnabled(false, true);
    ASSERT_EQ(CountEvents(kEventProcsEnabled), 1u);
    EXPECT_EQ(g_events.back().value, 0u);
    f.E(kLevel)->SetProcsEnabled(true, true);
    EXPECT_EQ(CElement::CopyParamArray(f.E(kLevel), 0, f.E(kFlags), 0), kMemNotSupported);
    f.E(kLevel)->SetValue(0, 1, 55, 0, 0);
    EXPECT_EQ(CElement::CopyParamArray(f.E(kLevel), 1, f.E(kLevel), 1), kMemOk);
}

}  // namespace
}  // namespace vega::test

namespace vega::test {
namespace {

// While whole records are written (bulk write), no write posts the value,
// raw-write or procs events; the same writes post them otherwise.
TEST_F(ElementTest, BulkWriteSuppressesTheWriteEvents)
{
    struct Write {
        const char* what;
        void (*run)(CElement* level, int32_t value);
        uint32_t event;  // the event the write posts outside a bulk write
    };
    const Write writes[] = {
        {"set and mark: value", [](CElement* e, int32_t v) { e->SetValueAndMark(2, 0, v, 0x3, 0); }, kEventValueChanged},
        {"set and mark: raw write", [](CElement* e, int32_t v) { e->SetValueAndMark(2, 0, v, 0x3, 0); }, kEventRawWrite},
        {"raw write", [](CElement* e, int32_t v) { e->WriteRawValue(2, 0, v, 0x3); }, kEventRawWrite},
        {"raw write if changed", [](CElement* e, int32_t v) { e->WriteRawValueIfChanged(2, 0, v, 0x3); }, kEventRawWrite},
        {"channel block: raw write",
         [](CElement* e, int32_t v) {
             const uint8_t block[2] = {uint8_t(v >> 8), uint8_t(v)};
             e->SetChannelValues(2, 0, 0, block, 0x3, 0);
         },
         kEventRawWrite},
        {"channel block: marks",
         [](CElement* e, int32_t v) {
             const uint8_t block[2] = {uint8_t(v >> 8), uint8_t(v)};
             e->SetChannelValues(2, 0, 0, block, 0x3, 0);
         },
         kEventChangeMarked},
        {"channel block: value",
         [](CElement* e, int32_t v) {
             const uint8_t block[2] = {uint8_t(v >> 8), uint8_t(v)};
             e->SetChannelValues(2, 0, 0, block, 0x3, 0);
         },
         kEventValueChanged},
        {"procs switch", [](CElement* e, int32_t v) { e->SetProcsEnabled(v % 2 != 0, false); }, kEventProcsEnabled},
    };
    CElement* level = f.E(kLevel);
    int32_t value = 200;
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        for (bool bulk : {false, true}) {
            level->SetBulkWriteFlag(bulk);
            g_events.clear();
            w.run(level, ++value);
            level->SetBulkWriteFlag(false);
            EXPECT_EQ(CountEvents(w.event, level) != 0, !bulk) << (bulk ? "in a bulk write" : "outside one");
        }
    }
}

}  // namespace
}  // namespace vega::test
