// Change queries: walking, clearing with the enclosing elements, banks.
#include "tree_test_support.h"

using namespace MMS;
using namespace mmstest;

TEST(TreeChanges, WalkVisitsEveryChangedElementOnceInLayoutOrder)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    ASSERT_EQ(root.registerTask(0, 1, 1, 0, 0), 0u);
    ASSERT_EQ(root.setAllChanged(1), 0u);
    uint32_t ids[5], idx[5], levels = 0;
    uint32_t previous = 0, visited = 0;
    bool start = true;
    while (root.getNextChangedPrmById(ids, idx, &levels, start, 5, true, 1, nullptr, nullptr) == 0) {
        start = false;
        ResolvedAddress a;
        ASSERT_EQ(resolveAddress(*root.tree(), ids, idx, levels, &a), 0u);
        uint32_t bit = a.position().changeBit + a.parameter->changeBitBase + a.parameterIndex;
        if (visited)
            EXPECT_GT(bit, previous);
        previous = bit;
        ++visited;
    }
    EXPECT_EQ(visited, root.tree()->totals().elementCount);
    EXPECT_EQ(root.getNextChangedPrmById(ids, idx, &levels, true, 5, true, 1, nullptr, nullptr), kErrNoEntry);
    // The walk cleared what it visited: a second walk finds nothing more.
    EXPECT_EQ(root.getNextChangedPrmById(ids, idx, &levels, true, 5, false, 1, nullptr, nullptr), kErrNoEntry);
}

TEST(TreeChanges, ClearingTheLastBitClearsTheEnclosingElements)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    ASSERT_EQ(root.registerTask(0, 1, 1, 0, 0), 0u);
    set(root, "InputChannel/PEQ/Bank/Freq", {2, 0, 3}, OVariant(100));
    set(root, "InputChannel/PEQ/Bank/Type", {2, 0, 3}, OVariant(1));
    set(root, "Scene", {}, OVariant(4));
    auto bank = ids(root, "InputChannel/PEQ/Bank");
    auto channel = ids(root, "InputChannel");
    uint32_t bankIdx[3] = {2, 0, 3}, chIdx[1] = {2};
    auto isSet = [&](const std::vector<uint32_t>& i, const uint32_t* idx) {
        uint8_t c = 0;
        EXPECT_EQ(root.isChangedById(&c, i.data(), idx, static_cast<uint32_t>(i.size()), false, 1), 0u);
        return c;
    };
    EXPECT_EQ(isSet(bank, bankIdx), 1);
    uint32_t freqIdx[4] = {2, 0, 3, 0};
    auto freq = ids(root, "InputChannel/PEQ/Bank/Freq");
    auto type = ids(root, "InputChannel/PEQ/Bank/Type");
    OVariant v;
    ASSERT_EQ(root.getPrmById(&v, nullptr, freq.data(), freqIdx, 4, true, 1), 0u);
    EXPECT_EQ(isSet(bank, bankIdx), 1);  // Type is still pending there
    ASSERT_EQ(root.getPrmById(&v, nullptr, type.data(), freqIdx, 4, true, 1), 0u);
    EXPECT_EQ(isSet(bank, bankIdx), 0);
    EXPECT_EQ(isSet(channel, chIdx), 0);
    const uint8_t* bitmap = root.getTaskChangeBitmap(1);
    EXPECT_TRUE(bitmap[0] & 0x80);  // the top stays marked: Scene is pending
    uint32_t none[1] = {};
    uint8_t c = 0;
    auto scene = ids(root, "Scene");
    ASSERT_EQ(root.isChangedById(&c, scene.data(), none, 1, true, 1), 0u);
    EXPECT_EQ(c, 1);
    EXPECT_FALSE(bitmap[0] & 0x80);
    // findChangedPrm starts at the given indices.
    set(root, "InputChannel/Gain", {1}, OVariant(5));
    set(root, "InputChannel/Gain", {6}, OVariant(5));
    auto gain = ids(root, "InputChannel/Gain");
    uint32_t from[2] = {2, 0};
    ASSERT_EQ(root.findChangedPrmById(gain.data(), from, 2, false, 1, &v, nullptr), 0u);
    EXPECT_EQ(from[0], 6u);
    EXPECT_EQ(v.getInteger(), 5u);
    // An unregistered task has no bitmap.
    EXPECT_EQ(root.isChangedById(&c, scene.data(), none, 1, false, 99), kErrArgument);
}

TEST(TreeChanges, BanksRotateIndependently)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    ASSERT_EQ(root.registerTask(0, 1, 2, 0, 0), 0u);
    ASSERT_EQ(root.selectTaskWriteBitmap(1, 1), 0u);
    set(root, "Scene", {}, OVariant(4));
    auto scene = ids(root, "Scene");
    uint32_t none[1] = {};
    uint8_t c = 9;
    ASSERT_EQ(root.isChangedById(&c, scene.data(), none, 1, false, 1), 0u);
    EXPECT_EQ(c, 0);  // written to bank 1, read from bank 0
    ASSERT_EQ(root.selectTaskReadBitmap(1, 1), 0u);
    ASSERT_EQ(root.isChangedById(&c, scene.data(), none, 1, false, 1), 0u);
    EXPECT_EQ(c, 1);
}
