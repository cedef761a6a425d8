// The value rules of the KX40 model: where a (name, index) of the engine is
// read from or written to in the console memory.
#include <QStringList>

#include <memory>
#include <vector>

#include "ModelTestSupport.h"
#include "Kx40EnumTexts.h"
#include "Kx40Parameters.h"
#include "mixport_test/NullMixer.h"
#include "utilities/SourceReads.h"

using namespace kx40_test;

namespace {

std::unique_ptr<IParameter> param(kx40::KX40Mixer& m, const std::string& name) {
    return std::unique_ptr<IParameter>(m.CreateParameter(name));
}

const std::string kLevel = "/Mixing/InputChannel/Fader/Level";

}  // namespace

// Input channels 72..87 form stereo pairs; a channel of a broken pair reads
// as its default, the pair's pan type as 0.
TEST(Kx40ModelValues, StereoInputPairsDecideWhetherTheLiveValueIsRead) {
    struct Case {
        int index, even, odd;
        std::string name;
        int expected;
    } cases[] = {
        {80, 128, 1, kLevel, 555},
        {80, 128, 0, kLevel, 100},
        {81, 128, 1, kLevel, 555},
        {81, 0, 1, kLevel, 100},
        {80, 128, 1, "/Mixing/InputChannel/ToStereo:0/PanType/72-87", 7},
        {80, 0, 0, "/Mixing/InputChannel/ToStereo:0/PanType/72-87", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.name + " " + std::to_string(c.even) + "/" +
                     std::to_string(c.odd));
        FakeKx40Console console;
        for (int ch : {80, 81}) {
            console.define("/Mixing/InputChannel:" + std::to_string(ch) + "/Fader/Level", OVariant(100));
            console.put("/Mixing/InputChannel:" + std::to_string(ch) + "/Fader/Level", OVariant(555));
        }
        console.define("/Mixing/InputChannel:80/ToStereo:0/PanType", OVariant(3));
        console.put("/Mixing/InputChannel:80/ToStereo:0/PanType", OVariant(7));
        console.put("/Mixing/InputChannel:80/Signal/Relation", OVariant(c.even));
        console.put("/Mixing/InputChannel:81/Signal/Relation", OVariant(c.odd));
        ModelPtr model = makeModel(console);
        SourceOnly kx40Source("KX40ALL");
        model->ResetMixerMemory(&kx40Source);
        EXPECT_EQ(model->GetValue(param(*model, c.name).get(), c.index, 0), c.expected);
    }
}

// What a broken pair holds is not carried. Where that drops a value, the
// run says so in a finished sentence, once per pair and scene however many
// of its values are read; a pair that holds only defaults loses nothing.
TEST(Kx40ModelValues, ABrokenStereoInputPairIsNamedOnlyWhereItsValuesAreDropped) {
    const struct {
        const char* name;
        int relation81;
        int level;  // of both channels; the default is 100
        bool named;
    } cases[] = {
        {"intact", 1, 555, false},
        {"broken, values of its own", 0, 555, true},
        {"broken, the defaults", 0, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKx40Console console;
        for (int ch : {80, 81}) {
            console.define("/Mixing/InputChannel:" + std::to_string(ch) + "/Fader/Level", OVariant(100));
            console.put("/Mixing/InputChannel:" + std::to_string(ch) + "/Fader/Level", OVariant(c.level));
        }
        console.put("/Mixing/InputChannel:80/Signal/Relation", OVariant(128));
        console.put("/Mixing/InputChannel:81/Signal/Relation", OVariant(c.relation81));
        ModelPtr model = makeModel(console);
        SourceOnly kx40Source("KX40ALL");
        model->ResetMixerMemory(&kx40Source);
        model->TakeLeftOut();
        for (int ch : {80, 81, 80})
            model->GetValue(param(*model, kLevel).get(), ch, 0);
        const std::vector<std::string> notes = model->TakeLeftOut();
        if (!c.named) {
            EXPECT_TRUE(notes.empty()) << (notes.empty() ? "" : notes[0]);
        } else {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0], "inputs 81 and 82 are not a stereo pair, so what they hold was not carried over; the "
                                "KX40's defaults were written in its place.");
        }
    }
}

// A library entry holds one channel: the stereo inputs around it are none
// of its own, and no pair of them is named while it is read, broken or split.
TEST(Kx40ModelValues, NoPairIsNamedWhileALibraryEntryIsRead) {
    struct Case {
        const char* what;
        const char* name;
        int relation81;
    } cases[] = {
        {"broken", kLevel.c_str(), 0},
        {"split gains", "/Mixing/InputChannel/Input/Gain/72-87", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeKx40Console console;
        for (int ch : {80, 81}) {
            const std::string address = std::string("/Mixing/InputChannel:") + std::to_string(ch) + "/" + (c.name + 21);
            console.define(address, OVariant(100));
            console.put(address, OVariant(ch == 80 ? 555 : 444));
        }
        console.put("/Mixing/InputChannel:80/Signal/Relation", OVariant(128));
        console.put("/Mixing/InputChannel:81/Signal/Relation", OVariant(c.relation81));
        console.libraries[{0, 3}] = FakeKx40Console::Item{};
        ModelPtr model = makeModel(console);
        SourceOnly kx40Source("KX40ALL");
        model->ResetMixerMemory(&kx40Source);
        int result = 0;
        model->SetCurrentLibraryMemory("TQ", 49, 3, 49, &result);
        model->TakeLeftOut();
        model->GetValue(param(*model, c.name).get(), 80, 0);
        EXPECT_EQ(model->TakeLeftOut(), std::vector<std::string>{});
        // The next scene names it again.
        console.scenes[100] = FakeKx40Console::Scene{};
        model->SetCurrentSceneMemory(100);
        model->TakeLeftOut();
        model->GetValue(param(*model, c.name).get(), 80, 0);
        EXPECT_EQ(model->TakeLeftOut().size(), 1u);
    }
}

TEST(Kx40ModelValues, BeforeThePairsAreReadNoPairTestIsMade) {
    FakeKx40Console console;
    console.define("/Mixing/InputChannel:80/Fader/Level", OVariant(100));
    console.put("/Mixing/InputChannel:80/Fader/Level", OVariant(555));
    console.put("/Mixing/InputChannel:80/Signal/Relation", OVariant(0));
    ModelPtr model = makeModel(console);
    EXPECT_EQ(model->GetValue(param(*model, kLevel).get(), 80, 0), 555);
}

// The TQ keeps one gain and one delay per stereo input: a pair whose two
// channels differ loses its first channel's value, and the run says so once
// per pair, kind and scene.
TEST(Kx40ModelValues, AStereoPairWhoseChannelsHoldDifferentGainsOrDelaysIsNamed) {
    struct Case {
        const char* name;
        int first, second;
        const char* note;  // or none
    } cases[] = {
        {"/Mixing/InputChannel/Input/Gain/72-87", 300, 300, nullptr},
        {"/Mixing/InputChannel/Input/Gain/72-87", 300, -200,
         "inputs 81 and 82 hold different digital gains: the TQ keeps one per stereo input, that of input 82 is carried"},
        {"/Mixing/InputChannel/Delay/Time/72-87", 1200, 1200, nullptr},
        {"/Mixing/InputChannel/Delay/Time/72-87", 1200, 3400,
         "inputs 81 and 82 hold different delays: the TQ keeps one per stereo input, that of input 82 is carried"},
        // Only the stereo inputs' own names: the plain name walks every input.
        {"/Mixing/InputChannel/Input/Gain", 300, -200, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.first) + "/" + std::to_string(c.second));
        FakeKx40Console console;
        console.put("/Mixing/InputChannel:80/Signal/Relation", OVariant(128));
        console.put("/Mixing/InputChannel:81/Signal/Relation", OVariant(1));
        console.put(std::string("/Mixing/InputChannel:80/") + (c.name + 21), OVariant(c.first));
        console.put(std::string("/Mixing/InputChannel:81/") + (c.name + 21), OVariant(c.second));
        ModelPtr model = makeModel(console);
        SourceOnly kx40Source("KX40ALL");
        model->ResetMixerMemory(&kx40Source);
        model->TakeLeftOut();
        for (int ch : {80, 81, 80})
            EXPECT_EQ(model->GetValue(param(*model, c.name).get(), ch, 0), ch == 80 ? c.first : c.second);
        const std::vector<std::string> notes = model->TakeLeftOut();
        if (!c.note) {
            EXPECT_TRUE(notes.empty());
        } else {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0], c.note);
        }
    }
}

