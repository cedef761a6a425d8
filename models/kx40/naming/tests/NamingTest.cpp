// The KX40 parameter table, its lookups and address rules, and the
// value-text lists.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "Kx40EnumTexts.h"
#include "Kx40Parameters.h"
#include "mixport/IParameter.h"
#include "mixport_test/NullMixer.h"
#include "utilities/Exceptions.h"

namespace {

using namespace kx40;

bool Has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

TEST(Kx40ParameterTable, HoldsEveryNameOnceInItsGroups) {
    std::set<std::string> names;
    std::map<std::string, int> groups;
    for (const ParameterRow& row : ParameterRows()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_LE(row.firstIndex, row.lastIndex) << row.name;
        const std::string n = row.name;
        if (n.rfind("/CoralRack", 0) == 0)
            ++groups["coral"];
        else if (Has(n, "/GEQRack2") || Has(n, "/TollandAutomixer"))
            ++groups["geq"];
        else if (Has(n, "/Dynamics:"))
            ++groups["dynamics"];
        else if (Has(n, "/PEQ") || Has(n, "/HPF") || Has(n, "/LPF"))
            ++groups["eq"];
        else
            ++groups["routing"];
    }
    EXPECT_EQ(names.size(), 1432u);
    EXPECT_EQ(groups, (std::map<std::string, int>{
                          {"coral", 226}, {"dynamics", 245}, {"eq", 256}, {"geq", 264}, {"routing", 441}}));
}

TEST(Kx40ParameterTable, RowsCarryTheirIdsAndRanges) {
    struct Case {
        const char* name;
        int id, first, last, sub;
    };
    const Case cases[] = {
        {"/Mixing/Mix/BusType", 39, 0, 23, 0},
        {"/Mixing/Stereo/Mono:0", 0, 0, 2, 0},
        {"/Mixing/InputChannel/Signal:0/Relation:0", 0, 72, 87, 0},
        {"/Mixing/InputChannel/ToMix:22/Pan", 74, 0, 87, 11},
        {"/Mixing/InputChannel/ToMatrix:7/Pan/72-87", 76, 72, 87, 3},
        {"/Mixing/Stereo/ToMatrix:5/Pan", 123, 0, 1, 2},
        {"/Mixing/InputChannel/ToMix:23/Level", 73, 0, 87, 74},
        {"/Mixing/Mix/DCA:0/Assign:15", 96, 0, 23, 15},
        {"/Mixing/InputChannel/Signal/StereoInputType/7", 808, 86, 86, 0},
        {"/Mixing/InputChannel/PEQ:0/Bank:1/Band:3/Gain", 67, 0, 87, 22},
        {"/Mixing/Mix/PEQ:0/Bank:0/Band:7/Bypass", 863, 0, 23, 6},
        {"/Mixing/Stereo/PEQ:0/Bank:1/HighShelving/Q", 865, 0, 2, 1},
        // The stereo filters' frequencies carry the matrix EQ's id, as the
        // console's table has them: only id 172 is tested by number.
        {"/Mixing/Stereo/HPF:1/Frequency", 107, 0, 2, 9},
        {"/Mixing/Stereo/LPF/Frequency", 107, 0, 2, 21},
        {"/Mixing/GEQRack2/GEQLink/9", 134, 8, 8, 1},
        {"/Mixing/GEQRack2/Type:0/2-8", 134, 1, 7, 0},
        {"/Mixing/GEQRack2/AB:1/NotchFilter:2/Q/0-31", 809, 0, 31, 49},
        {"/CoralRack/CoralRack2/PlugIn:0/LR:0/Parameter:6/Value:0/6", 136, 0, 7, 17},
        {"/CoralRack/CoralRack2/PlugIn:0/LR:1/Parameter:63/Value:0/PR", 705, 12, 19, 133},
        {"/CoralRack/CoralRack2/PlugIn:0/LR:1/Parameter:0/Value:0/PR/Q58", 705, 12, 19, 70},
        {"/SceneInfo/Playback:0/SongFilePath", 32, 0, 0, 2},
    };
    auto model = std::make_unique<mixport_test::NullMixer>("KX40");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IParameter> p(CreateParameter(model.get(), c.name));
        EXPECT_EQ(p->GetId(), c.id);
        EXPECT_EQ(p->GetStart(), c.first);
        EXPECT_EQ(p->GetEnd(), c.last);
        EXPECT_EQ(p->SubIndexStart(), c.sub);
        EXPECT_EQ(p->SubIndexEnd(), c.sub);
        EXPECT_EQ(p->GetIdString(), c.name);
        EXPECT_EQ(ParameterIdStringToMixerId(c.name), c.id);
    }
    std::unique_ptr<IParameter> label(CreateParameter(model.get(), "/Mixing/Stereo/Label/Icon"));
    EXPECT_TRUE(label->IsStereoParameter());
    EXPECT_FALSE(label->IsOutputParameter());
}

