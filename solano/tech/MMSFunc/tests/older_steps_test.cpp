// Every step of the older-data converter, each reached the way a restore
// reaches it (restore kind and field index through convertField), on small
// trees of an older and the current layout (tests/data/older): the values it
// moves arrive, and restores of another kind leave them alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/DataConverterImplForNimbus.h"
#include "config/OlderDataSteps.h"
#include "tree_support.h"

using namespace MMSFUNC;
using namespace testtree;

namespace {

std::unique_ptr<MMS::Field> older(const char* file, const char* function)
{
    return load((std::string("older/") + file).c_str(), function);
}

uint32_t convert(uint32_t flags, uint32_t index, MMS::IField* live, MapContainer& c, void* filter = nullptr,
                 uint32_t filterSize = 0)
{
    DataConverterImplForNimbus converter;
    return converter.convertField(flags, index, live, filter, filterSize, 0, nullptr, nullptr, 0, 0, nullptr, &c);
}

std::string text(MMS::IField& f, const char* path, std::initializer_list<uint32_t> idx)
{
    const OVariant v = get(f, path, idx);
    return v.getString() ? v.getString() : "";
}

// How many elements of a 5-level path over [0..a)[0..b)[0..c)[0][0] are set.
uint32_t countSet(MMS::IField& f, const char* path, uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < a; ++i)
        for (uint32_t j = 0; j < b; ++j)
            for (uint32_t k = 0; k < c; ++k)
                n += getU(f, path, {i, j, k, 0, 0}) != 0;
    return n;
}

// The mixing data of the same console: rack slot 1/3 holds a plug-in, slot 0/0 a GEQ.
std::vector<uint8_t> oldMixing()
{
    auto mixing = older("mixing-v1.xml", "Mixing");
    put(*mixing, "SendReturnRack/Slot/Assign", {1, 3, 0}, OVariant("PLUGIN02-05-01", 16));
    put(*mixing, "SendReturnRack/Slot/Assign", {0, 0, 0}, OVariant("GEQ03-01", 16));
    put(*mixing, "Surround/DownMix/SurroundBus/Level", {1, 0, 5, 0}, OVariant(int32_t(-77)));
    return exportRoot(*mixing);
}

struct ServiceScope {
    ServiceScope() : saved(olderDataServices()) {}
    ~ServiceScope() { olderDataServices() = saved; }
    OlderDataServices saved;
};

} // namespace

