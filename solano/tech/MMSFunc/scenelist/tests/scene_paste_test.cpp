// Global paste: the chosen parts of the console's present state merged into
// stored scene files, and the files a paste must leave alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FieldImpl.h"
#include "MBDF.h"
#include "ItemFiles.h"
#include "MBDFMMSBlocks.h"
#include "filters/FilterRules.h"
#include "filters/GlobalPaste.h"
#include "olib_OVariant.h"
#include "scenelist/ConsoleSceneList.h"
#include "scenelist/SceneItem.h"
#include "scene_console.h"

using namespace scenetest;

namespace {

constexpr uint32_t kConsoleSetup = 149;

// The scene console with the console setup (the paste switches) and the
// overlay.
class PasteConsole : public Console {
public:
    PasteConsole()
    {
        fields[kConsoleSetup] = load(descriptorText("ConsoleSetup.xml"), "ConsoleSetup");
        fields[5] = load(descriptorText("Overlay.xml"), "Overlay");
    }
};

std::string pastePath(const char* rowPath)
{
    std::string path = rowPath;
    const std::string mark = "#Filter";
    for (size_t at = path.find(mark); at != std::string::npos; at = path.find(mark))
        path.replace(at, mark.size(), "GlobalPaste");
    return path;
}

// Every paste switch off, then input channel ch pasted with its fader
// alone.
void pasteOnlyFader(MMS::IField& setup, uint32_t ch)
{
    for (uint32_t i = 0; i < kFocusChannelTreeCount; ++i) {
        const ChannelRule& rule = kFocusChannelTree[i];
        const std::string row = pastePath(rule.row.path);
        const std::string owner = row.substr(0, row.find('/'));
        uint32_t count = 0;
        if (setup.getArraySize(&count, nullptr, owner.c_str(), uint32_t(owner.size())) != 0)
            continue;
        for (uint32_t c = 0; c < count; ++c)
            put(setup, row.c_str(), {c}, OVariant(0u));
    }
    put(setup, "InputChannel/GlobalPaste/On", {ch}, OVariant(1u));
    const ChannelRule& inputs = kFocusChannelTree[0];
    for (uint32_t c = 0; c < inputs.categoryCount; ++c) {
        const RuleRow& row = inputs.categories[c].row;
        const std::string path = pastePath(row.path);
        uint32_t subs = 1;
        if (row.subLevel >= 0)
            ASSERT_EQ(setup.getArraySize(&subs, nullptr, path.c_str(), uint32_t(path.size())), 0u) << path;
        for (uint32_t j = 0; j < subs; ++j) {
            std::vector<uint32_t> idx{0, ch, 0, 0, 0};
            if (row.subLevel >= 0)
                idx[row.subLevel] = j;
            put(setup, path.c_str(), idx, OVariant(path == "GlobalPaste/InputChannel/Fader" ? 1u : 0u));
        }
    }
}

// One value of a field as a scene file stores it.
OVariant storedValue(const fs::path& file, uint32_t fieldIndex, MMS::IField& like, const char* path,
                     std::vector<uint32_t> idx)
{
    std::vector<FieldData> data;
    PasteConsole reader;
    EXPECT_EQ(SceneItemImplForNimbus::readCache(file.string(), &data, &reader), 0u) << file;
    MMS::Field scratch(nullptr, nullptr);
    EXPECT_FALSE(MMS::isFailure(MMSFUNC::defineSameRoots(&scratch, &like)));
    EXPECT_FALSE(MMS::isFailure(scratch.importDataCopyById(data.at(fieldIndex).getData(),
                                                            data.at(fieldIndex).getSize(), nullptr, 0, nullptr,
                                                            nullptr, nullptr, 0, false, 0, 0, 0, nullptr)));
    return get(scratch, path, std::move(idx));
}

class ScenePasteTest : public SceneItemTest {
protected:
    const char* fader = "InputChannel/Fader/Level";
    const char* gain = "InputChannel/PEQ/Bank/Band/Gain";

    // Three scenes stored from different values, each item on its own
    // information field.
    void storeThree(PasteConsole& console)
    {
        const char* names[] = {"A.dms", "B.dms", "C.dms"};
        for (uint32_t n = 0; n < 3; ++n) {
            infos.push_back(infoField());
            items.push_back(std::make_unique<SceneItemImplForNimbus>(infos.back().get(), nullptr));
            ASSERT_EQ(items.back()->initialize(&console, folder.string()), 0u);
            setShow(console, 300 + int32_t(n) * 100, names[n]);
            put(console[0], fader, {7, 0, 0}, OVariant(int32_t(-1000 - int32_t(n))));
            ASSERT_EQ(items.back()->store(names[n], std::to_string(n + 1) + ".00", names[n], "kept", "me"), 0u);
        }
    }

