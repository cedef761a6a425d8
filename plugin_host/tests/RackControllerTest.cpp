// The rack controller over a rack memory and our plug-ins: a full push
// mounts what the memory names with the stored state, a synchronisation
// applies what changed since (names, values, bypass) in the order that
// frees slots before they are taken, and the host builder reports why it
// made no host.
#include <filesystem>
#include <functional>
#include <utility>

#include "Fixture.h"
#include "rack/HostBuilder.h"
#include "rack/RackController.h"
#include "rack/RackMemory.h"

using namespace KestrelHost;
using Kestrel::MMS::Parameter;
using plugintest::c;
using plugintest::PluginFolder;

namespace {

const std::vector<std::string> kControllerFolder = {"Echo.dll", "DualPhaser.dll", "Sextant2610Dual.dll", "ACR7QS.dll"};

struct RecordingAdapter : ControllerAdapter {
    int32_t modeChanged(int32_t mode, int32_t rate) override
    {
        modes.emplace_back(mode, rate);
        return 0;
    }
    int32_t writtenFlag(int32_t written) override
    {
        flags.push_back(written);
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> modes;
    std::vector<int32_t> flags;
};

struct RackConsole {
    RackConsole() : folder(kControllerFolder), memory(4)
    {
        EXPECT_EQ(builder.build(folder.path(), 4, RackTableVariant::Full, &memory), 0);
        controller = std::make_unique<RackController>(builder, 14, &adapter, &memory, 4);
    }
    std::string running(int32_t rack, int32_t slot)
    {
        std::string name;
        return builder.getHost()->getPluginName(rack, slot, &name) < 0 ? std::string("-") : name;
    }
    uint32_t hostValue(int32_t rack, int32_t slot, int32_t side, uint32_t n)
    {
        uint32_t v = 0xFFFFFFFF;
        builder.getHost()->getParameterValue(rack, slot, side, n, &v);
        return v;
    }
    int32_t hostBypass(int32_t rack, int32_t slot, int32_t side)
    {
        int32_t v = -1;
        builder.getHost()->getBypass(rack, slot, side, &v);
        return v;
    }
    void storeSlot(uint32_t rack, uint32_t slot, const std::string& name, uint32_t base, uint32_t count,
                   uint32_t countR = 0)
    {
        memory.writeName(rack, slot, name);
        for (uint32_t i = 0; i < count; ++i)
            memory.writeValue(rack, slot, 0, i, base + i);
        for (uint32_t i = 0; i < countR; ++i)
            memory.writeValue(rack, slot, 1, i, base + 200 + i);
    }
    PluginFolder folder;
    MemoryRack memory;
    HostBuilder builder;
    RecordingAdapter adapter;
    std::unique_ptr<RackController> controller;
};

} // namespace

TEST(RackSettings, FillKeepsWhatATypeDoesNotSetAndRefusesUnknownTypes)
{
    Kestrel::MMS::Define d;
    ASSERT_EQ(d.fill(1), 0);
    EXPECT_EQ(c(0x80000000), d.fill(3));
    EXPECT_EQ(d.rackRootName.str(), "CoralRack");
    ASSERT_EQ(d.fill(2), 0);
    EXPECT_EQ(d.rackRootName.str(), "CoralRack");
    EXPECT_EQ(d.rackPaths[10].str(), "CoralRack2/PlugIn/LR/Parameter/Value");
    EXPECT_EQ(d.processingPaths[12].str(), "DSP/CoralRack/PlugIn/FxOut/ChNo");
    EXPECT_EQ(d.levels[37], 4);
    EXPECT_EQ(d.privatePaths[2].str(), "PlugIn");
    EXPECT_EQ(d.unitNames[5].str(), "ZX5");
    // Index levels: rack, slot, side, parameter.
    EXPECT_EQ((std::vector<int>{d.rackLevel(), d.slotLevel(), d.sideLevel(), d.parameterLevel()}),
              (std::vector<int>{0, 0, 1, 2}));
    ASSERT_EQ(d.fill(1), 0);
    EXPECT_EQ((std::vector<int>{d.rackLevel(), d.slotLevel(), d.sideLevel(), d.parameterLevel()}),
              (std::vector<int>{0, 1, 2, 3}));
    // The controller's addresses skip the "…/LR" path.
    EXPECT_EQ(d.rackPaths[Kestrel::MMS::Define::pathIndexOf(Kestrel::MMS::kPluginName)].str(),
              "CoralRack2/PlugIn/PluginName");
    EXPECT_EQ(d.rackPaths[Kestrel::MMS::Define::pathIndexOf(Kestrel::MMS::kLibraryName)].str(),
              "CoralRack2/PlugIn/LR/LibraryName");
}

TEST(RackSettings, RecordsRefuseWhatTheyCannotHold)
{
    Kestrel::MMS::String s;
    ASSERT_EQ(s.assign("kept"), 0);
    EXPECT_EQ(c(0x80000000), s.assign(std::string(256, 'x').c_str()));
    EXPECT_EQ(s.str(), "kept");
    EXPECT_EQ(s.assign(std::string(255, 'x').c_str()), 0);

    Kestrel::MMS::Vector v;
    const uint32_t ids[3] = {1, 2, 3}, idx[3] = {0, 0, 0};
    EXPECT_EQ(c(0x80000000), v.set(ids, idx, 0));
    ASSERT_EQ(v.set(ids, idx, 3), 0);
    EXPECT_TRUE(v.matches(ids, 3));
    EXPECT_FALSE(v.matches(ids, 2));

    Kestrel::MMS::VectorArray a;
    EXPECT_EQ(c(0x80000000), a.reallocate(0));
    ASSERT_EQ(a.reallocate(2), 0);
    EXPECT_EQ(a.get(2).levels(), 0u);
    ASSERT_EQ(a.setName(std::string(30, 'n').c_str()), 0);
    EXPECT_EQ(a.name().size(), 23u);
}

TEST(RackKeys, ConvertBetweenConsoleAndRegistryNumbers)
{
    std::vector<uint32_t> out = {7};
    const uint32_t numbers[2] = {0, 5};
    EXPECT_EQ(c(0x80000001), toRackKeys(numbers, 6, &out));
    EXPECT_EQ(out, std::vector<uint32_t>{7});
    ASSERT_EQ(toRackKeys(numbers, 8, &out), 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{1, 6}));
    ASSERT_EQ(rackNumberRange(&out, 3), 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 1, 2}));
    ASSERT_EQ(rackNumberRange(&out, 0), 0);
    EXPECT_TRUE(out.empty());
    int32_t key = 0;
    EXPECT_EQ(c(0x80000001), toRackKey(3, nullptr));
    ASSERT_EQ(toRackKey(3, &key), 0);
    EXPECT_EQ(key, 4);
}

