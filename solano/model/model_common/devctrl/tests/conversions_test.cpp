// The console-setup conversions of older data: preference fixes, the course
// link with its strip-number reset, and the key and port setting rewrite.
#include <gtest/gtest.h>

#include "ChannelInfo.h"
#include "ConsoleSetupConversions.h"
#include "field_support.h"

using namespace devctrl_test;

namespace {

std::string blocks(const char* kind, uint32_t count)
{
    const std::string strip = R"(<parameter name="StripNo" type="uint16_t" arraysize="4"><maximum>999</maximum><default>7</default></parameter>)";
    return std::string("<collection name=\"") + kind + "Block\" arraysize=\"" + std::to_string(count) + "\">" + strip
           + "<collection name=\"UI\">" + strip + "</collection></collection>";
}

std::unique_ptr<MMS::Field> consoleSetup(const char* name = "ConsoleSetup")
{
    const uint32_t inputBlocks = (ParameterUtil::getInputChannelMax() + 11) / 12;
    return makeField(name, R"(
      <collection name="Preference">
        <parameter name="CourseLink" type="uint8_t"><maximum>9</maximum><default>2</default></parameter>
        <collection name="BayLink"><collection name="Bay" arraysize="2"><parameter name="On" type="uint8_t"><default>1</default></parameter></collection></collection>
        <collection name="Course" arraysize="3"><collection name="HGSelLink"><parameter name="On" type="uint8_t"><default>1</default></parameter></collection></collection>
        <collection name="CueSelLink"><collection name="Destination"><collection name="Bay" arraysize="3"><parameter name="On" type="uint8_t"><default>1</default></parameter></collection></collection></collection>
        <collection name="DCARollOut"><parameter name="BayAssignNum" type="uint8_t"><maximum>4</maximum><default>3</default></parameter></collection>
      </collection>
      <collection name="Course" arraysize="3">)" + blocks("InputChannel", inputBlocks) + blocks("Mix", 6)
                                + blocks("Matrix", 3) + blocks("Stereo", 1) + blocks("CustomFader", 12) + R"(</collection>
      <collection name="UserDefine"><collection name="Bank" arraysize="4"><collection name="Keys" arraysize="12">
        <parameter name="Setting" type="string"><maximum>32</maximum><default>5,3</default></parameter>
      </collection></collection></collection>
      <collection name="Gpi"><collection name="InputPort" arraysize="8">
        <parameter name="Assign" type="string"><maximum>32</maximum><default>5,3</default></parameter>
      </collection></collection>)");
}

// Every strip number of every course and block, plain and of the UI.
bool allStripsAre(MMS::IField* f, int32_t value)
{
    const uint32_t inputBlocks = (ParameterUtil::getInputChannelMax() + 11) / 12;
    const std::pair<const char*, uint32_t> kinds[] = {
        {"InputChannel", inputBlocks}, {"Mix", 6}, {"Matrix", 3}, {"Stereo", 1}, {"CustomFader", 12}};
    for (const auto& [kind, count] : kinds)
        for (uint32_t course = 0; course < 3; ++course)
            for (uint32_t block = 0; block < count; ++block)
                for (uint32_t strip = 0; strip < 4; ++strip) {
                    const std::string plain = std::string("Course/") + kind + "Block/StripNo";
                    const std::string ui = std::string("Course/") + kind + "Block/UI/StripNo";
                    if (getInt(f, plain.c_str(), {course, block, strip}) != value
                        || getInt(f, ui.c_str(), {course, block, 0, strip}) != value)
                        return false;
                }
    return true;
}

} // namespace

TEST(ConsoleSetupConversions, CourseLinkIsNormalisedAndResetsTheStrips)
{
    const struct {
        int32_t before, after;
        bool reset;
    } cases[] = {{4, 3, true}, {1, 2, true}, {0, 2, true}, {7, 2, true}, {3, 3, false}, {2, 2, false}};
    for (const auto& c : cases) {
        auto f = consoleSetup();
        ASSERT_TRUE(f);
        ASSERT_EQ(setValue(f.get(), "Preference/CourseLink", {0, 0}, OVariant(c.before)), 0u);
        EXPECT_FALSE(DeviceControl::convertConsoleSetupPreferences(f.get(), "ConsoleSetup") & 0x80000000u)
            << c.before;
        EXPECT_EQ(getInt(f.get(), "Preference/CourseLink", {0, 0}), c.after) << c.before;
        EXPECT_TRUE(allStripsAre(f.get(), c.reset ? 0 : 7)) << c.before;
    }
}

