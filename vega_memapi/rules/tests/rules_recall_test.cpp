// Scene recall with recall-safe and focus rules, pair consistency, fader
// offsets and the post-recall upkeep; the recall for conversion; pre-store
// and post-store procs. The scene list here is a small stand-in that keeps
// each entry as a snapshot of the current memory; the record writer is
// modelled by writing every cell whose safe bit is clear.
#include "rules_fixture.h"

namespace vega::tq::test {
namespace {

using Cell = std::tuple<uint32_t, uint32_t, uint32_t>;

class SceneList final : public IMemLibrary {
public:
    void Init(CMixerMemory* memory, const RecordTypeDesc*, uint16_t) override { memory_ = memory; }
    MemStatus LoadInitialData(uint32_t, uint32_t, uint32_t) override { return kMemOk; }
    void SetRecallExcludedPlanes(uint32_t) override {}
    void InitLibrary(CMixerMemory* memory, const LibraryDescHead*, uint16_t) override { memory_ = memory; }
    void InitLibraryShared(CMixerMemory* memory, const LibraryDescHead*, uint16_t, IMemLibrary*) override
    {
        memory_ = memory;
    }
    MemStatus InitOrderTable() override { return kMemOk; }
    uint16_t ClearUserEntries() override { return 0; }
    uint16_t ResetHasData() override { return 0; }
    void RecheckHasData(uint32_t) override {}
    uint16_t GetFirstEntry() const override { return 0; }
    uint16_t GetLastEntry() const override { return 300; }
    uint32_t GetUndoCapabilities() const override { return 0; }
    MemStatus GetEntryValueAt(uint32_t entry, uint32_t e, uint32_t p, uint32_t c, int32_t* out) override
    {
        auto it = entries_.find(entry);
        if (it == entries_.end()) return kMemNoData;
        auto v = it->second.find({e, c, p});
        if (v == it->second.end()) return kMemOutOfRange;
        *out = v->second;
        return kMemOk;
    }
    MemStatus GetEntryRecordPointer(uint32_t, uint8_t**) override { return kMemNoData; }

    // Keeps every cell of the current memory as entry n.
    void Store(uint32_t n)
    {
        auto& cells = entries_[n];
        cells.clear();
        for (uint32_t id = 0; id < memory_->GetElementCount(); ++id) {
            CElement* e = memory_->GetElement(id);
            if (!e || e->GetArea() != kAreaCurrent || !e->HasStorage()) continue;
            for (uint32_t c = 0; c < e->GetChannelCount(); ++c)
                for (uint32_t p = 0; p < e->GetParamCount(); ++p) cells[{id, c, p}] = e->GetRawValue(c, p);
        }
    }
    const std::map<Cell, int32_t>& Entry(uint32_t n) { return entries_[n]; }

private:
    CMixerMemory* memory_ = nullptr;
    std::map<uint32_t, std::map<Cell, int32_t>> entries_;
};

class SceneFactory final : public NullLibraryFactory {
public:
    IMemLibrary* CreateLibrary(CMixerMemory*, uint32_t number, IMemLibrary*) override
    {
        return number == 0 ? static_cast<IMemLibrary*>(new SceneList) : new NullLibrary;
    }
};

std::map<uint32_t, Shape> RecallTable()
{
    auto t = PartialTqTable();
    const ParamInfo flag = U8(0, 1), word = U32();
    t[331] = {kAreaSetup, 96, {flag, S16(-150, 150)}};
    t[336] = {kAreaSetup, 1, {flag, flag}};
    t[498] = {kAreaCurrent, 96, {U16(0, 1023)}};
    t[315] = {kAreaSetup, 24, {flag, word}};
    t[100] = {kAreaCurrent, 8, {Event(S16(-63, 63), 3)}};
    t[808] = {kAreaCurrent, 8, {U8(0, 3)}};
    t[837] = {kAreaModelC0, 1, {U8(0, 3)}};
    for (uint32_t id : {407u, 411u}) t[id] = {kAreaSystem, 1, {U8(0, 255)}};
    t[406] = {kAreaSystem, 81, Repeat(U8(0, 255), 3)};
    t[408] = {kAreaSystem, 24, Repeat(U8(0, 255), 2)};
    t[410] = {kAreaSystem, 24, {U8(0, 255)}};
    t[412] = {kAreaSystem, 8, Repeat(U8(0, 255), 3)};
    t[159] = {kAreaCurrent, 16, {U16(0, 600)}};
    t[161] = {kAreaCurrent, 3, Repeat(U16(0, 600), 16)};
    t[851] = {kAreaSetup, 1, {flag}};
    t[46] = {kAreaCurrent, 32, Repeat(U8(0, 72), 4)};
    t[52] = {kAreaCurrent, 96, {flag}};
    t[730] = {kAreaCurrent, 96, {flag}};
    // The racks, the eight-band EQ units, the automixer and the monitors.
    t[10] = {kAreaCurrent, 38, {flag}};
    t[11] = {kAreaCurrent, 16, {flag}};
    t[318] = {kAreaSetup, 38, {flag}};
    t[319] = {kAreaSetup, 16, {flag}};
    t[133] = {kAreaCurrent, 8, {U8(0, 6)}};
    t[135] = {kAreaCurrent, 8, Repeat(S16(-150, 150), 71)};
    t[809] = {kAreaCurrent, 54, Repeat(S16(-150, 150), 50)};
    t[866] = {kAreaCurrent, 54, {flag}};
    t[752] = {kAreaCurrent, 1, Repeat(U8(0, 255), 2)};
    t[753] = {kAreaCurrent, 16, Repeat(U8(0, 255), 6)};
    t[21] = {kAreaCurrent, 3, {flag}};
    t[330] = {kAreaSetup, 3, {flag}};
    t[179] = {kAreaCurrent, 1, Repeat(U8(0, 255), 7)};
    t[733] = {kAreaCurrent, 1, Repeat(U8(0, 255), 7)};
    t[731] = {kAreaCurrent, 1, Repeat(U8(0, 255), 3)};
    t[732] = {kAreaCurrent, 1, Repeat(U8(0, 255), 3)};
    t[137] = {kAreaCurrent, 19, Repeat(S16(-150, 150), 88)};
    // The head-amp units: their slots now (220) and as the scene holds them (174).
    t[174] = {kAreaCurrent, 6, Repeat(U8(0, 6), 3)};
    t[220] = {kAreaCurrent, 6, Repeat(U8(0, 6), 2)};
    t[175] = {kAreaCurrent, 6, Repeat(U8(0, 66), 37)};
    t[324] = {kAreaSetup, 1, {flag}};
    // The stage-box port rows of the rack slots, and the slots' own switch.
    t[178] = {kAreaCurrent, 32, Repeat(flag, 68)};
    t[254] = {kAreaModelC0, 1, Repeat(U8(0, 255), 8)};
    // The bus configuration: the pairs' keep and focus switches, the
    // surround size and the bank of the surround buses.
    t[33] = {kAreaCurrent, 1, {U8(0, 3)}};
    t[306] = {kAreaModelC0, 1, {flag}};
    t[867] = {kAreaCurrent, 16, {flag}};
    t[873] = {kAreaModelC0, 16, {flag}};
    return t;
}

struct RecallTest : ::testing::Test {
    SceneFactory factory;
    RulesMemory mem{RecallTable(), 0, &factory};
    SceneList& scenes() { return *dynamic_cast<SceneList*>(mem.M().GetLibrary(0)); }

