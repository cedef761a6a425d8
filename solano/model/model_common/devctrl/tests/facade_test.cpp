// Facades: the write group refused by a read-only facade, single reads and
// writes routed through a unit's links, array writes over linked elements
// split into single writes, the local copy, and the field wrapper.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "FieldWrapper.h"
#include "registry_support.h"

using namespace devctrl_test;
using DeviceControl::ReadonlyFacade;
using DeviceControl::ReadwriteFacade;

namespace {

// Channel 1's level is linked: its reads answer 777 and its writes are taken
// by the link; every other element is not handled (4).
struct Links : DeviceControl::IUnitLinks {
    bool linked(const uint32_t* indices, uint32_t levels) const { return levels >= 1 && indices && indices[0] == 1; }
    uint32_t setPrmWithLinks(const char* unit, const char* memory, const char* root, const uint32_t*, const uint32_t* indices,
                             uint32_t levels, const OVariant& value, uint32_t, uint32_t client) override
    {
        ++sets;
        lastUnit = unit;
        lastMemory = memory;
        lastRoot = root;
        lastClient = client;
        if (!linked(indices, levels))
            return kNotHandled;
        taken = int(value.getInteger());
        return 0;
    }
    uint32_t getPrmWithLinks(const char*, const char*, const char*, const uint32_t*, const uint32_t* indices, uint32_t levels,
                             OVariant* value, uint32_t) override
    {
        ++gets;
        if (!linked(indices, levels))
            return kNotHandled;
        *value = OVariant(777);
        return 0;
    }
    uint32_t getPrmMinWithLinks(const char*, const char*, const char*, const uint32_t*, uint32_t, OVariant*) override
    {
        return kNotHandled;
    }
    uint32_t getPrmMaxWithLinks(const char*, const char*, const char*, const uint32_t*, uint32_t, OVariant* value) override
    {
        *value = OVariant(500);
        return 0;
    }
    uint32_t getArrayLinkCount(const char*, const char*, const char*, const uint32_t*, const uint32_t* from, const uint32_t* to,
                               uint32_t) override
    {
        return from[0] <= 1 && to[0] >= 1 ? 1 : 0;
    }
    int sets = 0;
    int gets = 0;
    int taken = -1;
    std::string lastUnit, lastMemory, lastRoot;
    uint32_t lastClient = 0;
};

constexpr uint32_t kClient = 42;

struct Facades : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(memory.field.getNodeIds(levelIds, &levels, 5, "Mixing", "InputChannel/Level", 18), 0u);
    }
    Memory memory;
    Links links;
    uint32_t levelIds[5] = {};
    uint32_t levels = 0;
};

} // namespace

TEST_F(Facades, ReadOnlyRefusesTheWriteGroupAndStillReads)
{
    ReadonlyFacade facade(&memory.field, kClient);
    const uint32_t idx[2] = {0, 0};
    EXPECT_EQ(facade.setPrmById(OVariant(99), nullptr, levelIds, idx, 2, false, 0, 0, nullptr), 0x8000000Au);
    EXPECT_EQ(facade.setDefaultPrms(nullptr, 0, false), 0x8000000Au);
    std::vector<uint8_t> data(4096);
    uint32_t written = 0;
    ASSERT_EQ(facade.exportDataFast(data.data(), uint32_t(data.size()), &written, nullptr, nullptr, nullptr, 0, false,
                                    0, false, false),
              0u);
    EXPECT_EQ(facade.importData(data.data(), written, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, false, 0, 0,
                                nullptr),
              0x8000000Au);
    EXPECT_EQ(memory.level(0), 10);
    OVariant v;
    EXPECT_EQ(facade.getPrmById(&v, nullptr, nullptr, levelIds, idx, 2, false), 0u);
    EXPECT_EQ(v.getInteger(), 10);

    ReadonlyFacade empty(nullptr, kClient);
    EXPECT_EQ(empty.getPrmById(&v, nullptr, nullptr, levelIds, idx, 2, false), 0x80000004u);
    EXPECT_EQ(empty.getMutex(), nullptr);
}

