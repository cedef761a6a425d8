// The registry's and the console-side host's operations by position: every
// row sits at its position, reaches its operation with its words, and the
// positions the table does not serve answer their codes without running.
// The rows of the registry and of the catalogue, the instance forwarders,
// the bridge and callback, and one instance's unit host.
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
