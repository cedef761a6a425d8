// The field table, the field tag paths and the library kind table: counts,
// the rows other code names by number, and the lookups built on them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FieldTables.h"
#include "LibraryKind.h"
#include "config/DataContainerForNimbus.h"

using namespace MMSFUNC;

namespace {
std::string str(const char* s) { return s ? s : "(none)"; }
}

TEST(FieldTable, RowsNamedElsewhere)
{
    const struct {
        uint32_t n;
        const char* name;
        const char* tag;
        uint32_t scene;
        uint32_t filing;
    } rows[] = {
        {0, "Mixing", "BAM", 1, 1},           {2, "CoralRack", "BAA", 1, 1},
        {4, "Setup", "BAU", 0, 1},            {9, "SceneList", "BAL", 0, 2},
        {11, "SceneInfo", "BAN", 0, 1},       {14, "PresetInfo", "PresetInfo", 0, 0},
        {16, "Backup", nullptr, 0, 1},        {19, "TARN000/Processing", "CAP", 1, 1},
        {30, "TARN011/Processing", "CLP", 1, 1}, {31, "TARN100/Processing", "CMP", 1, 1},
        {42, "TARN111/Processing", "CXP", 1, 1}, {66, "TARN111/Setup", "CXS", 0, 1},
        {91, "TARN000/CardSetup", "CAC", 0, 1},  {115, "TARN000/CardStatus", nullptr, 0, 0},
        {139, "CSIO00/Processing", "HAP", 1, 1}, {142, "CSIO01/Setup", "HBS", 0, 1},
        {149, "SELF/ConsoleSetup", "DAS", 0, 0}, {154, "SELF/ConsoleSceneInfo2", "BAN", 0, 0},
        {165, "SELF/Console", nullptr, 0, 0},
    };
    for (const auto& r : rows) {
        const FieldInfo& info = fieldInfoOf(r.n);
        EXPECT_EQ(info.number, int32_t(r.n));
        EXPECT_EQ(str(info.name), str(r.name)) << r.n;
        EXPECT_EQ(str(info.tag), str(r.tag)) << r.n;
        EXPECT_EQ(info.sceneFlag, r.scene) << r.n;
        EXPECT_EQ(info.filingKind, r.filing) << r.n;
    }
    for (uint32_t n : {166u, 167u, 0xFFFFFFFFu}) {
        EXPECT_EQ(fieldInfoOf(n).number, -1);
        EXPECT_EQ(fieldInfoOf(n).tag, nullptr);
    }
    uint32_t scenes = 0;
    for (uint32_t n = 0; n < kFieldCount; ++n) {
        EXPECT_EQ(fieldInfoOf(n).number, int32_t(n));
        scenes += isSceneFieldIndex(n);
    }
    EXPECT_EQ(scenes, 29u);
}

TEST(FieldTable, UnitArithmetic)
{
    uint32_t group = 9, index = 9, n = 0;
    EXPECT_EQ(tarnProcessingUnit(31, &group, &index), 0u);
    EXPECT_EQ(group, 1u);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(tarnProcessingUnit(43, &group, &index), 0x80000000u);
    EXPECT_EQ(tarnProcessingField(1, 11, &n), 0u);
    EXPECT_EQ(n, 42u);
    EXPECT_EQ(tarnProcessingField(2, 0, &n), 0x80000000u);
    EXPECT_EQ(csioProcessingField(1, &n), 0u);
    EXPECT_EQ(n, 140u);
    EXPECT_EQ(csioProcessingUnit(141, &n), 0x80000000u);
    EXPECT_TRUE(isCsioField(148));
    EXPECT_FALSE(isCsioProcessingField(141));
}

