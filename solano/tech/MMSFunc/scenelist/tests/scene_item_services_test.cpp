// What a scene item does with a stored scene besides store and recall: its
// field data copied out, backup files, filter refresh, clean-up rules, the
// information block, and older files brought to the present layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FieldImpl.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "MMSBlockStream.h"
#include "olib_OVariant.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "scenelist/SceneItem.h"
#include "scenelist/ExclusiveSceneList.h"
#include "config/DataContainerForNimbus.h"
#include "config/DataConverterImplForNimbus.h"
#include "scenelist/PairCorrection.h"

#include "scene_console.h"

using namespace scenetest;

// A field's stored data copied out, from a loaded item and from its file: a
// buffer one byte short gets nothing and learns the size it needs.
TEST_F(SceneItemTest, FieldDataCopiesOutAndAShortBufferLearnsTheSize)
{
    Console console;
    setShow(console, 300, "copy");
    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&console, folder.string()), 0u);
    ASSERT_EQ(item.store("a.dms", "1.00", "One", "", ""), 0u);
    std::vector<FieldData> cache;
    ASSERT_EQ(SceneItemImplForNimbus::readCache((folder / "a.dms").string(), &cache, &console), 0u);
    const uint32_t need = cache[30].getSize();
    ASSERT_GT(need, 0u);
    for (bool loaded : {false, true}) {
        ASSERT_EQ(item.load("1.00", "a.dms", loaded), 0u);
        std::vector<uint8_t> buffer(need, 0xEE);
        uint32_t size = 0;
        EXPECT_EQ(item.copyFieldData(30, buffer.data(), need - 1, &size), 0x80000005u) << loaded;
        EXPECT_EQ(size, need);
        EXPECT_EQ(buffer, std::vector<uint8_t>(need, 0xEE));
        size = 0;
        EXPECT_EQ(item.copyFieldData(30, buffer.data(), need, &size), 0u) << loaded;
        EXPECT_EQ(size, need);
        EXPECT_EQ(0, std::memcmp(buffer.data(), cache[30].getData(), need));
        EXPECT_EQ(item.copyFieldData(30, nullptr, need, &size), 0x80000000u);
    }
}

// The console's state kept aside as a backup file reads back as a cache;
// a foreign or cut file is refused and the cache left as it was.
TEST_F(SceneItemTest, BackupFilesReadBackAsACacheAndDamagedOnesAreRefused)
{
    Console console;
    setShow(console, 77, "backup");
    std::vector<FieldData> data(kFieldCount);
    for (uint32_t n = 0; n < kFieldCount; ++n)
        if (isSceneFieldIndex(n) || n == 11)
            ASSERT_EQ(data[n].exportFrom(console.getField(n), nullptr), 0u) << n;
    const fs::path backup = folder / "backup.dms";
    EXPECT_EQ(SceneItemImplForNimbus::writeSceneBackupFile(backup.string(), {}, &console), 0x8000000Au);
    ASSERT_EQ(SceneItemImplForNimbus::writeSceneBackupFile(backup.string(), data, &console), 0u);
    std::vector<FieldData> read;
    ASSERT_EQ(SceneItemImplForNimbus::readCache(backup.string(), &read, &console), 0u);
    for (uint32_t n : {0u, 2u, 11u, 30u, 140u}) {
        ASSERT_EQ(read[n].getSize(), data[n].getSize()) << n;
        EXPECT_EQ(0, std::memcmp(read[n].getData(), data[n].getData(), data[n].getSize())) << n;
    }

    const std::vector<char> whole = bytesOf(backup);
    std::ofstream(folder / "cut.dms", std::ios::binary).write(whole.data(), std::streamsize(whole.size() / 2));
    std::ofstream(folder / "text.dms") << "not a scene at all";
    for (const char* name : {"cut.dms", "text.dms", "missing.dms"}) {
        std::vector<FieldData> kept(3);
        kept[1].setData("x", "ab", 2);
        EXPECT_NE(SceneItemImplForNimbus::readCache((folder / name).string(), &kept, &console), 0u) << name;
        EXPECT_EQ(kept.size(), 3u) << name;
        EXPECT_EQ(kept[1].getSize(), 2u) << name;
    }
}

