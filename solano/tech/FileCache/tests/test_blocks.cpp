// Block kinds: tag and sub-name fields, part handling, validity, the top
// block's info record and the null block.
#include <gtest/gtest.h>

#include <cstring>

#include "MBDF.h"
#include "TestSupport.h"

using namespace FILECACHE;
using namespace fctest;

TEST(Blocks, TopBlockTagFillsItsFieldAndRunsIntoTheSubName)
{
    MBDFTopBlock top;
    const uint8_t id[3] = {1, 2, 3};
    ASSERT_EQ(top.setup("ProjectFileX", "A product name longer than 16", 0x5203010A, id, 3), kOk);
    EXPECT_EQ(top.getTag(), "#ORBALT MBDF");
    EXPECT_EQ(top.getSubName(), "ProjectFileX");
    EXPECT_EQ(top.getProductName(), "A product name l");
    const uint8_t expectedId[16] = {1, 2, 3};
    EXPECT_EQ(std::memcmp(top.getUniqueId(), expectedId, 16), 0);

    // Thirteen characters keep twelve, with no terminator.
    ASSERT_EQ(top.setSubName("ThirteenChars"), kOk);
    EXPECT_EQ(top.getSubName(), "ThirteenChar");

    // Read as a plain block the name area has no zero between tag and type.
    MBDFAbstractBlock plain;
    const Bytes raw = topBlock("Scene");
    uint64_t used = 0;
    ASSERT_EQ(plain.parse(raw.data(), raw.size(), &used), kOk);
    EXPECT_EQ(used, 72u);
    EXPECT_EQ(plain.getTag(), "#ORBALT MBDFScene");

    // An id is required and holds at most 16 bytes.
    EXPECT_EQ(top.setup("Scene", "Halden", 1, nullptr, 0), kBadArgument);
    EXPECT_EQ(top.setup("Scene", "Halden", 1, id, 17), kBadArgument);
}

TEST(Blocks, ValidityByKind)
{
    auto parsed = [](MBDFAbstractBlock& block, const Bytes& raw) {
        uint64_t used = 0;
        EXPECT_EQ(block.parse(raw.data(), raw.size(), &used), kOk);
        return block.isValid();
    };
    MBDFTopBlock top;
    Bytes info35 = topInfo("Halden", 1, 0);
    info35.resize(35);
    EXPECT_FALSE(parsed(top, rawBlock("#ORBALT MBDFScene", info35, {})));
    Bytes info40 = topInfo("Halden", 1, 0);
    info40.resize(40);
    EXPECT_TRUE(parsed(top, rawBlock("#ORBALT MBDFScene", info40, {})));
    EXPECT_FALSE(parsed(top, rawBlock("#ORBALT MBDX", topInfo("Halden", 1, 0), {})));

    MBDFEndBlock end;
    EXPECT_TRUE(parsed(end, endBlock()));
    EXPECT_FALSE(parsed(end, rawBlock("#END", {}, text("x"))));
    EXPECT_FALSE(parsed(end, rawBlock("#ENDX", {}, {})));
    EXPECT_FALSE(end.isNull());

    MBDFNullBlock& null = MBDFNullBlock::instance();
    uint64_t used = 99;
    EXPECT_EQ(null.parse(endBlock().data(), 36, &used), kOk);
    EXPECT_EQ(used, 0u);
    EXPECT_FALSE(null.isValid());
    EXPECT_TRUE(null.isNull());
}

TEST(Blocks, PartsNeedATagAndArePaddedWithZeros)
{
    MBDFAbstractBlock block;
    EXPECT_EQ(block.setInfo("abc", 3), kBadBlock);
    EXPECT_EQ(block.getInfoLength(), 0u);
    ASSERT_EQ(block.setTag("T"), kOk);
    ASSERT_EQ(block.setInfo("abcde", 5), kOk);
    EXPECT_EQ(block.getInfoSize(false), 5u);
    EXPECT_EQ(block.getInfoSize(true), 8u);
    EXPECT_EQ(std::memcmp(block.getInfo(), "abcde\0\0\0", 8), 0);
    EXPECT_EQ(block.getBlockSize(), 44u);
    ASSERT_EQ(block.setInfo(nullptr, 0), kOk);
    EXPECT_EQ(block.getInfo(), nullptr);
    EXPECT_EQ(block.getBlockSize(), 36u);

    // A shallow copy shares the parts; both blocks stay sound once one of
    // them is cleared or destroyed.
    ASSERT_EQ(block.setData("payload", 7), kOk);
    auto copy = std::make_unique<MBDFAbstractBlock>();
    ASSERT_EQ(copy->copy(block, false), kOk);
    EXPECT_EQ(copy->getData(), block.getData());
    block.clear();
    EXPECT_EQ(std::memcmp(copy->getData(), "payload", 7), 0);
    MBDFAbstractBlock deep;
    ASSERT_EQ(deep.copy(*copy, true), kOk);
    EXPECT_NE(deep.getData(), copy->getData());
    copy.reset();
    EXPECT_EQ(std::memcmp(deep.getData(), "payload", 7), 0);
    EXPECT_TRUE(deep.isDataLoaded());
    deep.releaseData();
    EXPECT_FALSE(deep.isDataLoaded());
    EXPECT_EQ(deep.getDataLength(), 7u);
}

TEST(Blocks, ParseRefusesPartsBeyondTheImage)
{
    MBDFAbstractBlock block;
    const Bytes raw = rawBlock("T", text("12345"), text("abc"));
    uint64_t used = 0;
    EXPECT_EQ(block.parse(raw.data(), raw.size() - 1, &used), kCorrupt);
    EXPECT_EQ(block.getHeader()[0], 0);
    EXPECT_EQ(block.parse(raw.data(), 35, &used), kCorrupt);
    EXPECT_EQ(block.parse(nullptr, 0, &used), kBadArgument);
    EXPECT_EQ(block.parse(raw.data(), raw.size(), &used), kOk);
    EXPECT_EQ(used, raw.size());
}
