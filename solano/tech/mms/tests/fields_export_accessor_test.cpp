// Reading and patching stored export data without a tree, and merging
// filter buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ExportDataAccessor.h"
#include "FilterMerge.h"
#include "fields_export_builder.h"

namespace {

using fieldstest::Node;

// Value data layout of this tree (bytes from the start of the value data):
// Flags 0 (bits 0-2), Level 1, Name 5, Gain 9, Mode 10, Ratio 11,
// SortIndex 15, Blob 19, Ch 22 + 18 x i: On bits 0-4, Mute bits 5-8,
// Vol +2, EQ +10 + 4 x j: Freq.
Node mixingTree()
{
    return Node::col("Mixing", 1,
                     {Node::prm("Flags", 2, 0, 3), Node::prm("Level", 1, 2, 2), Node::prm("Name", 0, 4),
                      Node::prm("Gain", 1, 1), Node::prm("Mode", 2, 1), Node::prm("Ratio", 3, 4),
                      Node::prm("SortIndex", 2, 4), Node::prm("Blob", 2, 3),
                      Node::col("Ch", 3,
                                {Node::prm("On", 2, 0, 5), Node::prm("Mute", 2, 0, 4), Node::prm("Vol", 2, 2, 4),
                                 Node::col("EQ", 2, {Node::prm("Freq", 1, 4)})})});
}

class ExportAccess : public ::testing::Test {
protected:
    std::vector<uint8_t> data = fieldstest::exportOf(mixingTree());
    size_t values = fieldstest::valuesOf(data);
    uint8_t* v() { return data.data() + values; }
    uint32_t size() const { return static_cast<uint32_t>(data.size()); }
    uint32_t set(const char* path, const uint32_t* idx, uint32_t n, const OVariant& value, uint32_t mode = 0)
    {
        return mms_setExportedPrm(value, data.data(), size(), nullptr, path, static_cast<uint32_t>(strlen(path)),
                                  idx, n, mode);
    }
    uint32_t get(const char* path, const uint32_t* idx, uint32_t n, OVariant* out)
    {
        return mms_getExportedPrm(out, data.data(), size(), nullptr, path, static_cast<uint32_t>(strlen(path)), idx,
                                  n);
    }
};

TEST_F(ExportAccess, RootBlocksOfBareDataAndDumps)
{
    EXPECT_EQ(mms_getRootBlockCount(data.data(), size()), 1u);
    uint8_t* block = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(mms_findRootBlock(&block, &length, data.data(), size(), "AnyRoot"), 0u);
    EXPECT_EQ(block, data.data());
    EXPECT_EQ(mms_getRootBlock(&block, &length, nullptr, data.data(), size(), 1), 0x80000007u);
    const char junk[] = "not an export";
    EXPECT_EQ(mms_getRootBlockCount(junk, sizeof junk), 0u);

    const auto dump = fieldstest::dumpOf({{"First", data}, {"Second", data}});
    EXPECT_EQ(mms_getRootBlockCount(dump.data(), static_cast<uint32_t>(dump.size())), 2u);
    EXPECT_EQ(mms_findRootBlock(&block, &length, dump.data(), static_cast<uint32_t>(dump.size()), "Second"), 0u);
    EXPECT_EQ(length, size());
    EXPECT_EQ(block, dump.data() + 48 + 32 + data.size() + 32);
    EXPECT_EQ(mms_findRootBlock(&block, &length, dump.data(), static_cast<uint32_t>(dump.size()), "Third"),
              0x80000007u);
    // The second block runs past a cut buffer.
    EXPECT_EQ(mms_findRootBlock(&block, &length, dump.data(), static_cast<uint32_t>(dump.size() - 1), "Second"),
              0x80000008u);
    const char* name = nullptr;
    EXPECT_EQ(mms_getExportedRootName(&name, dump.data(), static_cast<uint32_t>(dump.size()), "Second"), 0u);
    EXPECT_STREQ(name, "Mixing");
}

TEST_F(ExportAccess, PathsAndIndicesAddressTheRightBytes)
{
    const uint32_t i2[] = {2};
    EXPECT_EQ(set("Ch/Vol", nullptr, 0, OVariant(0u)), 0u);
    const uint32_t vol[] = {1, 3};
    EXPECT_EQ(set("Ch/Vol", vol, 2, OVariant(0xBEEFu)), 0u);
    uint16_t raw;
    std::memcpy(&raw, v() + 22 + 18 + 2 + 2 * 3, 2);
    EXPECT_EQ(raw, 0xBEEF);
    const uint32_t eq[] = {2, 1, 0};
    EXPECT_EQ(set("/Mixing/Ch/EQ/Freq", eq, 3, OVariant(-5)), 0u);
    int32_t freq;
    std::memcpy(&freq, v() + 22 + 36 + 10 + 4, 4);
    EXPECT_EQ(freq, -5);

    // The length may count the terminator.
    EXPECT_EQ(mms_setExportedPrm(OVariant(7u), data.data(), size(), nullptr, "SortIndex", 10, nullptr, 0, 0), 0u);
    OVariant out;
    EXPECT_EQ(mms_getExportedPrm(&out, data.data(), size(), nullptr, "SortIndex", 9, nullptr, 0), 0u);
    EXPECT_EQ(out.getInteger(), 7u);

    struct Bad {
        const char* path;
        const uint32_t* idx;
        uint32_t n;
        uint32_t code;
    } bad[] = {
        {"/Other/Level", nullptr, 0, 0x80000002u},   // top collection named differently
        {"Nothing", nullptr, 0, 0x80000006u},
        {"Level/More", nullptr, 0, 0x80000006u},     // below a parameter
        {"Ch/Vol", vol, 0, 0x80000006u},             // index array with count 0
        {"Ch", i2, 1, 0x80000002u},                  // a read must end at a parameter
        {"Level", eq, 3, 0x80000006u},               // indices left over
    };
    for (const Bad& b : bad)
        EXPECT_EQ(get(b.path, b.idx, b.n, &out), b.code) << b.path;
    const uint32_t past[] = {3};
    EXPECT_EQ(get("Ch", past, 1, &out), 0x80000006u);
    const uint32_t ids[] = {8, 3};   // Ch, then EQ (three parameters come first)
    const uint32_t idIdx[] = {0, 1};
    EXPECT_EQ(mms_setExportedPrmById(OVariant(9), data.data(), size(), nullptr, ids, idIdx, 2, 2), 0u);
    EXPECT_EQ(v()[22 + 10 + 4], 0xFF);  // mode 2 over the EQ[1] element
    const uint32_t wrongIds[] = {9};
    EXPECT_EQ(mms_getExportedPrmById(&out, data.data(), size(), nullptr, wrongIds, nullptr, 1), 0x80000006u);
}

TEST_F(ExportAccess, BitPackingAndElementKinds)
{
    const uint32_t m0[] = {0, 0};
    const uint32_t m3[] = {0, 3};
    EXPECT_EQ(set("Ch/Mute", m0, 2, OVariant(1)), 0u);
    EXPECT_EQ(v()[22], 0x20);  // bit 5 of byte 0
    EXPECT_EQ(set("Ch/Mute", m3, 2, OVariant(1)), 0u);
    EXPECT_EQ(v()[23], 0x01);  // bit 0 of byte 1
    EXPECT_EQ(set("Level", nullptr, 0, OVariant(0x1234)), 0u);
    EXPECT_EQ(v()[1], 0x34);   // after 3 bits, the 2-byte parameter starts at byte 1

    OVariant out;
    EXPECT_EQ(get("Ch/Mute", m3, 2, &out), 0u);
    EXPECT_EQ(out.getType(), OVariant::TYPE_UINT);
    EXPECT_EQ(out.getInteger(), 1u);
    EXPECT_EQ(set("Ch/Mute", m3, 2, OVariant(1), 1), 0x80000002u);  // fill mode at a bit
    EXPECT_EQ(set("Ch/Mute", m3, 2, OVariant(1), 3), 0x80000002u);

    EXPECT_EQ(set("Gain", nullptr, 0, OVariant(300)), 0u);
    EXPECT_EQ(v()[9], 44);
    EXPECT_EQ(get("Gain", nullptr, 0, &out), 0u);
    EXPECT_EQ(out.getType(), OVariant::TYPE_INT);
    EXPECT_EQ(static_cast<int32_t>(out.getInteger()), 44);
    EXPECT_EQ(set("Mode", nullptr, 0, OVariant(200)), 0u);
    EXPECT_EQ(get("Mode", nullptr, 0, &out), 0u);
    EXPECT_EQ(out.getType(), OVariant::TYPE_UINT);
    EXPECT_EQ(set("Ratio", nullptr, 0, OVariant(2.5f)), 0u);
    EXPECT_EQ(get("Ratio", nullptr, 0, &out), 0u);
    EXPECT_FLOAT_EQ(out.getFloat(), 2.5f);

    EXPECT_EQ(set("Name", nullptr, 0, OVariant("ABCD", 10)), 0u);
    EXPECT_EQ(std::memcmp(v() + 5, "ABCD", 4), 0);
    EXPECT_EQ(v()[9], 44);  // no terminator spilled into Gain
    EXPECT_EQ(set("Name", nullptr, 0, OVariant("ABCDE", 10)), 0x80000001u);
    EXPECT_EQ(std::memcmp(v() + 5, "ABCD", 4), 0);
    EXPECT_EQ(set("Name", nullptr, 0, OVariant(5)), 0x80000001u);  // not a text

    OVariant blob;
    blob.setBinary("xyz", 3);
    EXPECT_EQ(set("Blob", nullptr, 0, blob), 0u);
    EXPECT_EQ(get("Blob", nullptr, 0, &out), 0u);
    EXPECT_EQ(out.getType(), OVariant::TYPE_BINARY);
    EXPECT_EQ(std::memcmp(out.getBinary(), "xyz", 3), 0);

    const uint32_t c1[] = {1};
    EXPECT_EQ(set("Ch", c1, 1, OVariant(1), 2), 0u);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(v()[22 + 18 + i], 0xFF);
    EXPECT_EQ(v()[22 + 36], 0x00);
    EXPECT_EQ(set("Ch", c1, 1, OVariant(1), 0), 0x80000001u);  // value mode at a collection
}

TEST_F(ExportAccess, TagInformation)
{
    uint32_t kind, type, esize, count, depth, last[5];
    ASSERT_EQ(mms_getExportedTagInfo(&kind, &type, &esize, &count, last, &depth, 5, data.data(), size(), nullptr,
                                     "Ch/EQ/Freq", 10),
              0u);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(esize, 4u);
    EXPECT_EQ(depth, 3u);
    EXPECT_EQ(last[0], 2u);
    EXPECT_EQ(last[1], 1u);
    EXPECT_EQ(last[2], 0u);
    EXPECT_EQ(mms_getExportedPrmType(&type, data.data(), size(), nullptr, "Ch", 2), 0x80000007u);
    EXPECT_EQ(mms_getExportedElementSize(&esize, data.data(), size(), nullptr, "Ch", 2), 0u);
    EXPECT_EQ(esize, 18u);
    EXPECT_EQ(mms_getExportedPrmType(&type, data.data(), size(), nullptr, "Flags", 5), 0u);
    EXPECT_EQ(type, 256u);

    EXPECT_EQ(mms_renameExportedTag("abcdefghijklmnopqrstuvw", data.data(), size(), nullptr, "Ch", 2), 0u);
    EXPECT_EQ(mms_getExportedArraySize(&count, data.data(), size(), nullptr, "abcdefghijklmnopqrstuvw", 23), 0u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(data[44], 0);  // digest zeroed
    EXPECT_EQ(mms_renameExportedTag("abcdefghijklmnopqrstuvwx", data.data(), size(), nullptr, "Level", 5),
              0x80000008u);
}

TEST_F(ExportAccess, RangesAndIndexIteration)
{
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t idx[] = {0, i};
        set("Ch/Vol", idx, 2, OVariant(10 + i));
    }
    OVariantArray out(OVariant::TYPE_UINT, 4, 8);
    const uint32_t from[] = {0, 2}, to[] = {0, 3};
    EXPECT_EQ(mms_getExportedArrayValues(&out, data.data(), size(), nullptr, "Ch/Vol", 6, from, to, 2), 0u);
    EXPECT_EQ(out.getIntegerAt(0), 12u);
    EXPECT_EQ(out.getIntegerAt(1), 13u);
    EXPECT_EQ(out.getIntegerAt(2), 0u);  // nothing past element 3

    // A range the stored arrays do not hold whole, at either level, or one
    // reversed, is refused and reads nothing: the caller would take the
    // rest of its array for values.
    const struct {
        const char* what;
        uint32_t from[2], to[2];
    } refused[] = {
        {"past the parameter's array", {0, 2}, {0, 4}},
        {"past the collection's array", {1, 0}, {3, 3}},
        {"reversed", {0, 3}, {0, 2}},
        {"reversed above", {2, 0}, {1, 3}},
    };
    for (const auto& c : refused) {
        OVariantArray none(OVariant::TYPE_UINT, 4, 16);
        EXPECT_EQ(mms_getExportedArrayValues(&none, data.data(), size(), nullptr, "Ch/Vol", 6, c.from, c.to, 2),
                  0x80000006u)
            << c.what;
        EXPECT_EQ(none.getIntegerAt(0), 0u) << c.what;
        const uint32_t vol[] = {8, 2};  // Ch, then its Vol
        EXPECT_EQ(mms_getExportedArrayValuesById(&none, data.data(), size(), nullptr, vol, c.from, c.to, 2),
                  0x80000006u)
            << c.what;
    }

    // Three values over five bit elements: three written, then the source ran out.
    OVariantArray three(OVariant::TYPE_INT, 4, 3);
    three.setAt(0, 1);
    three.setAt(1, 0);
    three.setAt(2, 1);
    const uint32_t f5[] = {0, 0}, t5[] = {0, 4};
    EXPECT_EQ(mms_setExportedArrayValues(three, data.data(), size(), nullptr, "Ch/On", 5, f5, t5, 2, false, 0),
              0x80000008u);
    EXPECT_EQ(v()[22] & 0x1F, 0x05);
    EXPECT_EQ(mms_setExportedArrayValues(three, data.data(), size(), nullptr, "Ch/On", 5, f5, t5, 2, true, 0), 0u);
    EXPECT_EQ(v()[22] & 0x1F, 0x1F);

    // A two-level flag range over every channel's EQ elements.
    const uint32_t ids[] = {8, 3};
    const uint32_t ff[] = {0, 0}, ft[] = {2, 1};
    EXPECT_EQ(mms_setExportedFlagRangeById(data.data(), size(), ids, ff, ft, 2, nullptr), 0u);
    for (int ch = 0; ch < 3; ++ch)
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(v()[22 + 18 * ch + 10 + b], 0xFF);
    EXPECT_EQ(mms_clearExportedFlagRangeById(data.data(), size(), ids, ff, ft, 2, nullptr), 0u);
    EXPECT_EQ(v()[22 + 18 + 10], 0x00);
    const uint32_t six[6] = {};
    EXPECT_EQ(mms_setExportedFlagRangeById(data.data(), size(), ids, six, six, 6, nullptr), 0x80000002u);

    EXPECT_EQ(mms_setExportedFlag(data.data(), size(), nullptr), 0u);
    for (size_t i = values; i < data.size(); ++i)
        ASSERT_EQ(data[i], 0xFF);
    EXPECT_EQ(mms_clearExportedFlag(data.data(), size(), nullptr), 0u);
    for (size_t i = values; i < data.size(); ++i)
        ASSERT_EQ(data[i], 0x00);

    uint32_t cur[] = {0, 0};
    const uint32_t nf[] = {0, 0}, nt[] = {1, 2};
    std::vector<std::pair<uint32_t, uint32_t>> seen{{0, 0}};
    while (mms_nextIndex(cur, nf, nt, 2) == 0)
        seen.emplace_back(cur[0], cur[1]);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
    uint32_t outside[] = {0, 5};
    EXPECT_EQ(mms_nextIndex(outside, nf, nt, 2), 0x80000006u);
    const uint32_t rev[] = {1, 0};
    EXPECT_EQ(mms_nextIndex(cur, rev, nf, 2), 0x80000002u);
}

TEST_F(ExportAccess, SubExportsKeepTheirShapeAndStayInBounds)
{
    uint32_t expected = 0, written = 0;
    ASSERT_EQ(mms_getSubExportSize(&expected, data.data(), size(), nullptr, "", 0, nullptr, 0, true, true), 0u);
    std::vector<uint8_t> out(expected + 8);
    ASSERT_EQ(mms_extractSubExport(out.data(), &written, static_cast<uint32_t>(out.size()), data.data(), size(),
                                   nullptr, "", 0, nullptr, 0, true, true),
              0u);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written, size());
    EXPECT_EQ(out[44], 0);  // digest zeroed
    EXPECT_EQ(mms_extractSubExport(out.data(), &written, expected - 1, data.data(), size(), nullptr, "", 0, nullptr,
                                   0, true, true),
              0x80000002u);

