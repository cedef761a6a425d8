// Working folder, aliases, path texts, INI file, descriptor search, folder
// clearing and the reset request, in a temporary per-user settings folder.
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform_constants.h"
#include "plfu_paths.h"
#include "plfu_unit.h"
#include "oswrap.h"
#include "plfu_nic.h"
#include "plfu_utilities.h"
#include "sysinfo.h"
#include "test_data.h"
#include "FieldImpl.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

std::string programBase()
{
    char name[260] = "";
    plfu_getProgramFolder(nullptr, 0, name, sizeof name);
    return name;
}

// A settings folder whose working folder is 200 characters long.
struct WorkingFolder : ::testing::Test {
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("plfu-" + std::to_string(getpid()));
        fs::remove_all(root);
        const std::string tail = "/Orbalt/Working/";
        std::string base = root.string() + "/";
        base += std::string(200 - base.size() - tail.size(), 'w');
        fs::create_directories(base);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(base));
        char folder[PLFU_PATH_SIZE];
        ASSERT_EQ(plfu_getWorkingFolder(folder, sizeof folder), 0u);
        working = folder;
        ASSERT_EQ(working.size(), 200u);
        ASSERT_EQ(working, base + tail);
        fs::create_directories(working);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    std::string working;
};

} // namespace

TEST(PathTexts, NormalisationTable)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a//b///", "a/b"}, {"/", ""}, {"./a/./b/.", "a/b"}, {"x/y/../z", "x/z"},
        {"x/..", "x/.."}, {"../a", "../a"}, {"a/b/../../c", "c"},
    };
    for (const auto& c : cases) {
        char text[64];
        std::strcpy(text, c.in);
        plfu_collapseSlashes(text);
        plfu_removeDotSegments(text);
        plfu_resolveParentSegments(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
    char buffer[8] = "abc";
    EXPECT_EQ(plfu_appendBounded(sizeof buffer, "defghij", buffer, 3), 0u);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(plfu_appendBounded(sizeof buffer, "gh", buffer, 2), 0x80000002u);
    uint32_t length = 0;
    char slash[4] = "ab";
    EXPECT_EQ(plfu_ensureTrailingSlash(sizeof slash, &length, slash), 0u);
    EXPECT_STREQ(slash, "ab/");
    EXPECT_EQ(plfu_collapseSlashes(nullptr), 0x80000001u);
}

TEST_F(WorkingFolder, AliasesOfALongFolderAreBuiltAndFoundByExactName)
{
    ASSERT_EQ(plfu_prepareSystemlogFolders(), 0u);
    const char* snapshot = plfu_getFolderPath("Snapshot");
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(std::string(snapshot), working + "Snapshot");
    EXPECT_EQ(plfu_getFolderPath("Snap"), nullptr);
    EXPECT_EQ(plfu_getFolderPath("Snapshots"), nullptr);
    EXPECT_STREQ(plfu_getFolderName(snapshot), "Snapshot");
    EXPECT_EQ(std::string(plfu_getSystemlogPath("Systemlog", 1)), working + "Systemlog/dsp_B");
    EXPECT_EQ(plfu_getSystemlogPath("Systemlog", 2), nullptr);
    EXPECT_STREQ(plfu_getSystemlogFolderName(plfu_getSystemlogPath("Systemlog", 0)), "Systemlog");
    char small[16];
    EXPECT_EQ(plfu_getWorkingFolder(small, sizeof small), 0x80000003u);
    EXPECT_EQ(std::string(small), working.substr(0, 15));
}

// The longest alias ("AutoSyncDebug") fills its 1024-byte buffer exactly
// with a working folder of 1009 characters; the system-log folders below
// "Systemlog" ("/dsp_A") need one less. One character more is refused, and
// an alias is never left half-built.
TEST(FolderAliases, PathsThatFillTheirBuffers)
{
    const std::string tail = "/Orbalt/Working/";
    const struct {
        size_t working;
        uint32_t table, systemlog;
    } cases[] = {{1008, 0, 0}, {1009, 0, 0x80000002}, {1010, 0x80000002, 0x80000002}};
    for (const auto& c : cases) {
        const std::string base = "/" + std::string(c.working - tail.size() - 1, 'w');
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(base));
        char folder[PLFU_PATH_SIZE] = "";
        ASSERT_EQ(plfu_getWorkingFolder(folder, sizeof folder), 0u);
        ASSERT_EQ(std::strlen(folder), c.working);
        EXPECT_EQ(plfu_buildFolderTable(), c.table) << c.working;
        EXPECT_EQ(plfu_prepareSystemlogFolders(), c.systemlog) << c.working;
        const char* longest = plfu_getFolderPath("AutoSyncDebug");
        if (c.table == 0) {
            ASSERT_NE(longest, nullptr);
            EXPECT_EQ(std::string(longest), std::string(folder) + "AutoSyncDebug");
        }
        if (c.systemlog == 0) {
            ASSERT_NE(plfu_getSystemlogPath("Systemlog", 0), nullptr);
            EXPECT_EQ(std::string(plfu_getSystemlogPath("Systemlog", 0)), std::string(folder) + "Systemlog/dsp_A");
        }
    }
    EXPECT_EQ(plfu_getFolderPath("AutoSyncDebug"), nullptr);  // the last, refused build left none
}

