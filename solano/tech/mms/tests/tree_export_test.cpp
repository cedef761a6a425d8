// Export data: layout of the bytes, byte orders, round trips, imports at
// another element and into another layout, masks, and damaged data.
#include <algorithm>
#include <cstring>

#include "ExportData.h"
#include "SharedMemWrapper.h"
#include "tree_test_support.h"

using namespace MMS;
using namespace mmstest;

namespace {

uint32_t le32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

Result importAll(Root& root, std::vector<uint8_t>& data, const uint8_t* mask = nullptr, uint32_t maskLength = 0)
{
    return root.importDataById(data.data(), static_cast<uint32_t>(data.size()), mask, maskLength, nullptr, nullptr, 0,
                               7, 0, {}, nullptr);
}

const char* kDebugInfo = R"(<function name="Unit" stringsize="0"><collections>
  <collection name="DebugInfo">
    <parameter name="Count" type="uint32_t"><default>0x01020304</default></parameter>
    <parameter name="Flags" type="uint32_t"><default>5</default></parameter>
  </collection></collections></function>)";

} // namespace

TEST(TreeExport, WholeTreeBytesInBothOrders)
{
    Loaded l = loadText(kDebugInfo, "Unit");
    ASSERT_TRUE(l.root);
    std::vector<uint8_t> lit = exportAll(*l.root);
    ASSERT_EQ(lit.size(), 256u);
    EXPECT_EQ(std::memcmp(lit.data(), "MMS\x58LIT", 8), 0);
    EXPECT_EQ(le32(&lit[80]), 160u);
    EXPECT_EQ(le32(&lit[84]), 8u);
    EXPECT_EQ(std::memcmp(&lit[88], "COL", 3), 0);
    EXPECT_EQ(le32(&lit[88 + 44]), 1u);
    EXPECT_EQ(std::memcmp(&lit[88 + 48 + 48], "PR", 2), 0);
    EXPECT_EQ(le32(&lit[248]), 0x01020304u);
    char digest[36];
    ASSERT_EQ(l.root->getLayoutDigest(digest), 0u);
    EXPECT_EQ(std::memcmp(&lit[44], digest, 36), 0);
    EXPECT_EQ(l.root->isSameLayout(lit.data(), 256), 1u);

    std::vector<uint8_t> big = exportAll(*l.root, kOrderBig);
    ASSERT_EQ(big.size(), 256u);
    EXPECT_EQ(std::memcmp(&big[4], "BIG", 4), 0);
    EXPECT_EQ(big[80 + 3], 160);  // lengths reversed
    EXPECT_EQ(big[88 + 44 + 3], 1);
    EXPECT_EQ(big[248], 0x01);
    EXPECT_EQ(big[255], 0x05);
    EXPECT_NE(std::memcmp(&big[44], digest, 32), 0);
    EXPECT_EQ(l.root->isSameLayout(big.data(), 256), 0u);

    // A copying import leaves the caller's buffer alone; the plain one
    // converts it to host order in place.
    std::vector<uint8_t> before = big;
    auto count = ids(*l.root, "DebugInfo/Count");
    uint32_t idx[2] = {};
    ASSERT_EQ(set(*l.root, "DebugInfo/Count", {0}, OVariant(9u)), 0x100u);
    EXPECT_EQ(l.root->importDataCopyById(big.data(), 256, nullptr, 0, nullptr, nullptr, 0, 7, 0, {}, nullptr), 0x100u);
    EXPECT_EQ(big, before);
    EXPECT_EQ(getInt(*l.root, "DebugInfo/Count", {0}), 0x01020304);
    (void)count;
    (void)idx;
    EXPECT_EQ(importAll(*l.root, big), 0u);  // nothing changed
    // Converted in place: host marker, lengths, records and values; the
    // stored digest stays the one the writer computed.
    EXPECT_EQ(std::memcmp(big.data(), lit.data(), 44), 0);
    EXPECT_EQ(std::memcmp(big.data() + 80, lit.data() + 80, 256 - 80), 0);
}