    // Channel 1 onwards, with its enclosing collection: two channels, not three.
    const uint32_t vol[] = {1, 0}, vol2[] = {2, 0};
    set("Ch/Vol", vol, 2, OVariant(111u));
    set("Ch/Vol", vol2, 2, OVariant(222u));
    const uint32_t c1[] = {1};
    ASSERT_EQ(mms_getSubExportSize(&expected, data.data(), size(), nullptr, "Ch", 2, c1, 1, true, true), 0u);
    out.assign(expected, 0xEE);
    ASSERT_EQ(mms_extractSubExport(out.data(), &written, expected, data.data(), size(), nullptr, "Ch", 2, c1, 1, true,
                                   true),
              0u);
    uint32_t count = 0;
    EXPECT_EQ(mms_getExportedArraySize(&count, out.data(), written, nullptr, "Ch", 2), 0u);
    EXPECT_EQ(count, 2u);
    OVariant value;
    const uint32_t first[] = {0, 0}, second[] = {1, 0};
    EXPECT_EQ(mms_getExportedPrm(&value, out.data(), written, nullptr, "/Mixing/Ch/Vol", 14, first, 2), 0u);
    EXPECT_EQ(value.getInteger(), 111u);
    EXPECT_EQ(mms_getExportedPrm(&value, out.data(), written, nullptr, "Ch/Vol", 6, second, 2), 0u);
    EXPECT_EQ(value.getInteger(), 222u);
    const uint32_t none[] = {2, 0};
    EXPECT_EQ(mms_getExportedPrm(&value, out.data(), written, nullptr, "Ch/Vol", 6, none, 2), 0x80000006u);
    EXPECT_EQ(mms_getSubExportSize(&expected, data.data(), size(), nullptr, "Level", 5, nullptr, 0, false, false),
              0x80000006u);
}