// Sections and keys without regard to case, the first match winning, blanks
// and carriage returns trimmed, comments and other sections ignored.
TEST(IniText, KeysOfTheProgramsSection)
{
    const struct {
        const char* file;
        const char* section;
        const char* key;
        bool found;
        const char* value;
    } cases[] = {
        {"ini/sections-and-case.ini", "iniprog", "UNIT_NO", true, "2"},
        {"ini/sections-and-case.ini", "INIPROG", "unit_mode", true, "1"},
        {"ini/sections-and-case.ini", "iniprog", "CONSOLE_NIC_NO", true, "0123"},
        {"ini/sections-and-case.ini", "Other", "UNIT_NO", true, "9"},
        {"ini/sections-and-case.ini", "Other", "UNIT_MODE", false, ""},
        {"ini/sections-and-case.ini", "iniprog", "; the keys of the program's own section; a comment", false, ""},
        {"ini/crlf-and-blank-value.ini", "iniprog", "SNAKE_NIC_NO", true, "x1"},
        {"ini/crlf-and-blank-value.ini", "iniprog", "UNIT_MODE", true, ""},
        {"ini/crlf-and-blank-value.ini", "iniprog", "DESCRIPTOR_RELATIVE_PATH_COMMON", true, "./common/path"},
        {"ini/exact-fit.ini", "iniprog", "DESCRIPTOR_RELATIVE_PATH_UNIT", true, "./fifteen-chars"},
    };
    for (const auto& c : cases) {
        const std::string text = testData(c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        std::string value = "unset";
        EXPECT_EQ(plfu_findIniValue(text.data(), text.size(), c.section, c.key, &value), c.found) << c.key;
        if (c.found)
            EXPECT_EQ(value, c.value) << c.key;
    }
}

// A value that fills the caller's buffer exactly (with its terminator) is
// read; one character more is refused and leaves the buffer empty.
TEST_F(WorkingFolder, IniValueThatFillsItsBuffer)
{
    std::string text = testData("ini/exact-fit.ini");
    text.replace(text.find("INIPROG"), 7, programBase());
    char path[PLFU_PATH_SIZE] = "";
    ASSERT_EQ(plfu_getIniPath(path, sizeof path, 2), 0u);
    writeFile(path, text);
    const struct {
        const char* key;
        uint32_t size;
        uint32_t answer;
        const char* value;
    } cases[] = {
        {"DESCRIPTOR_RELATIVE_PATH_UNIT", 16, 0, "./fifteen-chars"},
        {"DESCRIPTOR_RELATIVE_PATH_UNIT", 15, 0x8000000a, ""},
        {"DESCRIPTOR_RELATIVE_PATH_COMMON", 18, 0, "./KX40/Descriptor"},
        {"DESCRIPTOR_RELATIVE_PATH_COMMON", 17, 0x8000000a, ""},
    };
    for (const auto& c : cases) {
        char value[32];
        std::memset(value, 'x', sizeof value);
        EXPECT_EQ(plfu_readIniString(c.key, uint32_t(std::strlen(c.key) + 1), value, c.size), c.answer) << c.size;
        EXPECT_STREQ(value, c.value) << c.size;
        EXPECT_EQ(value[c.size], 'x') << c.size;  // nothing past the buffer
    }
}

TEST_F(WorkingFolder, IniKeysDefaultsAndBounds)
{
    char value[64];
    EXPECT_EQ(plfu_readIniString("UNIT_NO", 8, value, sizeof value), 0x8000000au);
    EXPECT_EQ(plfu_readIniString("DESCRIPTOR_RELATIVE_PATH_COMMON", 32, value, sizeof value), 0u);
    EXPECT_STREQ(value, "./KX40/Descriptor");
    char tiny[8] = "";
    EXPECT_EQ(plfu_readIniString("DESCRIPTOR_RELATIVE_PATH_UNIT", 30, tiny, sizeof tiny), 0x8000000au);
    EXPECT_EQ(plfu_writeIniString("UNIT_NO", 8, "2"), 0u);
    EXPECT_EQ(plfu_writeIniString("UNIT_MODE", 10, "1"), 0u);
    EXPECT_EQ(plfu_writeIniString("UNIT_NO", 8, "3"), 0u);
    EXPECT_EQ(plfu_readIniString("unit_no", 8, value, sizeof value), 0u);  // keys match without case
    EXPECT_STREQ(value, "3");
    EXPECT_EQ(plfu_readIniString("UNIT_MODE", 10, value, sizeof value), 0u);
    EXPECT_STREQ(value, "1");
    char path[PLFU_PATH_SIZE];
    ASSERT_EQ(plfu_getIniPath(path, sizeof path, 2), 0u);
    EXPECT_EQ(std::string(path), working + programBase() + ".ini");
    EXPECT_EQ(plfu_getIniPath(path, sizeof path, 3), 0x80000001u);
}

TEST_F(WorkingFolder, DescriptorSearchTriesUnitThenCommonFolder)
{
    const fs::path common = root / "descriptors";
    writeFile(common / "Engine00.xml", "<x/>");
    fs::create_directories(common / "Dir.xml");
    writeFile(root / "notafolder", "");
    plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_UNIT", 30, (root / "notafolder").c_str());
    plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_COMMON", 32, (common.string() + "/").c_str());
    char folder[PLFU_PATH_SIZE];
    EXPECT_EQ(plfu_findDescriptorFile(folder, sizeof folder, "Engine00.xml"), 0u);
    EXPECT_EQ(std::string(folder), common.string());
    EXPECT_EQ(plfu_findDescriptorFile(folder, sizeof folder, "Dir.xml"), 0x80000006u);
    EXPECT_STREQ(folder, "");
    EXPECT_EQ(plfu_findDescriptorFile(folder, sizeof folder, "Missing.xml"), 0x80000006u);

    char name[32];
    uint32_t length = 0;
    EXPECT_EQ(plfu_makeDescriptorFileName(name, &length, sizeof name, "CardStatus", "Engine00"), 0u);
    EXPECT_STREQ(name, "Engine00_status.xml");
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(plfu_makeDescriptorFileName(name, &length, sizeof name, "Mixing", "Engine00"), 0u);
    EXPECT_STREQ(name, "Engine00.xml");
}

// Clearing deletes files (read-only ones too), keeps sub-folders, and never
// follows a link out of the working folder.
TEST_F(WorkingFolder, ClearingStaysInsideTheWorkingFolder)
{
    const fs::path outside = root / "outside";
    writeFile(outside / "keep.txt", "x");
    const fs::path snap = fs::path(working) / "Snapshot";
    writeFile(snap / "a.scn", "a");
    writeFile(snap / "sub" / "b.scn", "b");
    fs::permissions(snap / "a.scn", fs::perms::owner_read);
    fs::create_directory_symlink(outside, snap / "link");
    EXPECT_EQ(plfu_clearWorkingData(true, false, false), 0u);
    EXPECT_FALSE(fs::exists(snap / "a.scn"));
    EXPECT_TRUE(fs::is_directory(snap / "sub"));
    EXPECT_TRUE(fs::is_empty(snap / "sub"));
    EXPECT_FALSE(fs::is_symlink(snap / "link"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_EQ(plfu_deleteFolderContents((root / "none").c_str(), 260), 13u);
    EXPECT_EQ(plfu_clearWorkingSubfolder(0, working.c_str(), "..", 3, "outside", 8), 0x80000001u);
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST_F(WorkingFolder, ResetRequestIsStoredAppliedAndItsFailureReported)
{
    uint32_t flags = 99;
    EXPECT_EQ(plfu_applyWorkingReset(&flags, true, nullptr), 0x80000009u);
    EXPECT_EQ(flags, 0u);
    writeFile(fs::path(working) / "Preset" / "p1", "p");
    writeFile(fs::path(working) / "Backup" / "CurrentParam" / "c", "c");
    writeFile(fs::path(working) / "Snapshot" / "s", "s");
    ASSERT_EQ(plfu_requestWorkingReset(false, true, true, true), 0u);
    static int maintenanceRuns;
    maintenanceRuns = 0;
    EXPECT_EQ(plfu_applyWorkingReset(&flags, true, [] { ++maintenanceRuns; }), 0u);
    EXPECT_EQ(flags, 0xEu);
    EXPECT_EQ(maintenanceRuns, 1);
    EXPECT_FALSE(fs::exists(fs::path(working) / "Preset" / "p1"));
    EXPECT_FALSE(fs::exists(fs::path(working) / "Backup" / "CurrentParam" / "c"));
    EXPECT_TRUE(fs::exists(fs::path(working) / "Snapshot" / "s"));
    EXPECT_FALSE(fs::exists(fs::path(working) / "Initialized"));
    // A request that cannot be written is a failure, not a silent success.
    fs::create_directories(fs::path(working) / "Initialized");
    EXPECT_NE(plfu_requestWorkingReset(true, false, false, false), 0u);
}

TEST_F(WorkingFolder, ListBackupsMoveIntoTheirListFolder)
{
    ASSERT_EQ(plfu_buildFolderTable(), 0u);
    const fs::path backup = fs::path(working) / "Backup";
    writeFile(backup / "SceneList_1", "one");
    writeFile(backup / "LibraryList_1", "lib");
    writeFile(backup / "PresetListParam" / "LibraryList_2", "kept");
    EXPECT_EQ(plfu_recoverListBackups(), 0u);
    EXPECT_FALSE(fs::exists(backup / "SceneList_1"));
    EXPECT_TRUE(fs::exists(backup / "SceneListParam" / "SceneList_1"));
    EXPECT_FALSE(fs::exists(backup / "LibraryList_1"));
    EXPECT_FALSE(fs::exists(backup / "PresetListParam" / "LibraryList_1"));
}

// A backup whose copy fails stays where it is, and the failure is reported;
// the other list is still repaired.
TEST_F(WorkingFolder, ListBackupStaysUntilItsCopySucceeded)
{
    ASSERT_EQ(plfu_buildFolderTable(), 0u);
    const fs::path backup = fs::path(working) / "Backup";
    writeFile(backup / "SceneList_1", "one");
    writeFile(backup / "SceneList_2", "two");
    writeFile(backup / "SceneListParam", "a file where the list folder belongs");
    writeFile(backup / "LibraryList_2", "lib");
    EXPECT_NE(plfu_recoverListBackups(), 0u);
    EXPECT_TRUE(fs::exists(backup / "SceneList_1"));
    EXPECT_TRUE(fs::exists(backup / "SceneList_2"));
    EXPECT_FALSE(fs::exists(backup / "LibraryList_2"));
    EXPECT_TRUE(fs::exists(backup / "PresetListParam" / "LibraryList_2"));
    // Once the list folder can take them, the next start moves them.
    fs::remove(backup / "SceneListParam");
    EXPECT_EQ(plfu_recoverListBackups(), 0u);
    EXPECT_FALSE(fs::exists(backup / "SceneList_1"));
    EXPECT_TRUE(fs::exists(backup / "SceneListParam" / "SceneList_2"));
}

TEST_F(WorkingFolder, UnitSetUpReadsTheIniAndAppliesAPendingReset)
{
    ASSERT_EQ(krnl_createSysInfo(), 0u);
    SysInfo* info = krnl_getSysInfo();
    ASSERT_EQ(krnl_createSysInfoRoot(info), 0u);
    plfu_writeIniString("UNIT_CATEGORY", 14, "3");
    plfu_writeIniString("UNIT_MODE", 10, "1");
    ASSERT_EQ(plfu_requestWorkingReset(true, false, false, false), 0u);
    EXPECT_EQ(plfu_initUnit(info), 1u);
    uint32_t value = 0;
    info->getInt("UnitInfo", 0, "ID", 0, &value);
    EXPECT_EQ(value, 0x0301u);
    info->getInt("UnitInfo", 0, "UnitMode", 0, &value);
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(fs::exists(fs::path(working) / "Initialized"));
    EXPECT_NE(plfu_getFolderPath("Backup"), nullptr);
    krnl_deleteSysInfo();

    EXPECT_TRUE(PlatformConstants::isGeqRackType("31BandGEQ"));
    EXPECT_FALSE(PlatformConstants::isGeqRackType("31bandgeq"));
    EXPECT_TRUE(PlatformConstants::isAutomixerType("Automixer64"));
    EXPECT_FALSE(PlatformConstants::isAutomixerType("Automixer"));
}

TEST_F(WorkingFolder, NicKeysNameTheAdapterPosition)
{
    uint32_t position = 7;
    EXPECT_EQ(plfu_readNicPosition(0, &position), 0x80000001u);  // no key
    uint8_t mac[6] = {};
    EXPECT_EQ(plfu_getNicMacAddress(0, mac), 0x80000001u);
    plfu_writeIniString("CONSOLE_NIC_NO", 15, "0123");
    plfu_writeIniString("SNAKE_NIC_NO", 13, "x1");
    ASSERT_EQ(plfu_readNicPosition(1, &position), 0u);
    EXPECT_EQ(position, 12u);  // three digits at most
    EXPECT_EQ(plfu_readNicPosition(2, &position), 0x80000001u);
    plfu_writeIniString("CONSOLE_NIC_NO", 15, "999");
    EXPECT_EQ(plfu_getNicMacAddress(0, mac), 0x80000000u);  // no adapter there
    uint32_t address = 1, mask = 1;
    EXPECT_EQ(plfu_getNicAddress(0, 0, &address, &mask), 0x80000000u);
    EXPECT_EQ(address, 0u);
    uint8_t id[16];
    EXPECT_EQ(plfu_generateUniqueId(id, sizeof id), 0u);  // falls back to a random id
    EXPECT_EQ(id[6] >> 4, 4);
}

// A relative descriptor folder belongs to the program's folder, not to the
// current directory; the unit folder is searched before the common one, and
// the root loader reads the file it finds there.
TEST_F(WorkingFolder, DescriptorFilesLoadFromTheProgramsFolder)
{
    const auto layout = [](int inputs) {
        return R"(<function name="Layout" stringsize="0" datasize="0"><collections><collection name="Input" arraysize=")"
               + std::to_string(inputs) + R"("><parameter name="On" type="uint8_t"/></collection></collections></function>)";
    };
    const fs::path unit = root / "unit", common = root / "common";
    writeFile(unit / "Layout.xml", layout(4));
    writeFile(common / "Layout.xml", layout(2));
    writeFile(common / "mms_SceneInfo.xml", layout(1));
    writeFile(unit / "Broken.xml", "<function name=");
    const fs::path programFolder = fs::read_symlink("/proc/self/exe").parent_path();
    plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_UNIT", 30, fs::relative(unit, programFolder).c_str());
    plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_COMMON", 32, common.c_str());
    // A current directory deeper than the program's folder, where the
    // relative folder names nothing.
    const fs::path before = fs::current_path();
    fs::path elsewhere = root;
    for (const auto& part : programFolder)
        elsewhere /= part == "/" ? "x" : part;
    fs::create_directories(elsewhere);
    fs::current_path(elsewhere);

    EXPECT_TRUE(fs::equivalent(plfu_descriptorFolderOf("Layout.xml"), unit));
    EXPECT_EQ(plfu_descriptorFolderOf("mms_SceneInfo.xml"), common.string());
    EXPECT_EQ(plfu_descriptorFolderOf("None.xml"), "");

    MMS::Field field(nullptr, nullptr);
    DeviceControl::XmlFileBuilder builder;
    builder.functionName = "Layout";
    builder.functionNameSize = 7;
    EXPECT_EQ(builder.setAndLoad("Layout.xml", 11, "Layout", 7, false), 0x80000002u);  // no field yet
    builder.field = &field;
    EXPECT_EQ(builder.setAndLoad("None.xml", 9, "Layout", 7, false), 0x80000006u);
    EXPECT_EQ(builder.setAndLoad("Broken.xml", 11, "Broken", 7, false), 0x80000001u);
    EXPECT_EQ(builder.setAndLoad("Layout.xml", 11, "Layout", 7, false), 0u);
    uint32_t inputs = 0;
    EXPECT_EQ(field.getArraySize(&inputs, "Layout", "Input", 5), 0u);
    EXPECT_EQ(inputs, 4u);
    fs::current_path(before);
}

// The clean-up values exist from load on, each of its stated type and value.
TEST(LoadTimeConstants, SceneCleanupValues)
{
    using namespace PlatformConstants;
    EXPECT_EQ(kCleanupEmptyText.getType(), OVariant::TYPE_STRING);
    EXPECT_STREQ(kCleanupEmptyText.getString(), "");
    const struct {
        const OVariant* value;
        uint32_t integer;
    } integers[] = {{&kCleanupZero, 0}, {&kCleanupZeroReset, 0}, {&kCleanupOne, 1}};
    for (const auto& c : integers) {
        EXPECT_EQ(c.value->getType(), OVariant::TYPE_INT);
        EXPECT_EQ(c.value->getInteger(), c.integer);
    }
    EXPECT_EQ(kCleanupUnset.getType(), OVariant::TYPE_EMPTY);
    EXPECT_EQ(kCleanupUnset.getData(), nullptr);
    EXPECT_EQ(kCleanupUnset.getCount(), 0u);
    EXPECT_EQ(kEndTagPrefixLength, std::strlen("</"));
}