// A recalled scene's info (flag 0x20000, index 11): rack slot focus moves to
// the plug-in slot it names, the GPI switch to the GPI outputs, mix focus
// switches with a key become bus type entries (two mixes per entry), focus
// keys are split by theatre select. A restore of another kind runs only the
// GPI step.
TEST(OlderDataSteps, SceneInfoOfARecalledScene)
{
    auto info = older("sceneinfo-v1.xml", "SceneInfo");
    put(*info, "Rack/Slot/Focus/On", {1, 3, 0, 0}, OVariant(1u));
    put(*info, "Rack/Slot/Focus/On", {0, 0, 0, 0}, OVariant(1u));
    put(*info, "GPI/On", {0, 0}, OVariant(1u));
    put(*info, "Mix/Focus/On", {0, 7, 0}, OVariant(1u));
    put(*info, "Focus/Mix/EQ", {0, 7, 0}, OVariant(1u));
    put(*info, "Mix/Focus/On", {0, 10, 0}, OVariant(1u));  // switched on, but no key
    put(*info, "Focus/Mix/EQ", {0, 12, 0}, OVariant(1u));  // a key, but switched off
    put(*info, "Focus/InputChannel/EQ", {0, 2, 0}, OVariant(1u));
    put(*info, "Focus/InputChannel/Dynamics", {0, 3, 1}, OVariant(1u));
    put(*info, "Focus/InputChannel/DirectOutPatch", {0, 1, 0}, OVariant(1u));
    put(*info, "Focus/Mix/Dynamics", {0, 71, 0}, OVariant(1u));
    MapContainer c;
    c.data[11] = exportRoot(*info);
    c.data[0] = oldMixing();

    auto live = older("sceneinfo.xml", "SceneInfo");
    convert(kConvertSceneInfo, 11, live.get(), c);
    EXPECT_EQ(getU(*live, "CoralRack/PlugIn/LR/Focus/On", {2, 5, 1, 0, 0}), 1u);
    EXPECT_EQ(countSet(*live, "CoralRack/PlugIn/LR/Focus/On", 3, 16, 2), 1u);  // the GEQ slot sets nothing
    EXPECT_EQ(getU(*live, "GPI/OutPort/ToConsole/On", {0, 0, 0, 0}), 1u);
    EXPECT_EQ(getU(*live, "GPI/OutPort/ToConsole/On", {0, 0, 1, 0}), 1u);
    EXPECT_EQ(getU(*live, "GPI/OutPort/ToEngine/On", {0, 0, 0, 0}), 1u);
    for (uint32_t entry = 0; entry < 36; ++entry)
        EXPECT_EQ(getU(*live, "MixBusType/Focus/On", {0, entry, 0}), entry == 3 ? 1u : 0u) << entry;
    EXPECT_EQ(getU(*live, "Focus/InputChannel/EQTheatreSelect", {0, 2, 0}), 1u);
    EXPECT_EQ(getU(*live, "Focus/InputChannel/DynamicsTheatreSelect", {0, 3, 1}), 1u);
    EXPECT_EQ(getU(*live, "Focus/InputChannel/DirectOutOn", {0, 1, 0}), 1u);
    EXPECT_EQ(getU(*live, "Focus/InputChannel/DirectOutOn", {0, 2, 0}), 0u);
    EXPECT_EQ(getU(*live, "Focus/Mix/DynamicsTheatreSelect", {0, 71, 0}), 1u);

    auto other = older("sceneinfo.xml", "SceneInfo");
    convert(kConvertScene, 11, other.get(), c);
    EXPECT_EQ(getU(*other, "GPI/OutPort/ToEngine/On", {0, 0, 0, 0}), 1u);
    EXPECT_EQ(countSet(*other, "CoralRack/PlugIn/LR/Focus/On", 3, 16, 2), 0u);
    EXPECT_EQ(getU(*other, "MixBusType/Focus/On", {0, 3, 0}), 0u);
    EXPECT_EQ(getU(*other, "Focus/InputChannel/EQTheatreSelect", {0, 2, 0}), 0u);
}

namespace {

// An old console's setup (4), mixing (0) and backup (16).
MapContainer oldSetupConsole()
{
    auto setup = older("setup-v1.xml", "Setup");
    put(*setup, "Rack/Slot/RecallSafe/On", {1, 3, 0, 0}, OVariant(1u));
    put(*setup, "Mix/RecallSafe/On", {0, 6, 0}, OVariant(1u));
    put(*setup, "RecallSafe/Mix/EQ", {0, 6, 0}, OVariant(1u));
    put(*setup, "RecallSafe/InputChannel/EQ", {0, 0, 0}, OVariant(1u));
    put(*setup, "RecallSafe/Mix/EQ", {0, 71, 0}, OVariant(1u));
    put(*setup, "DanteRemoteControl/IOUnit/TargetSlot", {0, 4, 0}, OVariant(3u << 16));
    auto backup = older("backup-v1.xml", "Backup");
    put(*backup, "ToPhones/Cue/Point", {0, 0, 0}, OVariant(1u));
    put(*backup, "Scene/Current/EditFlag", {0, 0, 0}, OVariant(1u));
    put(*backup, "Scene/Current/Number", {0, 0, 0}, OVariant(42u));
    put(*backup, "NetworkConfig/WX/IPv4Address", {0, 0, 0}, OVariant("10.0.0.5", 16));
    put(*backup, "WordClock/Source", {0, 0}, OVariant(3u));
    put(*backup, "DanteNetwork/Config/DeviceID", {0, 0, 0}, OVariant("dev-1", 16));
    put(*backup, "TollandAutomixer/MeterType", {0, 0}, OVariant(2u));
    put(*backup, "EventList/Enable", {0, 0}, OVariant(1u));
    MapContainer c;
    c.data[4] = exportRoot(*setup);
    c.data[0] = oldMixing();
    c.data[16] = exportRoot(*backup);
    return c;
}

// A live setup after the stored data were imported: Dante units 0 and 5
// (slot 0) and 4 (target slot 3) in use, patch sources on every input port.
std::unique_ptr<MMS::Field> liveSetup()
{
    auto live = older("setup.xml", "Setup");
    for (uint32_t k = 0; k < 4; ++k)
        put(*live, "DanteNetwork/InputPort/Patch/Source", {k, 7, 0, 0}, OVariant(99u));
    put(*live, "DanteRemoteControl/IOUnit/TargetSlot", {0, 4, 0}, OVariant(3u << 16));
    for (uint32_t unit : {0u, 4u, 5u}) {
        put(*live, "DanteRemoteControl/IOUnit/DeviceMount", {0, unit, 0}, OVariant(1u));
        put(*live, "DanteRemoteControl/IOUnit/ProductName", {0, unit, 0}, OVariant("Rio", 8));
        put(*live, "DanteRemoteControl/IOUnit/InPortNum", {0, unit, 0}, OVariant(16u));
        put(*live, "DanteRemoteControl/IOUnit/OutputPort/Patch/Source", {0, unit, 0, 7, 0}, OVariant(5u));
    }
    return live;
}

} // namespace