namespace {

// A recall-safe filter that only looks at what it is refreshed from.
class CacheWatcher : public ISceneFilterImpl {
public:
    uint32_t initialize(FieldCollection*, void*, MMS::IField*) override { return 0; }
    uint32_t refresh(void*) override { return 0; }
    uint32_t refreshWithCache(IDataContainer* cache, const SceneRecallRecord*, bool) override
    {
        seen = cache != nullptr;
        if (cache != nullptr) {
            mixingSize = cache->getSize(0);
            infoSize = cache->getSize(11);
        }
        return 0;
    }
    uint32_t refreshField(IDataContainer*, const SceneRecallRecord*, IFilterCheckCommand*) override { return 0; }
    IFilterCheckCommand* getCheckCommand() override { return nullptr; }
    uint32_t refreshPortsWithCache(void*, void*, IDataContainer*) override { return 0; }
    uint32_t setFieldFilterData(uint32_t, const void*, uint32_t) override { return 0; }
    bool isActive() override { return false; }
    bool isFieldActive(uint32_t) override { return false; }
    AbstractFilter* findFieldFilter(uint32_t) override { return nullptr; }
    AbstractFilter* getFieldFilter(uint32_t) override { return nullptr; }
    uint32_t clear() override { return 0; }
    FieldCollection* setSource(FieldCollection*) override { return nullptr; }

    bool seen = false;
    uint32_t mixingSize = 0, infoSize = 0;
};

} // namespace

// The filters of a recall are refreshed from the scene's own data.
TEST_F(SceneItemTest, RecallRefreshesTheFiltersFromTheScenesData)
{
    Console console;
    setShow(console, 12, "cache");
    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&console, folder.string()), 0u);
    ASSERT_EQ(item.store("c.dms", "1.00", "One", "", ""), 0u);
    ASSERT_EQ(item.load("1.00", "c.dms", true), 0u);
    CacheWatcher watcher;
    ASSERT_EQ(item.recall(&watcher, nullptr), 0u);
    EXPECT_TRUE(watcher.seen);
    EXPECT_EQ(watcher.mixingSize, item.fieldData(0).getSize());
    EXPECT_GT(watcher.infoSize, 0u);
}

// A clean-up rule runs over the stored scene and the file is written again;
// an item that was not loaded is left unloaded.
TEST_F(SceneItemTest, CleanUpRewritesTheSceneFileThroughItsRule)
{
    Console source;
    setShow(source, 400, "clean");
    put(source[11], "GEQRack/LR/Focus/On", {47, 0, 0, 0}, OVariant(0u));
    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&source, folder.string()), 0u);
    ASSERT_EQ(item.store("A.dms", "1.00", "Clean", "", ""), 0u);
    ASSERT_EQ(item.load("1.00", "A.dms", false), 0u);
    ASSERT_EQ(get(*info, "GEQRack/LR/Focus/On", {47, 0, 0, 0}).getInteger(), 0u);

    EXPECT_EQ(item.cleanUp(""), 0x80000000u);
    ASSERT_EQ(item.cleanUp("Focus"), 0u);
    EXPECT_FALSE(item.isLoaded());

    auto readInfo = infoField();
    SceneItemImplForNimbus reader(readInfo.get(), nullptr);
    ASSERT_EQ(reader.initialize(&source, folder.string()), 0u);
    ASSERT_EQ(reader.load("1.00", "A.dms", true), 0u);
    EXPECT_EQ(get(*readInfo, "GEQRack/LR/Focus/On", {47, 0, 0, 0}).getInteger(), 1u);  // an empty rack
    EXPECT_STREQ(get(*readInfo, "Info/Title", {0, 0}).getString(), "Clean");

    // An unknown rule rewrites the file with its content as it was.
    const std::vector<char> before = bytesOf(folder / "A.dms");
    ASSERT_EQ(item.cleanUp("Other"), 0u);
    EXPECT_EQ(bytesOf(folder / "A.dms"), before);
}