TEST(HostBuilder, ReportsWhyNoWorkingHostWasMade)
{
    PluginFolder folder(kControllerFolder);
    MemoryRack memory(2);
    HostBuilder builder;
    EXPECT_EQ(builder.getHostMutex(), nullptr);
    ASSERT_EQ(builder.build(folder.path(), 2, RackTableVariant::Full, &memory), 0);
    RackHost* first = builder.getHost();
    // Built once: a second build makes no other host.
    EXPECT_EQ(c(0x80000001), builder.build(folder.path(), 2, RackTableVariant::Full, &memory));
    EXPECT_EQ(builder.getHost(), first);

    HostBuilder missing;
    const int32_t r = missing.build((folder.root() / "nowhere").string(), 2, RackTableVariant::Full, &memory);
    EXPECT_LT(r, 0);
    EXPECT_EQ(uint32_t(r) & 0xF, 3u);

    // The KX40 start: the plug-in folder beside the program.
    PluginFolder program({}, "KX40/Plugins/CoralRack/Win32");
    program.add("Echo.dll", "Echo.dll");
    HostBuilder kx40;
    std::vector<SkippedCandidate> skipped;
    ASSERT_EQ(startKx40Host(program.root().string(), 2, RackTableVariant::Full, &memory, &kx40, &skipped), 0);
    EXPECT_EQ(kx40.getRegistry()->catalogue().size(), 1u);
    HostBuilder elsewhere;
    EXPECT_LT(startKx40Host(folder.path(), 2, RackTableVariant::Full, &memory, &elsewhere), 0);

    HostBuilder noMemory;
    EXPECT_EQ(c(0x80000000), noMemory.build(folder.path(), 2, RackTableVariant::Full, nullptr));
}

