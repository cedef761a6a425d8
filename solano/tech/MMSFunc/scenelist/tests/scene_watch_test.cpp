// The console scene list following its folder: scenes and a recall undo
// written elsewhere reach the list at its poll, nothing is deleted, a pending
// capture holds the recall undo back, and the list ends cleanly while other
// threads still write into the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scenelist/ConsoleSceneList.h"
#include "scenelist/ExclusiveSceneList.h"

#include "scene_console.h"

using namespace scenetest;

namespace {

using L = SceneListForNimbusConsole;

// Polls as the device-control task does until the condition holds; the
// changes are on the watch's queue once the writes returned, so this ends at
// the first or second poll. A watch that never delivers is left to the test's
// own timeout rather than to a count of polls, which a slow machine could run
// through.
template <class Condition>
bool pollUntil(L& list, Condition condition)
{
    for (;;) {
        list.checkModification(5);
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class SceneFolderWatch : public SceneListFixture {};

} // namespace

// Another task (here a second list over the same positions and folder)
// stores, restores and removes scenes and leaves a file of its own: at the
// next poll the list holds the new scene and the new title, has let the
// removed one go, and every file of the folder is still there. Once the watch
// is stopped, changes wait for an explicit sync.
TEST_F(SceneFolderWatch, ScenesChangedElsewhereReachTheListAndNoFileIsDeleted)
{
    Console console;
    MemorySceneListArrays arrays(16);
    L list(&console, folder.string(), &arrays, maker());
    std::vector<std::pair<uint32_t, std::string>> heard;
    list.setObserver([&](uint32_t action, const SceneSlot& slot) { heard.emplace_back(action, list.numberOf(slot)); });
    ASSERT_EQ(list.start(), 0u);
    setShow(console, 300, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    ASSERT_EQ(list.store("2.00", "Two", "", ""), 0u);
    ASSERT_EQ(list.startWatching(), 0u);
    EXPECT_TRUE(list.isWatching());
    EXPECT_EQ(list.startWatching(), 0u);
    list.checkModification(5);  // the list's own stores are already known
    heard.clear();

    SceneList elsewhere(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(elsewhere.refresh(), 0u);
    ASSERT_EQ(elsewhere.store("4.00", "Four", "", ""), 0u);
    ASSERT_EQ(elsewhere.store("1.00", "One again", "", ""), 1u);
    ASSERT_EQ(elsewhere.remove("2.00"), 0u);
    std::ofstream(folder / "notes.txt") << "the engineer's notes";
    const std::vector<std::string> files = namesIn(folder);

    ASSERT_TRUE(pollUntil(list, [&] { return list.find("4.00").isValid() && listTitle(list, "1.00") == "One again"; }));
    EXPECT_FALSE(list.find("2.00").isValid());
    EXPECT_EQ(listTitle(list, "4.00"), "Four");
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::make_pair(uint32_t(L::kListChanged), std::string("4.00"))),
              heard.end());
    // The stored-over file replaced the old one whole, so it shows as added.
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::make_pair(uint32_t(L::kListChanged), std::string("1.00"))),
              heard.end());
    EXPECT_EQ(namesIn(folder), files);
    EXPECT_EQ(list.recall(list.find("4.00"), nullptr, nullptr), 0u);

    ASSERT_EQ(list.stopWatching(), 0u);
    EXPECT_FALSE(list.isWatching());
    ASSERT_EQ(elsewhere.store("5.00", "Five", "", ""), 0u);
    for (int i = 0; i < 5; ++i)
        list.checkModification(5);
    EXPECT_FALSE(list.find("5.00").isValid());
    EXPECT_EQ(list.syncWithDirectory(), 1u);
    EXPECT_TRUE(list.find("5.00").isValid());
}

