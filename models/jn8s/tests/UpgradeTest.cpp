// Stored records of older layouts are upgraded into the current layout when
// a file is read.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "JN8S.h"
#include "JN8SModel.h"
#include "Jn8sMemory.h"
#include "Jn8sTables.h"
#include "RecordChecksum.h"
#include "Upgrades.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An older record: zeros with the given version and a valid checksum.
Bytes OldRecord(uint32_t type, uint32_t version) {
    Bytes record(jn8s::StoredLayoutSize(type, version), 0);
    std::memcpy(record.data(), "Old Record      ", 16);
    record[16] = 0;
    record[17] = uint8_t(version);
    return record;
}

void Seal(Bytes& record) { vega::WriteRecordChecksum(record.data(), record.size()); }

TEST(JN8SUpgradeTest, OlderLayoutsHaveTheirStoredSizes) {
    struct Case {
        uint32_t type, version, bytes;
    } cases[] = {{0, 0, 14676}, {0, 1, 14744}, {0, 2, 14824}, {0, 3, 14824}, {3, 0, 328},  {19, 0, 168}, {20, 0, 1572},
                 {20, 1, 1644}, {20, 2, 1820}, {42, 0, 388},   {42, 1, 564},  {43, 0, 464}, {44, 0, 88}};
    for (const Case& c : cases)
        EXPECT_EQ(jn8s::StoredLayoutSize(c.type, c.version), c.bytes) << "type " << c.type << " version " << c.version;
}

jn8s::CCollectionBase* Collection(IMixer& m, uint32_t n) {
    return static_cast<jn8s::JN8SModel&>(m).Store().Collection(n);
}

TEST(JN8SUpgradeTest, UpgradesCarryValuesAndApplyTheRules) {
    struct Destroy {
        void operator()(IMixer* m) const { m->Destroy(); }
    };
    std::unique_ptr<IMixer, Destroy> model(JN8S::create());
    jn8s::CLibraryBase* scenes = static_cast<jn8s::JN8SModel&>(*model).Store().Library(0);

    // A version-0 scene: the group mask widens with bit 3 copied into bit 8,
    // an insert-location bit becomes 1, the head-amp filter gets its new defaults.
    Bytes scene = OldRecord(0, 0);
    ASSERT_TRUE(jn8s::SetStoredValue(scene.data(), 0, 0, 18, 0, 0, 0x08));
    ASSERT_TRUE(jn8s::SetStoredValue(scene.data(), 0, 0, 18, 0, 1, 0xF7));
    ASSERT_TRUE(jn8s::SetStoredValue(scene.data(), 0, 0, 45, 1, 9, 1));
    ASSERT_TRUE(jn8s::SetStoredValue(scene.data(), 0, 0, 50, 0, 4, 600));
    Seal(scene);
    ASSERT_TRUE(model->AddCurrentData(16, 3, uint32_t(scene.size()), scene.data()));
    Bytes current(scenes->GetEntrySize());
    unsigned size = uint32_t(current.size());
    ASSERT_TRUE(model->GetLibraryData(0, 3, current.data(), &size));
    ASSERT_EQ(size, 14856u);
    auto value = [&](uint32_t e, uint32_t p, uint32_t ch) {
        int32_t v = 0;
        scenes->GetValueInRecord(e, p, ch, &v, current.data());
        return v;
    };
    EXPECT_EQ(value(18, 0, 0), 0x0108);
    EXPECT_EQ(value(18, 0, 1), 0x00F7);
    EXPECT_EQ(value(45, 1, 9), 1);
    EXPECT_EQ(value(50, 0, 4), 600);
    EXPECT_EQ(value(41, 2, 30), 28);
    EXPECT_EQ(value(159, 1, 0), 1);
    EXPECT_EQ(current[16] * 256 + current[17], 4);
    EXPECT_EQ(std::memcmp(current.data(), scene.data(), 16), 0);
    EXPECT_EQ(std::memcmp(current.data() + 18, scene.data() + 18, 10), 0);
    EXPECT_TRUE(vega::IsRecordChecksumValid(current.data(), 14856));

    // A version-1 current-memory record gains the second six units.
    jn8s::CCollectionBase* setup = Collection(*model, 22);
    Bytes old22 = OldRecord(42, 1);
    Seal(old22);
    Bytes new22;
    ASSERT_EQ(jn8s::UpgradeStoredRecord(42, old22.data(), uint32_t(old22.size()), new22), 0u);
    ASSERT_EQ(new22.size(), 568u);
    EXPECT_TRUE(model->AddCurrentData(81, 0, uint32_t(old22.size()), old22.data()));
    for (uint32_t ch = 6; ch < 12; ++ch) {
        int32_t v = 0;
        setup->GetValueInRecord(182, 0, ch, &v, new22.data());
        EXPECT_EQ(v, int32_t(ch - 5));
    }
    int32_t v295 = 0;
    setup->GetValueInRecord(295, 0, 0, &v295, new22.data());
    EXPECT_EQ(v295, 1);
}

TEST(JN8SUpgradeTest, ARecordShorterThanItsVersionIsRefused) {
    struct Destroy {
        void operator()(IMixer* m) const { m->Destroy(); }
    };
    std::unique_ptr<IMixer, Destroy> model(JN8S::create());
    Bytes scene = OldRecord(0, 2);
    scene.resize(scene.size() - 40);
    Seal(scene);
    EXPECT_FALSE(model->AddCurrentData(16, 3, uint32_t(scene.size()), scene.data()));
    EXPECT_FALSE(model->LibraryHasValidData(0, 3));
    Bytes whole = OldRecord(0, 2);
    Seal(whole);
    EXPECT_TRUE(model->AddCurrentData(16, 3, uint32_t(whole.size()), whole.data()));
    EXPECT_TRUE(model->LibraryHasValidData(0, 3));
}

}  // namespace
