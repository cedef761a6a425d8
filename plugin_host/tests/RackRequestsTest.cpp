// Plug-in create and delete requests through the host or straight into the
// other rack memory, tempo follow, and the rack resource meter.
#include "Fixture.h"
#include "callbacks/HostCallbacks.h"
#include "rack/HostBuilder.h"
#include "rack/RackMemory.h"
#include "requests/RackRequests.h"

using namespace KestrelHost;
using KestrelFunc::PluginInfo;
using plugintest::c;
using plugintest::PluginFolder;

namespace {

struct Requests {
    Requests() : folder({"Echo.dll", "DualPhaser.dll", "Sextant2610Dual.dll"}), memory(2), callback(&memory, 2)
    {
        EXPECT_EQ(builder.build(folder.path(), 2, RackTableVariant::Full, &memory), 0);
        access.host = &builder;
        access.rack = &memory;
        access.callback = &callback;
        access.rackCount = 2;
        access.context = this;
        access.clearPinning = [](void* self, int32_t rack, int32_t slot) {
            static_cast<Requests*>(self)->cleared.push_back("pin " + std::to_string(rack) + "/" + std::to_string(slot));
            return 0;
        };
        access.clearKeyInPatch = [](void* self, int32_t rack, int32_t slot, int32_t) {
            static_cast<Requests*>(self)->cleared.push_back("key " + std::to_string(rack) + "/" +
                                                            std::to_string(slot));
            return 0;
        };
    }
    std::string running(int32_t rack, int32_t slot)
    {
        std::string name;
        return builder.getHost()->getPluginName(rack, slot, &name) < 0 ? std::string("-") : name;
    }
    PluginFolder folder;
    MemoryRack memory;
    RackMemoryCallback callback;
    HostBuilder builder;
    KestrelFunc::RackAccess access;
    std::vector<std::string> cleared;
};

PluginInfo request(int32_t rack, int32_t slot, const char* name, uint8_t bypassL, uint8_t bypassR = 0,
                   uint8_t reuse = 0)
{
    PluginInfo p;
    p.setAll(rack, slot, 0, 3, name, bypassL, bypassR, reuse, 0);
    return p;
}

} // namespace

TEST(RackRequests, CreateMountsAndShowsTheSlotInTheMemory)
{
    Requests q;
    PluginInfo records[4] = {request(0, 4, "Echo", 1), request(1, 0, "Dual Phaser", 255),
                             request(1, 1, "Dual Phaser", 0, 0, 1), request(1, 2, "Chorus", 0)};
    const int32_t r = KestrelFunc::createPlugins(q.access, 0, records, 4, 0);
    EXPECT_LT(r, 0); // Chorus has no plug-in here
    EXPECT_EQ(records[0].result, 0);
    EXPECT_EQ(q.running(0, 4), "Echo");
    EXPECT_EQ(q.memory.name(0, 4), "Echo");
    EXPECT_EQ(q.memory.slotSize(0, 4), 4u);
    EXPECT_EQ(q.memory.bypass(0, 4, 0), 1u);
    EXPECT_EQ(q.memory.value(0, 4, 0, 11), 111u);
    // Bypass not given: skipped. Reuse: nothing created.
    EXPECT_EQ(records[1].result, 0);
    EXPECT_EQ(q.running(1, 0), "-");
    EXPECT_EQ(records[2].result, 0);
    EXPECT_EQ(q.running(1, 1), "-");
    EXPECT_LT(records[3].result, 0);

    // The rack the host does not run: written into the memory, not mounted.
    PluginInfo other = request(1, 6, "Sextant2610 Dual", 0, 1);
    ASSERT_EQ(KestrelFunc::createPlugins(q.access, 0, &other, 1, 1), 0);
    EXPECT_EQ(q.running(1, 6), "-");
    EXPECT_EQ(q.memory.name(1, 6), "Sextant2610 Dual");
    EXPECT_EQ(q.memory.value(1, 6, 1, 0), 319u); // side R starts at the 20th default
    EXPECT_EQ(q.memory.bypass(1, 6, 1), 1u);
    EXPECT_EQ(q.memory.libraryName(1, 6, 0), "Sextant2610");

    EXPECT_EQ(c(0x80000000), KestrelFunc::createPlugins(q.access, 1, records, 1, 0)); // no GEQ racks here
    EXPECT_EQ(c(0x80000000), KestrelFunc::createPlugins(q.access, 0, nullptr, 1, 0));
}