    std::vector<std::unique_ptr<MMS::Field>> infos;
    std::vector<std::unique_ptr<SceneItemImplForNimbus>> items;
};

} // namespace

TEST_F(ScenePasteTest, TheChosenPartsGoIntoTheChosenScenesAlone)
{
    PasteConsole console;
    storeThree(console);
    const auto untouched = bytesOf(folder / "B.dms");

    // The present state: channel 7's fader and EQ differ from every scene;
    // only the fader of channel 7 is chosen.
    put(console[0], fader, {7, 0, 0}, OVariant(int32_t(-250)));
    put(console[0], gain, {7, 0, 1, 2, 0}, OVariant(int32_t(900)));
    put(console[0], fader, {8, 0, 0}, OVariant(int32_t(-333)));
    put(console[11], "Info/Comment", {0, 0}, OVariant("captured", 128));
    pasteOnlyFader(console[kConsoleSetup], 7);

    // Every table of the filter finds its rows in the console's trees; the
    // information's own filter is there before any refresh, the active set
    // only after one.
    GlobalPasteFilterImplForNimbus filter;
    EXPECT_EQ(filter.initialize(&console, nullptr, &console[kConsoleSetup]), 0u);
    EXPECT_EQ(filter.getFieldFilter(11), &NullFilter::instance());
    EXPECT_NE(filter.findFieldFilter(11)->getSize(), 0u);
    EXPECT_EQ(filter.refresh(nullptr), 0u);
    EXPECT_EQ(filter.getFieldFilter(11), filter.findFieldFilter(11));

    GlobalPasteSettingData paste;
    ASSERT_EQ(paste.create(&console, nullptr, &console[kConsoleSetup]), 0u);
    ASSERT_EQ(paste.capture(false, 0), 0u);
    ASSERT_EQ(paste.refreshFilter(), 0u);
    EXPECT_NE(paste.getFieldBlock(0), nullptr);
    EXPECT_NE(paste.getFieldBlock(11), nullptr);
    EXPECT_EQ(paste.getFieldBlock(4), nullptr);  // not a scene field

    ASSERT_EQ(items[0]->applyData(&paste, 0), 0u);
    ASSERT_EQ(items[2]->applyData(&paste, 0), 0u);

    for (const char* name : {"A.dms", "C.dms"}) {
        const fs::path file = folder / name;
        EXPECT_EQ(int32_t(storedValue(file, 0, console[0], fader, {7, 0, 0}).getInteger()), -250) << name;
        // What was not chosen stays the scene's own.
        const int32_t own = name[0] == 'A' ? 300 : 500;
        EXPECT_EQ(int32_t(storedValue(file, 0, console[0], gain, {3, 0, 1, 2, 0}).getInteger()), own) << name;
        EXPECT_EQ(int32_t(storedValue(file, 0, console[0], gain, {7, 0, 1, 2, 0}).getInteger()), 0) << name;
        EXPECT_NE(int32_t(storedValue(file, 0, console[0], fader, {8, 0, 0}).getInteger()), -333) << name;
        EXPECT_EQ(storedValue(file, 2, console[2], "CoralRack2/PlugIn/PluginName", {5, 3, 0}).getString(),
                  std::string("Comp538"));
        // Without the capture value the scene keeps its information.
        EXPECT_STREQ(storedValue(file, 11, console[11], "Info/Comment", {0, 0}).getString(), "kept") << name;
        EXPECT_STREQ(storedValue(file, 11, console[11], "Info/Title", {0, 0}).getString(), name) << name;
    }
    EXPECT_EQ(bytesOf(folder / "B.dms"), untouched);

    // The rewritten file: the information first, then the old order.
    FILECACHE::MBDF file;
    ASSERT_EQ(file.readFile((folder / "A.dms").c_str(), true, nullptr, nullptr, 0), 0u);
    ASSERT_EQ(file.getBlockCount(), 59u);
    EXPECT_EQ(file.getBlock(file.at(0))->getSubName(), "BAN");
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        EXPECT_EQ(file.getBlock(file.at(1 + n))->getTag(), MBDFMMSFieldBlock::kTag);
        EXPECT_EQ(file.getBlock(file.at(30 + n))->getTag(), MBDFMMSFilterBlock::kTag);
    }

    // The item, loaded again, recalls the merged scene.
    PasteConsole fresh;
    ASSERT_NO_FATAL_FAILURE(recallInto(fresh, "3.00", "C.dms"));
    EXPECT_EQ(int32_t(get(fresh[0], fader, {7, 0, 0}).getInteger()), -250);
    EXPECT_EQ(int32_t(get(fresh[0], gain, {3, 0, 1, 2, 0}).getInteger()), 500);
}

