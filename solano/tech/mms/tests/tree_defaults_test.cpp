// Resetting to defaults: the reset leaves exactly the bytes, writer bytes,
// marks and result of writing every element with its default one by one.
#include <random>
#include <set>
#include <string>

#include "TaskItemList.h"
#include "tree_test_support.h"

using namespace MMS;
using namespace mmstest;

namespace {

// The mixing fixture with a parameter without a default and a string whose
// default fills it (stored without a terminator).
std::string fixtureText()
{
    std::string xml = readFixture("mixing.xml");
    const std::string anchor = "<collection name=\"Empty\"/>";
    xml.replace(xml.find(anchor), anchor.size(),
                anchor + "<collection name=\"Extra\" arraysize=\"2\">"
                         "<parameter name=\"Free\" type=\"uint8_t\" arraysize=\"2\"/>"
                         "<parameter name=\"Full\" type=\"string\"><maximum>4</maximum><default>abcd</default>"
                         "</parameter><parameter name=\"Flags\" type=\"bit\" arraysize=\"11\"><default>1</default>"
                         "</parameter></collection>");
    return xml;
}

struct MarkLog : IDirtyFlagHolder {
    std::set<uint32_t> changes;
    Result markChange(uint32_t bit) override { changes.insert(bit); return 0; }
    Result markImport(uint32_t) override { return 0; }
    Result markSearch(uint32_t) override { return 0; }
};

// Every element written with its default, one at a time, as a single write stores it.
Result resetOneByOne(const Tree& tree, uint8_t* data, uint8_t* writers, MarkLog* marks, uint8_t writer,
                     const CollectionNode& c, const ElementPosition& p, Result* changed)
{
    Result result = 0;
    bool any = false;
    for (const ParameterNode* prm : c.parameters) {
        OVariant v;
        if (isFailure(attributeValue(*prm, kHasDefault, tree.stringBase(), v))) {
            result = kErrAbsent;
            continue;
        }
        for (uint32_t i = 0; i < prm->arraySize; ++i)
            any |= storeElement(*prm, data, writers, marks, writer, p, i, v) == kFlagChanged;
    }
    for (const CollectionNode* child : c.collections)
        for (uint32_t k = 0; k < child->arraySize; ++k) {
            Result sub = 0;
            if (Result r = resetOneByOne(tree, data, writers, marks, writer, *child,
                                         childElementPosition(p, *child, k), &sub);
                isFailure(r))
                result = r;
            any |= (sub & kFlagChanged) != 0;
        }
    if (any) {
        writers[p.changeBit] = writer;
        marks->markChange(p.changeBit);
        *changed |= kFlagChanged;
    }
    return result;
}

struct Place {
    const CollectionNode* c;
    ElementPosition p;
};

// Every collection element of the tree, the top included.
void collectPlaces(const CollectionNode& c, const ElementPosition& p, std::vector<Place>* out)
{
    out->push_back({&c, p});
    for (const CollectionNode* child : c.collections)
        for (uint32_t k = 0; k < child->arraySize; ++k)
            collectPlaces(*child, childElementPosition(p, *child, k), out);
}

} // namespace

TEST(TreeDefaults, ResetEqualsWritingEveryDefaultOneByOne)
{
    Loaded l = loadText(fixtureText());
    ASSERT_TRUE(l.root) << l.result;
    const Tree& tree = *l.root->tree();
    const uint32_t dataSize = tree.totals().dataSize, bits = tree.totals().changeBits;
    std::vector<Place> places;
    collectPlaces(*tree.top(), ElementPosition{}, &places);
    ASSERT_GT(places.size(), 20u);

    // Starting memories: the defaults, every byte random (strings with
    // bytes after their terminator, bits of both values), and every byte set.
    const std::vector<uint8_t> defaults(l.root->dataMemory(), l.root->dataMemory() + dataSize);
    std::vector<std::vector<uint8_t>> starts{defaults, std::vector<uint8_t>(dataSize, 0xFF),
                                             std::vector<uint8_t>(dataSize, 0)};
    std::mt19937 random(7);
    for (int n = 0; n < 3; ++n) {
        std::vector<uint8_t> bytes(dataSize);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        starts.push_back(bytes);
    }
    // The defaults with every zero byte after another zero set: texts equal
    // to their default up to the terminator, with other bytes after it.
    starts.push_back(defaults);
    for (size_t i = 1; i < dataSize; ++i)
        if (defaults[i] == 0 && defaults[i - 1] == 0)
            starts.back()[i] = 0xA5;
    // Random values with a few elements already at their default.
    starts.push_back(starts.back());
    for (size_t i = 0; i < dataSize; i += 3)
        starts.back()[i] = defaults[i];
    // The defaults with every terminator after a character taken by another
    // character: texts that begin with their default and go on.
    starts.push_back(defaults);
    for (size_t i = 1; i < dataSize; ++i)
        if (defaults[i] == 0 && defaults[i - 1] != 0)
            starts.back()[i] = 'x';

    // A root over one channel shares the whole tree's records (and its plan).
    const std::vector<uint32_t> channel = ids(*l.root, "InputChannel");
    RootMemoryInfo info;
    ASSERT_EQ(l.root->getMemoryInfoById(&info, channel.data(), 1), 0u);
    const Tree& view = *info.tree;
    std::vector<Place> viewPlaces;
    collectPlaces(*view.top(), ElementPosition{}, &viewPlaces);

    for (const auto& [t, at] : {std::make_pair(&tree, &places), std::make_pair(&view, &viewPlaces)})
        for (size_t s = 0; s < starts.size(); ++s)
            for (const Place& where : *at) {
                const std::vector<uint8_t> start(starts[s].begin(), starts[s].begin() + t->totals().dataSize);
                std::vector<uint8_t> expected = start, actual = start;
                std::vector<uint8_t> expectedWriters(bits, 0), actualWriters(bits, 0);
                MarkLog expectedMarks, actualMarks;
                Result expectedChanged = 0, actualChanged = 0;
                const Result want = resetOneByOne(*t, expected.data(), expectedWriters.data(), &expectedMarks, 5,
                                                  *where.c, where.p, &expectedChanged);
                const Result got = t->applyDefaults(actual.data(), actualWriters.data(), &actualMarks, 5, *where.c,
                                                    where.p, &actualChanged);
                SCOPED_TRACE(testing::Message() << (t == &view ? "view, " : "") << "start " << s << ", "
                                                << where.c->name << " at byte " << where.p.data);
                EXPECT_EQ(got, want);
                EXPECT_EQ(actualChanged, expectedChanged);
                EXPECT_EQ(actual, expected);
                EXPECT_EQ(actualWriters, expectedWriters);
                EXPECT_EQ(actualMarks.changes, expectedMarks.changes);
            }
}