TEST(Kx40ModelValues, RelationOneOnAnEvenMixOrMatrixIsStoredAs128) {
    struct Case {
        std::string name;
        int index, value, stored;
        std::string address;
    } cases[] = {
        {"/Mixing/Mix/Signal/Relation", 4, 1, 128, "/Mixing/Mix:4/Signal/Relation"},
        {"/Mixing/Mix/Signal/Relation", 5, 1, 1, "/Mixing/Mix:5/Signal/Relation"},
        {"/Mixing/Matrix/Signal/Relation", 2, 1, 128, "/Mixing/Matrix:2/Signal/Relation"},
        {"/Mixing/Mix/Signal/Relation", 6, 0, 0, "/Mixing/Mix:6/Signal/Relation"},
    };
    for (const Case& c : cases) {
        FakeKx40Console console;
        ModelPtr model = makeModel(console);
        model->SetValue(param(*model, c.name).get(), c.index, c.value, 0);
        EXPECT_EQ(console.integer(c.address), c.stored) << c.name << " " << c.index;
    }
}

TEST(Kx40ModelValues, AutomixerChannelsAreAddressedBelowTheAutomixer) {
    FakeKx40Console console;
    console.put("/Mixing/TollandAutomixer:0/Channel:5/Group", OVariant(3));
    ModelPtr model = makeModel(console);
    EXPECT_EQ(model->GetValue(param(*model, "/Mixing/TollandAutomixer/Channel/Group").get(), 5, 0), 3);
    model->SetValue(param(*model, "/Mixing/TollandAutomixer/Channel/Weight").get(), 9, 77, 0);
    EXPECT_EQ(console.integer("/Mixing/TollandAutomixer:0/Channel:9/Weight"), 77);
}

TEST(Kx40ModelValues, ASurroundBusAssignmentIsSpreadOverTheSixBuses) {
    FakeKx40Console console;
    ModelPtr model = makeModel(console);
    model->SetValue(param(*model, "/Mixing/Surround/BusAssign/Assign:0").get(), 0, 0x29, 0);
    const int expected[6] = {0x02000001, 0x02000005, 0x02000000, 0x02000000, 0x02000000, 0x02000000};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(console.integer("/Mixing/Surround:0/BusAssign:" + std::to_string(k) + "/Assign:0"), expected[k])
            << "bus " << k;
}

TEST(Kx40ModelValues, AnAutomixerOnGeqRackZeroShiftsTheRacksAfterIt) {
    const std::string gain = "/Mixing/GEQRack2/AB:0/GEQ:0/Band:0/Gain:0";
    struct Case {
        const char* rack0;
        int index, rackRead;
    } cases[] = {{"Automixer64", 9, 33}, {"Automixer64", 7, 7}, {"Automixer32", 9, 17}, {"31BandGEQ", 9, 9}};
    for (const Case& c : cases) {
        FakeKx40Console console;
        console.put("/Mixing/GEQRack2:0/Type:0", OVariant(c.rack0, 32));
        console.put("/Mixing/GEQRack2:" + std::to_string(c.rackRead) + "/AB:0/GEQ:0/Band:0/Gain:0", OVariant(-450));
        ModelPtr model = makeModel(console);
        EXPECT_EQ(model->GetValue(param(*model, gain).get(), c.index, 0), -450) << c.rack0 << " " << c.index;
    }
}

// The rack-0 type is the console's at each read: a type changed between two
// reads of the same rack moves the second read.
TEST(Kx40ModelValues, AGeqReadFollowsARackZeroTypeChangedBetweenReads) {
    const std::string gain = "/Mixing/GEQRack2/AB:0/GEQ:0/Band:0/Gain:0";
    FakeKx40Console console;
    for (int rack : {9, 17, 33})
        console.put("/Mixing/GEQRack2:" + std::to_string(rack) + "/AB:0/GEQ:0/Band:0/Gain:0", OVariant(-10 * rack));
    ModelPtr model = makeModel(console);
    const auto name = param(*model, gain);
    const struct {
        const char* rack0;
        int expected;
    } steps[] = {{"31BandGEQ", -90}, {"Automixer32", -170}, {"Automixer64", -330}, {"31BandGEQ", -90}};
    for (const auto& step : steps) {
        console.put("/Mixing/GEQRack2:0/Type:0", OVariant(step.rack0, 32));
        EXPECT_EQ(model->GetValue(name.get(), 9, 0), step.expected) << step.rack0;
        EXPECT_EQ(model->GetValue(name.get(), 9, 0), step.expected) << step.rack0 << ", read again";
    }
}