TEST_F(ScenePasteTest, TheCaptureValueCarriesTheFocusSettingsAndNothingElseOfTheInformation)
{
    PasteConsole console;
    storeThree(console);
    put(console[11], "Info/Comment", {0, 0}, OVariant("captured", 128));
    put(console[11], "InputChannel/Focus/On", {9}, OVariant(1u));
    pasteOnlyFader(console[kConsoleSetup], 7);

    GlobalPasteSettingData paste;
    ASSERT_EQ(paste.create(&console, nullptr, &console[kConsoleSetup]), 0u);
    ASSERT_EQ(paste.capture(false, 1), 0u);
    EXPECT_TRUE(paste.getCaptureValue());
    ASSERT_EQ(items[1]->applyData(&paste, 0), 0u);

    const fs::path file = folder / "B.dms";
    EXPECT_EQ(storedValue(file, 11, console[11], "InputChannel/Focus/On", {9}).getInteger(), 1u);
    EXPECT_STREQ(storedValue(file, 11, console[11], "Info/Comment", {0, 0}).getString(), "kept");
    // The item's own information follows the file.
    EXPECT_EQ(get(*infos[1], "InputChannel/Focus/On", {9}).getInteger(), 1u);
}

TEST_F(ScenePasteTest, AFailedPasteLeavesEveryFileAsItWas)
{
    PasteConsole console;
    storeThree(console);
    put(console[0], fader, {7, 0, 0}, OVariant(int32_t(-250)));
    pasteOnlyFader(console[kConsoleSetup], 7);
    GlobalPasteSettingData paste;
    ASSERT_EQ(paste.create(&console, nullptr, &console[kConsoleSetup]), 0u);
    ASSERT_EQ(paste.capture(false, 0), 0u);

    // A protected scene.
    ASSERT_EQ(items[0]->load("1.00", "A.dms", true), 0u);
    ASSERT_EQ(items[0]->setInfo("Info/Protect", nullptr, 0, OVariant(1u)), 0u);
    ASSERT_EQ(items[0]->writeFile("A.dms"), 0u);
    // A scene file cut short, and one of another kind.
    {
        auto bytes = bytesOf(folder / "B.dms");
        bytes.resize(bytes.size() / 3);
        std::ofstream(folder / "B.dms", std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    }
    std::vector<std::vector<char>> before;
    for (const char* name : {"A.dms", "B.dms", "C.dms"})
        before.push_back(bytesOf(folder / name));

    EXPECT_EQ(items[0]->applyData(&paste, 0), 0x80000009u);
    EXPECT_NE(items[1]->applyData(&paste, 0), 0u);

    // A source that cannot give its filter fails the record: nothing written.
    GlobalPasteSettingData empty;
    EXPECT_EQ(items[2]->applyData(&empty, 0), 0x80000000u);
    EXPECT_EQ(items[2]->applyData(nullptr, 0), 0x80000000u);

    // A source captured from a console whose mixing field is laid out apart:
    // its block does not fit the scene's field and fails the merge.
    PasteConsole other;
    other.fields[0] = load(descriptorText("CoralRack.xml"), "CoralRack");
    GlobalPasteSettingData foreign;
    ASSERT_EQ(foreign.create(&other, nullptr, &other[kConsoleSetup]), 0u);
    ASSERT_EQ(foreign.capture(false, 0), 0u);
    EXPECT_NE(items[2]->applyData(&foreign, 0), 0u);

    const char* names[] = {"A.dms", "B.dms", "C.dms"};
    for (uint32_t n = 0; n < 3; ++n)
        EXPECT_EQ(bytesOf(folder / names[n]), before[n]) << names[n];
    // Nothing else appeared in the folder.
    uint32_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 3u);
}