TEST(RackController, FullPushMountsEveryNamedSlotWithItsStoredState)
{
    RackConsole con;
    con.storeSlot(1, 4, "Echo", 600, 12);
    con.memory.writeBypass(1, 4, 0, 1);
    con.storeSlot(0, 0, "Sextant2610 Dual", 700, 19, 19);
    con.memory.writeBypass(0, 0, 1, 1);
    con.memory.writeName(2, 3, "Chorus"); // known to the console, no plug-in here

    uint8_t mounted = 0;
    EXPECT_EQ(con.controller->processChanges(nullptr, 0, 0, &mounted), 0);
    EXPECT_EQ(mounted, 1);
    EXPECT_EQ(con.running(1, 4), "Echo");
    EXPECT_EQ(con.hostValue(1, 4, 0, 11), 611u);
    EXPECT_EQ(con.hostBypass(1, 4, 0), 1);
    EXPECT_EQ(con.running(0, 0), "Sextant2610 Dual");
    EXPECT_EQ(con.hostValue(0, 0, 0, 18), 718u);
    EXPECT_EQ(con.hostValue(0, 0, 1, 2), 902u);
    EXPECT_EQ(con.hostBypass(0, 0, 1), 1);
    EXPECT_EQ(con.hostBypass(0, 0, 0), 0);
    EXPECT_EQ(con.running(2, 3), "-");

    // With the check flag the running plug-ins stay and take the stored state.
    int32_t id = 0;
    con.builder.getHost()->getInstanceId(1, 4, &id);
    con.memory.writeValue(1, 4, 0, 2, 42);
    EXPECT_EQ(con.controller->processChanges(nullptr, 1, 1, nullptr), 0);
    int32_t after = 0;
    con.builder.getHost()->getInstanceId(1, 4, &after);
    EXPECT_EQ(after, id);
    EXPECT_EQ(con.hostValue(1, 4, 0, 2), 42u);
}

TEST(RackController, SynchronizeAppliesNamesValuesAndBypassOnlyWhenActive)
{
    RackConsole con;
    con.storeSlot(0, 4, "Echo", 600, 12);
    // Before a mode is set, whole-slot passes are refused: nothing mounts.
    con.controller->synchronize(nullptr, false);
    EXPECT_EQ(con.running(0, 4), "-");
    // Passive: the racks' flags are cleared, nothing mounts.
    ASSERT_EQ(con.controller->setMode(0, 48000), 0);
    con.memory.writeName(0, 4, "Echo");
    con.controller->synchronize(nullptr, false);
    EXPECT_EQ(con.running(0, 4), "-");
    EXPECT_FALSE(con.memory.flagged(0, 4));

    ASSERT_EQ(con.controller->setMode(1, 96000), 0);
    EXPECT_EQ(con.adapter.modes, (std::vector<std::pair<int32_t, int32_t>>{{1, 96000}}));
    EXPECT_EQ(con.controller->setMode(1, 48000), 0); // unchanged mode: nothing happens
    EXPECT_EQ(con.controller->setMode(5, 48000), 0);
    EXPECT_EQ(con.controller->mode(), 1);
    EXPECT_EQ(con.adapter.modes.size(), 1u);

    con.memory.writeName(0, 4, "Echo");
    con.storeSlot(0, 10, "Dual Phaser", 250, 8);
    con.controller->synchronize(nullptr, false);
    EXPECT_EQ(con.running(0, 4), "Echo");
    EXPECT_EQ(con.hostValue(0, 10, 0, 7), 257u);
    EXPECT_EQ(con.hostValue(0, 4, 0, 3), 603u);
    EXPECT_EQ(con.adapter.flags.back(), 1);

    con.memory.writeValue(0, 4, 0, 7, 77);
    con.memory.writeValue(0, 4, 0, 12, 99); // Echo's parameters are 0 to 11: dropped
    con.memory.writeBypass(0, 4, 0, 1);
    con.memory.writeValue(0, 10, 0, 1, 11); // a later slot of the same pass still gets its change
    con.controller->synchronize(nullptr, false);
    EXPECT_EQ(con.hostValue(0, 4, 0, 7), 77u);
    EXPECT_EQ(con.hostValue(0, 10, 0, 1), 11u);
    EXPECT_EQ(con.hostBypass(0, 4, 0), 1);
    EXPECT_FALSE(con.memory.flagged(0, 4));

    con.memory.writeName(0, 4, "");
    con.controller->synchronize(nullptr, false);
    EXPECT_EQ(con.running(0, 4), "-");
}