TEST_F(Facades, SingleReadsAndWritesGoThroughTheLinksFirst)
{
    ReadwriteFacade facade(&memory.field, kClient, &links, "Engine00", 8, "PreviewMixing");
    const uint32_t linked[2] = {1, 0};
    const uint32_t plain[2] = {2, 0};
    OVariant v;
    EXPECT_EQ(facade.getPrmById(&v, nullptr, nullptr, levelIds, linked, 2, false), 0u);
    EXPECT_EQ(v.getInteger(), 777);
    EXPECT_EQ(facade.getPrm(&v, nullptr, nullptr, "InputChannel/Level", 18, plain, 2, false), 0u);
    EXPECT_EQ(v.getInteger(), 10);  // 4 from the links: the memory's own value

    EXPECT_EQ(facade.setPrmById(OVariant(300), nullptr, levelIds, linked, 2, false, 0, 0, nullptr), 0u);
    EXPECT_EQ(links.taken, 300);
    EXPECT_EQ(memory.level(1), 10);  // the link served it
    EXPECT_EQ(facade.setPrm(OVariant(301), nullptr, "InputChannel/Level", 18, plain, 2, false, 0, 0, nullptr), 0x100u);
    EXPECT_EQ(memory.level(2), 301);
    EXPECT_EQ(links.lastUnit, "Engine00");
    EXPECT_EQ(links.lastMemory, "PreviewMixing");
    EXPECT_EQ(links.lastRoot, "Mixing");  // no root named: the first root
    EXPECT_EQ(links.lastClient, kClient);

    EXPECT_EQ(facade.getPrmMaxById(&v, nullptr, levelIds, 2), 0u);
    EXPECT_EQ(v.getInteger(), 500);
    EXPECT_EQ(facade.getPrmMinById(&v, nullptr, levelIds, 2), 0u);
    EXPECT_EQ(v.getInteger(), 0);

    // Without a framework the links are never asked.
    const int asked = links.sets + links.gets;
    ReadwriteFacade plainFacade(&memory.field, kClient);
    EXPECT_EQ(plainFacade.setPrmById(OVariant(302), nullptr, levelIds, linked, 2, false, 0, 0, nullptr), 0x100u);
    EXPECT_EQ(memory.level(1), 302);
    EXPECT_EQ(links.sets + links.gets, asked);
}

TEST_F(Facades, ArrayWritesOverLinkedElementsAreSplit)
{
    ReadwriteFacade facade(&memory.field, kClient, &links, "Engine00", 8);
    OVariantArray values(OVariant::TYPE_UINT, 2, 2);
    values.setAt(0, 100u);
    values.setAt(1, 200u);
    const uint32_t overLink[2] = {0, 0}, overLinkEnd[2] = {1, 0};
    EXPECT_EQ(facade.setPrmArrayRangeById(values, nullptr, levelIds, overLink, overLinkEnd, 2, false, false, 0, 0,
                                          nullptr, nullptr),
              0x100u);
    EXPECT_EQ(links.sets, 2);        // one per element
    EXPECT_EQ(memory.level(0), 100);
    EXPECT_EQ(links.taken, 200);     // channel 1 through the link
    const uint32_t from[2] = {2, 0}, to[2] = {3, 0};
    EXPECT_EQ(facade.setPrmArrayRangeById(values, nullptr, levelIds, from, to, 2, false, false, 0, 0, nullptr,
                                          nullptr) & 0x80000000u,
              0u);
    EXPECT_EQ(links.sets, 2);        // one call of the memory
    EXPECT_EQ(memory.level(2), 100);
    EXPECT_EQ(memory.level(3), 200);
}