// A name the table does not hold throws the exception the engine catches per
// parameter, from the range lookup as much as from CreateParameter.
TEST(Kx40ParameterTable, AnUnknownNameThrowsParameterNotFound) {
    for (const char* name : {"/mixing/Mix/BusType", "/Mixing/Mix/BusType/", "/Mixing/Mix/BusType:0", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ParameterIdStringToMixerId(name), -1);
        try {
            delete CreateParameter(nullptr, name);
            ADD_FAILURE() << "no exception";
        } catch (ParameterNotFoundException* raw) {
            std::unique_ptr<ParameterNotFoundException> e(raw);
            EXPECT_STREQ(e->what(), "Parameter Id not found");
            EXPECT_EQ(e->parameter(), name);
            EXPECT_EQ(e->mixer(), "KX40");
        }
        int first = 7, last = 8, subFirst = 9, subLast = 10;
        try {
            LookupParameterRanges(name, first, last, subFirst, subLast);
            ADD_FAILURE() << "no exception";
        } catch (ParameterNotFoundException* raw) {
            delete raw;
        }
        EXPECT_EQ(std::vector<int>({first, last, subFirst, subLast}), std::vector<int>({7, 8, 9, 10}));
    }
    int first = -1, last = -1, subFirst = -1, subLast = -1;
    LookupParameterRanges("/Mixing/DCA/Fader/Level", first, last, subFirst, subLast);
    EXPECT_EQ(std::vector<int>({first, last, subFirst, subLast}), std::vector<int>({0, 15, 0, 0}));
}

