// The registry's and the console-side host's operations by position: every
// row sits at its position, reaches its operation with its words, and the
// positions the table does not serve answer their codes without running.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <set>
#include <string>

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

namespace {

constexpr int32_t kNotProvided = c(0x80000000);

// Two racks: Sextant2610 Dual (catalogue index 1, 38 parameters, 19 a side,
// defaults 300 + i) in rack 0, slot 0; Echo (index 0, 12 parameters,
// defaults 100 + i) in rack 1, slot 4.
struct Host : plugintest::TwoRacks {
    explicit Host(const std::vector<std::string>& more = {}) : TwoRacks(files(more))
    {
        EXPECT_EQ(builder.getHost()->getInstanceId(0, 0, &sextant), 0);
        EXPECT_EQ(builder.getHost()->getInstanceId(1, 4, &echo), 0);
        // The rack memory names what runs, as the rack controller leaves it.
        memory.writeName(0, 0, "Sextant2610 Dual");
        memory.writeName(1, 4, "Echo");
    }
    static std::vector<std::string> files(std::vector<std::string> more)
    {
        more.insert(more.begin(), {"Echo.dll", "Echo_GUI.dll", "Sextant2610Dual.dll"});
        return more;
    }
    CKestrelHostLib& registry() { return *builder.getRegistry(); }
    int32_t reg(int32_t slot, std::initializer_list<Word> w)
    {
        return registryOperation(registry(), slot, std::data(w), uint32_t(w.size()));
    }
    int32_t host(int32_t position, std::initializer_list<Word> w)
    {
        return hostOperation(builder, position, std::data(w), uint32_t(w.size()));
    }
    int32_t sextant = 0;
    int32_t echo = 0;
};

Word at(const void* p) { return Word(p); }

} // namespace

TEST(OperationTables, EveryRowSitsAtItsPositionOnce)
{
    std::set<std::string> names;
    for (uint32_t i = 0; i < kRegistryOperationCount; ++i) {
        const auto& row = kRegistryOperations[i];
        EXPECT_EQ(row.slot, int32_t(i));
        ASSERT_NE(row.name, nullptr) << i;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_EQ(row.call != nullptr, row.reach == RegistryReach::Served) << row.name;
    }
    names.clear();
    for (uint32_t i = 0; i < kHostOperationCount; ++i) {
        const auto& row = kHostOperations[i];
        EXPECT_EQ(row.position, int32_t(i));
        ASSERT_NE(row.name, nullptr) << i;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_EQ(row.call != nullptr, row.reach == HostReach::Served) << row.name;
    }
    // Only these run without the host lock (the mount lock's two take it themselves).
    const std::set<int32_t> unlocked = {0, 1, 2, 3, 58, 59, 60, 61, 62, 104, 105, 106, 107, 108, 109, 112, 146, 165, 166};
    for (const auto& row : kHostOperations)
        EXPECT_EQ(row.locked, !unlocked.count(row.position)) << row.name;
}

TEST(OperationTables, PositionsOutsideOrShortOfWordsOrNotServedRunNothing)
{
    Host h;
    const Word one = 0;
    for (int32_t slot : {-1, 147, 1000})
        EXPECT_EQ(registryOperation(h.registry(), slot, &one, 1), c(0x80000002)) << slot;
    for (int32_t p : {-1, 168, 1000})
        EXPECT_EQ(hostOperation(h.builder, p, &one, 1), c(0x80000002)) << p;
    // getClassCount takes one word; none given.
    EXPECT_EQ(registryOperation(h.registry(), 6, nullptr, 0), c(0x80000002));
    EXPECT_EQ(hostOperation(h.builder, 9, nullptr, 0), c(0x80000002));
    // findClass takes two words; one given.
    EXPECT_EQ(registryOperation(h.registry(), 7, &one, 1), c(0x80000002));
    EXPECT_EQ(hostOperation(h.builder, 10, &one, 1), c(0x80000002));
    EXPECT_EQ(h.reg(35, {0, 0, 0, 0, 0, 0}), kNotProvided);
    EXPECT_EQ(h.host(35, {0, 0, 0, 0, 0, 0, 0, 0, 0}), kNotProvided);

    // A host never built, and a closed registry, refuse what they serve.
    HostBuilder none;
    uint32_t count = 7;
    EXPECT_EQ(hostOperation(none, 9, std::data({at(&count)}), 1), c(0x80000001));
    h.registry().close();
    EXPECT_EQ(h.reg(6, {at(&count)}), c(0x80000001));
    EXPECT_EQ(h.host(9, {at(&count)}), c(0x80000001));
    EXPECT_EQ(count, 7u);
}

