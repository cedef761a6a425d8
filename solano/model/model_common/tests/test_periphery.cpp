// Unit names and ids, short versions, the address plan, the id generator,
// root tags and the prefetched-scene store with its task's command.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>

#include "PrefetchedSceneList.h"
#include "plfu_utilities.h"
#include "plfu_nic.h"

TEST(UnitNames, NamesIdsAndPairs)
{
    const struct {
        uint32_t id;
        const char* name;
    } names[] = {{0x0102, "Engine01"}, {0x0101, "Engine00"}, {0x0105, "Engine00"}, {0x020E, "TARN101"},
                 {0x0303, "Console02"}, {0x0701, "CSIO00"}};
    char buffer[32];
    uint32_t length = 0;
    for (const auto& n : names) {
        ASSERT_EQ(plfu_formatUnitNameById(buffer, &length, sizeof buffer, n.id), 0u) << std::hex << n.id;
        EXPECT_STREQ(buffer, n.name);
        EXPECT_EQ(length, std::strlen(n.name) + 1);
    }
    EXPECT_EQ(plfu_formatUnitName(buffer, &length, sizeof buffer, 2, 13), 0u);
    EXPECT_STREQ(buffer, "TARN101");
    EXPECT_EQ(plfu_formatUnitName(buffer, &length, 8, 1, 0), 0x80000000u);  // no room for the terminator
    EXPECT_EQ(plfu_formatUnitName(buffer, &length, sizeof buffer, 4, 0), 0x80000000u);
    EXPECT_EQ(plfu_formatUnitNameById(buffer, &length, sizeof buffer, 0x0100), 0x80000000u);
    EXPECT_EQ(plfu_formatUnitPathById(buffer, &length, sizeof buffer, "Mixing", 0x0102), 0u);
    EXPECT_STREQ(buffer, "Engine01/Mixing");
    uint32_t type = 99;
    plfu_unitTypeFromName(&type, "Console01");
    EXPECT_EQ(type, 3u);
    type = 99;
    plfu_unitTypeFromName(&type, "Nothing");
    EXPECT_EQ(type, 99u);

    uint16_t id = 0;
    EXPECT_EQ(system_makeUnitId(2, 6, 0, &id), 0u);
    EXPECT_EQ(id, 0x020D);
    EXPECT_EQ(system_makeUnitId(2, 4, 0, &id), 0x80000000u);
    EXPECT_TRUE(system_areUnitPair(5, 6));
    EXPECT_TRUE(system_areUnitPair(6, 5));
    EXPECT_FALSE(system_areUnitPair(6, 7));
    EXPECT_FALSE(system_areUnitPair(0, 1));
    EXPECT_STREQ(system_getRootTag("CoralRack"), "corl");
    EXPECT_EQ(system_getRootTag("Mix"), nullptr);
    int32_t mode = 0;
    EXPECT_EQ(system_unitModeFromName(&mode, "Theatre", 8), 0u);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(system_unitModeFromName(&mode, "Other", 6), 1u);
    EXPECT_EQ(mode, -1);
}

TEST(ShortVersions, ParseAndFormat)
{
    const struct {
        const char* text;
        uint32_t result;
        uint16_t version;
    } cases[] = {{"V1.23", 0, 0x9230}, {"R3.01k", 0, 0x301A}, {"V1.23 ", 0, 0x9230},
                 {"V8.00", 0x80000000, 0}, {"V1.2", 0x80000000, 0}, {"X1.23", 0x80000000, 0}};
    for (const auto& c : cases) {
        uint16_t v = 0;
        EXPECT_EQ(plfu_parseShortVersion(c.text, &v), c.result) << c.text;
        if (c.result == 0)
            EXPECT_EQ(v, c.version) << c.text;
    }
    char text[16];
    plfu_formatShortVersion(text, 0x9230);
    EXPECT_STREQ(text, "V1.23 ");
    plfu_formatShortVersion(text, 0x301A);
    EXPECT_STREQ(text, "R3.01k");
    plfu_formatShortVersion(text, 0xFFFF);
    EXPECT_STREQ(text, "--.---");
}