// The header's digest is the digest of the records the export carries,
// whichever way the writer came by it: whole roots (a subtree root too),
// elements with and without their path, both byte orders.
TEST(TreeExport, HeaderDigestIsTheDigestOfTheExportedRecords)
{
    Loaded l = loadFixture("mixing.xml");
    Loaded small = loadText(kDebugInfo, "Unit");
    ASSERT_TRUE(l.root && small.root);
    Root& root = *l.root;
    set(root, "InputChannel/Level", {3}, OVariant(-100));
    RootMemoryInfo info;
    auto bank = ids(root, "InputChannel/PEQ/Bank");
    ASSERT_EQ(root.getMemoryInfoById(&info, bank.data(), 3), 0u);
    ASSERT_EQ(l.list->addRootSharing("Band", info), 0u);
    Root& band = *l.list->find("Band");
    ASSERT_EQ(band.endDefinition(true), 0u);

    auto expectOwnDigest = [](const std::vector<uint8_t>& data, const char* what) {
        ASSERT_GE(data.size(), 88u) << what;
        const bool big = std::memcmp(&data[4], "BIG", 3) == 0;
        const uint32_t tagLength = big ? uint32_t(data[80]) << 24 | uint32_t(data[81]) << 16 |
                                             uint32_t(data[82]) << 8 | data[83]
                                       : le32(&data[80]);
        ASSERT_LE(88u + tagLength, data.size()) << what;
        char digest[36] = {};
        mms_digestHex(digest, data.data() + 88, tagLength);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[44]), 32), std::string(digest, 32)) << what;
    };
    expectOwnDigest(exportAll(root), "whole root");
    expectOwnDigest(exportAll(root, kOrderBig), "whole root, big");
    expectOwnDigest(exportAll(*small.root), "small root");
    expectOwnDigest(exportAll(band), "subtree root");
    expectOwnDigest(exportAll(band, kOrderBig), "subtree root, big");

    auto channel = ids(root, "InputChannel");
    uint32_t three[1] = {3}, all[1] = {0xFFFFFFFFu}, zero[1] = {0};
    for (bool withPath : {true, false}) {
        for (const uint32_t* to : {static_cast<const uint32_t*>(three), static_cast<const uint32_t*>(all)}) {
            const uint32_t* from = to == three ? three : zero;
            uint32_t size = 0;
            ASSERT_EQ(root.getExportDataSizeOfElementsFast(&size, channel.data(), from, to, 1, withPath), 0u);
            std::vector<uint8_t> data(size);
            uint32_t written = 0;
            ASSERT_EQ(root.exportElementsFast(data.data(), size, &written, channel.data(), from, to, 1, withPath,
                                              false, false, kOrderHost, 0, nullptr, 0),
                      0u);
            expectOwnDigest(data, withPath ? "channels with path" : "channels");
        }
    }
    // And the whole root's export still matches its own layout.
    std::vector<uint8_t> whole = exportAll(root);
    EXPECT_EQ(root.isSameLayout(whole.data(), uint32_t(whole.size())), 1u);
    std::vector<uint8_t> part = exportAll(band);
    EXPECT_EQ(band.isSameLayout(part.data(), uint32_t(part.size())), 1u);
}

TEST(TreeExport, StringWithoutMaximumTakesNoBytesAndStillImports)
{
    // A string parameter without a maximum has element size 0: its "PR"
    // record says class 0, size 0, which is not a bit, so the bit after it
    // starts a fresh byte.
    const char* xml = R"(<function name="Unit" stringsize="16"><collections>
      <collection name="Strip" arraysize="2">
        <parameter name="On" type="bit"><default>0</default></parameter>
        <parameter name="Label" type="string"/>
        <parameter name="Mute" type="bit"><default>0</default></parameter>
        <parameter name="Level" type="uint16_t"><default>300</default></parameter>
      </collection></collections></function>)";
    Loaded a = loadText(xml, "Unit");
    ASSERT_TRUE(a.root);
    EXPECT_EQ(a.root->dataSize(), 2u * 4u);
    set(*a.root, "Strip/Mute", {1}, OVariant(1u));
    set(*a.root, "Strip/Level", {1}, OVariant(500u));
    for (uint32_t order : {kOrderHost, kOrderBig}) {
        Loaded b = loadText(xml, "Unit");
        ASSERT_TRUE(b.root);
        std::vector<uint8_t> data = exportAll(*a.root, order);
        EXPECT_EQ(importAll(*b.root, data), 0x100u) << order;
        EXPECT_EQ(dataOf(*b.root), dataOf(*a.root)) << order;
        EXPECT_EQ(getInt(*b.root, "Strip/Mute", {1}), 1) << order;
        EXPECT_EQ(getInt(*b.root, "Strip/On", {1}), 0) << order;
    }
}

TEST(TreeExport, RoundTripIsByteExact)
{
    Loaded a = loadFixture("mixing.xml");
    Loaded b = loadFixture("mixing.xml");
    ASSERT_TRUE(a.root && b.root);
    set(*a.root, "InputChannel/Name", {3}, OVariant("Vox", 10));
    set(*a.root, "InputChannel/Solo", {5, 2}, OVariant(1u));
    set(*a.root, "InputChannel/PEQ/Bank/Detail/Q", {7, 0, 3, 0}, OVariant(-3));
    set(*a.root, "Master/Level", {0}, OVariant(-6.5f));
    std::vector<uint8_t> first = exportAll(*a.root);
    std::vector<uint8_t> copy = first;
    EXPECT_EQ(importAll(*b.root, copy), 0x100u);
    EXPECT_EQ(dataOf(*a.root), dataOf(*b.root));
    EXPECT_EQ(exportAll(*b.root), first);
    // Through the other byte order: every 2- and 4-byte value swaps back.
    Loaded c = loadFixture("mixing.xml");
    std::vector<uint8_t> big = exportAll(*a.root, kOrderBig);
    EXPECT_NE(std::vector<uint8_t>(big.begin() + 88, big.end()), std::vector<uint8_t>(first.begin() + 88, first.end()));
    EXPECT_EQ(c.root->importDataCopyById(big.data(), static_cast<uint32_t>(big.size()), nullptr, 0, nullptr, nullptr,
                                         0, 7, 0, {}, nullptr),
              0x100u);
    EXPECT_EQ(dataOf(*c.root), dataOf(*a.root));
    // Importing the same data again changes nothing and marks nothing.
    ASSERT_EQ(b.root->registerTask(0, 2, 1, 0, 0), 0u);
    copy = first;
    EXPECT_EQ(importAll(*b.root, copy), 0u);
    uint8_t pending = 0;
    EXPECT_EQ(b.root->hasPendingChanges(&pending, 2), 0u);
    EXPECT_EQ(pending, 0);
}