// The backup restore's first pass over the setup (flag 0x2, index 4): the
// phones, scene, network, word clock, Dante, automixer and event list
// collections come from the stored backup; the Dante remote-control step
// clears the network input patches but those of slot 2, and resets every
// unit whose target slot is not 3.
TEST(OlderDataSteps, SetupFirstPass)
{
    MapContainer c = oldSetupConsole();
    auto live = liveSetup();
    convert(kConvertSetup, 4, live.get(), c);
    EXPECT_EQ(getU(*live, "ToPhones/Cue/Point", {0, 0, 0}), 1u);
    EXPECT_EQ(getU(*live, "Scene/Current/EditFlag", {0, 0, 0}), 1u);
    EXPECT_EQ(getU(*live, "Scene/Current/Number", {0, 0, 0}), 42u);
    EXPECT_EQ(text(*live, "NetworkConfig/WX/IPv4Address", {0, 0, 0}), "10.0.0.5");
    EXPECT_EQ(getU(*live, "WordClock/Source", {0, 0}), 3u);
    EXPECT_EQ(text(*live, "DanteNetwork/Config/DeviceID", {0, 0, 0}), "dev-1");
    EXPECT_EQ(getU(*live, "TollandAutomixer/MeterType", {0, 0}), 2u);
    EXPECT_EQ(getU(*live, "EventList/Enable", {0, 0}), 1u);

    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(getU(*live, "DanteNetwork/InputPort/Patch/Source", {k, 7, 0, 0}), k == 2 ? 99u : 0u) << k;
    EXPECT_EQ(getU(*live, "DanteRemoteControl/IOUnit/DeviceMount", {0, 4, 0}), 1u);
    EXPECT_EQ(getU(*live, "DanteRemoteControl/IOUnit/InPortNum", {0, 4, 0}), 16u);
    EXPECT_EQ(getU(*live, "DanteRemoteControl/IOUnit/OutputPort/Patch/Source", {0, 4, 0, 7, 0}), 5u);
    EXPECT_EQ(getU(*live, "DanteRemoteControl/IOUnit/DeviceMount", {0, 5, 0}), 0u);
    EXPECT_EQ(text(*live, "DanteRemoteControl/IOUnit/ProductName", {0, 5, 0}), "        ");
    EXPECT_EQ(getU(*live, "DanteRemoteControl/IOUnit/InPortNum", {0, 5, 0}), 0u);
    EXPECT_EQ(getU(*live, "DanteRemoteControl/IOUnit/WithRecall", {0, 5, 0}), 1u);
    EXPECT_EQ(getU(*live, "DanteRemoteControl/IOUnit/OutputPort/Patch/Source", {0, 5, 0, 7, 0}), 0u);

    // The recall-safe steps belong to the second pass.
    EXPECT_EQ(countSet(*live, "CoralRack/PlugIn/LR/RecallSafe/On", 3, 16, 2), 0u);
    EXPECT_EQ(getU(*live, "MixBusType/RecallSafe/On", {0, 3, 0}), 0u);
    EXPECT_EQ(getU(*live, "RecallSafe/InputChannel/EQTheatreSelect", {0, 0, 0}), 0u);
}