// A value the console holds as a text of the parameter's value list reads
// as the number the plain look-up by name gives, whichever parameter was
// read before it; a text of no row, or a text where the parameter has no
// list, reads as 0.
TEST(Kx40ModelValues, TextValuesReadAsTheNumbersOfTheirParametersList) {
    const std::string icon = "/Mixing/InputChannel/Label/Icon";
    const std::string busType = "/Mixing/Mix/BusType";
    const std::string dynType = "/Mixing/Matrix/Dynamics:0/Bank:1/Type";
    const struct {
        const std::string& name;
        int index;
        std::string address;
        const char* text;
        int value;
    } cases[] = {
        {icon, 5, "/Mixing/InputChannel:5/Label/Icon", "FloorTom", 3},
        {busType, 3, "/Mixing/Mix:3/BusType", "FIXED", 2},
        {icon, 6, "/Mixing/InputChannel:6/Label/Icon", "Mallets", 39},
        {dynType, 2, "/Mixing/Matrix:2/Dynamics:0/Bank:1/Type", "Classic Comp", 7},
        {icon, 7, "/Mixing/InputChannel:7/Label/Icon", "tomtom", 0},
        {busType, 4, "/Mixing/Mix:4/BusType", "VARI", 0},
        {kLevel, 1, "/Mixing/InputChannel:1/Fader/Level", "Kick", 0},
    };
    FakeKx40Console console;
    for (const auto& c : cases)
        console.put(c.address, OVariant(c.text, 32));
    ModelPtr model = makeModel(console);
    std::map<std::string, std::unique_ptr<IParameter>> params;
    for (const auto& c : cases)
        if (!params.count(c.name))
            params[c.name] = param(*model, c.name);
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            SCOPED_TRACE(c.address + " " + c.text + " round " + std::to_string(round));
            const int read = model->GetValue(params[c.name].get(), c.index, 0);
            EXPECT_EQ(read, c.value);
            EXPECT_EQ(read, kx40::enumTextToValue(c.name, c.text));
        }
}

// On the write side only an "Automixer32" on rack 0 moves the racks after it:
// by 8 past rack 7 when rack 4 holds the second automixer, by 12 from rack 4
// on when it does not; a rack type written at 4 and on is moved unless it is
// the automixer itself. PEQ names are halved first.
TEST(Kx40ModelValues, AnAutomixerOnGeqRackZeroShiftsTheRacksWrittenAfterIt) {
    const std::string gain = "/Mixing/GEQRack2/AB:0/GEQ:0/Band:0/Gain:0";
    const std::string peqGain = "/Mixing/GEQRack2/AB:0/PEQ:0/Band:0/Gain/0-31";
    const std::string type = "/Mixing/GEQRack2/Type:0";
    struct Case {
        const char* rack0;
        const char* rack4;
        const std::string& name;
        int index, value, rack;  // the rack written
    } cases[] = {
        {"Automixer32", "Automixer32", gain, 3, 50, 3},    {"Automixer32", "Automixer32", gain, 7, 50, 7},
        {"Automixer32", "Automixer32", gain, 8, 50, 16},   {"Automixer32", "Vario15GEQ", gain, 4, 50, 16},
        {"Automixer32", "Vario15GEQ", gain, 9, 50, 21},    {"Automixer64", "Vario15GEQ", gain, 9, 50, 9},
        {"31BandGEQ", "Vario15GEQ", gain, 9, 50, 9},       {"Automixer32", "Automixer32", peqGain, 17, 50, 16},
        {"Automixer32", "Vario15GEQ", peqGain, 7, 50, 3},  {"Automixer32", "Vario15GEQ", type, 4, 1, 16},
        {"Automixer32", "Automixer32", type, 5, 1, 13},    {"Automixer32", "Vario15GEQ", type, 5, 1, 17},
        {"Automixer32", "Vario15GEQ", type, 5, 5, 5},      {"Automixer32", "Vario15GEQ", type, 3, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rack0) + "/" + c.rack4 + " " + c.name + " " + std::to_string(c.index));
        FakeKx40Console console;
        console.put("/Mixing/GEQRack2:0/Type:0", OVariant(c.rack0, 32));
        console.put("/Mixing/GEQRack2:4/Type:0", OVariant(c.rack4, 32));
        for (int r = 0; r < 48; ++r)
            console.define("/Mixing/GEQRack2:" + std::to_string(r) + "/AB:0/PEQ:0/Band:0/Gain", OVariant(0));
        ModelPtr model = makeModel(console);
        model->SetValue(param(*model, c.name).get(), c.index, c.value, 0);
        const int unshifted = c.name == peqGain ? c.index / 2 : c.index;
        const auto at = [&](int rack) {
            const std::string r = "/Mixing/GEQRack2:" + std::to_string(rack);
            if (c.name == type)
                return console.text(r + "/Type:0");
            return std::to_string(console.integer(r + (c.name == gain ? "/AB:0/GEQ:0/Band:0/Gain:0" : "/AB:0/PEQ:0/Band:0/Gain")));
        };
        const std::string written = c.name == type ? (c.value == 5 ? "Automixer32" : "31BandGEQ") : std::to_string(c.value);
        EXPECT_EQ(at(c.rack), written);
        if (c.rack != unshifted)
            EXPECT_NE(at(unshifted), written) << "the rack itself";
    }
}

TEST(Kx40ModelValues, PeqOnGeqWritesLandOnHalfTheChannel) {
    const std::string peqGain = "/Mixing/GEQRack2/AB:0/PEQ:0/Band:0/Gain/0-31";
    FakeKx40Console console;
    console.define("/Mixing/GEQRack2:5/AB:0/PEQ:0/Band:0/Gain", OVariant(0));
    ModelPtr model = makeModel(console);
    model->SetValue(param(*model, peqGain).get(), 11, 300, 0);
    EXPECT_EQ(console.integer("/Mixing/GEQRack2:5/AB:0/PEQ:0/Band:0/Gain"), 300);
}