TEST_F(Facades, LocalCopyIsPrivateUntilDropped)
{
    ASSERT_EQ(memory.field.registerEventFlags(0, kClient, 1, false) & 0x80000000u, 0u);
    memory.field.unregisterEventFlags(kClient);
    {
        ReadwriteFacade facade(&memory.field, kClient);
        ASSERT_EQ(facade.registerEventFlags(0, 1, false), 0u);
        EXPECT_EQ(facade.swapLocalCopy(true), 0x80000004u);  // no copy
        EXPECT_EQ(facade.deleteLocalCopy(), 0x80000004u);
        ASSERT_EQ(facade.createLocalCopy(), 0u);
        EXPECT_EQ(facade.createLocalCopy(), 0x80000004u);
        EXPECT_EQ(facade.swapLocalCopy(true), 4u);  // nothing swapped to go back from
        const uint32_t idx[2] = {3, 0};
        EXPECT_EQ(facade.setPrm(OVariant(900), nullptr, "InputChannel/Level", 18, idx, 2, false, 0, 0, nullptr), 0x100u);
        EXPECT_EQ(memory.level(3), 10);  // the shared memory is untouched
        ASSERT_EQ(facade.swapLocalCopy(false), 0u);
        EXPECT_TRUE(facade.isSwapped());
        EXPECT_EQ(facade.deleteLocalCopy(), 0x80000004u);
        EXPECT_EQ(facade.syncLocalCopy(0), 0x80000004u);
        OVariant v;
        facade.getPrm(&v, nullptr, nullptr, "InputChannel/Level", 18, idx, 2, false);
        EXPECT_EQ(v.getInteger(), 10);
        EXPECT_EQ(facade.swapLocalCopy(true), 0u);
        facade.getPrm(&v, nullptr, nullptr, "InputChannel/Level", 18, idx, 2, false);
        EXPECT_EQ(v.getInteger(), 900);
        // Refreshing the copy from the shared memory brings its value back.
        EXPECT_EQ(facade.syncLocalCopy(0) & 0x80000000u, 0u);
        facade.getPrm(&v, nullptr, nullptr, "InputChannel/Level", 18, idx, 2, false);
        EXPECT_EQ(v.getInteger(), 10);
        facade.setPrm(OVariant(901), nullptr, "InputChannel/Level", 18, idx, 2, false, 0, 0, nullptr);
        facade.swapLocalCopy(false);  // destroyed while swapped
    }
    EXPECT_EQ(memory.level(3), 10);
    // The client's registration went with the facade: it can register again.
    EXPECT_EQ(memory.field.registerEventFlags(0, kClient, 1, false) & 0x80000000u, 0u);
}

TEST_F(Facades, WrapperPresentsTheFacadeAsAField)
{
    ReadonlyFacade facade(&memory.field, kClient);
    DeviceControl::IFieldWrapper wrapper;
    const uint32_t idx[2] = {0, 0};
    OVariant v;
    EXPECT_EQ(wrapper.getPrm(&v, nullptr, nullptr, "InputChannel/Level", 18, idx, 2, false, 0), 0x80000000u);
    wrapper.setField(&facade);
    EXPECT_EQ(wrapper.getPrm(&v, nullptr, nullptr, "InputChannel/Level", 18, idx, 2, false, 0), 0u);
    EXPECT_EQ(v.getInteger(), 10);
    EXPECT_EQ(wrapper.setPrm(OVariant(1), nullptr, "InputChannel/Level", 18, idx, 2, false, 0, 0, 0, nullptr),
              0x8000000Au);
    EXPECT_EQ(wrapper.beginDefinition(), 0x80000000u);
    EXPECT_EQ(wrapper.getPrmDefaultFirst(&v, nullptr, "InputChannel/Level", 18), 0u);
    EXPECT_EQ(v.getInteger(), 10);
    uint32_t size = 0;
    EXPECT_EQ(wrapper.getDumpSizeFast(&size), 0u);
    EXPECT_GT(size, 0u);
}