TEST(RackRequests, DeleteClearsTheConsolesLinksAndEmptiesTheSlot)
{
    Requests q;
    PluginInfo create = request(0, 4, "Echo", 0);
    ASSERT_EQ(KestrelFunc::createPlugins(q.access, 0, &create, 1, 0), 0);
    PluginInfo del;
    del.setForDelete(0, 4, 0, 0);
    PluginInfo skipped; // no rack or slot: skipped
    PluginInfo records[2] = {del, skipped};
    ASSERT_EQ(KestrelFunc::deletePlugins(q.access, 0, records, 2, 0), 0);
    EXPECT_EQ(q.running(0, 4), "-");
    EXPECT_EQ(q.memory.name(0, 4), "");
    EXPECT_EQ(q.cleared, (std::vector<std::string>{"pin 0/4", "key 0/4"}));
}

// The console's clean-ups when a plug-in goes: pins of that slot freed,
// pins of other slots (and a rack or slot that only shares a byte) kept,
// both key-in sides emptied.
TEST(RackRequests, PinsOfTheGoneSlotAreFreedAndItsKeyInsEmptied)
{
    struct Console {
        uint32_t pins[3][2] = {{0x02050007, 0x02060007}, {0x05020001, 0x02050000},
                               {KestrelFunc::kNothingPinned, 0x0205FFFF}};
        std::vector<std::vector<int32_t>> keyIns;
        int32_t failRead = -1;
        int32_t failWrite = -1;
    } console;
    const auto read = [](void* self, int32_t course, int32_t half, uint32_t* value) {
        auto* console = static_cast<Console*>(self);
        if (course * 2 + half == console->failRead)
            return c(0x80000009);
        *value = console->pins[course][half];
        return 0;
    };
    const auto write = [](void* self, int32_t course, int32_t half, uint32_t value) {
        auto* console = static_cast<Console*>(self);
        if (course * 2 + half == console->failWrite)
            return c(0x80000004);
        console->pins[course][half] = value;
        return 0;
    };
    ASSERT_EQ(KestrelFunc::clearPinningOf(2, 5, read, write, &console), 0);
    const uint32_t free = KestrelFunc::kNothingPinned;
    const uint32_t expected[3][2] = {{free, 0x02060007}, {0x05020001, free}, {free, free}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(console.pins[i][j], expected[i][j]) << i << "/" << j;
    // A refused write is the answer, even when a later one succeeds; the
    // other pins of the slot are freed all the same.
    console.pins[0][0] = 0x02050001;
    console.pins[1][1] = 0x02050002;
    console.failWrite = 0;
    EXPECT_EQ(KestrelFunc::clearPinningOf(2, 5, read, write, &console), c(0x80000004));
    EXPECT_EQ(console.pins[0][0], 0x02050001u);
    EXPECT_EQ(console.pins[1][1], free);
    console.failWrite = -1;
    console.pins[2][1] = 0x02050001;
    console.failRead = 3;
    EXPECT_EQ(KestrelFunc::clearPinningOf(2, 5, read, write, &console), c(0x80000009));
    EXPECT_EQ(KestrelFunc::clearPinningOf(2, 5, nullptr, write, &console), c(0x80000000));

    const auto keyIn = [](void* self, int32_t rack, int32_t slot, int32_t side, uint32_t value) {
        static_cast<Console*>(self)->keyIns.push_back({rack, slot, side, int32_t(value)});
        return 0;
    };
    ASSERT_EQ(KestrelFunc::clearKeyInPatchOf(2, 5, keyIn, &console), 0);
    EXPECT_EQ(console.keyIns, (std::vector<std::vector<int32_t>>{{2, 5, 0, 0}, {2, 5, 1, 0}}));
}

// The debug monitor's questions: a side's library name from the rack
// memory, a parameter's range from the running plug-in.
TEST(RackRequests, DebugQueriesReadTheLibraryNameAndTheParameterRange)
{
    Requests q;
    PluginInfo create = request(0, 4, "Echo", 0);
    ASSERT_EQ(KestrelFunc::createPlugins(q.access, 0, &create, 1, 0), 0);
    char text[17] = "xxxxxxxxxxxxxxxx";
    ASSERT_EQ(KestrelFunc::readSlotLibraryName(q.access, 0, 4, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, "Echo");
    char tight[4] = {'y', 'y', 'y', 'y'};
    EXPECT_EQ(KestrelFunc::readSlotLibraryName(q.access, 0, 4, 0, tight, 4), c(0x80000000));
    EXPECT_EQ(tight[0], 'y');
    EXPECT_LT(KestrelFunc::readSlotLibraryName(q.access, 0, 4, 2, text, sizeof text), 0);

    uint32_t low = 7, high = 7;
    ASSERT_EQ(KestrelFunc::readParameterRange(q.access, 0, 4, 0, 6, &low, &high), 0);
    uint32_t clamped = 0;
    ASSERT_EQ(q.builder.getHost()->setParameterValue(0, 4, 0, 6, 0xFFFFFF), 0);
    ASSERT_EQ(q.builder.getHost()->getParameterValue(0, 4, 0, 6, &clamped), 0);
    EXPECT_EQ(high, clamped);
    EXPECT_LT(low, high);
    EXPECT_LT(KestrelFunc::readParameterRange(q.access, 0, 5, 0, 6, &low, &high), 0); // no plug-in starts there
    EXPECT_EQ(KestrelFunc::readParameterRange(q.access, 0, 4, 0, 6, nullptr, &high), c(0x80000000));
    KestrelFunc::RackAccess hostless;
    EXPECT_EQ(KestrelFunc::readParameterRange(hostless, 0, 4, 0, 6, &low, &high), c(0x80000000));
    EXPECT_EQ(KestrelFunc::readSlotLibraryName(hostless, 0, 4, 0, text, sizeof text), c(0x80000000));
}

// The slot queries answer what the rack memory holds for the slot, not
// what the running plug-in holds: a value the plug-in alone took is not
// seen, one written into the memory alone is.
TEST(RackRequests, SlotQueriesReadTheRackMemory)
{
    Requests q;
    PluginInfo create = request(0, 4, "Echo", 1);
    ASSERT_EQ(KestrelFunc::createPlugins(q.access, 0, &create, 1, 0), 0);
    RackHost& host = *q.builder.getHost();
    uint32_t stored = 0, value = 0;
    ASSERT_EQ(KestrelFunc::readSlotParameter(q.access, 0, 4, 0, 6, &stored), 0);
    ASSERT_GE(host.setParameterValue(0, 4, 0, 6, stored + 5), 0);
    ASSERT_EQ(q.callback.setSlotParameter(0, 4, 0, 2, 3, 0, 777, 0), 0);
    EXPECT_EQ(KestrelFunc::readSlotParameter(q.access, 0, 4, 0, 6, &value), 0);
    EXPECT_EQ(value, stored);
    EXPECT_EQ(KestrelFunc::readSlotParameter(q.access, 0, 4, 0, 2, &value), 0);
    EXPECT_EQ(value, 777u);

    int32_t bypass = -1;
    ASSERT_GE(host.setBypass(0, 4, 0, 0), 0);
    EXPECT_EQ(KestrelFunc::readSlotBypass(q.access, 0, 4, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);
    ASSERT_EQ(q.callback.setSlotBypass(0, 4, 1, 3, 0, 1, 0), 0);
    ASSERT_GE(host.getBypass(0, 4, 1, &bypass), 0);
    EXPECT_EQ(bypass, 0);
    EXPECT_EQ(KestrelFunc::readSlotBypass(q.access, 0, 4, 1, &bypass), 0);
    EXPECT_EQ(bypass, 1);

    char name[17] = {};
    EXPECT_EQ(KestrelFunc::readSlotPluginName(q.access, 0, 4, name, sizeof name), 0);
    EXPECT_STREQ(name, "Echo");
    // A name the memory holds for a plug-in the host does not know, or none.
    ASSERT_EQ(q.callback.writeSlot(0, 9, 1, 1, 3, "Nowhere", nullptr, 0, nullptr, 0, 0, 0), 0);
    ASSERT_NE(q.running(0, 9), "Nowhere");
    EXPECT_EQ(KestrelFunc::readSlotPluginName(q.access, 0, 9, name, sizeof name), c(0x80000000));
    EXPECT_LT(KestrelFunc::readSlotPluginName(q.access, 0, 14, name, sizeof name), 0);
    char tight[4] = {};
    EXPECT_EQ(KestrelFunc::readSlotPluginName(q.access, 0, 4, tight, sizeof tight), c(0x80000000));

    KestrelFunc::RackAccess hostless;
    EXPECT_EQ(KestrelFunc::readSlotParameter(hostless, 0, 4, 0, 6, &value), c(0x80000000));
    EXPECT_EQ(KestrelFunc::readSlotBypass(hostless, 0, 4, 0, &bypass), c(0x80000000));
}

TEST(RackRequests, TempoFollowFindsTheBpmParameterOfAssignedSides)
{
    Requests q;
    PluginInfo create = request(0, 4, "Echo", 0);
    ASSERT_EQ(KestrelFunc::createPlugins(q.access, 0, &create, 1, 0), 0);
    uint32_t tempo = 9;
    int32_t index = 9;
    ASSERT_EQ(KestrelFunc::getTempoSyncParameter(q.access, 0, 4, 0, &tempo, &index), 0);
    EXPECT_EQ(tempo, 0u);
    EXPECT_EQ(index, -1);
    MemoryAddress at;
    ASSERT_EQ(q.memory.getNodeIds("CoralRack", "CoralRack2/PlugIn/LR/TempoAssign", 5, &at.ids), 0);
    at.indices = {0, 4, 0, 0};
    MemoryValue two;
    two.number = 2;
    ASSERT_EQ(q.memory.setPrm("CoralRack", at, two), 0);
    ASSERT_EQ(KestrelFunc::getTempoSyncParameter(q.access, 0, 4, 0, &tempo, &index), 0);
    EXPECT_EQ(tempo, 2u);
    EXPECT_EQ(index, 5);
}

TEST(RackRequests, DefinedPluginsAreListedAndCatalogued)
{
    Requests q;
    EXPECT_TRUE(KestrelFunc::isPluginDefined(q.access, "Echo", 4));
    EXPECT_TRUE(KestrelFunc::isPluginDefined(q.access, "Sextant2610 Dual", 16));
    EXPECT_FALSE(KestrelFunc::isPluginDefined(q.access, "Chorus", 6)); // listed, no plug-in
    EXPECT_FALSE(KestrelFunc::isPluginDefined(q.access, "Unlisted Effect", 15));
    KestrelFunc::RackAccess hostless;
    EXPECT_TRUE(KestrelFunc::isPluginDefined(hostless, "Chorus", 6));
    int32_t dual = 0;
    EXPECT_EQ(KestrelFunc::isDualMonoClass(q.access, "Sextant2610 Dual", &dual), 0);
    EXPECT_EQ(dual, 1);
}

TEST(RackRequests, ResourceMeterCountsUsedSlotsAndTheLongestFreeRun)
{
    Requests q;
    KestrelFunc::RackUsage usage;
    ASSERT_EQ(KestrelFunc::effectRackUsage(q.access, &usage), 0);
    EXPECT_EQ(usage.total, 32u);
    EXPECT_EQ(usage.used, 0u);
    EXPECT_EQ(usage.longestFree, 16u); // runs end at each rack
    PluginInfo records[3] = {request(0, 4, "Echo", 0), request(1, 8, "Dual Phaser", 0), request(0, 0, "Echo", 0)};
    ASSERT_EQ(KestrelFunc::createPlugins(q.access, 0, records, 3, 0), 0);
    ASSERT_EQ(KestrelFunc::effectRackUsage(q.access, &usage), 0);
    EXPECT_EQ(usage.used, 9u);
    EXPECT_EQ(usage.longestFree, 8u);

    // One column whose entries cover the rows after them, runs over rows.
    std::vector<std::string> geq(48);
    geq[0] = "Automixer32";
    geq[40] = "31BandGEQ";
    const auto size = [](void*, const std::string& type, int32_t* n) {
        *n = type == "Automixer32" ? 16 : 1;
        return 0;
    };
    ASSERT_EQ(KestrelFunc::countRackUsage(geq, 48, 1, size, nullptr, true, &usage), 0);
    EXPECT_EQ(usage.used, 17u);
    EXPECT_EQ(usage.longestFree, 24u);
    // A type whose size cannot be read fails the count, though a later one
    // is read well.
    geq[20] = "Unknown";
    const auto refusing = [](void*, const std::string& type, int32_t* n) {
        *n = type == "Automixer32" ? 16 : 1;
        return type == "Unknown" ? c(0x80000006) : 0;
    };
    EXPECT_EQ(KestrelFunc::countRackUsage(geq, 48, 1, refusing, nullptr, true, &usage), c(0x80000006));
}