// Target side: the plug-ins the engine hands over per engine rack are staged
// at rack k, slot 0 and packed into the Coral racks on the first bypass write.
TEST(Kx40ModelValues, EffectsArePackedIntoTheCoralRacksBySlotSize) {
    struct Case {
        std::vector<std::string> plugins;  // engine racks 0.., by name ("" none)
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {{"Reverb", "Stereo Delay", "VRB-Q", "Gate Reverb"}, {{0, 0}, {0, 4}, {0, 8}, {1, 0}, {-1, -1}, {-1, -1}}},
        {{"Echo", "Flange"}, {{0, 0}, {1, 0}, {-1, -1}}},
        {{"Reverb", "", "Chorus"}, {{0, 0}, {-1, -1}, {0, 4}}},
    };
    for (const Case& c : cases) {
        FakeKx40Console console;
        ModelPtr model = makeModel(console);
        const auto name = param(*model, "/CoralRack/CoralRack2/PlugIn:0/PluginName");
        const auto size = param(*model, "/CoralRack/CoralRack2/PlugIn:0/SlotSize");
        const auto bypass = param(*model, "/CoralRack/CoralRack2/PlugIn:0/LR:0/Bypass:0");
        const auto value = param(*model, "/CoralRack/CoralRack2/PlugIn:0/LR:0/Parameter:0/Value:0");
        for (int k = 0; k < 8; ++k) {
            const std::string plugin = k < static_cast<int>(c.plugins.size()) ? c.plugins[k] : "";
            const auto type = console.pluginType(plugin);
            model->SetValue(size.get(), k, type ? type->slotSize : 0, 0);
            model->SetValue(name.get(), k, kx40::enumTextToValue(name->GetIdString(), plugin), 0);
        }
        model->SetValue(bypass.get(), 0, 1, 0);
        for (int k = 0; k < 8; ++k)
            model->SetValue(value.get(), k, 100 + k, 0);
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            SCOPED_TRACE("engine rack " + std::to_string(k));
            const auto [rack, slot] = c.expected[k];
            EXPECT_EQ(model->effRackNo(true)[k], rack);
            EXPECT_EQ(model->effSlotNo(true)[k], slot);
            if (rack >= 0) {
                const std::string at = "/CoralRack/CoralRack2:" + std::to_string(rack) + "/PlugIn:" +
                                       std::to_string(slot);
                EXPECT_EQ(console.text(at + "/PluginName:0"), c.plugins[k]);
                EXPECT_EQ(console.integer(at + "/LR:0/Parameter:0/Value:0"), 100 + static_cast<int>(k));
            }
        }
    }
}

// A conversion left half-way (staged, never packed) must not leave the next
// model object without its staging.
TEST(Kx40ModelValues, StagingBelongsToOneModelObject) {
    FakeKx40Console console;
    {
        ModelPtr abandoned = makeModel(console);
        abandoned->SetValue(param(*abandoned, "/CoralRack/CoralRack2/PlugIn:0/SlotSize").get(), 0, 4, 0);
    }
    ModelPtr model = makeModel(console);
    const auto name = param(*model, "/CoralRack/CoralRack2/PlugIn:0/PluginName");
    model->SetValue(param(*model, "/CoralRack/CoralRack2/PlugIn:0/SlotSize").get(), 0, 4, 0);
    model->SetValue(name.get(), 0, kx40::enumTextToValue(name->GetIdString(), "Reverb"), 0);
    model->SetValue(param(*model, "/CoralRack/CoralRack2/PlugIn:0/LR:0/Bypass:0").get(), 0, 1, 0);
    EXPECT_EQ(model->effRackNo(true)[0], 0);
    EXPECT_EQ(console.text("/CoralRack/CoralRack2:0/PlugIn:0/PluginName:0"), "Reverb");
}

// Source side: effect and Coral plug-ins are found by searching the racks.
TEST(Kx40ModelValues, SourceRacksAreFoundBySearchingThePlugins) {
    FakeKx40Console console;
    console.put("/CoralRack/CoralRack2:12/PlugIn:0/PluginName:0", OVariant("Q58 Dual", 32));
    console.put("/CoralRack/CoralRack2:13/PlugIn:0/PluginName:0", OVariant("Q58 Dual", 32));
    console.put("/CoralRack/CoralRack2:13/PlugIn:0/LR:0/Parameter:3/Value:0", OVariant(42));
    console.put("/CoralRack/CoralRack2:14/PlugIn:0/PluginName:0", OVariant("Lum-3C Dual", 32));
    for (int r = 0; r < 4; ++r)
        console.put("/CoralRack/CoralRack2:" + std::to_string(r) + "/PlugIn:0/PluginName:0", OVariant("Chorus", 32));
    ModelPtr model = makeModel(console);
    const auto coralName = param(*model, "/CoralRack/CoralRack2/PlugIn:0/PluginName/PR");
    const auto coralValue = param(*model, "/CoralRack/CoralRack2/PlugIn:0/LR:0/Parameter:3/Value:0/PR");
    const auto effectName = param(*model, "/CoralRack/CoralRack2/PlugIn:0/PluginName");
    const int q58 = kx40::enumTextToValue(coralName->GetIdString(), "Q58 Dual");
    const int lum = kx40::enumTextToValue(coralName->GetIdString(), "Lum-3C Dual");
    struct Case {
        IParameter* p;
        int index, expected;
    } cases[] = {
        {coralName.get(), 12, q58}, {coralName.get(), 13, 61}, {coralName.get(), 14, q58},
        {coralName.get(), 15, 61},  {coralValue.get(), 14, 42}, {effectName.get(), 3, kx40::enumTextToValue(effectName->GetIdString(), "Chorus")},
        {effectName.get(), 5, 61}, {coralName.get(), 16, lum}, {coralName.get(), 17, 61},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model->GetValue(c.p, c.index, 0), c.expected) << c.p->GetIdString() << " " << c.index;
    EXPECT_EQ(model->effRackNo(false)[2], 13);
}

