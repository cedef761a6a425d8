// A scene stored from one console and recalled into a fresh one over the
// console's own trees; protected, failing and foreign scenes change nothing.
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

TEST_F(SceneItemTest, StoredSceneRecallsIntoAFreshConsole)
{
    Console source;
    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&source, folder.string()), 0u);
    EXPECT_EQ(item.initialize(&source, folder.string()), 0x80000001u);

    setShow(source, 1200, "first");
    // Stored in mid-June 2105: past the turn of the century.
    SceneItemImplForNimbus::setClock([] { return std::time_t(4274510400); });
    const uint32_t stored = item.store("A.dms", "1.00", "Scene one", "note", "me");
    SceneItemImplForNimbus::setClock(nullptr);
    ASSERT_EQ(stored, 0u);
    auto secondInfo = infoField();
    SceneItemImplForNimbus second(secondInfo.get(), nullptr);
    ASSERT_EQ(second.initialize(&source, folder.string()), 0u);
    setShow(source, -900, "second");
    ASSERT_EQ(second.store("B.dms", "2.50", "Scene two", "", "me"), 0u);
    EXPECT_EQ(item.getNumber(), "1.00");
    EXPECT_EQ(second.getNumber(), "2.50");

    // The file: top block, information, 29 fields, 29 focus filters, in order.
    FILECACHE::MBDF file;
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    ASSERT_EQ(file.readFile((folder / "A.dms").c_str(), true, nullptr, nullptr, 0), 0u);
    EXPECT_TRUE(file.isType("Scene"));
    EXPECT_TRUE(file.isProduct("Halden"));
    EXPECT_EQ(file.getVersion(), 0x5203010Au);
    ASSERT_EQ(file.getBlockCount(), 59u);
    EXPECT_EQ(file.getBlock(file.at(0))->getSubName(), "BAN");
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        const std::string tag = fieldInfoOf(SceneFieldFilterSet::fieldIndexAt(n)).tag;
        EXPECT_EQ(file.getBlock(file.at(1 + n))->getTag(), MBDFMMSFieldBlock::kTag);
        EXPECT_EQ(file.getBlock(file.at(1 + n))->getSubName(), tag);
        EXPECT_EQ(file.getBlock(file.at(30 + n))->getTag(), MBDFMMSFilterBlock::kTag);
        EXPECT_EQ(file.getBlock(file.at(30 + n))->getSubName(), tag);
    }

    // Scene 1.00 into a console that never saw it.
    Console fresh;
    auto freshInfo = infoField();
    SceneItemImplForNimbus reader(freshInfo.get(), nullptr);
    ASSERT_EQ(reader.initialize(&fresh, folder.string()), 0u);
    ASSERT_EQ(reader.load("1.00", "A.dms", true), 0u);
    EXPECT_TRUE(reader.isLoaded());
    ASSERT_EQ(reader.recall(nullptr, nullptr), 0u);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), 1200);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/Fader/Level", {100, 0, 0}).getInteger()), 700);
    EXPECT_STREQ(get(fresh[2], "CoralRack2/PlugIn/PluginName", {5, 3, 0}).getString(), "Comp538");
    EXPECT_EQ(get(fresh[3], "PX/OutputPort/Patch/Source", {1, 5, 0, 0}).getInteger(), 0x1234u + 1200);
    EXPECT_EQ(int32_t(get(fresh[30], "Trestle/InputPort/HeadAmp/Gain", {4, 7, 0, 0}).getInteger()), 1207);
    EXPECT_EQ(get(fresh[140], "LocalIO/DA/OutputPort/Patch/Source", {0, 0, 2, 0, 0}).getInteger(), 0x777u);
    EXPECT_STREQ(get(fresh[11], "Info/Title", {0, 0}).getString(), "Scene one");
    EXPECT_STREQ(get(fresh[11], "Info/Comment", {0, 0}).getString(), "note");  // the store's own comment
    const uint32_t year = get(fresh[11], "Info/TimeStamp/Year", {0, 0, 0}).getInteger();
    EXPECT_EQ(year, 2105u);  // the whole year, not two digits
    EXPECT_EQ(get(fresh[11], "Info/TimeStamp/Month", {0, 0, 0}).getInteger(), 6u);
}

// Scenes stored one after another share most fields; each file still holds
// exactly the streams a fresh compression of its own data makes, and a
// changed field is never written with the stream of its earlier data.
TEST_F(SceneItemTest, ScenesStoredInTurnHoldTheirOwnCompressedData)
{
    storeShow("A.dms", "1.00", "A", 1200, "first");
    storeShow("B.dms", "2.00", "B", -900, "second");
    storeShow("C.dms", "3.00", "C", 1200, "first");
    storeShow("D.dms", "4.00", "D", 1200, "first");
    for (const char* name : {"A.dms", "B.dms", "C.dms", "D.dms"}) {
        FILECACHE::MBDF file;
        MBDFMMSFieldBlock::registerFactory();
        MBDFMMSFilterBlock::registerFactory();
        ASSERT_EQ(file.readFile((folder / name).c_str(), false, nullptr, nullptr, 0), 0u) << name;
        uint32_t compressed = 0;
        for (auto it = file.begin(); it != file.end(); ++it) {
            auto* block = dynamic_cast<MBDFMMSCompressedBlock*>(file.getBlock(it));
            if (block != nullptr)
                block->keepStoredStream(true);
            ASSERT_EQ(file.loadBlockData(it, nullptr), 0u) << name;
            uint8_t level = 0;
            uint32_t size = 0;
            if (block == nullptr || block->getCompression(&level, &size) != 0 || level == 0)
                continue;
            std::vector<uint8_t> fresh;
            uint32_t count = 0;
            ASSERT_EQ(deflateToSink(block->getData(), block->getDataLength(), level > 9 ? 9 : level,
                                    [&](const uint8_t* b, uint32_t n) {
                                        fresh.insert(fresh.end(), b, b + n);
                                        return 0u;
                                    },
                                    &count),
                      0u);
            EXPECT_EQ(block->storedStream(), fresh) << name << " " << block->getTag() << " " << block->getSubName();
            ++compressed;
        }
        EXPECT_EQ(compressed, 59u) << name;
    }
    const struct {
        const char* number;
        const char* file;
        int32_t gain;
    } scenes[] = {{"1.00", "A.dms", 1200}, {"2.00", "B.dms", -900}, {"3.00", "C.dms", 1200}, {"4.00", "D.dms", 1200}};
    for (const auto& s : scenes) {
        Console fresh;
        recallInto(fresh, s.number, s.file);
        EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), s.gain)
            << s.file;
        EXPECT_EQ(get(fresh[3], "PX/OutputPort/Patch/Source", {1, 5, 0, 0}).getInteger(), 0x1234u + uint32_t(s.gain))
            << s.file;
        EXPECT_EQ(int32_t(get(fresh[30], "Trestle/InputPort/HeadAmp/Gain", {4, 7, 0, 0}).getInteger()), s.gain + 7)
            << s.file;
    }
}