TEST(RackController, APluginMovingBackwardsFindsItsSlotsFreed)
{
    RackConsole con;
    ASSERT_EQ(con.controller->setMode(1, 48000), 0);
    con.storeSlot(0, 4, "Echo", 600, 12);
    con.controller->synchronize(nullptr, false);
    ASSERT_EQ(con.running(0, 4), "Echo");
    // Slot 2 is taken in the same change as slot 4 is given up: Echo at 2
    // covers slot 4, so the unmount must come first.
    con.memory.writeName(0, 4, "");
    con.storeSlot(0, 2, "Echo", 650, 12);
    con.controller->synchronize(nullptr, false);
    EXPECT_EQ(con.running(0, 2), "Echo");
    EXPECT_EQ(con.hostValue(0, 2, 0, 1), 651u);
    EXPECT_EQ(con.running(0, 4), "-");
}

TEST(RackController, AllZeroAcr7qsRunsWithItsDefaultsAndTakesWholeSetsLater)
{
    RackConsole con;
    ASSERT_EQ(con.controller->setMode(1, 48000), 0);
    con.memory.writeName(0, 0, "ACR7QS");
    con.controller->synchronize(nullptr, false);
    ASSERT_EQ(con.running(0, 0), "ACR7QS");
    EXPECT_EQ(con.hostValue(0, 0, 0, 5), 405u); // the class default, not the stored 0
    con.memory.writeValue(0, 0, 0, 3, 555);
    con.controller->synchronize(nullptr, false);
    EXPECT_EQ(con.hostValue(0, 0, 0, 3), 555u);
    EXPECT_EQ(con.hostValue(0, 0, 0, 5), 0u); // the whole stored set went over
}

TEST(RackController, ParameterListsGoOverInRuns)
{
    RackConsole con;
    ASSERT_EQ(con.controller->mountPlugin(0, 0, "Sextant2610 Dual", nullptr, 0, nullptr, 0, 0, 0, 0, nullptr), 0);
    con.controller->clearWrittenFlag();
    EXPECT_EQ(con.controller->setPluginParameters(0, 0, {}, {}), 0);
    EXPECT_EQ(con.controller->written(), 0);
    ASSERT_GE(con.controller->setPluginParameters(0, 0, {{3, 13}, {4, 14}, {5, 15}, {9, 19}}, {{0, 50}, {2, 52}}),
              0);
    EXPECT_EQ(con.controller->written(), 1);
    const std::vector<uint32_t> sideL = {con.hostValue(0, 0, 0, 3), con.hostValue(0, 0, 0, 5),
                                         con.hostValue(0, 0, 0, 6), con.hostValue(0, 0, 0, 9)};
    EXPECT_EQ(sideL, (std::vector<uint32_t>{13, 15, 306, 19}));
    EXPECT_EQ(con.hostValue(0, 0, 1, 0), 50u);
    EXPECT_EQ(con.hostValue(0, 0, 1, 1), 320u); // 300 + 19 + 1: untouched
    EXPECT_EQ(con.hostValue(0, 0, 1, 2), 52u);
}

// Marks are looked for rack by rack and side by side: a change on one side
// only, or in the last rack, is still found and applied,
// and a rack or side without marks gives nothing.
TEST(RackController, ChangesOnOneSideOrInTheLastRackAreFound)
{
    RackConsole con;
    ASSERT_EQ(con.controller->setMode(1, 48000), 0);
    con.storeSlot(0, 0, "Sextant2610 Dual", 100, 19, 19);
    con.storeSlot(3, 8, "Echo", 600, 12);
    con.controller->synchronize(nullptr, false);
    ASSERT_EQ(con.running(0, 0), "Sextant2610 Dual");
    ASSERT_EQ(con.running(3, 8), "Echo");

    uint8_t pending = 1;
    EXPECT_EQ(con.controller->hasPendingChange(&pending), 0);
    EXPECT_EQ(pending, 0);
    // A value is no name: nothing pending.
    con.memory.writeValue(3, 8, 0, 2, 5);
    EXPECT_EQ(con.controller->hasPendingChange(&pending), 0);
    EXPECT_EQ(pending, 0);
    con.memory.writeName(3, 8, "Echo");
    EXPECT_EQ(con.controller->hasPendingChange(&pending), 0);
    EXPECT_EQ(pending, 1);
    con.controller->synchronize(nullptr, false);
    EXPECT_EQ(con.hostValue(3, 8, 0, 2), 5u);

    // The right side only, with a mark past its parameters that is dropped.
    con.memory.writeValue(0, 0, 1, 4, 44);
    con.memory.writeValue(0, 0, 1, 30, 99);
    con.controller->synchronize(nullptr, false);
    EXPECT_EQ(con.hostValue(0, 0, 1, 4), 44u);
    EXPECT_EQ(con.hostValue(0, 0, 0, 4), 104u);
    EXPECT_FALSE(con.memory.flagged(0, 0));
    // The left side only, beside a bypass of the right.
    con.memory.writeValue(0, 0, 0, 18, 7);
    con.memory.writeBypass(0, 0, 1, 1);
    con.controller->synchronize(nullptr, false);
    EXPECT_EQ(con.hostValue(0, 0, 0, 18), 7u);
    EXPECT_EQ(con.hostBypass(0, 0, 1), 1);
    EXPECT_FALSE(con.memory.flagged(0, 0));
}