TEST(Kx40Addresses, RulesRewriteTheCollectionElements) {
    struct Case {
        QString address;
        const char* expected;
    };
    const Case cases[] = {
        {GetAddressName("/Mixing/InputChannel/PEQ/Select", 5), "/Mixing/InputChannel:5/PEQ/Select"},
        {GetAddressName("/Mixing/GEQRack2/Type:0", 0), "/Mixing/GEQRack2:0/Type:0"},
        // The element may end the address; an address without one stays as it is.
        {GetAddressName("/Mixing/Mono", 12), "/Mixing/Mono:12"},
        {GetAddressName("/Mixing", 3), "/Mixing"},
        // An element that already holds an index gets a second one.
        {GetAddressName("/SceneInfo/Playback:0/On", 0), "/SceneInfo/Playback:0:0/On"},
        // Markers stay as the last component; the memory stops at the parameter.
        {GetAddressName("/Mixing/InputChannel/ToStereo:0/PanType/72-87", 75),
         "/Mixing/InputChannel:75/ToStereo:0/PanType/72-87"},
        {GetAddressName2("/Mixing/TollandAutomixer/Channel/Group", 5), "/Mixing/TollandAutomixer:0/Channel:5/Group"},
        {GetAddressName2("/Mixing/Surround/BusAssign/Assign:0", 5), "/Mixing/Surround:0/BusAssign:5/Assign:0"},
        {GetAddressNamePlugin("/CoralRack/CoralRack2/PlugIn:0/LR:0/Bypass:0", 3, 4),
         "/CoralRack/CoralRack2:3/PlugIn:4/LR:0/Bypass:0"},
        // Element 3 is replaced whatever it holds.
        {GetAddressNamePlugin("/CoralRack/CoralRack2/Other/PluginName", 23, 15),
         "/CoralRack/CoralRack2:23/PlugIn:15/PluginName"},
        {GetAddressName("/Mixing", 3), "/Mixing"},
        {GetAddressName2("/Mixing/Mix", 3), "/Mixing/Mix"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.address.toStdString(), c.expected);
}

// The text form of the first rule gives what the QString form gives, for
// every name of the table and for the odd shapes.
TEST(Kx40Addresses, TheTextRuleGivesWhatTheQStringRuleGives) {
    const auto same = [](const std::string& name, int index) {
        EXPECT_EQ(GetAddressText(name, index), GetAddressName(QString::fromStdString(name), index).toStdString())
            << name << " " << index;
    };
    for (const ParameterRow& row : ParameterRows())
        for (int index : {0, 7, 87, 1023})
            same(row.name, index);
    for (const char* odd : {"", "/", "//", "/Mixing", "Mixing/Mix", "/Mixing/Mono", "/Mixing//Fader",
                            "/SceneInfo/Playback:0/On", "/Mixing/Gr\xc3\xbcn/Level", "/Mixing/Bad\xff/Level"})
        for (int index : {0, -3, 12})
            same(odd, index);
}

TEST(Kx40EnumTexts, ListsAndTheirParameters) {
    std::map<int, int> parametersPerList;
    int linked = 0;
    for (const ParameterRow& row : ParameterRows()) {
        const int list = enumListOf(row.name);
        if (list >= 0)
            ++parametersPerList[list];
        if (const char* other = linkedParameterName(row.name)) {
            ++linked;
            std::string expected = row.name;
            expected.replace(expected.find("KX_Comp"), 7, "Expander");
            EXPECT_EQ(other, expected);
            EXPECT_TRUE(Has(row.name, "/Bank:0/KX_Comp/Knee")) << row.name;
        }
    }
    EXPECT_EQ(linked, 4);
    EXPECT_EQ(parametersPerList, (std::map<int, int>{{0, 6}, {1, 6}, {2, 4}, {3, 10}, {4, 8}, {5, 28}, {6, 2},
                                                      {7, 8}, {8, 6}, {9, 2}, {10, 1}, {11, 3}, {12, 4}, {13, 8},
                                                      {14, 1}, {15, 1}, {16, 1}, {17, 3}}));
    int total = 0;
    for (const auto& [list, count] : parametersPerList)
        total += count;
    EXPECT_EQ(total, 102);
}

TEST(Kx40EnumTexts, NumbersAndTextsMapByTheFirstRow) {
    const std::string icon = "/Mixing/InputChannel/Label/Icon";
    const std::string plugin = "/CoralRack/CoralRack2/PlugIn:0/PluginName";
    const std::string coral = "/CoralRack/CoralRack2/PlugIn:0/PluginName/PR";
    const std::string busType = "/Mixing/Mix/BusType";
    const std::string dynType = "/Mixing/Matrix/Dynamics:0/Bank:1/Type";
    const std::string geqType = "/Mixing/GEQRack2/Type:0/2-8";
    struct ToText {
        const std::string& name;
        int value;
        const char* text;  // null: no text
    };
    const ToText toText[] = {
        {icon, 3, "TomTom"},       {icon, 39, "Blank"},      {icon, 40, nullptr},
        {plugin, 2, "Reverb"},     {plugin, 61, ""},         {plugin, 58, "VRB-Q"},
        {plugin, 28, nullptr},     {coral, 13, "GlueComp582 St"}, {busType, 0, "VARI"},
        {busType, 1, "VARI"},      {busType, 2, "FIXED"},    {dynType, 4, nullptr},
        {dynType, 7, "Classic Comp"}, {geqType, 6, "Automixer64"},
    };
    for (const ToText& c : toText) {
        const char* text = valueToEnumText(c.name, c.value);
        if (c.text)
            EXPECT_STREQ(text, c.text) << c.name << " " << c.value;
        else
            EXPECT_EQ(text, nullptr) << c.name << " " << c.value;
    }
    struct ToValue {
        const std::string& name;
        const char* text;
        int value;
    };
    const ToValue toValue[] = {
        {icon, "TomTom", 3},  {icon, "FloorTom", 3}, {icon, "Mallets", 39}, {icon, "tomtom", 0},
        {plugin, "Reverb", 0}, {plugin, "VRB-Q", 58}, {plugin, "", 61},      {busType, "VARI", 0},
        {geqType, "", 0},     {geqType, "8BandPEQ", 4}, {coral, "Q58 St", 1}, {coral, "Q58 St ", 0},
    };
    for (const ToValue& c : toValue)
        EXPECT_EQ(enumTextToValue(c.name, c.text), c.value) << c.name << " " << c.text;

    for (int k = 0; k < 8; ++k) {
        const std::string name = "/Mixing/InputChannel/Signal/StereoInputType/" + std::to_string(k);
        EXPECT_EQ(enumListOf(name), 13);
        EXPECT_STREQ(valueToEnumText(name, 3), "MONO");
    }
    const std::string fader = "/Mixing/InputChannel/Fader/Level";
    EXPECT_EQ(valueToEnumText(fader, 0), nullptr);
    EXPECT_EQ(enumTextToValue(fader, "Kick"), 0);
    EXPECT_EQ(linkedParameterName(fader), nullptr);
    EXPECT_EQ(enumListOf(fader), -1);
}

}  // namespace
