// The value rules of the set path, the patch-source lookups they use and the
// generated channel names of the initial procedures.
#include <functional>
#include <string>

#include "ExceptionProcs.h"
#include "memory_fixture.h"

namespace kx3b::test {
namespace {

struct Put {
    uint32_t element, channel, word;
    int32_t value;
};

class ExceptionTest : public MemoryTest {
protected:
    // Gives (element, word) the exception rule `proc` and builds the memory.
    void Use(std::initializer_list<std::pair<uint32_t, uint32_t>> words, uint32_t proc)
    {
        const ExceptionProc* all = ExceptionProcTable();
        m_table.exceptions.assign(all, all + kExceptionProcCount);
        for (auto [element, word] : words)
            m_table.OwnInfo(element, word).exceptionProc = uint8_t(proc);
        m_table.Apply();
        Build(&m_table.table);
        M().SetRelatedProcsAll(true);
    }
    void Raw(const Put& p) { ASSERT_EQ(E(p.element).WriteRawValue(p.channel, p.word, p.value, CElement::kAutomatic), kOk); }
    int32_t V(uint32_t element, uint32_t channel, uint32_t word)
    {
        return E(element).GetValue(channel, word, CElement::kAutomatic);
    }
    Status Set(uint32_t element, uint32_t channel, uint32_t word, int32_t value, uint32_t planes = kAllPlanes)
    {
        return E(element).SetValueAndMark(channel, word, value, planes, CElement::kAutomatic);
    }

