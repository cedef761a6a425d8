// Input channel entries and the head amps of their ports: a channel is
// followed through its selected patch bank to the port that feeds it, its
// entry keeps that port's head amp, and a recall puts it onto the head amp
// of the port the destination channel is patched to, as far as both kinds
// of port have the same settings.
#include <gtest/gtest.h>

#include "contents/ChannelPairs.h"
#include "contents/InputPatch.h"
#include "contents/LibraryContents.h"
#include "FieldTables.h"
#include "MBDFMMSBlocks.h"
#include "support.h"

using contents_test::getInt;
using contents_test::loadField;
using contents_test::put;
using namespace MMSFUNC;

namespace {

uint32_t rackPort(uint32_t family, uint32_t rack, uint32_t port)
{
    return (1u << 30) | ((family + 1) << 21) | (rack << 12) | port;
}
uint32_t ioPort(uint32_t kind, uint32_t slot, uint32_t subSlot, uint32_t port)
{
    return (kind << 21) | (slot << 15) | (subSlot << 12) | port;
}
uint32_t remoteRackPort(uint32_t rackKind, uint32_t rack, uint32_t port)
{
    return (1u << 30) | (rackKind << 21) | (rack << 12) | port;
}

struct Console : contents_test::Kx40Memories {
    std::unique_ptr<MMS::Field> rack0 = loadField(KX40_DESCRIPTORS, "TarnProcessing.xml", "Processing");
    std::unique_ptr<MMS::Field> rack1 = loadField(KX40_DESCRIPTORS, "TarnProcessing.xml", "Processing");
    std::unique_ptr<MMS::Field> unit0 = loadField(KX40_DESCRIPTORS, "LocalIOProcessing.xml", "Processing");
    Console()
    {
        collection.fields[19] = rack0.get();
        collection.fields[20] = rack1.get();
        collection.fields[139] = unit0.get();
    }
    void patch(uint32_t channel, uint32_t bank, uint32_t code)
    {
        put(*mixing, "InputChannel/InPatch/Select", {channel, 0, 0}, OVariant(uint32_t(bank)));
        put(*mixing, "InputChannel/InPatch/Bank/Source", {channel, 0, bank, 0}, OVariant(uint32_t(code)));
    }
    // Dante card slot 1, port 4 carries port 9 of remote rack 5; unit 6
    // of the remote control serves that rack.
    void remoteUnit(bool served)
    {
        put(*setup, "DanteNetwork/InputPort/Patch/Source", {1, 4, 0, 0}, OVariant(remoteRackPort(3, 5, 3)));
        put(*setup, "DanteRemoteControl/IOUnit/TargetSlot", {0, 6, 0},
            OVariant(uint32_t(served ? (3u << 16) | (5u << 8) : 0)));
    }
};

PlaceholderMap inputMap(uint32_t channel, bool withHeadAmps)
{
    PlaceholderMap map;
    for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"#AllEQBank", "2"}, {"#AllEQBand", "4"}, {"#AllDynNum", "2"}, {"#AllDynBank", "2"},
             {"#AllInsert", "2"}, {"#AllSurround", "1"}, {"#AllMuteGroup", "8"}, {"#AllInPatchBank", "2"},
             {"#_ChForMask", "INVALID"}, {"#_ChForPatch", "INVALID"}, {"#_ChForRelation", "INVALID"}})
        setPlaceholder(&map, key, value);
    if (withHeadAmps)
        setPlaceholder(&map, "#_WithHAForInputCH", "");
    return mapForChannel(map, channel);
}

std::string text(const PlaceholderMap& map, const char* key)
{
    const char* t = placeholderText(map, key);
    return t ? t : "<none>";
}

