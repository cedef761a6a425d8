// The reconstructed KX3B description data against every fact about it that
// the console's documentation states: counts, record sizes, image sizes and
// record counts, area sizes, layout row counts and the parameter positions the
// model and the memory rules read. The facts are written out here, not taken
// from the generator, so a change of the data that breaks one fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Kx3bData.h"
#include "LH5Decomp.h"
#include "RecordChecksum.h"
#include "RecordLayout.h"

namespace kx3b::data {
namespace {

// The element table read the way the memory reads it.
struct ElementView {
    uint32_t word0 = 0;
    uint32_t channels = 0;
    uint32_t params = 0;
    std::vector<const ParamInfoRow*> info;
    uint32_t area() const { return word0 >> 27; }
    bool stored() const { return (word0 & 0xF8000000u) != 0xF8000000u; }
};

std::vector<ElementView> Elements()
{
    std::vector<ElementView> out(kElementDescriptors[0]);
    uint32_t at = 1;
    for (ElementView& e : out) {
        e.word0 = kElementDescriptors[at];
        e.channels = kElementDescriptors[at + 1] & 0xFFFF;
        e.params = kElementDescriptors[at + 2] & 0xFFFF;
        for (uint32_t k = 0; k < e.params; ++k)
            e.info.push_back(&kParamInfo[kElementDescriptors[at + 3 + k] & 0xFFFF]);
        at += 3 + e.params;
    }
    return out;
}

class Shapes : public vega::IRecordShapes {
public:
    Shapes(uint32_t type, uint32_t version) : m_elements(Elements()), m_type(type), m_version(version) {}
    bool GetShape(uint32_t id, uint32_t* channels, uint32_t* params) const override
    {
        if (id >= m_elements.size())
            return false;
        *channels = m_elements[id].channels;
        *params = m_elements[id].params;
        return true;
    }
    uint8_t GetValueType(uint32_t id, uint32_t word) const override
    {
        for (uint32_t i = 0; i < kWidthOverrideCount; ++i) {
            const WidthOverride& o = kWidthOverrides[i];
            if (o.recordType == m_type && o.version == m_version && o.element == id && o.word == word)
                return o.valueType;
        }
        return m_elements[id].info[word]->valueType;
    }

private:
    std::vector<ElementView> m_elements;
    uint32_t m_type, m_version;
};

RecordDescriptor Descriptor(const uint32_t* words)
{
    RecordDescriptor d;
    std::memcpy(&d, words, sizeof d);
    return d;
}

std::map<uint32_t, RecordDescriptor> DescriptorsByType()
{
    std::map<uint32_t, RecordDescriptor> byType;
    for (uint32_t i = 0; i < kCollectionDescriptors[0]; ++i) {
        const RecordDescriptor d = Descriptor(&kCollectionDescriptors[1 + 7 * i]);
        byType[d.recordType] = d;
    }
    uint32_t at = 1;
    for (uint32_t lib = 0; lib < kLibraryDescriptors[0]; ++lib) {
        const uint32_t blocks = kLibraryDescriptors[at + 1] & 0xFFFF;
        for (uint32_t b = 0; b < blocks; ++b) {
            const RecordDescriptor d = Descriptor(&kLibraryDescriptors[at + 2 + 7 * b]);
            byType[d.recordType] = d;
        }
        at += 2 + 7 * blocks;
    }
    return byType;
}

uint32_t LayoutSize(uint32_t type, uint32_t version)
{
    const auto byType = DescriptorsByType();
    return vega::CalcLayoutSize(kLayoutVersions[type].layouts[version], Shapes(type, version), byType.at(type).entryCount);
}

uint32_t CurrentSize(uint32_t type)
{
    return LayoutSize(type, DescriptorsByType().at(type).currentVersion);
}

TEST(Kx3bData, ElementTableHoldsTheHeaderElements)
{
    const std::vector<ElementView> e = Elements();
    ASSERT_EQ(e.size(), 402u);
    EXPECT_EQ(e[291].channels, 32u);
    ASSERT_EQ(e[291].params, 4u);
    for (const ParamInfoRow* p : e[291].info)
        EXPECT_EQ(p->valueType & 0x7F, 4);
    EXPECT_EQ(e[292].info[0]->valueType, vega::kTypeU16);
    EXPECT_EQ(e[292].info[0]->maximum, 65535);
    EXPECT_EQ(e[293].info[0]->minimum, 0);
    EXPECT_EQ(e[293].info[0]->maximum, 1);
    EXPECT_EQ(e[294].info[0]->maximum, 3);
    EXPECT_EQ(e[301].info[0]->valueType & 0x7F, 4);
}

// Positions the model's parameter table and the memory rules address:
// {element, last channel, last word}.
TEST(Kx3bData, ElementsCoverEveryAddressedPosition)
{
    struct Extent {
        uint32_t element, channel, word;
    };
    const Extent extents[] = {
        // parameter table of the model
        {4, 0, 2}, {33, 63, 2}, {58, 23, 2}, {77, 7, 2}, {91, 3, 2}, {110, 7, 2}, {145, 15, 36}, {111, 7, 0},
        {109, 7, 0}, {113, 7, 0}, {118, 7, 42}, {40, 63, 1}, {39, 63, 0}, {37, 63, 0}, {36, 63, 0}, {47, 63, 1},
        {48, 63, 22}, {35, 63, 1}, {34, 63, 1}, {32, 63, 1}, {38, 63, 1}, {54, 63, 74}, {55, 63, 11}, {49, 63, 2},
        {45, 63, 9}, {42, 63, 12}, {53, 63, 0}, {52, 63, 0}, {51, 63, 0}, {50, 63, 7}, {132, 63, 0}, {140, 23, 0},
        {141, 7, 0}, {142, 3, 0}, {62, 23, 0}, {60, 23, 0}, {59, 23, 1}, {61, 23, 0}, {28, 23, 0}, {57, 23, 1},
        {29, 23, 0}, {72, 23, 3}, {73, 23, 2}, {67, 23, 42}, {65, 23, 9}, {71, 23, 7}, {75, 23, 0}, {74, 23, 0},
        {81, 7, 0}, {79, 7, 0}, {78, 7, 1}, {80, 7, 0}, {76, 7, 0}, {86, 7, 22}, {84, 7, 9}, {89, 7, 0},
        {95, 3, 0}, {93, 3, 0}, {92, 3, 1}, {94, 3, 0}, {100, 3, 42}, {98, 3, 9}, {108, 3, 0}, {107, 3, 0},
        {104, 3, 7}, {105, 3, 3}, {23, 0, 0}, {24, 1, 0}, {27, 7, 0}, {291, 0, 3}, {225, 63, 0}, {226, 23, 0},
        {227, 7, 0}, {228, 3, 0},
        // memory framework and rules
        {0, 0, 12}, {1, 0, 7}, {2, 5, 0}, {21, 11, 0}, {22, 0, 1}, {20, 19, 0}, {134, 10, 0}, {5, 0, 1}, {6, 63, 1}, {7, 23, 1}, {9, 3, 1}, {13, 1, 0}, {15, 0, 1}, {16, 0, 1}, {17, 0, 1},
        {20, 7, 0}, {26, 0, 2}, {116, 19, 42}, {117, 0, 0}, {125, 63, 0}, {126, 55, 0}, {133, 35, 0},
        {150, 47, 0}, {151, 47, 0}, {157, 5, 10}, {158, 5, 7}, {166, 99, 4}, {180, 3, 3}, {196, 0, 47},
        {197, 0, 10}, {199, 23, 0}, {200, 3, 0}, {206, 0, 14}, {243, 1, 5}, {249, 110, 0}, {250, 127, 0},
        {251, 63, 1}, {254, 3, 1}, {256, 19, 0}, {258, 1, 0}, {259, 7, 0}, {260, 63, 1}, {261, 23, 1},
        {262, 7, 1}, {263, 3, 1}, {264, 7, 1}, {265, 0, 1},
        {267, 0, 15}, {272, 120, 0}, {275, 23, 1}, {276, 7, 1}, {277, 3, 1}, {287, 0, 52}, {302, 11, 13},
        {328, 0, 17}, {338, 63, 0}, {339, 63, 0}, {342, 3, 0}, {343, 166, 0}, {344, 255, 0}, {350, 1, 0},
        {354, 0, 11}, {376, 2, 2},
        // link group switches and numbers; cue switches with their four extra
        // points, their indicators; the console settings the rules name
        {25, 0, 1}, {44, 63, 0}, {46, 63, 0}, {64, 23, 0}, {66, 23, 0}, {83, 7, 0}, {85, 7, 0}, {97, 3, 0},
        {99, 3, 0}, {207, 67, 0}, {208, 27, 0}, {209, 11, 0}, {210, 7, 0}, {211, 11, 0}, {212, 67, 0},
        {213, 11, 0}, {214, 4, 0}, {216, 67, 0}, {217, 27, 0}, {218, 11, 0}, {219, 7, 0}, {220, 11, 0},
        {198, 31, 2}, {332, 15, 0}, {160, 0, 2}, {169, 0, 0}, {176, 3, 3}, {193, 3, 1}, {290, 0, 2},
        {307, 7, 75}, {327, 0, 5}, {355, 0, 2}, {356, 0, 2}, {357, 0, 1}, {358, 0, 0}, {393, 0, 2},
        {395, 0, 6}, {162, 0, 2}, {170, 0, 3}, {171, 4, 0}, {174, 0, 5}, {179, 3, 6}, {230, 0, 1}, {231, 0, 1},
        {232, 1, 1}, {233, 0, 1}, {266, 0, 3}, {268, 0, 0}, {270, 0, 0}, {288, 0, 0}, {312, 0, 0}, {321, 0, 1},
        {322, 0, 0}, {325, 0, 1}, {326, 0, 1}, {352, 0, 1},
        // the matrix mute-group rows of the parameter table name index 8 of an
        // eight-channel element; the model clips them, the data keeps 8 channels
        {88, 7, 0},
    };
    const std::vector<ElementView> e = Elements();
    for (const Extent& x : extents) {
        EXPECT_GT(e[x.element].channels, x.channel) << "element " << x.element;
        EXPECT_GT(e[x.element].params, x.word) << "element " << x.element;
        EXPECT_TRUE(e[x.element].stored()) << "element " << x.element;
    }
    // Link numbers run to 8, the graphic EQ rack's to 10.
    for (uint32_t id : {44u, 46u, 64u, 66u, 83u, 85u, 97u, 99u})
        EXPECT_GE(e[id].info[0]->maximum, 8) << id;
    EXPECT_GE(e[115].info[0]->maximum, 10);
    // The four VSC elements hold 167 channels, the element that counts their
    // values has one channel per channel; the ten patch elements hold 260 values.
    EXPECT_EQ(e[125].channels + e[126].channels + e[133].channels + e[134].channels, 167u);
    EXPECT_EQ(e[343].channels, 167u);
    uint32_t patchValues = 0;
    for (uint32_t id : {127u, 128u, 129u, 130u, 131u, 135u, 136u, 137u, 138u, 139u})
        patchValues += e[id].channels * e[id].params;
    EXPECT_EQ(patchValues, 260u);
    // Default procedures: compressor words 4-9, effect words 11-42, gate 8-12,
    // attenuator word 0, element 20 word 0.
    for (uint32_t id : {45u, 65u, 84u, 98u})
        for (uint32_t w = 4; w <= 9; ++w)
            EXPECT_EQ(e[id].info[w]->defaultProc, 1) << id;
    for (uint32_t w = 11; w <= 42; ++w)
        EXPECT_EQ(e[118].info[w]->defaultProc, 2);
    for (uint32_t w = 8; w <= 12; ++w)
        EXPECT_EQ(e[42].info[w]->defaultProc, 3);
    EXPECT_EQ(e[40].info[0]->defaultProc, 4);
    EXPECT_EQ(e[20].info[0]->defaultProc, 5);
    // Pair elements of the four pair kinds.
    EXPECT_EQ(e[30].info[0]->pairClass, 1);
    EXPECT_EQ(e[28].info[0]->pairClass, 2);
    EXPECT_EQ(e[76].info[0]->pairClass, 3);
    EXPECT_EQ(e[90].info[0]->pairClass, 4);
}

TEST(Kx3bData, CollectionDescriptorsFollowTheirNumbering)
{
    ASSERT_EQ(kCollectionDescriptors[0], 20u);
    for (uint32_t i = 0; i < 20; ++i) {
        const RecordDescriptor d = Descriptor(&kCollectionDescriptors[1 + 7 * i]);
        EXPECT_EQ(d.recordType, 20 + i);
        EXPECT_EQ(d.fixedChannel, 12 + i);
        EXPECT_EQ(d.initialImage, i < 6 ? 21 + i : 0);
        const uint32_t versions = i == 0 ? 2 : (i == 1 || i == 3) ? 1 : 0;
        EXPECT_EQ(d.highestVersion, versions);
        EXPECT_EQ(d.currentVersion, versions);
        EXPECT_EQ(d.entryCount, i == 1 || i == 2 ? 4 : i == 3 ? 6 : 1);
        const uint32_t postRecall = i == 0 ? 9 : (i >= 6 && i <= 10) ? 4 + i : i == 17 ? 15 : 0;
        EXPECT_EQ(d.postRecall, postRecall) << i;
        EXPECT_EQ(d.preRecall, i == 0 ? 7 : 0);
        EXPECT_EQ(d.preStore, i == 2 ? 9 : 0);
    }
}

TEST(Kx3bData, LibraryDescriptorsHoldTwelveLibrariesOfTwentyBlocks)
{
    struct Lib {
        uint16_t first, last, lastPreset, blocks;
    };
    const Lib libs[] = {{0, 500, 0, 1},  {0, 99, 0, 1}, {0, 99, 0, 1},   {0, 199, 0, 1},
                        {0, 199, 0, 3},  {1, 199, 40, 1}, {1, 199, 3, 4}, {1, 199, 4, 1},
                        {1, 199, 36, 4}, {0, 199, 0, 1},  {1, 199, 55, 1}, {0, 199, 0, 1}};
    ASSERT_EQ(kLibraryDescriptors[0], 12u);
    uint32_t at = 1;
    uint32_t type = 0;
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(kLibraryDescriptors[at] & 0xFFFF, libs[i].last);
        EXPECT_EQ(kLibraryDescriptors[at] >> 16, libs[i].first);
        EXPECT_EQ(kLibraryDescriptors[at + 1] & 0xFFFF, libs[i].blocks);
        EXPECT_EQ(kLibraryDescriptors[at + 1] >> 16, libs[i].lastPreset);
        for (uint32_t b = 0; b < libs[i].blocks; ++b) {
            const RecordDescriptor d = Descriptor(&kLibraryDescriptors[at + 2 + 7 * b]);
            EXPECT_EQ(d.recordType, type);
            EXPECT_EQ(d.initialImage, type + 1);
            EXPECT_EQ(d.fixedChannel, i);
            ++type;
        }
        at += 2 + 7 * libs[i].blocks;
    }
    EXPECT_EQ(type, 20u);
}

TEST(Kx3bData, LayoutsFrameEveryRecordWithHeaderAndChecksum)
{
    const std::map<uint32_t, uint32_t> versions{{0, 3}, {1, 2}, {2, 2}, {20, 3}, {21, 2}, {23, 2}};
    uint32_t older = 0;
    for (uint32_t t = 0; t < kRecordTypeCount; ++t) {
        const uint32_t expected = versions.count(t) ? versions.at(t) : 1;
        ASSERT_EQ(kLayoutVersions[t].versionCount, expected) << t;
        for (uint32_t v = 0; v < expected; ++v) {
            const vega::RecordLayout* layout = kLayoutVersions[t].layouts[v];
            ASSERT_NE(layout, nullptr) << t << "/" << v;
            older += v + 1 < expected;
            const vega::RecordLayoutItem* r = layout->items;
            const uint32_t n = layout->itemCount;
            ASSERT_GE(n, 5u);
            EXPECT_EQ(r[0].element, 291);
            EXPECT_EQ(r[0].last, 3);
            EXPECT_EQ(r[0].flags, 55296);
            EXPECT_EQ(r[1].element, 292);
            EXPECT_EQ(r[1].flags, 38912);
            EXPECT_EQ(r[2].element, 293);
            EXPECT_EQ(r[2].flags, 38912);
            EXPECT_EQ(r[3].element, 294);
            EXPECT_EQ(r[3].flags, 55296);
            EXPECT_EQ(r[n - 1].element, 301);
            EXPECT_EQ(r[n - 1].flags, 6144);
            EXPECT_NE(LayoutSize(t, v), 0u) << t << "/" << v;
        }
    }
    EXPECT_EQ(older, 8u);  // the layouts the upgraders read
    EXPECT_EQ(kLayoutVersions[0].layouts[0]->itemCount, 126u);
    EXPECT_EQ(kLayoutVersions[0].layouts[1]->itemCount, 130u);
    EXPECT_EQ(kLayoutVersions[0].layouts[2]->itemCount, 130u);
}

TEST(Kx3bData, RecordSizesMatchTheImagesAndUpgraders)
{
    const std::map<uint32_t, uint32_t> sizes{{0, 15776}, {1, 540},  {2, 340},   {7, 56},    {8, 84},  {10, 84},
                                             {11, 84},   {17, 88},  {18, 92},   {19, 356},  {20, 1720}, {21, 304},
                                             {22, 14872}, {23, 60}, {24, 4120}, {25, 5784}};
    for (const auto& [type, size] : sizes)
        EXPECT_EQ(CurrentSize(type), size) << "record type " << type;
    // Scene versions 1 and 2 lay out the same; version 0 is smaller.
    EXPECT_EQ(LayoutSize(0, 1), 15776u);
    EXPECT_LT(LayoutSize(0, 0), 15776u);
}

TEST(Kx3bData, ImagesUnpackToTheirRecords)
{
    struct Fact {
        uint32_t index, type, bytes, records;
    };
    const Fact packed[] = {{1, 0, 15776, 1},  {2, 1, 540, 1},    {8, 7, 2296, 41},  {18, 17, 88, 1},  {19, 18, 5152, 56},
                           {20, 19, 356, 1},  {26, 25, 5784, 1}, {23, 22, 14872, 1}, {25, 24, 4120, 1}, {9, 8, 336, 4},
                           {12, 11, 336, 4}, {11, 10, 336, 4},  {21, 20, 1720, 1}, {22, 21, 304, 1}};
    std::vector<bool> isPacked(kImageCount, false);
    CLH5Decomp decoder;
    for (const Fact& f : packed) {
        const InitialImage& img = kInitialImages[f.index];
        isPacked[f.index] = true;
        ASSERT_TRUE(img.packed) << f.index;
        EXPECT_EQ(img.recordType, f.type);
        EXPECT_EQ(img.unpackedSize, f.bytes);
        EXPECT_EQ(img.recordCount, f.records);
    }
    const std::map<uint32_t, const char*> firstPreset{{8, "Bass Drum 1     "}, {19, "Reverb Hall     "}, {9, "Total EQ 1      "},
                                                      {11, "Total EQ 1      "}, {12, "Total EQ 1      "}};
    const auto byType = DescriptorsByType();
    for (uint32_t i = 1; i < kImageCount; ++i) {
        const InitialImage& img = kInitialImages[i];
        ASSERT_NE(img.bytes, nullptr) << i;
        EXPECT_EQ(img.packed, isPacked[i]) << i;
        EXPECT_EQ(byType.at(img.recordType).initialImage, i);
        const uint32_t size = CurrentSize(img.recordType);
        EXPECT_EQ(img.recordSize, size);
        EXPECT_EQ(img.unpackedSize, size * img.recordCount) << i;
        std::vector<uint8_t> plain(img.unpackedSize);
        if (img.packed)
            ASSERT_EQ(decoder.Decode(img.bytes, img.byteCount, plain.data(), plain.size()), int64_t(plain.size())) << i;
        else
            plain.assign(img.bytes, img.bytes + img.byteCount);
        ASSERT_EQ(plain.size(), img.unpackedSize);
        for (uint32_t r = 0; r < img.recordCount; ++r) {
            const uint8_t* rec = plain.data() + r * size;
            EXPECT_TRUE(vega::IsRecordChecksumValid(rec, size)) << i << "/" << r;
            EXPECT_EQ(vega::GetRecordLayoutVersion(rec), byType.at(img.recordType).currentVersion);
            if (r == 0)
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec), 16), "Initial Data    ");
            if (r == 1 && firstPreset.count(i))
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec), 16), firstPreset.at(i));
        }
    }
    // Library images hold entry 0 and every preset.
    EXPECT_EQ(kInitialImages[8].recordCount, 40 + 1);
    EXPECT_EQ(kInitialImages[19].recordCount, 55 + 1);
    EXPECT_EQ(kInitialImages[13].recordCount, 4 + 1);
    for (uint32_t i = 14; i <= 17; ++i)
        EXPECT_EQ(kInitialImages[i].recordCount, 36 + 1);
}

