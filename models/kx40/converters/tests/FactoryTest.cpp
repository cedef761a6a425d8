// The KX40 to TQ factory: its tables, its name lookup, which names it makes
// trees for and how it answers for the names of the engine's KX40 tables.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>

#include "ConversionFakes.h"
#include "ConverterFactories.h"
#include "Converter.h"
#include "Kx40ConverterTables.h"
#include "Kx40Parameters.h"
#include "TQParameterConverterFactory.h"
#include "TreeIndex.h"
#include "utilities/Exceptions.h"
#include "utilities/ParamConverterBase.h"
#include "utilities/ParameterConverterFactory.h"

namespace {

using namespace kx40;

TEST(Kx40ToTqTables, NineteenTablesOfTheirSizes) {
    const std::size_t sizes[] = {1024, 241, 57, 45, 7, 6, 6, 2, 284, 169, 301, 214, 2, 4, 16, 121, 241, 214, 169};
    TQParameterConverterFactory factory;
    for (int n = 1; n <= 19; ++n)
        EXPECT_EQ(factory.Table(n).size(), sizes[n - 1]) << "table " << n;
}

TEST(Kx40ToTqTables, RowsOfTheRuleTablesAndTheirEnds) {
    struct Row {
        int table, key;
        int value;  // -999: no row
    };
    const Row rows[] = {
        {1, -32768, 0},     {1, -13800, 1},  {1, -13500, 2},     {1, -9600, 15},      {1, -9500, 16},
        {1, -7780, 34},     {1, -4000, 223}, {1, -3990, 224},    {1, -1995, 424},     {1, 1000, 1023},
        {1, -13650, -999},  {1, -32767, -999}, {2, 200, 4},      {2, 205, 4},         {2, 1000, 32},
        {2, 200000, 124},   {2, 201, -999},  {3, 10000, 0},      {3, 63000, -16},     {3, 100, 40},
        {3, 12000, -999},   {4, 10000, 0},   {4, 2400, 38},      {4, 2000, 39},       {4, 100, 44},
        {4, 2200, -999},    {8, 0, 1},       {8, 1, 0},          {13, 1, 2},          {14, 6, 0},
        {14, 24, 1},        {14, 9, -999},   {15, 10, 0},        {15, 255, 15},       {16, 100, 0},
        {16, 120, 1},       {16, 1500, 13},  {16, 1600, 14},     {16, 50000, 14},     {16, 65535, 15},
        {16, 405, -999},    {17, 200, 16},   {17, 205, 18},      {17, 200000, 496},   {18, 0, 0},
        {18, 8, 9},         {18, 213, 215},  {19, 0, 0},         {19, 84, 74},        {19, 85, 76},
        {19, 91, 82},       {19, 101, 92},   {19, 107, 98},      {19, 123, 114},      {19, 133, 124},
        {19, 155, 146},     {19, 168, 159},  {19, 169, -999},
    };
    TQParameterConverterFactory factory;
    for (const Row& r : rows) {
        const ValueTable& t = factory.Table(r.table);
        const auto it = t.find(r.key);
        EXPECT_EQ(it == t.end() ? -999 : it->second, r.value) << "table " << r.table << " key " << r.key;
    }
}

TEST(Kx40ToTqNames, NameTableRowsAndLookups) {
    std::set<std::string> kx40, tq;
    for (std::size_t i = 0; i < conv::kNameRowCount; ++i) {
        kx40.insert(conv::kNameRows[i].kx40);
        tq.insert(conv::kNameRows[i].tq);
        EXPECT_NE(FindParameterRow(conv::kNameRows[i].kx40), nullptr) << conv::kNameRows[i].kx40;
    }
    EXPECT_EQ(conv::kNameRowCount, 1282u);
    EXPECT_EQ(kx40.size(), 1280u);
    EXPECT_EQ(tq.size(), 891u);

    TQParameterConverterFactory factory;
    struct Case {
        const char* kx40;
        const char* tq;  // null: the base lookup's answer, none
    };
    const Case cases[] = {
        {"/SceneInfo/Playback:0/On", "kSceneFileLink/kLinkOn"},
        {"/SceneInfo/Playback:0/OffsetTime", "kSceneFileLink/kLinkDelay"},
        {"/Mixing/DCA/Fader/On", "kDCAMute"},
        {"/Mixing/GEQRack2/Type:0/2-8", "kRackMount/kRackMountType/2-8"},
        {"/Mixing/InputChannel/PEQ:0/Bank:1/Band:3/Bypass", "kSceneInputEQ/kBypass4"},
        {"/Mixing/Stereo/PEQ:0/Bank:0/Band:6/Q", "kStereoEQ/kEQ3Q"},
        {"/CoralRack/CoralRack2/PlugIn:0/LR:1/Parameter:63/Value:0/PR", "kCoralEffect/kCoralEffParamR64"},
        {"/Mixing/InputChannel/Signal/Relation/ToMixPan22", "kInputToMixPan/kMix2324Pan"},
        {"/scenEInfo/Playback:0/On", nullptr},
        {"/SceneInfo/Playback:0/On/", nullptr},
        {"/Mixing/InputChannel/PEQ/Select", nullptr},
    };
    for (const Case& c : cases) {
        for (bool library : {false, true}) {
            const std::optional<std::string> found = factory.LookupParameterMapping(c.kx40, library);
            if (c.tq)
                EXPECT_EQ(found, std::optional<std::string>(c.tq)) << c.kx40;
            else
                EXPECT_EQ(found, std::nullopt) << c.kx40;
        }
    }
    std::string target = "kFoo";
    EXPECT_FALSE(factory.RemapDestParam("/Mixing/DCA/Fader/On", target, nullptr));
    EXPECT_EQ(target, "kFoo");
}

// The trees by block, as the factory tests them: every name once.
TEST(Kx40ToTqTrees, NamesAndGroupsByBlock) {
    std::map<conv::Block, std::pair<int, int>> counts;  // names, groups
    std::set<std::string> names;
    for (const conv::TreeIndex::Group& g : conv::Trees().Groups()) {
        counts[g.block].second += 1;
        counts[g.block].first += static_cast<int>(g.names.size());
        for (const std::string& n : g.names)
            EXPECT_TRUE(names.insert(n).second) << n;
    }
    using B = conv::Block;
    EXPECT_EQ(counts, (std::map<B, std::pair<int, int>>{{B::MuteSafe, {1, 1}},
                                                         {B::CoralRack, {87, 60}},
                                                         {B::Routing, {96, 14}},
                                                         {B::InputDynamics, {114, 114}},
                                                         {B::OutputDynamics, {126, 126}},
                                                         {B::FilterAndEq, {206, 102}},
                                                         {B::GeqRack, {135, 17}},
                                                         {B::Mended, {10, 9}}}));
    int ids = 0, groups = 0;
    for (const auto& [block, c] : counts)
        if (block != B::Mended) {
            ids += c.first;
            groups += c.second;
        }
    EXPECT_EQ(ids, 765);
    EXPECT_EQ(groups, 434);
    // Every tree name is a KX40 parameter with a TQ name, but the expander
    // knees of the second input dynamics, which the KX40 table lacks.
    std::set<std::string> without;
    for (const std::string& n : names)
        if (!FindParameterRow(n) || !TqNameOf(n))
            without.insert(n);
    EXPECT_EQ(without, (std::set<std::string>{"/Mixing/InputChannel/Dynamics:1/Bank:0/Expander/Knee",
                                               "/Mixing/InputChannel/Dynamics:1/Bank:1/Expander/Knee"}));
}

// The factory over the engine's labels of a KX40 source: the Coral rack
// labels are the model's own names; a name with neither a TQ name nor a tree
// is not converted, since its TQ name would be its KX40 path.
TEST(Kx40ToTqTrees, EngineLabelsOfAKx40Source) {
    TQParameterConverterFactory factory;
    std::vector<std::string> refused;
    for (const char* label : Converter::KX40SourceConversionLabels) {
        EXPECT_NE(FindParameterRow(label), nullptr) << label;
        if (!factory.CanConvertParameter(label, nullptr))
            refused.push_back(label);
    }
    EXPECT_EQ(std::size(Converter::KX40SourceConversionLabels), 1297u);
    ASSERT_EQ(refused.size(), 29u);
    std::map<std::string, int> kinds;
    for (const std::string& label : refused) {
        if (label.ends_with("/Select"))
            ++kinds["selectors"];
        else if (label.find("/Pan") != std::string::npos && label.find("ToMatrix:") != std::string::npos)
            ++kinds["odd matrix pans"];
        else
            ++kinds[label];
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"selectors", 9},
                                                 {"odd matrix pans", 16},
                                                 {"/Mixing/InputChannel/Signal/Relation", 1},
                                                 {"/Mixing/Mix/ToStereo/PanType", 1},
                                                 {"/SceneInfo/Playback:0/SongFilePath", 1},
                                                 {"/CoralRack/CoralRack2/PlugIn:0/SlotSize", 1}}));
    for (const std::string& label : refused)
        if (label.find("ToMatrix:") != std::string::npos)
            EXPECT_EQ((label[label.find("ToMatrix:") + 9] - '0') % 2, 1) << label;
    EXPECT_TRUE(factory.CanConvertParameter("/Mixing/InputChannel/Dynamics:1/Bank:0/Expander/Knee", nullptr))
        << "a name with a tree";
}

