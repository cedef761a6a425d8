// Scene numbers are checked, never cut; new item files get unique names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "scenelist/SceneNumber.h"

using namespace MMSFUNC;

TEST(SceneNumber, ParsedOnlyWhenWholeAndInRange)
{
    const struct {
        const char* text;
        bool ok;
        int32_t hundredths;
    } cases[] = {
        {"0.00", true, 0},      {"1.00", true, 100},     {"2.50", true, 250},   {"999.99", true, 99999},
        {"1000.00", false, 0},  {"1.5", false, 0},       {"1.500", false, 0},   {".50", false, 0},
        {"1.0a", false, 0},     {"-1.00", false, 0},     {"1", false, 0},       {"", false, 0},
        {"0001.00", false, 0},  {"12.34", true, 1234},   {"01.00", false, 0},   {"00.50", false, 0},
        {"010.00", false, 0},   {"0.50", true, 50},      {"100.00", true, 10000},
    };
    for (const auto& c : cases) {
        int32_t n = -1;
        EXPECT_EQ(parseSceneNumber(c.text, &n), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(n, c.hundredths) << c.text;
    }
    EXPECT_FALSE(parseSceneNumber(nullptr, nullptr));
}

TEST(SceneNumber, FormattedInFullOrRefused)
{
    char out[8];
    EXPECT_EQ(formatSceneNumber(250, out, sizeof out), 0u);
    EXPECT_STREQ(out, "2.50");
    EXPECT_EQ(formatSceneNumber(99999, out, sizeof out), 0u);
    EXPECT_STREQ(out, "999.99");  // fits an 8-byte list entry
    EXPECT_EQ(formatSceneNumber(100000, out, sizeof out), 0x80000000u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(formatSceneNumber(-1, out, sizeof out), 0x80000000u);
    char small[4];
    EXPECT_EQ(formatSceneNumber(250, small, sizeof small), 0x80000000u);  // never a cut number
    EXPECT_STREQ(small, "");
}

namespace {
bool inSet(const std::string& name, const void* context)
{
    return static_cast<const std::set<std::string>*>(context)->count(name) != 0;
}
} // namespace

TEST(ItemFileName, HexNameAndUniqueSuffix)
{
    const uint8_t id[16] = {0x00, 0x01, 0xAB, 0xFF, 0x10, 0x20, 0x30, 0x40,
                            0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0};
    std::string name;
    ASSERT_EQ(makeItemFileName(id, "dms", &name), 0u);
    EXPECT_EQ(name, "0001ABFF102030405060708090A0B0C0.dms");
    EXPECT_EQ(makeItemFileName(nullptr, "dms", &name), 0x80000000u);
    EXPECT_EQ(name, "");
    EXPECT_EQ(makeItemFileName(id, "d*s", &name), 0x80000000u);

    std::set<std::string> taken = {"A.dms", "A (2).dms", "B (9).pst", "C"};
    EXPECT_EQ(uniqueItemFileName("Z.dms", inSet, &taken), "Z.dms");
    EXPECT_EQ(uniqueItemFileName("A.dms", inSet, &taken), "A (3).dms");
    EXPECT_EQ(uniqueItemFileName("B (9).pst", inSet, &taken), "B (10).pst");
    EXPECT_EQ(uniqueItemFileName("C", inSet, &taken), "C (2)");
    taken.insert(".x");
    EXPECT_EQ(uniqueItemFileName(".x", inSet, &taken), ".x (2)");  // a leading dot is no extension
}