// Older files name the Coral rack's block "BAR": it is read as the rack.
TEST_F(SceneItemTest, TheRacksOlderBlockNameIsRead)
{
    ASSERT_NO_FATAL_FAILURE(storeShow("A.dms", "1.00", "Scene one", 1200, "first"));

    FILECACHE::MBDF file;
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    ASSERT_EQ(file.readFile((folder / "A.dms").c_str(), true, nullptr, nullptr, 0), 0u);
    uint32_t renamed = 0;
    for (auto it = file.begin(); it != file.end(); ++it)
        if (FILECACHE::MBDFAbstractBlock* block = file.getBlock(it); block->getSubName() == fieldInfoOf(2).tag) {
            ASSERT_EQ(block->setSubName("BAR"), 0u);
            ++renamed;
        }
    ASSERT_EQ(renamed, 2u);  // the data and the focus filter
    ASSERT_EQ(file.writeFile((folder / "A.dms").c_str(), nullptr, nullptr), 0u);

    Console fresh;
    ASSERT_NO_FATAL_FAILURE(recallInto(fresh, "1.00", "A.dms"));
    EXPECT_STREQ(get(fresh[2], "CoralRack2/PlugIn/PluginName", {5, 3, 0}).getString(), "Comp538");
}

TEST_F(SceneItemTest, ProtectedAndFailedStoresKeepTheFile)
{
    Console source;
    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&source, folder.string()), 0u);
    setShow(source, 300, "kept");
    ASSERT_EQ(item.store("A.dms", "1.00", "Kept", "", ""), 0u);
    const std::vector<char> before = bytesOf(folder / "A.dms");

    // A scene field the console cannot give: no new file, the old one stays.
    source.missing = 30;
    EXPECT_EQ(item.store("C.dms", "1.00", "Lost", "", ""), 0x80000000u);
    EXPECT_FALSE(fs::exists(folder / "C.dms"));
    EXPECT_EQ(item.store("A.dms", "1.00", "Lost", "", ""), 0x80000000u);
    EXPECT_EQ(bytesOf(folder / "A.dms"), before);
    EXPECT_EQ(item.getFileName(), "A.dms");
    source.missing = kNoField;

    // A protected scene is never stored over.
    put(*info, "Info/Protect", {0, 0}, OVariant(1u));
    EXPECT_EQ(item.store("A.dms", "1.00", "Over", "", ""), 0x80000009u);
    EXPECT_EQ(bytesOf(folder / "A.dms"), before);
}

TEST_F(SceneItemTest, ForeignAndDamagedFilesAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(storeShow("A.dms", "1.00", "Good", 50, "good"));
    const std::vector<char> good = bytesOf(folder / "A.dms");

    {
        FILECACHE::MBDF preset;
        uint8_t id[16] = {};
        ASSERT_EQ(preset.initialize("Preset", "Halden", 0x5203010A, id, 16), 0u);
        ASSERT_EQ(preset.writeFile((folder / "P.dms").c_str(), nullptr, nullptr), 0u);
    }
    std::ofstream((folder / "T.dms"), std::ios::binary).write(good.data(), std::streamsize(good.size() / 2));
    std::ofstream((folder / "G.dms"), std::ios::binary) << "not a scene at all";
    // A file cut short answers "cut short" when the cut falls between blocks
    // and "damaged" when it falls inside a block's data: both refuse it.
    const struct {
        const char* file;
        uint32_t result, alsoAccepted;
    } cases[] = {{"P.dms", 0x8000000Bu, 0x8000000Bu},
                 {"T.dms", 0x8000000Eu, 0x8000000Au},
                 {"G.dms", 0x8000000Au, 0x8000000Au},
                 {"none.dms", 0x8000000Eu, 0x8000000Eu}};
    for (const auto& c : cases) {
        Console fresh;
        auto freshInfo = infoField();
        SceneItemImplForNimbus reader(freshInfo.get(), nullptr);
        ASSERT_EQ(reader.initialize(&fresh, folder.string()), 0u);
        const uint32_t r = reader.load("1.00", c.file, true);
        EXPECT_TRUE(r == c.result || r == c.alsoAccepted) << c.file << " " << std::hex << r;
        EXPECT_FALSE(reader.isLoaded()) << c.file;
        EXPECT_NE(reader.recall(nullptr, nullptr), 0u) << c.file;
        // A list read anew asks for the information alone: the file is
        // refused just the same.
        SceneItemImplForNimbus lister(freshInfo.get(), nullptr);
        ASSERT_EQ(lister.initialize(&fresh, folder.string()), 0u);
        const uint32_t listed = lister.load("1.00", c.file, false);
        EXPECT_TRUE(listed == c.result || listed == c.alsoAccepted) << c.file << " " << std::hex << listed;
    }
    EXPECT_EQ(bytesOf(folder / "A.dms"), good);  // reading never writes
}

// An item that keeps what it decoded recalls the file as it stands: a file
// stored over, replaced by another scene's file or damaged since the last
// read is read again, never recalled from the kept copy.
TEST_F(SceneItemTest, KeptDecodedDataFollowTheFile)
{
    ASSERT_NO_FATAL_FAILURE(storeShow("A.dms", "1.00", "First", 100, "first"));
    ASSERT_NO_FATAL_FAILURE(storeShow("B.dms", "2.00", "Other", 300, "other"));
    Console fresh;
    auto info = infoField();
    SceneItemImplForNimbus reader(info.get(), nullptr);
    ASSERT_EQ(reader.initialize(&fresh, folder.string()), 0u);
    reader.keepDecodedFile(true);
    const auto recalledGain = [&](uint32_t expected) {
        ASSERT_EQ(reader.load("1.00", "A.dms", true), expected);
        if (expected != 0u)
            return;
        ASSERT_EQ(reader.recall(nullptr, nullptr), 0u);
        reader.releaseData();
    };
    const auto gain = [&] {
        return int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger());
    };

    ASSERT_NO_FATAL_FAILURE(recalledGain(0u));
    EXPECT_EQ(gain(), 100);
    ASSERT_NO_FATAL_FAILURE(recalledGain(0u));  // from the kept copy
    EXPECT_EQ(gain(), 100);

    ASSERT_NO_FATAL_FAILURE(storeShow("A.dms", "1.00", "Again", 200, "again"));
    ASSERT_NO_FATAL_FAILURE(recalledGain(0u));
    EXPECT_EQ(gain(), 200);

    fs::copy_file(folder / "B.dms", folder / "A.dms", fs::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(recalledGain(0u));
    EXPECT_EQ(gain(), 300);

    const std::vector<char> whole = bytesOf(folder / "A.dms");
    std::ofstream((folder / "A.dms"), std::ios::binary | std::ios::trunc)
        .write(whole.data(), std::streamsize(whole.size() / 2));
    const uint32_t cut = reader.load("1.00", "A.dms", true);
    EXPECT_TRUE(cut == 0x8000000Eu || cut == 0x8000000Au) << std::hex << cut;
}

