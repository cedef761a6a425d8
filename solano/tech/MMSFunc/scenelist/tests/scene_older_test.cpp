// A scene file an older console software wrote on the console's own
// scene-information tree: brought to the present layout, or refused whole
// when its data do not fit the steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FieldImpl.h"
#include "olib_OVariant.h"
#include "scenelist/SceneItem.h"
#include "scene_console.h"

using namespace scenetest;

namespace {

// The present scene information less what the 2.00 and 3.00 software
// added: the mix bus-type focus switches and the focus keys split by
// theatre select and direct-out switch.
std::string olderSceneInfoText(const char* mixCount = "72")
{
    std::string text = descriptorText("mms_SceneInfo.xml");
    const auto dropLinesWith = [&](const std::string& mark) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            const size_t begin = text.rfind('\n', at) + 1;
            text.erase(begin, text.find('\n', at) + 1 - begin);
        }
    };
    dropLinesWith("name=\"EQTheatreSelect\"");
    dropLinesWith("name=\"DynamicsTheatreSelect\"");
    dropLinesWith("name=\"DirectOutOn\"");
    const size_t busTypes = text.find("<collection name=\"MixBusType\"");
    EXPECT_NE(busTypes, std::string::npos);
    const size_t begin = text.rfind('\n', busTypes) + 1;
    const std::string close = "\n    </collection>\n";
    text.erase(begin, text.find(close, busTypes) + close.size() - begin);
    // The switch tree of the mixes, which a foreign file may size apart.
    const std::string mixSwitches = "<collection name=\"Mix\" arraysize=\"72\">\n      <collection name=\"Focus\">";
    const size_t mixes = text.find(mixSwitches);
    EXPECT_NE(mixes, std::string::npos);
    text.replace(mixes, mixSwitches.size(),
                 std::string("<collection name=\"Mix\" arraysize=\"") + mixCount +
                     "\">\n      <collection name=\"Focus\">");
    return text;
}

void writeOlderScene(const fs::path& file, Console& console, MMS::IField& olderInfo)
{
    std::vector<FieldData> data(kFieldCount);
    for (uint32_t n = 0; n < kFieldCount; ++n)
        if (isSceneFieldIndex(n))
            ASSERT_EQ(data[n].exportFrom(&console[n], nullptr), 0u) << n;
    ASSERT_EQ(data[kSceneInfoField].exportFrom(&olderInfo, nullptr), 0u);
    ASSERT_EQ(SceneItemImplForNimbus::writeSceneBackupFile(file.string(), data, &console), 0u);
}

} // namespace

TEST_F(SceneItemTest, AnOlderSceneFileOnTheConsolesTreeIsBroughtToThePresentLayout)
{
    Console console;
    setShow(console, 640, "older");
    auto older = load(olderSceneInfoText(), "SceneInfo");
    // Only mixes 7 and 12 focused; mix 12's keys all off.
    for (uint32_t mix = 0; mix < 72; ++mix)
        put(*older, "Mix/Focus/On", {mix, 0, 0}, OVariant(uint32_t(mix == 7 || mix == 12)));
    put(*older, "Focus/Mix/All", {0, 12, 0}, OVariant(0u));
    put(*older, "Focus/Mix/EQ", {0, 8, 0}, OVariant(0u));
    put(*older, "Focus/InputChannel/EQ", {0, 5, 0}, OVariant(0u));
    put(*older, "Focus/InputChannel/DirectOutPatch", {0, 9, 0}, OVariant(0u));
    put(*older, "Info/Comment", {0, 0}, OVariant("older", 128));
    writeOlderScene(folder / "old.dms", console, *older);

    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&console, folder.string()), 0u);
    ASSERT_EQ(item.load("1.00", "old.dms", false), 0u);
    bool converted = false;
    ASSERT_EQ(item.convertToCurrentFormat(&converted, true), 0u);
    EXPECT_TRUE(converted);
    ASSERT_EQ(item.convertToCurrentFormat(&converted, false), 0u);
    EXPECT_TRUE(converted);

    auto readInfo = infoField();
    SceneItemImplForNimbus reread(readInfo.get(), nullptr);
    ASSERT_EQ(reread.initialize(&console, folder.string()), 0u);
    ASSERT_EQ(reread.load("1.00", "old.dms", true), 0u);
    MMS::IField& now = *readInfo;
    // Bus-type entry 3 holds mixes 6 and 7; mix 12 had no key on.
    for (uint32_t entry = 0; entry < 36; ++entry)
        EXPECT_EQ(get(now, "MixBusType/Focus/On", {entry, 0, 0}).getInteger(), entry == 3 ? 1u : 0u) << entry;
    EXPECT_EQ(get(now, "Focus/Mix/EQTheatreSelect", {0, 8, 0}).getInteger(), 0u);
    EXPECT_EQ(get(now, "Focus/Mix/EQTheatreSelect", {0, 7, 0}).getInteger(), 1u);
    EXPECT_EQ(get(now, "Focus/InputChannel/EQTheatreSelect", {0, 5, 0}).getInteger(), 0u);
    EXPECT_EQ(get(now, "Focus/InputChannel/DirectOutOn", {0, 9, 0}).getInteger(), 0u);
    EXPECT_EQ(get(now, "Focus/InputChannel/DirectOutOn", {0, 10, 0}).getInteger(), 1u);
    EXPECT_STREQ(get(now, "Info/Comment", {0, 0}).getString(), "older");
    // The scene's data came through as they were.
    ASSERT_EQ(reread.recall(nullptr, nullptr), 0u);
    EXPECT_EQ(int32_t(get(console[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), 640);
    ASSERT_EQ(item.convertToCurrentFormat(&converted, true), 0u);
    EXPECT_FALSE(converted);
}

TEST_F(SceneItemTest, AnOlderSceneFileTheStepsCannotFitIsRefusedAndKept)
{
    Console console;
    // Switches for 16 mixes: the steps cannot tell which bus types they meant.
    auto older = load(olderSceneInfoText("16"), "SceneInfo");
    writeOlderScene(folder / "old.dms", console, *older);
    const auto before = bytesOf(folder / "old.dms");

    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&console, folder.string()), 0u);
    ASSERT_EQ(item.load("1.00", "old.dms", false), 0u);
    bool converted = false;
    EXPECT_NE(item.convertToCurrentFormat(&converted, false), 0u);
    EXPECT_EQ(bytesOf(folder / "old.dms"), before);
}