// The backup restore's second pass over the setup (flag 0x10000, index 4):
// rack slot recall safe, mix recall-safe keys and the recall-safe key split;
// the collections of the first pass are not taken again.
TEST(OlderDataSteps, SetupSecondPass)
{
    MapContainer c = oldSetupConsole();
    auto live = liveSetup();
    convert(kConvertSetupSecondPass, 4, live.get(), c);
    EXPECT_EQ(getU(*live, "CoralRack/PlugIn/LR/RecallSafe/On", {2, 5, 1, 0, 0}), 1u);
    EXPECT_EQ(countSet(*live, "CoralRack/PlugIn/LR/RecallSafe/On", 3, 16, 2), 1u);
    for (uint32_t entry = 0; entry < 36; ++entry)
        EXPECT_EQ(getU(*live, "MixBusType/RecallSafe/On", {0, entry, 0}), entry == 3 ? 1u : 0u) << entry;
    EXPECT_EQ(getU(*live, "RecallSafe/InputChannel/EQTheatreSelect", {0, 0, 0}), 1u);
    EXPECT_EQ(getU(*live, "RecallSafe/Mix/EQTheatreSelect", {0, 71, 0}), 1u);
    EXPECT_EQ(getU(*live, "ToPhones/Cue/Point", {0, 0, 0}), 0u);
    EXPECT_EQ(getU(*live, "EventList/Enable", {0, 0}), 0u);
}

// The console setup (flag 0x2, index 149): MIDI settings and cue buttons
// come from the stored setup (cue buttons of at most the console's input
// channels), mix global-paste keys and the global-paste key split from the
// stored console setup.
TEST(OlderDataSteps, ConsoleSetup)
{
    ServiceScope services;
    auto setup = older("setup-v1.xml", "Setup");
    put(*setup, "MIDI/Channel/Tx", {0, 0, 0}, OVariant(5u));
    put(*setup, "MIDI/ProgramChange/Mode/Bank", {0, 0, 0, 0}, OVariant(1u));
    put(*setup, "MIDI/ProgramChange/Bank/ProgramNumber/AssignedType", {0, 0, 3, 4, 0}, OVariant(2u));
    put(*setup, "MIDI/ProgramChange/Bank/ProgramNumber/AssignedNumber", {0, 0, 15, 127, 0}, OVariant(77u));
    put(*setup, "MIDI/ControlChange/Event/Param", {0, 0, 119, 3}, OVariant(300u));
    put(*setup, "MIDI/OtherCommand/Echo", {0, 0, 0}, OVariant(1u));
    put(*setup, "Cue/CueButton/Course/Assign", {0, 0, 2, 0}, OVariant(9u));
    put(*setup, "Cue/CueButton/InputChannel/Assign", {0, 0, 2, 0}, OVariant(3u));
    put(*setup, "Cue/CueButton/InputChannel/Assign", {0, 0, 3, 0}, OVariant(4u));
    put(*setup, "Cue/CueButton/DCA/Assign", {0, 0, 23, 0}, OVariant(24u));
    auto console = older("consolesetup-v1.xml", "ConsoleSetup");
    put(*console, "Mix/GlobalPaste/On", {0, 1, 0}, OVariant(1u));
    put(*console, "GlobalPaste/Mix/EQ", {0, 1, 0}, OVariant(1u));
    put(*console, "GlobalPaste/InputChannel/DirectOutPatch", {0, 3, 0}, OVariant(1u));
    MapContainer c;
    c.data[4] = exportRoot(*setup);
    c.data[149] = exportRoot(*console);

    // A console of three input channels.
    olderDataServices().inputChannelMax = 3;
    auto live = older("consolesetup.xml", "ConsoleSetup");
    EXPECT_EQ(convert(kConvertSetup, 149, live.get(), c), 1u);
    EXPECT_EQ(getU(*live, "MIDI/Channel/Tx", {0, 0, 0}), 5u);
    EXPECT_EQ(getU(*live, "MIDI/ProgramChange/Mode/Bank", {0, 0, 0, 0}), 1u);
    EXPECT_EQ(getU(*live, "MIDI/ProgramChange/Bank/ProgramNumber/AssignedType", {0, 0, 3, 4, 0}), 2u);
    EXPECT_EQ(getU(*live, "MIDI/ProgramChange/Bank/ProgramNumber/AssignedNumber", {0, 0, 15, 127, 0}), 77u);
    EXPECT_EQ(getU(*live, "MIDI/ControlChange/Event/Param", {0, 0, 119, 3}), 300u);
    EXPECT_EQ(getU(*live, "MIDI/OtherCommand/Echo", {0, 0, 0}), 1u);
    EXPECT_EQ(getU(*live, "Cue/CueButton/Console/Course/Assign", {0, 0, 0, 2, 0}), 9u);
    EXPECT_EQ(getU(*live, "Cue/CueButton/Console/InputChannel/Assign", {0, 0, 0, 2, 0}), 3u);
    EXPECT_EQ(getU(*live, "Cue/CueButton/Console/InputChannel/Assign", {0, 0, 0, 3, 0}), 0u);
    EXPECT_EQ(getU(*live, "Cue/CueButton/Console/DCA/Assign", {0, 0, 0, 23, 0}), 24u);
    for (uint32_t entry = 0; entry < 36; ++entry)
        EXPECT_EQ(getU(*live, "MixBusType/GlobalPaste/On", {0, entry, 0}), entry == 0 ? 1u : 0u) << entry;
    // The key split takes only the console's input channels too.
    EXPECT_EQ(getU(*live, "GlobalPaste/InputChannel/DirectOutOn", {0, 3, 0}), 0u);
    olderDataServices().inputChannelMax = 144;
    auto all = older("consolesetup.xml", "ConsoleSetup");
    convert(kConvertSetup, 149, all.get(), c);
    EXPECT_EQ(getU(*all, "GlobalPaste/InputChannel/DirectOutOn", {0, 3, 0}), 1u);
    EXPECT_EQ(getU(*all, "Cue/CueButton/Console/InputChannel/Assign", {0, 0, 0, 3, 0}), 4u);
}

