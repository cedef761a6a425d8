// A scene stored from one console and recalled into a fresh one over the
// console's own trees; protected, failing and foreign scenes change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <thread>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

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

    // Rewritten in place with another unique id, its size and modification
    // time as they were: the stamp is the same, the file is not.
    {
        const std::vector<uint8_t> id(reader.getUniqueId(), reader.getUniqueId() + 16);
        std::vector<char> bytes = bytesOf(folder / "A.dms");
        const auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end(),
                                    [](char a, uint8_t b) { return uint8_t(a) == b; });
        ASSERT_NE(at, bytes.end());
        std::vector<uint8_t> otherId(id);
        for (size_t i = 0; i < otherId.size(); ++i)
            at[std::ptrdiff_t(i)] = char(otherId[i] ^= 0x5A);
        struct stat before {};
        ASSERT_EQ(::stat((folder / "A.dms").c_str(), &before), 0);
        std::fstream(folder / "A.dms", std::ios::binary | std::ios::in | std::ios::out)
            .write(bytes.data(), std::streamsize(bytes.size()));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "A.dms").c_str(), times, 0), 0);
        struct stat after {};
        ASSERT_EQ(::stat((folder / "A.dms").c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        ASSERT_EQ(reader.load("1.00", "A.dms", true), 0u);
        EXPECT_EQ(std::vector<uint8_t>(reader.getUniqueId(), reader.getUniqueId() + 16), otherId);
        reader.releaseData();
    }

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
