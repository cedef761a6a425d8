// The TQ family's value rules on a partial TQ element table holding only the
// elements the cases touch: default procs and names, recall filters, reset
// values, lookups, limit procs, channel on-state and head-amp addresses.
#include <gtest/gtest.h>

#include <map>

#include "DefaultProcs.h"
#include "MemUtil.h"
#include "MinMaxProcs.h"
#include "memory_fixture.h"

namespace vega::tq {
namespace {

using test::Info;

struct Shape {
    uint32_t area;
    uint16_t channels;
    std::vector<ParamInfo> params;
};

ParamInfo WithProcs(ParamInfo p, uint8_t minMax, uint8_t def)
{
    p.minMaxProc = minMax;
    p.defaultProc = def;
    return p;
}

std::vector<ParamInfo> Repeat(const ParamInfo& p, uint32_t n) { return std::vector<ParamInfo>(n, p); }

// Elements by id; the ids in between are empty elements without storage.
std::map<uint32_t, Shape> PartialTable()
{
    std::map<uint32_t, Shape> t;
    const ParamInfo u8 = Info(kTypeU8, 0, 255, 0);
    t[2] = {kAreaCurrent, 6, {WithProcs(u8, 5, 0)}};
    t[37] = {kAreaCurrent, 8, {Info(kTypeU8, 0, 1, 0)}};
    t[39] = {kAreaCurrent, 24, {Info(kTypeU8, 0, 3, 0)}};
    t[46] = {kAreaCurrent, 32, Repeat(u8, 4)};
    t[53] = {kAreaCurrent, 96, {Info(kTypeBit, 0, 1, 1)}};
    t[69] = {kAreaCurrent, 96, Repeat(Info(kTypeU8, 0, 1, 0), 8)};
    t[70] = {kAreaCurrent, 96, Repeat(Info(kTypeU8, 0, 1, 0), 16)};
    std::vector<ParamInfo> sends = Repeat(Info(kTypeU8, 0, 1, 1), 9);
    sends[3].defaultProc = sends[6].defaultProc = 33;
    sends[4].defaultProc = sends[7].defaultProc = 16;
    t[73] = {kAreaCurrent, 96, sends};
    t[126] = {kAreaCurrent, 16, {Info(kTypeU8, 0, 1, 0)}};
    std::vector<ParamInfo> effect = Repeat(Info(kTypeS32, 0, 100000, 0), 43);
    effect[10] = Info(kTypeU8, 0, 67, 0);
    for (uint32_t p = 11; p < 43; ++p) effect[p].minMaxProc = 9;
    t[136] = {kAreaCurrent, 8, effect};
    t[148] = {kAreaCurrent, 96, {WithProcs(Info(kTypeU16, 0, 300, 0), 0, 23)}};
    t[157] = {kAreaCurrent, 96, {WithProcs(Info(kTypeS32, int32_t(0x80000000), 0x7FFFFFFF, 0), 0, 19), u8}};
    t[167] = {kAreaCurrent, 24, {WithProcs(Info(kTypeS32, int32_t(0x80000000), 0x7FFFFFFF, 0), 0, 21), u8}};
    t[178] = {kAreaCurrent, 8, Repeat(u8, 52)};
    t[180] = {kAreaSetup, 54, {u8}};
    const ParamInfo word = Info(kTypeU32, 0, int32_t(0xFFFFFFFFu), 0);
    t[216] = {kAreaCurrent, 2, Repeat(word, 3)};
    t[217] = {kAreaCurrent, 2, Repeat(word, 3)};
    t[218] = {kAreaCurrent, 1, Repeat(Info(kTypeU16, 0, 0xFFFF, 0xFFFF), 64)};
    t[211] = {kAreaCurrent, 64, Repeat(WithProcs(Info(kTypeU32, 0, 1000, 0), 0, 35), 4)};
    t[285] = {kAreaSetup, 96, {Info(kTypeU8, 0, 1, 0)}};
    std::vector<ParamInfo> tc = Repeat(u8, 8);
    tc[6] = tc[7] = WithProcs(Info(kTypeU32, 0, int32_t(0x7FFFFFFF), 0), 22, 0);
    t[302] = {kAreaCurrent, 1, tc};
    t[415] = {kAreaStatus, 30, Repeat(WithProcs(Info(kTypeU16, 0, 1000, 0), 13, 0), 2)};
    std::vector<ParamInfo> mirror = Repeat(u8, 8);
    mirror[1] = Info(kTypeS16, -100, 100, 0);
    t[479] = {kAreaCurrent, 96, mirror};
    t[496] = {kAreaSystem, 1, Repeat(Info(kTypeU32, 0, int32_t(0xFFFFFFFFu), 0), 2)};
    t[782] = {kAreaSetup, 96, {u8}};
    t[789] = {kAreaCurrent, 128, Repeat(u8, 5)};
    t[892] = {kAreaCurrent, 96, {WithProcs(Info(kTypeS8, -60, 60, 0), 26, 0)}};
    t[940] = {kAreaCurrent, 96, {u8}};
    return t;
}

const int32_t kEffectLimits[8 * 32] = {
    // type 0, parameters 11 to 24; type 1 holds zeros
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5000, 83, 9, 23, 10, 100, 104, 101, 1000, 100, 61, 120, 215, 159,
};

struct RulesTest : ::testing::Test {
    MemModelTableBuilder builder;
    MemModelTable table;
    test::MemoryFixture* unused = nullptr;
    std::unique_ptr<MemAreaStorage> areas;
    std::unique_ptr<CMixerMemory> memory;