TEST(ExportCopy, BlockCopyOrByNameWithConversion)
{
    // The source is a cut-out collection of two elements (no enclosing
    // records), the targets hold the collection one level down.
    const Node older = Node::col("Lib", 2, {Node::prm("Gain", 1, 1), Node::prm("Label", 0, 8)});
    const Node newer = Node::col("Lib", 3, {Node::prm("Label", 0, 12), Node::prm("Extra", 2, 2),
                                            Node::prm("Gain", 1, 2)});
    auto source = fieldstest::exportOf(older);
    const size_t sv = fieldstest::valuesOf(source);
    source[sv] = static_cast<uint8_t>(-7);
    std::memcpy(&source[sv + 1], "Vocals", 6);
    source[sv + 9] = 12;
    std::memcpy(&source[sv + 10], "Drums", 5);
    const auto size = [](const std::vector<uint8_t>& d) { return static_cast<uint32_t>(d.size()); };

    auto same = fieldstest::exportOf(Node::col("Top", 1, {older}));
    const size_t samev = fieldstest::valuesOf(same);
    ASSERT_EQ(mms_copyExportedCollection(same.data(), size(same), source.data(), size(source), nullptr, "Lib", 3,
                                         nullptr, 0),
              0u);
    EXPECT_EQ(std::memcmp(&same[samev], &source[sv], 18), 0);

    auto target = fieldstest::exportOf(Node::col("Top", 1, {newer}));
    const size_t tv = fieldstest::valuesOf(target);
    target[tv + 12] = 0x5A;  // Extra of element 0 keeps its value
    ASSERT_EQ(mms_copyExportedCollection(target.data(), size(target), source.data(), size(source), nullptr, "Lib", 3,
                                         nullptr, 0),
              0u);
    OVariant value;
    const uint32_t e0[] = {0, 0}, e1[] = {1, 0}, e2[] = {2, 0};
    ASSERT_EQ(mms_getExportedPrm(&value, target.data(), size(target), nullptr, "Lib/Gain", 8, e0, 2), 0u);
    EXPECT_EQ(static_cast<int32_t>(value.getInteger()), -7);  // int8 widened to int16
    ASSERT_EQ(mms_getExportedPrm(&value, target.data(), size(target), nullptr, "Lib/Label", 9, e1, 2), 0u);
    EXPECT_STREQ(value.getString(), "Drums");
    EXPECT_EQ(target[tv + 12], 0x5A);
    ASSERT_EQ(mms_getExportedPrm(&value, target.data(), size(target), nullptr, "Lib/Gain", 8, e2, 2), 0u);
    EXPECT_EQ(value.getInteger(), 0u);  // the source had two elements only

    // Copying from element 2 on leaves room for one element only.
    const uint32_t at2[] = {2};
    ASSERT_EQ(mms_copyExportedCollection(target.data(), size(target), source.data(), size(source), nullptr, "Lib", 3,
                                         at2, 1),
              0u);
    ASSERT_EQ(mms_getExportedPrm(&value, target.data(), size(target), nullptr, "Lib/Gain", 8, e2, 2), 0u);
    EXPECT_EQ(static_cast<int32_t>(value.getInteger()), -7);
}