TEST(TreeExport, ElementWithPathLandsAtAnotherElement)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    set(root, "InputChannel/Level", {3}, OVariant(-100));
    set(root, "InputChannel/PEQ/Bank/Freq", {3, 0, 1}, OVariant(440));
    auto channel = ids(root, "InputChannel");
    uint32_t three[1] = {3}, five[1] = {5};
    uint32_t size = 0;
    ASSERT_EQ(root.getExportDataSizeOfElementsFast(&size, channel.data(), three, three, 1, true), 0u);
    uint32_t stride = 0;
    root.getNodeInfoById(channel.data(), 1, nullptr, nullptr, &stride, nullptr, nullptr);
    EXPECT_EQ(size, 88 + 48 + root.tree()->top()->collections[0]->tagBytes + stride);
    std::vector<uint8_t> data(size);
    uint32_t written = 0;
    ASSERT_EQ(root.exportElementsFast(data.data(), size, &written, channel.data(), three, three, 1, true, false, false,
                                      kOrderHost, 0, nullptr, 0),
              0u);
    ASSERT_EQ(written, size);
    ASSERT_EQ(root.registerTask(0, 2, 1, 0, 0), 0u);
    EXPECT_EQ(root.importDataById(data.data(), size, nullptr, 0, channel.data(), five, 1, 7, 0, {}, nullptr), 0x100u);
    EXPECT_EQ(getInt(root, "InputChannel/Level", {5}), -100);
    EXPECT_EQ(getInt(root, "InputChannel/PEQ/Bank/Freq", {5, 0, 1}), 440);
    EXPECT_EQ(getInt(root, "InputChannel/Level", {4}), -9600);
    // Only the changed parameters carry change bits.
    uint32_t ids4[5], idx4[5], levels = 0;
    std::vector<std::string> changed;
    bool start = true;
    while (root.getNextChangedPrmById(ids4, idx4, &levels, start, 5, true, 2, nullptr, nullptr) == 0) {
        start = false;
        char text[128];
        root.getPathText(ids4, levels, text, sizeof text, false);
        changed.push_back(text + std::string("@") + std::to_string(idx4[0]));
    }
    std::vector<std::string> want = {"InputChannel/Level@5", "InputChannel/PEQ/Bank/Freq@5"};
    EXPECT_EQ(changed, want);
    // A range of elements with its path: each lands one after another.
    uint32_t from[1] = {2}, to[1] = {3};
    set(root, "InputChannel/Trim", {2}, OVariant(12));
    set(root, "InputChannel/Trim", {3}, OVariant(13));
    ASSERT_EQ(root.getExportDataSizeOfElementsFast(&size, channel.data(), from, to, 1, true), 0u);
    std::vector<uint8_t> range(size);
    ASSERT_EQ(root.exportElementsFast(range.data(), size, &written, channel.data(), from, to, 1, true, false, false,
                                      kOrderBig, 0, nullptr, 0),
              0u);
    uint32_t six[1] = {6};
    EXPECT_EQ(root.importDataCopyById(range.data(), size, nullptr, 0, channel.data(), six, 1, 7, 0, {}, nullptr), 0x100u);
    EXPECT_EQ(getInt(root, "InputChannel/Trim", {6}), 12);
    EXPECT_EQ(getInt(root, "InputChannel/Trim", {7}), 13);
    // Three levels deep: a band of one channel into a band of another.
    auto bank = ids(root, "InputChannel/PEQ/Bank");
    uint32_t band[3] = {3, 0, 1}, other[3] = {0, 0, 3};
    ASSERT_EQ(root.getExportDataSizeOfElementsFast(&size, bank.data(), band, band, 3, true), 0u);
    std::vector<uint8_t> deep(size);
    ASSERT_EQ(root.exportElementsFast(deep.data(), size, &written, bank.data(), band, band, 3, true, false, false,
                                      kOrderHost, 0, nullptr, 0),
              0u);
    EXPECT_EQ(root.importDataById(deep.data(), size, nullptr, 0, bank.data(), other, 3, 7, 0, {}, nullptr), 0x100u);
    EXPECT_EQ(getInt(root, "InputChannel/PEQ/Bank/Freq", {0, 0, 3}), 440);
    EXPECT_EQ(getInt(root, "InputChannel/PEQ/Bank/Freq", {0, 0, 2}), 1000);
    // Imported collection elements are found in layout order, descending
    // through the enclosing elements marked for search.
    uint32_t cids[5], cidx[5], clevels = 0;
    ASSERT_EQ(root.getNextChangedCollectionById(cids, cidx, &clevels, true, 5, false, 2), 0u);
    EXPECT_EQ(clevels, 3u);
    EXPECT_EQ(cidx[0], 0u);
    EXPECT_EQ(cidx[2], 3u);
    ASSERT_EQ(root.getNextChangedCollectionById(cids, cidx, &clevels, false, 5, false, 2), 0u);
    EXPECT_EQ(clevels, 1u);
    EXPECT_EQ(cidx[0], 5u);
}