    void Recall(uint16_t entry, bool withData = true)
    {
        RecordProcInfo info{0, 0, entry, 0, nullptr};
        kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, withData);
        if (withData)
            for (auto& [cell, value] : scenes().Entry(entry)) {
                auto [id, c, p] = cell;
                CElement* e = mem.E(id);
                if (!e->IsSafe(c, p)) e->WriteRawValue(c, p, value, kAllPlanes);
            }
        kPostRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, 1);
    }
};

// Which cells of an element a scene recall keeps (their safe bits after the
// pre-recall), parameter by parameter for one channel.
std::string KeptOf(RulesMemory& mem, uint32_t element, uint32_t ch, uint32_t first, uint32_t last)
{
    std::string kept;
    for (uint32_t p = first; p <= last; ++p) kept += mem.E(element)->IsSafe(ch, p) ? 'k' : '.';
    return kept;
}
bool AllKept(RulesMemory& mem, uint32_t element, uint32_t ch, uint32_t first, uint32_t last)
{
    return KeptOf(mem, element, ch, first, last) == std::string(last - first + 1, 'k');
}
bool NoneKept(RulesMemory& mem, uint32_t element, uint32_t ch, uint32_t first, uint32_t last)
{
    return KeptOf(mem, element, ch, first, last) == std::string(last - first + 1, '.');
}

// The rack rules under focus: a part that both halves of a unit share is
// recalled only when both halves are focused, a side of a two-GEQ unit with
// its own half; a unit whose mount changes keeps its GEQ but its A/B link;
// an automixer goes as one over the units it spans; eight-band EQ units and
// effects follow the same halves.
TEST_F(RecallTest, RackRulesFollowTheFocusOfEachHalf)
{
    struct Unit {
        uint32_t mount, unit;
        int32_t scene, now;  // mount types
        bool first, second;  // focus of the two halves
    };
    const Unit units[] = {
        {132, 0, 5, 5, true, true},   // automixer over units 0-7
        {132, 9, 2, 2, true, false},  // two GEQs, A focused
        {132, 10, 1, 1, true, true},  // one GEQ, both halves
        {132, 11, 1, 1, false, true}, // one GEQ, one half only
        {132, 12, 2, 1, true, true},  // mount changes
        {132, 13, 4, 4, true, false}, // eight-band EQ, first half
        {133, 1, 3, 3, true, true},   // effect, both halves
        {133, 2, 3, 3, false, true},  // effect, one half
        {133, 3, 1, 3, true, true},   // effect mount changes
    };
    for (const Unit& u : units) mem.Put(u.mount, u.unit, 0, u.scene);
    mem.Put(4, 0, 0, 1);  // the scene recalls what its focus selects
    for (const Unit& u : units) {
        const uint32_t focus = u.mount == 132 ? 10 : 11;
        mem.Put(focus, 2 * u.unit, 0, u.first);
        mem.Put(focus, 2 * u.unit + 1, 0, u.second);
    }
    scenes().Store(1);
    for (const Unit& u : units) mem.Put(u.mount, u.unit, 0, u.now);
    RecordProcInfo info{0, 0, 1, 0, nullptr};
    kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, 1);

    // The automixer: its units' mounts and its settings recalled together,
    // the focus of its first unit spread over every half it spans.
    for (uint32_t u = 0; u < 8; ++u) EXPECT_FALSE(mem.E(132)->IsSafe(u, 0)) << u;
    EXPECT_TRUE(NoneKept(mem, 753, 5, 0, 5));
    for (uint32_t h = 0; h < 16; ++h) EXPECT_EQ(mem.Raw(10, h, 0), 1) << h;
    // Two GEQs, A focused: side A recalled, side B and the shared part kept.
    EXPECT_TRUE(NoneKept(mem, 134, 9, 9, 39));
    EXPECT_FALSE(mem.E(134)->IsSafe(9, 3));
    EXPECT_TRUE(AllKept(mem, 134, 9, 40, 70));
    EXPECT_TRUE(AllKept(mem, 134, 9, 0, 2));
    EXPECT_TRUE(mem.E(132)->IsSafe(9, 0));
    // One GEQ: whole when both halves are focused, kept when one is. (The
    // GEQ link, parameter 1, follows the unit's pair partner as well.)
    EXPECT_FALSE(mem.E(134)->IsSafe(10, 0));
    EXPECT_TRUE(NoneKept(mem, 134, 10, 2, 70));
    EXPECT_TRUE(AllKept(mem, 134, 11, 0, 70));
    // A changed mount: recalled, its GEQ kept but for the A/B link.
    EXPECT_FALSE(mem.E(132)->IsSafe(12, 0));
    EXPECT_EQ(KeptOf(mem, 134, 12, 0, 4), "kk.kk");
    EXPECT_TRUE(AllKept(mem, 134, 12, 5, 70));
    // An eight-band EQ unit: each half by its own focus, and the unit's
    // two-sided EQ a side with each half, what both sides share with both.
    EXPECT_TRUE(NoneKept(mem, 809, 26, 0, 49));
    EXPECT_FALSE(mem.E(866)->IsSafe(26, 0));
    EXPECT_TRUE(AllKept(mem, 809, 27, 0, 49));
    EXPECT_TRUE(NoneKept(mem, 137, 13, 3, 44));
    EXPECT_TRUE(AllKept(mem, 137, 13, 46, 87));
    EXPECT_TRUE(AllKept(mem, 137, 13, 0, 2));
    EXPECT_TRUE(mem.E(137)->IsSafe(13, 45));
    // Effects.
    EXPECT_TRUE(NoneKept(mem, 136, 1, 0, 42));
    EXPECT_TRUE(AllKept(mem, 136, 2, 0, 42));
    EXPECT_FALSE(mem.E(133)->IsSafe(3, 0));
    EXPECT_TRUE(NoneKept(mem, 136, 3, 0, 42));
    EXPECT_FALSE(mem.E(135)->IsSafe(3, 0));
    EXPECT_TRUE(NoneKept(mem, 135, 3, 2, 70));
    // The eight-band EQ of the effect rack's units is not the GEQ rack's.
    EXPECT_TRUE(AllKept(mem, 809, 38 + 2, 0, 49));
}