TEST(InputPatch, EachPatchLeadsToTheHeadAmpOfItsPort)
{
    Console c;
    c.remoteUnit(true);
    const struct {
        const char* name;
        uint32_t code;
        bool served;
        uint32_t portKind;
        const char* unitPath;
        const char* inPort;
        const char* msDecode;
        const char* compensationOn;
    } rows[] = {
        {"rack 2 of the second network, input 7 of row 1", rackPort(1, 2, 32 + 16 + 7), true, kPortKindTrestle,
         "TARN101_Processing", "/TARN101_Processing/Trestle:1/InputPort:7", "/TARN101_Processing/Trestle:1/MSDecode:3",
         "Compensation:0/On:0"},
        {"rack 1, a PX input", rackPort(0, 1, 20), true, kPortKindPx, "TARN000_Processing",
         "/TARN000_Processing/PX:1/InputPort:4", "/TARN000_Processing/PX:1/MSDecode:2", "Compensation:0/On:0"},
        {"second console unit's Trestle card", ioPort(10, 3, 2, 6), true, kPortKindTrestle, "CSIO01_Processing",
         "/CSIO01_Processing/Trestle:3/InputPort:6", "/CSIO01_Processing/Trestle:3/MSDecode:3",
         "Compensation:0/On:0"},
        {"engine PX slot", ioPort(20, 1, 0, 5), true, kPortKindPx, "Processing", "/Processing/PX:1/InputPort:5",
         "/Processing/PX:1/MSDecode:2", "Compensation:0/On:0"},
        {"Dante card port to a served remote unit", ioPort(21, 1, 0, 4), true, kPortKindDante, "Mixing",
         "/Mixing/DanteRemoteControl:0/IOUnit:6/InputPort:3", "/Mixing/DanteRemoteControl:0/IOUnit:6/MSDecode:1",
         "CompensationOn:0"},
        {"Dante card port whose rack no unit serves", ioPort(21, 1, 0, 4), false, kPortKindNone, "", "INVALID",
         "INVALID", "<none>"},
        {"rack port past the inputs", rackPort(0, 1, 200), true, kPortKindNone, "", "INVALID", "INVALID", "<none>"},
        {"rack 13 does not exist", rackPort(0, 13, 40), true, kPortKindNone, "", "INVALID", "INVALID", "<none>"},
        {"an output port has no head amp", ioPort(31, 0, 0, 1), true, kPortKindNone, "", "INVALID", "INVALID",
         "<none>"},
    };
    for (const auto& row : rows) {
        c.remoteUnit(row.served);
        c.patch(12, 1, row.code);
        const InputPatchAddressSet patch(&c.collection, 12);
        EXPECT_EQ(patch.result(), 0u) << row.name;
        EXPECT_EQ(patch.isValid() ? patch.getPortKind() : uint32_t(kPortKindNone), row.portKind) << row.name;
        if (patch.isValid())
            EXPECT_EQ(patch.getUnitPath(), row.unitPath) << row.name;
        PlaceholderMap map = inputMap(12, true);
        ASSERT_EQ(setHeadAmpPlaceholders(&c.collection, 12, &map), 0u);
        EXPECT_EQ(text(map, "#HAInPort"), row.inPort) << row.name;
        EXPECT_EQ(text(map, "#HAMSDecode"), row.msDecode) << row.name;
        EXPECT_EQ(text(map, "#CompensationOn"), row.compensationOn) << row.name;
    }
}

TEST(InputPatch, WithoutTheConsolesPatchOrOutsideAnInputLibraryNoHeadAmpIsNamed)
{
    Console c;
    c.patch(12, 0, rackPort(0, 1, 40));
    PlaceholderMap map = inputMap(12, false);
    setHeadAmpPlaceholders(&c.collection, 12, &map);
    EXPECT_EQ(text(map, "#HAInPort"), "INVALID");

    contents_test::TestCollection noSetup;
    noSetup.fields = {{0, c.mixing.get()}};
    const InputPatchAddressSet patch(&noSetup, 12);
    EXPECT_EQ(patch.result(), 0x80000000u);
    EXPECT_FALSE(patch.isValid());
    PlaceholderMap applied = inputMap(12, true);
    EXPECT_EQ(patch.applyTo(&applied), 0u);
    EXPECT_EQ(text(applied, "#FieldName"), "<none>");
}