    void SetUp() override
    {
        auto shapes = PartialTable();
        uint32_t last = shapes.rbegin()->first;
        for (uint32_t id = 0; id <= last; ++id) {
            auto it = shapes.find(id);
            if (it == shapes.end()) {
                builder.AddElement(kAreaNone, 0, 1, {});
                continue;
            }
            std::vector<MemModelTableBuilder::Param> params;
            for (const ParamInfo& p : it->second.params) params.push_back({builder.AddParamInfo(p), 0});
            builder.AddElement(it->second.area, 0x2, it->second.channels, params, 1);
        }
        table = builder.Build();
        table.minMaxProcs = {kMinMaxProcs, kMinMaxProcCount};
        table.defaultProcs = {kDefaultProcs, kDefaultProcCount};
        table.recallFilters = {kRecallFilters, kRecallFilterCount};
        MemAreaSizes sizes = test::GenerousSizes();
        for (uint32_t code : {kAreaCurrent, kAreaPointers, kAreaPlanesA, kAreaPlanesB, kAreaElementTable, kAreaSetup})
            sizes[code] = 1 << 16;
        areas = std::make_unique<MemAreaStorage>(sizes);
        memory = std::make_unique<CMixerMemory>(0);
        MemModelExtras extras;
        extras.effectLimits = kEffectLimits;
        extras.effectLimitCount = 8 * 32;
        memory->SetModelExtras(extras);
        ASSERT_EQ(memory->Init(table, areas->set, 1, nullptr, nullptr), 0) << memory->GetInitError();
    }
    CElement* E(uint32_t id) { return memory->GetElement(id); }
    int32_t Default(uint32_t id, uint32_t ch, uint32_t prm) { return E(id)->GetDefaultValue(ch, prm); }
};

TEST_F(RulesTest, ChannelNamesByModel)
{
    struct {
        uint32_t element, ch;
        const char* name;
    } cases[] = {{157, 0, "ch 1"}, {157, 9, "ch10"}, {157, 72, "Rt1L"}, {157, 73, "Rt1R"}, {157, 87, "Rt8R"},
                 {157, 95, "ch96"}, {167, 9, "MX10"}, {167, 16, "Fx 1"}, {167, 23, "Fx 8"}};
    for (auto& c : cases) {
        char expect[5];
        std::memcpy(expect, c.name, 5);
        EXPECT_EQ(Default(c.element, c.ch, 0), FourCC(reinterpret_cast<const char(&)[5]>(expect)))
            << c.element << "/" << c.ch;
    }
    EXPECT_EQ(Default(157, 0, 1), 0);
    memory->ConsoleModel().SelectModel(3);
    EXPECT_EQ(Default(157, 80, 0), FourCC("ST5L"));
    EXPECT_EQ(Default(157, 79, 0), FourCC("Rt4R"));
}

TEST_F(RulesTest, PatchAndKeyDefaultsByModel)
{
    struct {
        uint32_t model, element, ch, prm;
        int32_t value;
    } cases[] = {
        {0, 148, 0, 0, 1},   {0, 148, 72, 0, 123}, {0, 148, 90, 0, 0}, {3, 148, 40, 0, 9},  {3, 148, 8, 0, 193},
        {4, 148, 40, 0, 0},  {4, 148, 20, 0, 5},   {0, 211, 20, 0, 16}, {0, 211, 63, 0, 25}, {0, 211, 63, 1, 8},
        {0, 211, 14, 2, 1},  {3, 211, 11, 0, 25},  {3, 211, 12, 0, 0},
    };
    for (auto& c : cases) {
        memory->ConsoleModel().SelectModel(c.model);
        EXPECT_EQ(Default(c.element, c.ch, c.prm), c.value) << c.model << " " << c.element << "/" << c.ch << "/" << c.prm;
    }
    memory->ConsoleModel().SelectModel(9);  // no model: the patch has no default
    EXPECT_EQ(Default(148, 0, 0), 0);
}

TEST_F(RulesTest, SendDefaultsFollowBusTypeAndSeries)
{
    EXPECT_EQ(Default(73, 0, 3), 1);
    E(39)->SetValue(0, 0, 2, 0, 0);  // mix 0 becomes bus type 2
    EXPECT_EQ(Default(73, 0, 3), 0);
    EXPECT_EQ(Default(73, 0, 6), 1);
    EXPECT_EQ(Default(73, 0, 4), 1);  // mix 0 exists on both series
    ASSERT_EQ(kDefaultProcs[16](memory->GetElements(), nullptr, 73, 4 + 3 * 13, 0), 1);
    memory->ConsoleModel().SelectModel(4);
    EXPECT_EQ(kDefaultProcs[16](memory->GetElements(), nullptr, 73, 4 + 3 * 13, 0), 0);  // WB has 12 mixes
}

TEST_F(RulesTest, BoundProcsAnswerForOtherElements)
{
    CElement* const* e = memory->GetElements();
    EXPECT_EQ(kDefaultProcs[4](e, nullptr, 100, 0, 0), 255);
    EXPECT_EQ(kDefaultProcs[4](e, nullptr, 762, 1, 3), 122);
    EXPECT_EQ(kDefaultProcs[4](e, nullptr, 762, 2, 0), 255);  // past the two rows
    EXPECT_EQ(kDefaultProcs[6](e, nullptr, 761, 13, 11), 151);
    EXPECT_EQ(kDefaultProcs[7](e, nullptr, 763, 26, 3), 121);
    EXPECT_EQ(kDefaultProcs[7](e, nullptr, 763, 26, 11), 120);
    EXPECT_EQ(kDefaultProcs[7](e, nullptr, 763, 20, 10), 127);
    EXPECT_EQ(kDefaultProcs[12](e, nullptr, 157, 0, 0), 0);
    EXPECT_EQ(kDefaultProcs[1](e, nullptr, 777, 0, 12), -1);  // past the twelve slots
    EXPECT_EQ(kDefaultProcs[1](e, nullptr, 776, 0, 1), 0);   // not element 777
}

// Answers type x 32 + parameter so the test sees what the proc asked for.
int32_t EffectDefaultIndex(uint32_t type, uint32_t prm, int32_t* out)
{
    if (type > 69) return 2;
    *out = int32_t(type * 32 + prm);
    return 1;
}

TEST_F(RulesTest, EffectNamesAndTitleDefault)
{
    MemModelExtras x = memory->ModelExtras();
    x.effectDefault = &EffectDefaultIndex;
    memory->SetModelExtras(x);
    struct {
        int32_t type;
        uint32_t prm;
        int32_t expect;
    } defaults[] = {{7, 11, 7 * 32 + 11}, {7, 42, 7 * 32 + 42}, {7, 10, 0}, {63, 11, 0}};
    for (auto& d : defaults) {
        E(136)->SetValue(2, 10, d.type, 0, 0);
        EXPECT_EQ(kDefaultProcs[9](memory->GetElements(), nullptr, 136, d.prm, 2), d.expect) << d.type << "/" << d.prm;
    }

    EXPECT_EQ(kEffectNames[0][0], uint32_t(FourCC("Reve")));
    EXPECT_EQ(kEffectNames[61][0], uint32_t(FourCC("M.Ba")));
    EXPECT_EQ(kEffectNames[62][3], 0xFFFFFFFFu);
    E(136)->SetValue(2, 10, 7, 0, 0);
    EXPECT_EQ(kDefaultProcs[10](memory->GetElements(), nullptr, 136, 1, 2), FourCC(" Del"));  // "Mono Delay" 
    E(136)->SetValue(2, 10, 63, 0, 0);
    EXPECT_EQ(kDefaultProcs[10](memory->GetElements(), nullptr, 136, 1, 2), 0);
    EXPECT_EQ(kDefaultProcs[11](memory->GetElements(), nullptr, 136, 10, 0), 58);
}

TEST_F(RulesTest, RecallFilters)
{
    CElement* const* e = memory->GetElements();
    E(46)->SetSafe(3, 2, true);
    EXPECT_FALSE(kRecallFilters[1](e, 46, 2, 3, 0));
    EXPECT_TRUE(kRecallFilters[1](e, 46, 1, 3, 0));
    EXPECT_TRUE(kRecallFilters[9](e, 46, 1, 3, 0));
    EXPECT_FALSE(kRecallFilters[2](e, 44, 0, 0, 0));
    EXPECT_TRUE(kRecallFilters[2](e, 45, 0, 0, 0));
    EXPECT_FALSE(kRecallFilters[3](e, 38, 0, 0, 0));
    EXPECT_FALSE(kRecallFilters[4](e, 41, 0, 0, 0));
    EXPECT_FALSE(kRecallFilters[5](e, 110, 0, 0, 0));
    EXPECT_TRUE(kRecallFilters[0](e, 44, 0, 0, 0));
}

TEST_F(RulesTest, ResetValuesByKind)
{
    const int32_t keepKinds[2] = {2, 0};
    const ResetValueRow rows[] = {{46, 1, nullptr, 0, nullptr},
                                  {148, 3, nullptr, 0, &ResetRoutineOptionMask},
                                  {2, 3, nullptr, 0, &ResetRoutineZero},
                                  {211, 0, keepKinds, 2, nullptr}};
    MemModelExtras x = memory->ModelExtras();
    x.resetValues = rows;
    x.resetValueCount = 4;
    memory->SetModelExtras(x);
    int32_t v = -1;
    GetResetValue(*memory, &v, 0, 46, 0, 0, 1);
    EXPECT_EQ(v, 255);
    GetResetValue(*memory, &v, 0, 46, 0, 0, 0);
    EXPECT_EQ(v, 0);
    GetResetValue(*memory, &v, 0xFFFFFFFF, 148, 0, 0, 0);
    EXPECT_EQ(v, 0x7FFBFE);
    v = -1;
    GetResetValue(*memory, &v, 0, 2, 0, 0, 0);
    EXPECT_EQ(v, 0);
    GetResetValue(*memory, &v, 0, 211, 4, 1, 0);  // per-parameter kind 0: the default
    EXPECT_EQ(v, 0);
    GetResetValue(*memory, &v, 0, 211, 0, 3, 1);  // past the kind array: kind 1
    EXPECT_EQ(v, 1000);
    v = 77;
    GetResetValue(*memory, &v, 0, 46, 0, 0, 2);
    GetResetValue(*memory, &v, 0, 5000, 0, 0, 0);
    EXPECT_EQ(v, 77);
    GetResetValue(*memory, &v, 0, 73, 0, 0, 0);  // no row: the default
    EXPECT_EQ(v, 1);
}

TEST_F(RulesTest, PairLookups)
{
    struct {
        uint32_t id, kind, expect;
    } ids[] = {{359, 0, 734}, {555, 0, 755}, {556, 0, 751}, {761, 0, 747}, {734, 0, 534}, {734, 1, 539},
               {734, 3, 359}, {734, 4, 0},   {747, 2, 761}, {747, 4, 0},   {100, 0, 0}};
    for (auto& c : ids) EXPECT_EQ(PairedParameterId(c.id, c.kind), c.expect) << c.id << "/" << c.kind;

    auto setModel = [&](const char* name) {
        E(496)->SetValue(0, 0, int32_t(LoadBE32(reinterpret_cast<const uint8_t*>(name))), 0, 0);
        E(496)->SetValue(0, 1, int32_t(LoadBE32(reinterpret_cast<const uint8_t*>(name) + 4)), 0, 0);
    };
    EXPECT_EQ(FindPairedElement(*memory, 524, 0), 0u);  // no model name held
    setModel("TQ9     ");
    EXPECT_EQ(CurrentModelIndex(*memory), 1u);
    EXPECT_EQ(FindPairedElement(*memory, 525, 0), 535u);
    EXPECT_EQ(FindPairedElement(*memory, 529, 1), 539u);
    EXPECT_EQ(FindPairedElement(*memory, 519, 3), 359u);
    setModel("TQ6     ");
    EXPECT_EQ(FindPairedElement(*memory, 524, 0), 544u);
    EXPECT_EQ(FindPairedElement(*memory, 525, 0), 0u);
    setModel("WB9     ");
    EXPECT_EQ(FindPairedElement(*memory, 524, 0), 0u);

    const uint16_t* table = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(GetPositionTable(1, &table, &count), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(table[2], 739);
    EXPECT_EQ(GetPositionTable(5, &table, &count), -3);
    EXPECT_EQ(table, nullptr);

    uint32_t out[5] = {};
    ASSERT_EQ(FillElementIds(out, 5, 2, 6), 0);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 5), (std::vector<uint32_t>{365, 521, 740, 549, 531}));  // columns 0, 3, 6, 2, 5
    EXPECT_EQ(FillElementIds(out, 4, 2, 6), -3);
    EXPECT_EQ(FillElementIds(out, 5, 9, 6), -3);
    EXPECT_EQ(FillElementIds(out, 5, 0, 17), -3);
}

TEST_F(RulesTest, DateLimitsFollowMonthAndLeapYears)
{
    CElement* date = E(2);
    struct {
        int32_t rawYear, month, lastDay;
    } cases[] = {{0, 1, 28}, {100, 1, 27}, {4, 1, 28}, {1, 1, 27}, {0, 0, 30}, {0, 3, 29}, {0, 11, 30}};
    for (auto& c : cases) {
        date->SetValue(0, 0, c.rawYear, 0, 0);
        date->SetValue(1, 0, c.month, 0, 0);
        EXPECT_EQ(date->GetMax(0, 2), c.lastDay) << c.rawYear << "/" << c.month;
    }
    EXPECT_EQ(date->GetMax(0, 1), 11);
    EXPECT_EQ(date->GetMax(0, 3), 23);
    EXPECT_EQ(date->GetMin(0, 2), 0);
    date->SetValue(1, 0, 1, 0, 0);
    date->SetValue(0, 0, 100, 0, 0);
    EXPECT_EQ(date->SetValue(2, 0, 30, 0, 0), kMemOk);
    EXPECT_EQ(date->GetRawValue(2, 0), 27);  // clamped by the month
}

TEST_F(RulesTest, LimitProcsOnTheirTables)
{
    CElement* status = E(415);
    EXPECT_EQ(status->GetMin(0, 0), 0);
    EXPECT_EQ(status->GetMax(0, 0), 300);
    EXPECT_EQ(status->GetMin(0, 5), 1);
    EXPECT_EQ(status->GetMax(0, 5), 199);
    EXPECT_EQ(status->GetMax(0, 21), 0);

    CElement* effect = E(136);
    EXPECT_EQ(effect->GetMax(11, 0), 5000);
    EXPECT_EQ(effect->GetMax(24, 0), 159);
    EXPECT_EQ(effect->GetMax(25, 0), 0);
    effect->SetValue(0, 10, 1, 0, 0);
    EXPECT_EQ(effect->GetMax(11, 0), 0);
    EXPECT_EQ(effect->SetValue(0, 11, 40, 0, 0), kMemUnchanged);  // range 0 to 0
    effect->SetValue(0, 10, 60, 0, 0);
    EXPECT_EQ(effect->GetMax(11, 0), 0);  // past the installed table

    CElement* tc = E(302);
    struct {
        int32_t rate;
        uint32_t max;
    } rates[] = {{0, 0x173B3B1D}, {4, 0x173B3B18}, {6, 0x173B3AFF}, {7, 0x173B3AFF}};
    for (auto& r : rates) {
        tc->SetValue(0, 5, r.rate, 0, 0);
        EXPECT_EQ(uint32_t(tc->GetMax(6, 0)), r.max) << r.rate;
    }

    CElement* receiver = E(892);
    struct {
        int32_t model, lo, hi;
    } models[] = {{0, -18, 42}, {4, -18, 42}, {5, -30, 0}, {6, -60, 60}, {8, -10, 18}};
    for (auto& m : models) {
        E(940)->SetValue(7, 0, m.model, 0, 0);
        EXPECT_EQ(receiver->GetMin(0, 7), m.lo) << m.model;
        EXPECT_EQ(receiver->GetMax(0, 7), m.hi) << m.model;
    }
    EXPECT_EQ(kMinMaxProcs[26](memory->GetElements(), LimitQuery{940, 0, 0, 5}, true), 0);  // bound to 892
}

TEST_F(RulesTest, ChannelOnStateFromGroupsDcasAndOverride)
{
    CElement* const* e = memory->GetElements();
    EXPECT_EQ(memIsChannelOn(e, 53, 5), 1);
    EXPECT_EQ(memIsChannelOn(e, 54, 5), 0);  // not an on element
    E(69)->SetValue(5, 3, 1, 0, 0);
    EXPECT_EQ(memIsChannelOn(e, 53, 5), 1);  // master of group 3 off
    E(37)->SetValue(3, 0, 1, 0, 0);
    EXPECT_EQ(memIsChannelOn(e, 53, 5), 0);
    E(285)->SetValue(5, 0, 1, 0, 0);
    EXPECT_EQ(memIsChannelOn(e, 53, 5), 1);  // mute safe
    E(285)->SetValue(5, 0, 0, 0, 0);
    E(782)->SetValue(5, 0, 1, 0, 0);
    E(180)->SetValue(32, 0, 1, 0, 0);
    EXPECT_EQ(memIsChannelOn(e, 53, 5), 1);  // override, setting 1
    E(180)->SetValue(32, 0, 2, 0, 0);
    EXPECT_EQ(memIsChannelOn(e, 53, 5), 1);  // override follows the own switch
    E(53)->SetValue(5, 0, 0, 0, 0);
    EXPECT_EQ(memIsChannelOn(e, 53, 5), 0);
    E(70)->SetValue(6, 4, 1, 0, 0);
    EXPECT_EQ(memIsChannelOn(e, 53, 6), 1);
    E(126)->SetValue(4, 0, 1, 0, 0);
    EXPECT_EQ(memIsChannelOn(e, 53, 6), 0);  // DCA 4 muted

    struct MuteAll : ISoloState {
        bool IsChannelMuted(uint32_t kind, uint32_t ch) override { return kind == 0 && ch == 7; }
    } solo;
    memory->SetSoloState(&solo);
    EXPECT_EQ(memIsChannelOn(e, 53, 7), 0);
    memory->SetSoloState(nullptr);
}

TEST_F(RulesTest, PortAddressesAndHeadAmpMirror)
{
    CElement* const* e = memory->GetElements();
    MemAddress gain, phantom, hpfOn, hpfFreq;
    EXPECT_EQ(memResolvePortAddresses(e, 65, &gain, &phantom, &hpfOn, &hpfFreq, nullptr, nullptr), 1);
    EXPECT_EQ(gain.element, 46);
    EXPECT_EQ(gain.parameter, 1);
    EXPECT_EQ(gain.channel, 0);
    EXPECT_EQ(phantom.parameter, 0);
    EXPECT_FALSE(hpfOn.Complete());
    EXPECT_FALSE(hpfFreq.Complete());
    MemAddress g2;
    EXPECT_EQ(memResolvePortAddresses(e, 194, &g2, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(g2.channel, 9);
    EXPECT_EQ(memResolvePortAddresses(e, 73, &g2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(memResolvePortAddresses(e, 80, &g2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);  // no unit slot

    // Input 0 on port 66 (head 1), input 1 on an unresolved port.
    E(148)->SetValue(0, 0, 66, 0, 0);
    E(148)->SetValue(1, 0, 250, 0, 0);
    E(46)->SetValue(1, 1, 42, 0, 0);
    E(46)->SetValue(1, 0, 1, 0, 0);
    E(479)->SetValue(1, 1, -7, 0, 0);
    E(479)->SetValue(1, 4, 1, 0, 0);
    memRebuildInputHeadAmps(e, 0x2);
    EXPECT_EQ(E(479)->GetRawValue(0, 1), 42);
    EXPECT_EQ(E(479)->GetRawValue(0, 0), 1);
    EXPECT_EQ(E(479)->GetRawValue(0, 4), 1);
    EXPECT_EQ(E(479)->GetRawValue(1, 1), -7);  // kept
    EXPECT_EQ(E(479)->GetRawValue(1, 4), 0);
}

bool LookupDevice(const char* name, DeviceAttributes* out)
{
    if (std::strcmp(name, "SB16    ") == 0) {
        *out = {true, true, 12, true};
        return true;
    }
    if (std::strcmp(name, "WB2     ") == 0) {
        *out = {true, false, 255, false};
        return true;
    }
    return false;
}

TEST_F(RulesTest, NetworkPortsResolveThroughTheDeviceLists)
{
    MemModelExtras x = memory->ModelExtras();
    x.lookupDevice = &LookupDevice;
    memory->SetModelExtras(x);
    auto setDevice = [&](uint32_t element, uint32_t ch, uint32_t id, const char* name) {
        E(element)->SetValue(ch, 0, int32_t(id), 0, 0);
        E(element)->SetValue(ch, 1, int32_t(LoadBE32(reinterpret_cast<const uint8_t*>(name))), 0, 0);
        E(element)->SetValue(ch, 2, int32_t(LoadBE32(reinterpret_cast<const uint8_t*>(name) + 4)), 0, 0);
    };
    setDevice(217, 0, 3, "XX      ");
    setDevice(217, 1, 7, "SB16    ");
    CElement* const* e = memory->GetElements();
    MemAddress gain, phantom, hpfOn, hpfFreq, compOn, compGain;
    auto resolve = [&](uint32_t port) {
        gain = phantom = hpfOn = hpfFreq = compOn = compGain = MemAddress{};
        return memResolvePortAddresses(e, port, &gain, &phantom, &hpfOn, &hpfFreq, &compOn, &compGain);
    };
    E(218)->SetValue(0, 2, (7 << 8) | 10, 0, 0);  // port 3: device 7, input 10
    ASSERT_EQ(resolve(3), 1);
    EXPECT_EQ(gain.element, 178);
    EXPECT_EQ(gain.channel, 10 / 8 + 4 * 1);
    EXPECT_EQ(gain.parameter, 4 + 2);
    EXPECT_EQ(compGain.parameter, 44 + 2);
    EXPECT_EQ(memResolvePortAddresses(e, 3, &gain, nullptr, nullptr, nullptr, nullptr, nullptr), 0);  // not asked
    E(218)->SetValue(0, 2, (7 << 8) | 12, 0, 0);
    EXPECT_EQ(resolve(3), 0);  // past the ports with a head amp
    E(218)->SetValue(0, 2, (3 << 8) | 1, 0, 0);
    EXPECT_EQ(resolve(3), 0);  // unknown device model
    EXPECT_EQ(resolve(4), 0);  // unpatched: device 255

    // A console used as an I/O unit: its own name comes from element 216 when listed there.
    setDevice(216, 1, 3, "WB2     ");
    E(218)->SetValue(0, 2, (3 << 8) | 20, 0, 0);
    EXPECT_EQ(resolve(3), 0);
    EXPECT_EQ(gain.channel, 0 + 4 * 0);
    EXPECT_EQ(gain.parameter, 4 + 4);
    E(789)->SetValue(20, 4, 1, 0, 0);
    EXPECT_EQ(resolve(3), 1);
    EXPECT_FALSE(compOn.Complete());
}

TEST(MemUtil, StoredValueCopiesAndFills)
{
    const uint8_t bits[3] = {0xFF, 0x01, 0xAA};
    uint8_t out[4] = {0, 0, 0x55, 0x55};
    memCopyStoredValues(out, bits, 9, kTypeBit);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(out[2], 0x55);  // 9 bits take 2 bytes
    const uint8_t words[4] = {0x12, 0x34, 0xFF, 0xFE};
    uint16_t host[2];
    memCopyStoredValues(host, words, 2, kTypeS16);
    EXPECT_EQ(host[0], 0x1234);
    EXPECT_EQ(int16_t(host[1]), -2);

    uint8_t a[7] = {1, 2, 3, 4, 5, 6, 7}, b[7] = {9, 9, 9, 9, 9, 9, 9};
    memSwapBytes(a, b, 7);
    EXPECT_EQ(a[6], 9);
    EXPECT_EQ(b[0], 1);
    uint8_t fill[7] = {};
    memFill16(fill, 5, 0x0102);
    EXPECT_EQ(fill[2], 0x01);
    EXPECT_EQ(fill[3], 0x02);
    EXPECT_EQ(fill[4], 0x00);  // the half slot stays
}

}  // namespace
}  // namespace vega::tq