// Through the console's list: the chosen scenes take the paste, the initial
// scene and a slot without scene are refused, and a scene whose file cannot
// be read is refused and left as it is while the others are pasted.
TEST_F(ScenePasteTest, TheListPastesIntoTheScenesItNamesAndCountsThoseRefused)
{
    PasteConsole console;
    MemorySceneListArrays arrays(16);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays,
                                   [] { return load(descriptorText("mms_SceneInfo.xml"), "SceneInfo"); });
    ASSERT_EQ(list.start(), 0u);
    for (const char* n : {"1.00", "2.00", "3.00"}) {
        put(console[0], fader, {7, 0, 0}, OVariant(int32_t(-1000)));
        ASSERT_EQ(list.store(n, n, "", ""), 0u) << n;
    }
    const fs::path second = folder / list.find("2.00").fileName;
    const fs::path third = folder / list.find("3.00").fileName;
    std::ofstream(third, std::ios::binary | std::ios::trunc) << "not a scene any more";
    const auto secondBefore = bytesOf(second), thirdBefore = bytesOf(third);

    put(console[0], fader, {7, 0, 0}, OVariant(int32_t(-250)));
    pasteOnlyFader(console[kConsoleSetup], 7);
    GlobalPasteSettingData paste;
    ASSERT_EQ(paste.create(&console, nullptr, &console[kConsoleSetup]), 0u);
    ASSERT_EQ(paste.capture(false, 0), 0u);

    EXPECT_EQ(list.applyItemData(list.find("0.00"), &paste, 0), 0x80000014u);
    EXPECT_EQ(list.applyItemData(SceneSlot{}, &paste, 0), 0x8000000Fu);
    uint32_t pasted = 0, refused = 0;
    for (const char* n : {"1.00", "3.00"})
        (list.applyItemData(list.find(n), &paste, 0) == 0 ? pasted : refused) += 1;
    EXPECT_EQ(pasted, 1u);
    EXPECT_EQ(refused, 1u);
    EXPECT_EQ(int32_t(storedValue(folder / list.find("1.00").fileName, 0, console[0], fader, {7, 0, 0}).getInteger()),
              -250);
    EXPECT_EQ(bytesOf(second), secondBefore);
    EXPECT_EQ(bytesOf(third), thirdBefore);
}

// A scene stored with the overlay carries the send levels the overlay makes
// while the overlay is on, and the console's own values otherwise; the
// console's memory is never changed by it. An overlay that cannot be applied
// fails the store and writes nothing.
TEST_F(ScenePasteTest, AStoreWithTheOverlayCarriesTheOverlaidSendLevels)
{
    const char* send = "InputChannel/ToMix/Level";
    struct Row {
        const char* name;
        uint32_t overlayOn;
        bool withOverlay;
        int32_t storedOpen;      // channel 0, not isolated
        int32_t storedIsolated;  // channel 2
    };
    const Row rows[] = {
        {"overlay on, asked for", 1, true, -800, -1000},
        {"overlay off, asked for", 0, true, -1000, -1000},
        {"overlay on, not asked for", 1, false, -1000, -1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PasteConsole console;
        MemorySceneListArrays arrays(4);
        SceneList list(&console, folder.string(), &arrays,
                       [] { return load(descriptorText("mms_SceneInfo.xml"), "SceneInfo"); });
        setShow(console, 500, row.name);
        for (uint32_t ch : {0u, 2u}) {
            put(console[0], send, {ch, 4, 0}, OVariant(int32_t(-1000)));
            put(console[5], send, {ch, 4, 0}, OVariant(int32_t(200)));
        }
        put(console[4], "Isolate/InputChannel", {0, 2}, OVariant(uint32_t(1)));
        put(console[5], "Overlay/On", {0, 0}, OVariant(row.overlayOn));
        ASSERT_EQ(list.store("1.00", "Overlay", "", "", row.withOverlay), 0u);
        const fs::path file = folder / list.fileNameOf("1.00");
        EXPECT_EQ(storedValue(file, 0, console[0], send, {0, 4, 0}).getInteger(), row.storedOpen);
        EXPECT_EQ(storedValue(file, 0, console[0], send, {2, 4, 0}).getInteger(), row.storedIsolated);
        EXPECT_EQ(int32_t(get(console[0], send, {0, 4, 0}).getInteger()), -1000);
        ASSERT_EQ(list.remove("1.00"), 0u);
    }

    // Without the setup the overlay cannot tell isolated channels: a new
    // scene is not made, and a scene stored over keeps its file.
    PasteConsole console;
    MemorySceneListArrays arrays(4);
    SceneList list(&console, folder.string(), &arrays,
                   [] { return load(descriptorText("mms_SceneInfo.xml"), "SceneInfo"); });
    setShow(console, 500, "kept");
    ASSERT_EQ(list.store("2.00", "Kept", "", ""), 0u);
    const fs::path kept = folder / list.fileNameOf("2.00");
    const std::vector<char> before = bytesOf(kept);
    put(console[5], "Overlay/On", {0, 0}, OVariant(1u));
    console.missing = 4;
    EXPECT_EQ(list.store("3.00", "New", "", "", true), 0x80000000u);
    EXPECT_FALSE(list.contains("3.00"));
    EXPECT_EQ(list.store("2.00", "Over", "", "", true), 0x80000000u);
    EXPECT_EQ(bytesOf(kept), before);
    console.missing = kNoField;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file())
            files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{kept.filename().string()});
}