TEST(InputPatch, APortSetsTheCardOrRemoteUnitPlaceholders)
{
    Console c;
    c.remoteUnit(true);
    c.patch(2, 0, rackPort(1, 2, 32 + 16 + 7));
    PlaceholderMap map;
    InputPatchAddressSet(&c.collection, 2).applyTo(&map);
    EXPECT_EQ(text(map, "#FieldName"), "TARN101_Processing");
    EXPECT_EQ(text(map, "#SlotNo"), "1");
    EXPECT_EQ(text(map, "#PortNo"), "7");
    EXPECT_EQ(text(map, "#HalfPortNo"), "3");
    c.patch(2, 0, ioPort(21, 1, 0, 4));
    PlaceholderMap dante;
    InputPatchAddressSet(&c.collection, 2).applyTo(&dante);
    EXPECT_EQ(text(dante, "#UnitNo"), "6");
    EXPECT_EQ(text(dante, "#PortNo"), "3");
}

// Head-amp values a Trestle input holds, all apart from the memory's
// defaults.
void fillTrestleHeadAmp(MMS::IField& f, uint32_t slot, uint32_t port)
{
    put(f, "Trestle/InputPort/Phase", {slot, port, 0}, OVariant(uint32_t(1)));
    put(f, "Trestle/InputPort/HeadAmp/48V", {slot, port, 0, 0}, OVariant(uint32_t(1)));
    put(f, "Trestle/InputPort/HeadAmp/Gain", {slot, port, 0, 0}, OVariant(int32_t(37)));
    put(f, "Trestle/InputPort/HeadAmp/Compensation/On", {slot, port, 0, 0, 0}, OVariant(uint32_t(1)));
    put(f, "Trestle/InputPort/HeadAmp/Compensation/Gain", {slot, port, 0, 0, 0}, OVariant(int32_t(12)));
    put(f, "Trestle/InputPort/Sheen/On", {slot, port, 0, 0}, OVariant(uint32_t(1)));
    put(f, "Trestle/InputPort/Sheen/Texture", {slot, port, 0, 0}, OVariant(int32_t(5)));
    put(f, "Trestle/InputPort/Sheen/Type", {slot, port, 0, 0}, OVariant("Blue", 16));
    put(f, "Trestle/MSDecode/On", {slot, port / 2, 0}, OVariant(uint32_t(1)));
    put(f, "Trestle/MSDecode/SideGain", {slot, port / 2, 0}, OVariant(int32_t(-6)));
}

struct HeadAmpValues {
    int32_t phase, phantom, gain, compOn, compGain, sheenOn, texture;
    std::string type;
    int32_t msOn, side;
};

HeadAmpValues trestleAt(MMS::IField& f, uint32_t slot, uint32_t port)
{
    return {getInt(f, "Trestle/InputPort/Phase", {slot, port, 0}),
            getInt(f, "Trestle/InputPort/HeadAmp/48V", {slot, port, 0, 0}),
            getInt(f, "Trestle/InputPort/HeadAmp/Gain", {slot, port, 0, 0}),
            getInt(f, "Trestle/InputPort/HeadAmp/Compensation/On", {slot, port, 0, 0, 0}),
            getInt(f, "Trestle/InputPort/HeadAmp/Compensation/Gain", {slot, port, 0, 0, 0}),
            getInt(f, "Trestle/InputPort/Sheen/On", {slot, port, 0, 0}),
            getInt(f, "Trestle/InputPort/Sheen/Texture", {slot, port, 0, 0}),
            contents_test::get(f, "Trestle/InputPort/Sheen/Type", {slot, port, 0, 0}).getString(),
            getInt(f, "Trestle/MSDecode/On", {slot, port / 2, 0}),
            getInt(f, "Trestle/MSDecode/SideGain", {slot, port / 2, 0})};
}

// Channel 3 fed by rack 1's Trestle input 5, whose head amp is apart from
// the defaults, with the remote unit served: the values an entry of the
// channel carries.
HeadAmpValues patchSourceChannel(Console& c)
{
    c.remoteUnit(true);
    fillTrestleHeadAmp(*c.rack0, 1, 5);
    c.patch(3, 1, rackPort(0, 1, 32 + 16 + 5));
    return trestleAt(*c.rack0, 1, 5);
}

