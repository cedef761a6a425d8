// Device model names, the controllers' predicates and the consistency check.
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "ModelSetting.h"
#include "plfu_paths.h"

using namespace MODELSETTING;

TEST(ModelSetting, NamesPredicatesAndDeviceModel)
{
    EXPECT_EQ(deviceModelFromName("TLE-V4"), 2u);
    EXPECT_EQ(deviceModelFromName("DSP-VX"), 66u);
    EXPECT_EQ(deviceModelFromName("HKio466"), 256u);
    EXPECT_EQ(deviceModelFromName(""), 256u);
    EXPECT_STREQ(deviceModelToName(194), "TLE-V4");
    EXPECT_STREQ(deviceModelToName(70), "");

    ModelSettingController console("Console");
    ASSERT_EQ(console.setModelType("TLE-V4"), 0u);
    EXPECT_STREQ(console.getDeviceModelName(), "TLE-V4");
    ASSERT_EQ(console.setModelType("DSP-VX"), 0u);
    for (uint32_t t = 0; t < 5; ++t)
        EXPECT_FALSE(console.isConsoleModel(t));
    EXPECT_EQ(console.getDeviceModel(), 256u);
    EXPECT_EQ(console.setModelType("Nothing"), 0x80000000u);
    EXPECT_EQ(console.setExecMode("console"), 0x80000000u);

    ModelSettingController editor("Editor");
    EXPECT_STREQ(editor.getDeviceModelName(), "Editor");
    EXPECT_FALSE(editor.isWriteFilterOn());
}

TEST(ModelSetting, ConsistencyOfSurfaceAndEngine)
{
    const struct {
        const char* surface;
        uint32_t index;
        const char* engine;
        bool consistent;
    } cases[] = {
        {"TL-V6", 1, "TLE-V4", true},  {"TL-V6", 0, "TLE-V4", false}, {"TLE-V4", 0, "TLE-V4", true},
        {"TLE-V4", 0, "DSP-VX", false}, {"TL-V40", 2, "DSP-VX", false}, {"TL-V2", 0, "DSP-VX-PL", true},
        {"Editor", 0, "TL-V40", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConsistencyCheck::getInstance().isConsistent(c.surface, c.index, c.engine), c.consistent)
            << c.surface << " " << c.index << " " << c.engine;
}

TEST(OperatingMode, AliasesAndApply)
{
    OPERATINGMODE::OperatingModeController mode;
    EXPECT_EQ(mode.setModeType("DSP-288CH"), 0u);
    EXPECT_TRUE(mode.isModeDspVxPl());
    EXPECT_STREQ(mode.getModeTypeName(), "TL-V40");
    EXPECT_FALSE(mode.isAppliedDspVxPl());
    mode.apply();
    EXPECT_STREQ(mode.getModeTypeName(), "DSP-VX-PL");
    EXPECT_TRUE(mode.isAppliedDspVxPl());
    EXPECT_FALSE(mode.isAppliedDspVx() || mode.isAppliedTLEV4() || mode.isAppliedTLV40());
    EXPECT_EQ(mode.setModeType("DSP-999CH"), 0x80000000u);
    EXPECT_EQ(mode.getModeType(), 67u);
}

// The model file in the working folder: read back, refused when missing, and
// the operating mode written beside it.
TEST(ModelSetting, FilesInTheWorkingFolder)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("modelsetting-" + std::to_string(getpid()));
    fs::remove_all(root);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(root.string()));
    char working[1024] = "";
    ASSERT_EQ(plfu_getWorkingFolder(working, sizeof working), 0u);
    const fs::path calibration = fs::path(working) / "Calibration";

    ModelSettingController console;
    EXPECT_EQ(console.load(), 0x80000000u);  // no file yet
    EXPECT_FALSE(console.isLoaded());
    fs::create_directories(calibration);
    std::ofstream(calibration / "ModelSetting") << "ModelType = DSP-VX\n";
    ASSERT_EQ(console.load(), 0u);
    EXPECT_TRUE(console.isLoaded());
    EXPECT_EQ(console.getDeviceModel(), 256u);  // an engine name: no console predicate holds
    ASSERT_EQ(console.setModelType("TLE-V4"), 0u);
    ASSERT_EQ(console.save(), 0u);
    ModelSettingController again;
    ASSERT_EQ(again.load(), 0u);
    EXPECT_STREQ(again.getDeviceModelName(), "TLE-V4");

    OPERATINGMODE::OperatingModeController mode;
    ASSERT_EQ(mode.setModeType("DSP-144CH"), 0u);
    ASSERT_EQ(mode.save(), 0u);
    std::stringstream text;
    text << std::ifstream(calibration / "OperatingMode").rdbuf();
    EXPECT_EQ(text.str(), "BayNum = 1\nModeType = DSP-VX\n");
    fs::remove_all(root);
}
