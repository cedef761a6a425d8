// The settings file: parsing, expansion of $(name), saving in key order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Settings.h"
#include "test_data.h"

namespace fs = std::filesystem;
using UIComponents::Settings;

namespace {

struct SettingsFile : ::testing::Test {
    void SetUp() override { path = fs::temp_directory_path() / ("settings-" + std::to_string(getpid())); }
    void TearDown() override { fs::remove(path); }
    void write(const std::string& text) { std::ofstream(path) << text; }
    std::string read()
    {
        std::stringstream s;
        s << std::ifstream(path).rdbuf();
        return s.str();
    }
    fs::path path;
};

} // namespace

TEST_F(SettingsFile, LinesCommentsAndOverwrites)
{
    Settings s;
    s.setValue("old", "1");
    s.setValue("other", "keep");
    write(testData("settings/lines-comments-overwrites.settings"));
    ASSERT_EQ(s.load(path.c_str()), 0u);
    EXPECT_EQ(s.getValue("key"), "a#b");
    EXPECT_EQ(s.getValue("my key"), "a b");
    EXPECT_EQ(s.getValue("x"), "y");
    EXPECT_EQ(s.getValue("old"), "2");  // the last line had no line feed
    EXPECT_EQ(s.getValue("other"), "keep");
    EXPECT_EQ(s.getValue("# comment"), "");
    ASSERT_EQ(s.save(path.c_str()), 0u);
    EXPECT_EQ(read(), "key = a#b\nmy key = a b\nold = 2\nother = keep\nx = y\n");
    write("");
    EXPECT_EQ(s.load(path.c_str()), 0x80000000u);
    EXPECT_EQ(s.load((path.string() + ".missing").c_str()), 0x80000000u);
    EXPECT_EQ(s.getValue("key"), "a#b");
}

TEST(SettingsValues, ExpansionFromMapThenEnvironmentOncePerName)
{
    setenv("MIXPORT_SETTINGS_TEST", "env", 1);
    Settings s;
    const std::string text = testData("settings/expansions.settings");
    ASSERT_EQ(s.loadText(text.data(), text.size()), 0u);
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"path", "/r/data"}, {"both", "/r+env+!"}, {"twice", "/r$(root)"}, {"self", "aa$(self)"},
        {"open", "x/r"},     {"MIXPORT_SETTINGS_TEST", "env"}, {"nothing", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.getValue(c.key), c.value) << c.key;
}