TEST(Kx40ToTqTrees, ConvertersAreBuiltAnewForTheNamesWithTrees) {
    kx40_test::FakeKx40 kx40;
    kx40_test::RecordingTq tq;
    TQParameterConverterFactory factory;
    const std::string fader = "/Mixing/InputChannel/Fader/Level";
    std::unique_ptr<IParameterConverter> a(factory.CreateConverter(fader, "kInputFader/kFader", &kx40, &tq, false));
    std::unique_ptr<IParameterConverter> b(factory.CreateConverter(fader, "kInputFader/kFader", &kx40, &tq, false));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->Name(), "CopyPasteWithTableConverter");
    EXPECT_EQ(factory.CreateConverter("/Mixing/InputChannel/Fader/On", "kInputOn/kChannelOn", &kx40, &tq, false),
              nullptr)
        << "a name without a tree takes the framework's answer";
    // The tree's judgements make their parameters on the source model,
    // which does not know this one.
    try {
        delete factory.CreateConverter("/Mixing/InputChannel/Dynamics:1/Bank:1/Expander/Knee", "kInputDynamics2/kDynaKnee",
                                       &kx40, &tq, false);
        ADD_FAILURE() << "no exception";
    } catch (ParameterNotFoundException* raw) {
        std::unique_ptr<ParameterNotFoundException> e(raw);
        EXPECT_EQ(e->mixer(), "KX40");
    }
    // A tree writes its side value to a TQ name the target must know.
    std::unique_ptr<IParameterConverter> rack(
        factory.CreateConverter("/Mixing/GEQRack2/Type:0", "kRackMount/kRackMountType/0", &kx40, &tq, false));
    EXPECT_NE(DescribeConverter(rack.get()).find("kGEQ/kGEQType"), std::string::npos);
}