namespace {

using Ids = std::vector<uint32_t>;

// Every node a search finds from start on, each search starting where the
// previous one ended; the last answer is the one that ended the walk.
template <typename Search>
std::vector<Ids> walk(Search search, Ids start, uint32_t* last)
{
    std::vector<Ids> found;
    // A search that never ends its walk ends the test's instead.
    while (found.size() < 64) {
        uint32_t ids[5] = {}, levels = 0;
        *last = search(ids, &levels, start);
        if (*last != 0)
            return found;
        start.assign(ids, ids + levels);
        found.push_back(start);
    }
    return found;
}

} // namespace

TEST_F(Facades, SearchesWalkTheTreeInOrderAndContinueFromTheirStart)
{
    // Mixing: InputChannel {Level, Name}, Bank {Scene}; parameters come first.
    ReadonlyFacade facade(&memory.field, kClient);
    using SearchFn = std::function<uint32_t(uint32_t*, uint32_t*, const Ids&)>;
    const auto parameters = [&facade](uint32_t capacity) -> SearchFn {
        return [&facade, capacity](uint32_t* ids, uint32_t* levels, const Ids& from) {
            return facade.searchParameter(ids, levels, capacity, nullptr, from.data(), uint32_t(from.size()));
        };
    };
    const SearchFn channels = [&facade](uint32_t* ids, uint32_t* levels, const Ids& from) {
        return facade.searchChannel(ids, levels, 5, "Mixing", from.data(), uint32_t(from.size()));
    };
    const struct {
        const char* name;
        SearchFn search;
        Ids start;
        std::vector<Ids> expected;
        uint32_t last;
    } cases[] = {
        {"every parameter from the root", parameters(5), {}, {{0, 0}, {0, 1}, {1, 0}}, 0x80000007u},
        {"parameters after Name", parameters(5), {0, 1}, {{1, 0}}, 0x80000007u},
        {"no parameter within one level", parameters(1), {}, {}, 0x80000007u},
        {"the channel after InputChannel", channels, {0}, {{1}}, 0x80000007u},
        {"second-level channels, across collections", channels, {0, 0}, {{0, 1}, {1, 0}}, 0x80000007u},
        {"a start that is no node", channels, {7}, {}, 0x80000002u},
        {"a channel search needs a start", channels, {}, {}, 0x80000002u},
    };
    for (const auto& c : cases) {
        uint32_t last = 0;
        EXPECT_EQ(walk(c.search, c.start, &last), c.expected) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

namespace {

// Links that serve the level or not, as the test says, and count the
// requests; their generation is the test's too.
struct SwitchedLinks : DeviceControl::IUnitLinks {
    uint32_t setPrmWithLinks(const char*, const char*, const char*, const uint32_t*, const uint32_t*, uint32_t,
                             const OVariant&, uint32_t, uint32_t) override
    {
        return kNotHandled;
    }
    uint32_t getPrmWithLinks(const char*, const char*, const char*, const uint32_t*, const uint32_t*, uint32_t,
                             OVariant* value, uint32_t) override
    {
        ++gets;
        if (!serving)
            return kNotHandled;
        *value = OVariant(777);
        return 0;
    }
    uint32_t getPrmMinWithLinks(const char*, const char*, const char*, const uint32_t*, uint32_t, OVariant*) override
    {
        return kNotHandled;
    }
    uint32_t getPrmMaxWithLinks(const char*, const char*, const char*, const uint32_t*, uint32_t, OVariant*) override
    {
        return kNotHandled;
    }
    uint32_t getArrayLinkCount(const char*, const char*, const char*, const uint32_t*, const uint32_t*,
                               const uint32_t*, uint32_t) override
    {
        return 0;
    }
    uint64_t linkGeneration() const override { return generation.load(); }
    bool mayServeRead(const char*, const char*, const char*, const uint32_t*, uint32_t) override { return serving; }

    std::atomic<bool> serving{false};
    std::atomic<uint64_t> generation{1};
    std::atomic<int> gets{0};
};

} // namespace

// A reader that keeps what the facade learned of an address skips the links
// only while no link can serve it, the facade is the one that learned it and
// the links are unchanged; it always reads the memory's value at the read.
TEST_F(Facades, AKeptReadSkipsTheLinksOnlyWhileNoneCanServeItsAddress)
{
    SwitchedLinks links;
    ReadonlyFacade facade(&memory.field, kClient, &links, "", 0, "Mixing");
    ReadwriteFacade writer(&memory.field, kClient + 1);
    const uint32_t idx[2] = {3, 0};
    DeviceControl::KeptLinkAnswer kept;
    auto read = [&](ReadonlyFacade& f, const char* root = "Mixing") {
        OVariant v;
        EXPECT_EQ(f.getPrmByIdKept(&v, root, levelIds, idx, 2, kept), 0u);
        return int(v.getInteger());
    };

    EXPECT_EQ(read(facade), memory.level(3));
    EXPECT_EQ(links.gets, 1);
    EXPECT_TRUE(kept.unlinked);
    ASSERT_FALSE(MMS::isFailure(writer.setPrmById(OVariant(123), "Mixing", levelIds, idx, 2, false, 0, 0, nullptr)));
    EXPECT_EQ(read(facade), 123);
    EXPECT_EQ(links.gets, 1) << "an unlinked address read again asks the links again";

    // A link starts serving the address: the changed generation sends the
    // read to the links, every time while they serve it.
    links.serving = true;
    ++links.generation;
    EXPECT_EQ(read(facade), 777);
    EXPECT_EQ(read(facade), 777);
    EXPECT_EQ(links.gets, 3);
    EXPECT_FALSE(kept.unlinked);

    // What one facade learned is not relied on by another, nor anything
    // learned without a generation or without a named root.
    links.serving = false;
    ++links.generation;
    EXPECT_EQ(read(facade), 123);
    EXPECT_TRUE(kept.unlinked);
    ReadonlyFacade other(&memory.field, kClient, &links, "", 0, "Mixing");
    const int before = links.gets;
    EXPECT_EQ(read(other), 123);
    EXPECT_EQ(links.gets, before + 1);
    links.generation = 0;
    EXPECT_EQ(read(other), 123);
    EXPECT_EQ(read(other), 123);
    EXPECT_EQ(links.gets, before + 3);
    links.generation = 9;
    EXPECT_EQ(read(other, nullptr), 123);
    EXPECT_EQ(read(other, nullptr), 123);
    EXPECT_EQ(links.gets, before + 5);

    // Kept or not, a read gives what getPrmById gives, channel by channel.
    links.serving = false;
    for (uint32_t ch = 0; ch < 4; ++ch) {
        const uint32_t at[2] = {ch, 0};
        ASSERT_FALSE(MMS::isFailure(
            writer.setPrmById(OVariant(int(200 + ch)), "Mixing", levelIds, at, 2, false, 0, 0, nullptr)));
        DeviceControl::KeptLinkAnswer own;
        for (int pass = 0; pass < 2; ++pass) {
            OVariant byKept, plain;
            EXPECT_EQ(facade.getPrmByIdKept(&byKept, "Mixing", levelIds, at, 2, own), 0u);
            EXPECT_EQ(facade.getPrmById(&plain, nullptr, "Mixing", levelIds, at, 2, false), 0u);
            EXPECT_TRUE(byKept.equals(plain)) << ch;
            EXPECT_EQ(byKept.getInteger(), 200 + ch);
        }
    }
}

// Readers on several threads, each with what it learned, read while a
// writer counts a level up: each sees the count only grow, and ends at its
// end.
TEST_F(Facades, KeptReadersBesideAWriterSeeEveryChangeInOrder)
{
    SwitchedLinks links;
    ReadonlyFacade facade(&memory.field, kClient, &links, "", 0, "Mixing");
    ReadwriteFacade writer(&memory.field, kClient + 1);
    const uint32_t idx[2] = {2, 0};
    ASSERT_FALSE(MMS::isFailure(writer.setPrmById(OVariant(0), "Mixing", levelIds, idx, 2, false, 0, 0, nullptr)));
    constexpr int kLast = 300;
    std::atomic<bool> wrong{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            DeviceControl::KeptLinkAnswer kept;
            int last = 0;
            while (last < kLast && !wrong) {
                OVariant v;
                if (facade.getPrmByIdKept(&v, "Mixing", levelIds, idx, 2, kept) != 0 || v.getInteger() < last) {
                    wrong = true;
                    return;
                }
                last = int(v.getInteger());
            }
        });
    for (int n = 1; n <= kLast; ++n)
        if (MMS::isFailure(writer.setPrmById(OVariant(n), "Mixing", levelIds, idx, 2, false, 0, 0, nullptr)))
            wrong = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_FALSE(wrong.load());
}

// A kept read follows the facade onto its local copy and back, and onto a
// copy made anew after the last was dropped: the element kept from one
// memory is never read in another.
TEST_F(Facades, AKeptReadFollowsTheFacadeBetweenItsMemories)
{
    ReadwriteFacade facade(&memory.field, kClient);
    ASSERT_EQ(facade.registerEventFlags(0, 1, false), 0u);
    const uint32_t idx[2] = {3, 0};
    DeviceControl::KeptLinkAnswer kept;
    auto read = [&] {
        OVariant v;
        EXPECT_EQ(facade.getPrmByIdKept(&v, "Mixing", levelIds, idx, 2, kept), 0u);
        return int(v.getInteger());
    };
    EXPECT_EQ(read(), memory.level(3));
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(facade.createLocalCopy(), 0u) << round;
        ASSERT_FALSE(MMS::isFailure(
            facade.setPrmById(OVariant(900 + round), "Mixing", levelIds, idx, 2, false, 0, 0, nullptr)));
        EXPECT_EQ(read(), 900 + round) << round;
        ASSERT_EQ(facade.swapLocalCopy(false), 0u);
        EXPECT_EQ(read(), memory.level(3)) << round;
        ASSERT_EQ(facade.swapLocalCopy(true), 0u);
        EXPECT_EQ(read(), 900 + round) << round;
        ASSERT_EQ(facade.deleteLocalCopy(), 0u);
        EXPECT_EQ(read(), memory.level(3)) << round;
    }
}