// The rack rules under recall safe: a shared part is kept when either half is
// safe, a side of a two-GEQ unit with its own half.
TEST_F(RecallTest, RackRulesKeepWhatEitherHalfMakesSafe)
{
    mem.Put(132, 6, 0, 2);
    mem.Put(133, 4, 0, 3);
    mem.Put(132, 18, 0, 4);  // the last unit holds a parametric EQ
    scenes().Store(1);
    mem.Put(318, 12, 0, 1);  // unit 6, first half
    mem.Put(319, 9, 0, 1);   // effect unit 4, second half
    mem.Put(318, 37, 0, 1);  // unit 18, second half
    RecordProcInfo info{0, 0, 1, 0, nullptr};
    kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, 1);
    EXPECT_TRUE(AllKept(mem, 134, 6, 9, 39));
    EXPECT_TRUE(NoneKept(mem, 134, 6, 40, 70));
    EXPECT_TRUE(AllKept(mem, 134, 6, 0, 2));
    EXPECT_TRUE(mem.E(132)->IsSafe(6, 0));
    EXPECT_TRUE(NoneKept(mem, 137, 18, 3, 44));
    EXPECT_TRUE(AllKept(mem, 137, 18, 46, 87));
    EXPECT_TRUE(AllKept(mem, 137, 18, 0, 2));
    EXPECT_TRUE(AllKept(mem, 809, 37, 0, 49));
    EXPECT_TRUE(NoneKept(mem, 137, 6, 0, 87));  // not a parametric EQ: nothing kept
    EXPECT_TRUE(AllKept(mem, 136, 4, 0, 42));
    EXPECT_TRUE(NoneKept(mem, 136, 5, 0, 42));
}

// The monitor rule: each monitor channel's focus or safe governs its own
// settings; the oscillator's channel governs none of them.
TEST_F(RecallTest, MonitorRuleGovernsEachMonitorsOwnSettings)
{
    struct Case {
        uint32_t pass, channel;
        bool focus;
        bool monitorKept, secondKept;
    };
    const Case cases[] = {
        {21, 0, true, false, true}, {21, 2, true, true, false}, {21, 1, true, true, true},
        {330, 0, false, true, false}, {330, 2, false, false, true}, {330, 1, false, false, false},
    };
    scenes().Store(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pass) + " channel " + std::to_string(c.channel));
        for (uint32_t ch = 0; ch < 3; ++ch) {
            mem.Put(21, ch, 0, 0);
            mem.Put(330, ch, 0, 0);
        }
        mem.Put(4, 0, 0, c.focus ? 1 : 0);
        mem.Put(c.pass, c.channel, 0, 1);
        scenes().Store(2);
        RecordProcInfo info{0, 0, 2, 0, nullptr};
        kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, 1);
        EXPECT_TRUE(c.monitorKept ? AllKept(mem, 179, 0, 0, 6) : NoneKept(mem, 179, 0, 0, 6)) << KeptOf(mem, 179, 0, 0, 6);
        EXPECT_TRUE(c.secondKept ? AllKept(mem, 733, 0, 0, 6) : NoneKept(mem, 733, 0, 0, 6)) << KeptOf(mem, 733, 0, 0, 6);
    }
}

