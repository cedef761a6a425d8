// The host's slot and rack operations: rows that find the instance first,
// convert between the console's (side, number) and the plug-in's flat index,
// write values, hold the mount lock, mount and clear slots.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <set>
#include <string>

#include "OperationTablesFixture.h"
#include "RegistryFixture.h"
#include "rack/HostBuilder.h"
#include "rack/HostOperations.h"
#include "rack/RackMemory.h"
#include "units/InterfaceLists.h"
#include "units/Registry.h"
#include "units/RegistryOperations.h"
#include "units/UnitHost.h"
#include "units/UnitOperations.h"

using namespace KestrelHost;
using Kestrel::compose;
using Kestrel::Word;
using plugintest::c;
using plugintest::detail::Host;
using plugintest::detail::at;
using plugintest::detail::kNotProvided;

TEST(OperationTables, TheHostsSlotAndRackForwardsFindTheInstanceFirst)
{
    Host h;
    uint32_t value = 0;
    // Side R's parameter 2 of the dual-mono plug-in is its flat 21.
    EXPECT_EQ(h.host(69, {0, 0, 1, 2, at(&value)}), 0);
    EXPECT_EQ(value, 321u);
    EXPECT_EQ(h.host(52, {1, 4, 0, 3, 77}), 0);
    EXPECT_EQ(h.reg(61, {Word(h.echo), 3, at(&value)}), 0);
    EXPECT_EQ(value, 77u);
    EXPECT_GE(h.host(44, {0, 0, 1, 1}), 0);
    int32_t bypass = 0;
    EXPECT_EQ(h.reg(42, {Word(h.sextant), 1, at(&bypass)}), 0);
    EXPECT_EQ(bypass, 1);
    uint32_t count = 0;
    EXPECT_EQ(h.host(49, {0, 0, 1, at(&count)}), 0);
    EXPECT_EQ(count, 19u);
    int32_t id = 0;
    EXPECT_EQ(h.host(161, {1, 4, at(&id)}), 0);
    EXPECT_EQ(id, h.echo);

    // getPluginClass from the running instance.
    uint32_t cls = 9;
    EXPECT_EQ(h.host(11, {0, 0, 0, at(&cls)}), 0);
    EXPECT_EQ(cls, 1u);
    EXPECT_EQ(h.host(11, {0, 0, 2, at(&cls)}), c(0x80000008));
    EXPECT_EQ(h.host(11, {0, 0, 0, 0}), c(0x80000002));
    const int32_t emptyInMountedRack = compose(compose(c(0x80000003), 0x80000003), 0x80000004);
    const int32_t emptyRack = compose(compose(c(0x80000002), 0x80000003), 0x80000004);
    EXPECT_EQ(h.host(11, {0, 5, 0, at(&cls)}), emptyInMountedRack);
    EXPECT_EQ(h.host(11, {7, 0, 0, at(&cls)}), emptyRack);

    // Slot forwards: the slot table's code at step 3, the registry's at 4.
    int32_t width = 0, height = 0;
    EXPECT_EQ(h.host(92, {1, 4, at(&width), at(&height)}), 0);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(h.host(92, {1, 5, at(&width), at(&height)}),
              compose(compose(c(0x80000003), 0x80000003), 0x80000003));
    EXPECT_EQ(h.host(92, {1, 4, 0, at(&height)}),
              compose(compose(c(0x80000001), 0x80000003), 0x80000004));
    // No editor 3 is open: the unit refuses the key, the registry shifts it, the host again.
    EXPECT_EQ(h.host(94, {1, 4, 3}), compose(compose(c(0x80000001), 0x80000003), 0x80000004));
    // slotEditorOp8: its second word must be given, and its steps start one later.
    EXPECT_EQ(h.host(95, {1, 4, 1, 0, 3, 4, 5, 6, 7}), c(0x80000002));
    EXPECT_EQ(h.host(95, {1, 5, 1, 2, 3, 4, 5, 6, 7}), compose(compose(c(0x80000003), 0x80000003), 0x80000004));

    // openEditor: a null output opens nothing; then the editor opens and closes by its id.
    EXPECT_EQ(h.host(93, {1, 4, 1, 2, 3, 0, 0, 0, 0}), c(0x80000002));
    int32_t editor = 0;
    EXPECT_EQ(h.host(93, {1, 4, 1, 2, 3, 0, 0, 0, at(&editor)}), 0);
    EXPECT_GE(editor, 10000);
    EXPECT_EQ(h.host(94, {1, 4, Word(editor)}), 0);
    EXPECT_EQ(h.host(94, {1, 4, Word(editor)}), compose(compose(c(0x80000001), 0x80000003), 0x80000004));

    // Rack forwards carry the rack key.
    EXPECT_EQ(h.host(136, {0}), compose(compose(kNotProvided, 0x80000002), 0x80000003));
    EXPECT_EQ(h.host(131, {0, 0, 6, 0, 0}), compose(c(0x80000012), 0x80000003));

    // applyToSlots: a byte count of 6 is refused, 0 calls nothing, a mounted slot reaches the bridge.
    const uint32_t racks[] = {1}, slots[] = {4}, empty[] = {5};
    EXPECT_EQ(h.host(142, {0, 6, at(racks), at(slots), 0, 0, 0}), c(0x80000002));
    EXPECT_EQ(h.host(142, {0, 0, at(racks), at(slots), 0, 0, 0}), 0);
    EXPECT_EQ(h.host(142, {0, 4, at(racks), at(slots), 0, 0, 0}),
              compose(compose(kNotProvided, 0x80000003), 0x80000005));
    EXPECT_EQ(h.host(142, {0, 4, at(racks), at(empty), 0, 0, 0}),
              compose(compose(c(0x80000003), 0x80000003), 0x80000004));
    // setRackNames: no racks, nothing to hand on.
    EXPECT_EQ(h.host(134, {0, 0, 0, 0}), 0);
    const char* names[] = {"Vocals"};
    const uint32_t rackNumbers[] = {0};
    EXPECT_EQ(h.host(134, {at(rackNumbers), at(names), 1, 0}),
              compose(compose(kNotProvided, 0x80000002), 0x80000005));
    // Names without their racks make lists of unequal length.
    EXPECT_EQ(h.host(134, {0, at(names), 1, 0}), compose(c(0x80000003), 0x80000004));

    // canPlace, and unmounting by position.
    int32_t span = 0;
    EXPECT_EQ(h.host(132, {1, 8, at("Echo"), at(&span)}), 0);
    EXPECT_GT(span, 0);
    EXPECT_EQ(h.host(150, {1, 4}), 0);
    EXPECT_EQ(h.host(161, {1, 4, at(&id)}), compose(compose(c(0x80000002), 0x80000003), 0x80000003));
}

