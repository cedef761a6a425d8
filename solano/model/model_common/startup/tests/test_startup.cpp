// The console's start-up: unit identity and mode from the INI file, the reset
// request with its log erase, the block kinds of the show files and the
// descriptor loader's array sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "DescriptorLoader.h"
#include "FieldImpl.h"
#include "MBDF.h"
#include "console_blocks.h"
#include "console_startup.h"
#include "krnl_services.h"
#include "../../tests/settings_root.h"
#include "plfu_paths.h"
#include "sysinfo.h"

namespace fs = std::filesystem;

namespace fixtures {

struct Startup : ::testing::Test {
    void SetUp() override
    {
        root = settingstest::freshSettingsRoot("startup");
        char folder[PLFU_PATH_SIZE];
        ASSERT_EQ(plfu_getWorkingFolder(folder, sizeof folder), 0u);
        working = folder;
        fs::create_directories(working);
        ASSERT_EQ(info.create(krnl_sysInfoFirst, 3, krnl_sysInfoSecond, 52), 0u);
    }
    void TearDown() override { fs::remove_all(root); }

    void setIni(const char* key, const char* value)
    {
        ASSERT_EQ(plfu_writeIniString(key, uint32_t(std::strlen(key) + 1), value), 0u);
    }
    uint32_t read(const char* collection, const char* parameter)
    {
        uint32_t v = 0xDEAD;
        info.getInt(collection, 0, parameter, 0, &v);
        return v;
    }

    fs::path root, working;
    SysInfo info;
};

} // namespace fixtures
using namespace fixtures;

TEST_F(Startup, UnitIdentityFollowsTheIniRules)
{
    struct Case {
        const char* category;  // null: key absent
        const char* number;
        uint32_t id;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0x0601}, {"3", nullptr, 0x0301}, {"7", nullptr, 0x0601}, {"36", nullptr, 0x2401},
        {"6", "2", 0x0601},        {"6", "12", 0x060C},    {"3", "1x", 0x0301},
    };
    for (const Case& c : cases) {
        fs::remove_all(working);
        fs::create_directories(working);
        info.setInt("UnitInfo", 0, "ID", 0, 0x7777);
        if (c.category)
            setIni("UNIT_CATEGORY", c.category);
        if (c.number)
            setIni("UNIT_NO", c.number);
        EXPECT_EQ(console_initUnit(&info), 0u);
        // "1x" does not parse: the identity is left as it was.
        const uint32_t expected = c.number && std::strcmp(c.number, "1x") == 0 ? 0x7777 : c.id;
        EXPECT_EQ(read("UnitInfo", "ID"), expected) << (c.category ? c.category : "-") << "/"
                                                     << (c.number ? c.number : "-");
    }
}

TEST_F(Startup, UnitModeIsWrittenOnlyForAKnownName)
{
    const struct {
        const char* mode;
        uint32_t expected;
    } cases[] = {{nullptr, 1}, {"Theatre", 1}, {"Default", 0}, {"Loud", 0}, {"", 0}};
    // Each case starts from the value the previous one left.
    info.setInt("UnitInfo", 0, "UnitMode", 0, 1);
    for (const auto& c : cases) {
        if (c.mode)
            setIni("UNIT_MODE", c.mode);
        console_initUnit(&info);
        EXPECT_EQ(read("UnitInfo", "UnitMode"), c.expected) << (c.mode ? c.mode : "absent");
    }
}

TEST_F(Startup, TheKernelStoresTheResetFlagsAndTheRequestMayEraseTheLogs)
{
    console_installStartup();
    EXPECT_EQ(initUnitInfo(&info), 0u);
    EXPECT_EQ(read("Initialization", "Result"), 0u);

    fs::create_directories(working / "Systemlog");
    std::ofstream(working / "Systemlog" / "halden_systemlog_tlv_user_a.txt") << std::string(128, ' ');
    const uint8_t flags[4] = {0x08, 0x01, 0, 0};
    std::ofstream(working / "Initialized", std::ios::binary).write(reinterpret_cast<const char*>(flags), 4);
    EXPECT_EQ(initUnitInfo(&info), 0u);
    EXPECT_EQ(read("Initialization", "Result"), 0x08u);
    EXPECT_FALSE(fs::exists(working / "Initialized"));
    EXPECT_FALSE(fs::exists(working / "Systemlog" / "halden_systemlog_tlv_user_a.txt"));
    EXPECT_TRUE(fs::exists(working / "SystemlogBackup"));
    EXPECT_EQ(initUnitInfo(nullptr), 0u);
    krnl_setUnitInitHook(nullptr);
    krnl_setConsoleModulesHook(nullptr);
}

