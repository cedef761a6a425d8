// A partial TQ element table: only the elements the rule tests touch, in the
// shapes the console's description gives them, wired to the rule library's
// procedure tables by the library's own bindings (related row per element,
// write constraint and get proc per parameter).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "../../tests/fixture_common.h"
#include <cstdlib>
#include <cstring>

#include "CollectionBase.h"
#include "ModelTableBuilder.h"
#include "TqRules.h"
#include "TqRulesWiring.h"
#include "TqSoloCue.h"

namespace vega::tq::test {

struct Shape {
    uint32_t area;
    uint16_t channels;
    std::vector<ParamInfo> params;
};

inline std::vector<ParamInfo> Repeat(const ParamInfo& p, uint32_t n) { return std::vector<ParamInfo>(n, p); }
inline ParamInfo U8(int32_t mn, int32_t mx, int32_t def = 0) { return vega::test::Info(kTypeU8, mn, mx, def); }
inline ParamInfo U16(int32_t mn, int32_t mx, int32_t def = 0) { return vega::test::Info(kTypeU16, mn, mx, def); }
inline ParamInfo S16(int32_t mn, int32_t mx, int32_t def = 0) { return vega::test::Info(kTypeS16, mn, mx, def); }
inline ParamInfo U32(int32_t def = 0) { return vega::test::Info(kTypeU32, 0, int32_t(0xFFFFFFFFu), def); }
inline ParamInfo Bit(int32_t def = 0) { return vega::test::Info(kTypeBit, 0, 1, def); }
inline ParamInfo Event(ParamInfo p, uint8_t event)
{
    p.eventIndex = event;
    return p;
}

// The elements of the tests, with the channel counts and parameter counts of the console.
inline std::map<uint32_t, Shape> PartialTqTable()
{
    std::map<uint32_t, Shape> t;
    const ParamInfo flag = U8(0, 1), byte = U8(0, 255), fader = U16(0, 1023), word = U32();
    auto mixP = [](ParamInfo p) { return Event(p, 2); };
    auto mtxP = [](ParamInfo p) { return Event(p, 3); };
    auto stP = [](ParamInfo p) { return Event(p, 4); };
    t[2] = {kAreaCurrent, 3, {U8(0, 99)}};
    t[3] = {kAreaCurrent, 1, Repeat(byte, 4)};
    t[4] = {kAreaCurrent, 1, {flag}};
    t[6] = {kAreaCurrent, 96, {flag, word}};
    t[7] = {kAreaCurrent, 24, {mixP(flag), mixP(word)}};
    t[22] = {kAreaCurrent, 60, {word, word}};
    t[23] = {kAreaCurrent, 60, {flag}};
    t[37] = {kAreaCurrent, 8, {flag, S16(-961, 100)}};
    t[38] = {kAreaCurrent, 24, Repeat(mixP(flag), 2)};
    t[39] = {kAreaCurrent, 24, {mixP(U8(0, 3))}};
    t[40] = {kAreaCurrent, 24, {mixP(flag)}};
    t[41] = {kAreaCurrent, 8, {mtxP(flag)}};
    t[43] = {kAreaCurrent, 8, {mtxP(flag)}};
    t[44] = {kAreaCurrent, 96, {flag}};
    t[48] = {kAreaCurrent, 96, Repeat(flag, 2)};
    t[53] = {kAreaCurrent, 96, {Bit(1)}};
    t[54] = {kAreaCurrent, 96, {U8(0, 3), S16(-63, 63)}};
    t[55] = {kAreaCurrent, 96, {fader}};
    t[56] = {kAreaCurrent, 96, {flag, flag, U16(0, 1000)}};
    t[58] = {kAreaCurrent, 96, {S16(-960, 240), S16(-960, 240)}};
    t[66] = {kAreaCurrent, 96, {flag, byte}};
    t[67] = {kAreaCurrent, 96, Repeat(S16(-180, 180), 23)};
    t[70] = {kAreaCurrent, 96, Repeat(flag, 16)};
    t[73] = {kAreaCurrent, 96, Repeat(U16(0, 1023), 75)};
    t[74] = {kAreaCurrent, 96, Repeat(S16(-63, 63), 12)};
    t[75] = {kAreaCurrent, 96, Repeat(U16(0, 1023), 27)};
    t[79] = {kAreaCurrent, 24, Repeat(mixP(flag), 2)};
    t[82] = {kAreaCurrent, 24, {mixP(Bit(1))}};
    t[83] = {kAreaCurrent, 24, {mixP(S16(-63, 63))}};
    t[84] = {kAreaCurrent, 24, {mixP(fader)}};
    t[85] = {kAreaCurrent, 24, {mixP(flag), mixP(S16(-960, 240))}};
    t[90] = {kAreaCurrent, 24, Repeat(mixP(S16(-180, 180)), 23)};
    t[91] = {kAreaCurrent, 24, Repeat(mixP(U16(0, 1023)), 27)};
    t[96] = {kAreaCurrent, 24, Repeat(mixP(flag), 16)};
    t[101] = {kAreaCurrent, 8, {mtxP(fader)}};
    t[107] = {kAreaCurrent, 8, Repeat(mtxP(S16(-180, 180)), 23)};
    t[109] = {kAreaCurrent, 8, Repeat(mtxP(flag), 16)};
    t[100] = {kAreaCurrent, 8, {mtxP(S16(-63, 63))}};
    t[110] = {kAreaCurrent, 3, {stP(flag)}};
    t[114] = {kAreaCurrent, 3, {stP(S16(-63, 63))}};
    t[116] = {kAreaCurrent, 3, {stP(flag), stP(S16(-960, 240))}};
    t[121] = {kAreaCurrent, 3, Repeat(stP(S16(-180, 180)), 23)};
    t[125] = {kAreaCurrent, 3, Repeat(stP(flag), 16)};
    t[129] = {kAreaStatus, 16, {byte, byte}};
    t[132] = {kAreaCurrent, 19, {U8(0, 6)}};
    t[134] = {kAreaCurrent, 19, [&] {
                  std::vector<ParamInfo> g = {U8(0, 1), U8(0, 19), U8(0, 2), flag, flag, flag, flag, U8(0, 15, 15),
                                              U8(0, 15, 15)};
                  for (int i = 0; i < 62; ++i) g.push_back(S16(-150, 150));
                  return g;
              }()};
    {
        std::vector<ParamInfo> fx = Repeat(vega::test::Info(kTypeS32, 0, 100000, 0), 43);
        fx[10] = U8(0, 67);
        t[136] = {kAreaCurrent, 8, fx};
    }
    t[139] = {kAreaCurrent, 88, {fader}};
    t[140] = {kAreaCurrent, 24, {fader}};
    t[141] = {kAreaCurrent, 8, {fader}};
    t[143] = {kAreaCurrent, 88, {U8(0, 59)}};
    t[148] = {kAreaCurrent, 96, {U16(0, 300)}};
    t[149] = {kAreaCurrent, 96, {U16(0, 600)}};
    t[150] = {kAreaCurrent, 24, {U16(0, 600)}};
    t[162] = {kAreaCurrent, 19, Repeat(U16(0, 600), 2)};
    t[173] = {kAreaSetup, 6, Repeat(flag, 5)};
    t[180] = {kAreaSetup, 54, {byte}};
    t[264] = {kAreaCurrent, 1, Repeat(byte, 16)};
    t[265] = {kAreaCurrent, 100, {flag}};
    t[266] = {kAreaCurrent, 28, {flag}};
    t[267] = {kAreaCurrent, 12, {flag}};
    t[302] = {kAreaCurrent, 1, Repeat(byte, 10)};
    t[314] = {kAreaSetup, 96, {flag, word}};
    t[338] = {kAreaSetup, 1, Repeat(byte, 14)};
    t[355] = {kAreaSetup, 68, {flag}};
    t[359] = {kAreaSetup, 9, Repeat(byte, 16)};
    t[385] = {kAreaCurrent, 38, {flag}};
    t[393] = {kAreaSystem, 96, {flag}};
    t[403] = {kAreaSetup, 81, Repeat(word, 4)};
    t[415] = {kAreaStatus, 30, Repeat(U16(0, 1000), 13)};
    t[446] = {kAreaSystem, 1, {U8(0, 7)}};
    t[448] = {kAreaSystem, 96, Repeat(word, 3)};
    t[466] = {kAreaSystem, 1, Repeat(word, 2)};
    t[479] = {kAreaCurrent, 96, {flag, S16(-60, 72), byte, flag, flag, flag, flag, S16(-60, 72)}};
    t[480] = {kAreaCurrent, 96, {fader}};
    t[486] = {kAreaStatus, 96, {flag}};
    t[487] = {kAreaStatus, 24, {flag}};
    t[490] = {kAreaStatus, 256, {byte}};
    t[494] = {kAreaStatus, 9, {flag}};
    t[496] = {kAreaSystem, 1, Repeat(word, 2)};
    t[504] = {kAreaSetup, 1, {byte}};
    t[759] = {kAreaCurrent, 32, Repeat(flag, 3)};
    t[810] = {kAreaCurrent, 35, {U8(0, 18)}};
    t[811] = {kAreaCurrent, 18, {word, word}};
    t[813] = {kAreaCurrent, 1, {vega::test::Info(kTypeU32, 0, 0x3FFFF, 0x2C688)}};
    t[884] = {kAreaSystem, 1, Repeat(word, 5)};
    t[886] = {kAreaStatus, 16, {flag}};
    t[218] = {kAreaSetup, 1, Repeat(U16(0, 0xFFFF, 0xFFFF), 64)};
    return t;
}

// With TQ_RULES_TABLE=model the same cases run on the reconstructed TQ
// model table with the rule library wired into it.
inline bool OnModelTable()
{
    const char* v = std::getenv("TQ_RULES_TABLE");
    return v && std::strcmp(v, "model") == 0;
}

// Where an element of the memory holds less than the shape a test table
// gives it (empty when it holds at least as much): no storage, fewer
// channels or parameters, or parameters whose storage cannot hold the test
// table's range.
inline std::string ShapeDifference(CMixerMemory& memory, uint32_t id, const Shape& shape)
{
    CElement* e = memory.GetElement(id);
    const bool stored = e && e->HasStorage();
    if (shape.area == kAreaNone) return {};
    if (!stored) return "no storage";
    if (e->GetChannelCount() < shape.channels) return "channels " + std::to_string(e->GetChannelCount());
    if (e->GetParamCount() < shape.params.size()) return "parameters " + std::to_string(e->GetParamCount());
    // A parameter differs when it cannot hold the values the test table allows.
    std::string narrow;
    for (uint32_t p = 0; p < shape.params.size(); ++p) {
        const ParamInfo& want = shape.params[p];
        const bool wantWord = (want.valueType & 0x7F) == 4, word = (e->GetValueType(p) & 0x7F) == 4;
        if (wantWord ? !word : !word && (want.minimum < e->GetStaticMin(p) || want.maximum > e->GetStaticMax(p)))
            narrow += " " + std::to_string(p);
    }
    return narrow.empty() ? std::string() : "parameters" + narrow + " hold less";
}

// The elements of a test table that the memory shapes otherwise, with how.
inline std::map<uint32_t, std::string> ShapeDifferences(CMixerMemory& memory, const std::map<uint32_t, Shape>& table)
{
    std::map<uint32_t, std::string> out;
    for (const auto& [id, shape] : table)
        if (std::string why = ShapeDifference(memory, id, shape); !why.empty()) out[id] = why;
    return out;
}

// On the model table, an element may hold less than a test table gives it
// only where the stored scene record fixes its shape (the scene's elements
// are the ones in the current area); the rules cope with those shapes.
inline void ExpectOnlySceneElementsHoldLess(CMixerMemory& memory, const std::map<uint32_t, Shape>& table)
{
    for (const auto& [id, why] : ShapeDifferences(memory, table)) {
        CElement* e = memory.GetElement(id);
        EXPECT_TRUE(e && e->GetArea() == kAreaCurrent) << "element " << id << ": " << why;
    }
}

// Libraries that hold nothing (the memory only calls them).
class NullLibrary final : public IMemLibrary {
public:
    void Init(CMixerMemory*, const RecordTypeDesc*, uint16_t) override {}
    MemStatus LoadInitialData(uint32_t, uint32_t, uint32_t) override { return kMemOk; }
    void SetRecallExcludedPlanes(uint32_t) override {}
    void InitLibrary(CMixerMemory*, const LibraryDescHead* desc, uint16_t) override { last_ = desc->lastEntry; }
    void InitLibraryShared(CMixerMemory*, const LibraryDescHead* desc, uint16_t, IMemLibrary*) override
    {
        last_ = desc->lastEntry;
    }
    MemStatus InitOrderTable() override { return kMemOk; }
    uint16_t ClearUserEntries() override { return 0; }
    uint16_t ResetHasData() override { return 0; }
    void RecheckHasData(uint32_t) override {}
    uint16_t GetFirstEntry() const override { return 0; }
    uint16_t GetLastEntry() const override { return last_; }
    uint32_t GetUndoCapabilities() const override { return 0; }
    MemStatus GetEntryValueAt(uint32_t, uint32_t, uint32_t, uint32_t, int32_t*) override { return kMemNoData; }
    MemStatus GetEntryRecordPointer(uint32_t, uint8_t**) override { return kMemNoData; }

private:
    uint16_t last_ = 0;
};

class NullLibraryFactory : public CMemAPIFactory {
public:
    IMemLibrary* CreateLibrary(CMixerMemory*, uint32_t, IMemLibrary*) override { return new NullLibrary; }
    IMemCollection* CreateCollection(CMixerMemory* memory) override { return new CCollectionBase(memory); }
};

// A memory over the partial table (or the model table) with the rule library plugged in.
class RulesMemory {
public:
    explicit RulesMemory(std::map<uint32_t, Shape> shapes = PartialTqTable(), uint32_t model = 0,
                         CMemAPIFactory* factory = nullptr)
    {
        if (OnModelTable()) {
            BuildOnModelTable(model, factory);
            return;
        }
        const uint32_t last = shapes.rbegin()->first;
        for (uint32_t id = 0; id <= last; ++id) {
            auto it = shapes.find(id);
            if (it == shapes.end()) {
                builder_.AddElement(kAreaNone, 0, 1, {});
                continue;
            }
            std::vector<MemModelTableBuilder::Param> params;
            for (uint32_t p = 0; p < it->second.params.size(); ++p) {
                ParamInfo info = it->second.params[p];
                if (!info.exceptionProc) info.exceptionProc = ExceptionProcOf(id, p);
                if (!info.getProc) info.getProc = GetProcOf(id, p);
                params.push_back({builder_.AddParamInfo(info), 0});
            }
            builder_.AddElement(it->second.area, 0x1FFF, it->second.channels, params, 1, RelatedRowOf(id));
        }
        if (factory) builder_.AddLibrary({300, 0, 0, 0}, {});
        table_ = builder_.Build();
        InstallProcTables(table_);
        MemAreaSizes sizes = vega::test::GenerousSizes();
        for (uint32_t code : {kAreaCurrent, kAreaPointers, kAreaPlanesA, kAreaPlanesB, kAreaElementTable, kAreaSetup,
                              kAreaSystem, kAreaStatus})
            sizes[code] = 1 << 18;
        areas_ = std::make_unique<MemAreaStorage>(sizes);
        memory_ = std::make_unique<CMixerMemory>(0);
        memory_->ConsoleModel().SelectModel(model);
        memory_->SetModelExtras(TqModelExtras());
        binding_ = std::make_unique<TqRuleBinding>(*memory_);
        const int32_t init = memory_->Init(table_, areas_->set, 1, nullptr, factory);
        EXPECT_EQ(init, 0) << memory_->GetInitError();
        memory_->GetElement(0)->SetScaleTable(kFaderLevels, kFaderLevelCount);
    }
    CMixerMemory& M() { return *memory_; }
    CElement* E(uint32_t id) { return memory_->GetElement(id); }
    CElement* const* Elements() { return memory_->GetElements(); }
    TqRuleState& State() { return binding_->State(); }
    int32_t Raw(uint32_t id, uint32_t ch, uint32_t p) { return E(id)->GetRawValue(ch, p); }
    int32_t Get(uint32_t id, uint32_t ch, uint32_t p) { return E(id)->GetValue(ch, p, false); }
    MemStatus Set(uint32_t id, uint32_t ch, uint32_t p, int32_t v) { return E(id)->SetValueAndMark(ch, p, v, kAllPlanes, 0); }
    // A value clamped into what the parameter holds (a test value that fits either table).
    int32_t Fit(uint32_t id, uint32_t p, int32_t v)
    {
        return std::clamp(v, E(id)->GetStaticMin(p), E(id)->GetStaticMax(p));
    }
    // A raw store without any rule (arranging a case).
    void Put(uint32_t id, uint32_t ch, uint32_t p, int32_t v) { E(id)->WriteRawValue(ch, p, v, 0); }

private:
    void BuildOnModelTable(uint32_t model, CMemAPIFactory* factory)
    {
        modelTable_ = std::make_unique<CTqModelTable>();
        WireRules(*modelTable_);
        areas_ = std::make_unique<MemAreaStorage>(tqAreaSizes());
        memory_ = std::make_unique<CMixerMemory>(0);
        memory_->ConsoleModel().SelectModel(model);
        memory_->SetModelExtras(TqModelExtras());
        binding_ = std::make_unique<TqRuleBinding>(*memory_);
        NullLibraryFactory fallback;
        const int32_t init = memory_->Init(modelTable_->Table(), areas_->set, 1, nullptr, factory ? factory : &fallback);
        EXPECT_EQ(init, 0) << memory_->GetInitError();
        memory_->GetElement(0)->SetScaleTable(kFaderLevels, kFaderLevelCount);
    }

    std::unique_ptr<CTqModelTable> modelTable_;
    MemModelTableBuilder builder_;
    MemModelTable table_;
    std::unique_ptr<MemAreaStorage> areas_;
    std::unique_ptr<CMixerMemory> memory_;
    std::unique_ptr<TqRuleBinding> binding_;
};

}  // namespace vega::tq::test