// Damaged stored data is refused, never read out of bounds.
TEST(ExportDamage, RefusedWithoutReadingPastTheBuffer)
{
    const auto good = fieldstest::exportOf(mixingTree());
    OVariant value;
    const uint32_t c2[] = {2, 3};
    struct Case {
        const char* what;
        size_t cut;        // bytes kept (0: all)
        size_t at;         // byte to damage
        uint8_t byte;
    } cases[] = {
        {"header only", 60, 0, 0},
        {"records cut", 150, 0, 0},
        {"values cut", good.size() - 4, 0, 0},
        {"tag length too large", 0, 81, 0x40},
        {"data length too large", 0, 85, 0x40},
        {"PR magic", 0, 88 + 48, 'X'},
        {"COL magic of Ch", 0, 88 + 48 + 8 * 32 + 1, 'X'},
        {"Ch child bytes", 0, 88 + 48 + 8 * 32 + 33, 0x7F},
        {"Ch stride", 0, 88 + 48 + 8 * 32 + 41, 0x10},
        {"foreign byte order", 0, 4, 'B'},
    };
    for (const Case& c : cases) {
        auto d = good;
        if (c.cut)
            d.resize(c.cut);
        if (c.at) {
            d[c.at] = c.byte;
            if (c.byte == 'B') {
                d[5] = 'I';
                d[6] = 'G';
            }
        }
        const uint32_t r = mms_getExportedPrm(&value, d.data(), static_cast<uint32_t>(d.size()), nullptr, "Ch/Vol",
                                              6, c2, 2);
        EXPECT_TRUE(MMS::isFailure(r)) << c.what;
    }
}