// The remote unit's port 3 took the Trestle input's 48V, gain and gain
// compensation.
void expectRemoteHeadAmpTaken(MMS::IField& mixing, const char* what)
{
    EXPECT_EQ(getInt(mixing, "DanteRemoteControl/IOUnit/InputPort/HeadAmp/48V", {0, 6, 3, 0, 0}), 1) << what;
    EXPECT_EQ(getInt(mixing, "DanteRemoteControl/IOUnit/InputPort/HeadAmp/Gain", {0, 6, 3, 0, 0}), 37) << what;
    EXPECT_EQ(getInt(mixing, "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationGain", {0, 6, 3, 0, 0}), 12)
        << what;
}

void expectSame(const HeadAmpValues& a, const HeadAmpValues& b, const char* what)
{
    EXPECT_EQ(a.phase, b.phase) << what;
    EXPECT_EQ(a.phantom, b.phantom) << what;
    EXPECT_EQ(a.gain, b.gain) << what;
    EXPECT_EQ(a.compOn, b.compOn) << what;
    EXPECT_EQ(a.compGain, b.compGain) << what;
    EXPECT_EQ(a.sheenOn, b.sheenOn) << what;
    EXPECT_EQ(a.texture, b.texture) << what;
    EXPECT_EQ(a.type, b.type) << what;
    EXPECT_EQ(a.msOn, b.msOn) << what;
    EXPECT_EQ(a.side, b.side) << what;
}

TEST(InputPatch, AnInputEntryCarriesItsHeadAmpToThePortOfTheChannelItIsRecalledOn)
{
    Console c;
    const HeadAmpValues source = patchSourceChannel(c);

    LibraryContentsImplForNimbus stored;
    ASSERT_EQ(stored.initialize(&c.collection), 0u);
    ASSERT_EQ(stored.storeCustomLibrary(6, "InputChannel", "", inputMap(3, true)), 0u);

    // Onto a channel fed by another rack's Trestle input: every setting.
    c.patch(9, 0, rackPort(0, 2, 32 + 32 + 7));
    const HeadAmpValues before = trestleAt(*c.rack1, 2, 7);
    LibraryContentsImplForNimbus recalled;
    ASSERT_EQ(recalled.initialize(&c.collection), 0u);
    ASSERT_EQ(recalled.setCustomText(stored.customText()), 0u);
    ASSERT_EQ(recalled.recall(6, "InputChannel", "", inputMap(9, true), false, nullptr), 0u);
    expectSame(trestleAt(*c.rack1, 2, 7), source, "rack to rack");
    EXPECT_NE(before.gain, source.gain);
    EXPECT_NE(before.phantom, source.phantom);

    // Onto a channel fed by a remote Dante unit: gain and the gain
    // compensation; the unit has no phase or Sheen to take.
    c.patch(10, 0, ioPort(21, 1, 0, 4));
    LibraryContentsImplForNimbus dante;
    ASSERT_EQ(dante.initialize(&c.collection), 0u);
    ASSERT_EQ(dante.setCustomText(stored.customText()), 0u);
    dante.recall(6, "InputChannel", "", inputMap(10, true), false, nullptr);
    expectRemoteHeadAmpTaken(*c.mixing, "onto the remote unit");
    EXPECT_EQ(getInt(*c.mixing, "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationOn", {0, 6, 3, 0, 0}), 1);

    // A library that does not ask for head amps leaves the destination's.
    fillTrestleHeadAmp(*c.rack1, 0, 1);
    put(*c.rack1, "Trestle/InputPort/HeadAmp/Gain", {0, 1, 0, 0}, OVariant(int32_t(-3)));
    c.patch(11, 0, rackPort(0, 2, 32 + 1));
    LibraryContentsImplForNimbus without;
    ASSERT_EQ(without.initialize(&c.collection), 0u);
    ASSERT_EQ(without.storeCustomLibrary(6, "InputChannel", "", inputMap(3, false)), 0u);
    ASSERT_EQ(without.recall(6, "InputChannel", "", inputMap(11, false), false, nullptr), 0u);
    EXPECT_EQ(getInt(*c.rack1, "Trestle/InputPort/HeadAmp/Gain", {0, 1, 0, 0}), -3);
}