TEST(AddressPlan, UnitAddressesAndMasks)
{
    const struct {
        uint32_t unit, kind;
        const char* address;
        const char* mask;
    } cases[] = {
        {0x0101, 0, "192.168.53.33", "255.255.255.0"}, {0x0102, 1, "192.168.53.42", "255.255.255.0"},
        {0x020D, 34, "172.26.17.1", "255.255.0.0"},    {0x0201, 29, "172.17.17.1", "255.255.0.0"},
        {0x0102, 9, "172.17.5.1", "255.255.0.0"},      {0x0101, 5, "192.168.53.97", "255.255.255.0"},
    };
    for (const auto& c : cases) {
        uint32_t address = 0, mask = 0;
        EXPECT_EQ(plfu_getUnitIpAddress(c.unit, c.kind, &address, &mask), 0u) << c.address;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &address, text, sizeof text);
        EXPECT_STREQ(text, c.address);
        inet_ntop(AF_INET, &mask, text, sizeof text);
        EXPECT_STREQ(text, c.mask);
    }
    uint32_t address = 1, mask = 0;
    EXPECT_EQ(plfu_getUnitIpAddress(0x0101, 39, &address, &mask), 0x80000000u);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(plfu_getUnitIpAddress(0x0119, 29, &address, &mask), 0x80000000u);
}

TEST(UniqueIds, GeneratorSequenceAndMacLayout)
{
    plfu_resetIdGenerator();
    EXPECT_EQ(plfu_nextIdValue(), 0xB49EC3u);
    EXPECT_EQ(plfu_nextIdValue(), 0x888E7Au);
    plfu_resetIdGenerator();
    const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    uint8_t id[16] = {};
    ASSERT_EQ(plfu_makeIdFromMac(mac, id, sizeof id), 0u);
    EXPECT_EQ(std::memcmp(id, mac, 6), 0);
    EXPECT_EQ(id[10], 0xC3);
    EXPECT_EQ(id[12], 0xB4);
    EXPECT_EQ(id[13], 0x7A);
    EXPECT_EQ(plfu_generateUniqueId(id, 15), 0x80000000u);
}

TEST(PrefetchedScenes, LimitsEvictionAndMoves)
{
    const uint32_t limits[] = {4, 5, 4, 0};
    PrefetchedSceneList list(limits, 4);
    EXPECT_EQ(list.capacity(), 13u);
    PrefetchedSceneItem evicted;
    for (int n = 1; n <= 4; ++n) {
        const std::string number = "1." + std::to_string(n);
        EXPECT_EQ(list.add(PrefetchedSceneItem(number.c_str(), ("f" + number).c_str(), nullptr, 1, 0), &evicted), 1u);
    }
    EXPECT_TRUE(list.isKindFull(0));
    EXPECT_EQ(list.add(PrefetchedSceneItem("1.5", "f1.5", nullptr, 1, 0), &evicted), 1u);
    EXPECT_STREQ(evicted.getNumber(), "1.1");
    EXPECT_EQ(list.countOfKind(0), 4u);
    // An equal item moves to the end.
    EXPECT_EQ(list.add(PrefetchedSceneItem("1.2", "f1.2", nullptr, 1, 0), &evicted), 0u);
    EXPECT_EQ(list.count(), 4u);
    // An evicted scene number that another kind still holds comes back empty.
    list.add(PrefetchedSceneItem("1.3", "g1.3", nullptr, 1, 1), &evicted);
    PrefetchedSceneItem out;
    list.add(PrefetchedSceneItem("1.6", "f1.6", nullptr, 1, 0), &out);
    EXPECT_TRUE(out.isNumberEmpty());
    for (int n = 0; n < 50; ++n) {
        PrefetchedSceneItem none;
        list.add(PrefetchedSceneItem(std::to_string(n).c_str(), "stock", nullptr, 1, 3), &none);
        EXPECT_TRUE(none.isNumberEmpty());
    }
    EXPECT_TRUE(list.isKindFull(7));
    EXPECT_FALSE(list.isKindFull(3));
}

// Without a slot for the evicted item the limit holds all the same: the
// oldest item of the kind goes.
TEST(PrefetchedScenes, EvictsWithoutAnEvictionSlot)
{
    const uint32_t limits[] = {4, 5, 4, 0};
    PrefetchedSceneList list(limits, 4);
    for (int n = 1; n <= 9; ++n) {
        const std::string number = "2." + std::to_string(n);
        EXPECT_EQ(list.add(PrefetchedSceneItem(number.c_str(), ("f" + number).c_str(), nullptr, 1, 1), nullptr), 1u);
        EXPECT_LE(list.countOfKind(1), 5u);
    }
    EXPECT_EQ(list.count(), 5u);
    EXPECT_FALSE(list.containsNumber("2.4", nullptr));
    EXPECT_TRUE(list.containsNumber("2.5", nullptr));
    EXPECT_TRUE(list.containsNumber("2.9", nullptr));
}

namespace {

struct FakeSceneList : IPrefetchSceneSource {
    uint32_t prefetch(bool, uint32_t, const char*, uint32_t, uint32_t, uintptr_t,
                      FILECACHE::IMBDFObserver* observer) override
    {
        if (abort)
            observer->onMBDFProgressChanged(0, 1, 2, "scene", "Aborted.", finalFlag != 0);
        return result;
    }
    bool abort = false;
    uint32_t finalFlag = 1;
    uint32_t result = 0;
};

} // namespace