// Value arrays are taken from the areas in element-id order: the area-0
// arena must be the scene record's data, row by row, and every area must
// hold what is taken from it (strictly less than its size).
TEST(Kx3bData, AreasHoldTheirElementsAndTheSceneIsTheCurrentArea)
{
    const uint32_t areaSize[18] = {15808, 640, 640, 384, 40960, 7584, 1024, 1024, 7904000, 311296,
                                   56000, 20160, 32, 1664, 128, 128, 123840, 47488};
    const std::vector<ElementView> e = Elements();
    uint32_t cursor[18] = {};
    std::map<uint32_t, uint32_t> firstOffset;
    auto take = [&](uint32_t area, uint32_t bytes, uint32_t unit) {
        while (cursor[area] & (unit - 1) & 3)
            ++cursor[area];
        const uint32_t at = cursor[area];
        cursor[area] += bytes;
        return at;
    };
    for (uint32_t id = 0; id < e.size(); ++id) {
        if (!e[id].stored())
            continue;
        for (uint32_t k = 0; k < e[id].params; ++k) {
            const uint8_t t = e[id].info[k]->valueType;
            const uint32_t width = t & 0x7F;
            const uint32_t bytes = width == 0 ? (e[id].channels + 7) / 8 : e[id].channels * width;
            const uint32_t at = take(e[id].area(), bytes, width == 0 ? 1 : width);
            if (k == 0)
                firstOffset[id] = at;
            if (e[id].word0 & (1u << 24))
                take(11, bytes, width == 0 ? 1 : width);
            if (e[id].word0 & (1u << 26))
                take(12, bytes, width == 0 ? 1 : width);
        }
    }
    for (uint32_t a = 0; a < 8; ++a)
        EXPECT_LT(cursor[a], areaSize[a]) << "area " << a;
    EXPECT_LT(cursor[11], areaSize[11]);
    EXPECT_LT(cursor[12], areaSize[12]);

    const uint32_t scene = CurrentSize(0);
    EXPECT_EQ(cursor[0], scene - 24);
    const vega::RecordLayout* layout = kLayoutVersions[0].layouts[2];
    vega::WalkRecordLayout(*layout, Shapes(0, 2), 1, [&](const vega::LayoutRun& run) {
        const uint32_t id = run.item->element;
        if (id < 291 && run.parameter == run.item->first)
            EXPECT_EQ(run.offset, firstOffset.at(id) + 20) << "element " << id;
        return true;
    });

    // Library entry storage: scenes in area 8, the other libraries' user
    // entries in area 9.
    EXPECT_LT(501u * scene, areaSize[8]);
    const auto byType = DescriptorsByType();
    uint32_t at = 1;
    uint32_t area9 = 0;
    uint32_t type = 0;
    for (uint32_t lib = 0; lib < kLibraryDescriptors[0]; ++lib) {
        const uint32_t last = kLibraryDescriptors[at] & 0xFFFF;
        const uint32_t blocks = kLibraryDescriptors[at + 1] & 0xFFFF;
        const uint32_t lastPreset = kLibraryDescriptors[at + 1] >> 16;
        uint32_t recordSize = 0;
        for (uint32_t b = 0; b < blocks; ++b)
            recordSize = std::max(recordSize, CurrentSize(type++));
        if (lib != 0)
            area9 += ((last - lastPreset + 1) * recordSize + 3) & ~3u;
        at += 2 + 7 * blocks;
    }
    EXPECT_LT(area9, areaSize[9]);
}

TEST(Kx3bData, GeneratedFilesAreFreshFromTheData)
{
    // A folder of this run's own: builds side by side must not share it.
    std::string pattern = (std::filesystem::temp_directory_path() / "kx3b_datagen_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path out = pattern;
    const std::string command = std::string(KX3B_DATAGEN) + " " + KX3B_DATA_DIR + " " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"Kx3bTables.cpp", "Kx3bImages.cpp"}) {
        std::ifstream a(out / name), b(std::filesystem::path(KX3B_GENERATED_DIR) / name);
        const std::string fresh{std::istreambuf_iterator<char>(a), {}};
        const std::string committed{std::istreambuf_iterator<char>(b), {}};
        const auto diff = std::mismatch(fresh.begin(), fresh.end(), committed.begin(), committed.end());
        EXPECT_TRUE(diff.first == fresh.end() && diff.second == committed.end())
            << name << " differs from a fresh run of kx3b_datagen at byte " << (diff.first - fresh.begin());
    }
    std::filesystem::remove_all(out);
}

} // namespace
} // namespace kx3b::data