TEST(TreeExport, NameMatchedImportIntoAnotherLayout)
{
    Loaded a = loadFixture("mixing.xml");
    Loaded b = loadFixture("mixing-v2.xml");
    ASSERT_TRUE(a.root && b.root);
    set(*a.root, "Scene", {}, OVariant(12));
    set(*a.root, "InputChannel/Level", {1}, OVariant(-300));
    set(*a.root, "InputChannel/Trim", {1}, OVariant(-90));  // int8 -> int16 of range -50..50
    set(*a.root, "InputChannel/Trim", {2}, OVariant(20));
    set(*a.root, "InputChannel/Name", {1}, OVariant("Kick", 10));
    set(*a.root, "InputChannel/Phase", {1}, OVariant(3));  // gone from the new layout
    set(*a.root, "InputChannel/Solo", {1, 1}, OVariant(1u));
    set(*a.root, "InputChannel/PEQ/Bank/Detail/Q", {6, 0, 2, 0}, OVariant(-8));
    set(*a.root, "Master/Level", {0}, OVariant(-12.0f));
    std::vector<uint8_t> data = exportAll(*a.root);
    EXPECT_EQ(b.root->isSameLayout(data.data(), static_cast<uint32_t>(data.size())), 0u);
    std::vector<uint8_t> before = dataOf(*b.root);
    EXPECT_EQ(importAll(*b.root, data), 0x100u);
    EXPECT_EQ(getInt(*b.root, "Scene"), 12);
    EXPECT_EQ(getInt(*b.root, "InputChannel/Level", {1}), -300);
    EXPECT_EQ(getInt(*b.root, "InputChannel/Trim", {1}), -50);
    EXPECT_EQ(getInt(*b.root, "InputChannel/Trim", {2}), 20);
    EXPECT_STREQ(get(*b.root, "InputChannel/Name", {1}).getString(), "Kick");
    EXPECT_EQ(getInt(*b.root, "InputChannel/Solo", {1, 1}), 1);
    EXPECT_EQ(getInt(*b.root, "InputChannel/Mute", {1}), 0);
    EXPECT_EQ(getInt(*b.root, "InputChannel/PEQ/Bank/Detail/Q", {6, 0, 2, 0}), -8);
    EXPECT_FLOAT_EQ(get(*b.root, "Master/Level", {0}).getFloat(), -12.0f);
    EXPECT_EQ(getInt(*b.root, "Dynamics/Threshold", {1}), 0);
}

TEST(TreeExport, MaskProtectsElements)
{
    Loaded a = loadFixture("mixing.xml");
    Loaded b = loadFixture("mixing.xml");
    ASSERT_TRUE(a.root && b.root);
    set(*a.root, "InputChannel/Level", {0}, OVariant(1));
    set(*a.root, "InputChannel/Level", {1}, OVariant(2));
    std::vector<uint8_t> data = exportAll(*a.root);
    // A mask of the root's own layout: channel 1's level protected.
    Loaded m = loadFixture("mixing.xml");
    auto level = ids(*m.root, "InputChannel/Level");
    uint32_t zero[2] = {};
    std::vector<uint8_t> mask = exportAll(*m.root);
    std::memset(mask.data() + 88 + m.root->tree()->tagData().size(), 0, m.root->dataSize());
    ResolvedAddress at;
    uint32_t one[2] = {1, 0};
    ASSERT_EQ(resolveAddress(*m.root->tree(), level.data(), one, 2, &at), 0u);
    mask[88 + m.root->tree()->tagData().size() + at.position().data + at.parameter->dataOffset] = 1;
    (void)zero;
    EXPECT_EQ(importAll(*b.root, data, mask.data(), static_cast<uint32_t>(mask.size())), 0x100u);
    EXPECT_EQ(getInt(*b.root, "InputChannel/Level", {0}), 1);
    EXPECT_EQ(getInt(*b.root, "InputChannel/Level", {1}), -9600);
    // A mask of another layout and length is refused and nothing is imported.
    Loaded c = loadFixture("mixing.xml");
    std::vector<uint8_t> wrong = exportAll(*loadText(kDebugInfo, "Unit").root);
    std::vector<uint8_t> before = dataOf(*c.root);
    EXPECT_EQ(importAll(*c.root, data, wrong.data(), static_cast<uint32_t>(wrong.size())), kErrArgument);
    EXPECT_EQ(dataOf(*c.root), before);
}