TEST(Kx40ToTqTrees, OnlyAModelCalledTqGetsAFactory) {
    EXPECT_NE(MakeConverterFactory("TQ"), nullptr);
    for (const char* other : {"TQ ", "tq", "KX3B", "KX40", ""})
        EXPECT_EQ(MakeConverterFactory(other), nullptr) << other;
}

// One name at one channel, as the engine converts it: the value written to
// the converter's target (none when it wrote nothing) and whether the value
// was refused.
struct Converted {
    std::optional<int> value;
    bool refused = false;
};

Converted ConvertAt(TQParameterConverterFactory& factory, kx40_test::FakeKx40& kx40, kx40_test::RecordingTq& tq,
                    const std::string& name, int index) {
    std::unique_ptr<IParameterConverter> c(
        GetConverterFromFactory(&factory, name, &kx40, &tq, nullptr, false));
    std::vector<int> dependencies;
    for (IParameter* d : c->GetDependentParameters())
        dependencies.push_back(d->GetMixer()->GetValue(d, index, d->SubIndexStart()));
    const int value = kx40.GetValue(c->GetSourceParameter(), index, 0);
    if (!c->CanConvert(value, dependencies))
        return {};
    ConversionContext context{index, 0, index, c->GetTargetParameter()->SubIndexStart(), true};
    const int converted = c->Convert(value, dependencies, context);
    if (context.writeValue)
        tq.SetValue(c->GetTargetParameter(), index, converted, context.targetSubIndex);
    return {context.writeValue ? std::optional<int>(converted) : std::nullopt, context.refused};
}