// The same entry as a store writes it (one block per subtree, the head amp
// of the port the channel is patched to among them).
TEST(InputPatch, AnInputEntryStoredAsEntriesCarriesItsHeadAmp)
{
    Console c;
    const HeadAmpValues source = patchSourceChannel(c);
    LibraryContentsImplForNimbus stored;
    ASSERT_EQ(stored.initialize(&c.collection), 0u);
    ASSERT_EQ(stored.store(6, "InputChannel", "", inputMap(3, true)), 0u);
    ASSERT_TRUE(stored.isEntriesMode());

    c.patch(9, 0, rackPort(0, 2, 32 + 32 + 7));
    const HeadAmpValues before = trestleAt(*c.rack1, 2, 7);
    EXPECT_EQ(stored.recall(6, "InputChannel", "", inputMap(9, true), false, nullptr), 0u);
    expectSame(trestleAt(*c.rack1, 2, 7), source, "rack to rack");
    EXPECT_NE(before.gain, source.gain);

    c.patch(10, 0, ioPort(21, 1, 0, 4));
    stored.recall(6, "InputChannel", "", inputMap(10, true), false, nullptr);
    expectRemoteHeadAmpTaken(*c.mixing, "onto the remote unit");
    EXPECT_EQ(getInt(*c.mixing, "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationOn", {0, 6, 3, 0, 0}), 1);
}

TEST(InputPatch, AHeadAmpIsCopiedOntoAnotherPortKindAsFarAsBothHaveTheSetting)
{
    Console c;
    fillTrestleHeadAmp(*c.rack0, 1, 5);
    fillTrestleHeadAmp(*c.unit0, 2, 3);
    put(*c.unit0, "Trestle/InputPort/HeadAmp/Gain", {2, 3, 0, 0}, OVariant(int32_t(44)));
    put(*c.rack0, "PX/InputPort/Phase", {0, 2, 0}, OVariant(uint32_t(1)));
    const HeadAmpPort rackInput{c.rack0.get(), 19, 1, 5};
    const HeadAmpPort unitInput{c.unit0.get(), 139, 2, 3};
    const HeadAmpPort pxInput{c.rack0.get(), 19, 0, 2};
    const HeadAmpPort remoteInput{c.mixing.get(), 0, 6, 3};
    const HeadAmpValues defaults = trestleAt(*c.rack1, 0, 0);

    // Console unit onto a rack: 48V, gain and Sheen; the unit's phase and
    // gain compensation stay behind.
    const HeadAmpPort rackTarget{c.rack1.get(), 20, 0, 0};
    EXPECT_EQ(copyHeadAmpParams(rackTarget, unitInput, kPortKindTrestle, kPortKindTrestle, "InputPort"), 0u);
    HeadAmpValues got = trestleAt(*c.rack1, 0, 0);
    EXPECT_EQ(got.phantom, 1);
    EXPECT_EQ(got.gain, 44);
    EXPECT_EQ(got.sheenOn, 1);
    EXPECT_EQ(got.texture, 5);
    EXPECT_EQ(got.type, "Blue");
    EXPECT_EQ(got.phase, defaults.phase);
    EXPECT_EQ(got.compOn, defaults.compOn);
    EXPECT_EQ(got.compGain, defaults.compGain);

    // Rack onto a rack: every row, M/S decoding as well.
    const HeadAmpPort second{c.rack1.get(), 20, 3, 4};
    EXPECT_EQ(copyHeadAmpParams(second, rackInput, kPortKindTrestle, kPortKindTrestle, "InputPort"), 0u);
    EXPECT_EQ(copyHeadAmpParams({c.rack1.get(), 20, 3, 2}, {c.rack0.get(), 19, 1, 2}, kPortKindTrestle,
                                kPortKindTrestle, "MSDecode"),
              0u);
    expectSame(trestleAt(*c.rack1, 3, 4), trestleAt(*c.rack0, 1, 5), "rack to rack");

    // Rack onto a remote unit: 48V, gain and the gain compensation.
    EXPECT_EQ(copyHeadAmpParams(remoteInput, rackInput, kPortKindDante, kPortKindTrestle, "InputPort"), 0u);
    expectRemoteHeadAmpTaken(*c.mixing, "onto the remote unit");

    // A PX input has only its phase to give.
    const HeadAmpPort third{c.rack1.get(), 20, 4, 4};
    EXPECT_EQ(copyHeadAmpParams(third, pxInput, kPortKindTrestle, kPortKindPx, "InputPort"), 0u);
    got = trestleAt(*c.rack1, 4, 4);
    EXPECT_EQ(got.phase, 1);
    EXPECT_EQ(got.phantom, defaults.phantom);
    EXPECT_EQ(got.gain, defaults.gain);

    // Words and kinds without a list.
    EXPECT_EQ(copyHeadAmpParams(third, pxInput, kPortKindTrestle, kPortKindPx, "Sheen"), 0x80000000u);
    EXPECT_EQ(copyHeadAmpParams(third, pxInput, kPortKindNone, kPortKindPx, "InputPort"), 0x80000000u);
    EXPECT_EQ(copyHeadAmpParams(third, {}, kPortKindTrestle, kPortKindPx, "InputPort"), 0x80000000u);
}