TEST(TreeExport, DamagedDataIsRefusedAndChangesNothing)
{
    Loaded a = loadFixture("mixing.xml");
    ASSERT_TRUE(a.root);
    set(*a.root, "InputChannel/Level", {1}, OVariant(-300));
    const std::vector<uint8_t> good = exportAll(*a.root);
    const std::vector<uint8_t> goodBig = exportAll(*a.root, kOrderBig);
    Loaded b = loadFixture("mixing.xml");
    const std::vector<uint8_t> before = dataOf(*b.root);

    // Every truncation.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        EXPECT_TRUE(isFailure(b.root->importDataCopyById(cut.data(), static_cast<uint32_t>(n), nullptr, 0, nullptr,
                                                         nullptr, 0, 7, 0, {}, nullptr)))
            << n;
    }
    const uint32_t tags = 88;
    struct Damage {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        bool big;
    } damages[] = {
        {"signature", 0, {'M', 'M', 'X'}, false},
        {"marker", 4, {'M', 'I', 'D', 0}, false},
        {"tag length past the end", 80, {0xFF, 0xFF, 0xFF, 0x7F}, false},
        {"data length past the end", 84, {0xFF, 0xFF, 0, 0}, false},
        {"no COL record", tags, {'X', 'O', 'L'}, false},
        {"COL length byte", tags + 3, {47}, false},
        {"PR bytes past the area", tags + 28, {0xFF, 0xFF, 0, 0}, false},
        {"PR length byte 0", tags + 48 + 2, {0}, false},
        {"PR kind", tags + 48, {'P', 'Q'}, false},
        {"stride", tags + 40, {1, 0, 0, 0}, false},
        {"array size", tags + 44, {2, 0, 0, 0}, false},
        {"child data offset", tags + 48 + 3 * 32 + 36, {9, 0, 0, 0}, false},
        {"element size of a class", tags + 48 + 4, {3, 0}, false},
        {"big-endian stride", tags + 40, {0, 0, 0, 1}, true},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = d.big ? goodBig : good;
        std::memcpy(bad.data() + d.offset, d.bytes.data(), d.bytes.size());
        const std::vector<uint8_t> sent = bad;
        Result r = b.root->importDataById(bad.data(), static_cast<uint32_t>(bad.size()), nullptr, 0, nullptr, nullptr,
                                          0, 7, 0, {}, nullptr);
        EXPECT_TRUE(r == kErrArgument || r == kErrMissing) << d.what << " " << std::hex << r;
        EXPECT_EQ(dataOf(*b.root), before) << d.what;
        EXPECT_EQ(bad, sent) << d.what << ": a refused buffer is not converted";
    }
}

namespace {

const char* kValues = R"(<function name="Unit" stringsize="0"><collections>
  <collection name="Vals">
    <parameter name="F" type="float"><minimum>-10</minimum><maximum>10</maximum><default>0</default></parameter>
    <parameter name="D" type="double"><minimum>-10</minimum><maximum>10</maximum><default>0</default></parameter>
    <parameter name="S" type="int16_t"><default>0</default></parameter>
    <parameter name="B" type="uint8_t"><default>0</default></parameter>
  </collection></collections></function>)";

} // namespace

// Every 4-byte float (a double is stored as one) and every 2-byte integer is
// written most significant byte first into a big-endian export; single bytes
// stand as they are.
TEST(TreeExport, BigEndianExportOrdersFloatsAndIntegers)
{
    Loaded l = loadText(kValues, "Unit");
    ASSERT_TRUE(l.root);
    ASSERT_EQ(set(*l.root, "Vals/F", {0}, OVariant(1.5f)), 0x100u);   // 0x3FC00000
    ASSERT_EQ(set(*l.root, "Vals/D", {0}, OVariant(-2.0f)), 0x100u);  // 0xC0000000
    ASSERT_EQ(set(*l.root, "Vals/S", {0}, OVariant(0x0102)), 0x100u);
    ASSERT_EQ(set(*l.root, "Vals/B", {0}, OVariant(7u)), 0x100u);
    const std::vector<uint8_t> big = exportAll(*l.root, kOrderBig);
    const std::vector<uint8_t> lit = exportAll(*l.root, kOrderLittle);
    ASSERT_EQ(big.size(), lit.size());
    const size_t values = big.size() - 11;
    const std::vector<uint8_t> bigValues(big.begin() + values, big.end());
    const std::vector<uint8_t> litValues(lit.begin() + values, lit.end());
    EXPECT_EQ(bigValues, (std::vector<uint8_t>{0x3F, 0xC0, 0, 0, 0xC0, 0, 0, 0, 0x01, 0x02, 7}));
    EXPECT_EQ(litValues, (std::vector<uint8_t>{0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0x02, 0x01, 7}));
    Loaded back = loadText(kValues, "Unit");
    std::vector<uint8_t> copy = big;
    EXPECT_EQ(importAll(*back.root, copy), 0x100u);
    EXPECT_FLOAT_EQ(get(*back.root, "Vals/F", {0}).getFloat(), 1.5f);
    EXPECT_FLOAT_EQ(get(*back.root, "Vals/D", {0}).getFloat(), -2.0f);
}