TEST(FilterMerge, AddOrAndReportedMismatches)
{
    const Node tree = Node::col("F", 1, {Node::prm("A", 2, 1, 2)});
    auto a = fieldstest::exportOf(tree);
    auto b = fieldstest::exportOf(tree);
    const size_t av = fieldstest::valuesOf(a);
    a[av] = 0x80;
    b[av] = 0x90;
    auto target = fieldstest::dumpOf({{"R1", a}, {"R2", a}});
    const auto source = fieldstest::dumpOf({{"R1", b}});
    const size_t r1 = 48 + 32 + av;
    const size_t r2 = 48 + 32 + a.size() + 32 + av;

    auto added = target;
    EXPECT_EQ(MMS::FilterDataModifier::addFilters(added.data(), static_cast<uint32_t>(added.size()), source.data(),
                                                  static_cast<uint32_t>(source.size())),
              0x200u);  // R2 is missing from the source
    EXPECT_EQ(added[r1], 0x10);
    EXPECT_EQ(added[r2], 0x80);
    auto ored = target;
    MMS::FilterDataModifier::orFilters(ored.data(), static_cast<uint32_t>(ored.size()), source.data(),
                                       static_cast<uint32_t>(source.size()));
    EXPECT_EQ(ored[r1], 0x90);

    const auto other = fieldstest::dumpOf({{"R1", fieldstest::exportOf(Node::col("F", 1, {Node::prm("B", 2, 1, 2)}))},
                                           {"R2", b}});
    auto mixed = target;
    EXPECT_EQ(MMS::FilterDataModifier::orFilters(mixed.data(), static_cast<uint32_t>(mixed.size()), other.data(),
                                                 static_cast<uint32_t>(other.size())),
              0x100u);
    EXPECT_EQ(mixed[r1], 0x80);  // layouts differ: unchanged
    EXPECT_EQ(mixed[r2], 0x90);
    EXPECT_EQ(MMS::FilterDataModifier::orFilters(nullptr, 0, source.data(), static_cast<uint32_t>(source.size())),
              0u);
}

} // namespace