TEST_F(RecallTest, FocusRecallsOnlyTheFocusedSections)
{
    mem.Put(4, 0, 0, 1);
    mem.Put(6, 0, 0, 1);
    mem.Put(6, 0, 1, 1 << 4);  // channel 0: fader section only
    mem.Put(55, 0, 0, 100);
    mem.Put(58, 0, 1, -50);
    mem.Put(55, 1, 0, 100);
    scenes().Store(1);
    mem.Put(4, 0, 0, 0);
    mem.Put(55, 0, 0, 300);
    mem.Put(58, 0, 1, -10);
    mem.Put(55, 1, 0, 300);
    Recall(1);
    EXPECT_EQ(mem.Raw(55, 0, 0), 100);  // focused
    EXPECT_EQ(mem.Raw(58, 0, 1), -10);  // not focused: kept
    EXPECT_EQ(mem.Raw(55, 1, 0), 300);  // channel 1 not focused
    EXPECT_EQ(mem.Raw(4, 0, 0), 1);     // the scene's own focus governs its recall
}

TEST_F(RecallTest, SafeSectionsAndStripsKeepTheirValues)
{
    mem.Put(55, 0, 0, 100);
    mem.Put(58, 0, 1, -50);
    mem.Put(55, 2, 0, 100);
    mem.Put(67, 2, 3, 20);
    mem.Put(55, 3, 0, 100);
    scenes().Store(1);
    for (uint32_t c : {0u, 2u, 3u}) mem.Put(55, c, 0, 300);
    mem.Put(58, 0, 1, -10);
    mem.Put(67, 2, 3, 0);
    mem.Put(314, 0, 0, 1);
    mem.Put(314, 0, 1, 1 << 1);  // channel 0: EQ section safe (58, 67, 862)
    mem.Put(314, 1, 0, 1);       // (an attenuator safe on one side of a pair takes the other's value)
    mem.Put(314, 1, 1, 1 << 1);
    mem.Put(393, 2, 0, 1);       // channel 2: the whole strip safe
    Recall(1);
    EXPECT_EQ(mem.Raw(55, 0, 0), 100);
    EXPECT_EQ(mem.Raw(58, 0, 1), -10);
    EXPECT_EQ(mem.Raw(55, 2, 0), 300);
    EXPECT_EQ(mem.Raw(67, 2, 3), 0);
    EXPECT_EQ(mem.Raw(55, 3, 0), 100);
    // Mask bit 0 selects every section.
    mem.Put(314, 3, 0, 1);
    mem.Put(314, 3, 1, 1);
    mem.Put(55, 3, 0, 400);
    Recall(1);
    EXPECT_EQ(mem.Raw(55, 3, 0), 400);
}

TEST_F(RecallTest, PairsEndWithBothChannelsProtected)
{
    mem.Put(44, 0, 0, 1);
    mem.Put(55, 0, 0, 100);
    mem.Put(55, 1, 0, 100);
    scenes().Store(1);
    mem.Put(55, 0, 0, 300);
    mem.Put(55, 1, 0, 300);
    mem.Put(314, 0, 0, 1);
    mem.Put(314, 0, 1, 1 << 4);  // the fader safe on channel 0 only
    Recall(1);
    EXPECT_EQ(mem.Raw(55, 0, 0), 300);
    EXPECT_EQ(mem.Raw(55, 1, 0), 300);
    EXPECT_TRUE(mem.E(55)->IsSafe(1, 0));
}

// A channel whose sends take its pan to the mixes (73 parameter 2 left at 1
// by the recall) keeps or recalls its twelve to-mix pans (74) with its pan
// (54 parameter 1); in a pair joined in pan (mode 3 on both, one side kept)
// both channels do when either of them takes its pan to the mixes.
TEST_F(RecallTest, ToMixPansGoWithThePanOfAChannelThatSendsIt)
{
    struct Pair {
        const char* what;
        uint32_t first;       // the pair's first input
        bool strip;           // the first input's whole strip safe
        uint32_t safeMask;    // or these sections of it safe
        int32_t toMix[2];     // 73 parameter 2 of both, in the scene and now
        int32_t panMode;      // 54 parameter 0 of both, in the scene and now
        const char* kept[2];  // 74 after the pre-recall
    };
    const Pair pairs[] = {
        {"both send their pan, one strip safe", 0, true, 0, {1, 1}, 3, {"kkkkkkkkkkkk", "kkkkkkkkkkkk"}},
        {"joined in pan, only the safe one sends it", 2, true, 0, {1, 0}, 3, {"kkkkkkkkkkkk", "kkkkkkkkkkkk"}},
        {"not joined in pan", 4, true, 0, {1, 0}, 1, {"kkkkkkkkkkkk", "............"}},
        {"send levels safe, the pan recalled", 6, false, 1u << 6, {1, 0}, 1, {"............", "............"}},
        {"send levels safe, the pan not sent", 8, false, 1u << 6, {0, 0}, 1, {"kkkkkkkkkkkk", "............"}},
        {"the pan safe on its own", 10, false, 1u << 20, {1, 1}, 1, {"kkkkkkkkkkkk", "............"}},
    };
    for (const Pair& p : pairs)
        for (uint32_t k = 0; k < 2; ++k) {
            mem.Put(73, p.first + k, 2, p.toMix[k]);
            mem.Put(54, p.first + k, 0, p.panMode);
        }
    scenes().Store(1);
    for (const Pair& p : pairs) {
        if (p.strip) mem.Put(393, p.first, 0, 1);
        if (p.safeMask) {
            mem.Put(314, p.first, 0, 1);
            mem.Put(314, p.first, 1, int32_t(p.safeMask));
        }
    }
    RecordProcInfo info{0, 0, 1, 0, nullptr};
    kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, 1);
    for (const Pair& p : pairs)
        for (uint32_t k = 0; k < 2; ++k)
            EXPECT_EQ(KeptOf(mem, 74, p.first + k, 0, 11), p.kept[k]) << p.what << ", input " << p.first + k;
}

