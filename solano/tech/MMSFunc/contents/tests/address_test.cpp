// Memory addresses over a small mixing tree: binding by path and by ids,
// index rules, wildcard walks in index order, children and copies.
#include <gtest/gtest.h>

#include <functional>

#include "address/MMSAddress.h"
#include "support.h"

using contents_test::getInt;
using contents_test::put;
using MMSFUNC::MMSAddress;

namespace {

using contents_test::kFailed;

TEST(MMSAddress, UnboundAddressFailsEveryReadAndReportsNeutralCache)
{
    MMSAddress a;
    OVariant v;
    uint32_t type = 7;
    int32_t scaling = 0, kind = 9;
    EXPECT_EQ(a.getValue(&v), kFailed);
    EXPECT_EQ(a.getMin(&v), kFailed);
    EXPECT_EQ(a.getType(&type), kFailed);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(a.getNominal(&v), kFailed);
    EXPECT_EQ(a.getStep(&v), kFailed);
    EXPECT_EQ(a.getScaling(&scaling), kFailed);
    EXPECT_EQ(scaling, 1);
    EXPECT_EQ(a.getKind(&kind), kFailed);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(a.getChildCount(), 0u);
    for (uint32_t level = 0; level < 5; ++level) {
        EXPECT_EQ(a.getIndex(level), 0);
        EXPECT_EQ(a.getArraySize(level), 0u);
    }
}

TEST(MMSAddress, BoundByPathAndByIdsReadAndWriteTheSameElement)
{
    auto field = contents_test::smallMixing();
    MMSAddress byPath(field.get(), nullptr, "InputChannel/Fader/Level");
    ASSERT_TRUE(byPath.isBound());
    EXPECT_EQ(byPath.levelCount(), 3u);
    EXPECT_EQ(byPath.getArraySize(0), 72u);
    int32_t scaling = 0, kind = 0;
    EXPECT_EQ(byPath.getScaling(&scaling), 0u);
    EXPECT_EQ(scaling, 100);
    EXPECT_EQ(byPath.getKind(&kind), 0u);
    EXPECT_EQ(kind, 2);

    MMSAddress byIds(field.get(), nullptr, byPath.nodeIds(), byPath.levelCount());
    ASSERT_TRUE(byIds.isBound());
    ASSERT_EQ(byPath.setIndex(0, 5), 0u);
    ASSERT_EQ(byIds.setIndex(0, 5), 0u);
    EXPECT_EQ(byPath.setValue(OVariant(int32_t(-1250))), 0u);
    OVariant read;
    EXPECT_EQ(byIds.getValue(&read), 0u);
    EXPECT_EQ(int32_t(read.getInteger()), -1250);
    EXPECT_EQ(getInt(*field, "InputChannel/Fader/Level", {5, 0, 0}), -1250);
    // The default is read per element from the field, never cached.
    OVariant def;
    EXPECT_EQ(byIds.getDefault(&def), 0u);
    EXPECT_EQ(int32_t(def.getInteger()), -32768);

    char text[64] = {};
    EXPECT_EQ(byIds.getAddressString(text, sizeof text), 0u);
    EXPECT_STREQ(text, "InputChannel/Fader/Level");
    EXPECT_EQ(byIds.getAddressStringLength(), uint32_t(std::strlen(text) + 1));

    MMSAddress unknown;
    EXPECT_EQ(unknown.setAddress(field.get(), nullptr, "InputChannel/Nothing"), kFailed);
    EXPECT_FALSE(unknown.isBound());
    EXPECT_EQ(unknown.field(), field.get());
    EXPECT_EQ(unknown.setAddress(nullptr, nullptr, "InputChannel"), kFailed);
    EXPECT_EQ(unknown.field(), field.get());
}

TEST(MMSAddress, IndicesAreCheckedAgainstTheLevelSizes)
{
    auto field = contents_test::smallMixing();
    MMSAddress a(field.get(), nullptr, "InputChannel/PEQ/Bank/Band/Gain");
    ASSERT_EQ(a.levelCount(), 5u);
    EXPECT_EQ(a.setIndex(0, 72), kFailed);
    EXPECT_EQ(a.setIndex(0, 71), 0u);
    EXPECT_EQ(a.setIndex(0, -1), 0u);
    EXPECT_TRUE(a.isIndexWildcard(0));
    EXPECT_EQ(a.setIndex(3, 3), kFailed);
    EXPECT_EQ(a.getIndex(3), 0);

    const int32_t two[] = {7, 0};
    EXPECT_EQ(a.setIndices(two, 2), 0u);
    EXPECT_EQ(a.getIndex(0), 7);
    for (uint32_t level = 2; level < 5; ++level)
        EXPECT_EQ(a.getIndex(level), 0);
    a.setIndex(2, 1);
    EXPECT_EQ(a.setIndices(static_cast<const int32_t*>(nullptr), 0), 0u);
    EXPECT_EQ(a.getIndex(0), 0);
    EXPECT_EQ(a.getIndex(2), 0);
    const int32_t bad[] = {1, 0, 1, 9, 0};
    EXPECT_EQ(a.setIndices(bad, 5), kFailed);
    EXPECT_EQ(a.getIndex(2), 1);
    EXPECT_EQ(a.getIndex(3), 0);

    // Size 1 and size 0 both give 0 as the largest index.
    EXPECT_EQ(a.getMaxIndex(1), 0u);
    EXPECT_EQ(a.getMaxIndex(6), 0u);
    EXPECT_EQ(a.getMaxIndex(0), 71u);
}

TEST(MMSAddress, WildcardWalksVisitElementsInIndexOrder)
{
    auto field = contents_test::smallMixing();
    for (uint32_t ch = 0; ch < 72; ++ch)
        put(*field, "InputChannel/Fader/Level", {ch, 0, 0}, OVariant(int32_t(ch * 10)));
    MMSAddress fader(field.get(), nullptr, "InputChannel/Fader/Level");
    fader.setIndexWildcard(0);
    std::vector<OVariant> values;
    EXPECT_EQ(fader.getValues(MMSAddress::kValue, &values), 0u);
    ASSERT_EQ(values.size(), 72u);
    for (uint32_t ch = 0; ch < 72; ++ch)
        EXPECT_EQ(int32_t(values[ch].getInteger()), int32_t(ch * 10));
    EXPECT_EQ(fader.getValue(&values[0]), kFailed);

    MMSAddress gain(field.get(), nullptr, "InputChannel/PEQ/Bank/Band/Gain");
    gain.setIndices(4, 0, 0, 0, 0);
    gain.setIndexWildcard(2);
    gain.setIndexWildcard(3);
    std::vector<OVariant> order;
    for (int32_t b = 0; b < 6; ++b)
        order.emplace_back(int32_t(b * 10));
    EXPECT_EQ(gain.setValues(order), 0u);
    const uint32_t expected[][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(getInt(*field, "InputChannel/PEQ/Bank/Band/Gain", {4, 0, expected[k][0], expected[k][1], 0}), k * 10);

    // A shorter list writes the first elements and leaves the rest alone.
    MMSAddress e(field.get(), nullptr, "A/B/C/D/E");
    e.setIndexWildcard(4);
    put(*field, "A/B/C/D/E", {0, 0, 0, 0, 3}, OVariant(uint32_t(9)));
    put(*field, "A/B/C/D/E", {0, 0, 0, 0, 2}, OVariant(uint32_t(9)));
    EXPECT_EQ(e.setValues({OVariant(uint32_t(1)), OVariant(uint32_t(2))}), 0u);
    EXPECT_EQ(getInt(*field, "A/B/C/D/E", {0, 0, 0, 0, 1}), 2);
    EXPECT_EQ(getInt(*field, "A/B/C/D/E", {0, 0, 0, 0, 2}), 9);
    EXPECT_EQ(getInt(*field, "A/B/C/D/E", {0, 0, 0, 0, 3}), 9);
}

TEST(MMSAddress, ChildrenExtendByOneLevelUpToFive)
{
    auto field = contents_test::smallMixing();
    MMSAddress channel(field.get(), nullptr, "InputChannel");
    const uint32_t children = channel.getChildCount();
    EXPECT_EQ(children, 3u);
    EXPECT_FALSE(channel.getChild(children).isBound());
    MMSAddress d(field.get(), nullptr, "A/B/C/D");
    MMSAddress e = d.getChild(0);
    ASSERT_TRUE(e.isBound());
    EXPECT_EQ(e.levelCount(), 5u);
    EXPECT_EQ(e.getArraySize(4), 4u);
    EXPECT_FALSE(e.getChild(0).isBound());

    // A copy keeps its own cache; destroying it leaves the source alone.
    auto copy = std::make_unique<MMSAddress>(e);
    uint32_t type = 0;
    EXPECT_EQ(copy->getType(&type), 0u);
    EXPECT_EQ(type, 257u);
    copy.reset();
    EXPECT_TRUE(e.isBound());
    EXPECT_EQ(e.getArraySize(4), 4u);
}

// A step whose field lock is refused fails and touches nothing, and gives
// back what it took of the lock.
TEST(MMSAddress, ARefusedFieldLockFailsTheStepAndTouchesNothing)
{
    using Lock = contents_test::RefusingMutex;
    Lock mutex;
    auto field = contents_test::loadField(CONTENTS_TEST_DATA, "mixing-small.xml", "Mixing", &mutex);
    MMSAddress address(field.get(), nullptr, "InputChannel/Fader/Level");
    ASSERT_TRUE(address.isBound());
    ASSERT_EQ(address.setIndex(0, 4), 0u);
    ASSERT_EQ(address.setValue(OVariant(int32_t(-300))), 0u);
    std::vector<OVariant> read;
    const struct {
        const char* step;
        Lock::Kind refused;
        std::function<uint32_t()> run;
    } cases[] = {
        {"write", Lock::kWrite, [&] { return address.setValue(OVariant(int32_t(-900))); }},
        {"write", Lock::kAccess, [&] { return address.setValue(OVariant(int32_t(-900))); }},
        {"read", Lock::kRead, [&] { return address.getValues(MMSAddress::kValue, &read); }},
        {"refresh", Lock::kAccess, [&] { return address.refresh(); }},
    };
    for (const auto& c : cases) {
        mutex.refuseNext(c.refused);
        EXPECT_EQ(c.run(), kFailed) << c.step << " " << c.refused;
        EXPECT_EQ(mutex.held(), 0) << c.step << " " << c.refused;
    }
    EXPECT_EQ(getInt(*field, "InputChannel/Fader/Level", {4, 0, 0}), -300);
    EXPECT_TRUE(read.empty());
    // Given the lock, the same steps go through.
    EXPECT_EQ(address.refresh(), 0u);
    EXPECT_EQ(address.getValues(MMSAddress::kValue, &read), 0u);
    EXPECT_EQ(read.size(), 1u);
}

} // namespace