// A scene stored with its focus on input channel 3's EQ brings back only
// that when recalled.
TEST_F(SceneItemTest, RecallFollowsTheScenesFocus)
{
    Console source;
    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&source, folder.string()), 0u);
    setShow(source, 1500, "focused");
    MMS::IField& settings = source[11];
    put(settings, "Focus/On", {0, 0}, OVariant(1u));
    for (const char* owner : {"InputChannel", "Mix", "Matrix", "Stereo", "DCA"}) {
        uint32_t count = 0;
        ASSERT_EQ(settings.getArraySize(&count, nullptr, owner, len(owner)), 0u);
        const std::string path = std::string(owner) + "/Focus/On";
        for (uint32_t ch = 0; ch < count; ++ch)
            put(settings, path.c_str(), {ch, 0, 0}, OVariant(ch == 3 && std::string(owner) == "InputChannel" ? 1u : 0u));
    }
    for (const char* other : {"Console/Focus/On", "SurroundSetup/Focus/On", "ChannelLink/Focus/On",
                              "SubIn/Focus/On", "RackAllocation/Focus/On"})
        put(settings, other, {0, 0, 0}, OVariant(0u));
    uint32_t busTypes = 0;
    ASSERT_EQ(settings.getArraySize(&busTypes, nullptr, "MixBusType", 10), 0u);
    for (uint32_t i = 0; i < busTypes; ++i)
        put(settings, "MixBusType/Focus/On", {i, 0, 0}, OVariant(0u));
    put(settings, "Focus/InputChannel/Fader", {0, 3, 0}, OVariant(0u));
    ASSERT_EQ(item.store("F.dms", "3.00", "Focused", "", ""), 0u);

    Console fresh;
    put(fresh[0], "InputChannel/Fader/Level", {3, 0, 0}, OVariant(-100));
    put(fresh[0], "InputChannel/Fader/Level", {100, 0, 0}, OVariant(-200));
    auto freshInfo = infoField();
    SceneItemImplForNimbus reader(freshInfo.get(), nullptr);
    ASSERT_EQ(reader.initialize(&fresh, folder.string()), 0u);
    ASSERT_EQ(reader.load("3.00", "F.dms", true), 0u);
    ASSERT_EQ(reader.recall(nullptr, nullptr), 0u);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), 1500);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/Fader/Level", {3, 0, 0}).getInteger()), -100);   // not focused
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/Fader/Level", {100, 0, 0}).getInteger()), -200); // other channel

    // A second filter is merged with the focus: what either keeps out stays.
    LibraryRecallFilterForNimbus safe;
    ASSERT_EQ(safe.initialize(&fresh, nullptr, nullptr), 0u);
    ASSERT_EQ(safe.refresh(nullptr), 0u);  // everything kept out
    put(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}, OVariant(-5));
    put(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 3, 0}, OVariant(-6));
    ASSERT_EQ(reader.recall(&safe, nullptr), 0u);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), -5);
    FilterAddress band;
    ASSERT_EQ(band.bind(&fresh[0], nullptr, "InputChannel/PEQ/Bank/Band/Gain"), 0u);
    band.indices[0] = 3;
    band.indices[1] = 0;
    band.indices[2] = 1;
    band.indices[3] = 2;
    band.indices[4] = 0;
    ASSERT_EQ(safe.getFieldFilter(0)->clearAddress(band), 0u);
    ASSERT_EQ(reader.recall(&safe, nullptr), 0u);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), 1500);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 3, 0}).getInteger()), -6);
}

// ---- the list over the items ----------------------------------------------

#include "scenelist/SceneList.h"

namespace {

std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class SceneListTest : public SceneListFixture {};

TEST_F(SceneListTest, StoreRecallCopyRemoveAndUndo)
{
    Console console;
    MemorySceneListArrays arrays(4);
    SceneList list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.refresh(), 0u);

    setShow(console, 1000, "one");
    EXPECT_EQ(list.store("1.00", "One", "", ""), 0u);
    setShow(console, -700, "two");
    EXPECT_EQ(list.store("2.50", "Two", "", ""), 0u);
    for (const char* bad : {"0.00", "1000.00", "1.5", "abc"})
        EXPECT_EQ(list.store(bad, "Bad", "", ""), 0x80000002u) << bad;
    EXPECT_EQ(list.itemCount(), 2u);
    const std::string one = list.fileNameOf("1.00");
    EXPECT_EQ(one.size(), 36u);
    EXPECT_EQ(one.substr(32), ".dms");
    EXPECT_NE(list.fileNameOf("2.50"), one);

    // 1.00 into a fresh console through a second list over the same positions.
    Console fresh;
    SceneList reader(&fresh, folder.string(), &arrays, maker());
    ASSERT_EQ(reader.refresh(), 0u);
    EXPECT_EQ(reader.itemCount(), 2u);
    ASSERT_EQ(reader.recall("1.00", nullptr, nullptr), 0u);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), 1000);
    EXPECT_EQ(int32_t(get(fresh[30], "Trestle/InputPort/HeadAmp/Gain", {4, 7, 0, 0}).getInteger()), 1007);
    EXPECT_STREQ(get(fresh[11], "Info/Title", {0, 0}).getString(), "One");
    ASSERT_EQ(reader.recall("2.50", nullptr, nullptr), 0u);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), -700);

    // Store over, and undo it: the old file comes back.
    const std::vector<char> before = bytesOf(folder / one);
    setShow(console, 42, "over");
    EXPECT_EQ(list.store("1.00", "One again", "", ""), 1u);
    EXPECT_NE(bytesOf(folder / one), before);
    EXPECT_EQ(list.undoStore(), 0u);
    EXPECT_EQ(bytesOf(folder / one), before);

    // Remove and undo.
    EXPECT_EQ(list.remove("1.00"), 0u);
    EXPECT_FALSE(fs::exists(folder / one));
    EXPECT_FALSE(list.contains("1.00"));
    EXPECT_EQ(list.undoRemove(), 0u);
    EXPECT_EQ(bytesOf(folder / one), before);
    EXPECT_EQ(list.fileNameOf("1.00"), one);

    // A copy onto a new number leaves nothing to undo; one onto an existing
    // scene is undone.
    EXPECT_EQ(list.copy("1.00", "7.00"), 0u);
    const std::string seven = list.fileNameOf("7.00");
    EXPECT_EQ(bytesOf(folder / seven), before);
    EXPECT_EQ(list.undoCopy(), 0x80000000u);
    EXPECT_EQ(list.remove("7.00"), 0u);
    const std::vector<char> twoBytes = bytesOf(folder / list.fileNameOf("2.50"));
    EXPECT_EQ(list.copy("1.00", "2.50"), 0u);
    EXPECT_EQ(bytesOf(folder / list.fileNameOf("2.50")), before);
    EXPECT_EQ(list.undoCopy(), 0u);
    EXPECT_EQ(bytesOf(folder / list.fileNameOf("2.50")), twoBytes);

    // A full list refuses a new scene; an undone removal never makes two
    // scenes of one number.
    EXPECT_EQ(list.store("3.00", "Three", "", ""), 0u);
    EXPECT_EQ(list.store("4.00", "Four", "", ""), 0u);
    EXPECT_EQ(list.store("5.00", "Five", "", ""), 0x80000015u);
    EXPECT_EQ(list.remove("4.00"), 0u);
    SceneList other(&console, folder.string(), &arrays, maker());  // another task's view
    ASSERT_EQ(other.refresh(), 0u);
    EXPECT_EQ(other.store("4.00", "Four again", "", ""), 0u);
    ASSERT_EQ(list.refresh(), 0u);
    EXPECT_EQ(list.undoRemove(), 0x80000009u);
    EXPECT_EQ(list.itemCount(), 4u);
    // Nor does it go past the last place when another scene took it.
    EXPECT_EQ(list.remove("3.00"), 0u);
    ASSERT_EQ(other.refresh(), 0u);
    EXPECT_EQ(other.store("7.00", "Seven", "", ""), 0u);
    ASSERT_EQ(list.refresh(), 0u);
    EXPECT_EQ(list.undoRemove(), 0x80000015u);
    EXPECT_EQ(list.itemCount(), 4u);
    EXPECT_FALSE(list.contains("3.00"));
}

