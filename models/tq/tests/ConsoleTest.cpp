// The console memory of a TQ model object: records it hands out carry their
// current marks, and the rack-edited note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordChecksum.h"
#include "RecordImport.h"
#include "TQConsole.h"

namespace {

// The current-memory record read from the memory says it is of the current
// layout and imports back as it is, with no upgrade.
TEST(TQConsole, TheCurrentMemoryRecordReadsBackUnchanged)
{
    tq::TQConsole console;
    vega::CCollectionBase* current = console.Collection(tq::kCurrentMemoryCollection);
    ASSERT_NE(current, nullptr);
    std::vector<uint8_t> record(current->GetDataSize());
    ASSERT_EQ(current->GetData(0, 0, record.data(), uint32_t(record.size())), vega::kMemOk);
    EXPECT_EQ(vega::GetRecordLayoutVersion(record.data()), tq::CurrentMemoryKind().currentVersion);
    EXPECT_NE(tq::CurrentMemoryKind().currentVersion, 0);
    EXPECT_TRUE(vega::IsRecordChecksumValid(record.data(), record.size()));

    std::vector<uint8_t> imported(record.size(), 0xEE);
    tq::ImportNote note;
    const tq::ImportContext context{&console.Values(), true};
    ASSERT_EQ(tq::ImportRecord(tq::kCurrentMemoryImport, record.data(), uint32_t(record.size()), imported.data(),
                               uint32_t(imported.size()), context, &note),
              tq::kRecordOk);
    EXPECT_FALSE(note.upgraded);
    EXPECT_TRUE(imported == record);

    // The older layouts of this record cannot be placed with certainty: a
    // record of one is refused (and counted by the caller), even from a file
    // of this program, and nothing is written.
    for (uint16_t older : {0, 1, 7}) {
        vega::SetRecordLayoutVersion(record.data(), older);
        vega::WriteRecordChecksum(record.data(), record.size());
        std::vector<uint8_t> untouched(record.size(), 0xEE);
        EXPECT_EQ(tq::ImportRecord(tq::kCurrentMemoryImport, record.data(), uint32_t(record.size()),
                                   untouched.data(), uint32_t(untouched.size()), context),
                  tq::kRecordUnknownLayout)
            << older;
        EXPECT_TRUE(untouched == std::vector<uint8_t>(record.size(), 0xEE)) << older;
    }
}

// Storing a Coral rack library entry names the slot side's library after the
// library's current title, in the storing memory's own rack: another model
// object's rack keeps its names.
TEST(TQConsole, TwoConsolesKeepTheirOwnRacks)
{
    tq::TQConsole a;
    tq::TQConsole b;
    const char title[] = "Alpha Hall      ";
    vega::CElement* titles = a.Memory().GetElement(403);
    ASSERT_NE(titles, nullptr);
    for (uint32_t w = 0; w < 4; ++w)
        titles->WriteRawValue(11, w, int32_t(vega::LoadBE32(reinterpret_cast<const uint8_t*>(title) + 4 * w)), 0);
    vega::CLibraryBase* rackLibrary = a.Library(11);
    ASSERT_NE(rackLibrary, nullptr);
    ASSERT_EQ(rackLibrary->StoreEntry(0, 1 * 2 + 0, 3, vega::kAllPlanes, 0), vega::kMemOk);  // slot 1, left

    std::string name;
    a.Rack().accessor().getRackLibraryName(&name, 1, 0);
    EXPECT_EQ(name.substr(0, 10), "Alpha Hall");
    b.Rack().accessor().getRackLibraryName(&name, 1, 0);
    EXPECT_EQ(name.find("Alpha"), std::string::npos) << name;
}

TEST(TQConsole, RackEditedFlagIsWrittenAndMarked)
{
    tq::TQConsole console;
    vega::CElement* status = console.Memory().GetElement(415);
    ASSERT_NE(status, nullptr);
    status->ClearAllChanged(vega::kAllPlanes);
    EXPECT_EQ(console.SetRackEditedFlag(1), 0);
    EXPECT_EQ(status->GetRawValue(0, 2), 1);
    EXPECT_TRUE(status->IsChanged(0, 2, 1));
    EXPECT_EQ(console.SetRackEditedFlag(0), 0);
    EXPECT_EQ(status->GetRawValue(0, 2), 0);
}

// A fresh console's effect racks hold the types the rack defaults give, and
// a rack's default title is the name of its type.
TEST(TQConsole, EffectRacksStartWithTheirDefaultTypes)
{
    tq::TQConsole console;
    vega::CElement* racks = console.Memory().GetElement(136);
    ASSERT_NE(racks, nullptr);
    const int32_t types[8] = {58, 59, 60, 0, 1, 3, 11, 7};
    for (uint32_t rack = 0; rack < 8; ++rack) {
        EXPECT_EQ(racks->GetValue(rack, 10, false), types[rack]) << rack;
        EXPECT_EQ(racks->GetDefaultValue(rack, 10), types[rack]) << rack;
    }
    ASSERT_EQ(racks->SetValue(5, 10, 0, vega::kAllPlanes, 0), vega::kMemOk);
    EXPECT_EQ(racks->GetDefaultValue(5, 0), 0x52657665);  // "Reverb Hall": "Reve"
}

} // namespace