// Every 2- and 4-byte value of a nested layout turns big-endian, in a small
// child array and in one of many elements alike; bytes, bits and the
// values' places stay as they are. Offsets below: Gain 0..5, Mode 6, On 7,
// Send 8 (stride 7: Level, Mute, Pan), Tap 22 (stride 3: Time, Kind);
// element stride 922.
TEST(TreeExport, BigEndianExportSwapsEveryValueOfNestedArrays)
{
    const char* xml = R"(<function name="Unit" stringsize="0"><collections>
      <collection name="Strip" arraysize="2">
        <parameter name="Gain" type="uint16_t" arraysize="3"><default>0</default></parameter>
        <parameter name="Mode" type="uint8_t"><default>0</default></parameter>
        <parameter name="On" type="bit"><default>0</default></parameter>
        <collection name="Send" arraysize="2">
          <parameter name="Level" type="uint32_t"><default>0</default></parameter>
          <parameter name="Mute" type="bit"><default>0</default></parameter>
          <parameter name="Pan" type="int16_t"><default>0</default></parameter>
        </collection>
        <collection name="Tap" arraysize="300">
          <parameter name="Time" type="int16_t"><default>0</default></parameter>
          <parameter name="Kind" type="uint8_t"><default>0</default></parameter>
        </collection>
      </collection></collections></function>)";
    Loaded l = loadText(xml, "Unit");
    ASSERT_TRUE(l.root);
    ASSERT_EQ(l.root->dataSize(), 2u * 922u);
    for (uint32_t e = 0; e < 2; ++e) {
        for (uint32_t i = 0; i < 3; ++i)
            ASSERT_EQ(set(*l.root, "Strip/Gain", {e, i}, OVariant(0x0102u + e * 16 + i)), 0x100u);
        ASSERT_EQ(set(*l.root, "Strip/Mode", {e}, OVariant(0x30u + e)), 0x100u);
        ASSERT_EQ(set(*l.root, "Strip/On", {e}, OVariant(1u)), 0x100u);
        for (uint32_t k = 0; k < 2; ++k) {
            ASSERT_EQ(set(*l.root, "Strip/Send/Level", {e, k}, OVariant(0x01020304u + e * 16 + k)), 0x100u);
            ASSERT_EQ(set(*l.root, "Strip/Send/Mute", {e, k}, OVariant(1u)), 0x100u);
            ASSERT_EQ(set(*l.root, "Strip/Send/Pan", {e, k}, OVariant(int32_t(0x0506 + e * 16 + k))), 0x100u);
        }
        for (uint32_t t = 0; t < 300; ++t) {
            ASSERT_EQ(set(*l.root, "Strip/Tap/Time", {e, t}, OVariant(int32_t(0x0700 + e * 1000 + t))), 0x100u);
            ASSERT_EQ(set(*l.root, "Strip/Tap/Kind", {e, t}, OVariant(uint32_t(t % 200 + 1))), 0x100u);
        }
    }
    const std::vector<uint8_t> lit = exportAll(*l.root, kOrderLittle);
    const std::vector<uint8_t> big = exportAll(*l.root, kOrderBig);
    ASSERT_EQ(big.size(), lit.size());
    ASSERT_GE(lit.size(), 2u * 922u);
    const size_t values = lit.size() - 2 * 922;
    std::vector<uint8_t> expected(lit.begin() + values, lit.end());
    auto swap = [&](size_t at, size_t size) { std::reverse(expected.begin() + at, expected.begin() + at + size); };
    for (size_t e = 0; e < 2; ++e) {
        const size_t base = e * 922;
        for (size_t i = 0; i < 3; ++i)
            swap(base + 2 * i, 2);
        for (size_t k = 0; k < 2; ++k) {
            swap(base + 8 + 7 * k, 4);
            swap(base + 8 + 7 * k + 5, 2);
        }
        for (size_t t = 0; t < 300; ++t)
            swap(base + 22 + 3 * t, 2);
    }
    EXPECT_EQ(std::vector<uint8_t>(big.begin() + values, big.end()), expected);
    // And back: an import of the big-endian export gives the same memory.
    Loaded back = loadText(xml, "Unit");
    std::vector<uint8_t> copy = big;
    EXPECT_EQ(importAll(*back.root, copy), 0x100u);
    EXPECT_EQ(dataOf(*back.root), dataOf(*l.root));
    EXPECT_EQ(getInt(*back.root, "Strip/Tap/Time", {1, 299}), 0x0700 + 1000 + 299);
}

// Clearing on export takes the task's change bits (0x100) or import and
// search bits (0x200) of the exported elements only; a second export finds
// none left.
TEST(TreeExport, ClearOnExportTakesOnlyTheExportedElementsBits)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    ASSERT_EQ(root.registerTask(0, 2, 1, 0, 0), 0u);
    for (uint32_t ch : {1u, 2u, 3u})
        ASSERT_EQ(set(root, "InputChannel/Gain", {ch}, OVariant(9u)), 0x100u);
    auto channel = ids(root, "InputChannel");
    auto gain = ids(root, "InputChannel/Gain");
    uint32_t from[1] = {1}, to[1] = {2};
    uint32_t size = 0;
    ASSERT_EQ(root.getExportDataSizeOfElementsFast(&size, channel.data(), from, to, 1, false), 0u);
    std::vector<uint8_t> out(size);
    uint32_t written = 0;
    auto exportRange = [&](bool changeBits, bool collectionBits) {
        return root.exportElementsFast(out.data(), size, &written, channel.data(), from, to, 1, false, changeBits,
                                       collectionBits, kOrderHost, 2, nullptr, 0);
    };
    EXPECT_EQ(exportRange(false, false), 0u);  // nothing asked, nothing cleared
    auto changed = [&](uint32_t ch) {
        uint8_t c = 0;
        uint32_t idx[2] = {ch, 0};
        EXPECT_EQ(root.isChangedById(&c, gain.data(), idx, 2, false, 2), 0u);
        return c;
    };
    EXPECT_EQ(changed(1), 1);
    EXPECT_EQ(exportRange(true, false), 0x100u);
    EXPECT_EQ(changed(1), 0);
    EXPECT_EQ(changed(2), 0);
    EXPECT_EQ(changed(3), 1);  // outside the exported range
    EXPECT_EQ(exportRange(true, false), 0u);

    // Import bits: an import marks its elements; clearing them answers 0x200.
    std::vector<uint8_t> data = out;
    uint32_t at[1] = {1};
    ASSERT_EQ(set(root, "InputChannel/Gain", {1}, OVariant(4u)), 0x100u);
    ASSERT_EQ(root.importDataById(data.data(), size, nullptr, 0, channel.data(), at, 1, 7, 0, {}, nullptr), 0x100u);
    EXPECT_EQ(exportRange(false, true), 0x200u);
    EXPECT_EQ(exportRange(false, true), 0u);
}