// The stage-box port rows of a rack slot that a plug-in covers are kept
// through a scene recall, with the scene's data or without (an undone
// recall), unless element 254 lets the plug-in's master slot go.
TEST_F(RecallTest, RackSlotPortsAreKeptWithOrWithoutData)
{
    // A two-slot plug-in on slots 2-3, a one-slot plug-in on slot 5; none elsewhere.
    mem.State().rack.getRackMasterSlot = [](void*, uint32_t slot, uint8_t* master) {
        *master = slot == 2 || slot == 3 ? 2 : slot == 5 ? 5 : 255;
        return int32_t(0);
    };
    const uint32_t last = mem.E(178)->GetParamCount() - 1;
    for (int32_t letFive : {0, 1}) {
        mem.Put(254, 0, 5, letFive);
        scenes().Store(1);
        for (bool withData : {true, false}) {
            SCOPED_TRACE(std::string(withData ? "with data" : "without data") + (letFive ? ", slot 5 let go" : ""));
            mem.E(178)->SetAllSafe(false);
            RecordProcInfo info{0, 0, 1, 0, nullptr};
            kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, withData);
            for (uint32_t row = 0; row < 32; ++row) {
                const uint32_t slot = row / 4;
                const bool kept = slot == 2 || slot == 3 || (slot == 5 && !letFive);
                EXPECT_TRUE(kept ? AllKept(mem, 178, row, 0, last) : NoneKept(mem, 178, row, 0, last)) << "row " << row;
            }
        }
    }
}

// The bus configuration of a pair (mix pairs, then matrix pairs) is kept when
// its keep switch (873) is on, or when the scene's focus is on and does not
// take the pair (867); otherwise the scene's pairing is recalled.
TEST_F(RecallTest, BusPairsKeepTheirConfigurationByTheirOwnSwitches)
{
    struct Case {
        const char* what;
        bool keep, focus, focusTakes;
        bool recalled;
    };
    const Case cases[] = {
        {"keep switch on", true, false, false, false},
        {"keep switch on, focus takes the pair", true, true, true, false},
        {"focus on, the pair not taken", false, true, false, false},
        {"focus on, the pair taken", false, true, true, true},
        {"neither", false, false, false, true},
    };
    struct Bus {
        uint32_t pairElement, channel, pair;  // the pair flag, its first channel, the pair's number
    };
    const Bus buses[] = {{38, 2, 1}, {41, 4, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mem.Put(4, 0, 0, c.focus);
        for (const Bus& b : buses) {
            mem.Put(867, b.pair, 0, c.focusTakes);
            for (uint32_t ch : {b.channel, b.channel + 1}) mem.Put(b.pairElement, ch, 0, 1);
        }
        scenes().Store(1);
        for (const Bus& b : buses) {
            mem.Put(873, b.pair, 0, c.keep);
            for (uint32_t ch : {b.channel, b.channel + 1}) mem.Put(b.pairElement, ch, 0, 0);
        }
        RecordProcInfo info{0, 0, 1, 0, nullptr};
        kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, 1);
        for (const Bus& b : buses) EXPECT_EQ(mem.Raw(b.pairElement, b.channel, 0), c.recalled ? 1 : 0) << b.pairElement;
    }
}

// The bus types of the surround buses are recalled whatever keeps the bus
// configuration: 4, 6 or 8 buses for the scene's surround size 1, 2 or 3,
// from bus 8 when the surround buses sit in the second bank.
TEST_F(RecallTest, SurroundBusTypesAreReleasedBySizeAndBank)
{
    struct Case {
        int32_t size, bank;
        uint32_t first, count;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 4}, {2, 0, 0, 6}, {3, 0, 0, 8}, {2, 1, 8, 6}, {3, 1, 8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", bank " + std::to_string(c.bank));
        mem.Put(33, 0, 0, c.size);
        scenes().Store(1);
        mem.Put(33, 0, 0, 0);  // the scene's size counts, not the current one
        mem.Put(306, 0, 0, c.bank);
        RecordProcInfo info{0, 0, 1, 0, nullptr};
        kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, 1);
        for (uint32_t bus = 0; bus < 24; ++bus)
            EXPECT_EQ(mem.E(39)->IsSafe(bus, 0), bus < c.first || bus >= c.first + c.count) << "bus " << bus;
    }
}

TEST_F(RecallTest, SendRuleFollowsTheBusSetting)
{
    mem.Put(315, 2, 0, 1);
    mem.Put(315, 2, 1, 1024);
    scenes().Store(1);
    Recall(1);
    for (uint32_t in : {0u, 40u, 95u}) {
        EXPECT_TRUE(mem.E(73)->IsSafe(in, 9)) << in;
        EXPECT_TRUE(mem.E(73)->IsSafe(in, 11)) << in;
        EXPECT_FALSE(mem.E(73)->IsSafe(in, 6)) << in;
        EXPECT_FALSE(mem.E(73)->IsSafe(in, 12)) << in;
    }
}

TEST_F(RecallTest, PortRulesJudgeEachPatchCell)
{
    mem.Put(159, 0, 0, 45 + 3);  // input 3 as a source
    mem.Put(159, 1, 0, 45 + 4);  // input 4
    mem.Put(161, 1, 5, 230);     // a network port code
    mem.Put(161, 2, 5, 300);
    scenes().Store(1);
    mem.Put(314, 3, 0, 1);
    mem.Put(314, 3, 1, 0x8000);  // input 3: its output-port section safe
    mem.Put(851, 0, 0, 1);       // network ports safe
    Recall(1);
    EXPECT_TRUE(mem.E(159)->IsSafe(0, 0));
    EXPECT_FALSE(mem.E(159)->IsSafe(1, 0));
    EXPECT_TRUE(mem.E(161)->IsSafe(1, 5));
    EXPECT_FALSE(mem.E(161)->IsSafe(2, 5));
}