// The result bits set in the request's event flag: completed only when the
// scene arrived.
TEST(PrefetchTaskCommand, PostsCompletedOrAbortedBits)
{
    oswrap_init();
    const OSWRAP_FLAG_DEF flag{0, OSWRAP_FLAG_CLEAR, 0, "RCLARB"};
    ASSERT_EQ(oswrap_createEventFlag(25, &flag), 0u);
    FakeSceneList scenes;
    PrefetchTask task;
    const struct {
        bool abort;
        uint32_t finalFlag, result, bits;
    } cases[] = {{false, 1, 0, 8}, {true, 1, 0x80000013, 16}, {true, 0, 0, 8}, {false, 1, 0x80000001, 16}};
    for (const auto& c : cases) {
        scenes.abort = c.abort;
        scenes.finalFlag = c.finalFlag;
        scenes.result = c.result;
        KRNL_COMMAND command{};
        command.commandWord = 0x01;
        PREFETCH_REQUEST request{"1.00", &scenes, 0, 1, 6, 6, 8, 16, 25};
        std::memcpy(command.payload, &request, sizeof request);
        EXPECT_EQ(task.onCommand(&command), c.result);
        uint32_t pattern = 0;
        oswrap_pollEventFlag(&pattern, 25, 0xFFFFFFFF, OSWRAP_WAIT_OR);
        EXPECT_EQ(pattern, c.bits) << c.abort << c.finalFlag << std::hex << c.result;
    }
    oswrap_exit();
}

// The address filter of the console and snake networks over a fixed adapter
// list.
TEST(NicAddresses, PickedByPositionKindAndFilter)
{
    auto adapter = [](bool ethernet, std::vector<PLFU_ADAPTER::Address> addresses) {
        PLFU_ADAPTER a;
        a.ethernet = ethernet;
        a.addresses = std::move(addresses);
        return a;
    };
    const std::vector<PLFU_ADAPTER> adapters = {
        adapter(true, {{"10.0.0.5", "255.0.0.0"}, {"192.168.53.34", "255.255.255.0"}}),
        adapter(false, {{"192.168.53.40", "255.255.255.0"}}),
        adapter(true, {{"192.168.53.41", "255.255.0.0"}, {"172.17.1.1", "255.255.0.0"}}),
        adapter(true, {{"not-an-address", "255.255.0.0"}}),
    };
    const struct {
        uint32_t position, kind, result;
        const char *address, *mask;
    } cases[] = {
        {0, 0, 0, "192.168.53.34", "255.255.255.0"},  // the first that passes the console filter
        {0, 5, 0, "192.168.53.34", "255.255.255.0"},
        {0, 9, 0, "10.0.0.5", "255.0.0.0"},           // the snake network takes any address
        {1, 0, 0x80000000, "0.0.0.0", "0.0.0.0"},     // not Ethernet
        {2, 0, 0x80000000, "0.0.0.0", "0.0.0.0"},     // a /16 mask fails the console filter
        {2, 29, 0, "192.168.53.41", "255.255.0.0"},
        {3, 9, 0x80000000, "0.0.0.0", "0.0.0.0"},     // no dotted address
        {4, 9, 0x80000000, "0.0.0.0", "0.0.0.0"},     // no adapter at that position
        {0, 1, 0x80000000, "0.0.0.0", "0.0.0.0"},     // no such network kind
    };
    for (const auto& c : cases) {
        uint32_t address = 1, mask = 1;
        EXPECT_EQ(plfu_pickNicAddress(adapters, c.position, c.kind, &address, &mask), c.result)
            << c.position << "/" << c.kind;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &address, text, sizeof text);
        EXPECT_STREQ(text, c.address);
        inet_ntop(AF_INET, &mask, text, sizeof text);
        EXPECT_STREQ(text, c.mask);
    }

    // The system's own list: loopback is never an adapter of the console.
    std::vector<PLFU_ADAPTER> system;
    ASSERT_TRUE(plfu_readAdapterList(&system));
    for (const PLFU_ADAPTER& a : system)
        EXPECT_NE(a.name, "lo");
    uint8_t mac[6];
    EXPECT_EQ(plfu_getNicMacAddress(3, mac), 0x80000001u);
    uint32_t address = 0, mask = 0;
    EXPECT_EQ(plfu_getNicAddress(0, 1, &address, &mask), 0x80000000u);
    EXPECT_EQ(plfu_getNicAddress(0, 0, nullptr, &mask), 0x80000000u);
}