// The root a kept read found by name is taken again only for the same id
// and while the memory's roots are unchanged: another id, a root removed,
// or a root defined anew after it was kept are found anew, never read
// through what was kept before.
TEST_F(Facades, AKeptReadFindsItsRootAnewWhenTheRootsChange)
{
    defineMixing(memory.field, "Other");
    ReadwriteFacade writer(&memory.field, kClient);
    const uint32_t idx[2] = {3, 0};
    auto set = [&](const char* root, int value) {
        ASSERT_FALSE(MMS::isFailure(writer.setPrmById(OVariant(value), root, levelIds, idx, 2, false, 0, 0, nullptr)));
    };
    DeviceControl::KeptLinkAnswer kept;
    auto read = [&](const char* root, uint32_t expected = 0) {
        OVariant v;
        EXPECT_EQ(memory.field.getPrmByIdKept(&v, root, levelIds, idx, 2, kept.element, 0), expected)
            << (root ? root : "(first)");
        return int(v.getInteger());
    };
    set("Mixing", 11);
    set("Other", 22);
    struct Case {
        const char* root;
        int value;
    };
    // Ids alternate over one kept element, each read twice (found, then kept).
    const Case cases[] = {{"Mixing", 11}, {"Other", 22}, {nullptr, 11}, {"Other", 22}, {"Mixing", 11}, {nullptr, 11}};
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.root), c.value) << (c.root ? c.root : "(first)");
        EXPECT_EQ(read(c.root), c.value) << (c.root ? c.root : "(first)");
    }

    // "Other" goes: its name is not found; defined anew under the old name
    // after the read kept it, it is read in its new memory.
    EXPECT_EQ(read("Other"), 22);
    memory.field.beginDefinition();
    ASSERT_EQ(memory.field.removeRoot("Other"), 0u);
    read("Other", MMS::kErrNotFound);
    EXPECT_EQ(read(nullptr), 11);
    defineMixing(memory.field, "Other");
    set("Other", 33);
    EXPECT_EQ(read("Other"), 33);
    EXPECT_EQ(read("Other"), 33);
    memory.field.beginDefinition();
    ASSERT_EQ(memory.field.removeRoot("Other"), 0u);
    defineMixing(memory.field, "Other");
    set("Other", 44);
    EXPECT_EQ(read("Other"), 44);
    // The first root goes after a read kept it for a null id.
    EXPECT_EQ(read(nullptr), 11);
    memory.field.beginDefinition();
    ASSERT_EQ(memory.field.removeRoot("Mixing"), 0u);
    EXPECT_EQ(read(nullptr), 44);
    read("Mixing", MMS::kErrNotFound);
}