    TestTable m_table;
};

struct RowCase {
    const char* name;
    uint32_t proc;
    uint32_t element, word, channel;
    std::vector<Put> setup;  // written raw before the set; the first may be the current value
    int32_t value;
    Status status;
    int32_t stored;
    uint32_t planes = kAllPlanes;
    bool relatedOff = false;
};

TEST_F(ExceptionTest, RowsRefuseRoundAndRewriteValues)
{
    const RowCase cases[] = {
        {"quantise 5 up", 31, 6, 1, 0, {{6, 0, 1, 10}}, 11, kOk, 15},
        {"quantise 5 down", 31, 6, 1, 0, {{6, 0, 1, 10}}, 9, kOk, 5},
        {"quantise 5 exact", 31, 6, 1, 0, {{6, 0, 1, 10}}, 20, kOk, 20},
        {"quantise needs related procs", 31, 6, 1, 0, {{6, 0, 1, 10}}, 11, kOk, 11, kAllPlanes, true},
        {"quantise 10", 62, 6, 1, 0, {}, 1, kOk, 10},
        {"rule 15 refuses 211", 15, 6, 1, 0, {}, 211, kOutOfRange, 0},
        {"rule 15 passes 210", 15, 6, 1, 0, {}, 210, kOk, 210},
        {"rule 54 refuses 257", 54, 6, 1, 0, {}, 257, kOutOfRange, 0},
        {"rule 54 passes 258", 54, 6, 1, 0, {}, 258, kOk, 258},
        {"rule 43 keeps high channels on", 43, 6, 1, 48, {{6, 48, 1, 5}}, 0, kOutOfRange, 5},
        {"rule 43 below channel 48", 43, 6, 1, 47, {{6, 47, 1, 5}}, 0, kOk, 0},
        {"rule 79 channel 3", 79, 6, 1, 3, {}, 1, kOutOfRange, 0},
        {"rule 79 channel 2", 79, 6, 1, 2, {}, 1, kOk, 1},
        {"rule 84 masks above 55", 84, 6, 1, 56, {}, 0xFF, kOk, 0xA7},
        {"rule 84 keeps channel 55", 84, 6, 1, 55, {}, 0xFF, kOk, 0xFF},
        {"rule 85 value held elsewhere", 85, 6, 1, 0, {{6, 9, 1, 7}}, 7, kNotAvailable, 0},
        {"rule 85 free value", 85, 6, 1, 0, {{6, 9, 1, 7}}, 8, kOk, 8},
        {"rule 23 beyond planes 0 and 1", 23, 6, 1, 0, {}, 4, kNotAvailable, 0, 4},
        {"rule 23 planes 0 and 1", 23, 6, 1, 0, {}, 4, kOk, 4, 3},
        {"rule 92 fader follow-up on", 92, 6, 1, 0, {{265, 0, 1, 1}}, 4, kNotAvailable, 0},
        {"rule 93 scene locked", 93, 6, 1, 0, {{328, 0, 4, 1}, {328, 0, 5, 1}}, 4, kRefused, 0},
        {"rule 93 without related procs", 93, 6, 1, 0, {{328, 0, 4, 1}, {328, 0, 5, 1}}, 4, kRefused, 0,
         kAllPlanes, true},
        {"rule 93 master off", 93, 6, 1, 0, {{328, 0, 5, 1}}, 4, kOk, 4},
        {"rule 81 channel 9", 81, 6, 1, 9, {{328, 0, 4, 1}, {328, 0, 5, 1}}, 4, kRefused, 0},
        {"rule 81 channel 8", 81, 6, 1, 8, {{328, 0, 4, 1}, {328, 0, 5, 1}}, 4, kOk, 4},
        {"rule 22 collection lock", 22, 6, 1, 0, {{328, 0, 4, 1}, {328, 0, 7, 1}}, 4, kRefused, 0},
        {"rule 94 substitution on", 94, 6, 1, 5, {{271, 0, 0, 1}}, 3, kNotAvailable, 0},
        {"rule 94 channel 0", 94, 6, 1, 0, {}, 3, kOutOfRange, 0},
        {"rule 94 value 50", 94, 6, 1, 5, {}, 50, kOutOfRange, 0},
        {"rule 94 locked", 94, 6, 1, 5, {{328, 0, 4, 1}, {328, 0, 5, 1}}, 3, kRefused, 0},
        {"rule 94 free", 94, 6, 1, 5, {}, 3, kOk, 3},
        {"rule 41 other element", 41, 6, 1, 0, {}, 3, kNotAvailable, 0},
        {"rule 82", 82, 6, 1, 0, {}, 3, kNotAvailable, 0},
        {"rule 4 not a mirror", 4, 6, 1, 0, {}, 3, kOutOfRange, 0},
        {"rule 6 not a pair element", 6, 6, 1, 0, {}, 3, kOutOfRange, 0},
        {"rule 1 channel 8 off default", 1, 6, 1, 8, {}, 5, kNotAvailable, 0},
        {"rule 1 other channel", 1, 6, 1, 7, {}, 5, kOk, 5},
        {"rule 27 high channel off default", 27, 6, 1, 56, {}, 5, kOutOfRange, 0},
        {"rule 11 channel 57 through rule 27", 11, 6, 1, 57, {}, 5, kOutOfRange, 0},
        {"rule 11 last four channels", 11, 6, 1, 60, {}, 5, kOk, 5},
        {"rule 42 paired input off", 42, 6, 1, 2, {{6, 2, 1, 5}, {30, 2, 0, 1}}, 0, kNotAvailable, 5},
        {"rule 67 stray bits", 67, 6, 1, 0, {}, 0x41, kOutOfRange, 0},
        {"rule 67 bits 6 and 7", 67, 6, 1, 0, {}, 0xC0, kOk, 0xC0},
        {"rule 88 channel 1", 88, 6, 1, 1, {}, 3, kNotAvailable, 0},
        {"rule 88 channel 2", 88, 6, 1, 2, {}, 3, kOk, 3},
        {"rule 89 parameter 1 channel 6", 89, 6, 1, 6, {}, 3, kOutOfRange, 0},
        {"rule 89 parameter 1 channel 5", 89, 6, 1, 5, {}, 3, kOk, 3},
        {"rule 18 mode 2 outside 9..16", 18, 6, 1, 0, {{354, 0, 1, 2}}, 5, kOutOfRange, 0},
        {"rule 18 mode 2 inside", 18, 6, 1, 0, {{354, 0, 1, 2}}, 12, kOk, 12},
        {"rule 17 bus mode 0 value 3", 17, 6, 1, 0, {{197, 0, 8, 0}}, 3, kOutOfRange, 0},
        {"rule 17 bus mode 1 value 3", 17, 6, 1, 0, {{197, 0, 8, 1}, {197, 0, 7, 4}}, 3, kOk, 3},
        {"rule 19 mode 1/2 value 5", 19, 6, 1, 0, {{197, 0, 8, 1}, {197, 0, 7, 2}}, 5, kOutOfRange, 0},
        {"rule 19 mode 1/3 value 5", 19, 6, 1, 0, {{197, 0, 8, 1}, {197, 0, 7, 3}}, 5, kOk, 5},
        {"rule 60 mono mixes of mode 1", 60, 6, 1, 3, {{23, 0, 0, 1}}, 2, kNotAvailable, 0},
        {"rule 60 past them", 60, 6, 1, 4, {{23, 0, 0, 1}}, 2, kOk, 2},
        {"rule 63 above eight", 63, 6, 1, 0, {{274, 0, 0, 1}}, 9, kRefused, 0},
        {"rule 63 eight", 63, 6, 1, 0, {{274, 0, 0, 1}}, 8, kOk, 8},
        {"rule 25 unknown effect", 25, 287, 10, 0, {}, 43, 0xFFF4, 0},
        {"rule 25 unusable effect", 25, 287, 10, 0, {{278, 52, 0, 0}}, 52, kEffectUnusable, 0},
        {"rule 25 usable effect", 25, 287, 10, 0, {{278, 52, 0, 1}}, 52, kOk, 52},
        {"rule 58 stereo mix send on", 58, 54, 4, 0, {{29, 0, 0, 1}}, 1, kOutOfRange, 0},
        {"rule 58 stereo mix pan", 58, 54, 5, 0, {{29, 0, 0, 1}}, 800, kOutOfRange, 0},
        {"rule 58 stereo mix pan centre", 58, 54, 5, 0, {{29, 0, 0, 1}}, 823, kOk, 823},
        {"rule 24 input patch locked", 24, 6, 1, 0, {{328, 0, 4, 1}, {328, 0, 8, 1}}, 5, kRefused, 0},
        {"rule 24 output patch free", 24, 6, 1, 0, {{328, 0, 4, 1}, {328, 0, 8, 1}}, 130, kOk, 130},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Use({{c.element, c.word}}, c.proc);
        for (const Put& p : c.setup)
            Raw(p);
        if (c.relatedOff)
            M().SetRelatedProcsAll(false);
        EXPECT_EQ(Set(c.element, c.channel, c.word, c.value, c.planes), c.status);
        EXPECT_EQ(V(c.element, c.channel, c.word), c.stored);
    }
}

TEST_F(ExceptionTest, PatchRulesWriteTheValueWhereItBelongs)
{
    // Rule 26: with the current source 30 the value goes into element 129.
    Use({{6, 1}}, 26);
    Raw({6, 0, 1, 30});
    EXPECT_EQ(Set(6, 0, 1, 40), kOk);
    EXPECT_EQ(V(129, 0, 1), 40);
    EXPECT_EQ(V(6, 0, 1), 30);

    // Rule 34: sources 37..148 stay; others move to the partner element 139.
    Use({{131, 0}}, 34);
    EXPECT_EQ(Set(131, 2, 0, 50), kOk);
    EXPECT_EQ(V(131, 2, 0), 50);
    EXPECT_EQ(Set(131, 2, 0, 150), kOk);
    EXPECT_EQ(V(139, 2, 0), 150);
    EXPECT_EQ(V(131, 2, 0), 0);
    EXPECT_EQ(Set(131, 2, 0, 186), kNotAvailable);
}

TEST_F(ExceptionTest, FollowLinkMovesTheWriteToTheLinkedChannel)
{
    Use({{67, 1}}, 47);
    for (const Put& p : std::initializer_list<Put>{{197, 0, 6, 1}, {197, 0, 7, 2}, {66, 0, 0, 1}, {66, 3, 0, 1}})
        Raw(p);
    EXPECT_EQ(Set(67, 0, 1, 9), kOk);
    EXPECT_EQ(V(67, 3, 1), 9);
    EXPECT_EQ(V(67, 0, 1), 0);
    // Without the follow mode the write stays on its channel.
    Raw({197, 0, 7, 1});
    EXPECT_EQ(Set(67, 0, 1, 9), kOk);
    EXPECT_EQ(V(67, 0, 1), 9);
}

// Runs the recall of scene 0 and, inside it, one set through the set path.
struct InRecall {
    static inline std::function<void()> during;
    static void Proc(ElementTable, const EntryFrame*, uint32_t, uint32_t, uint32_t)
    {
        if (during)
            during();
    }
};

TEST_F(ExceptionTest, ProtectionsActDuringARecallAndNoteTheRefusalOnce)
{
    static const RecallProc procs[2] = {nullptr, InRecall::Proc};
    m_table.table.preRecall = {procs, 2};
    Use({{6, 1}}, 16);
    Raw({328, 0, 4, 1});
    Raw({328, 0, 13, 1});
    std::vector<Status> seen;
    bool refusedAfterFirst = false;
    InRecall::during = [&] {
        seen.push_back(Set(6, 0, 1, int32_t(seen.size() + 1)));
        refusedAfterFirst = L(0).WasRecallRefused();
        seen.push_back(Set(6, 1, 1, 7));
    };
    ASSERT_EQ(L(0).RecallEntry(0, 0, 0, kAllPlanes, false), kOk);
    EXPECT_EQ(seen, (std::vector<Status>{kOk, kOk}));
    EXPECT_FALSE(L(0).WasRecallRefused());

    Raw({328, 0, 17, 1});
    seen.clear();
    ASSERT_EQ(L(0).RecallEntry(0, 0, 0, kAllPlanes, false), kOk);
    EXPECT_EQ(seen, (std::vector<Status>{kRefused, kRefused}));
    EXPECT_TRUE(refusedAfterFirst);
    // Outside a recall the lock refuses and notes nothing.
    InRecall::during = nullptr;
    EXPECT_EQ(Set(6, 0, 1, 3), kRefused);

    // Recall-safe channels: rule 51 on the mix type refuses only while a
    // scene is recalled, for a channel that is safe (kinds default to bit 0).
    Use({{29, 0}}, 51);
    Raw({274, 0, 0, 1});
    Raw({275, 4, 0, 1});
    Raw({275, 5, 0, 0});
    InRecall::during = [&] {
        seen.push_back(Set(29, 4, 0, 2));
        seen.push_back(Set(29, 5, 0, 2));
    };
    seen.clear();
    ASSERT_EQ(L(0).RecallEntry(0, 0, 0, kAllPlanes, false), kOk);
    EXPECT_EQ(seen, (std::vector<Status>{kRefused, kOk}));
    InRecall::during = nullptr;
    EXPECT_EQ(Set(29, 4, 0, 2), kOk);
}

TEST(ExceptionLookups, SourceNumbersSplitIntoShadowedElements)
{
    struct {
        uint32_t n, element, index;
    } const cases[] = {{1, 125, 0}, {64, 125, 63}, {65, 126, 0}, {120, 126, 55},
                       {121, 133, 0}, {156, 133, 35}, {157, 134, 0}, {200, 134, 43}};
    for (const auto& c : cases) {
        uint32_t element = 0, index = 0;
        ASSERT_TRUE(memSplitSource(c.n, &index, &element)) << c.n;
        EXPECT_EQ(element, c.element) << c.n;
        EXPECT_EQ(index, c.index) << c.n;
    }
    uint32_t element = 7, index = 7;
    EXPECT_FALSE(memSplitSource(0, &index, &element));
    EXPECT_EQ(element, 7u);
    EXPECT_EQ(index, 7u);
}

std::string Name(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

TEST(InitialNames, ChannelNameTablesCountUpward)
{
    struct {
        uint32_t element, channel, count;
        const char* name;
    } const cases[] = {
        {186, 0, 48, "AD 1"},  {186, 8, 48, "AD 9"},  {186, 9, 48, "AD10"},  {186, 39, 48, "AD40"},
        {186, 40, 48, "ST1L"}, {186, 41, 48, "ST1R"}, {186, 47, 48, "ST4R"}, {187, 0, 32, "S1 1"},
        {187, 9, 32, "S110"},  {187, 15, 32, "S116"}, {187, 16, 32, "S2 1"}, {190, 17, 32, "S2 2"},
        {188, 0, 8, "2D1L"},   {191, 3, 8, "2D2R"},   {189, 1, 8, "2A1R"},   {189, 4, 8, "2A3L"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Name(InitialChannelName(c.element, c.channel, c.count)), c.name)
            << c.element << "/" << c.channel;
    EXPECT_EQ(InitialChannelName(185, 0, 8), 0u);
}

// The name tables, the time codes and the first surround bus have storage;
// a reset writes the port names into it.
TEST_F(MemoryTest, PortNamesTimeCodesAndTheSurroundBusAreStored)
{
    const struct {
        uint32_t element, channel;
        const char* name;
    } names[] = {{186, 0, "AD 1"}, {186, 47, "AD48"}, {186, 48, "ST1L"}, {186, 55, "ST4R"},
                 {187, 63, "S416"}, {190, 16, "S2 1"}, {188, 7, "2D4R"}, {189, 0, "2A1L"}, {191, 2, "2D2L"}};
    for (const auto& n : names)
        EXPECT_EQ(Name(uint32_t(E(n.element).GetValue(n.channel, 0, CElement::kAutomatic))), n.name)
            << n.element << "/" << n.channel;
    EXPECT_EQ(E(242).SetValueCore(0, 5, 9, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(E(242).GetValue(0, 5, CElement::kAutomatic), 5) << "six frame rates";
    EXPECT_EQ(E(246).SetValueCore(0, 0, 1, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(E(246).GetValue(0, 0, CElement::kAutomatic), 1);
}

// The rules the reconstructed data gives its elements, through the built-in
// table: each case shows its rule at work on the element that carries it.
TEST_F(MemoryTest, ElementsCarryTheirValueRules)
{
    M().SetRelatedProcsAll(true);
    const struct {
        const char* rule;
        Put set;
        Status status;
        Put expect;  // value read back afterwards
    } cases[] = {
        {"4: a fader mirror writes the fader", {333, 2, 0, 600}, kOk, {39, 2, 0, 600}},
        {"5: the pan mirror writes the pan", {338, 4, 1, -9}, kOk, {38, 4, 1, -9}},
        {"25: unknown effect types", {118, 1, 10, 45}, 0xFFF4, {118, 1, 10, 0}},
        {"34: an output source moves to its partner", {131, 2, 0, 150}, kOk, {139, 2, 0, 150}},
        {"71: an input source moves to its partner", {138, 1, 0, 20}, kOk, {130, 1, 0, 20}},
        {"89: surround channels beyond the mode", {247, 5, 0, 2}, kOutOfRange, {247, 5, 0, 4}},
        {"91: frames beyond the rate", {242, 0, 6, 0x0102031F}, kOk, {242, 0, 6, 0x0102031D}},
        {"94: the substitution of no source", {272, 0, 0, 5}, kOutOfRange, {272, 0, 0, 0}},
        {"58: a send level to an ordinary mix", {54, 9, 8, 500}, kOk, {54, 9, 8, 500}},
        {"2: head-amp gain in steps of six", {145, 3, 5, 7}, kOk, {145, 3, 5, 7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(E(c.set.element).SetValueAndMark(c.set.channel, c.set.word, c.set.value, kAllPlanes,
                                                   CElement::kAutomatic),
                  c.status)
            << c.rule;
        EXPECT_EQ(E(c.expect.element).GetValue(c.expect.channel, c.expect.word, CElement::kAutomatic), c.expect.value)
            << c.rule;
    }
    // With mix 1 a surround bus and a type-2 unit, the same two writes are
    // held to the bus's fixed level and to whole steps.
    E(0).SetElementValue(29, 1, 0, 1, kAllPlanes);
    E(0).SetElementValue(168, 3, 0, 2, kAllPlanes);
    EXPECT_EQ(E(54).SetValueAndMark(9, 8, 600, kAllPlanes, CElement::kAutomatic), kOutOfRange);
    EXPECT_EQ(E(145).SetValueAndMark(3, 6, 7, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(E(145).GetValue(3, 6, CElement::kAutomatic), 12);
}

} // namespace
} // namespace kx3b::test
