#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Jn8sMemory.h"
#include "Jn8sTables.h"
#include "RecordChecksum.h"

using namespace jn8s;

namespace {

struct Jn8sMemoryTest : ::testing::Test {
    static MemoryStore& Store()
    {
        static MemoryStore store;
        return store;
    }
    CMixerMemory& M() { return Store().Memory(); }
    CElement* E(uint32_t id) { return M().GetElement(id); }
};

TEST_F(Jn8sMemoryTest, BuildsFromTheJn8sTablesInsideItsAreas)
{
    EXPECT_EQ(M().GetElementCount(), 532u);
    EXPECT_EQ(M().GetLibraryCount(), 11u);
    EXPECT_EQ(M().GetCollectionCount(), 36u);
    EXPECT_EQ(M().GetAreaSize(kOverflowCode), 0u);
    EXPECT_EQ(E(306)->GetRawValue(0, 44), 0);
    EXPECT_EQ(M().Model().recordTypeCount, 56u);
}

// Kind-0 values are laid out like the scene record from byte 28 on, so a
// context pointed at a stored scene reads that scene.
TEST_F(Jn8sMemoryTest, CurrentMemoryIsAnImageOfTheSceneRecord)
{
    const tables::LayoutData& scene = tables::kCurrentLayouts[0];
    for (uint32_t r = 0; r < scene.layout.itemCount; ++r) {
        const auto& row = scene.layout.items[r];
        if (row.element > 161) continue;
        uint32_t offset = 0, size = 0, bit = 0;
        ASSERT_EQ(E(row.element)->GetValueLocation(0, row.first, &offset, &size, &bit), kOk);
        EXPECT_EQ(offset + 28, scene.offsets[r]) << "element " << row.element;
    }
}

TEST_F(Jn8sMemoryTest, EveryRecordTypePacksToItsSizeAndRoundTrips)
{
    std::vector<uint8_t> buffer(20000), copy(20000);
    for (uint32_t n = 0; n < M().GetCollectionCount(); ++n) {
        CCollectionBase* c = M().GetCollection(n);
        const uint32_t size = c->GetDataSize();
        ASSERT_EQ(size, tables::kCurrentLayouts[20 + n].bytes);
        ASSERT_EQ(c->GetData(0, 0, buffer.data(), size), kOk);
        EXPECT_TRUE(vega::IsRecordChecksumValid(buffer.data(), size));
        EXPECT_EQ(c->ImportStoredRecord(buffer.data(), size, copy.data(), size), kOk);
        EXPECT_EQ(0, std::memcmp(buffer.data(), copy.data(), size));
        EXPECT_EQ(c->ImportStoredRecord(buffer.data(), size - 1, copy.data(), size), kBadLength) << n;
        buffer[size - 1] ^= 1;
        EXPECT_EQ(c->ImportStoredRecord(buffer.data(), size, copy.data(), size), kNoData) << n;
    }
    for (uint32_t l = 0; l < M().GetLibraryCount(); ++l) {
        CLibraryBase* lib = M().GetLibrary(l);
        for (uint32_t v = 0; v < lib->GetVariantCount(); ++v)
            EXPECT_GT(lib->GetVariantSize(v), 28u) << "library " << l << " variant " << v;
    }
}

TEST_F(Jn8sMemoryTest, SceneStoreRecallRoundTripsValuesAndMetadata)
{
    CLibraryBase* scenes = M().GetLibrary(0);
    ASSERT_EQ(E(50)->SetValue(5, 0, 700, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 7, kAllPlanes, 0), kOk);
    EXPECT_TRUE(scenes->HasData(7, true));
    const uint8_t title[17] = "Sentinel scene  ";
    EXPECT_EQ(scenes->SetTitle(7, title, kAllPlanes, 0), kOk);
    EXPECT_EQ(scenes->SetComment(7, "hello", 5, kAllPlanes, 0), kOk);
    const uint8_t date[6] = {26, 11, 13, 14, 40, 0};
    EXPECT_EQ(scenes->SetDateTime(7, date, kAllPlanes), kOk);

    // The exported record imports into another entry byte for byte.
    std::vector<uint8_t> record(scenes->GetEntrySize());
    uint32_t size = uint32_t(record.size());
    ASSERT_EQ(scenes->GetEntryDataAsStored(7, record.data(), &size), kOk);
    ASSERT_EQ(scenes->SetEntryData(9, record.data(), 14856, kAllPlanes, false, 0), kOk);
    uint8_t* a = scenes->GetEntryAddress(7);
    uint8_t* b = scenes->GetEntryAddress(9);
    EXPECT_EQ(0, std::memcmp(a, b, 14856));

    E(50)->SetValue(5, 0, 100, kAllPlanes, 0);
    ASSERT_EQ(scenes->RecallEntry(0, 0, 9, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(E(50)->GetRawValue(5, 0), 700);
    uint8_t got[17] = {};
    EXPECT_EQ(scenes->GetTitle(9, got), kOk);
    EXPECT_EQ(0, std::memcmp(got, title, 16));
    char comment[33] = {};
    EXPECT_EQ(scenes->GetComment(9, comment), kOk);
    EXPECT_STREQ(comment, "hello");
    uint8_t when[6] = {};
    EXPECT_EQ(scenes->GetDateTime(9, when), kOk);
    EXPECT_EQ(0, std::memcmp(when, date, 6));
    EXPECT_EQ(scenes->SetComment(9, "0123456789012345678901234567890123", 33, kAllPlanes, 0), kBadRange);
}

TEST_F(Jn8sMemoryTest, NumberingOfTheSceneListAndTheEffectLibrary)
{
    CLibraryBase* scenes = M().GetLibrary(0);
    EXPECT_EQ(scenes->GetPresetCount(), 1u);
    EXPECT_EQ(scenes->GetEntryCount(), 301u);
    EXPECT_EQ(scenes->StoreEntry(0, 0, 0, kAllPlanes, 0), kPreset);
    EXPECT_EQ(scenes->StoreEntry(0, 0, 301, kAllPlanes, 0), kBadRange);
    EXPECT_EQ(scenes->GetStorageIndex(1), 0u);
    EXPECT_EQ(scenes->StoreEntry(0, 0, 0x8000 | 4, kAllPlanes, 0), kBadRange);
    CLibraryBase* effects = M().GetLibrary(9);
    EXPECT_TRUE(effects->HasData(57, false));
    EXPECT_EQ(effects->StoreEntry(0, 0, 57, kAllPlanes, 0), kPreset);
    EXPECT_EQ(effects->GetStorageIndex(58), 0u);
    uint32_t size = 20000;
    std::vector<uint8_t> buffer(size);
    EXPECT_EQ(scenes->GetEntryData(0, 0xFFFE, buffer.data(), &size, false), kBadRange);
    EXPECT_EQ(M().GetLibrary(1)->StoreEntry(0, 0, 0x8000 | 1, kAllPlanes, 0), kOk);
}

TEST_F(Jn8sMemoryTest, NumberTextUsesSixteenBitArithmetic)
{
    char text[5];
    CLibraryBase* scenes = M().GetLibrary(0);
    ASSERT_EQ(scenes->GetNumberText(101, text), kOk);
    EXPECT_STREQ(text, "100.");
    ASSERT_EQ(scenes->GetNumberText(300, text), kOk);
    EXPECT_STREQ(text, "299.");
    ASSERT_EQ(M().GetLibrary(9)->GetNumberText(7, text), kOk);
    EXPECT_STREQ(text, "  7.");
}

TEST_F(Jn8sMemoryTest, StoreWithTitleTitlesOnlyAStoredEntry)
{
    CLibraryBase* scenes = M().GetLibrary(0);
    const uint8_t title[17] = "Titled on store ";
    ASSERT_EQ(scenes->StoreEntryWithTitle(0, 0, 20, kAllPlanes, 0, title), kOk);
    uint8_t got[17] = {};
    scenes->GetTitle(20, got);
    EXPECT_EQ(0, std::memcmp(got, title, 16));
    EXPECT_EQ(scenes->StoreEntryWithTitle(0, 0, 0, kAllPlanes, 0, title), kPreset);
}

TEST_F(Jn8sMemoryTest, UndoStoreTwiceRestoresTheNewerScene)
{
    CLibraryBase* scenes = M().GetLibrary(0);
    E(50)->SetValue(3, 0, 111, kAllPlanes, 0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 30, kAllPlanes, 0), kOk);
    E(50)->SetValue(3, 0, 222, kAllPlanes, 0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 30, kAllPlanes, 0), kOk);
    int32_t v = 0;
    auto fader = [&] {
        scenes->GetEntryValue(30, 50, 3, 0, &v);
        return v;
    };
    EXPECT_EQ(fader(), 222);
    ASSERT_EQ(scenes->UndoStore(kAllPlanes, 0), kOk);
    EXPECT_EQ(fader(), 111);
    ASSERT_EQ(scenes->UndoStore(kAllPlanes, 0), kOk);
    EXPECT_EQ(fader(), 222);
}

TEST_F(Jn8sMemoryTest, ProtectedEntriesRefuseTitlesButNotProtect)
{
    CLibraryBase* scenes = M().GetLibrary(0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 40, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->SetProtect(40, true, kAllPlanes, 0), kOk);
    const uint8_t title[17] = "cannot be set   ";
    EXPECT_EQ(scenes->SetTitle(40, title, kAllPlanes, 0), kProtected);
    EXPECT_EQ(scenes->StoreEntry(0, 0, 40, kAllPlanes, 0), kProtected);
    EXPECT_EQ(scenes->SetProtect(40, false, kAllPlanes, 0), kOk);
    EXPECT_TRUE(scenes->HasData(40, true));
}

TEST_F(Jn8sMemoryTest, SetPathRulesOfTheJn8sProcedures)
{
    // The alternate fader writes the input fader.
    ASSERT_EQ(E(422)->SetValue(5, 0, 600, kAllPlanes, 0), kOk);
    EXPECT_EQ(E(50)->GetRawValue(5, 0), 600);
    // Effect types that need the availability flag.
    EXPECT_EQ(E(127)->SetValue(0, 10, 52, kAllPlanes, 0), kEffectRefused);
    EXPECT_EQ(E(127)->SetValue(1, 10, 18, kAllPlanes, 0), kRackRefused);
    // A value beyond a known maximum stores the maximum, then is unchanged.
    EXPECT_EQ(E(121)->SetValue(0, 0, 5000, kAllPlanes, 0), kOk);
    EXPECT_EQ(E(121)->GetRawValue(0, 0), 1023);
    EXPECT_EQ(E(121)->SetValue(0, 0, 5000, kAllPlanes, 0), kUnchanged);
    // Day limits follow the leap-year rule.
    E(2)->SetValue(1, 0, 1, kAllPlanes, 0);
    E(2)->SetValue(0, 0, 0, kAllPlanes, 0);
    EXPECT_EQ(E(2)->GetMax(0, 2), 28);
    E(2)->SetValue(0, 0, 100, kAllPlanes, 0);
    EXPECT_EQ(E(2)->GetMax(0, 2), 27);
    // Default names.
    auto name = [&](uint32_t element, uint32_t ch) {
        const uint32_t v = uint32_t(E(element)->GetDefaultValue(ch, 0));
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    EXPECT_EQ(name(147, 0), "ch 1");
    EXPECT_EQ(name(147, 48), "Rt1L");
    EXPECT_EQ(name(147, 49), "Rt1R");
    EXPECT_EQ(name(153, 0), "MX 1");
    EXPECT_EQ(name(153, 12), "Fx 1");
}

TEST_F(Jn8sMemoryTest, AWriteMarksTheCurrentMemoryEditedUnlessExempt)
{
    E(kStatusElement)->SetValueForced(0, 2, 0, kAllPlanes, 0);
    E(1)->SetValue(0, 0, 0x41424344, kAllPlanes, 0);
    EXPECT_EQ(E(kStatusElement)->GetRawValue(0, 2), 0);
    E(50)->SetValue(1, 0, 321, kAllPlanes, 0);
    EXPECT_EQ(E(kStatusElement)->GetRawValue(0, 2), 1);
}

}  // namespace