// The straight read of an address the whole way found unlinked answers
// exactly as the whole way would, and refuses (sending the reader the whole
// way) as soon as anything that read relied on changes: the links'
// generation, the facade, the memory the facade reads, the memory's roots.
// A write or a reset of the value is read straight, at its new value.
TEST_F(Facades, AStraightKeptReadAnswersAsTheWholeWayUntilWhatItReliedOnChanges)
{
    SwitchedLinks links;
    ReadwriteFacade facade(&memory.field, kClient, &links, "", 0, "Mixing");
    ASSERT_EQ(facade.registerEventFlags(0, 1, false), 0u);
    ReadwriteFacade other(&memory.field, kClient, &links, "", 0, "Mixing");
    const uint32_t idx[2] = {2, 0};
    auto set = [&](int value) {
        ASSERT_FALSE(MMS::isFailure(facade.setPrmById(OVariant(value), "Mixing", levelIds, idx, 2, false, 0, 0, nullptr)));
    };
    DeviceControl::KeptLinkAnswer kept;
    auto whole = [&] {
        OVariant v;
        EXPECT_EQ(facade.getPrmByIdKept(&v, "Mixing", levelIds, idx, 2, kept), 0u);
        return int(v.getInteger());
    };
    constexpr int kRefused = -1;
    constexpr int kPlain = -2;  // the value getPrmById reads
    auto straight = [&](DeviceControl::IFacade& f) {
        OVariant v;
        return f.readKeptUnlinked(&v, kept) ? int(v.getInteger()) : kRefused;
    };

    // Non-default values on several channels, each its own reader: the
    // straight read is the whole way's value and type.
    for (uint32_t ch = 0; ch < 4; ++ch) {
        const uint32_t at[2] = {ch, 0};
        ASSERT_FALSE(MMS::isFailure(
            facade.setPrmById(OVariant(int(310 + ch)), "Mixing", levelIds, at, 2, false, 0, 0, nullptr)));
        DeviceControl::KeptLinkAnswer own;
        OVariant first, second, plain;
        EXPECT_FALSE(facade.readKeptUnlinked(&first, own)) << "nothing learned yet";
        EXPECT_EQ(facade.getPrmByIdKept(&first, "Mixing", levelIds, at, 2, own), 0u);
        ASSERT_TRUE(facade.readKeptUnlinked(&second, own)) << ch;
        EXPECT_EQ(facade.getPrmById(&plain, nullptr, "Mixing", levelIds, at, 2, false), 0u);
        EXPECT_EQ(second.getType(), plain.getType()) << ch;
        EXPECT_TRUE(second.equals(plain)) << ch;
        EXPECT_EQ(second.getInteger(), 310 + ch);
    }

    struct Case {
        const char* change;
        std::function<void()> make;
        bool refused;  // the straight read must go the whole way after it
        int value;     // the value then read, straight or the whole way
    };
    const Case cases[] = {
        {"a write to the value", [&] { set(401); }, false, 401},
        {"the memory reset to defaults", [&] { ASSERT_FALSE(MMS::isFailure(facade.setDefaultPrms("Mixing", 0, false))); }, false,
         kPlain},
        {"a link made at the address", [&] { links.serving = true; ++links.generation; }, true, 777},
        {"the link removed", [&] { set(402); links.serving = false; ++links.generation; }, true, 402},
        {"the links' generation moved", [&] { ++links.generation; }, true, 402},
        {"the facade's local copy made", [&] { ASSERT_EQ(facade.createLocalCopy(), 0u); set(403); }, true, 403},
        {"the facade swapped back to the shared memory", [&] { ASSERT_EQ(facade.swapLocalCopy(false), 0u); }, true,
         402},
        {"the local copy dropped", [&] {
             ASSERT_EQ(facade.swapLocalCopy(true), 0u);
             ASSERT_EQ(facade.deleteLocalCopy(), 0u);
             set(405);
         }, false, 405},
        {"the root defined anew", [&] {
             memory.field.beginDefinition();
             ASSERT_EQ(memory.field.removeRoot("Mixing"), 0u);
             defineMixing(memory.field);
             set(404);
         }, true, 404},
    };
    // Whatever the reset gives, it is what the whole way reads.
    set(400);
    EXPECT_EQ(whole(), 400);
    ASSERT_EQ(straight(facade), 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        int value = c.value;
        if (value == kPlain) {
            OVariant plain;
            ASSERT_EQ(memory.field.getPrmById(&plain, nullptr, "Mixing", levelIds, idx, 2, false, 0), 0u);
            value = int(plain.getInteger());
        }
        const int first = straight(facade);
        if (c.refused)
            EXPECT_EQ(first, kRefused);
        else
            EXPECT_EQ(first, value);
        EXPECT_EQ(whole(), value);
        // Learned again by the whole way: straight again, unless a link serves it.
        EXPECT_EQ(straight(facade), links.serving ? kRefused : value);
        EXPECT_EQ(straight(other), kRefused) << "what one facade learned is not another's";
    }
    // Without a generation nothing is kept for a straight read.
    links.generation = 0;
    EXPECT_EQ(straight(facade), kRefused);
    EXPECT_EQ(whole(), 404);
    EXPECT_EQ(straight(facade), kRefused);
}