// Positions naming no file of the folder are skipped and counted; a scene
// that cannot be read stays listed; a refresh deletes nothing.
TEST_F(SceneListTest, RefreshSkipsForeignNamesAndDeletesNothing)
{
    Console console;
    MemorySceneListArrays arrays(8);
    SceneList list(&console, folder.string(), &arrays, maker());
    setShow(console, 5, "x");
    ASSERT_EQ(list.store("1.00", "Good", "", ""), 0u);
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "b.dms") << "b";
    std::ofstream(folder / "damaged.dms") << "not a scene";
    std::ofstream(folder / "unlisted.dms") << "nobody lists me";
    const fs::path outside = folder.parent_path() / (folder.filename().string() + "-outside.dms");
    std::ofstream(outside) << "outside";
    arrays.write(1, "../" + outside.filename().string(), "2.00");
    arrays.write(2, "sub/b.dms", "3.00");
    arrays.write(3, outside.string(), "4.00");
    arrays.write(4, "damaged.dms", "5.00");
    arrays.write(5, "twin.dms", "1.00");  // a number already listed
    const std::vector<std::string> files = filesIn(folder);

    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(list.refresh(), 0u);
        EXPECT_EQ(list.skippedEntries(), 4u);
        EXPECT_EQ(list.itemCount(), 2u);  // the good scene and the damaged one
        EXPECT_TRUE(list.contains("5.00"));
    }
    EXPECT_NE(list.recall("5.00", nullptr, nullptr), 0u);
    EXPECT_EQ(filesIn(folder), files);
    EXPECT_TRUE(fs::exists(folder / "sub" / "b.dms"));
    EXPECT_TRUE(fs::exists(outside));
    fs::remove(outside);
}

// A number has one text: another spelling of a listed number is refused in
// store, number change and copy, and a position that holds one is skipped,
// so that no two entries of one number exist.
TEST_F(SceneListTest, OneSceneNumberIsOneScene)
{
    Console console;
    MemorySceneListArrays arrays(8);
    SceneList list(&console, folder.string(), &arrays, maker());
    setShow(console, 5, "x");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    ASSERT_EQ(list.store("2.00", "Two", "", ""), 0u);
    EXPECT_EQ(list.store("01.00", "Twin", "", ""), 0x80000002u);
    EXPECT_EQ(list.changeNumber("2.00", "01.00"), 0x80000002u);
    EXPECT_EQ(list.copy("2.00", "01.00"), 0x80000002u);
    const std::string file = list.fileNameOf("2.00");
    std::ofstream(folder / "twin.dms") << "a scene";
    arrays.write(5, "twin.dms", "01.00");
    ASSERT_EQ(list.refresh(), 0u);
    EXPECT_EQ(list.skippedEntries(), 1u);
    EXPECT_EQ(list.numbersInOrder(), (std::vector<std::string>{"1.00", "2.00"}));
    EXPECT_EQ(list.fileNameOf("2.00"), file);
    EXPECT_EQ(list.syncWithDirectory(), 0u);
    EXPECT_EQ(list.numbersInOrder(), (std::vector<std::string>{"1.00", "2.00"}));
    EXPECT_TRUE(fs::exists(folder / "twin.dms"));
}

// A scene copied or moved from another list: the copy is a file of this
// list's folder; a move removes the source only once the copy is in place.
TEST_F(SceneListTest, ScenesCopyAndMoveFromAnotherList)
{
    Console console;
    const fs::path otherFolder = folder / "other";
    fs::create_directories(otherFolder);
    MemorySceneListArrays arrays(2), otherArrays(4);
    SceneList list(&console, folder.string(), &arrays, maker());
    SceneList other(&console, otherFolder.string(), &otherArrays, maker());
    setShow(console, 5, "x");
    ASSERT_EQ(other.store("1.00", "Kick", "", ""), 0u);
    ASSERT_EQ(other.store("2.00", "Snare", "", ""), 0u);
    ASSERT_EQ(other.store("3.00", "Hat", "", ""), 0u);

    ASSERT_EQ(list.copyFrom(other, "1.00", "1.00", false), 0u);  // another list: the same number is fine
    EXPECT_TRUE(other.contains("1.00"));
    ASSERT_TRUE(list.contains("1.00"));
    EXPECT_TRUE(fs::exists(folder / list.fileNameOf("1.00")));
    EXPECT_STREQ(get(*list.infoAt(list.positionOf("1.00")), "Info/Title", {0, 0}).getString(), "Kick");

    ASSERT_EQ(list.copyFrom(other, "2.00", "5.00", true), 0u);
    EXPECT_FALSE(other.contains("2.00"));
    EXPECT_STREQ(get(*list.infoAt(list.positionOf("5.00")), "Info/Title", {0, 0}).getString(), "Snare");

    // This list is full: the move fails and the source stays.
    EXPECT_EQ(list.copyFrom(other, "3.00", "6.00", true), 0x80000015u);
    EXPECT_TRUE(other.contains("3.00"));
    EXPECT_EQ(list.copyFrom(list, "1.00", "1.00", false), 0x80000000u);  // onto itself
    EXPECT_EQ(list.copyFrom(other, "9.00", "7.00", false), 0x80000000u);
}

// Clearing the list deletes its scene files and undo copies and frees every
// position; files it does not name, and anything outside the folder, stay.
TEST_F(SceneListTest, RemoveAllItemsDeletesOnlyTheListsOwnFiles)
{
    Console console;
    MemorySceneListArrays arrays(8);
    SceneList list(&console, folder.string(), &arrays, maker());
    setShow(console, 5, "x");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    ASSERT_EQ(list.store("2.00", "Two", "", ""), 0u);
    ASSERT_EQ(list.remove("2.00"), 0u);
    ASSERT_TRUE(fs::exists(list.undoPath(SceneList::kRemoveUndo)));
    ASSERT_EQ(list.store("3.00", "Three", "", ""), 0u);
    const std::string kept = list.fileNameOf("1.00");
    std::ofstream(folder / "notes.txt") << "mine";
    const fs::path outside = folder.parent_path() / (folder.filename().string() + "-outside.dms");
    std::ofstream(outside) << "outside";
    arrays.write(6, "../" + outside.filename().string(), "6.00");

    ASSERT_EQ(list.removeAllItems(), 0u);
    EXPECT_EQ(list.itemCount(), 0u);
    for (uint32_t p = 0; p < arrays.capacity(); ++p) {
        std::string name, number;
        ASSERT_EQ(arrays.read(p, &name, &number), 0u);
        EXPECT_TRUE(name.empty()) << p;
    }
    EXPECT_FALSE(fs::exists(folder / kept));
    EXPECT_FALSE(fs::exists(list.undoPath(SceneList::kRemoveUndo)));
    EXPECT_NE(list.undoRemove(), 0u);  // nothing left to undo
    EXPECT_FALSE(list.contains("2.00"));
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(fs::exists(outside));
    fs::remove(outside);
}