// The list's own edit of a scene's information is told at the poll as
// before, but not read back: the scene keeps what the edit held for the next
// one. An edit of the same scene made elsewhere is read and told as ever,
// and reaches the summary of the scenes' information in the console status.
TEST_F(SceneFolderWatch, OwnEditsAreToldButNotReadBackAndEditsElsewhereAreRead)
{
    Console console;
    console.fields[150] = load(descriptorText("ConsoleStatus.xml"), "ConsoleStatus");
    const auto summaryTitle = [&] { return std::string(get(console[150], "Scene/Info/Title", {0, 0, 0}).getString()); };
    MemorySceneListArrays arrays(16);
    L list(&console, folder.string(), &arrays, maker());
    std::vector<std::pair<uint32_t, std::string>> heard;
    list.setObserver([&](uint32_t action, const SceneSlot& slot) { heard.emplace_back(action, list.numberOf(slot)); });
    ASSERT_EQ(list.start(), 0u);
    setShow(console, 300, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    ASSERT_EQ(list.startWatching(), 0u);
    list.checkModification(5);
    const SceneItemImplForNimbus* item = list.list().itemAt(list.list().positionOf("1.00"));
    ASSERT_NE(item, nullptr);
    const auto told = [&](uint32_t action) {
        return std::find(heard.begin(), heard.end(), std::make_pair(action, std::string("1.00"))) != heard.end();
    };

    const uint32_t zeros[2] = {};
    ASSERT_EQ(list.setInfo(list.find("1.00"), "Info/Title", zeros, 2, OVariant("Own", 64)), 0u);
    ASSERT_TRUE(item->isLoaded());
    heard.clear();
    // The watch tells of the new file once it saw it (a file replaced whole
    // shows as added).
    ASSERT_TRUE(pollUntil(list, [&] { return told(L::kInfoChanged) || told(L::kListChanged); }));
    EXPECT_EQ(listTitle(list, "1.00"), "Own");
    EXPECT_EQ(summaryTitle(), "Own");
    EXPECT_TRUE(item->isLoaded());

    Console peer;  // its own memories: only the folder tells this list of its edit
    SceneListForNimbusConsole other(&peer, folder.string(), &arrays, maker());
    ASSERT_EQ(other.start(), 0u);
    heard.clear();
    ASSERT_EQ(other.setInfo(other.find("1.00"), "Info/Title", zeros, 2, OVariant("Elsewhere", 64)), 0u);
    ASSERT_TRUE(pollUntil(list, [&] { return listTitle(list, "1.00") == "Elsewhere"; }));
    EXPECT_EQ(summaryTitle(), "Elsewhere");
    EXPECT_FALSE(item->isLoaded());
    EXPECT_TRUE(told(L::kInfoChanged) || told(L::kListChanged));
}

// A recall-undo file written into the folder (a peer console's) becomes the
// recall undo. While a capture is pending it waits: the capture runs first,
// then the file is read. A recall made while a capture is pending keeps no
// undo; after the capture, the next recall keeps one again.
TEST_F(SceneFolderWatch, ARecallUndoFileAndPendingCapturesDecideTheRecallUndo)
{
    Console console;
    MemorySceneListArrays arrays(16);
    L list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    setShow(console, 800, "eight");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    setShow(console, -200, "two");
    ASSERT_EQ(list.store("2.00", "Two", "", ""), 0u);
    ASSERT_EQ(list.startWatching(), 0u);
    EXPECT_EQ(list.testRecallUndo(), 0x80000000u);  // nothing kept yet

    auto fader = [&] { return int32_t(get(console[0], "InputChannel/Fader/Level", {100, 0, 0}).getInteger()); };
    auto writeUndoFile = [&](Console& from) {
        std::vector<FieldData> data(kFieldCount);
        for (uint32_t n = 0; n < kFieldCount; ++n)
            if (from.getField(n) != nullptr && (isSceneFieldIndex(n) || n == kSceneInfoField))
                ASSERT_EQ(data[n].exportFrom(from.getField(n), nullptr), 0u) << n;
        const fs::path temp = folder.parent_path() / (folder.filename().string() + "-undo.tmp");
        ASSERT_EQ(SceneItemImplForNimbus::writeSceneBackupFile(temp.string(), data, &from), 0u);
        fs::rename(temp, folder / L::kRecallUndoFileName);
    };

    // The peer's state before its last recall: fader -1000.
    Console peer;
    setShow(peer, -500, "peer");
    writeUndoFile(peer);
    ASSERT_TRUE(pollUntil(list, [&] { return list.testRecallUndo() == 0; }));
    ASSERT_EQ(list.recallUndo(), 8u);
    EXPECT_EQ(fader(), -1000);

    // A capture is asked for: no undo is offered, and a recall meanwhile
    // keeps none.
    ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(list.testRecallUndo(), 0u);
    EXPECT_EQ(list.requestRecallUndoCapture(false), 0u);
    EXPECT_EQ(list.testRecallUndo(), 0x80000000u);
    ASSERT_EQ(list.recall(list.find("2.00"), nullptr, nullptr), 0u);
    ASSERT_EQ(list.processRecallUndo(), 0u);
    EXPECT_EQ(list.testRecallUndo(), 0x80000000u);
    EXPECT_NE(list.recallUndo(), 0u);
    EXPECT_EQ(fader(), -700);
    ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(list.testRecallUndo(), 0u);
    ASSERT_EQ(list.recallUndo(), 8u);
    EXPECT_EQ(fader(), -700);

    // The peer's file arrives while a capture is pending: read only after
    // the capture, so the file's state is the one brought back.
    EXPECT_EQ(list.requestRecallUndoCapture(false), 0u);
    setShow(peer, -100, "peer again");
    writeUndoFile(peer);
    for (int i = 0; i < 5; ++i)
        list.checkModification(5);
    EXPECT_EQ(list.testRecallUndo(), 0x80000000u);
    ASSERT_EQ(list.processRecallUndo(), 0u);
    ASSERT_EQ(list.testRecallUndo(), 0u);
    ASSERT_EQ(list.recallUndo(), 8u);
    EXPECT_EQ(fader(), -600);

    // A damaged file offers nothing; the file stays where it is.
    std::ofstream(folder / L::kRecallUndoFileName, std::ios::trunc) << "not a scene";
    for (int i = 0; i < 5; ++i)
        list.checkModification(5);
    EXPECT_EQ(list.testRecallUndo(), 0x80000000u);
    EXPECT_TRUE(fs::exists(folder / L::kRecallUndoFileName));
}

// One thread polls the list (the device-control task), one stores and reads
// through the exclusive face, one writes files into the folder; the list then
// ends while the writer is still at it. Run under ThreadSanitizer and
// LeakSanitizer.
TEST_F(SceneFolderWatch, TheListEndsCleanlyWhileOtherThreadsWriteIntoTheFolder)
{
    Console console;
    MemorySceneListArrays arrays(32);
    RecursiveMutex mutex("watch");
    std::atomic<bool> stop{false};
    std::thread writer;
    {
        L list(&console, folder.string(), &arrays, maker());
        ASSERT_EQ(list.start(), 0u);
        ExclusiveConsoleSceneList exclusive;
        ASSERT_EQ(exclusive.setList(&list, &mutex), 0u);
        ASSERT_EQ(exclusive.startWatching(), 0u);
        writer = std::thread([&] {
            for (int i = 0; !stop.load(); i = (i + 1) % 8)
                std::ofstream(folder / ("peer-" + std::to_string(i) + ".txt")) << i;
        });
        std::thread poller([&] {
            for (int i = 0; i < 50; ++i) {
                exclusive.checkModification(5);
                exclusive.processRecallUndo();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        for (int i = 1; i <= 10; ++i) {
            // The console's fields are the list's to read while it is held.
            exclusive.lock();
            setShow(console, i, "t");
            exclusive.unlock();
            EXPECT_EQ(exclusive.store(std::to_string(i) + ".00", "T", "", ""), 0u);
            EXPECT_TRUE(exclusive.find(std::to_string(i) + ".00").isValid());
        }
        poller.join();
        EXPECT_EQ(exclusive.stopWatching(), 0u);
    }
    stop = true;
    writer.join();
    // The ten scenes and the initial one are all still there.
    EXPECT_EQ(std::count_if(fs::directory_iterator(folder), fs::directory_iterator(),
                            [](const auto& e) { return e.path().extension() == ".dms"; }),
              11);
}
