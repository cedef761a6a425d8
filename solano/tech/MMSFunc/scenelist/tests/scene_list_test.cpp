// The list over the scene items: store, recall, copy, move and remove by
// number, refresh and sync with the folder, and the positions kept in memory.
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
#include "scenelist/SceneList.h"

#include "scene_console.h"
#include "scene_list_fixture.h"

using namespace scenetest;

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