// The console's list: the initial scene, store 1.00 and 2.50 from different
// values, recall 1.00 into a fresh console and undo that recall.
class ConsoleSceneListTest : public SceneListTest {};

TEST_F(ConsoleSceneListTest, StoredScenesRecallIntoAFreshConsoleAndTheRecallUndoes)
{
    Console console;
    MemorySceneListArrays arrays(1000);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    // A copy of the initial scene changed by hand is replaced at the start.
    std::ofstream(folder / SceneListForNimbusConsole::kInitialFileName) << "changed by hand";
    ASSERT_EQ(list.start(), 0u);
    const fs::path initial = folder / SceneListForNimbusConsole::kInitialFileName;
    EXPECT_GT(fs::file_size(initial), 1000u);
    EXPECT_EQ(fs::status(initial).permissions() & fs::perms::owner_write, fs::perms::none);
    const SceneSlot zero = list.find("0.00");
    ASSERT_TRUE(zero.isValid());
    EXPECT_EQ(zero.index, 0);
    EXPECT_EQ(list.kindOf(zero), 1u);
    EXPECT_EQ(list.store("0.00", "Zero", "", ""), 0x80000000u);
    EXPECT_EQ(list.setInfo(zero, "Info/Title", nullptr, 0, OVariant("Zero", 64)), 0x80000014u);

    setShow(console, 1000, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    setShow(console, -700, "two");
    ASSERT_EQ(list.store("2.50", "Two", "", ""), 0u);
    EXPECT_EQ(list.numberOf(list.current()), "2.50");
    const SceneSlot two = list.find("2.50");
    const uint32_t zeros[2] = {};
    EXPECT_EQ(list.setInfo(two, "Info/Comment", zeros, 2, OVariant("Band in", 128)), 0u);

    // A second list over the same positions and folder, on a fresh console.
    Console fresh;
    SceneListForNimbusConsole reader(&fresh, folder.string(), &arrays, maker());
    ASSERT_EQ(reader.start(), 0u);
    OVariant comment;
    ASSERT_EQ(reader.getInfo(reader.find("2.50"), "Info/Comment", zeros, 2, &comment), 0u);
    EXPECT_STREQ(comment.getString(), "Band in");
    EXPECT_EQ(reader.recallUndo(), 0x80000001u);
    ASSERT_EQ(reader.recall(reader.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(reader.numberOf(reader.current()), "1.00");
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), 1000);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/Fader/Level", {100, 0, 0}).getInteger()), 500);
    EXPECT_STREQ(get(fresh[2], "CoralRack2/PlugIn/PluginName", {5, 3, 0}).getString(), "Comp538");
    EXPECT_EQ(get(fresh[3], "PX/OutputPort/Patch/Source", {1, 5, 0, 0}).getInteger(), 0x1234u + 1000u);
    EXPECT_EQ(int32_t(get(fresh[30], "Trestle/InputPort/HeadAmp/Gain", {4, 7, 0, 0}).getInteger()), 1007);
    EXPECT_EQ(get(fresh[140], "LocalIO/DA/OutputPort/Patch/Source", {0, 0, 2, 0, 0}).getInteger(), 0x777u);
    EXPECT_STREQ(get(fresh[11], "Info/Title", {0, 0}).getString(), "One");

    // The recall undo brings the fresh console's own values back, once.
    Console untouched;
    EXPECT_TRUE(reader.isRecallUndoAvailable());
    ASSERT_EQ(reader.recallUndo(), 8u);
    EXPECT_EQ(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger(),
              get(untouched[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger());
    EXPECT_STREQ(get(fresh[11], "Info/Title", {0, 0}).getString(), get(untouched[11], "Info/Title", {0, 0}).getString());
    EXPECT_EQ(reader.recallUndo(), 0x80000001u);
    EXPECT_EQ(reader.clearRecallUndo(), 0u);
    EXPECT_FALSE(fs::exists(folder / SceneListForNimbusConsole::kRecallUndoFileName));
}

// The initial scene, recalled before every converted scene, is read once and
// recalled from what was read while its file stays the same; a file replaced
// since is read again.
TEST_F(ConsoleSceneListTest, TheInitialSceneIsRecalledFromItsFileAsItStands)
{
    Console console;
    MemorySceneListArrays arrays(1000);
    setShow(console, 400, "start");
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    setShow(console, 900, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    const auto gain = [&] {
        return int32_t(get(console[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger());
    };

    for (int round = 0; round < 2; ++round) {
        setShow(console, -50, "between");
        ASSERT_EQ(list.recall(list.find("0.00"), nullptr, nullptr), 0u);
        EXPECT_EQ(gain(), 400) << round;
    }

    const fs::path initial = folder / SceneListForNimbusConsole::kInitialFileName;
    fs::permissions(initial, fs::perms::owner_write, fs::perm_options::add);
    fs::copy_file(folder / list.find("1.00").fileName, initial, fs::copy_options::overwrite_existing);
    setShow(console, -50, "between");
    ASSERT_EQ(list.recall(list.find("0.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(gain(), 900);
}

// An edit of a scene's information rewrites its file with the scene fields
// and focus filters as they were: each one's stored stream is the same, and
// the edited scene recalls its values into a fresh console under the new
// information. An edit of the focus settings changes the filters, and the
// file is then the one a whole rewrite of the scene gives. A file replaced
// between two edits is read again.
TEST_F(ConsoleSceneListTest, AnInformationEditKeepsTheScenesFields)
{
    Console console;
    MemorySceneListArrays arrays(1000);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    setShow(console, 1000, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    fs::path file;
    for (uint32_t p = 0; p < arrays.capacity(); ++p) {
        std::string name, number;
        if (arrays.read(p, &name, &number) == 0 && number == "1.00")
            file = folder / name;
    }
    ASSERT_FALSE(file.empty());
    // The stored bytes of every scene field and focus filter block, and of
    // the information.
    const auto streams = [&](const fs::path& file) {
        std::map<std::string, std::vector<uint8_t>> found;
        FILECACHE::MBDF c;
        EXPECT_EQ(c.readFile(file.c_str(), true, nullptr, nullptr, 0), 0u);
        const std::vector<char> bytes = bytesOf(file);
        for (auto it = c.begin(); it != c.end(); ++it) {
            auto* block = dynamic_cast<MBDFMMSCompressedBlock*>(c.getBlock(it));
            if (block == nullptr)
                continue;
            const uint64_t at =
                c.getBlockOffset(it) + FILECACHE::MBDFAbstractBlock::kHeaderSize + block->getInfoSize(true);
            const auto from = bytes.begin() + std::ptrdiff_t(at);
            found[block->getTag() + " " + block->getSubName()] =
                std::vector<uint8_t>(from, from + std::ptrdiff_t(block->storedDataLength()));
        }
        return found;
    };
    const auto scene = [&](const fs::path& file) {
        auto found = streams(file);
        found.erase("#MMS FIELD BAN");
        return found;
    };
    const auto before = scene(file);
    ASSERT_GT(before.size(), 10u);
    const uint32_t zeros[2] = {};
    ASSERT_EQ(list.setInfo(list.find("1.00"), "Info/Comment", zeros, 2, OVariant("Band in", 128)), 0u);
    ASSERT_EQ(list.setInfo(list.find("1.00"), "Info/Title", zeros, 2, OVariant("Opener", 64)), 0u);
    EXPECT_TRUE(scene(file) == before);  // (the bytes are too many to print)

    Console fresh;
    SceneListForNimbusConsole reader(&fresh, folder.string(), &arrays, maker());
    ASSERT_EQ(reader.start(), 0u);
    ASSERT_EQ(reader.recall(reader.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), 1000);
    EXPECT_STREQ(get(fresh[2], "CoralRack2/PlugIn/PluginName", {5, 3, 0}).getString(), "Comp538");
    EXPECT_EQ(int32_t(get(fresh[30], "Trestle/InputPort/HeadAmp/Gain", {4, 7, 0, 0}).getInteger()), 1007);
    EXPECT_STREQ(get(fresh[11], "Info/Title", {0, 0}).getString(), "Opener");
    EXPECT_STREQ(get(fresh[11], "Info/Comment", {0, 0}).getString(), "Band in");

    const uint32_t third[3] = {3, 0, 0};
    ASSERT_EQ(list.setInfo(list.find("1.00"), "Focus/On", zeros, 2, OVariant(1u)), 0u);
    ASSERT_EQ(list.setInfo(list.find("1.00"), "InputChannel/Focus/On", third, 3, OVariant(0u)), 0u);
    EXPECT_TRUE(scene(file) != before);
    auto info = infoField();
    SceneItemImplForNimbus whole(info.get(), nullptr);
    ASSERT_EQ(whole.initialize(&fresh, folder.string()), 0u);
    ASSERT_EQ(whole.load("1.00", file.filename().string(), true), 0u);
    ASSERT_EQ(whole.writeFile("whole.dms"), 0u);
    EXPECT_TRUE(streams(folder / "whole.dms") == streams(file));

    // The file replaced by another scene's between two edits: the next edit
    // is made to what the file now holds.
    setShow(console, -700, "two");
    ASSERT_EQ(list.store("2.00", "Two", "", ""), 0u);
    ASSERT_EQ(list.setInfo(list.find("1.00"), "Info/Comment", zeros, 2, OVariant("Encore", 128)), 0u);
    fs::path other;
    for (uint32_t p = 0; p < arrays.capacity(); ++p) {
        std::string name, number;
        if (arrays.read(p, &name, &number) == 0 && number == "2.00")
            other = folder / name;
    }
    ASSERT_FALSE(other.empty());
    fs::copy_file(other, file, fs::copy_options::overwrite_existing);
    ASSERT_EQ(list.setInfo(list.find("1.00"), "Info/Comment", zeros, 2, OVariant("Last", 128)), 0u);
    // What a console that recalls scene 1.00 from the folder gets.
    const auto expectRecalled = [&](int32_t gain, const char* comment) {
        Console last;
        SceneListForNimbusConsole lastReader(&last, folder.string(), &arrays, maker());
        ASSERT_EQ(lastReader.start(), 0u);
        ASSERT_EQ(lastReader.recall(lastReader.find("1.00"), nullptr, nullptr), 0u);
        EXPECT_EQ(int32_t(get(last[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), gain);
        EXPECT_STREQ(get(last[11], "Info/Comment", {0, 0}).getString(), comment);
    };
    expectRecalled(-700, "Last");

    // A store leaves its scene held as an edit does: the edit that follows
    // reads nothing back and keeps the stored streams, unless the file was
    // replaced in between.
    setShow(console, 555, "three");
    ASSERT_EQ(list.store("1.00", "One again", "", ""), 1u);
    const auto stored = scene(file);
    ASSERT_EQ(list.setInfo(list.find("1.00"), "Info/Comment", zeros, 2, OVariant("Held", 128)), 0u);
    EXPECT_TRUE(scene(file) == stored);
    ASSERT_EQ(list.store("1.00", "One more", "", ""), 1u);
    fs::copy_file(other, file, fs::copy_options::overwrite_existing);
    ASSERT_EQ(list.setInfo(list.find("1.00"), "Info/Comment", zeros, 2, OVariant("Replaced", 128)), 0u);
    expectRecalled(-700, "Replaced");
}

// Requests made while one is pending: a number already pending or waiting
// is taken once, a step waits as it is, the fifth waiting one is refused,
// and changes of the list wait for the recall.
TEST_F(ConsoleSceneListTest, RecallRequestsQueueBehindThePendingOne)
{
    Console console;
    MemorySceneListArrays arrays(16);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    for (const char* n : {"1.00", "2.00", "3.00", "4.00", "5.00"})
        ASSERT_EQ(list.store(n, n, "", ""), 0u) << n;
    ASSERT_EQ(list.recall(list.find("2.00"), nullptr, nullptr), 0u);

    std::string number;
    EXPECT_EQ(list.queueRecall("9.00", "", &number), 0x80000001u);
    EXPECT_EQ(list.queueRecall("inc", "", &number), 0u);
    EXPECT_EQ(number, "3.00");  // a step is resolved when nothing is pending
    const struct {
        const char* asked;
        uint32_t result;
    } rows[] = {{"3.00", 6}, {"dec", 6}, {"1.00", 6}, {"1.00", 6}, {"4.00", 6}, {"5.00", 6}, {"0.00", 0x80000007u}};
    for (const auto& row : rows)
        EXPECT_EQ(list.queueRecall(row.asked, "", &number), row.result) << row.asked;
    EXPECT_EQ(list.store("6.00", "Six", "", ""), 0x80000006u);
    EXPECT_EQ(list.changeNumber(list.find("5.00"), "6.00"), 0x80000006u);
    EXPECT_EQ(list.remove("1.00"), 0x80000006u);
    EXPECT_EQ(list.setInfo(list.find("1.00"), "Info/Title", nullptr, 0, OVariant("x", 64)), 0x80000006u);
    for (const char* next : {"dec", "1.00", "4.00", "5.00", ""})
        EXPECT_EQ(list.takeNextRequest(), next);
    EXPECT_EQ(list.pendingNumber(), "");
    EXPECT_EQ(list.store("6.00", "Six", "", ""), 0u);

    // Renumbering: the scene keeps its file and slot; numbers taken, out of
    // range or the initial one are refused, and the initial scene keeps its.
    const SceneSlot five = list.find("5.00");
    const struct {
        const char* number;
        uint32_t result;
    } renumbers[] = {{"6.00", 0x80000000u}, {"0.00", 0x80000000u}, {"1000.00", 0x80000002u}, {"7.25", 0u}};
    for (const auto& r : renumbers)
        EXPECT_EQ(list.changeNumber(five, r.number), r.result) << r.number;
    EXPECT_FALSE(list.find("5.00").isValid());
    EXPECT_EQ(list.find("7.25").index, five.index);
    EXPECT_EQ(list.find("7.25").fileName, five.fileName);
    EXPECT_EQ(list.changeNumber(list.find("0.00"), "8.00"), 0x80000014u);
    std::string name;
    number.clear();
    ASSERT_EQ(arrays.read(uint32_t(five.index - 1), &name, &number), 0u);
    EXPECT_EQ(number, "7.25");
}

// A pending request that waits longer than 20 s is dropped with its queue
// and reported once; the wait starts again at 0.
TEST_F(ConsoleSceneListTest, APendingRecallTimesOut)
{
    Console console;
    MemorySceneListArrays arrays(4);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    std::vector<std::string> reported;
    list.setTimeoutReport([&](const std::string& n) { reported.push_back(n); });
    std::string number;
    ASSERT_EQ(list.queueRecall("1.00", "", &number), 0u);
    ASSERT_EQ(list.queueRecall("inc", "", &number), 6u);
    EXPECT_EQ(list.checkModification(19999), 0u);
    EXPECT_EQ(list.checkModification(1), 0u);
    EXPECT_EQ(list.pendingNumber(), "1.00");
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(list.checkModification(1), 0u);
    EXPECT_EQ(list.pendingNumber(), "");
    EXPECT_EQ(reported, std::vector<std::string>{"1.00"});
    EXPECT_EQ(list.takeNextRequest(), "");  // the queue went with it
    ASSERT_EQ(list.queueRecall("1.00", "", &number), 0u);
    EXPECT_EQ(list.checkModification(20000), 0u);
    EXPECT_EQ(list.pendingNumber(), "1.00");
}

// The exclusive face: without a list nothing waits; a successful loadItem
// keeps the list to its caller until writeItem, a failing one does not.
TEST_F(ConsoleSceneListTest, TheExclusiveFaceHoldsTheListBetweenLoadAndWrite)
{
    ExclusiveConsoleSceneList none;
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.kindOf(SceneSlot{0, "x"}), 3u);
    EXPECT_EQ(none.store("1.00", "One", "", ""), 0x80000002u);
    EXPECT_EQ(none.lock(), 0x80000000u);

    Console console;
    MemorySceneListArrays arrays(4);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    RecursiveMutex mutex("test");
    ExclusiveConsoleSceneList exclusive;
    EXPECT_EQ(exclusive.setList(nullptr, &mutex), 0x80000001u);
    ASSERT_EQ(exclusive.setList(&list, &mutex), 0u);
    EXPECT_EQ(exclusive.setList(&list, &mutex), 0x80000002u);

    EXPECT_EQ(exclusive.loadItem(exclusive.find("0.00")), 0x80000014u);
    std::thread free([&] { exclusive.size(); });
    free.join();  // a failed loadItem left the list free

    const SceneSlot one = exclusive.find("1.00");
    ASSERT_EQ(exclusive.loadItem(one), 0u);
    std::atomic<bool> done{false};
    std::thread other([&] {
        exclusive.size();  // quick once the list is free
        done = true;
        exclusive.store("2.00", "Two", "", "");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(exclusive.setInfo(one, "Info/Title", nullptr, 0, OVariant("Edited", 64)), 0u);  // the holder passes
    EXPECT_EQ(exclusive.writeItem(one), 0u);
    other.join();
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(exclusive.find("2.00").isValid());
}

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

// Relation bytes of the last mixes (or the first two) and the pan types
// around them: broken markers are cleared, and a "BALANCE" channel left
// alone becomes "PAN" with its pan centred, from the first broken marker on.
TEST(PairCorrection, BrokenPairsAreClearedAndLoneBalanceChannelsPanned)
{
    const std::string text = descriptorText("Mixing.xml");
    struct Row {
        const char* name;
        bool atEnd;  // the last mixes, else the first ones
        std::vector<uint32_t> relation, expected;
        std::vector<bool> balance, stillBalance;
    } rows[] = {
        {"128 1 0 128 at the end", true, {128, 1, 0, 128}, {128, 1, 0, 0}, {false, false, true, true},
         {false, false, true, false}},
        {"0 1 at the start", false, {0, 1}, {0, 0}, {true, true}, {true, false}},
        {"a foreign value", false, {7, 0}, {0, 0}, {true, true}, {false, false}},
        {"valid pairs only", false, {128, 1, 0}, {128, 1, 0}, {false, false, true}, {false, false, true}},
    };
    for (const Row& row : rows) {
        auto mixing = load(text, "Mixing");
        uint32_t count = 0;
        ASSERT_FALSE(MMS::isFailure(mixing->getArraySize(&count, nullptr, "Mix", 3)));
        const uint32_t first = row.atEnd ? count - uint32_t(row.relation.size()) : 0;
        for (uint32_t k = 0; k < row.relation.size(); ++k) {
            put(*mixing, "Mix/Signal/Relation", {first + k, 0, 0}, OVariant(row.relation[k]));
            if (row.balance[k]) {
                put(*mixing, "Mix/ToStereo/PanType", {first + k, 0, 0}, OVariant("BALANCE", 16));
                put(*mixing, "Mix/ToStereo/Pan", {first + k, 0, 0}, OVariant(-20));
            }
        }
        EXPECT_EQ(applyPanTypeCorrection(mixing.get()), 0u) << row.name;
        for (uint32_t k = 0; k < row.relation.size(); ++k) {
            EXPECT_EQ(get(*mixing, "Mix/Signal/Relation", {first + k, 0, 0}).getInteger(), row.expected[k])
                << row.name << " mix " << k;
            if (!row.balance[k])
                continue;
            EXPECT_STREQ(get(*mixing, "Mix/ToStereo/PanType", {first + k, 0, 0}).getString(),
                         row.stillBalance[k] ? "BALANCE" : "PAN")
                << row.name << " mix " << k;
            EXPECT_EQ(int32_t(get(*mixing, "Mix/ToStereo/Pan", {first + k, 0, 0}).getInteger()),
                      row.stillBalance[k] ? -20 : 0)
                << row.name << " mix " << k;
        }
    }
    EXPECT_EQ(applyPanTypeCorrection(nullptr), 0x80000001u);
}

// The positions kept in the scene-list memory: a list over them finds its
// scenes again; a number the list cannot hold is skipped, not cut.
TEST_F(SceneListTest, PositionsInTheSceneListMemoryCarryTheList)
{
    auto memory = load(descriptorText("mms_SceneList.xml"), "SceneList");
    FieldSceneListArrays arrays(memory.get());
    ASSERT_TRUE(arrays.isUsable());
    EXPECT_EQ(arrays.capacity(), 1000u);
    EXPECT_FALSE(FieldSceneListArrays(nullptr).isUsable());
    auto other = load(descriptorText("mms_SceneInfo.xml"), "SceneInfo");
    EXPECT_FALSE(FieldSceneListArrays(other.get()).isUsable());

    Console console;
    SceneList list(&console, folder.string(), &arrays, maker());
    setShow(console, 250, "kept");
    ASSERT_EQ(list.store("2.50", "Kept", "", ""), 0u);
    EXPECT_EQ(get(*memory, "Bank/Info/SceneNumber", {0, 0, 0}).getInteger(), 250u);
    EXPECT_EQ(std::string(get(*memory, "Bank/Info/FileName", {0, 0, 0}).getString()), list.fileNameOf("2.50"));
    std::string name, number;
    EXPECT_EQ(arrays.write(1, "x.dms", "1.5"), 0x80000000u);
    EXPECT_EQ(arrays.write(1000, "x.dms", "1.00"), 0x80000000u);

    // A crafted memory: 1000.00 would be cut to 1000.0 by the console.
    put(*memory, "Bank/Info/FileName", {0, 1, 0}, OVariant("crafted.dms", 40));
    put(*memory, "Bank/Info/SceneNumber", {0, 1, 0}, OVariant(100000u));
    ASSERT_EQ(arrays.read(1, &name, &number), 0u);
    EXPECT_EQ(name, "crafted.dms");
    EXPECT_EQ(number, "");
    SceneList reader(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(reader.refresh(), 0u);
    EXPECT_EQ(reader.itemCount(), 1u);
    EXPECT_EQ(reader.skippedEntries(), 1u);
    EXPECT_EQ(reader.recall("2.50", nullptr, nullptr), 0u);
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

// Another task changes the positions and files of the folder (here a second
// list over the same memory): the list follows without deleting anything,
// and a foreign name is skipped.
TEST_F(SceneListTest, SyncFollowsPositionsAndFilesChangedElsewhere)
{
    Console console;
    MemorySceneListArrays arrays(8);
    SceneList list(&console, folder.string(), &arrays, maker());
    setShow(console, 5, "x");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    ASSERT_EQ(list.store("2.00", "Two", "", ""), 0u);
    ASSERT_EQ(list.store("3.00", "Three", "", ""), 0u);
    const std::string threeFile = list.fileNameOf("3.00");
    EXPECT_EQ(list.syncWithDirectory(), 0u);

    SceneList elsewhere(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(elsewhere.refresh(), 0u);
    ASSERT_EQ(elsewhere.store("4.00", "Four", "", ""), 0u);
    ASSERT_EQ(elsewhere.store("1.00", "One again", "", ""), 1u);
    ASSERT_EQ(elsewhere.remove("2.00"), 0u);
    ASSERT_EQ(elsewhere.changeNumber("3.00", "7.00"), 0u);
    const fs::path outside = folder.parent_path() / (folder.filename().string() + "-outside.dms");
    std::ofstream(outside) << "outside";
    arrays.write(6, "../" + outside.filename().string(), "8.00");
    const std::vector<std::string> files = filesIn(folder);

    EXPECT_EQ(list.syncWithDirectory(), 1u);
    EXPECT_EQ(list.numbersInOrder(), (std::vector<std::string>{"1.00", "4.00", "7.00"}));
    EXPECT_EQ(list.skippedEntries(), 1u);
    EXPECT_EQ(list.fileNameOf("7.00"), threeFile);
    auto title = [&](const char* number) {
        return std::string(get(*list.infoAt(list.positionOf(number)), "Info/Title", {0, 0}).getString());
    };
    EXPECT_EQ(title("4.00"), "Four");
    EXPECT_EQ(title("1.00"), "One again");
    EXPECT_EQ(title("7.00"), "Three");
    EXPECT_EQ(filesIn(folder), files);
    EXPECT_TRUE(fs::exists(outside));

    // A file removed outside leaves its scene listed but no longer valid to
    // recall; nothing changed in the positions means nothing joined or left.
    fs::remove(folder / list.fileNameOf("4.00"));
    EXPECT_EQ(list.syncWithDirectory(), 0u);
    EXPECT_TRUE(list.contains("4.00"));
    EXPECT_NE(list.recall("4.00", nullptr, nullptr), 0u);
    EXPECT_EQ(list.recall("1.00", nullptr, nullptr), 0u);
    fs::remove(outside);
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

// Whoever shows the list hears what happened to it, in order, with the
// scene it concerns; a preview recalls the values but leaves the current
// scene and the recall undo as they were.
TEST_F(ConsoleSceneListTest, ObserversHearEachChangeAndAPreviewLeavesTheListAlone)
{
    using L = SceneListForNimbusConsole;
    Console console;
    MemorySceneListArrays arrays(16);
    L list(&console, folder.string(), &arrays, maker());
    std::vector<std::pair<uint32_t, std::string>> heard;
    list.setObserver([&](uint32_t action, const SceneSlot& slot) { heard.emplace_back(action, list.numberOf(slot)); });
    ASSERT_EQ(list.start(), 0u);
    EXPECT_EQ(heard, (decltype(heard){{L::kListReread, ""}}));

    heard.clear();
    setShow(console, 1000, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    setShow(console, -700, "two");
    ASSERT_EQ(list.store("2.00", "Two", "", ""), 0u);
    ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    const uint32_t zeros[2] = {};
    ASSERT_EQ(list.setInfo(list.find("1.00"), "Info/Comment", zeros, 2, OVariant("x", 128)), 0u);
    ASSERT_EQ(list.copy("1.00", "3.00"), 0u);
    ASSERT_EQ(list.remove("2.00"), 0u);
    ASSERT_EQ(list.undoRemove(), 0u);
    ASSERT_EQ(list.changeNumber(list.find("3.00"), "4.00"), 0u);
    EXPECT_EQ(heard, (decltype(heard){{L::kStoreBegins, ""},
                                      {L::kStoreEnded, "1.00"},
                                      {L::kStoreBegins, ""},
                                      {L::kStoreEnded, "2.00"},
                                      {L::kRecallBegins, "1.00"},
                                      {L::kRecallEnded, "1.00"},
                                      {L::kInfoChanged, "1.00"},
                                      {L::kListChanged, "3.00"},
                                      {L::kListChanged, ""},
                                      {L::kListChanged, ""},
                                      {L::kInfoChanged, "4.00"}}));

    // A preview of 2.00: its values arrive; 1.00 stays current and the
    // recall undo still brings back what was there before 1.00 (2.00's
    // values, not 1.00's).
    heard.clear();
    EXPECT_TRUE(list.isRecallUndoAvailable());
    SceneRecallRecord preview;
    preview.preview = true;
    ASSERT_EQ(list.recall(list.find("2.00"), nullptr, &preview), 0u);
    EXPECT_EQ(int32_t(get(console[0], "InputChannel/Fader/Level", {100, 0, 0}).getInteger()), -1200);
    EXPECT_EQ(list.numberOf(list.current()), "1.00");
    EXPECT_TRUE(list.isRecallUndoAvailable());
    ASSERT_EQ(list.recallUndo(), 8u);
    EXPECT_EQ(int32_t(get(console[0], "InputChannel/Fader/Level", {100, 0, 0}).getInteger()), -1200);
    EXPECT_EQ(heard, (decltype(heard){{L::kRecallBegins, "2.00"}, {L::kRecallEnded, "2.00"}, {L::kRecallUndoChanged, ""}}));

    // A failed recall still ends: its file is gone.
    heard.clear();
    fs::remove(folder / list.list().fileNameOf("1.00"));
    EXPECT_NE(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(heard, (decltype(heard){{L::kRecallBegins, "1.00"}, {L::kRecallEnded, "1.00"}}));
}