namespace {

// Defaults of our own for the surround and rack display paths, recognisable
// by path and indices.
uint32_t fakeDefault(void* value, const char* path, const uint32_t* idx, uint32_t levels)
{
    const std::string p = path;
    const uint32_t id = 100 + idx[0] * 10 + idx[levels - 2];
    if (p.size() > 4 && p.compare(p.size() - 4, 4, "Name") == 0) {
        const std::string name = "N" + std::to_string(id);
        *static_cast<OVariant*>(value) = OVariant(name.c_str(), 8);
    } else if (p == "Surround/DownMix/SurroundBus/Level") {
        *static_cast<OVariant*>(value) = OVariant(int32_t(-int32_t(id)));
    } else {
        *static_cast<OVariant*>(value) = OVariant(id);
    }
    return 0;
}

} // namespace

// The mixing field of a scene (flag 0x1, index 0): input patch bank sources
// of kind 53 are cleared, cue, monitor and phones insert patches come from
// the stored setup and backup, surround parameters absent from the stored
// data take their defaults. Stored data that already have the second GEQ
// rack keep the patch sources.
TEST(OlderDataSteps, MixingOfAScene)
{
    ServiceScope services;
    olderDataServices().defaultValue = fakeDefault;
    MapContainer c = oldSetupConsole();
    auto setup = older("setup-v1.xml", "Setup");
    put(*setup, "Cue/Insert/Line/Patch/Source", {1, 0, 1, 0, 0}, OVariant(0x1234u));
    put(*setup, "Monitor/Insert/Line/Patch/Source", {1, 0, 2, 0, 0}, OVariant(0x5678u));
    c.data[4] = exportRoot(*setup);
    auto backup = older("backup-v1.xml", "Backup");
    put(*backup, "ToPhones/Insert/Line/Patch/Source", {1, 0, 1, 0, 0}, OVariant(0x9ABCu));
    c.data[16] = exportRoot(*backup);

    const uint32_t kind53 = 53u << 21, kind52 = 52u << 21, other = (53u << 21) | 0x40000000u;
    auto prepare = [&] {
        auto live = older("mixing.xml", "Mixing");
        put(*live, "InputChannel/InPatch/Bank/Source", {1, 0, 1, 0}, OVariant(kind53));
        put(*live, "InputChannel/InPatch/Bank/Source", {2, 0, 0, 0}, OVariant(kind52));
        put(*live, "InputChannel/InPatch/Bank/Source", {3, 0, 0, 0}, OVariant(other));
        put(*live, "Surround/DownMix/SurroundBus/Level", {1, 0, 5, 0}, OVariant(int32_t(-77)));  // as imported
        return live;
    };
    auto live = prepare();
    convert(kConvertScene, 0, live.get(), c);
    EXPECT_EQ(getU(*live, "InputChannel/InPatch/Bank/Source", {1, 0, 1, 0}), 0u);
    EXPECT_EQ(getU(*live, "InputChannel/InPatch/Bank/Source", {2, 0, 0, 0}), kind52);
    EXPECT_EQ(getU(*live, "InputChannel/InPatch/Bank/Source", {3, 0, 0, 0}), other);
    EXPECT_EQ(getU(*live, "Cue/Insert/Line/Patch/Source", {1, 0, 1, 0, 0}), 0x1234u);
    EXPECT_EQ(getU(*live, "Monitor/Insert/Line/Patch/Source", {1, 0, 2, 0, 0}), 0x5678u);
    EXPECT_EQ(getU(*live, "ToPhones/Insert/Line/Patch/Source", {1, 0, 1, 0, 0}), 0x9ABCu);
    EXPECT_EQ(getU(*live, "Surround/BusAssign/Assign", {1, 5, 0}), 115u);
    EXPECT_EQ(getU(*live, "Surround/BusAssign/Assign", {0, 0, 0}), 100u);
    EXPECT_EQ(text(*live, "Surround/BusName/SurroundBus/Name", {1, 0, 5, 0}), "N115");
    EXPECT_EQ(text(*live, "Surround/BusName/DownMix/Name", {1, 0, 1, 0}), "N111");
    EXPECT_EQ(getU(*live, "Surround/DownMix/SurroundBus/ToL", {1, 0, 5, 0}), 115u);
    EXPECT_EQ(getU(*live, "Surround/DownMix/SurroundBus/ToR", {0, 0, 3, 0}), 103u);
    EXPECT_EQ(get(*live, "Surround/DownMix/SurroundBus/Level", {1, 0, 5, 0}).getInteger(), -77);
    EXPECT_EQ(getU(*live, "CoralRackDisplay/StartDspNo", {1, 0}), 111u);

    // Stored data with the second GEQ rack are of the newer layout already.
    c.data[0] = exportRoot(*load("mixing.xml", "Mixing"));
    auto newer = prepare();
    convert(kConvertScene, 0, newer.get(), c);
    EXPECT_EQ(getU(*newer, "InputChannel/InPatch/Bank/Source", {1, 0, 1, 0}), kind53);

    // A restore of the setup does not touch the mixing steps.
    auto setupRestore = prepare();
    convert(kConvertSetup, 0, setupRestore.get(), c);
    EXPECT_EQ(getU(*setupRestore, "Cue/Insert/Line/Patch/Source", {1, 0, 1, 0, 0}), 0u);
}

