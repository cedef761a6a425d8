// The console's scene list: the initial scene, recall and its undo, edits of
// a scene's information, queued recalls, the exclusive face and observers.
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

// A lock that counts the calls to take it, so that a test sees another
// thread arrive at it.
struct ArrivalMutex : MMSFUNC::RecursiveMutex {
    explicit ArrivalMutex(const char* name) : RecursiveMutex(name) {}
    std::atomic<int> arrivals{0};
    uint32_t lock() override
    {
        ++arrivals;
        return RecursiveMutex::lock();
    }
};

} // namespace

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
    ArrivalMutex mutex("test");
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
    const int arrivals = mutex.arrivals;
    std::thread other([&] {
        exclusive.size();  // quick once the list is free
        done = true;
        exclusive.store("2.00", "Two", "", "");
    });
    // The other thread has come to the lock (or, were it not taken, through).
    while (mutex.arrivals == arrivals && !done)
        std::this_thread::yield();
    EXPECT_FALSE(done.load());
    EXPECT_EQ(exclusive.setInfo(one, "Info/Title", nullptr, 0, OVariant("Edited", 64)), 0u);  // the holder passes
    EXPECT_EQ(exclusive.writeItem(one), 0u);
    other.join();
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(exclusive.find("2.00").isValid());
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

// A recall starts reading the next scene's file ahead; a change of that
// scene made at once (a removal, an edit of its information, a store over
// it) is never refused for the read. The read is quick, so each change is
// made many times right after a recall.
TEST_F(ConsoleSceneListTest, AChangeOfTheSceneReadAheadIsNeverRefused)
{
    Console console;
    MemorySceneListArrays arrays(4);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    setShow(console, 1000, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    setShow(console, -700, "two");
    ASSERT_EQ(list.store("2.00", "Two", "", ""), 0u);
    const uint32_t zeros[2] = {};
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u) << round;
        ASSERT_EQ(list.remove("2.00"), 0u) << round;
        ASSERT_EQ(list.undoRemove(), 0u) << round;
        ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u) << round;
        ASSERT_EQ(list.setInfo(list.find("2.00"), "Info/Comment", zeros, 2, OVariant("x", 128)), 0u) << round;
        ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u) << round;
        ASSERT_EQ(list.store("2.00", "Two", "", ""), 1u) << round;
    }
}