// The output patch rule judges a source code by the safe setting of the
// channel it names: the channel's output-port section, or its mask bit 0,
// which selects every section.
TEST_F(RecallTest, OutputPortRuleTakesTheAlwaysBit)
{
    struct Case {
        uint32_t mask;
        bool kept;
    };
    const Case cases[] = {{0x8000, true}, {1, true}, {0x4000, false}, {0, false}};
    mem.Put(159, 0, 0, 45 + 3);  // input 3 as a source
    scenes().Store(1);
    mem.Put(314, 3, 0, 1);
    for (const Case& c : cases) {
        mem.Put(314, 3, 1, int32_t(c.mask));
        RecordProcInfo info{0, 0, 1, 0, nullptr};
        kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, 1);
        EXPECT_EQ(mem.E(159)->IsSafe(0, 0), c.kept) << std::hex << c.mask;
    }
}

// The head-amp rule keeps the head amp of the port an input is patched to
// (its head-amp section, 0x800) and of the ports its insert patches name
// (its insert section, 0x8000); mask bit 0 selects both. Console inputs 1-8
// are codes 65-72, console inputs 9-32 codes 193-216 (channels 8-31 of 46);
// the codes just below those name rack units, which have no head amp.
TEST_F(RecallTest, HeadAmpRuleTakesItsSectionsAndTheAlwaysBit)
{
    struct Case {
        uint32_t mask;
        bool patchKept, insertKept;
    };
    const Case cases[] = {{0x800, true, false}, {0x8000, false, true}, {1, true, true}, {0x400, false, false}};
    constexpr int32_t kNone = -1;
    struct Port {
        int32_t patch, insert;      // codes of input 5's patch and insert patch
        int32_t patchHa, insertHa;  // the console inputs (channels of 46) they name
    };
    const Port ports[] = {{66, 68, 1, 3}, {193, 216, 8, 31}, {72, 200, 7, 15}, {67, 186, 2, kNone}, {192, 185, kNone, kNone}};
    for (const Port& port : ports)
        for (const Case& c : cases) {
            SCOPED_TRACE("codes " + std::to_string(port.patch) + "/" + std::to_string(port.insert) + ", mask " +
                         std::to_string(c.mask));
            mem.Put(148, 5, 0, port.patch);
            mem.Put(149, 5, 0, port.insert);
            scenes().Store(1);
            mem.Put(314, 5, 0, 1);
            mem.Put(314, 5, 1, int32_t(c.mask));
            RecordProcInfo info{0, 0, 1, 0, nullptr};
            kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, 1);
            for (uint32_t ha = 0; ha < 32; ++ha) {
                const bool kept = (int32_t(ha) == port.patchHa && c.patchKept) || (int32_t(ha) == port.insertHa && c.insertKept);
                EXPECT_EQ(mem.E(46)->IsSafe(ha, 1), kept) << "console input " << ha + 1;
                EXPECT_EQ(mem.E(759)->IsSafe(ha, 2), kept) << "console input " << ha + 1;
            }
            // The phase of the input follows its head-amp section whatever its port.
            EXPECT_EQ(mem.E(52)->IsSafe(5, 0), c.patchKept);
        }
}

TEST_F(RecallTest, HeadAmpRuleFollowsThePatchedPort)
{
    mem.Put(148, 5, 0, 66);  // console input 2
    scenes().Store(1);
    mem.Put(314, 5, 0, 1);
    mem.Put(314, 5, 1, 0x800);  // input 5: its head-amp section safe
    Recall(1);
    EXPECT_TRUE(mem.E(46)->IsSafe(1, 1));
    EXPECT_TRUE(mem.E(759)->IsSafe(1, 2));
    EXPECT_TRUE(mem.E(52)->IsSafe(5, 0));
    EXPECT_FALSE(mem.E(46)->IsSafe(2, 1));
    EXPECT_FALSE(mem.E(52)->IsSafe(6, 0));
}

// A head-amp unit whose slot differs from the scene's: its gains and
// switches are kept, and the memory's subscribers hear which units differ
// (event 43) while notifications are on.
TEST_F(RecallTest, HeadAmpUnitsInAnotherSlotAreKeptAndNamed)
{
    static std::vector<MemEventRecord> heard;
    heard.clear();
    mem.M().GetCallbackStack(kEventHeadAmpUnitDiffers)->Add(kAllPlanes, [](MemEventRecord* ev) {
        heard.push_back(*ev);
        return 0;
    });
    mem.Put(174, 2, 0, 3);
    mem.Put(174, 5, 0, 1);
    scenes().Store(7);
    for (bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "notifications on" : "notifications off");
        heard.clear();
        mem.E(0)->SetNotifyEnabled(notify);
        for (uint32_t u = 0; u < 6; ++u) mem.Put(220, u, 0, 0);
        mem.Put(220, 2, 0, 4);  // unit 2 moved to another slot
        mem.Put(220, 5, 0, 1);  // unit 5 where the scene has it
        RecordProcInfo info{0, 0, 7, 0, nullptr};
        kPreRecallProcs[1](mem.Elements(), info, kAllPlanes, 0, 1);
        EXPECT_TRUE(AllKept(mem, 175, 2, 5, 36));
        EXPECT_TRUE(NoneKept(mem, 175, 5, 5, 36));
        EXPECT_TRUE(NoneKept(mem, 175, 4, 5, 36));
        ASSERT_EQ(heard.size(), notify ? 1u : 0u);
        if (notify) {
            EXPECT_EQ(heard[0].elementId, 7u);
            EXPECT_EQ(heard[0].parameter, 1u << 2);
            EXPECT_EQ(heard[0].value, 10u);
        }
    }
}