TEST(OperationTables, CatalogueQueriesAnswerFromTheEntryWithTheTextRules)
{
    Host h;
    uint32_t count = 0, size = 0, index = 9;
    EXPECT_EQ(h.reg(6, {at(&count)}), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(h.reg(7, {at("Sextant2610 Dual"), at(&index)}), 0);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(h.reg(7, {at("Sextant2610"), at(&index)}), compose(c(0x80000003), 0x80000004));
    EXPECT_EQ(h.reg(7, {0, at(&index)}), c(0x80000002));
    EXPECT_EQ(h.reg(8, {Word(h.echo), at(&index)}), 0);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(h.reg(8, {Word(h.echo + 100), at(&index)}), c(0x80000003));

    // "Echo": size 5; a buffer of 5 gets the zero, one of 4 none.
    EXPECT_EQ(h.reg(12, {0, at(&size)}), 0);
    EXPECT_EQ(size, 5u);
    char name[8];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(h.reg(13, {0, at(name), 5}), 0);
    EXPECT_EQ(std::string(name, 5), std::string("Echo\0", 5));
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(h.reg(13, {0, at(name), 4}), 0);
    EXPECT_EQ(std::string(name, 5), "Echox");

    uint32_t flags = 0;
    EXPECT_EQ(h.reg(9, {2, at(&flags)}), c(0x80000013)); // an index equal to the count
    int32_t dual = 7;
    EXPECT_EQ(h.reg(10, {1, at(&dual)}), 0);
    EXPECT_EQ(dual, 1);
    // Echo has no "$GuiType": the read fails and the flag stays 0.
    EXPECT_EQ(h.reg(10, {0, at(&dual)}), compose(c(0x80000003), 0x80000004));
    EXPECT_EQ(dual, 0);

    uint32_t values[38];
    std::memset(values, 0xEE, sizeof values);
    EXPECT_EQ(h.reg(30, {0, at(&count)}), 0);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(h.reg(31, {0, at(values), 3 * 4}), c(0x80000004));
    EXPECT_EQ(values[0], 0xEEEEEEEEu);
    EXPECT_EQ(h.reg(31, {0, at(values), 12 * 4}), 0);
    EXPECT_EQ(values[11], 111u);
    EXPECT_EQ(h.reg(31, {0, 0, 12 * 4}), c(0x80000002));

    char gui[16] = {};
    EXPECT_EQ(h.reg(19, {1, at("$GuiType"), at(&size)}), 0);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(h.reg(20, {1, at("$GuiType"), at(gui), sizeof gui}), 0);
    EXPECT_STREQ(gui, "DualMono");
    EXPECT_EQ(h.reg(20, {1, 0, at(gui), sizeof gui}), c(0x80000002));
    EXPECT_EQ(h.reg(20, {1, at("$GuiType"), 0, sizeof gui}), c(0x80000003));
    int32_t slots = 0;
    EXPECT_EQ(h.reg(28, {1, at(&slots)}), 0);
    EXPECT_GT(slots, 0);
}

// Each catalogue position of the host reaches its registry slot with its
// words: both read the same entry into their own buffers, and must agree.
TEST(OperationTables, TheHostsCatalogueForwardsReachTheirRegistrySlots)
{
    Host h;
    const struct {
        int32_t position, slot;
    } forwards[] = {
        {9, 6},   {10, 7},  {12, 9},  {13, 11}, {14, 12}, {15, 13}, {16, 14}, {17, 15},
        {18, 16}, {19, 17}, {20, 18}, {21, 19}, {22, 20}, {23, 21}, {24, 22}, {25, 23},
        {26, 24}, {27, 25}, {28, 26}, {30, 28}, {31, 29}, {130, 118}, {138, 125}, {139, 126},
        {158, 138}, {160, 140}, {163, 32},
    };
    for (const auto& f : forwards) {
        SCOPED_TRACE(kHostOperations[f.position].name);
        EXPECT_STREQ(kHostOperations[f.position].name, kRegistryOperations[f.slot].name);
        const uint32_t n = kHostOperations[f.position].words;
        ASSERT_EQ(n, kRegistryOperations[f.slot].words);
        // class 1, then the key text or small numbers, then output buffers.
        struct Buffers {
            char b[5][64];
        } viaHost{}, viaRegistry{};
        auto words = [&](Buffers& out) {
            std::vector<Word> w{1};
            for (uint32_t i = 1; i < n; ++i)
                w.push_back(at(out.b[i - 1]));
            if (f.slot == 19 || f.slot == 20)
                w[1] = at("$GuiType");
            if (f.slot == 7)
                w[0] = at("Echo");
            if (f.slot == 13 || f.slot == 15 || f.slot == 18 || f.slot == 20 || f.slot == 24 || f.slot == 126)
                w[n - 1] = 64; // a buffer size
            if (f.slot >= 17 && f.slot != 19 && f.slot != 20 && f.slot <= 27)
                for (uint32_t i = 1; i + 1 < n; ++i)
                    if (f.slot != 18 || i == 1)
                        w[i] = 0; // property, group, item, entry and string numbers
            if (f.slot == 18)
                w[2] = at(out.b[1]);
            if (f.slot == 6 || f.slot == 118 || f.slot == 125 || f.slot == 138 || f.slot == 140 || f.slot == 32)
                w[0] = at(out.b[4]);
            if (f.slot == 126) {
                w[0] = at(out.b[4]);
                out.b[4][0] = 'x';
            }
            return w;
        };
        const auto hw = words(viaHost);
        const auto rw = words(viaRegistry);
        const int32_t fromHost = hostOperation(h.builder, f.position, hw.data(), n);
        const int32_t fromRegistry = registryOperation(h.registry(), f.slot, rw.data(), n);
        EXPECT_EQ(fromHost, fromRegistry < 0 ? compose(fromRegistry, 0x80000002) : fromRegistry);
        EXPECT_EQ(std::memcmp(&viaHost, &viaRegistry, sizeof viaHost), 0);
    }
    // Answers that tell the rows apart.
    char text[64] = {};
    EXPECT_EQ(h.host(15, {1, at(text), sizeof text}), 0);
    EXPECT_STREQ(text, "Sextant2610 Dual");
    EXPECT_EQ(h.host(17, {1, at(text), sizeof text}), 0);
    EXPECT_EQ(std::string(text), h.folder.file("Sextant2610Dual.dll"));
    int32_t rate = 0, count = 0;
    EXPECT_EQ(h.host(130, {at(&rate)}), 0);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(h.host(163, {at(&count)}), 0);
    EXPECT_EQ(count, 2);
    // A registry failure through a direct forward is shifted once.
    uint32_t flags = 0;
    EXPECT_EQ(h.host(12, {5, at(&flags)}), compose(c(0x80000013), 0x80000002));
}

TEST(OperationTables, InstanceForwardersReachTheUnitOfTheirId)
{
    Host h;
    uint32_t size = 0, count = 0, value = 0;
    char name[32] = {};
    EXPECT_EQ(h.reg(37, {Word(h.echo), at(&size)}), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(h.reg(38, {Word(h.sextant), at(name), sizeof name}), 0);
    EXPECT_STREQ(name, "Sextant2610 Dual");
    EXPECT_EQ(h.reg(43, {Word(h.sextant), at(&count)}), 0);
    EXPECT_EQ(count, 38u);
    EXPECT_EQ(h.reg(61, {Word(h.sextant), 21, at(&value)}), 0);
    EXPECT_EQ(value, 321u);
    EXPECT_EQ(h.reg(61, {Word(h.echo), 11, at(&value)}), 0);
    EXPECT_EQ(value, 111u);
    EXPECT_EQ(h.reg(63, {Word(h.echo), 11, at(&value)}), 0);
    EXPECT_EQ(value, 1000u);
    EXPECT_EQ(h.reg(47, {Word(h.echo), 3, at(&value)}), 0);
    EXPECT_EQ(value, 103u);

    int32_t bypass = 5;
    EXPECT_GE(h.reg(41, {Word(h.sextant), 1, 1}), 0);
    EXPECT_EQ(h.reg(42, {Word(h.sextant), 1, at(&bypass)}), 0);
    EXPECT_EQ(bypass, 1);
    EXPECT_EQ(h.reg(42, {Word(h.sextant), 0, at(&bypass)}), 0);
    EXPECT_EQ(bypass, 0);

    // Held-value writes reach the plug-in, by one and by a run, reported or applied at once.
    const uint32_t run[2] = {71, 72};
    const struct {
        int32_t slot;
        std::vector<Word> words;
        uint32_t index, expected;
    } writes[] = {
        {45, {Word(h.echo), 2, 0, 0, 55, 1, 0}, 2, 55},
        {46, {Word(h.echo), 3, 66, 1}, 3, 66},
        {48, {Word(h.echo), 4, 0, 0, at(run), 8, 6, 0}, 5, 72},
        {49, {Word(h.echo), 6, at(run), 8, 1}, 6, 71},
    };
    for (const auto& wr : writes) {
        SCOPED_TRACE(kRegistryOperations[wr.slot].name);
        EXPECT_GE(registryOperation(h.registry(), wr.slot, wr.words.data(), uint32_t(wr.words.size())), 0);
        EXPECT_EQ(h.reg(61, {Word(h.echo), wr.index, at(&value)}), 0);
        EXPECT_EQ(value, wr.expected);
    }

    // measureEditor: the editor's bounds (10, 20, 110, 220) give 200 x 100; no editor is kept.
    int32_t width = 0, height = 0;
    EXPECT_EQ(h.reg(83, {Word(h.echo), at(&width), at(&height)}), 0);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
    EXPECT_EQ(h.reg(83, {Word(h.echo), 0, at(&height)}), compose(c(0x80000001), 0x80000003));

    // Every forwarder by id refuses an unknown id before it calls anything; editorOp36 with its own code.
    const Word unknown = Word(h.echo + 100);
    for (const auto& row : kRegistryOperations) {
        if (!row.call || row.slot < 37 || row.slot > 116 || (row.slot >= 97 && row.slot <= 105) || row.slot == 40 ||
            row.slot == 84 || row.slot == 85 || row.slot == 92 || row.slot == 93)
            continue;
        SCOPED_TRACE(row.name);
        Word words[8] = {unknown, at(&value), at(&value), at(&value), at(&value), at(&value), at(&value), at(&value)};
        EXPECT_EQ(registryOperation(h.registry(), row.slot, words, 8), c(0x80000002));
    }
    EXPECT_EQ(h.reg(143, {unknown, 0, 0, 0, 0}), c(0x80000003));
    // A key no instance has answers 0.
    EXPECT_EQ(h.reg(97, {unknown, 0, 0, 0, 0}), 0);
}

// With no console shell behind the registry, its bridge refuses questions
// (0x80000000 composed) and takes notifications (0); the callback looks the
// instance up first (1 is no instance's id); the routes choose between them.
TEST(OperationTables, BridgeAndCallbackOperationsAnswerTheirCodes)
{
    Host h;
    // The slot table's reverse lookup, the host's slot lookup, the callback's
    // step 2, then the registry's step.
    const auto noInstance = [](uint32_t step) {
        return compose(compose(compose(compose(c(0x80000002), 0x80000003), 0x80000002), 0x80000002), step);
    };
    int32_t a = 0, b = 0, d = 0;
    const Word outs[] = {at(&a), at(&b), at(&d)};
    const std::vector<KeyedText> noNames, names = {{2, "Vocals"}};
    const struct {
        int32_t slot;
        std::vector<Word> words;
        int32_t expected;
    } rows[] = {
        {5, {0, outs[0], outs[1], outs[2]}, c(0x80000003)},
        {5, {0, outs[0], 0, outs[2]}, c(0x80000002)},
        {40, {1, 2, 3, 4, 5, 6, 7}, noInstance(0x80000002)},
        {119, {0, 0, 0, 0, 0}, c(0x80000003)},
        {120, {0, 0, 6, 0, 0}, c(0x80000012)},
        {121, {0}, 0},
        {121, {at(&noNames)}, 0},
        {121, {at(&names)}, c(0x80000002)},
        {122, {1, 0}, c(0x80000002)},
        {123, {1}, c(0x80000002)},
        {124, {1, 2, 3}, c(0x80000002)},
        {129, {0, 6, outs[0], 0, 0, 0}, c(0x80000012)},
        {129, {0, 4, outs[0], 0, 0, 0}, c(0x80000003)},
        {130, {1, 2, 3, 4}, c(0x80000002)},
        {131, {1, 2, 3, 4}, c(0x80000002)},
        {132, {1, 2, 3, 4}, c(0x80000002)},
        {133, {1, 2, 3, 4}, c(0x80000002)},
        {141, {1, 2, 3, 4, 5, 6}, noInstance(0x80000002)},
        {142, {1, 2}, noInstance(0x80000002)},
        {144, {1}, noInstance(0x80000002)},
        {145, {1, 2, 3, 4, 5, 6, 7}, 0},
        {146, {1, 2}, 0},
        {125, {0}, c(0x80000002)},
        {127, {1, 2, 0}, c(0x80000002)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(kRegistryOperations[r.slot].name);
        EXPECT_EQ(registryOperation(h.registry(), r.slot, r.words.data(), uint32_t(r.words.size())), r.expected);
    }
    EXPECT_EQ(a, 0);
    int32_t route = 0;
    EXPECT_EQ(h.reg(138, {at(&route)}), 0);
    EXPECT_EQ(route, 2);
    EXPECT_EQ(h.reg(140, {at(&route)}), 0);
    EXPECT_EQ(route, 1);
    // routedOp26 by routeA: 0 the bridge, 1 and 2 the callback, others nothing.
    const struct {
        int32_t route, op25, op26;
    } routes[] = {{0, 0, c(0x80000002)},
                  {1, c(0x80000002), noInstance(0x80000003)},
                  {2, noInstance(0x80000003), noInstance(0x80000004)},
                  {3, 0, 0}};
    for (const auto& r : routes) {
        EXPECT_EQ(h.reg(137, {Word(r.route)}), 0);
        EXPECT_EQ(h.reg(134, {1, 2, 3}), r.op25) << r.route;
        EXPECT_EQ(h.reg(136, {1, 2}), r.op26) << r.route;
    }
    // routedOp24 by routeB: 0 the bridge.
    EXPECT_EQ(h.reg(139, {0}), 0);
    EXPECT_EQ(h.reg(135, {1, 2, 3}), c(0x80000002));
    EXPECT_EQ(h.reg(139, {1}), 0);
    EXPECT_EQ(h.reg(135, {1, 2, 3}), noInstance(0x80000003));
    EXPECT_EQ(h.reg(139, {2}), 0);
    EXPECT_EQ(h.reg(135, {1, 2, 3}), 0);

    char text[2] = {'x', 'y'};
    EXPECT_EQ(h.reg(126, {at(text), 0}), 0);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(h.reg(128, {1, 2, at(text), 2}), 0);
    EXPECT_EQ(text[0], '\0');
    int32_t value = 9;
    EXPECT_EQ(h.host(140, {7, 3, at(&value)}), 0);
    EXPECT_EQ(value, 0);
}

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

// The TQ library's older revision: every slot once, the slots its rack
// binding names reach the operations it expects of them, with the same words
// as the newer revision's rows, and its own slots answer "not provided".
TEST(OperationTables, TheTqRevisionPlacesTheBindingsOperations)
{
    const auto& tq = tqRegistryOperations();
    std::set<std::string> names;
    for (uint32_t i = 0; i < kTqRegistryOperationCount; ++i) {
        ASSERT_NE(tq[i].name, nullptr) << i;
        EXPECT_EQ(tq[i].slot, int32_t(i));
        EXPECT_TRUE(names.insert(tq[i].name).second) << tq[i].name;
    }
    const struct {
        int32_t slot;
        const char* name;
    } named[] = {
        {1, "open"}, {3, "installPluginFolder"}, {7, "findClass"}, {8, "getInstanceClass"}, {10, "isClassDualMono"},
        {12, "getClassNameSize"}, {13, "getClassName"}, {19, "getClassPropertySize"}, {20, "getClassProperty"},
        {28, "getClassTableValue"}, {29, "getClassDefaultValueCount"}, {30, "getClassDefaultValues"},
        {31, "getInstanceCount"}, {32, "getInstanceIdAt"}, {33, "newInstanceId"}, {34, "createInstance"},
        {35, "deleteInstance"}, {36, "getPluginNameSize"}, {37, "getPluginName"}, {38, "getMountFigures"},
        {42, "getBypass"}, {43, "getParameterCount"}, {44, "getSubCount"}, {48, "getHeldValue"},
        {52, "getHeldValues"}, {57, "parameterInfoOp8"}, {78, "parameterInfoOp80"}, {83, "presetOp9"},
        {84, "presetOp9Range"}, {85, "measureEditor"}, {86, "newEditorId"}, {87, "openEditor"}, {88, "closeEditor"},
        {106, "setSampleRate"}, {107, "getSampleRate"}, {108, "preShellOp10"}, {110, "preShellOp3"},
        {111, "restoreInstances"}, {118, "preShellOp31"}, {120, "preShellOp33"}, {126, "setRouteA"},
        {129, "getRouteB"}, {135, "preShellOp36"}, {136, "preShellOp37"},
    };
    for (const auto& k : named) {
        EXPECT_STREQ(tq[k.slot].name, k.name) << k.slot;
        for (const auto& newer : kRegistryOperations)
            if (std::strcmp(newer.name, k.name) == 0) {
                EXPECT_EQ(tq[k.slot].words, newer.words) << k.name;
                EXPECT_EQ(tq[k.slot].call, newer.call) << k.name;
            }
    }
    // The words the TQ rack binding hands the slots it reaches by instance:
    // the instance, the absolute index where it has one, and what it passes on.
    const uint32_t words57to88[] = {5, 4, 3, 3, 4, 4, 3, 3, 3, 3, 3, 3, 4, 4, 3, 3, 3, 3, 4, 3,
                                    5, 5, 2, 3, 4, 2, 4, 5, 3, 2, 8, 2};
    for (int32_t slot = 57; slot <= 88; ++slot)
        EXPECT_EQ(tq[slot].words, words57to88[slot - 57]) << slot;
    for (const auto& row : tq)
        if (row.reach == RegistryReach::NotBuilt)
            EXPECT_EQ(row.call, nullptr) << row.name;
    EXPECT_EQ(std::count_if(std::begin(tq), std::end(tq), [](const auto& r) { return r.reach == RegistryReach::NotBuilt; }), 32);
    EXPECT_FALSE(names.count("getClassTableFlag")); // no definition-table byte query
}

TEST(OperationTables, TheTqRevisionRunsOnTheRegistryWithItsOwnChecks)
{
    Host h;
    auto tq = [&](int32_t slot, std::initializer_list<Word> w) {
        return tqRegistryOperation(h.registry(), slot, std::data(w), uint32_t(w.size()));
    };
    int32_t rate = 0;
    EXPECT_EQ(tq(106, {96000}), 0);
    EXPECT_EQ(tq(107, {at(&rate)}), 0);
    EXPECT_EQ(rate, 96000);
    EXPECT_EQ(h.reg(118, {at(&rate)}), 0); // the same registry, the newer slot
    EXPECT_EQ(rate, 96000);
    int32_t route = 0;
    EXPECT_EQ(tq(126, {3}), 0);
    EXPECT_EQ(tq(127, {at(&route)}), 0);
    EXPECT_EQ(route, 3);
    uint32_t span = 0, index = 0, count = 0;
    EXPECT_EQ(tq(7, {at("Sextant2610 Dual"), at(&index)}), 0);
    EXPECT_EQ(tq(28, {index, at(&span)}), 0);
    EXPECT_GE(span, 1u);
    EXPECT_EQ(tq(29, {index, at(&count)}), 0);
    EXPECT_EQ(count, 38u);
    std::vector<uint32_t> values(count);
    EXPECT_EQ(tq(30, {index, at(values.data()), count * 4}), 0);
    EXPECT_EQ(values[5], 305u);
    int32_t bypass = 7;
    EXPECT_EQ(tq(42, {Word(uint32_t(h.sextant)), 1, at(&bypass)}), 0);
    EXPECT_EQ(bypass, 0);

    const Word one = 0;
    for (int32_t slot : {-1, 137, 147})
        EXPECT_EQ(tqRegistryOperation(h.registry(), slot, &one, 1), c(0x80000002)) << slot;
    EXPECT_EQ(tq(30, {index, at(values.data())}), c(0x80000002)); // short of words
    for (int32_t slot : {39, 45, 94, 130})
        EXPECT_EQ(tq(slot, {0, 0, 0, 0, 0, 0}), kNotProvided) << slot;
    h.registry().close();
    EXPECT_EQ(tq(107, {at(&rate)}), c(0x80000001));
}

namespace {

// The console's side of the reports: what it heard, and a refusal on demand.
struct Console : EditorGuiTarget {
    int32_t viewMessage(int32_t a, int32_t, int32_t, int32_t, int32_t, int32_t f) override
    {
        views.push_back({a, f});
        return 0;
    }
    int32_t parameterChanged(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value) override
    {
        heard.push_back({rack, slot, side, int32_t(number), int32_t(value)});
        return refuse;
    }
    int32_t parametersChanged(int32_t rack, int32_t slot, int32_t side, uint32_t first, const uint32_t* values,
                              uint32_t bytes, uint32_t) override
    {
        for (uint32_t i = 0; i < bytes / 4; ++i)
            heard.push_back({rack, slot, side, int32_t(first + i), int32_t(values[i])});
        return refuse;
    }
    std::vector<std::vector<int32_t>> heard;
    std::vector<std::pair<int32_t, int32_t>> views;
    int32_t refuse = 0;
};

uint32_t mirrorAt(Host& h, int32_t rack, int32_t slot, uint32_t flat)
{
    std::vector<uint32_t> values;
    EXPECT_EQ(h.builder.getHost()->getMirror(rack + 1, slot, &values, nullptr), 0);
    return flat < values.size() ? values[flat] : 0xFFFFFFFFu;
}

} // namespace

// A value or bypass written into a running instance with a report travels
// registry -> callback -> host: the console hears it by side and number,
// the rack memory holds it and the slot table's copy follows.
TEST(InstanceReports, AWriteWithReportReachesTheConsoleAndTheRackMemoryBySide)
{
    Host h;
    Console console;
    h.builder.setConsoleTarget(&console);

    // Sextant2610 Dual: flat 21 is side R's number 2.
    EXPECT_EQ(h.reg(45, {Word(h.sextant), 21, 0, 0, 777, 1, 0}), 0);
    EXPECT_EQ(h.memory.value(0, 0, 1, 2), 777u);
    EXPECT_EQ(h.memory.value(0, 0, 0, 21), 0u);
    EXPECT_EQ(mirrorAt(h, 0, 0, 21), 777u);
    ASSERT_EQ(console.heard.size(), 1u);
    EXPECT_EQ(console.heard[0], (std::vector<int32_t>{0, 0, 1, 2, 777}));

    // A run into the one-sided Echo, and the console's own side write.
    const uint32_t run[] = {41, 42};
    EXPECT_EQ(h.reg(48, {Word(h.echo), 3, 0, 0, at(run), 8, 6, 0}), 0);
    EXPECT_EQ(h.memory.value(1, 4, 0, 3), 41u);
    EXPECT_EQ(h.memory.value(1, 4, 0, 4), 42u);
    EXPECT_EQ(mirrorAt(h, 1, 4, 4), 42u);
    EXPECT_EQ(h.host(51, {0, 0, 0, 5, 0, 0, 515, 0}), 0);
    EXPECT_EQ(h.memory.value(0, 0, 0, 5), 515u);
    EXPECT_EQ(mirrorAt(h, 0, 0, 5), 515u);

    // A relayed bypass reaches the memory's side and the slot table.
    EXPECT_EQ(h.memory.bypass(1, 4, 0), 0u);
    EXPECT_EQ(h.host(43, {1, 4, 0, 0, 0, 1, 0}), 0);
    EXPECT_EQ(h.memory.bypass(1, 4, 0), 1u);
    int32_t bypass[2] = {7, 7};
    EXPECT_EQ(h.builder.getHost()->getMirror(2, 4, nullptr, bypass), 0);
    EXPECT_EQ(bypass[0], 1);

    // The reports by position: a single value of side R, and the flags the
    // dual-mono split refuses.
    const uint32_t one = 888;
    EXPECT_EQ(h.host(151, {0, 0, 20, 0, 0, at(&one), 38, 1, 0}), 0);
    EXPECT_EQ(h.memory.value(0, 0, 1, 1), 888u);
    EXPECT_EQ(h.host(151, {0, 0, 19, 0, 0, at(&one), 38, 1, 0}), 0); // side R's first
    EXPECT_EQ(h.memory.value(0, 0, 1, 0), 888u);
    EXPECT_EQ(h.memory.value(0, 0, 0, 19), 0u);
    EXPECT_EQ(h.host(151, {0, 0, 20, 0, 0, at(&one), 38, 2, 0}), c(0x8000000a));
    EXPECT_EQ(h.host(153, {0, 0, 20, 0, 0, at(run), 8, 38, 2, 1, 0}), c(0x80000008));

    // The console's view messages and the flag check go through the routes;
    // meters are not read.
    const Word view[4] = {5, 6, 7, 8};
    EXPECT_EQ(h.registry().toCallback(6, h.echo, view, 4), 0);
    ASSERT_EQ(console.views.size(), 1u);
    EXPECT_EQ(console.views[0], (std::pair<int32_t, int32_t>{1, 8})); // rack 1, then the last word
    EXPECT_EQ(h.registry().toCallback(6, h.echo, view, 3), c(0x80000002));
    EXPECT_EQ(h.reg(134, {Word(h.echo), 1, 1}), 0);
    EXPECT_EQ(h.reg(134, {Word(h.echo), 0, 1}), compose(compose(c(0x80000003), 0x80000003), 0x80000003));
    EXPECT_EQ(h.reg(135, {Word(h.echo), 0, 0}), compose(compose(kNotProvided, 0x80000003), 0x80000003));
    EXPECT_EQ(h.reg(144, {Word(h.echo)}), 0);
}

// A report the console refuses leaves the rack memory and the slot table's
// copy as they were; a callback missing a target answers 0x80000001.
TEST(InstanceReports, ARefusedReportLeavesMemoryAndSlotTableAlike)
{
    Host h;
    Console console;
    h.builder.setConsoleTarget(&console);
    console.refuse = c(0x80000001);
    const uint32_t before = mirrorAt(h, 0, 0, 21);
    // Console step 2, dual-mono step 7, the callback's step 3, the registry's step 8.
    EXPECT_EQ(h.reg(45, {Word(h.sextant), 21, 0, 0, 999, 1, 0}),
              compose(compose(compose(compose(c(0x80000001), 0x80000002), 0x80000007), 0x80000003), 0x80000008));
    EXPECT_EQ(mirrorAt(h, 0, 0, 21), before);
    EXPECT_EQ(h.memory.value(0, 0, 1, 2), 0u);
    // One-sided: step 5.
    EXPECT_EQ(h.host(153, {1, 4, 0, 0, 0, at(&before), 4, 12, 0, 1, 0}),
              compose(compose(c(0x80000001), 0x80000002), 0x80000005));
    EXPECT_EQ(mirrorAt(h, 1, 4, 0), 100u);

    HostBuilder other;
    ConsoleCallback quiet(nullptr);
    CKestrelHostLibCallback missing(&other, &quiet, nullptr);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.call(3, h.echo, nullptr, 0), c(0x80000001));
}

// One instance's unit host by position, in both revisions: the TQ one runs
// the newer rows up to 58 and has no editor forwarders of its own.
TEST(UnitOperations, EachPositionReachesTheUnitWithItsWords)
{
    Host h;
    std::lock_guard lock(h.registry().mutex());
    CKestrelUnitHostImpl& u = *h.registry().unit(h.echo);
    auto unit = [&](int32_t p, std::initializer_list<Word> w) {
        return unitOperation(u, p, std::data(w), uint32_t(w.size()));
    };
    auto tq = [&](int32_t p, std::initializer_list<Word> w) {
        return tqUnitOperation(u, p, std::data(w), uint32_t(w.size()));
    };
    for (uint32_t p = 0; p < kUnitCoreOperationCount; ++p) {
        EXPECT_EQ(kUnitCoreOperations[p].position, int32_t(p));
        EXPECT_EQ(kUnitCoreOperations[p].call != nullptr, kUnitCoreOperations[p].reach == UnitReach::Served) << p;
        EXPECT_EQ(tqUnitOperations()[p].call, kUnitCoreOperations[p].call) << p;
        EXPECT_EQ(tqUnitOperations()[p].words, kUnitCoreOperations[p].words) << p;
    }
    for (uint32_t p = kUnitCoreOperationCount; p < kTqUnitOperationCount; ++p)
        EXPECT_EQ(tqUnitOperations()[p].position, int32_t(p));

    uint32_t size = 0, value = 0, count = 0;
    int32_t bypass = 9;
    EXPECT_EQ(unit(5, {at(&size)}), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(tq(9, {0, 1}), 1);
    EXPECT_EQ(tq(9, {0, 1}), 0);
    EXPECT_EQ(tq(9, {2, 1}), c(0x80000001));
    EXPECT_EQ(tq(10, {0, at(&bypass)}), 0);
    EXPECT_EQ(bypass, 1);
    EXPECT_EQ(tq(15, {11, at(&value)}), 0);
    EXPECT_EQ(value, 111u);
    // Held writes wait for the changes to be collected.
    EXPECT_EQ(tq(13, {3, 7, 0}), 1);
    EXPECT_EQ(tq(13, {7, 9, 0}), 1);
    EXPECT_EQ(unit(15, {3, at(&value)}), 0);
    EXPECT_EQ(value, 103u);
    uint32_t first = 9, bytes = 9;
    EXPECT_EQ(tq(19, {0, at(&first), at(&bytes)}), 0);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(bytes, 20u);
    EXPECT_EQ(unit(15, {3, at(&value)}), 0);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(tq(11, {at(&count)}), 0);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(tq(53, {0, 0, at(&value), 6}), c(0x80000002));
    UnitState state;
    EXPECT_EQ(tq(21, {at(&state)}), 0);
    EXPECT_EQ(state.values.size(), 12u);
    EXPECT_EQ(state.values[3], 7u);
    EXPECT_EQ(state.bypass[0], 1);
    EXPECT_EQ(tq(21, {0}), c(0x80000001));
    EXPECT_EQ(tq(54, {at(&count)}), 0);
    EXPECT_EQ(count, 0u);

    // Refusals: outside the table, short of words, not served here.
    const Word one = 0;
    for (int32_t p : {-1, 79, 93})
        EXPECT_EQ(tqUnitOperation(u, p, &one, 1), c(0x80000002)) << p;
    EXPECT_EQ(unitOperation(u, 93, &one, 1), c(0x80000002));
    EXPECT_EQ(tq(15, {11}), c(0x80000002));
    EXPECT_EQ(tq(55, {at(&value), at(&value)}), kNotProvided);
    EXPECT_EQ(tq(59, {1, 2}), kNotProvided);
    // The newer revision's editor rows: no editor under key 1.
    EXPECT_EQ(unit(59, {1, 2}), c(0x80000001));

    // Unmounted, the plug-in's forwards answer 0x80000001.
    EXPECT_EQ(tq(3, {}), 0);
    EXPECT_EQ(tq(11, {at(&count)}), c(0x80000001));
    EXPECT_EQ(tq(32, {0, at(&value)}), c(0x80000001));
}