// The rows that convert between the console's (side, number) and the
// plug-in's flat index, read the running instance by source, find slots by
// instance, and hold the mount lock. Sextant2610 Dual's side R starts at
// flat index 19; its defaults are 300 + i, Echo's 100 + i.
TEST(OperationTables, SideFlatSourceAndSlotRowsAnswerByTheRunningInstance)
{
    struct Out {
        int32_t side = -7, number = -7, first = -7, second = -7;
        uint32_t count = 77;
        uint32_t values[4] = {7, 7, 7, 7};
        char text[8] = "xxxxxxx";
    };
    struct Case {
        const char* what;
        int32_t position;
        std::function<std::vector<Word>(Out&)> words;
        int32_t rc;
        std::function<void(const Out&)> check;
    };
    const int32_t emptySlot = compose(compose(compose(c(0x80000003), 0x80000003), 0x80000003), 0x80000003);
    const int32_t memory = compose(kNotProvided, 0x80000004);
    auto none = [](const Out&) {};
    const std::vector<Case> cases = {
        {"encoder value 1 of the dual plug-in is side 0, 1", 29,
         [](Out& o) { return std::vector<Word>{1, 0, 1, at(&o.side), at(&o.number)}; }, 0,
         [](const Out& o) { EXPECT_EQ(o.side, 0); EXPECT_EQ(o.number, 1); }},
        {"encoder split needs both outputs", 29, [](Out& o) { return std::vector<Word>{1, 0, 1, 0, at(&o.number)}; },
         compose(c(0x80000002), 0x80000003), none},
        {"class side count, dual", 32, [](Out& o) { return std::vector<Word>{1, 1, at(&o.count)}; }, 0,
         [](const Out& o) { EXPECT_EQ(o.count, 19u); }},
        {"class side count, side 1 of a one-sided class", 32, [](Out& o) { return std::vector<Word>{0, 1, at(&o.count)}; },
         0, [](const Out& o) { EXPECT_EQ(o.count, 0u); }},
        {"class side count, side 0 of a one-sided class", 32, [](Out& o) { return std::vector<Word>{0, 0, at(&o.count)}; },
         0, [](const Out& o) { EXPECT_EQ(o.count, 12u); }},
        {"class side defaults copy only what the byte size holds", 33,
         [](Out& o) { return std::vector<Word>{1, 1, at(o.values), 8}; }, 0,
         [](const Out& o) { EXPECT_EQ(o.values[0], 319u); EXPECT_EQ(o.values[1], 320u); EXPECT_EQ(o.values[2], 7u); }},
        {"class side defaults, side 1 of a one-sided class", 33,
         [](Out& o) { return std::vector<Word>{0, 1, at(o.values), 8}; }, c(0x80000006),
         [](const Out& o) { EXPECT_EQ(o.values[0], 7u); }},
        {"plug-in name size of the running instance", 37, [](Out& o) { return std::vector<Word>{1, 4, 0, at(&o.count)}; },
         0, [](const Out& o) { EXPECT_EQ(o.count, 5u); }},
        {"plug-in name size from the rack memory", 37, [](Out& o) { return std::vector<Word>{1, 4, 1, at(&o.count)}; },
         0, [](const Out& o) { EXPECT_EQ(o.count, 5u); }},
        {"plug-in name from the rack memory", 38, [](Out& o) { return std::vector<Word>{1, 4, 1, at(o.text), 8}; }, 0,
         [](const Out& o) { EXPECT_STREQ(o.text, "Echo"); }},
        {"class of the plug-in the rack memory names", 11, [](Out& o) { return std::vector<Word>{1, 4, 1, at(&o.count)}; },
         0, [](const Out& o) { EXPECT_EQ(o.count, 0u); }},
        {"class of a slot the rack memory names nothing for", 11,
         [](Out& o) { return std::vector<Word>{1, 5, 1, at(&o.count)}; },
         compose(compose(c(0x80000001), 0x80000004), 0x80000006), [](const Out& o) { EXPECT_EQ(o.count, 77u); }},
        {"plug-in name size, source 2", 37, [](Out& o) { return std::vector<Word>{1, 4, 2, at(&o.count)}; },
         c(0x80000002), none},
        {"plug-in name size of an empty slot", 37, [](Out& o) { return std::vector<Word>{1, 5, 0, at(&o.count)}; },
         emptySlot, none},
        {"plug-in name", 38, [](Out& o) { return std::vector<Word>{1, 4, 0, at(o.text), 5}; }, 0,
         [](const Out& o) { EXPECT_STREQ(o.text, "Echo"); }},
        {"bypass of the running side R", 45, [](Out& o) { return std::vector<Word>{0, 0, 1, 0, at(&o.side)}; }, 0,
         [](const Out& o) { EXPECT_EQ(o.side, 0); }},
        {"bypass from the rack memory", 45, [](Out& o) { return std::vector<Word>{0, 0, 1, 1, at(&o.side)}; }, 0,
         [](const Out& o) { EXPECT_EQ(o.side, 0); }},
        {"held value of side 1, number 2 is flat index 21", 53,
         [](Out& o) { return std::vector<Word>{0, 0, 1, 2, 0, at(&o.count)}; }, 0,
         [](const Out& o) { EXPECT_EQ(o.count, 321u); }},
        {"side 1 of a one-sided plug-in has no flat index", 53,
         [](Out& o) { return std::vector<Word>{1, 4, 1, 0, 0, at(&o.count)}; },
         compose(compose(c(0x80000006), 0x80000003), 0x80000002), none},
        {"held values of side 1 from number 1", 56,
         [](Out& o) { return std::vector<Word>{0, 0, 1, 1, 0, at(o.values), 8}; }, 0,
         [](const Out& o) { EXPECT_EQ(o.values[0], 320u); EXPECT_EQ(o.values[1], 321u); EXPECT_EQ(o.values[2], 7u); }},
        {"editor 22 with an output missing calls nothing", 110,
         [](Out& o) { return std::vector<Word>{1, 4, 1, at(&o.side), at(&o.number), 0, at(&o.second)}; },
         c(0x80000002), [](const Out& o) { EXPECT_EQ(o.side, -7); EXPECT_EQ(o.second, -7); }},
        {"editor 22 on an empty slot starts its steps at 3", 110,
         [](Out& o) { return std::vector<Word>{1, 5, 1, at(&o.side), at(&o.number), at(&o.first), at(&o.second)}; },
         compose(compose(compose(c(0x80000003), 0x80000003), 0x80000004), 0x80000003),
         [](const Out& o) { EXPECT_EQ(o.side, -1); EXPECT_EQ(o.first, -1); }},
        {"editor 23 on an empty slot", 111,
         [](Out& o) { return std::vector<Word>{1, 5, 1, 0, 0, at(&o.side), at(&o.number), at(&o.first)}; },
         emptySlot, [](const Out& o) { EXPECT_EQ(o.side, -1); EXPECT_EQ(o.first, 0); }},
        {"first rack id", 128, [](Out& o) { return std::vector<Word>{at(&o.side)}; }, 0,
         [](const Out& o) { EXPECT_EQ(o.side, 1); }},
        {"rack and slot of an unknown instance", 162,
         [](Out& o) { return std::vector<Word>{999, at(&o.side), at(&o.number)}; },
         compose(compose(c(0x80000002), 0x80000003), 0x80000002),
         none},
        {"rack and slot past the last instance", 164,
         [](Out& o) { return std::vector<Word>{2, at(&o.side), at(&o.number)}; }, compose(c(0x80000002), 0x80000002),
         [](const Out& o) { EXPECT_EQ(o.side, -7); }},
    };
    for (const Case& k : cases) {
        Host h;
        Out o;
        const std::vector<Word> words = k.words(o);
        EXPECT_EQ(hostOperation(h.builder, k.position, words.data(), uint32_t(words.size())), k.rc) << k.what;
        k.check(o);
    }

    // The instance rows find the slot the instance was mounted in.
    Host h;
    int32_t rack = -1, slot = -1;
    EXPECT_EQ(h.host(162, {Word(h.echo), at(&rack), at(&slot)}), 0);
    EXPECT_EQ(rack, 1);
    EXPECT_EQ(slot, 4);
    EXPECT_EQ(h.host(162, {Word(h.echo), 0, at(&slot)}), compose(c(0x80000001), 0x80000003));
    for (uint32_t index : {0u, 1u}) {
        int32_t id = -1;
        EXPECT_EQ(h.reg(33, {index, at(&id)}), 0);
        EXPECT_EQ(h.host(164, {index, at(&rack), at(&slot)}), 0);
        EXPECT_EQ(id == h.echo ? std::pair(1, 4) : std::pair(0, 0), std::pair(rack, slot)) << index;
    }
}