TEST(ConsoleSetupConversions, PreferenceSwitchesAreClearedAndRollOutCapped)
{
    auto f = consoleSetup();
    ASSERT_TRUE(f);
    EXPECT_FALSE(DeviceControl::convertConsoleSetupPreferences(f.get(), "ConsoleSetup") & 0x80000000u);
    EXPECT_EQ(getInt(f.get(), "Preference/BayLink/Bay/On", {0, 0, 1, 0}), 0);
    EXPECT_EQ(getInt(f.get(), "Preference/BayLink/Bay/On", {0, 0, 0, 0}), 1);  // only bay 1
    EXPECT_EQ(getInt(f.get(), "Preference/Course/HGSelLink/On", {0, 2, 0, 0}), 0);
    EXPECT_EQ(getInt(f.get(), "Preference/Course/HGSelLink/On", {0, 1, 0, 0}), 1);
    EXPECT_EQ(getInt(f.get(), "Preference/CueSelLink/Destination/Bay/On", {0, 0, 0, 2, 0}), 0);
    EXPECT_EQ(getInt(f.get(), "Preference/DCARollOut/BayAssignNum", {0, 0, 0}), 1);
}

TEST(ConsoleSetupConversions, CourseLinkResetAlwaysAnswersZero)
{
    auto f = consoleSetup();
    ASSERT_TRUE(f);
    ASSERT_EQ(setValue(f.get(), "Preference/CourseLink", {0, 0}, OVariant(3)), 0u);
    EXPECT_EQ(DeviceControl::convertConsoleSetupCourseLink(f.get(), "ConsoleSetup"), 0u);
    EXPECT_EQ(getInt(f.get(), "Preference/CourseLink", {0, 0}), 2);
    EXPECT_TRUE(allStripsAre(f.get(), 0));
}

TEST(ConsoleSetupConversions, KeyAndPortSettingsOfKindEightAreRewritten)
{
    auto f = consoleSetup();
    ASSERT_TRUE(f);
    const struct {
        const char* before;
        const char* after;
    } cases[] = {{"8,12,x", "7,1,12,0"}, {"5,3", "5,3"}, {"8", "8"}, {"", ""}, {",4", ",4"}, {"8,3", "7,1,3,0"}};
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(setValue(f.get(), "UserDefine/Bank/Keys/Setting", {0, 3, i, 0}, text(cases[i].before)), 0u);
        ASSERT_EQ(setValue(f.get(), "Gpi/InputPort/Assign", {0, i, 0}, text(cases[i].before)), 0u);
    }
    // Settings that do not parse stay and do not stop the others.
    DeviceControl::convertConsoleSetupUserDefineAndGpi(f.get(), "ConsoleSetup");
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(getText(f.get(), "UserDefine/Bank/Keys/Setting", {0, 3, i, 0}), cases[i].after) << cases[i].before;
        EXPECT_EQ(getText(f.get(), "Gpi/InputPort/Assign", {0, i, 0}), cases[i].after) << cases[i].before;
    }
}

TEST(ConsoleSetupConversions, OtherMemoriesAreLeftAlone)
{
    auto f = consoleSetup("Setup");
    ASSERT_TRUE(f);
    ASSERT_EQ(setValue(f.get(), "Preference/CourseLink", {0, 0}, OVariant(4)), 0u);
    EXPECT_EQ(DeviceControl::convertConsoleSetupPreferences(f.get(), "Setup"), 0u);
    EXPECT_EQ(getInt(f.get(), "Preference/CourseLink", {0, 0}), 4);
    EXPECT_EQ(DeviceControl::convertConsoleSetupPreferences(nullptr, "ConsoleSetup"), 0x80000000u);
}