// Through a root: the task's change marks after a reset of the whole root
// are those of the one-by-one reset, and a second reset marks nothing.
TEST(TreeDefaults, RootResetMarksWhatChanged)
{
    Loaded l = loadText(fixtureText());
    ASSERT_TRUE(l.root) << l.result;
    Root& root = *l.root;
    const Tree& tree = *root.tree();
    ASSERT_EQ(root.registerTask(0, 1, 1, 0, 0), 0u);
    ASSERT_EQ(set(root, "InputChannel/Name", {3, 0}, OVariant("vox", 3)), 0x100u);
    ASSERT_EQ(set(root, "InputChannel/Solo", {6, 2}, OVariant(1u)), 0x100u);
    ASSERT_EQ(set(root, "InputChannel/PEQ/Bank/Detail/Q", {2, 0, 3, 0}, OVariant(-3)), 0x100u);
    ASSERT_EQ(set(root, "Extra/Free", {1, 1}, OVariant(9u)), 0x100u);
    ASSERT_EQ(set(root, "Extra/Full", {0, 0}, OVariant("ab", 2)), 0x100u);
    ASSERT_EQ(set(root, "Extra/Flags", {1, 10}, OVariant(0u)), 0x100u);
    uint32_t ids[5], idx[5], levels = 0;
    while (root.getNextChangedPrmById(ids, idx, &levels, true, 5, true, 1, nullptr, nullptr) == 0) {
    }

    std::vector<uint8_t> expected(root.dataMemory(), root.dataMemory() + tree.totals().dataSize);
    std::vector<uint8_t> writers(root.writerBytes(), root.writerBytes() + tree.totals().changeBits);
    MarkLog marks;
    Result changed = 0;
    const Result want =
        resetOneByOne(tree, expected.data(), writers.data(), &marks, 4, *tree.top(), ElementPosition{}, &changed);
    EXPECT_EQ(want, kErrAbsent);  // Extra/Free has no default: it keeps its value
    EXPECT_EQ(changed, kFlagChanged);
    EXPECT_EQ(root.setDefaultPrmsById(nullptr, 0, true, 4, {}), want);
    EXPECT_EQ(std::vector<uint8_t>(root.dataMemory(), root.dataMemory() + expected.size()), expected);
    EXPECT_EQ(std::vector<uint8_t>(root.writerBytes(), root.writerBytes() + writers.size()), writers);
    EXPECT_EQ(getInt(root, "Extra/Free", {1, 1}), 9);

    std::set<uint32_t> visited;
    while (root.getNextChangedPrmById(ids, idx, &levels, true, 5, true, 1, nullptr, nullptr) == 0) {
        ResolvedAddress a;
        ASSERT_EQ(resolveAddress(tree, ids, idx, levels, &a), 0u);
        visited.insert(a.position().changeBit + a.parameter->changeBitBase + a.parameterIndex);
    }
    for (uint32_t bit : visited)
        EXPECT_TRUE(marks.changes.count(bit)) << bit;
    EXPECT_EQ(visited.size(), 5u);  // all but Extra/Free
    EXPECT_EQ(root.setDefaultPrmsById(nullptr, 0, true, 4, {}), want);
    EXPECT_EQ(root.getNextChangedPrmById(ids, idx, &levels, true, 5, false, 1, nullptr, nullptr), kErrNoEntry);
}