TEST(OperationTables, WritesBySideAndByFlatIndexReachTheSameHeldValue)
{
    Host h;
    uint32_t value = 0;
    // Side 1, number 1 of the dual plug-in is flat index 20.
    EXPECT_EQ(h.host(152, {0, 0, 20, 555}), 0);
    EXPECT_EQ(h.host(53, {0, 0, 1, 1, 0, at(&value)}), 0);
    EXPECT_EQ(value, 555u);
    EXPECT_EQ(h.host(51, {0, 0, 1, 3, 0, 0, 666, 0}), 0);
    EXPECT_EQ(h.host(53, {0, 0, 1, 3, 0, at(&value)}), 0);
    EXPECT_EQ(value, 666u);
    const uint32_t run[] = {11, 12};
    EXPECT_EQ(h.host(154, {0, 0, 19, at(run), 8, 0}), 0);
    EXPECT_EQ(h.host(53, {0, 0, 1, 1, 0, at(&value)}), 0);
    EXPECT_EQ(value, 12u);
    const uint32_t more[] = {21, 22};
    EXPECT_EQ(h.host(54, {0, 0, 1, 2, 0, 0, at(more), 8, 0, 0}), 0);
    EXPECT_EQ(h.host(53, {0, 0, 1, 3, 0, at(&value)}), 0);
    EXPECT_EQ(value, 22u);
    // Kind 1 goes to the rack memory only; source 1 reads it back.
    const uint32_t kept[] = {31, 32};
    EXPECT_EQ(h.host(54, {0, 0, 1, 2, 0, 0, at(kept), 8, 1, 0}), 0);
    EXPECT_EQ(h.memory.value(0, 0, 1, 3), 32u);
    EXPECT_EQ(h.host(53, {0, 0, 1, 3, 1, at(&value)}), 0);
    EXPECT_EQ(value, 32u);
    uint32_t run2[3] = {7, 7, 7};
    EXPECT_EQ(h.host(56, {0, 0, 1, 2, 1, at(run2), 8}), 0);
    EXPECT_EQ(run2[0], 31u);
    EXPECT_EQ(run2[2], 7u);
    EXPECT_EQ(h.host(53, {0, 0, 1, 3, 0, at(&value)}), 0);
    EXPECT_EQ(value, 22u);
    // Resetting a side writes the class's defaults of that side into the memory only.
    EXPECT_EQ(h.host(57, {0, 0, 1, 0, 0, 0}), 0);
    EXPECT_EQ(h.memory.value(0, 0, 1, 0), 319u);
    EXPECT_EQ(h.memory.value(0, 0, 1, 18), 337u);
    EXPECT_EQ(h.memory.value(0, 0, 1, 19), 0u);
    EXPECT_EQ(h.memory.value(0, 0, 0, 0), 0u);
    // A slot the memory names nothing for has no class to write for.
    EXPECT_LT(h.host(54, {1, 5, 0, 0, 0, 0, at(more), 8, 1, 0}), 0);
    // Library names live in the rack memory.
    EXPECT_EQ(h.host(41, {0, 0, 1, 0, 0, at("Vox"), 3, 0}), 0);
    EXPECT_EQ(h.memory.libraryName(0, 0, 1), "Vox");
    uint32_t size = 0;
    char text[8] = {};
    EXPECT_EQ(h.host(39, {0, 0, 1, at(&size)}), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(h.host(40, {0, 0, 1, at(text), 8}), 0);
    EXPECT_STREQ(text, "Vox");
    EXPECT_GE(h.host(156, {0, 0, 1, 1}), 0);
    int32_t bypass = 0;
    EXPECT_EQ(h.host(45, {0, 0, 1, 0, at(&bypass)}), 0);
    EXPECT_EQ(bypass, 1);
}

TEST(OperationTables, TheMountLockRefusesSideWritesAndSurvivesAnUnbuiltHost)
{
    Host h;
    int32_t lock = -1;
    EXPECT_EQ(h.host(166, {0}), c(0x80000001));
    EXPECT_EQ(h.host(165, {1}), 0);
    EXPECT_EQ(h.host(166, {at(&lock)}), 0);
    EXPECT_EQ(lock, 1);
    const uint32_t values[] = {5};
    EXPECT_EQ(h.host(43, {0, 0, 0, 0, 0, 0, 0}), c(0x80000006));
    EXPECT_EQ(h.host(51, {0, 0, 0, 0, 0, 0, 9, 0}), c(0x80000005));
    EXPECT_EQ(h.host(54, {0, 0, 0, 0, 0, 0, at(values), 4, 0, 0}), c(0x80000007));
    // Kind 6 still writes.
    EXPECT_EQ(h.host(54, {0, 0, 0, 0, 0, 0, at(values), 4, 6, 0}), 0);
    uint32_t value = 0;
    EXPECT_EQ(h.host(53, {0, 0, 0, 0, 0, at(&value)}), 0);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(h.host(165, {0}), 0);
    EXPECT_EQ(h.host(51, {0, 0, 0, 0, 0, 0, 9, 0}), 0);
    EXPECT_EQ(h.host(43, {0, 0, 0, 0, 0, 0, 0}), 0);

    HostBuilder none;
    EXPECT_EQ(hostOperation(none, 165, std::data({Word(1)}), 1), 0);
    EXPECT_EQ(hostOperation(none, 166, std::data({at(&lock)}), 1), 0);
    EXPECT_EQ(lock, 1);
    EXPECT_EQ(hostOperation(none, 166, std::data({Word(0)}), 1), c(0x80000001));
    EXPECT_EQ(hostOperation(none, 128, std::data({at(&lock)}), 1), c(0x80000001));
}

// A mount or unmount request changes only the slot state in the rack
// memory; the running instances stay as they are.
TEST(OperationTables, MountRequestsWriteTheSlotStateAndHonourTheMountLock)
{
    Host h({"Q58St.dll"});
    // Q58 St takes three slots: at slot 14 it runs past the rack's 16.
    EXPECT_EQ(h.host(34, {1, 14, 0, at("Q58 St"), 0, 0}), c(0x80000523));
    EXPECT_EQ(h.memory.name(1, 14), "");
    // An unknown plug-in fails the fit test too.
    EXPECT_EQ(h.host(34, {1, 5, 0, at("Nowhere"), 0, 0}) & 0xFF, 0x23);
    EXPECT_EQ(h.host(34, {1, 5, 0, 0, 0, 0}), compose(compose(c(0x80000002), 0x80000002), 0x80000003));

    // Echo (four slots, defaults 100 + i) at rack 0, slot 8.
    EXPECT_EQ(h.host(34, {0, 8, 3, at("Echo"), 1, 1}), 0);
    EXPECT_EQ(h.memory.name(0, 8), "Echo");
    EXPECT_EQ(h.memory.slotSize(0, 8), 4u);
    EXPECT_EQ(h.memory.value(0, 8, 0, 0), 100u);
    EXPECT_EQ(h.memory.value(0, 8, 0, 11), 111u);
    EXPECT_EQ(h.memory.bypass(0, 8, 0), 1u);
    EXPECT_EQ(h.memory.bypass(0, 8, 1), 0u);
    // Sextant2610 Dual: 19 values a side, side R from value 19 on.
    EXPECT_EQ(h.host(147, {1, 12, 0, at("Sextant2610 Dual"), 0, 1}), 0);
    EXPECT_EQ(h.memory.value(1, 12, 0, 18), 318u);
    EXPECT_EQ(h.memory.value(1, 12, 1, 0), 319u);
    EXPECT_EQ(h.memory.bypass(1, 12, 1), 1u);

    // Nothing was started.
    uint32_t count = 0;
    EXPECT_EQ(h.host(163, {at(&count)}), 0);
    EXPECT_EQ(count, 2u);
    int32_t id = 0;
    EXPECT_NE(h.host(161, {0, 8, at(&id)}), 0);

    // With the lock at 1 the requests refuse and write nothing; the writes
    // underneath still work.
    EXPECT_EQ(h.host(165, {1}), 0);
    EXPECT_EQ(h.host(34, {0, 12, 0, at("Echo"), 0, 0}), c(0x80000002));
    EXPECT_EQ(h.memory.name(0, 12), "");
    EXPECT_EQ(h.host(36, {0, 8, 0}), c(0x80000002));
    EXPECT_EQ(h.memory.name(0, 8), "Echo");
    EXPECT_EQ(h.host(148, {0, 8, 0}), 0);
    EXPECT_EQ(h.memory.name(0, 8), "");
    EXPECT_EQ(h.memory.value(0, 8, 0, 0), 0u);
    EXPECT_EQ(h.host(165, {2}), 0);

    // A slot that names no plug-in has nothing to unmount.
    EXPECT_EQ(h.host(36, {0, 8, 0}), compose(c(0x80000003), 0x80000003));
    EXPECT_EQ(h.host(36, {0, 9, 0}), compose(c(0x80000003), 0x80000003));
    EXPECT_EQ(h.host(36, {0, 16, 0}) & 0xFF, 0x23);
    EXPECT_EQ(h.host(36, {1, 12, 0}), 0);
    EXPECT_EQ(h.memory.name(1, 12), "");
}

TEST(OperationTables, ClearingSlotsForAPluginTakesOutWhatItWouldCover)
{
    Host h;
    int32_t id = 0;
    // No plug-in named: one slot; an empty slot counts as done.
    EXPECT_EQ(h.host(167, {1, 5, 0}), 0);
    EXPECT_EQ(h.host(167, {1, 0, at("Nowhere")}), compose(c(0x80000003), 0x80000003));
    // Echo covers four slots: cleared for from slot 2, it reaches the Echo at 4.
    int32_t span = 0;
    EXPECT_EQ(h.host(30, {0, at(&span)}), 0);
    EXPECT_EQ(span, 4);
    EXPECT_EQ(h.host(161, {1, 4, at(&id)}), 0);
    EXPECT_EQ(h.host(167, {1, 2, at("Echo")}), 0);
    EXPECT_NE(h.host(161, {1, 4, at(&id)}), 0);
    EXPECT_EQ(h.host(161, {0, 0, at(&id)}), 0);
    EXPECT_EQ(h.host(167, {0, 0, at("")}), 0);
    EXPECT_NE(h.host(161, {0, 0, at(&id)}), 0);
    uint32_t count = 9;
    EXPECT_EQ(h.host(163, {at(&count)}), 0);
    EXPECT_EQ(count, 0u);
}