// Plain copies of the name table that would hand the TQ values it cannot
// hold: a pair's 128, a mix's channel id in a 3-bit field, a plug-in number
// where the TQ keeps the plug-in's name.
TEST(Kx40ToTqTrees, MendedCopiesCarryWhatTheTqHolds) {
    TQParameterConverterFactory factory;
    kx40_test::FakeKx40 kx40;
    kx40_test::RecordingTq tq;
    const std::string pair = "/Mixing/Mix/Signal/Relation";
    struct PairCase {
        int channel, relation;
        std::optional<int> written;
    };
    for (const PairCase& c : {PairCase{4, 128, 1}, PairCase{5, 1, 1}, PairCase{6, 0, 0}, PairCase{7, 7, std::nullopt}}) {
        kx40.values[kx40_test::AddressOf(pair, c.channel)] = c.relation;
        EXPECT_EQ(ConvertAt(factory, kx40, tq, pair, c.channel).value, c.written) << c.relation;
    }

    const std::string bus = "/Mixing/Surround/BusAssign:2/Assign:0";
    struct BusCase {
        int channelId;
        int packed;  // the TQ value after the write: fields 0 to 5 were 0, 1, 2, 3, 4, 5
        bool refused;
    };
    const BusCase buses[] = {
        {0x02000007, 181896 + (7 - 2) * 64, false},  // mix 8 into field 2
        {0, 181896, false},                          // no bus assigned: the TQ keeps its own
        {0x02000009, 181896, true},                  // mix 10: no room in 3 bits
        {0x01000002, 181896, true},                  // an input channel
    };
    for (const BusCase& c : buses) {
        tq.values[{813, 0, 0}] = 181896;
        kx40.values[kx40_test::AddressOf(bus, 0)] = c.channelId;
        EXPECT_EQ(ConvertAt(factory, kx40, tq, bus, 0).refused, c.refused) << c.channelId;
        EXPECT_EQ((tq.values[{813, 0, 0}]), c.packed) << c.channelId;
    }
    // One bus's write carries every bus: two buses that swap their mixes are
    // never written one after the other through a value holding one mix
    // twice, which the TQ refuses.
    tq.values[{813, 0, 0}] = 181896;
    kx40.values[kx40_test::AddressOf("/Mixing/Surround/BusAssign:0/Assign:0", 0)] = 0x02000001;
    kx40.values[kx40_test::AddressOf("/Mixing/Surround/BusAssign:1/Assign:0", 0)] = 0x02000000;
    kx40.values[kx40_test::AddressOf(bus, 0)] = 0x02000002;
    EXPECT_FALSE(ConvertAt(factory, kx40, tq, "/Mixing/Surround/BusAssign:0/Assign:0", 0).refused);
    EXPECT_EQ((tq.values[{813, 0, 0}]), 1 | 0 << 3 | 2 << 6 | 3 << 9 | 4 << 12 | 5 << 15);

    const std::string coral = "/CoralRack/CoralRack2/PlugIn:0/PluginName/PR";
    kx40.values[kx40_test::AddressOf(coral, 13)] = 1;  // Q58 St
    EXPECT_EQ(ConvertAt(factory, kx40, tq, coral, 13).value, std::nullopt) << "written word by word";
    const int words[] = {0x51353820, 0x53740000, 0, 0};  // "Q58 " "St"
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ((tq.values[{705, 13, w}]), words[w]) << w;
    kx40.values[kx40_test::AddressOf(coral, 14)] = 18;  // no Coral plug-in has it
    EXPECT_TRUE(ConvertAt(factory, kx40, tq, coral, 14).refused);
}

}  // namespace