// A Q58 stands for two engine racks from an even one: met at an odd number it
// moves on to the next even one, and the one it passes stays empty.
TEST(Kx40ModelValues, AQ58MetAtAnOddEngineRackStartsAtTheNextEvenOne) {
    const struct {
        std::vector<const char*> racks;  // Coral racks 12.. (one plug-in each)
        std::vector<const char*> engine;  // engine racks 12.. as read ("" none)
    } cases[] = {
        {{"Lum-3C Dual", "Q58 Dual", "PV-7C St"}, {"Lum-3C Dual", "", "Q58 Dual", "", "PV-7C St", "", "", ""}},
        {{"Q58 St", "Lum-3C Dual", "Q58 Dual"}, {"Q58 St", "", "Lum-3C Dual", "", "Q58 Dual", "", "", ""}},
        {{"Lum-3C Dual", "PV-7C St", "Q58 Dual"}, {"Lum-3C Dual", "PV-7C St", "Q58 Dual", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        FakeKx40Console console;
        for (std::size_t i = 0; i < c.racks.size(); ++i)
            console.put("/CoralRack/CoralRack2:" + std::to_string(12 + i) + "/PlugIn:0/PluginName:0",
                        OVariant(c.racks[i], 32));
        ModelPtr model = makeModel(console);
        const auto name = param(*model, "/CoralRack/CoralRack2/PlugIn:0/PluginName/PR");
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(model->GetValue(name.get(), 12 + k, 0), kx40::enumTextToValue(name->GetIdString(), c.engine[k]))
                << c.racks[0] << ", ... engine rack " << 12 + k;
    }
}

TEST(Kx40ModelValues, AnUnknownPluginLeavesTheRestOfItsRackFree) {
    FakeKx40Console console;
    console.put("/CoralRack/CoralRack2:2/PlugIn:0/PluginName:0", OVariant("Reverb", 32));
    console.put("/CoralRack/CoralRack2:2/PlugIn:4/PluginName:0", OVariant("NoSuchPlugin", 32));
    console.put("/CoralRack/CoralRack2:2/PlugIn:6/PluginName:0", OVariant("Chorus", 32));
    ModelPtr model = makeModel(console);
    std::array<unsigned char, 16> map;
    map.fill(9);
    EXPECT_TRUE(model->getPluginRackAllocation(map, 5));
    EXPECT_EQ(map, (std::array<unsigned char, 16>{}));
    map.fill(9);
    EXPECT_FALSE(model->getPluginRackAllocation(map, 2));
    EXPECT_EQ(map, (std::array<unsigned char, 16>{2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Kx40ModelValues, GeqRackSizesFollowTheirType) {
    struct Case {
        int rack;
        const char* type;
        int size, items;
        const char* kept;
    } cases[] = {{0, "31BandGEQ", 1, 1, "31BandGEQ"},   {3, "Vario15GEQ", 1, 2, "Vario15GEQ"},
                 {0, "Automixer64", 32, 1, "Automixer64"}, {1, "Automixer32", 0, 0, ""},
                 {4, "Nonsense", 0, 0, ""}};
    for (const Case& c : cases) {
        FakeKx40Console console;
        const std::string at = "/Mixing/GEQRack2:" + std::to_string(c.rack);
        console.put(at + "/Type:0", OVariant(c.type, 32));
        ModelPtr model = makeModel(console);
        model->setGEQRacksParameter();
        EXPECT_EQ(console.integer(at + "/SlotSize:0"), c.size) << c.type;
        EXPECT_EQ(console.integer(at + "/ItemNum:0"), c.items) << c.type;
        EXPECT_EQ(console.text(at + "/Type:0"), c.kept) << c.type;
    }
}

TEST(Kx40ModelValues, ATextWriteOfAKneeIsFollowedByItsLinkedKnee) {
    FakeKx40Console console;
    const std::string comp = "/Mixing/InputChannel:5/Dynamics:0/Bank:0/KX_Comp/Knee";
    const std::string expander = "/Mixing/InputChannel:5/Dynamics:0/Bank:0/Expander/Knee";
    console.define(comp, OVariant("HARD", 16));
    console.define(expander, OVariant("HARD", 16));
    ModelPtr model = makeModel(console);
    model->SetValue(param(*model, "/Mixing/InputChannel/Dynamics:0/Bank:0/KX_Comp/Knee").get(), 5, 2, 0);
    EXPECT_EQ(console.text(comp), "SOFT-2");
    EXPECT_EQ(console.text(expander), "SOFT-2");
}

TEST(Kx40ModelValues, AWriteTheConsoleRefusesIsAnError) {
    FakeKx40Console console;
    console.define("/Mixing/InputChannel:3/Fader/Level", OVariant(0));
    console.unwritable.insert(FakeKx40Console::normalise("/Mixing/InputChannel:3/Fader/Level"));
    ModelPtr model = makeModel(console);
    EXPECT_NE(thrownText([&] { model->SetValue(param(*model, kLevel).get(), 3, 10, 0); }), "<none>");
    // An address the console does not have at all is refused the same way.
    EXPECT_NE(thrownText([&] { model->SetValue(param(*model, kLevel).get(), 4, 10, 0); }), "<none>");
}

// A number beyond the console's range for the address is refused, not cut to
// the limit; the bounds themselves are taken, and an address whose range the
// console gives no numbers for is not checked.
TEST(Kx40ModelValues, ANumberBeyondTheConsolesRangeIsRefused) {
    const struct {
        int min, max, value;
        bool taken;
    } cases[] = {
        {-32768, 1000, -32769, false}, {-32768, 1000, -32768, true}, {-32768, 1000, 1000, true},
        {-32768, 1000, 1001, false},   {1, 0, 5000, true},
    };
    for (const auto& c : cases) {
        FakeKx40Console console;
        console.define("/Mixing/InputChannel:3/Fader/Level", OVariant(7), c.min, c.max);
        ModelPtr model = makeModel(console);
        const std::string error = thrownText([&] { model->SetValue(param(*model, kLevel).get(), 3, c.value, 0); });
        EXPECT_EQ(error == "<none>", c.taken) << c.value << ": " << error;
        EXPECT_EQ(console.integer("/Mixing/InputChannel:3/Fader/Level"), c.taken ? c.value : 7) << c.value;
    }
}

// A value the console cannot give is not converted as 0: the converter of
// that position reports it refused, and the next position converts again.
TEST(Kx40ModelValues, AnUnreadableSourceValueIsRefusedNotWrittenAsZero) {
    FakeKx40Console console;
    console.define("/Mixing/InputChannel:1/Fader/Level", OVariant(0));
    console.put("/Mixing/InputChannel:1/Fader/Level", OVariant(-1200));
    ModelPtr model = makeModel(console);
    mixport_test::NullMixer tq("TQ");
    model->initParameterConverterFactory(&tq);
    std::unique_ptr<IParameterConverter> converter(model->GetConverter(kLevel, &tq, nullptr, false));
    ASSERT_TRUE(converter);
    IParameter* source = converter->GetSourceParameter();

    struct Case {
        int index;
        bool refused;
    } cases[] = {{2, true}, {1, false}, {7, true}, {1, false}};
    for (const Case& c : cases) {
        const int value = model->GetValue(source, c.index, 0);
        ConversionContext context;
        if (converter->CanConvert(value, {}))
            converter->Convert(value, {}, context);
        EXPECT_EQ(context.refused, c.refused) << "index " << c.index;
    }
}

// A rack without a plug-in holds no value: its parameters write nothing
// into the target, which keeps its own, and that is no refusal; its plug-in
// name still reads as the empty slot.
TEST(Kx40ModelValues, AnEffectRackWithoutAPluginCarriesNothing) {
    FakeKx40Console console;
    console.put("/CoralRack/CoralRack2:0/PlugIn:0/PluginName:0", OVariant("Chorus", 32));
    console.put("/CoralRack/CoralRack2:0/PlugIn:0/LR:0/Bypass:0", OVariant(1));
    ModelPtr model = makeModel(console);
    mixport_test::NullMixer tq("TQ");
    model->initParameterConverterFactory(&tq);
    const char* const value = "/CoralRack/CoralRack2/PlugIn:0/LR:0/Bypass:0";
    std::unique_ptr<IParameterConverter> converter(model->GetConverter(value, &tq, nullptr, false));
    ASSERT_TRUE(converter);
    IParameter* source = converter->GetSourceParameter();
    const auto name = param(*model, "/CoralRack/CoralRack2/PlugIn:0/PluginName");
    EXPECT_EQ(model->GetValue(name.get(), 1, 0), 61);
    struct Case {
        int rack;
        bool written;
    } cases[] = {{0, true}, {1, false}, {0, true}, {7, false}};
    for (const Case& c : cases) {
        const unsigned long absentBefore = model->absentReads();
        const int read = model->GetValue(source, c.rack, 0);
        EXPECT_EQ(model->absentReads() == absentBefore, c.written) << "rack " << c.rack;
        ConversionContext context;
        ASSERT_TRUE(converter->CanConvert(read, {}));
        converter->Convert(read, {}, context);
        EXPECT_EQ(context.writeValue, c.written) << "rack " << c.rack;
        EXPECT_FALSE(context.refused) << "rack " << c.rack;
    }
}

// The engine walks every scene with the same converter: a read that failed
// before a walk starts (another label's, an earlier scene's) does not make
// the walk's first readable position refused.
TEST(Kx40ModelValues, AKeptConverterStartsEachWalkWithoutEarlierFailedReads) {
    FakeKx40Console console;
    console.define("/Mixing/InputChannel:1/Fader/Level", OVariant(0));
    console.put("/Mixing/InputChannel:1/Fader/Level", OVariant(-1200));
    ModelPtr model = makeModel(console);
    mixport_test::NullMixer tq("TQ");
    model->initParameterConverterFactory(&tq);
    std::unique_ptr<IParameterConverter> converter(model->GetConverter(kLevel, &tq, nullptr, false));
    ASSERT_TRUE(converter);
    IParameter* source = converter->GetSourceParameter();
    for (int walk = 0; walk < 2; ++walk) {
        model->GetValue(source, 2, 0);  // fails outside the walk
        std::unique_ptr<IConverterIterator> positions(converter->GetSourceIterator(nullptr));
        const int value = model->GetValue(source, 1, 0);
        ConversionContext context;
        if (converter->CanConvert(value, {}))
            converter->Convert(value, {}, context);
        EXPECT_FALSE(context.refused) << "walk " << walk;
    }
}

TEST(Kx40ModelValues, ResetPairsTheStereoInputsOnlyForAForeignSource) {
    for (const char* type : {"TQF", "KX40ALL", "HALDENKX"}) {
        FakeKx40Console console;
        for (int i = 72; i <= 87; ++i)
            console.put("/Mixing/InputChannel:" + std::to_string(i) + "/Signal/Relation", OVariant(0));
        ModelPtr model = makeModel(console);
        SourceOnly request(type);
        model->ResetMixerMemory(&request);
        const bool foreign = std::string(type) == "TQF";
        // Every stereo input a pair, the first (72/73) and the last (86/87) too.
        for (int i = 72; i <= 86; i += 2) {
            EXPECT_EQ(console.integer("/Mixing/InputChannel:" + std::to_string(i) + "/Signal/Relation"),
                      foreign ? 128 : 0)
                << type << " " << i;
            EXPECT_EQ(console.integer("/Mixing/InputChannel:" + std::to_string(i + 1) + "/Signal/Relation"),
                      foreign ? 1 : 0)
                << type << " " << i + 1;
        }
        EXPECT_EQ(console.integer("/Mixing/Stereo:2/Mono:0"), foreign ? 1 : 0) << type;
        EXPECT_EQ(console.integer("/Mixing/Stereo:1/Mono:0"), 0) << type;
    }
}

// The first reset recalls the default scene only over a loaded memory that
// was set aside (the console holds the show's current memory until then);
// every later reset recalls it.
TEST(Kx40ModelValues, TheFirstResetRecallsTheDefaultSceneOnlyOverASetAsideMemory) {
    const struct {
        bool setAside;
        int resets;
        std::vector<std::string> lastRecalls;
    } cases[] = {
        {false, 1, {}},
        {false, 2, {"recall 0.00"}},
        {true, 1, {"recall 0.00"}},
    };
    for (const auto& c : cases) {
        FakeKx40Console console;
        console.scenes[100] = FakeKx40Console::Scene{};
        ModelPtr model = makeModel(console);
        SourceOnly request("TQF");
        if (c.setAside)
            model->SetCurrentSceneMemory(100);
        for (int i = 1; i < c.resets; ++i)
            model->ResetMixerMemory(&request);
        console.requests.clear();
        model->ResetMixerMemory(&request);
        EXPECT_EQ(console.requests, c.lastRecalls) << c.setAside << " " << c.resets;
    }
}

TEST(Kx40ModelValues, DynamicsDefaultsResetOnlyWhatTheChannelsTypeDoesNotUse) {
    FakeKx40Console console;
    const auto at = [](int ch, const char* leaf) {
        return "/Mixing/InputChannel:" + std::to_string(ch) + "/Dynamics:0/Bank:0/" + leaf;
    };
    for (int ch : {0, 1, 2}) {
        console.define(at(ch, "Gate/Attack"), OVariant(5));
        console.put(at(ch, "Gate/Attack"), OVariant(40));
        console.define(at(ch, "KX_Comp/Gain"), OVariant(0));
        console.put(at(ch, "KX_Comp/Gain"), OVariant(600));
    }
    console.put(at(1, "Type:0"), OVariant("GATE", 16));
    console.put(at(2, "Type:0"), OVariant("KX Comp", 16));
    ModelPtr model = makeModel(console);
    model->SetDynamicsDefaultValue();
    EXPECT_EQ(console.integer(at(1, "Gate/Attack")), 40);
    EXPECT_EQ(console.integer(at(1, "KX_Comp/Gain")), 0);
    EXPECT_EQ(console.integer(at(2, "Gate/Attack")), 5);
    EXPECT_EQ(console.integer(at(2, "KX_Comp/Gain")), 600);
    // Linked knees follow again once the defaults are applied.
    const std::string comp = "/Mixing/InputChannel:5/Dynamics:0/Bank:0/KX_Comp/Knee";
    const std::string expander = "/Mixing/InputChannel:5/Dynamics:0/Bank:0/Expander/Knee";
    console.define(comp, OVariant("HARD", 16));
    console.define(expander, OVariant("HARD", 16));
    model->SetValue(param(*model, "/Mixing/InputChannel/Dynamics:0/Bank:0/KX_Comp/Knee").get(), 5, 1, 0);
    EXPECT_EQ(console.text(expander), "SOFT-1");
}

// A name list is read again for every scene and library entry: each read
// gives the console's names and stereo pairs as they are then, whichever
// channel of a pair breaks it and whichever read fails.
TEST(Kx40ModelValues, NameListsReadAgainFollowTheConsole) {
    FakeKx40Console console;
    const auto relation = [](int ch) { return "/Mixing/InputChannel:" + std::to_string(ch) + "/Signal/Relation"; };
    const auto name = [](int ch) { return "/Mixing/InputChannel:" + std::to_string(ch) + "/Label:0/Name:0"; };
    for (int ch = 72; ch <= 87; ++ch)
        console.put(name(ch), OVariant(("In " + std::to_string(ch + 1)).c_str(), 16));
    ModelPtr model = makeModel(console);
    const auto read = [&] {
        QStringList names;
        model->GetNameParameterList(0, names);
        return names;
    };
    const QStringList before = read();
    ASSERT_EQ(before.size(), 1 + 88);
    for (int ch = 72; ch <= 87; ++ch)
        EXPECT_EQ(before[1 + ch], QString("In %1").arg(ch + 1)) << ch;

    // The second channel of one pair and the first of another break them;
    // a relation and a name that cannot be read; a name renamed.
    console.put(relation(75), OVariant(128));
    console.put(relation(78), OVariant(1));
    console.unreadable.insert(relation(81));
    console.unreadable.insert("/Mixing/InputChannel:84/Label/Name");  // as the console keys it
    console.put(name(86), OVariant("Renamed", 16));
    console.put(name(0), OVariant("Kick", 16));
    const QStringList after = read();
    ASSERT_EQ(after.size(), 1 + 88);
    const struct {
        int channel;
        const char* name;
    } expected[] = {
        {0, "Kick"},     {72, "In 73"},   {73, "In 74"}, {74, "ch75"},  {75, "ch76"}, {76, "In 77"},
        {77, "In 78"},   {78, "ch79"},    {79, "ch80"},  {80, "ch81"},  {81, "ch82"}, {82, "In 83"},
        {84, ""},        {86, "Renamed"}, {87, "In 88"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(after[1 + e.channel], QString::fromLatin1(e.name)) << e.channel;

    // Mended again, the pairs read as pairs.
    console.put(relation(75), OVariant(1));
    console.put(relation(78), OVariant(128));
    console.unreadable.erase(relation(81));
    const QStringList mended = read();
    for (int ch : {74, 75, 78, 79, 80, 81})
        EXPECT_EQ(mended[1 + ch], QString("In %1").arg(ch + 1)) << ch;
}

TEST(Kx40ModelValues, NameListsCarryChannelNamesAndNameBrokenPairsByNumber) {
    FakeKx40Console console;
    console.put("/Mixing/InputChannel:0/Label:0/Name:0", OVariant("Kick", 16));
    console.put("/Mixing/InputChannel:72/Label:0/Name:0", OVariant("Keys L", 16));
    console.put("/Mixing/InputChannel:73/Signal/Relation", OVariant(0));
    ModelPtr model = makeModel(console);
    QStringList names;
    model->GetNameParameterList(0, names);
    ASSERT_EQ(names.size(), 1 + 88);
    EXPECT_EQ(names[0], "/Mixing/InputChannel/Label:0/Name:0");
    EXPECT_EQ(names[1], "Kick");
    EXPECT_EQ(names[1 + 72], "ch73");
    EXPECT_EQ(names[1 + 74], "");

    QStringList none;
    model->GetNameParameterList(9, none);
    model->GetNameParameterList(-1, none);
    EXPECT_TRUE(none.isEmpty());

    model->SetNameParameterList({"kNameMixModule/kNameShort1", "Drums", "Vox"});
    EXPECT_EQ(console.text("/Mixing/Mix:0/Label:0/Name:0"), "Drums");
    EXPECT_EQ(console.text("/Mixing/Mix:1/Label:0/Name:0"), "Vox");
    model->SetNameParameterList({"kNoSuchLabel", "X"});
    EXPECT_EQ(console.text("/Mixing/Mix:0/Label:0/Name:0"), "Drums");
}

// Every scene reads the same addresses: each is resolved to the console's
// ids once and read by them after, seeing the memory as it is at each read.
// Ids the console no longer takes (the address went) give a failed read,
// never the value they gave before, and the address is resolved anew once
// it is back.
TEST(Kx40ModelValues, SourceValuesAreReadByKeptIdsAndStaleIdsGiveNoValue) {
    const std::string address = "/Mixing/InputChannel:1/Fader/Level";
    FakeKx40Console console;
    console.define(address, OVariant(0));
    console.put(address, OVariant(-1200));
    ModelPtr model = makeModel(console);
    const auto level = param(*model, kLevel);
    EXPECT_EQ(model->GetValue(level.get(), 1, 0), -1200);
    const int resolutions = console.resolutions;
    EXPECT_EQ(resolutions, 1);
    for (int scene : {-300, 250, -32000}) {
        console.put(address, OVariant(scene));
        EXPECT_EQ(model->GetValue(level.get(), 1, 0), scene);
    }
    EXPECT_EQ(console.resolutions, resolutions);
    EXPECT_EQ(console.readsByIds, 4);

    console.memory.erase(FakeKx40Console::normalise(address));
    const unsigned long failed = model->failedReads();
    EXPECT_EQ(model->GetValue(level.get(), 1, 0), 0);
    EXPECT_EQ(model->failedReads(), failed + 1);

    console.define(address, OVariant(0));
    console.put(address, OVariant(450));
    EXPECT_EQ(model->GetValue(level.get(), 1, 0), 450);
    EXPECT_EQ(console.resolutions, resolutions + 1);
}

// Every scene writes the same addresses: from the first write of an address
// on, its writes go by the node ids it resolved to. Ids the console no
// longer takes are not relied on: that write goes by the text, and the ids
// are asked for again.
TEST(Kx40ModelValues, TargetValuesAreWrittenByKeptIdsAndStaleIdsAreResolvedAgain) {
    const std::string address = "/Mixing/InputChannel:1/Fader/Level";
    FakeKx40Console console;
    console.define(address, OVariant(0), -32768, 1000);
    ModelPtr model = makeModel(console);
    const auto level = param(*model, kLevel);
    for (int scene : {-1200, -300, 250, -32000}) {
        model->SetValue(level.get(), 1, scene, 0);
        EXPECT_EQ(console.integer(address), scene);
    }
    EXPECT_EQ(console.resolutions, 1);
    EXPECT_EQ(console.writesByIds, 4);
    EXPECT_EQ(console.writesByText, 0);

    console.refuseIds = true;
    model->SetValue(level.get(), 1, 700, 0);
    EXPECT_EQ(console.integer(address), 700) << "the text decides";
    EXPECT_EQ(console.writesByText, 1);
    console.refuseIds = false;
    model->SetValue(level.get(), 1, 701, 0);
    EXPECT_EQ(console.integer(address), 701);
    EXPECT_EQ(console.resolutions, 2) << "asked for again";
    EXPECT_EQ(console.writesByIds, 5);

    // An address gone from the memory fails as by its text, and is resolved
    // again once it is back.
    console.memory.erase(FakeKx40Console::normalise(address));
    EXPECT_NE(thrownText([&] { model->SetValue(level.get(), 1, 5, 0); }), "<none>");
    console.define(address, OVariant(0), -32768, 1000);
    model->SetValue(level.get(), 1, 6, 0);
    EXPECT_EQ(console.integer(address), 6);
    EXPECT_EQ(console.resolutions, 3);
}

// A bank's value is judged by its selector, which the converter reads while
// it converts: a selector it cannot read makes that position's value lost
// (the bank in use is not known), and only that position's. Within a pass
// whose reads are kept, the failed read is made again, not kept as a 0.
TEST(Kx40ModelValues, AnUnreadableSelectorLosesItsOwnPositionOnly) {
    const std::string gain = "/Mixing/InputChannel/PEQ:0/Bank:0/Band:0/Gain";
    const std::string selector = "/Mixing/InputChannel/PEQ/Select";
    const auto at = [](const std::string& name, int index) {
        return kx40::GetAddressName(QString::fromStdString(name), index).toStdString();
    };
    FakeKx40Console console;
    for (int channel = 1; channel <= 3; ++channel) {
        console.put(at(gain, channel), OVariant(30));
        console.put(at(selector, channel), OVariant(0));
    }
    console.unreadable.insert(at(selector, 2));
    ModelPtr model = makeModel(console);
    mixport_test::NullMixer tq("TQ");
    model->initParameterConverterFactory(&tq);
    std::unique_ptr<IParameterConverter> converter(model->GetConverter(gain, &tq, nullptr, false));
    ASSERT_TRUE(converter);
    IParameter* source = converter->GetSourceParameter();
    struct Case {
        int channel;
        bool written, refused;
    };
    const Case cases[] = {{1, true, false}, {2, false, true}, {3, true, false}};
    SourceReads reads;
    reads.StartPass();
    const SourceReads::Scope pass(reads, model.get(), &tq);
    for (int walk = 0; walk < 2; ++walk) {
        std::unique_ptr<IConverterIterator> positions(converter->GetSourceIterator(nullptr));
        for (const Case& c : cases) {
            const int value = model->GetValue(source, c.channel, 0);
            ConversionContext context{c.channel, 0, c.channel, 0, true};
            ASSERT_TRUE(converter->CanConvert(value, {}));
            converter->Convert(value, {}, context);
            EXPECT_EQ(context.writeValue && !context.refused, c.written) << "walk " << walk << " ch " << c.channel;
            EXPECT_EQ(context.refused, c.refused) << "walk " << walk << " ch " << c.channel;
        }
    }
}

namespace {

// A parameter object whose label a test changes: what a freed object's
// address holds when another parameter is made there.
class RelabelledParameter : public IParameter {
public:
    explicit RelabelledParameter(const std::string& label) : label(label) {}
    int GetStart() override { return 0; }
    int GetEnd() override { return 0; }
    int SubIndexStart() override { return 0; }
    int SubIndexEnd() override { return 0; }
    int GetId() override { return 0; }
    const std::string& GetIdString() override { return label; }
    IMixer* GetMixer() override { return nullptr; }
    bool IsOutputParameter() override { return false; }
    bool IsStereoParameter() override { return false; }
    std::string GetMixerId() override { return "KX40"; }
    std::string label;
};

}  // namespace

// A read finds what it knows of its parameter by the object, checked against
// the object's label, and the address by index: an object met late, an index
// beyond the kept addresses and an object now of another label each read
// their own address, as the console holds it at the time of the read.
TEST(Kx40ModelValues, EveryWayToAKeptReadReadsItsOwnAddress) {
    const std::string kMix = "/Mixing/Mix/Fader/Level";
    FakeKx40Console console;
    const auto address = [&](const std::string& label, int index) { return kx40::GetAddressText(label, index); };
    const auto value = [&](const std::string& label, int index, int round) {
        return (label == kLevel ? 1000 : 2000) + index + 100 * round;
    };
    const int indices[] = {1, 3, 1500};
    for (const std::string& label : {kLevel, kMix})
        for (int index : indices)
            console.define(address(label, index), OVariant(0));
    ModelPtr model = makeModel(console);
    RelabelledParameter first(kLevel), remade(kLevel);
    // Enough objects of the two labels that some share a place in the table
    // of objects seen.
    std::vector<std::unique_ptr<RelabelledParameter>> late;
    for (int i = 0; i < 600; ++i)
        late.push_back(std::make_unique<RelabelledParameter>(i % 2 ? kMix : kLevel));
    struct Step {
        const char* what;
        RelabelledParameter* parameter;
        const char* relabel;  // null: as it is
        int index;
    };
    const Step steps[] = {
        {"first read", &first, nullptr, 1},
        {"another index, first seen late", &first, nullptr, 3},
        {"an index beyond the kept addresses", &first, nullptr, 1500},
        {"another object of the label", &remade, nullptr, 1},
        {"the object now of another label", &remade, "/Mixing/Mix/Fader/Level", 1},
        {"its other index", &remade, nullptr, 3},
        {"beyond the kept addresses, of the other label", &remade, nullptr, 1500},
        {"the first label's object again", &first, nullptr, 1},
        {"the object of its first label again", &remade, "/Mixing/InputChannel/Fader/Level", 3},
    };
    // Each round the console holds other values: nothing is answered from an
    // earlier round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const std::string& label : {kLevel, kMix})
            for (int index : indices)
                console.put(address(label, index), OVariant(value(label, index, round)));
        remade.label = kLevel;
        for (const Step& step : steps) {
            if (step.relabel)
                step.parameter->label = step.relabel;
            EXPECT_EQ(model->GetValue(step.parameter, step.index, 0), value(step.parameter->label, step.index, round))
                << step.what;
        }
        for (const auto& p : late)
            for (int index : indices)
                EXPECT_EQ(model->GetValue(p.get(), index, 0), value(p->label, index, round)) << p->label;
    }
    EXPECT_EQ(model->failedReads(), 0u);
}