namespace {
bool knownPlugin(const char* name, uint8_t* slot, uint8_t* item)
{
    if (std::string(name) == "Comp276") {
        *slot = 2, *item = 3;
        return true;
    }
    return false;
}
} // namespace

// The plug-in racks of a scene (flag 0x1, index 2): a known plug-in keeps
// its name and gets its slot size and item number with its parameters, an
// unknown one is left empty; racks beyond the console's count are not
// converted.
TEST(OlderDataSteps, PlugInRacksOfAScene)
{
    ServiceScope services;
    olderDataServices().findPluginType = knownPlugin;
    auto coral = older("coral-v1.xml", "CoralRack");
    for (uint32_t rack : {0u, 1u})
        put(*coral, "CoralRack/PlugIn/PluginName", {rack, 4, 0}, OVariant("Comp276", 17));
    put(*coral, "CoralRack/PlugIn/PluginName", {0, 0, 0}, OVariant("Unknown", 17));
    put(*coral, "CoralRack/PlugIn/LR/Gain", {0, 4, 0, 0}, OVariant(int32_t(55)));
    MapContainer c;
    c.data[2] = exportRoot(*coral);
    olderDataServices().coralRackMax = 1;
    auto live = older("coral.xml", "CoralRack");
    EXPECT_EQ(convert(kConvertScene, 2, live.get(), c), 1u);
    EXPECT_EQ(text(*live, "CoralRack2/PlugIn/PluginName", {0, 4, 0}), "Comp276");
    EXPECT_EQ(getU(*live, "CoralRack2/PlugIn/SlotSize", {0, 4, 0}), 2u);
    EXPECT_EQ(getU(*live, "CoralRack2/PlugIn/ItemNum", {0, 4, 0}), 3u);
    EXPECT_EQ(get(*live, "CoralRack2/PlugIn/LR/Gain", {0, 4, 0, 0}).getInteger(), 55);
    EXPECT_EQ(text(*live, "CoralRack2/PlugIn/PluginName", {0, 0, 0}), "");
    EXPECT_EQ(getU(*live, "CoralRack2/PlugIn/SlotSize", {0, 0, 0}), 0u);
    EXPECT_EQ(text(*live, "CoralRack2/PlugIn/PluginName", {1, 4, 0}), "");  // the console has one rack
    auto setupRestore = older("coral.xml", "CoralRack");
    convert(kConvertSetup, 2, setupRestore.get(), c);
    EXPECT_EQ(text(*setupRestore, "CoralRack2/PlugIn/PluginName", {0, 4, 0}), "");
}

