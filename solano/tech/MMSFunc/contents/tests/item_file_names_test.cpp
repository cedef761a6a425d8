// The clean-up of item file names whose file is gone, over the parameter
// addresses that hold the names and the titles beside them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "VDir.h"
#include "address/MMSAddress.h"
#include "contents/ItemFileNames.h"
#include "support.h"

using contents_test::get;
using contents_test::put;
using MMSFUNC::MMSAddress;

namespace {

constexpr const char* kName = "InputChannel/Label/Name";

std::string text(MMS::IField& f, uint32_t ch)
{
    const OVariant value = get(f, kName, {ch, 0, 0});
    const char* s = value.getString();
    return s ? s : "";
}

class ItemFileNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("item-names-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::FILE* f = std::fopen((folder / "here.dms").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        ASSERT_EQ(cache.open(folder.c_str(), uint32_t(folder.string().size() + 1), false), 0u);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    FILECACHE::VDir cache{false};
};

TEST_F(ItemFileNames, NamesWithoutAFileAreEmptiedWithTheValueBesideThem)
{
    auto names = contents_test::smallMixing();
    auto titles = contents_test::smallMixing();
    const char* given[] = {"here.dms", "gone.dms", ""};
    for (uint32_t ch = 0; ch < 3; ++ch) {
        put(*names, kName, {ch, 0, 0}, OVariant(given[ch], 64));
        put(*titles, kName, {ch, 0, 0}, OVariant(("Scene " + std::to_string(ch + 1)).c_str(), 64));
    }
    MMSAddress nameAddress(names.get(), nullptr, kName);
    MMSAddress titleAddress(titles.get(), nullptr, kName);
    ASSERT_EQ(nameAddress.setIndexWildcard(0), 0u);
    ASSERT_EQ(titleAddress.setIndexWildcard(0), 0u);

    ASSERT_EQ(MMSFUNC::clearMissingFileNames(&nameAddress, &titleAddress, cache), 0u);
    EXPECT_EQ(text(*names, 0), "here.dms");
    EXPECT_EQ(text(*names, 1), "");
    EXPECT_EQ(text(*names, 2), "");
    EXPECT_EQ(text(*names, 3), "");  // the default "ch" names no file either
    EXPECT_EQ(text(*titles, 0), "Scene 1");
    EXPECT_EQ(text(*titles, 1), "");
    EXPECT_EQ(text(*titles, 2), "Scene 3");  // an empty name clears nothing beside it
    EXPECT_EQ(text(*titles, 3), "");
}

TEST_F(ItemFileNames, WithoutABoundNameAddressNothingIsWritten)
{
    auto names = contents_test::smallMixing();
    put(*names, kName, {1, 0, 0}, OVariant("gone.dms", 64));
    MMSAddress unbound;
    EXPECT_EQ(MMSFUNC::clearMissingFileNames(nullptr, nullptr, cache), 0x80000000u);
    EXPECT_EQ(MMSFUNC::clearMissingFileNames(&unbound, nullptr, cache), 0x80000000u);
    MMSAddress nameAddress(names.get(), nullptr, kName);
    ASSERT_EQ(nameAddress.setIndexWildcard(0), 0u);
    EXPECT_EQ(MMSFUNC::clearMissingFileNames(&nameAddress, &unbound, cache), 0x80000000u);
    EXPECT_EQ(text(*names, 1), "gone.dms");
}

} // namespace
