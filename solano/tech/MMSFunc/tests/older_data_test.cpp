// The older-data converter on small trees of our own: stored data of an
// older layout (tests/data/*-v2.xml) repair a live field of the current one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/DataConverterImplForNimbus.h"
#include "config/OlderDataSteps.h"
#include "olib_makeVersion.h"
#include "tree_support.h"

using namespace MMSFUNC;
using namespace testtree;

namespace {

struct Mounted {
    uint32_t unit, in, out;
};

std::vector<uint8_t> storedSetup(const char* file, std::initializer_list<Mounted> units)
{
    auto f = load(file, "Setup");
    for (const Mounted& m : units) {
        put(*f, "DanteRemoteControl/IOUnit/DeviceMount", {0, m.unit, 0}, OVariant(1u));
        put(*f, "DanteRemoteControl/IOUnit/InPortNum", {0, m.unit, 0}, OVariant(m.in));
        put(*f, "DanteRemoteControl/IOUnit/OutPortNum", {0, m.unit, 0}, OVariant(m.out));
    }
    return exportRoot(*f);
}

uint32_t pool(MMS::IField& f, uint32_t unit, uint32_t port)
{
    return getU(f, "DantePool/IOUnit/Port/Assign", {0, unit, port, 0});
}

} // namespace

TEST(OlderData, ControlChangeRemap)
{
    const struct {
        uint16_t in, out;
    } rows[] = {{64, 64},   {120, 120}, {121, 145}, {150, 174}, {180, 204}, {181, 217},
                {190, 226}, {204, 240}, {205, 253}, {207, 255}, {209, 257}, {210, 0}, {215, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(remapControlChangeEvent(r.in), r.out) << r.in;
}

TEST(OlderData, TleV4ModeRemapsControlChangeEvents)
{
    auto stored = load("setup-v2.xml", "Setup");
    put(*stored, "MIDI/ControlChange/Event/Param", {0, 0, 5, 0}, OVariant(150u));
    put(*stored, "MIDI/ControlChange/Event/Param", {0, 0, 6, 0}, OVariant(64u));
    MapContainer c;
    c.data[149] = exportRoot(*stored);
    c.data[4] = c.data[149];
    for (const char* mode : {"TLE-V4", "TL-V40"}) {
        auto live = load("setup.xml", "Setup");
        DataConverterImplForNimbus converter;
        converter.convertField(kConvertSetup, 149, live.get(), nullptr, 0, 0, nullptr, nullptr, 0, 0, mode, &c);
        const bool tle = std::string(mode) == "TLE-V4";
        EXPECT_EQ(getU(*live, "MIDI/ControlChange/Event/Param", {0, 0, 5, 0}), tle ? 174u : 0u) << mode;
        EXPECT_EQ(getU(*live, "MIDI/ControlChange/Event/Param", {0, 0, 6, 0}), tle ? 64u : 0u) << mode;
    }
}

TEST(OlderData, DantePoolNumbering)
{
    {
        MapContainer c;
        c.data[4] = storedSetup("setup-v2.xml", {{0, 8, 16}, {1, 0, 0}, {2, 32, 8}});
        auto live = load("setup.xml", "Setup");
        DataConverterImplForNimbus converter;
        converter.convertField(kConvertSetup, 4, live.get(), nullptr, 0, 0, nullptr, nullptr, 0, 0, nullptr, &c);
        EXPECT_EQ(pool(*live, 0, 0), 1u);
        EXPECT_EQ(pool(*live, 0, 15), 16u);
        EXPECT_EQ(pool(*live, 0, 16), 0u);
        EXPECT_EQ(pool(*live, 1, 0), 0u);
        EXPECT_EQ(pool(*live, 2, 0), 17u);
        EXPECT_EQ(pool(*live, 2, 31), 48u);
        EXPECT_EQ(pool(*live, 2, 32), 0u);
    }
    {
        // Six full units use up the 1536 pool numbers; the seventh gets none.
        MapContainer c;
        c.data[4] = storedSetup("setup-v2.xml",
                                {{0, 256, 0}, {1, 256, 0}, {2, 256, 0}, {3, 256, 0}, {4, 256, 0}, {5, 0, 256}, {6, 8, 8}});
        auto live = load("setup.xml", "Setup");
        EXPECT_EQ(convertSetupToCurrentFormatV30(live.get(), Stored{c.getData(4), c.getSize(4)}), 0u);
        EXPECT_EQ(pool(*live, 5, 255), 1536u);
        EXPECT_EQ(pool(*live, 6, 0), 0u);
    }
    {
        // Data that already carry a pool assignment are left alone.
        auto current = load("setup.xml", "Setup");
        put(*current, "DanteRemoteControl/IOUnit/DeviceMount", {0, 3, 0}, OVariant(1u));
        put(*current, "DanteRemoteControl/IOUnit/InPortNum", {0, 3, 0}, OVariant(4u));
        put(*current, "DantePool/IOUnit/Port/Assign", {0, 3, 0, 0}, OVariant(9u));
        const std::vector<uint8_t> data = exportRoot(*current);
        auto live = load("setup.xml", "Setup");
        EXPECT_EQ(convertSetupToCurrentFormatV30(live.get(), Stored{data.data(), uint32_t(data.size())}), 0u);
        EXPECT_EQ(pool(*live, 3, 0), 0u);
    }
}

TEST(OlderData, SecondFilterBankAndVersionLimit)
{
    auto old = load("mixing-v2.xml", "Mixing");
    put(*old, "InputChannel/HPF/On", {2, 0, 0}, OVariant(1u));
    put(*old, "InputChannel/HPF/Freq", {2, 0, 0}, OVariant(77u));
    MapContainer c;
    c.data[0] = exportRoot(*old);
    uint32_t v200 = 0;
    ASSERT_EQ(olib_makeVersion(&v200, 1, 2, 0, 0, 'a'), 0u);
    for (uint32_t limit : {0u, v200}) {
        auto live = load("mixing.xml", "Mixing");
        DataConverterImplForNimbus converter;
        const uint32_t changed =
            converter.convertField(kConvertScene, 0, live.get(), nullptr, 0, limit, nullptr, nullptr, 0, 0, nullptr, &c);
        EXPECT_EQ(getU(*live, "InputChannel/HPF/Freq", {2, 1, 0}), limit ? 80u : 77u) << limit;
        EXPECT_EQ(getU(*live, "InputChannel/HPF/On", {2, 1, 0}), limit ? 0u : 1u) << limit;
        EXPECT_EQ(getU(*live, "InputChannel/HPF/Freq", {1, 1, 0}), 80u);
        EXPECT_EQ(changed, limit ? 0u : 1u);
        // The rack type steps need the device-control type tables, which are not registered here.
        EXPECT_GT(converter.failedSteps(), 0u);
    }
    // Data that already hold the second bank are not touched.
    auto current = load("mixing.xml", "Mixing");
    put(*current, "InputChannel/HPF/Freq", {2, 0, 0}, OVariant(55u));
    const std::vector<uint8_t> data = exportRoot(*current);
    auto live = load("mixing.xml", "Mixing");
    EXPECT_EQ(convertForFilterBankV25(live.get(), Stored{data.data(), uint32_t(data.size())}), 0u);
    EXPECT_EQ(getU(*live, "InputChannel/HPF/Freq", {2, 1, 0}), 80u);
}

namespace {
std::string g_calls;
uint32_t preferences(MMS::IField*, const char*) { return g_calls += 'P', 1; }
uint32_t courseLink(MMS::IField*, const char*) { return g_calls += 'C', 0; }
uint32_t userDefine(MMS::IField*, const char* root) { return g_calls += root[0] == 'C' ? 'U' : '?', 0; }
} // namespace

TEST(OlderData, ProductStepsByProductName)
{
    OlderDataServices& s = olderDataServices();
    const OlderDataServices saved = s;
    s.consoleSetup[0] = preferences;
    s.consoleSetup[1] = courseLink;
    s.consoleSetup[2] = userDefine;
    auto live = load("setup.xml", "Setup");
    MapContainer none;
    const struct {
        const char* product;
        uint32_t index;
        const char* calls;
        uint32_t changed;
    } rows[] = {{"Editor", 149, "CU", 0}, {"TL-V40-K", 149, "PU", 1}, {nullptr, 149, "U", 0}, {"Editor", 4, "", 0}};
    for (const auto& r : rows) {
        g_calls.clear();
        DataConverterImplForNimbus converter;
        EXPECT_EQ(converter.convertField(kConvertSetup, r.index, live.get(), nullptr, 0, 0, r.product, nullptr, 0, 0,
                                         nullptr, &none),
                  r.changed);
        EXPECT_EQ(g_calls, r.calls) << (r.product ? r.product : "(none)");
    }
    s = saved;
}

TEST(OlderData, RackSlotAssignments)
{
    uint32_t kind = 9, a = 0, b = 0, c = 0;
    EXPECT_EQ(decodeRackSlotAssign("PLUGIN02-05-01", &kind, &a, &b, &c), 1u);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(a * 100 + b * 10 + c, 251u);
    EXPECT_EQ(decodeRackSlotAssign("GEQ03-01", &kind, &a, &b, &c), 1u);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(decodeRackSlotAssign("", &kind, &a, &b, &c), 0u);
    EXPECT_EQ(decodeRackSlotAssign("PLUGIN2-5-1", &kind, &a, &b, &c), 0x80000000u);
    EXPECT_TRUE(decodePortCodeKind53(53u << 21));
    EXPECT_FALSE(decodePortCodeKind53((53u << 21) | 0x40000000u));
    EXPECT_FALSE(decodePortCodeKind53(52u << 21));
}

namespace {
bool knownGeq(const char* name, uint8_t* slot, uint8_t* item)
{
    if (std::string(name) == "GEQ31") {
        *slot = 2, *item = 7;
        return true;
    }
    return false;
}

// An old setup (index 4) and an old mixing export (index 0) of one console.
MapContainer oldConsole()
{
    MapContainer c;
    auto setup = load("setup-v2.xml", "Setup");
    put(*setup, "ConsoleUnit/PX/CardName", {0, 1, 0}, OVariant("Card B", 16));
    c.data[4] = exportRoot(*setup);
    auto mixing = load("mixing-v2.xml", "Mixing");
    put(*mixing, "GEQRack/Type", {3, 0}, OVariant("GEQ31", 12));
    put(*mixing, "GEQRack/Type", {4, 0}, OVariant("Unknown", 12));
    put(*mixing, "GEQRack/GEQLink", {3, 0}, OVariant(1u));
    put(*mixing, "GEQRack/AB/Gain", {3, 1, 0}, OVariant(int32_t(-60)));
    put(*mixing, "InputChannel/HPF/Freq", {1, 0, 0}, OVariant(120u));
    c.data[0] = exportRoot(*mixing);
    return c;
}
} // namespace

// The old console's setup and mixing data reach the live fields of the
// current layout; a step whose neighbour service is missing refuses and is counted.
TEST(OlderData, OldSetupAndMixingConvertToLiveValues)
{
    OlderDataServices& s = olderDataServices();
    const OlderDataServices saved = s;
    MapContainer c = oldConsole();
    uint32_t failed[2] = {};
    for (const bool withService : {true, false}) {
        s.findGeqType = withService ? knownGeq : nullptr;
        DataConverterImplForNimbus converter;

        auto setup = load("setup.xml", "Setup");
        EXPECT_EQ(converter.convertField(kConvertSetup, 4, setup.get(), nullptr, 0, 0, nullptr, nullptr, 0, 0,
                                         nullptr, &c),
                  1u);
        EXPECT_STREQ(get(*setup, "ConsoleNetwork/LocalIO/PX/CardName", {0, 0, 1, 0}).getString(), "Card B");

        auto mixing = load("mixing.xml", "Mixing");
        converter.convertField(kConvertScene, 0, mixing.get(), nullptr, 0, 0, nullptr, nullptr, 0, 0, nullptr, &c);
        EXPECT_EQ(getU(*mixing, "InputChannel/HPF/Freq", {1, 1, 0}), 120u);
        EXPECT_STREQ(get(*mixing, "GEQRack2/Type", {3, 0}).getString(), withService ? "GEQ31" : "");
        EXPECT_EQ(getU(*mixing, "GEQRack2/SlotSize", {3, 0}), withService ? 2u : 0u);
        EXPECT_EQ(getU(*mixing, "GEQRack2/ItemNum", {3, 0}), withService ? 7u : 0u);
        EXPECT_EQ(getU(*mixing, "GEQRack2/GEQLink", {3, 0}), withService ? 1u : 0u);
        EXPECT_EQ(get(*mixing, "GEQRack2/AB/Gain", {3, 1, 0}).getInteger(), withService ? -60 : 0);
        EXPECT_STREQ(get(*mixing, "GEQRack2/Type", {4, 0}).getString(), "");  // a type no table knows
        failed[withService] = converter.failedSteps();
    }
    // Only the GEQ rack step is refused for want of its type table.
    EXPECT_EQ(failed[0], failed[1] + 1);
    s = saved;
}

TEST(OlderData, ReadOnlyOptionBecomesRemoteOnlyOption)
{
    auto old = load("setup-v2.xml", "Setup");
    put(*old, "DanteRemoteControl/IOUnit/ReadOnlyOption", {0, 9, 0}, OVariant(3u));
    const std::vector<uint8_t> data = exportRoot(*old);
    auto live = load("setup.xml", "Setup");
    EXPECT_EQ(convertForDanteRemoteOnlyOptionV22(live.get(), Stored{data.data(), uint32_t(data.size())}), 1u);
    EXPECT_EQ(getU(*live, "DanteRemoteControl/IOUnit/RemoteOnlyOption", {0, 9, 0}), 3u);
    // Current data carry no read-only option: nothing to do.
    const std::vector<uint8_t> current = exportRoot(*live);
    auto again = load("setup.xml", "Setup");
    EXPECT_EQ(convertForDanteRemoteOnlyOptionV22(again.get(), Stored{current.data(), uint32_t(current.size())}), 0u);
    EXPECT_EQ(getU(*again, "DanteRemoteControl/IOUnit/RemoteOnlyOption", {0, 9, 0}), 0u);
}

// Steps whose neighbour service is not registered refuse with their own code
// and leave the live field as it was.
TEST(OlderData, StepsWithoutTheirServiceRefuse)
{
    OlderDataServices& s = olderDataServices();
    const OlderDataServices saved = s;
    s = OlderDataServices{};
    MapContainer c = oldConsole();
    const Stored mixing = storedOf(&c, 0);
    const struct {
        const char* name;
        uint32_t (*step)(MMS::IField*, const Stored&);
    } rows[] = {{"GEQ rack", convertForGEQRackV15},
                {"plug-in rack", convertForCoralRackV15},
                {"surround defaults", convertForSurroundDefaultsV20}};
    for (const auto& r : rows) {
        auto live = load("mixing.xml", "Mixing");
        const std::vector<uint8_t> before = exportRoot(*live);
        EXPECT_EQ(r.step(live.get(), mixing), kErrNoService) << r.name;
        EXPECT_EQ(exportRoot(*live), before) << r.name;
    }
    // Through the converter a refused step is counted and the others still run.
    auto live = load("mixing.xml", "Mixing");
    DataConverterImplForNimbus converter;
    converter.convertField(kConvertScene, 0, live.get(), nullptr, 0, 0, nullptr, nullptr, 0, 0, nullptr, &c);
    EXPECT_EQ(converter.failedSteps(), 2u);  // the rack types (1.50) and the scene steps (2.00)
    EXPECT_EQ(getU(*live, "InputChannel/HPF/Freq", {1, 1, 0}), 120u);
    s = saved;
}