// A stored parameter is imported by name only into a parameter of the same
// class (signed, unsigned, float, text); a wider one of the same class takes
// the value converted.
TEST(TreeExport, NameImportSkipsAParameterWhoseClassChanged)
{
    const char* before = R"(<function name="Unit" stringsize="0"><collections>
      <collection name="Ch" arraysize="2">
        <parameter name="Trim" type="int8_t"><default>0</default></parameter>
        <parameter name="Gain" type="uint16_t"><default>0</default></parameter>
        <parameter name="Pan" type="float"><minimum>-1</minimum><maximum>1</maximum><default>0</default></parameter>
        <parameter name="Level" type="int16_t"><minimum>-9600</minimum><maximum>1000</maximum><default>0</default></parameter>
      </collection></collections></function>)";
    const char* after = R"(<function name="Unit" stringsize="0"><collections>
      <collection name="Ch" arraysize="2">
        <parameter name="Trim" type="uint8_t"><default>0</default></parameter>
        <parameter name="Gain" type="int16_t"><default>0</default></parameter>
        <parameter name="Pan" type="int32_t"><default>0</default></parameter>
        <parameter name="Level" type="int32_t"><minimum>-9600</minimum><maximum>1000</maximum><default>0</default></parameter>
      </collection></collections></function>)";
    Loaded a = loadText(before, "Unit");
    Loaded b = loadText(after, "Unit");
    ASSERT_TRUE(a.root && b.root);
    set(*a.root, "Ch/Trim", {1}, OVariant(-5));
    set(*a.root, "Ch/Gain", {1}, OVariant(300u));
    set(*a.root, "Ch/Pan", {1}, OVariant(0.5f));
    set(*a.root, "Ch/Level", {1}, OVariant(-300));
    std::vector<uint8_t> data = exportAll(*a.root);
    EXPECT_EQ(importAll(*b.root, data), 0x100u);
    EXPECT_EQ(getInt(*b.root, "Ch/Level", {1}), -300);
    EXPECT_EQ(getInt(*b.root, "Ch/Trim", {1}), 0);
    EXPECT_EQ(getInt(*b.root, "Ch/Gain", {1}), 0);
    EXPECT_EQ(getInt(*b.root, "Ch/Pan", {1}), 0);
}

// The exact codes of addresses and buffers an export or import refuses:
// 0x80000006 for an address that is no collection, 0x80000002 for an index
// or range out of bounds, a buffer too small and a bad byte order.
TEST(TreeExport, AddressAndBufferErrorCodes)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    const auto channel = ids(root, "InputChannel");
    const auto level = ids(root, "InputChannel/Level");
    const auto peq = ids(root, "InputChannel/PEQ");
    const uint32_t past[1] = {channel[0] + 9};
    std::vector<uint8_t> buffer(1 << 16);
    uint32_t written = 0;
    const struct {
        const char* what;
        const uint32_t* ids;
        uint32_t from[2], to[2];
        uint32_t levels;
        bool path;
        uint32_t order;
        Result want;
    } cases[] = {
        {"a parameter", level.data(), {0, 0}, {0, 0}, 2, false, kOrderHost, kErrNotFound},
        {"no such collection", past, {0}, {0}, 1, false, kOrderHost, kErrNotFound},
        {"index past the array", channel.data(), {8}, {8}, 1, false, kOrderHost, kErrArgument},
        {"range above the last level, no path", peq.data(), {0, 0}, {1, 0}, 2, false, kOrderHost, kErrArgument},
        {"range above the last level, with path", peq.data(), {0, 0}, {1, 0}, 2, true, kOrderHost, 0},
        {"byte order", channel.data(), {0}, {0}, 1, false, 3, kErrArgument},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(root.exportElementsFast(buffer.data(), uint32_t(buffer.size()), &written, c.ids, c.from, c.to,
                                          c.levels, c.path, false, false, c.order, 0, nullptr, 0),
                  c.want)
            << c.what;
    }
    // A buffer that holds the export exactly is enough; one byte less is not.
    const uint32_t one[1] = {1};
    uint32_t size = 0;
    ASSERT_EQ(root.getExportDataSizeOfElementsFast(&size, channel.data(), one, one, 1, true), 0u);
    EXPECT_EQ(root.exportElementsFast(buffer.data(), size - 1, &written, channel.data(), one, one, 1, true, false,
                                      false, kOrderHost, 0, nullptr, 0),
              kErrArgument);
    EXPECT_EQ(root.exportElementsFast(buffer.data(), size, &written, channel.data(), one, one, 1, true, false, false,
                                      kOrderHost, 0, nullptr, 0),
              0u);
    EXPECT_EQ(written, size);
    EXPECT_EQ(root.exportElementsFast(buffer.data(), 87, &written, nullptr, nullptr, nullptr, 0, false, false, false,
                                      kOrderHost, 0, nullptr, 0),
              kErrArgument);
    // An import aimed at a parameter.
    std::vector<uint8_t> data(buffer.begin(), buffer.begin() + size);
    const uint32_t at[2] = {1, 0};
    EXPECT_EQ(root.importDataById(data.data(), size, nullptr, 0, level.data(), at, 2, 7, 0, {}, nullptr), kErrNotFound);
}