TEST_F(SceneItemTest, TimeStampsInformationArraysAndTheModifiedMark)
{
    Console source;
    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&source, folder.string()), 0u);
    ASSERT_EQ(item.store("A.dms", "1.00", "Stamp", "", ""), 0u);
    EXPECT_FALSE(item.isModified(false));

    struct Case {
        uint32_t year, month, day, hour, minute, second;
        SceneTimeStamp expected;
    };
    const Case cases[] = {
        {2024, 6, 30, 23, 59, 59, {2024, 6, 30, 23, 59, 59}},
        {1999, 0, 0, 3, 4, 5, {2000, 1, 1, 3, 4, 5}},
        {3001, 12, 31, 7, 8, 9, {2000, 12, 31, 7, 8, 9}},
        // The first and last years kept.
        {2000, 1, 1, 0, 0, 0, {2000, 1, 1, 0, 0, 0}},
        {3000, 12, 31, 23, 59, 59, {3000, 12, 31, 23, 59, 59}},
    };
    for (const Case& c : cases) {
        put(*info, "Info/TimeStamp/Year", {0, 0, 0}, OVariant(int32_t(c.year)));
        put(*info, "Info/TimeStamp/Month", {0, 0, 0}, OVariant(c.month));
        put(*info, "Info/TimeStamp/Day", {0, 0, 0}, OVariant(c.day));
        put(*info, "Info/TimeStamp/Hour", {0, 0, 0}, OVariant(c.hour));
        put(*info, "Info/TimeStamp/Minute", {0, 0, 0}, OVariant(c.minute));
        put(*info, "Info/TimeStamp/Second", {0, 0, 0}, OVariant(c.second));
        SceneTimeStamp stamp;
        ASSERT_EQ(item.getTimeStamp(&stamp, true), 0u);
        EXPECT_EQ(stamp.year, c.expected.year) << c.year;
        EXPECT_EQ(stamp.month, c.expected.month) << c.year;
        EXPECT_EQ(stamp.day, c.expected.day) << c.year;
        EXPECT_EQ(stamp.hour, c.expected.hour) << c.year;
        EXPECT_EQ(stamp.minute, c.expected.minute) << c.year;
        EXPECT_EQ(stamp.second, c.expected.second) << c.year;
    }

    // Every rack side's focus switch at once.
    const uint32_t on[5] = {0, 1, 0, 0, 0};
    ASSERT_EQ(item.setInfo("GEQRack/LR/Focus/On", on, 2, OVariant(0u)), 0u);
    EXPECT_TRUE(item.isModified(true));
    EXPECT_FALSE(item.isModified(false));
    std::vector<OVariant> values;
    const int32_t every[] = {-1, 1};
    ASSERT_EQ(item.getInfoArray("GEQRack/LR/Focus/On", every, 2, &values), 0u);
    ASSERT_EQ(values.size(), 48u);
    EXPECT_EQ(values[0].getInteger(), 0u);
    EXPECT_EQ(values[1].getInteger(), 1u);
    EXPECT_EQ(item.getInfoArray("No/Such/Path", every, 2, &values), 0x80000000u);

    ASSERT_EQ(item.setInfo("Info/Title", nullptr, 0, OVariant("Renamed", 64)), 0u);
    EXPECT_TRUE(item.isModified(false));
    ASSERT_EQ(item.load("1.00", "A.dms", true), 0u);
    ASSERT_EQ(item.writeFile("A.dms"), 0u);
    EXPECT_FALSE(item.isModified(false));

    // The console's scene information back to its defaults, through the
    // template of the factory or the memory's own defaults.
    put(source[11], "Info/Title", {0, 0}, OVariant("Live", 64));
    ASSERT_EQ(item.resetSceneInfo(nullptr), 0u);
    EXPECT_STREQ(get(source[11], "Info/Title", {0, 0}).getString(), "");
    FieldFactory factory("SceneInfo", "mms_SceneInfo.xml", [](char* folder, uint32_t size, const char*) {
        std::snprintf(folder, size, "%s", MMSFUNC_DESCRIPTORS);
        return 0u;
    });
    MMS::IField* made = factory.createField("Root", nullptr, false);
    ASSERT_NE(made, nullptr);
    {
        SceneItemImplForNimbus withFactory(made, &factory);
        EXPECT_EQ(withFactory.resetSceneInfo(nullptr), 0x8000000Au);
        put(source[11], "Info/Title", {0, 0}, OVariant("Live", 64));
        ASSERT_EQ(withFactory.resetSceneInfo(&source), 0u);
        EXPECT_STREQ(get(source[11], "Info/Title", {0, 0}).getString(), "");
    }
    factory.destroyField(made);
    source.missing = kSceneInfoField;
    EXPECT_EQ(item.resetSceneInfo(nullptr), 0x80000000u);
    source.missing = kNoField;
}