// A CSIO unit's setup (flag 0x2, index 141): the two-track gains come from
// its processing data (139) while the stored setup lacks them; word clock,
// multicast and phantom master come from its backup (143) unless the recall
// filter holds a value for them.
TEST(OlderDataSteps, CsioSetup)
{
    auto processing = older("csio-processing.xml", "CSIOProcessing");
    put(*processing, "2trRec/RecIn/Gain", {0, 0, 0}, OVariant(int32_t(-100)));
    put(*processing, "2trRec/PbOut/Gain", {0, 0, 0}, OVariant(int32_t(20)));
    auto backup = older("csio-backup.xml", "CSIOBackup");
    put(*backup, "WordClock/Source", {0, 0}, OVariant(2u));
    put(*backup, "NetworkConfig/MulticastPacket/On", {0, 0, 0}, OVariant(1u));
    put(*backup, "Unit/48VMaster", {0, 0}, OVariant(1u));
    MapContainer c;
    c.data[141] = exportRoot(*older("csio-setup-v1.xml", "CSIOSetup"));
    c.data[139] = exportRoot(*processing);
    c.data[143] = exportRoot(*backup);
    auto held = older("csio-setup.xml", "CSIOSetup");
    put(*held, "WordClock/Source", {0, 0}, OVariant(1u));
    std::vector<uint8_t> filter = exportRoot(*held);

    auto live = older("csio-setup.xml", "CSIOSetup");
    EXPECT_EQ(convert(kConvertSetup, 141, live.get(), c, filter.data(), uint32_t(filter.size())), 1u);
    EXPECT_EQ(get(*live, "2trRec/RecIn/Gain", {0, 0, 0}).getInteger(), -100);
    EXPECT_EQ(get(*live, "2trRec/PbOut/Gain", {0, 0, 0}).getInteger(), 20);
    EXPECT_EQ(getU(*live, "WordClock/Source", {0, 0}), 0u);
    EXPECT_EQ(getU(*live, "NetworkConfig/MulticastPacket/On", {0, 0, 0}), 1u);
    EXPECT_EQ(getU(*live, "Unit/48VMaster", {0, 0}), 1u);

    // Without a filter every value is taken; a stored setup with the gains keeps its own.
    c.data[141] = exportRoot(*older("csio-setup.xml", "CSIOSetup"));
    auto again = older("csio-setup.xml", "CSIOSetup");
    convert(kConvertSetup, 141, again.get(), c);
    EXPECT_EQ(getU(*again, "WordClock/Source", {0, 0}), 2u);
    EXPECT_EQ(get(*again, "2trRec/RecIn/Gain", {0, 0, 0}).getInteger(), 0);
}