TEST_F(RecallTest, InitialSceneResetsPatchesExceptWhereProtected)
{
    mem.Put(148, 3, 0, 7);
    mem.Put(148, 4, 0, 9);
    scenes().Store(0);
    mem.Put(314, 4, 0, 1);
    mem.Put(314, 4, 1, 0x2000);  // input 4: its input patch safe
    Recall(0);
    EXPECT_EQ(mem.Raw(148, 3, 0), mem.E(148)->GetDefaultValue(3, 0));
    EXPECT_EQ(mem.Raw(148, 4, 0), 9);
}

TEST_F(RecallTest, WithoutDataEverythingIsReleased)
{
    mem.E(55)->SetSafe(4, 0, true);
    mem.Put(314, 0, 0, 1);
    mem.Put(314, 0, 1, 1);
    Recall(1, false);
    EXPECT_FALSE(mem.E(55)->IsSafe(4, 0));
    EXPECT_FALSE(mem.E(55)->IsSafe(0, 0));
}

TEST_F(RecallTest, FaderOffsetsAndPostRecallUpkeep)
{
    mem.Put(55, 3, 0, 823);
    mem.Put(38, 4, 0, 0);
    mem.Put(83, 4, 0, 9);
    mem.Put(83, 5, 0, -9);
    mem.Put(55, 7, 0, 640);
    scenes().Store(1);
    mem.Put(336, 0, 0, 1);
    mem.Put(331, 3, 0, 1);
    mem.Put(331, 3, 1, 10);  // +1 dB
    Recall(1);
    EXPECT_EQ(mem.Raw(55, 3, 0), 843);
    EXPECT_EQ(mem.Raw(498, 3, 0), 823);
    EXPECT_EQ(mem.Raw(83, 4, 0), 0);
    EXPECT_EQ(mem.Raw(83, 5, 0), 0);
    for (uint32_t c : {3u, 7u}) EXPECT_EQ(mem.Raw(139, c, 0), mem.Raw(55, c, 0)) << c;
}

// After a scene recall an unpaired bus pair of mixes or matrices has no
// balance; a paired one keeps it. Each kind is judged by its own pair flag.
// The fader offset of a recall moves a fader to the highest position whose
// level is not above the target level: in a run of equal levels, its last.
TEST_F(RecallTest, FaderOffsetLandsOnTheHighestPositionOfATie)
{
    static int16_t levels[kFaderLevelCount];
    for (uint32_t i = 0; i < kFaderLevelCount; ++i) levels[i] = int16_t(10 * int32_t(i) - 8230);
    levels[501] = levels[502] = levels[500];  // positions 500-502 at one level
    mem.E(0)->SetScaleTable(levels, kFaderLevelCount);
    struct Case {
        int32_t fader, offset, expect;
    } cases[] = {
        {490, 10, 502},  // 100 above position 490: the run's level, its last position
        {490, 9, 499},   // below the run
        {490, 13, 503},
    };
    mem.Put(336, 0, 0, 1);
    mem.Put(331, 3, 0, 1);
    for (const Case& c : cases) {
        mem.Put(55, 3, 0, c.fader);
        scenes().Store(1);
        mem.Put(331, 3, 1, c.offset);
        Recall(1);
        EXPECT_EQ(mem.Raw(55, 3, 0), c.expect) << c.fader << " + " << c.offset;
    }
    mem.E(0)->SetScaleTable(kFaderLevels, kFaderLevelCount);
}

TEST_F(RecallTest, RecallClearsTheBalancesOfUnpairedBusesByTheirOwnPairFlag)
{
    struct Kind {
        const char* name;
        uint32_t pair, balance, otherPair;
    };
    const Kind kinds[] = {{"mix", 38, 83, 41}, {"matrix", 41, 100, 38}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        for (bool paired : {false, true}) {
            mem.Put(k.pair, 2, 0, paired);
            mem.Put(k.otherPair, 2, 0, !paired);  // another kind's flag on the same number
            mem.Put(k.balance, 2, 0, 9);
            mem.Put(k.balance, 3, 0, -9);
            scenes().Store(1);
            Recall(1);
            EXPECT_EQ(mem.Raw(k.balance, 2, 0), paired ? 9 : 0);
            EXPECT_EQ(mem.Raw(k.balance, 3, 0), paired ? -9 : 0);
        }
    }
}

TEST_F(RecallTest, ConversionRecallsEveryCellOfEachScene)
{
    // A console set up with focus and safes that keep cells through a recall.
    auto arrange = [&](int32_t base) {
        for (uint32_t c = 0; c < 8; ++c) {
            mem.Put(55, c, 0, base + int32_t(c));
            mem.Put(58, c, 0, -base / 10 - int32_t(c));
            mem.Put(67, c, 3, int32_t(c) * 5 + base % 7);
        }
    };
    const std::vector<Cell> cells = {{55, 0, 0}, {55, 5, 0}, {58, 0, 0}, {58, 6, 0}, {67, 2, 3}, {67, 7, 3}};
    arrange(100);
    mem.Put(4, 0, 0, 1);  // scene 1 recalls only what its focus selects
    mem.Put(6, 0, 0, 1);
    mem.Put(6, 0, 1, 1 << 4);
    scenes().Store(1);
    arrange(500);
    scenes().Store(2);
    mem.Put(314, 5, 0, 1);
    mem.Put(314, 5, 1, 1);
    mem.Put(393, 6, 0, 1);
    arrange(900);

    // A console recall keeps cells that are not focused or are safe.
    Recall(1);
    bool kept = false;
    for (const Cell& cell : cells) {
        auto [id, c, p] = cell;
        kept = kept || mem.Raw(id, c, p) != scenes().Entry(1).at(cell);
    }
    EXPECT_TRUE(kept);
    EXPECT_EQ(mem.Raw(55, 0, 0), scenes().Entry(1).at({55, 0, 0}));

    // A recall for conversion gives each scene its own values.
    RecallAllScope all(mem.M());
    for (uint16_t scene : {1, 2, 1}) {
        Recall(scene);
        for (const Cell& cell : cells) {
            auto [id, c, p] = cell;
            EXPECT_EQ(mem.Raw(id, c, p), scenes().Entry(scene).at(cell)) << scene << ": " << id << "/" << c << "/" << p;
        }
    }
}

