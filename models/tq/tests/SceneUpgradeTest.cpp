// Scene records of every older layout, generated from the layouts, upgrade
// to the current record that a value-by-value reading of the rules gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "DescParsers.h"
#include "RecordKinds.h"
#include "RecordChecksum.h"
#include "RecordImport.h"
#include "SceneLayout.h"
#include "SceneUpgrade.h"
#include "TqModelTable.h"

namespace {

using namespace tq;
using namespace tq::scene;

// A stand-in for the values of the console memory that reads the file.
class LiveValues : public ILiveValues {
public:
    int32_t Value(uint32_t element, uint32_t instance, uint32_t param) const override
    {
        return int32_t(0x100 + element * 7 + instance * 13 + param * 3);  // low byte is what counts
    }
};

// Every stored value differs from the initial record's value of the same
// place, so a value taken from the wrong source shows; bit values are
// inverted, others complemented within their stored width.
int32_t Pattern(uint32_t element, uint32_t param, uint32_t instance, uint8_t type)
{
    bool found = false;
    const int32_t initial = ReadValue(InitialRecord(), element, param, instance, &found);
    EXPECT_TRUE(found) << element << "/" << param << "/" << instance;
    const uint32_t width = vega::TypeWidth(type);
    if (width == 0)
        return initial ? 0 : 1;
    const uint32_t flipped = ~uint32_t(initial);
    return width == 4 ? int32_t(flipped) : int32_t(flipped & ((1u << (8 * width)) - 1));
}

// A stored record of the layout, every value from the pattern; pad bytes
// hold 0xA5, so a copy that reaches past the values shows too (the unused
// bits of a bit run's last byte stay 0, as a console stores them).
std::vector<uint8_t> MakeStored(uint16_t version)
{
    std::vector<uint8_t> record(kStoredSize[version], 0xA5);
    vega::WalkRecordLayout(Layout(version), Shapes(version <= 1), 1, [&](const vega::LayoutRun& run) {
        if (vega::TypeWidth(run.valueType) == 0)
            std::memset(record.data() + run.offset, 0, (run.values + 7) / 8);
        for (uint32_t i = 0; i < run.values; ++i)
            vega::WriteStoredValue(record.data() + run.offset, run.valueType, i,
                                   Pattern(run.item->element, run.parameter, i, run.valueType));
        return true;
    });
    std::memcpy(record.data(), "Scene Under Test", 16);
    vega::SetRecordLayoutVersion(record.data(), version);
    record[19] = 0;
    vega::WriteRecordChecksum(record.data(), record.size());
    return record;
}

// What the upgrade must give, value by value: the stored value where the old
// layout holds it and the rules take it, else the initial value.
std::vector<uint8_t> Expected(uint16_t version, const std::vector<uint8_t>& stored, const ILiveValues* memory,
                              uint32_t length = kRecordSize)
{
    std::vector<uint8_t> out(InitialRecord(), InitialRecord() + kRecordSize);
    out.resize(length, 0);
    vega::WalkRecordLayout(Layout(6), Shapes(false), 1, [&](const vega::LayoutRun& run) {
        const uint32_t element = run.item->element;
        for (uint32_t i = 0; i < run.values; ++i) {
            ValuePlace from{};
            if (!Locate(version, element, run.parameter, i, &from))
                continue;
            if (version <= 1 && (element == 45 || element == 46 || element == 159) && i >= 8)
                continue;
            const int32_t v = vega::ReadStoredValue(stored.data() + from.offset, from.type, from.bit);
            WriteValue(out.data(), element, run.parameter, i, v);
        }
        return true;
    });
    if (version <= 1 && memory) {
        for (uint32_t k = 0; k <= 12; ++k) {
            uint32_t instances = 0, params = 0;
            ElementShape(734 + k, &instances, &params);
            for (uint32_t c = 0; c < instances; ++c)
                for (uint32_t p = 0; p < params; ++p)
                    WriteValue(out.data(), 734 + k, p, c, memory->Value(359 + k, c, p) & 0xFF);
        }
    }
    if (version <= 4)
        for (uint32_t e = 862; e <= 866; ++e) {
            uint32_t instances = 0, params = 0;
            ElementShape(e, &instances, &params);
            for (uint32_t c = 0; c < instances; ++c)
                WriteValue(out.data(), e, 0, c, 3);
        }
    vega::SetRecordLayoutVersion(out.data(), 6);
    std::memset(out.data() + 39444, 0, 4);
    vega::WriteRecordChecksum(out.data(), out.size());
    return out;
}

TEST(SceneLayout, EveryLayoutPacksToItsSize)
{
    for (uint16_t v = 0; v <= 6; ++v)
        EXPECT_EQ(vega::CalcLayoutSize(&Layout(v), Shapes(false), 1), kPackedSize[v]) << "layout " << v;
    ValuePlace p{};
    ASSERT_TRUE(Locate(6, 947, 0, 0, &p));
    EXPECT_EQ(p.offset, 38819u);
    ASSERT_TRUE(Locate(0, 162, 0, 0, &p));
    EXPECT_EQ(p.offset, 30260u);
    ASSERT_TRUE(Locate(1, 167, 0, 0, &p));
    EXPECT_EQ(p.offset, 30532u);
    EXPECT_TRUE(vega::IsRecordChecksumValid(InitialRecord(), kRecordSize));
    // 102 pad bytes in 80 runs, the first at 97 and the last two at 39442-39443.
    uint32_t pads = 0;
    for (const PadRun& run : PadRuns())
        pads += run.length;
    EXPECT_EQ(pads, 102u);
    ASSERT_EQ(PadRuns().size(), 80u);
    EXPECT_EQ(PadRuns().front().offset, 97u);
    EXPECT_EQ(PadRuns().back().offset, 39442u);
    EXPECT_EQ(std::memcmp(InitialRecord(), "Initial Data    ", 16), 0);
}

TEST(SceneUpgrade, EveryOlderLayoutGivesTheExpectedCurrentRecord)
{
    const LiveValues memory;
    for (uint16_t v = 0; v <= 5; ++v) {
        const std::vector<uint8_t> stored = MakeStored(v);
        std::vector<uint8_t> out(kRecordSize, 0xAA);
        ASSERT_EQ(UpgradeSceneRecord(v, stored.data(), uint32_t(stored.size()), out.data(), kRecordSize, &memory),
                  kRecordOk)
            << "layout " << v;
        const std::vector<uint8_t> expected = Expected(v, stored, &memory);
        EXPECT_TRUE(out == expected) << "layout " << v;

        EXPECT_TRUE(vega::IsRecordChecksumValid(out.data(), kRecordSize)) << "layout " << v;
        EXPECT_EQ(out[16], 0);
        EXPECT_EQ(out[17], 6);
    }
}

TEST(SceneUpgrade, EdgeCasesOfTheOldLayouts)
{
    // Layout 0: an 8-bit value of element 162 becomes a 16-bit one.
    std::vector<uint8_t> v0 = MakeStored(0);
    v0[30260] = 200;
    vega::WriteRecordChecksum(v0.data(), v0.size());
    std::vector<uint8_t> out(kRecordSize);
    ASSERT_EQ(UpgradeSceneRecord(0, v0.data(), uint32_t(v0.size()), out.data(), kRecordSize, nullptr), kRecordOk);
    EXPECT_EQ(out[30456], 0x00);
    EXPECT_EQ(out[30457], 0xC8);
    for (uint32_t c = 0; c < 96; ++c)
        EXPECT_EQ(ReadValue(out.data(), 66, 2, c), 1) << c;
    // Without a live memory, elements 734-746 keep their initial values.
    EXPECT_EQ(ReadValue(out.data(), 734, 0, 0), ReadValue(InitialRecord(), 734, 0, 0));
    EXPECT_EQ(ReadValue(out.data(), 746, 1, 0), ReadValue(InitialRecord(), 746, 1, 0));

    // Layout 1: instances 8 on of element 45 take the initial values.
    std::vector<uint8_t> v1 = MakeStored(1);
    ValuePlace at{};
    ASSERT_TRUE(Locate(1, 45, 1, 12, &at));
    v1[at.offset] = 5;
    ASSERT_TRUE(Locate(1, 45, 1, 3, &at));
    v1[at.offset] = 9;
    vega::WriteRecordChecksum(v1.data(), v1.size());
    ASSERT_EQ(UpgradeSceneRecord(1, v1.data(), uint32_t(v1.size()), out.data(), kRecordSize, nullptr), kRecordOk);
    EXPECT_EQ(ReadValue(out.data(), 45, 1, 12), 37);
    EXPECT_EQ(ReadValue(out.data(), 45, 1, 3), 9);

    // Layout 3: the stored bytes stay but for version and pad bytes.
    const std::vector<uint8_t> v3 = MakeStored(3);
    ASSERT_EQ(UpgradeSceneRecord(3, v3.data(), uint32_t(v3.size()), out.data(), kRecordSize, nullptr), kRecordOk);
    std::vector<bool> pad(kRecordSize, false);
    for (const PadRun& run : PadRuns())
        for (uint32_t i = 0; i < run.length; ++i)
            pad[run.offset + i] = true;
    for (uint32_t i = 0; i < 38132; ++i) {
        if (i == 16 || i == 17)
            continue;
        ASSERT_EQ(out[i], pad[i] ? 0 : v3[i]) << "byte " << i;
    }
    EXPECT_EQ(ReadValue(out.data(), 848, 0, 0), 1);
    EXPECT_EQ(ReadValue(out.data(), 862, 0, 95), 3);
    EXPECT_EQ(ReadValue(out.data(), 866, 0, 53), 3);
    EXPECT_EQ(ReadValue(out.data(), 865, 2, 2), 30);

    // Layout 5 keeps its scene EQ types; element 872 stays 0.
    const std::vector<uint8_t> v5 = MakeStored(5);
    ASSERT_EQ(UpgradeSceneRecord(5, v5.data(), uint32_t(v5.size()), out.data(), kRecordSize, nullptr), kRecordOk);
    ASSERT_TRUE(Locate(5, 862, 0, 4, &at));
    EXPECT_EQ(ReadValue(out.data(), 862, 0, 4), v5[at.offset]);
    EXPECT_EQ(out[38818], 0);
}

TEST(SceneUpgrade, LongerBufferTakesTheChecksumInItsOwnLastWord)
{
    const std::vector<uint8_t> v2 = MakeStored(2);
    std::vector<uint8_t> out(kRecordSize + 10);
    ASSERT_EQ(UpgradeSceneRecord(2, v2.data(), uint32_t(v2.size()), out.data(), uint32_t(out.size()), nullptr),
              kRecordOk);
    EXPECT_TRUE(vega::IsRecordChecksumValid(out.data(), out.size()));
    EXPECT_TRUE(out == Expected(2, v2, nullptr, kRecordSize + 10));
}

TEST(SceneUpgrade, ShortRecordIsRefusedBeforeAnythingIsWritten)
{
    for (uint16_t v = 0; v <= 5; ++v) {
        std::vector<uint8_t> stored = MakeStored(v);
        stored.resize(stored.size() - 4);
        vega::WriteRecordChecksum(stored.data(), stored.size());
        std::vector<uint8_t> out(kRecordSize, 0x5A);
        EXPECT_EQ(UpgradeSceneRecord(v, stored.data(), uint32_t(stored.size()), out.data(), kRecordSize, nullptr),
                  kRecordUnknownLayout);
        EXPECT_EQ(out, std::vector<uint8_t>(kRecordSize, 0x5A)) << "layout " << v;
    }
}

// A record of one of this program's designed layouts.
std::vector<uint8_t> DesignedRecord(uint32_t size, uint16_t version, uint8_t variant)
{
    std::vector<uint8_t> r(size, 0x11);
    std::memcpy(r.data(), "Library Entry   ", 16);
    vega::SetRecordLayoutVersion(r.data(), version);
    r[19] = variant;
    vega::WriteRecordChecksum(r.data(), r.size());
    return r;
}

TEST(RecordImport, TheCasesOfTheImport)
{
    const ImportContext own{nullptr, true};
    const ImportContext foreign{nullptr, false};
    struct Case {
        const char* what;
        uint32_t library;
        std::vector<uint8_t> record;
        ImportContext context;
        uint16_t result;
    };
    std::vector<uint8_t> badSum = MakeStored(6 - 1);
    badSum[100] ^= 1;
    std::vector<uint8_t> newer(kRecordSize + 64, 0x22);
    vega::SetRecordLayoutVersion(newer.data(), 7);
    newer[19] = 0;
    vega::WriteRecordChecksum(newer.data(), newer.size());
    std::vector<uint8_t> shortNewer(newer.begin(), newer.begin() + kRecordSize - 8);
    vega::WriteRecordChecksum(shortNewer.data(), shortNewer.size());
    const Case cases[] = {
        {"bad checksum", 0, badSum, own, kRecordBadChecksum},
        {"input EQ of this program", 5, DesignedRecord(72, 2, 0), own, kRecordOk},
        {"input EQ of a foreign file", 5, DesignedRecord(72, 2, 0), foreign, kRecordUnknownLayout},
        {"older designed layout", 5, DesignedRecord(64, 0, 0), own, kRecordUnknownLayout},
        {"newer designed layout", 5, DesignedRecord(72, 3, 0), own, kRecordUnknownLayout},
        {"variant past the library's", 5, DesignedRecord(72, 2, 1), own, kRecordUnknownLayout},
        {"current record longer than its slot", 5, DesignedRecord(76, 2, 0), own, kRecordUnknownLayout},
        {"current record shorter than its kind", 5, DesignedRecord(68, 2, 0), own, kRecordUnknownLayout},
        {"matrix channel at its own size", 4, DesignedRecord(156, 2, 1), own, kRecordOk},
        {"current memory of this program", kCurrentMemoryImport, DesignedRecord(9016, 8, 0), own, kRecordOk},
        {"current memory of a foreign file", kCurrentMemoryImport, DesignedRecord(9016, 8, 0), foreign,
         kRecordUnknownLayout},
        {"newer scene read by its prefix", 0, newer, foreign, kRecordOk},
        {"newer scene shorter than the current one", 0, shortNewer, foreign, kRecordUnknownLayout},
        {"older scene of a foreign file", 0, MakeStored(4), foreign, kRecordOk},
        {"Coral rack record of a foreign file", 11, DesignedRecord(32, 0, 0), foreign, kRecordOk},
        {"Coral rack record of a newer layout", 11, DesignedRecord(32, 1, 0), foreign, kRecordUnknownLayout},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(kRecordSize, 0x5A);
        ImportNote note;
        const uint16_t r = ImportRecord(c.library, c.record.data(), uint32_t(c.record.size()), out.data(),
                                        uint32_t(out.size()), c.context, &note);
        EXPECT_EQ(r, c.result) << c.what;
        if (r != kRecordOk)
            EXPECT_EQ(out, std::vector<uint8_t>(kRecordSize, 0x5A)) << c.what << ": destination touched";
        else if (c.library == 0)
            EXPECT_TRUE(vega::IsRecordChecksumValid(out.data(), kRecordSize)) << c.what;
        if (std::strcmp(c.what, "newer scene read by its prefix") == 0) {
            EXPECT_TRUE(note.newer);
            EXPECT_EQ(vega::GetRecordLayoutVersion(out.data()), 6);
        }
    }
}

TEST(RecordKinds, TheKindsAreTheModelTables)
{
    const vega::MemModelTable& table = vega::tq::tqModelTable();
    const vega::CLibraryDescParser libraries(table.libraryDescTable);
    ASSERT_EQ(libraries.GetCount(), kLibraryCount);
    for (uint32_t l = 0; l < kLibraryCount; ++l) {
        const vega::LibraryDescHead* head = libraries.GetEntry(l);
        const vega::RecordTypeDesc* types = libraries.GetRecordTypes(l);
        ASSERT_EQ(VariantCount(l), head->recordTypeCount) << "library " << l;
        uint32_t largest = 0;
        for (uint32_t v = 0; v < VariantCount(l); ++v) {
            const RecordKind* kind = LibraryKind(l, v);
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(kind->recordType, types[v].recordType) << "library " << l << " variant " << v;
            EXPECT_EQ(kind->currentVersion, types[v].currentVersion) << "library " << l << " variant " << v;
            EXPECT_EQ(kind->size, vega::tq::tqRecordSize(kind->recordType, kind->currentVersion)) << "library " << l;
            largest = std::max(largest, kind->size);
        }
        EXPECT_EQ(LibraryKind(l, VariantCount(l)), nullptr) << "library " << l;
        EXPECT_EQ(LibraryRecordSize(l), largest) << "library " << l;
    }
    EXPECT_EQ(VariantCount(kLibraryCount), 0u);
    const vega::CCollectionDescParser collections(table.collectionDescTable);
    const vega::RecordTypeDesc* current = collections.GetEntry(kCurrentMemoryCollection);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(CurrentMemoryKind().recordType, current->recordType);
    EXPECT_EQ(CurrentMemoryKind().currentVersion, current->currentVersion);
    EXPECT_EQ(CurrentMemoryKind().size, vega::tq::tqRecordSize(71, current->currentVersion));
}

TEST(RecordImport, OnlyTheConsolesOwnLayoutsComeFromAForeignFile)
{
    // The scene record's layout and the header-only records of the Coral
    // rack libraries (11-16, 23-25) are the console's; every other layout is
    // this program's design and is read only from its own files.
    const ImportContext foreign{nullptr, false};
    const ImportContext own{nullptr, true};
    for (uint32_t l = 1; l < kLibraryCount; ++l) {
        const bool console = (l >= 11 && l <= 16) || (l >= 23 && l <= 25);
        for (uint32_t v = 0; v < VariantCount(l); ++v) {
            const RecordKind* kind = LibraryKind(l, v);
            const std::vector<uint8_t> record = DesignedRecord(kind->size, kind->currentVersion, uint8_t(v));
            std::vector<uint8_t> out(LibraryRecordSize(l));
            EXPECT_EQ(ImportRecord(l, record.data(), uint32_t(record.size()), out.data(), uint32_t(out.size()), foreign),
                      console ? kRecordOk : kRecordUnknownLayout)
                << "library " << l << " variant " << v;
            EXPECT_EQ(ImportRecord(l, record.data(), uint32_t(record.size()), out.data(), uint32_t(out.size()), own),
                      kRecordOk)
                << "library " << l << " variant " << v;
        }
    }
}

TEST(RecordKinds, EveryInitialRecordHoldsValuesInTheirRanges)
{
    // A cleared memory and every preset entry take these records: a value
    // outside its parameter's range would be refused by the other model or
    // read back as the default.
    const vega::MemModelTable& table = vega::tq::tqModelTable();
    const vega::CElementDescParser elements(table.elementDescTable);
    const vega::CLibraryDescParser libraries(table.libraryDescTable);
    const vega::CCollectionDescParser collections(table.collectionDescTable);
    std::vector<const vega::RecordTypeDesc*> kinds;
    for (uint32_t l = 0; l < libraries.GetCount(); ++l)
        for (uint32_t v = 0; v < libraries.GetEntry(l)->recordTypeCount; ++v)
            kinds.push_back(&libraries.GetRecordTypes(l)[v]);
    for (uint32_t c = 0; c < collections.GetCount(); ++c)
        kinds.push_back(collections.GetEntry(c));
    ASSERT_EQ(kinds.size(), 97u);
    uint32_t checked = 0;
    for (const vega::RecordTypeDesc* kind : kinds) {
        if (kind->initialData == 0)
            continue;
        const uint8_t* image = table.initialDataTable[kind->initialData];
        const vega::RecordLayout& layout = *table.recordVersionTable[kind->recordType][kind->currentVersion].layout;
        vega::WalkRecordLayout(layout, Shapes(false), 1, [&](const vega::LayoutRun& run) {
            const uint32_t element = run.item->element;
            if (element >= 403 && element <= 414)
                return true;  // header and checksum
            const vega::ElementDescView view = elements.GetView(element);
            const vega::ParamInfo& info = table.paramInfoTable[view.Param(run.parameter).infoRow];
            for (uint32_t i = 0; i < run.values; ++i) {
                const int32_t value = vega::ReadStoredValue(image + run.offset, run.valueType, i);
                bool above = false;
                EXPECT_TRUE(vega::StoredValueInRange(run.valueType, value, info.minimum, info.maximum, &above))
                    << "record type " << kind->recordType << " element " << element << " parameter "
                    << run.parameter << " instance " << i << ": " << value;
                ++checked;
            }
            return true;
        });
    }
    EXPECT_GT(checked, 50000u);
}

} // namespace