TEST(FieldTagPaths, TableAndRouting)
{
    FieldTagArchiverForNimbus& a = FieldTagArchiverForNimbus::getInstance();
    uint32_t count = 0;
    for (uint32_t n = 0; n < 170; ++n)
        count += a.getFieldTagPath(n) != nullptr;
    EXPECT_EQ(count, 116u);
    const struct {
        uint32_t n;
        const char* path;
    } rows[] = {{0, "EN00/mix"},      {9, "EN00/slst"},     {14, "EN00/llst"},    {19, "HKIO000/proc"},
                {30, "HKIO011/proc"}, {31, "HKIO100/proc"}, {66, "HKIO111/stup"}, {67, "HKIO000/bkup"},
                {114, "HKIO111/cdsp"}, {146, "CSIO01/cdsp"}, {149, "stup"},        {13, nullptr},
                {115, nullptr},        {166, nullptr}};
    for (const auto& r : rows)
        EXPECT_EQ(str(a.getFieldTagPath(r.n)), str(r.path)) << r.n;
    EXPECT_TRUE(a.isSceneField(140));
    EXPECT_FALSE(a.isSceneField(11));
    EXPECT_EQ(backupContainerOf(4), 1);
    EXPECT_EQ(backupContainerOf(11), 0);
    EXPECT_EQ(backupContainerOf(9), -1);
    EXPECT_EQ(backupContainerOf(145), 1);
    EXPECT_EQ(backupContainerOf(147), -1);
}

TEST(LibraryKinds, TableAndLookups)
{
    ASSERT_EQ(getLibraryKindInfo(91), nullptr);
    const LibraryKindInfo* eq = getLibraryKindInfo(0);
    ASSERT_NE(eq, nullptr);
    EXPECT_STREQ(eq->title, "INPUT  EQ LIBRARY");
    EXPECT_STREQ(eq->folder, "Lib/InEQ");
    EXPECT_STREQ(eq->shortName, "EQInput");
    EXPECT_STREQ(getLibraryKindInfo(54)->infoPath, "SIMULATE/Info/FileName");
    EXPECT_STREQ(getLibraryKindInfo(59)->shortName, "Sextant2611");
    EXPECT_STREQ(getLibraryKindInfo(59)->infoPath, "SEXTANT2620/Info/FileName");
    EXPECT_EQ(getLibraryKindInfo(90)->fieldIndex, 166u);
    const struct {
        uint32_t in, out;
    } users[] = {{89, 0}, {88, 1}, {90, 2}, {81, 29}, {87, 65}, {5, 5}};
    for (const auto& u : users)
        EXPECT_EQ(toUserLibraryKind(u.in), u.out) << u.in;
    const struct {
        uint32_t kind;
        const char* folder;
    } undo[] = {{0, "storeUndo"}, {1, "removeUndo"}, {2, "copyUndo"}, {3, nullptr}};
    for (const auto& u : undo)
        EXPECT_STREQ(getUndoFolderName(u.kind), u.folder) << u.kind;
    const struct {
        uint32_t kind;
        const char* first;
        const char* second;
        uint32_t subtype;
    } subtypes[] = {{1, "Mix", "Mix", 5},           {1, "", "Stereo 8BandPEQ", 5}, {1, "", "8BandPEQ", 6},
                    {1, "", "Cue", 7},              {2, "", "DE-ESSER", 13},       {2, "", "GATE ", 0},
                    {17, "SLOT TO SLOT", "", 19},   {17, "WX1", "", 15},           {6, "InputChannel", "Mix", 0}};
    for (const auto& t : subtypes)
        EXPECT_EQ(getLibrarySubtype(t.kind, t.first, t.second), t.subtype) << t.kind << " " << t.second;
    EXPECT_STREQ(getBackupFolderName(), "../Backup");
    EXPECT_STREQ(getRecallUndoSceneFileName(), "RecallUndoSceneData.dms");
    const char* const* names = nullptr;
    uint32_t count = 7;
    EXPECT_EQ(getLibraryKindPlugins(&names, &count, 91), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(getLibraryKindPlugins(&names, &count, 58), 0u);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(names[1], "Sextant2610 St");
    EXPECT_EQ(getLibraryKindPlugins(nullptr, &count, 58), 0x80000000u);
    EXPECT_EQ(findLibraryKindByFolder("Lib/Dyna"), 2);
    EXPECT_EQ(findLibraryKindByFolder(""), -1);
    uint32_t withItem = 0;
    for (uint32_t k = 0; k <= 80; ++k)
        withItem += kLibraryKindTable[k].folder[0] != '\0' && kLibraryKindTable[k].shortName != nullptr;
    EXPECT_EQ(withItem, 75u);
}