// Readers on several threads read straight where they can (the whole way
// where refused) while a writer counts a level up and the links change now
// and then: each sees the count only grow, and ends at its end.
TEST_F(Facades, StraightKeptReadersBesideAWriterSeeEveryChangeInOrder)
{
    SwitchedLinks links;
    ReadonlyFacade facade(&memory.field, kClient, &links, "", 0, "Mixing");
    ReadwriteFacade writer(&memory.field, kClient + 1);
    const uint32_t idx[2] = {1, 0};
    ASSERT_FALSE(MMS::isFailure(writer.setPrmById(OVariant(0), "Mixing", levelIds, idx, 2, false, 0, 0, nullptr)));
    constexpr int kLast = 300;
    std::atomic<bool> wrong{false};
    std::atomic<int> straightReads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            DeviceControl::KeptLinkAnswer kept;
            int last = 0;
            // Each reader goes on until it has seen the end, and read straight
            // at least once (a reader that starts late learns the address
            // only after the last write).
            bool readStraight = false;
            while ((last < kLast || !readStraight) && !wrong) {
                OVariant v;
                if (facade.readKeptUnlinked(&v, kept)) {
                    ++straightReads;
                    readStraight = true;
                }
                else if (facade.getPrmByIdKept(&v, "Mixing", levelIds, idx, 2, kept) != 0) {
                    wrong = true;
                    return;
                }
                if (v.getInteger() < last) {
                    wrong = true;
                    return;
                }
                last = int(v.getInteger());
            }
        });
    for (int n = 1; n <= kLast; ++n) {
        if (n % 50 == 0)
            ++links.generation;
        if (MMS::isFailure(writer.setPrmById(OVariant(n), "Mixing", levelIds, idx, 2, false, 0, 0, nullptr)))
            wrong = true;
    }
    for (std::thread& r : readers)
        r.join();
    EXPECT_FALSE(wrong.load());
    EXPECT_GT(straightReads.load(), 0);
}