TEST_F(Startup, ModulesGiveTheDescriptorLoaderTheConsolesSizes)
{
    console_installStartup();
    EXPECT_EQ(initConsoleModules(), 0u);
    const char* text = "<function name=\"T\"><collections><collection name=\"C\">"
                       "<parameter name=\"Input\" type=\"uint8_t\" arraysize=\"$INPUT\"><default>0</default></parameter>"
                       "<parameter name=\"Rack\" type=\"uint8_t\" arraysize=\"$FXRACK\"><default>0</default></parameter>"
                       "</collection></collections></function>";
    MMS::Field field(nullptr, nullptr);
    ASSERT_EQ(mms_loadDefinitionXmlText(&field, nullptr, 0, "T", 2, text, uint32_t(std::strlen(text) + 1),
                                        MMS::kFinishNone, nullptr, 0),
              0u);
    ASSERT_EQ(field.endDefinition(true), 0u);
    uint32_t count = 0;
    ASSERT_EQ(field.getArraySize(&count, "T", "C/Input", 8), 0u);
    EXPECT_EQ(count, 144u);
    ASSERT_EQ(field.getArraySize(&count, "T", "C/Rack", 7), 0u);
    EXPECT_EQ(count, 24u);
    krnl_setUnitInitHook(nullptr);
    krnl_setConsoleModulesHook(nullptr);
}

namespace {

// The export of one small root of a real parameter memory.
class FieldSource : public MMSFUNC::IFacadeExportSource {
public:
    explicit FieldSource(MMS::IField* field) : field_(field) {}
    uint32_t getExportDataSize(uint32_t* size, const char* root) override
    {
        return field_->getExportDataSizeFast(size, rootOf(root), nullptr, 0, false);
    }
    uint32_t exportData(void* buffer, uint32_t size, uint32_t* written, const char* root) override
    {
        return field_->exportDataFast(buffer, size, written, rootOf(root), nullptr, nullptr, 0, false, 2, false, false,
                                  0, nullptr, 0);
    }

private:
    // No root name: the field's own (first) root.
    const char* rootOf(const char* root)
    {
        if (root)
            return root;
        field_->getRootId(id_, 0);
        return id_;
    }
    MMS::IField* field_;
    char id_[24] = {};
};

struct EmptySource : MMSFUNC::IFacadeExportSource {
    uint32_t getExportDataSize(uint32_t* size, const char*) override
    {
        *size = 0;
        return 0;
    }
    uint32_t exportData(void*, uint32_t, uint32_t*, const char*) override { return 0x80000000; }
};

} // namespace

TEST_F(Startup, ConsoleBlocksRoundTripThroughAContainerFile)
{
    console_initModules();
    const char* text = "<function name=\"Mixing\"><collections><collection name=\"Ch\" arraysize=\"4\">"
                       "<parameter name=\"Level\" type=\"int32_t\"><default>-5</default></parameter>"
                       "</collection></collections></function>";
    MMS::Field field(nullptr, nullptr);
    ASSERT_EQ(mms_loadDefinitionXmlText(&field, nullptr, 0, "Mixing", 7, text, uint32_t(std::strlen(text) + 1),
                                        MMS::kFinishNone, nullptr, 0),
              0u);
    ASSERT_EQ(field.endDefinition(true), 0u);
    FieldSource source(&field);
    uint32_t exported = 0;
    ASSERT_EQ(source.getExportDataSize(&exported, nullptr), 0u);

    FILECACHE::MBDF out;
    const uint8_t id[16] = {1, 2, 3};
    ASSERT_EQ(out.initialize("Backup", "KX40", 0x9980806B, id, 16), 0u);
    auto facade = std::make_unique<MMSFUNC::MBDFMMSFacadeBlock>();
    EXPECT_EQ(MMSFUNC::exportFacade(*facade, "TARN103/proc1", &source, nullptr), 0x80000001u);
    ASSERT_EQ(MMSFUNC::exportFacade(*facade, "TARN103/proc", &source, nullptr), 0u);
    out.addBlock(std::move(facade));
    auto custom = std::make_unique<MMSFUNC::HaldenPresetCustomBlock>();
    ASSERT_EQ(custom->setText("<PRM>x</PRM>", 12), 0u);
    EXPECT_TRUE(custom->isValid());
    out.addBlock(std::move(custom));
    const fs::path file = root / "blocks.mbdf";
    ASSERT_EQ(out.writeFile(file.c_str(), nullptr, nullptr), 0u);

    FILECACHE::MBDF in;
    ASSERT_EQ(in.readFile(file.c_str(), true, nullptr, nullptr, 0), 0u);
    int found = 0;
    for (auto it = in.begin(); it != in.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* b = in.getBlock(it);
        if (b->getTag() == "#MMS FACADE") {
            ++found;
            EXPECT_EQ(b->getSubName(), "TARN103/proc");
            EXPECT_EQ(b->getInfoLength(), 0u);
            EXPECT_EQ(b->getDataLength(), exported);
        } else if (b->getTag() == "#HALDEN CUSTOM LIBRARY") {
            ++found;
            // Read back as its own kind, so its validity rule applies.
            ASSERT_NE(dynamic_cast<MMSFUNC::HaldenPresetCustomBlock*>(b), nullptr);
            EXPECT_TRUE(b->isValid());
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->getData()), b->getDataLength()), "<PRM>x</PRM>");
        }
    }
    EXPECT_EQ(found, 2);

    MMSFUNC::MBDFMMSFacadeBlock empty;
    EmptySource nothing;
    EXPECT_EQ(MMSFUNC::exportFacade(empty, "stup", &nothing, nullptr), 0x80000001u);
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(MMSFUNC::exportFacade(empty, "stup", nullptr, nullptr), 0x80000001u);
    MMSFUNC::HaldenPresetCustomBlock blank;
    blank.setText("", 0);
    EXPECT_FALSE(blank.isValid());
}