namespace {

std::unique_ptr<MMS::Field> olderTree(const char* file, const char* function)
{
    std::ifstream in(std::string(MMSFUNC_TEST_DATA) + "/older/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return load(text.str(), function);
}

// A scene file of the console's present data, with some fields' data
// replaced (as an older console software wrote them).
void writeScene(const fs::path& file, Console& console, const std::map<uint32_t, const FieldData*>& replaced)
{
    std::vector<FieldData> data(kFieldCount);
    for (uint32_t n = 0; n < kFieldCount; ++n)
        if (console.getField(n) != nullptr && (isSceneFieldIndex(n) || n == kSceneInfoField))
            ASSERT_EQ(data[n].exportFrom(console.getField(n), nullptr), 0u) << n;
    for (const auto& [n, d] : replaced)
        data[n] = *d;
    ASSERT_EQ(SceneItemImplForNimbus::writeSceneBackupFile(file.string(), data, &console), 0u);
}

} // namespace

// A scene stored by an older console software: its information block has
// an older layout. The check alone writes nothing; the conversion carries
// the older focus settings into the present layout (the rack focus through
// the scene's own rack assignments), and afterwards the file counts as
// current. When a step cannot carry its values (here the rack assignments
// are of a layout it cannot read) the file stays as it was.
TEST_F(SceneItemTest, AnOlderSceneFileIsBroughtToThePresentLayout)
{
    Console console;
    console.fields[0] = olderTree("mixing-v1.xml", "Mixing");
    console.fields[11] = olderTree("sceneinfo.xml", "SceneInfo");
    put(console[0], "SendReturnRack/Slot/Assign", {1, 3, 0}, OVariant("PLUGIN02-05-01", 16));
    auto info = olderTree("sceneinfo.xml", "SceneInfo");
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&console, folder.string()), 0u);
    writeScene(folder / "a.dms", console, {});
    ASSERT_EQ(item.load("1.00", "a.dms", false), 0u);
    bool converted = true;
    ASSERT_EQ(item.convertToCurrentFormat(&converted, true), 0u);
    EXPECT_FALSE(converted);

    auto oldInfo = olderTree("sceneinfo-v1.xml", "SceneInfo");
    put(*oldInfo, "Mix/Focus/On", {0, 7, 0}, OVariant(1u));
    put(*oldInfo, "Focus/Mix/EQ", {0, 7, 0}, OVariant(1u));
    put(*oldInfo, "Rack/Slot/Focus/On", {1, 3, 0, 0}, OVariant(1u));
    FieldData infoData, foreignMixing;
    ASSERT_EQ(infoData.exportFrom(oldInfo.get(), nullptr), 0u);
    EXPECT_EQ(info->isCurrentFormat(infoData.getData(), infoData.getSize(), 0), 0u);
    EXPECT_EQ(info->isCurrentFormat(infoData.getData(), infoData.getSize(), 1), 0x80000002u);

    ASSERT_EQ(foreignMixing.exportFrom(olderTree("mixing.xml", "Mixing").get(), nullptr), 0u);
    writeScene(folder / "a.dms", console, {{0, &foreignMixing}, {kSceneInfoField, &infoData}});
    const std::vector<char> unreadable = bytesOf(folder / "a.dms");
    EXPECT_NE(item.convertToCurrentFormat(&converted, false), 0u);
    EXPECT_EQ(bytesOf(folder / "a.dms"), unreadable);

    writeScene(folder / "a.dms", console, {{kSceneInfoField, &infoData}});
    const std::vector<char> older = bytesOf(folder / "a.dms");
    ASSERT_EQ(item.convertToCurrentFormat(&converted, true), 0u);
    EXPECT_TRUE(converted);
    EXPECT_EQ(bytesOf(folder / "a.dms"), older);
    ASSERT_EQ(item.convertToCurrentFormat(&converted, false), 0u);
    EXPECT_TRUE(converted);
    EXPECT_FALSE(item.isLoaded());

    auto readInfo = olderTree("sceneinfo.xml", "SceneInfo");
    SceneItemImplForNimbus reread(readInfo.get(), nullptr);
    ASSERT_EQ(reread.initialize(&console, folder.string()), 0u);
    ASSERT_EQ(reread.load("1.00", "a.dms", true), 0u);
    // Mix 7's focus with its key is bus-type entry 3; rack 1 slot 3 holds
    // plug-in 2-5-1, whose focus it was.
    EXPECT_EQ(get(*readInfo, "MixBusType/Focus/On", {0, 3, 0}).getInteger(), 1u);
    EXPECT_EQ(get(*readInfo, "MixBusType/Focus/On", {0, 0, 0}).getInteger(), 0u);
    EXPECT_EQ(get(*readInfo, "CoralRack/PlugIn/LR/Focus/On", {2, 5, 1, 0, 0}).getInteger(), 1u);
    ASSERT_EQ(item.convertToCurrentFormat(&converted, true), 0u);
    EXPECT_FALSE(converted);
}