// The recall procs reach the rack and the network port table of their own
// memory: the rack hooks get the context the memory's owner bound, and the
// port table is refreshed after a scene and a network setup recall.
TEST_F(RecallTest, PostRecallReachesTheMemorysOwnRackAndPorts)
{
    struct Ports final : INetworkInputPorts {
        uint32_t updates = 0;
        uint32_t UpdateAll() override { return ++updates, 0; }
        uint32_t UpdateChannel(uint32_t, int32_t) override { return 0; }
    } ports;
    struct Rack {
        std::vector<uint32_t> slotsAsked;
    } rack, other;
    mem.State().networkPorts = &ports;
    mem.State().rack.context = &rack;
    mem.State().rack.getRackSlotName = [](void* context, char* name, uint32_t, uint32_t slot, uint32_t) {
        static_cast<Rack*>(context)->slotsAsked.push_back(slot);
        name[0] = 0;
        return int32_t(0);
    };
    scenes().Store(1);
    Recall(1);
    EXPECT_EQ(ports.updates, 1u);
    EXPECT_EQ(rack.slotsAsked, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(other.slotsAsked.empty());
    RecordProcInfo setup{0, 0, 1, 0, nullptr};
    kPostRecallProcs[17](mem.Elements(), setup, kAllPlanes, 0, 1);
    EXPECT_EQ(ports.updates, 2u);
}

TEST_F(RecallTest, PreStoreOfAnInputChannelNotesTheMonoSelect)
{
    mem.Put(808, 4, 0, 3);
    RecordProcInfo info{3, 80, 5, 0, nullptr};
    kPreStoreProcs[2](mem.Elements(), info, kAllPlanes);
    EXPECT_EQ(mem.Raw(837, 0, 0), 3);
    info.channel = 10;
    kPreStoreProcs[2](mem.Elements(), info, kAllPlanes);
    EXPECT_EQ(mem.Raw(837, 0, 0), 0);
    mem.Put(136, 2, 0, 77);
    mem.Put(403, 9, 0, 55);
    RecordProcInfo fx{0, 2, 0xFFFF, 0, nullptr};
    EXPECT_EQ(kPreStoreProcs[7](mem.Elements(), fx, kAllPlanes), 0xFFFFu);
    EXPECT_EQ(mem.Raw(136, 2, 0), 77);
    fx.entry = 4;
    kPreStoreProcs[7](mem.Elements(), fx, kAllPlanes);
    EXPECT_EQ(mem.Raw(136, 2, 0), 55);
}

TEST_F(RecallTest, StoringScene300ClearsTheStatusFlag)
{
    mem.Put(415, 0, 11, 1);
    RecordProcInfo info{0, 0, 299, 0, nullptr};
    kPostStoreProcs[1](mem.Elements(), info, kAllPlanes);
    EXPECT_EQ(mem.Raw(415, 0, 11), 1);
    info.entry = 300;
    kPostStoreProcs[1](mem.Elements(), info, kAllPlanes);
    EXPECT_EQ(mem.Raw(415, 0, 11), 0);
}

}  // namespace
}  // namespace vega::tq::test

namespace vega::tq::test {
namespace {

TEST(ModelTableShapes, RecallElementsHoldWhatTheRulesUse)
{
    if (!OnModelTable()) GTEST_SKIP() << "runs on the model table";
    RulesMemory mem;
    ExpectOnlySceneElementsHoldLess(mem.M(), RecallTable());
}

}  // namespace
}  // namespace vega::tq::test

namespace vega::tq::test {
namespace {

// An input EQ library entry keeps the band gain it was stored with; recalling
// it writes through the gain's grid of 5 from the value in memory, as every
// write of a band gain does. A gain made on the console (on its grid) comes
// back as stored; a gain off the grid (only a record imported raw holds one)
// lands on the next grid point past it.
TEST(RecallGrid, InputEqGainRecallsThroughItsGrid)
{
    if (!OnModelTable()) GTEST_SKIP() << "needs the model table's library records";
    RulesMemory mem;
    constexpr uint32_t kInputEqLibrary = 5, ch = 7, gain = 10;
    CLibraryDescParser libs(mem.M().Model().libraryDescTable);
    const RecordTypeDesc* kind = libs.GetRecordTypes(kInputEqLibrary);
    mem.E(404)->SetValue(kind->statusChannel, 0, kind->currentVersion, kAllPlanes, 0);
    CCollectionBase library(&mem.M());
    library.Init(&mem.M(), kind, kInputEqLibrary);
    ASSERT_TRUE(library.IsInitialised());
    struct {
        int32_t stored, before, recalled;
    } cases[] = {{-35, 0, -35}, {-35, 20, -35}, {-33, 0, -35}, {-33, -3, -33}};
    for (const auto& c : cases) {
        mem.Put(67, ch, gain, c.stored);
        std::vector<uint8_t> record(library.GetDataSize());
        ASSERT_EQ(library.PackRecord(0, ch, record.data(), true), kMemOk);
        mem.Put(67, ch, gain, c.before);
        ASSERT_EQ(library.UnpackRecord(0, 0, ch, kAllPlanes, record.data()), kMemOk);
        EXPECT_EQ(mem.Raw(67, ch, gain), c.recalled) << c.stored << " over " << c.before;
    }
}

}  // namespace
}  // namespace vega::tq::test