// An export of more elements than the target has from its index on fills
// what there is and nothing after it; the same with another layout, whose
// collection has fewer elements.
TEST(TreeExport, ImportIntoFewerElementsThanTheExportHolds)
{
    Loaded a = loadFixture("mixing.xml");
    Loaded b = loadFixture("mixing.xml");
    ASSERT_TRUE(a.root && b.root);
    for (uint32_t band = 0; band < 4; ++band) {
        set(*a.root, "InputChannel/PEQ/Bank/Freq", {0, 0, band}, OVariant(int32_t(100 * (band + 1))));
        set(*a.root, "InputChannel/PEQ/Bank/Detail/Q", {0, 0, band, 0}, OVariant(int32_t(band + 1)));
    }
    for (uint32_t ch = 0; ch < 8; ++ch)
        set(*a.root, "InputChannel/Trim", {ch}, OVariant(int32_t(10 + ch)));
    // The four bands of channel 0, with their path.
    auto bank = ids(*a.root, "InputChannel/PEQ/Bank");
    uint32_t from[3] = {0, 0, 0}, to[3] = {0, 0, 0xFFFFFFFFu};
    uint32_t size = 0;
    ASSERT_EQ(a.root->getExportDataSizeOfElementsFast(&size, bank.data(), from, to, 3, true), 0u);
    std::vector<uint8_t> data(size);
    uint32_t written = 0;
    ASSERT_EQ(a.root->exportElementsFast(data.data(), size, &written, bank.data(), from, to, 3, true, false, false,
                                         kOrderHost, 0, nullptr, 0),
              0u);
    // Into bands 2 and 3 of channel 1: the last two of four. Nothing else
    // of the data may change (channel 2 follows in memory).
    uint32_t at[3] = {1, 0, 2};
    ResolvedAddress band2;
    ASSERT_EQ(resolveAddress(*b.root->tree(), bank.data(), at, 3, &band2), 0u);
    const CollectionNode* bankNode = b.root->tree()->top()->collections[0]->collections[0]->collections[0];
    const size_t block = band2.position().data, stride = bankNode->dataStride;
    const std::vector<uint8_t> before = dataOf(*b.root);
    EXPECT_EQ(b.root->importDataCopyById(data.data(), size, nullptr, 0, bank.data(), at, 3, 7, 0, {}, nullptr), 0x100u);
    EXPECT_EQ(getInt(*b.root, "InputChannel/PEQ/Bank/Freq", {1, 0, 2}), 100);
    EXPECT_EQ(getInt(*b.root, "InputChannel/PEQ/Bank/Freq", {1, 0, 3}), 200);
    EXPECT_EQ(getInt(*b.root, "InputChannel/PEQ/Bank/Detail/Q", {1, 0, 3, 0}), 2);
    const std::vector<uint8_t> after = dataOf(*b.root);
    ASSERT_EQ(after.size(), before.size());
    size_t outside = 0;
    for (size_t n = 0; n < after.size(); ++n)
        if ((n < block || n >= block + 2 * stride) && after[n] != before[n])
            ++outside;
    EXPECT_EQ(outside, 0u) << "bytes changed outside bands 2 and 3 of channel 1";

    // A layout with four channels takes the first four of the eight.
    const MmsSymbol four[] = {{"INPUT", 4}, {"FXRACK", 2}};
    Loaded c = loadText(readFixture("mixing.xml"), "Mixing", kFinishReady, four, 2);
    ASSERT_TRUE(c.root);
    set(*c.root, "Version", {}, OVariant(5u));
    std::vector<uint8_t> whole = exportAll(*a.root);
    EXPECT_EQ(importAll(*c.root, whole), 0x100u);
    for (uint32_t ch = 0; ch < 4; ++ch)
        EXPECT_EQ(getInt(*c.root, "InputChannel/Trim", {ch}), int32_t(10 + ch)) << ch;
    EXPECT_EQ(getInt(*c.root, "Version"), 16);  // 2 * $INPUT of the export
}
