// Device model names, the controllers' predicates and the consistency check.
#include <gtest/gtest.h>

#include "ModelSetting.h"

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