TEST(RackController, HostWritesAndQueries)
{
    RackConsole con;
    // Unmounting an empty slot with the check makes no mount and counts as written.
    int32_t unmounted = 0;
    EXPECT_EQ(con.controller->unmountPlugin(0, 3, 1, &unmounted), 0);
    EXPECT_EQ(unmounted, 0);
    EXPECT_EQ(con.controller->written(), 1);

    const uint32_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int32_t mounted = 0;
    ASSERT_EQ(con.controller->mountPlugin(0, 3, "Dual Phaser", values, 8, nullptr, 0, 1, 0, 0, &mounted), 0);
    EXPECT_EQ(mounted, 1);
    // A wrong-sized state is refused and the rack keeps what it had.
    EXPECT_LT(con.controller->mountPlugin(0, 3, "Echo", values, 8, nullptr, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(con.running(0, 3), "Dual Phaser");

    uint32_t count = 0;
    EXPECT_EQ(con.controller->getParameterCountByName("Sextant2610 Dual", 1, &count), 0);
    EXPECT_EQ(count, 19u);
    EXPECT_EQ(con.controller->getParameterCountByName("Dual Phaser", 1, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(con.controller->getParameterCountByName("No Such Effect", 0, &count), 0);
    EXPECT_EQ(count, 64u);
    EXPECT_EQ(c(0x80000000), con.controller->getParameterCountByName("Chorus", 0, &count));

    std::string gui;
    EXPECT_EQ(con.controller->getGuiTypeAt(1, 0, &gui), 0);
    EXPECT_EQ(gui, "Normal");
    ASSERT_EQ(con.controller->mountPlugin(1, 0, "Sextant2610 Dual", nullptr, 0, nullptr, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(con.controller->getGuiTypeAt(1, 0, &gui), 0);
    EXPECT_EQ(gui, "DualMono");
    con.memory.writeName(1, 8, "Chorus");
    EXPECT_EQ(c(0x80000000), con.controller->getGuiTypeAt(1, 8, &gui));

    uint8_t pending = 0;
    EXPECT_EQ(con.controller->hasPendingChange(&pending), 0);
    EXPECT_EQ(pending, 1);
}

TEST(RackController, WithoutAHostEveryWriteIsRefused)
{
    MemoryRack memory(1);
    HostBuilder builder;
    RackController controller(builder, 14, nullptr, &memory, 1);
    EXPECT_EQ(c(0x80000000), controller.setPluginParameter(0, 0, 0, 0, 1));
    EXPECT_EQ(c(0x80000000), controller.setPluginBypass(0, 0, 0, 1));
    EXPECT_EQ(c(0x80000000), controller.unmountPlugin(0, 0, 0, nullptr));
    EXPECT_EQ(c(0x80000000), controller.setPluginParameters(0, 0, {}, {}));
    int32_t cls = 5;
    EXPECT_EQ(c(0x80000000), controller.getPluginAt(0, 0, &cls));
    EXPECT_EQ(cls, -1);
}

namespace {

// A rack memory into which a value is written while the controller reads a
// slot's values, as another task writes while the host task synchronises.
struct WrittenWhileReading : MemoryRack {
    WrittenWhileReading() : MemoryRack(4) {}
    int32_t getPrmArray(const std::string& root, const MemoryAddress& at, uint32_t count, uint32_t* values) override
    {
        if (auto write = std::exchange(onRead, nullptr))
            write();
        return MemoryRack::getPrmArray(root, at, count, values);
    }
    std::function<void()> onRead;
};

} // namespace

// A value written while a synchronisation runs, after its slot was taken,
// is still marked afterwards and reaches the plug-in on the next one.
TEST(RackController, AValueWrittenDuringASynchronisationIsNotLost)
{
    PluginFolder folder(kControllerFolder);
    WrittenWhileReading memory;
    HostBuilder builder;
    RecordingAdapter adapter;
    ASSERT_EQ(builder.build(folder.path(), 4, RackTableVariant::Full, &memory), 0);
    RackController controller(builder, 14, &adapter, &memory, 4);
    ASSERT_EQ(controller.setMode(1, 48000), 0);
    for (uint32_t i = 0; i < 12; ++i)
        memory.writeValue(0, 4, 0, i, 600 + i);
    memory.writeName(0, 4, "Echo");
    controller.synchronize(nullptr, false);
    uint32_t v = 0;
    ASSERT_EQ(builder.getHost()->getParameterValue(0, 4, 0, 3, &v), 0);
    ASSERT_EQ(v, 603u);

    // Slot 4's value changes while a plug-in is being mounted in slot 10.
    memory.writeName(0, 10, "Echo");
    memory.onRead = [&] { memory.writeValue(0, 4, 0, 3, 42); };
    controller.synchronize(nullptr, false);
    ASSERT_FALSE(memory.onRead);
    EXPECT_EQ([&] {
        std::string name;
        builder.getHost()->getPluginName(0, 10, &name);
        return name;
    }(), "Echo");
    controller.synchronize(nullptr, false);
    ASSERT_EQ(builder.getHost()->getParameterValue(0, 4, 0, 3, &v), 0);
    EXPECT_EQ(v, 42u);
}

namespace {

// A rack memory into which another task names a plug-in for one slot just
// after the controller has read that slot's name.
struct NamedAfterReading : MemoryRack {
    NamedAfterReading() : MemoryRack(4) {}
    int32_t getPrm(const std::string& root, const MemoryAddress& at, MemoryValue* value) override
    {
        const int32_t r = MemoryRack::getPrm(root, at, value);
        std::vector<uint32_t> nameIds;
        getNodeIds(root, "CoralRack2/PlugIn/PluginName", 5, &nameIds);
        if (at.ids == nameIds && at.indices.size() >= 2 && at.indices[0] == rack && at.indices[1] == slot)
            if (auto write = std::exchange(afterRead, nullptr))
                write();
        return r;
    }
    uint32_t rack = 0, slot = 0;
    std::function<void()> afterRead;
};

} // namespace

// A full push that finds a slot empty and clears its marks must not take
// the marks of a name written meanwhile: the plug-in is mounted, by this
// push or by the next synchronisation, whatever the push was asked to do
// with empty slots.
TEST(RackController, ANameWrittenWhileAFullPushPassesItsEmptySlotIsMounted)
{
    PluginFolder folder(kControllerFolder);
    for (const int32_t unmountEmpty : {0, 1}) {
        NamedAfterReading memory;
        HostBuilder builder;
        RecordingAdapter adapter;
        ASSERT_EQ(builder.build(folder.path(), 4, RackTableVariant::Full, &memory), 0);
        RackController controller(builder, 14, &adapter, &memory, 4);
        memory.rack = 1;
        memory.slot = 4;
        memory.afterRead = [&] {
            for (uint32_t i = 0; i < 12; ++i)
                memory.writeValue(1, 4, 0, i, 700 + i);
            memory.writeBypass(1, 4, 0, 1);
            memory.writeName(1, 4, "Echo");
        };
        ASSERT_EQ(controller.processChanges(nullptr, unmountEmpty, 0, nullptr), 0);
        ASSERT_FALSE(memory.afterRead);
        ASSERT_EQ(controller.setMode(1, 48000), 0);
        controller.synchronize(nullptr, false);
        std::string name;
        builder.getHost()->getPluginName(1, 4, &name);
        EXPECT_EQ(name, "Echo") << unmountEmpty;
        uint32_t v = 0;
        EXPECT_EQ(builder.getHost()->getParameterValue(1, 4, 0, 7, &v), 0);
        EXPECT_EQ(v, 707u) << unmountEmpty;
        int32_t bypass = -1;
        builder.getHost()->getBypass(1, 4, 0, &bypass);
        EXPECT_EQ(bypass, 1) << unmountEmpty;
    }
}