// An input channel entry in its stored form: the head amp of the port the
// stored channel was patched to goes to the head amp of the destination
// channel's port, as far as both port kinds have the setting; a channel
// whose port has no head amp names what it could not take.
TEST(InputPatch, AStoredFormEntryCarriesItsHeadAmpToTheDestinationPort)
{
    Console c;
    const HeadAmpValues source = patchSourceChannel(c);
    put(*c.mixing, "InputChannel/Fader/Level", {3, 0, 0}, OVariant(int32_t(-450)));

    LibraryContentsImplForNimbus stored;
    ASSERT_EQ(stored.initialize(&c.collection), 0u);
    ASSERT_EQ(stored.clear(), 0u);
    const struct {
        uint32_t field;
        MMS::IField* memory;
        const char* path;
        std::vector<uint32_t> at;
    } parts[] = {{0, c.mixing.get(), "InputChannel", {3}},
                 {19, c.rack0.get(), "Trestle/InputPort", {1, 5}},
                 {19, c.rack0.get(), "Trestle/MSDecode", {1, 2}}};
    for (const auto& part : parts) {
        MMSAddress at(part.memory, nullptr, part.path);
        at.setIndices(part.at.data(), uint32_t(part.at.size()));
        FieldData data;
        ASSERT_EQ(data.exportAt(part.memory, nullptr, at, false), 0u) << part.path;
        MBDFMMSFieldBlock block;
        ASSERT_EQ(block.setFieldData(fieldInfoOf(part.field).tag, data, 6), 0u);
        ASSERT_EQ(block.setLabel(part.path), 0u);
        ASSERT_EQ(stored.addEntryBlock(block), 0u) << part.path;
    }
    stored.setStoredEntries(6, "InputChannel", "", {3}, {3});
    auto onto = [](uint32_t channel) {
        PlaceholderMap map = inputMap(channel, true);
        setPlaceholder(&map, "#ChType", "InputChannel");
        return map;
    };

    c.patch(9, 0, rackPort(0, 2, 32 + 32 + 7));
    EXPECT_EQ(stored.recall(6, "InputChannel", "", onto(9), false, nullptr), 0u);
    expectSame(trestleAt(*c.rack1, 2, 7), source, "rack to rack");
    EXPECT_EQ(getInt(*c.mixing, "InputChannel/Fader/Level", {9, 0, 0}), -450);

    c.patch(10, 0, ioPort(21, 1, 0, 4));
    EXPECT_EQ(stored.recall(6, "InputChannel", "", onto(10), false, nullptr), 0u);
    expectRemoteHeadAmpTaken(*c.mixing, "onto the remote unit");

    c.patch(11, 0, ioPort(31, 0, 0, 1));  // an output port: no head amp
    EXPECT_EQ(stored.recall(6, "InputChannel", "", onto(11), false, nullptr), kEntriesLeftOut);
    EXPECT_EQ(getInt(*c.mixing, "InputChannel/Fader/Level", {11, 0, 0}), -450);
    EXPECT_EQ(stored.leftOut(), (std::vector<std::string>{
                                    "stored head amp \"Trestle/InputPort\": the destination channel's port has none",
                                    "stored head amp \"Trestle/MSDecode\": the destination channel's port has none"}));
}

} // namespace
