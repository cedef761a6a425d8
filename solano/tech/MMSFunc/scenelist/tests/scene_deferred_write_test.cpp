// Scene files left to the writer thread inside a conversion: the files are
// byte for byte those a store made at once, every reader through the list
// sees the stored scene, and a write that fails is told with its scene and
// undone as a store that failed at once is.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scenelist/ConsoleSceneList.h"
#include "scenelist/SceneFileWriter.h"

#include "scene_console.h"

using namespace scenetest;

namespace {

using L = SceneListForNimbusConsole;

std::atomic<bool> g_storeReturned{false};
std::atomic<int> g_failing{0};

// Holds each write until the storing thread is back from its store, so a
// read that follows the store at once finds the file not yet written unless
// it waits for it.
uint32_t holdUntilStoreReturned(const std::string&)
{
    g_storeReturned.wait(false);
    return 0;
}

uint32_t failWrite(const std::string&)
{
    ++g_failing;
    return 0x8000000Eu;
}

int32_t faderOf(Console& console) { return get(console[0], "InputChannel/Fader/Level", {100, 0, 0}).getInteger(); }

class DeferredSceneWrite : public SceneListFixture {
protected:
    void SetUp() override
    {
        SceneListFixture::SetUp();
        SceneItemImplForNimbus::setClock([] { return std::time_t(4274510400); });
        g_storeReturned = false;
        g_failing = 0;
    }
    void TearDown() override
    {
        setSceneWriteCheckForTest(nullptr);
        finishDeferredSceneWrites();
        SceneItemImplForNimbus::setClock(nullptr);
        SceneListFixture::TearDown();
    }

    // Stores "1.00" twice and edits its title, deferred or at once, and
    // answers the file's bytes.
    std::vector<char> storeAndEdit(const fs::path& where, bool deferred)
    {
        Console console;
        MemorySceneListArrays arrays(8);
        L list(&console, where.string(), &arrays, maker());
        EXPECT_EQ(list.start(), 0u);
        std::optional<DeferredSceneWrites> on;
        if (deferred)
            on.emplace();
        setShow(console, 200, "first");
        EXPECT_EQ(list.store("1.00", "One", "", ""), 0u);
        setShow(console, 300, "second");
        EXPECT_EQ(list.store("2.00", "Two", "", ""), 0u);
        const uint32_t zeros[2] = {};
        EXPECT_EQ(list.setInfo(list.find("1.00"), "Info/Title", zeros, 2, OVariant("Renamed", 64)), 0u);
        EXPECT_EQ(list.setInfo(list.find("2.00"), "Info/Title", zeros, 2, OVariant("Second", 64)), 0u);
        EXPECT_TRUE(finishDeferredSceneWrites().empty());
        on.reset();
        EXPECT_EQ(listTitle(list, "1.00"), "Renamed");
        std::vector<char> bytes = bytesOf(where / list.find("1.00").fileName);
        const std::vector<char> second = bytesOf(where / list.find("2.00").fileName);
        bytes.insert(bytes.end(), second.begin(), second.end());
        return bytes;
    }
};

} // namespace

// Stores and edits of the information left to the writer thread give the
// very bytes the same steps give at once.
TEST_F(DeferredSceneWrite, FilesAreTheBytesAStoreAtOnceWrites)
{
    const std::vector<char> atOnce = storeAndEdit(folder / "at-once", false);
    const std::vector<char> deferred = storeAndEdit(folder / "deferred", true);
    ASSERT_FALSE(atOnce.empty());
    EXPECT_EQ(deferred, atOnce);
}

// A recall, a later store of the same scene and the list's folder check right
// after a deferred store all see the stored scene, whole.
TEST_F(DeferredSceneWrite, ReadersRightAfterAStoreSeeTheStoredScene)
{
    Console console;
    MemorySceneListArrays arrays(8);
    L list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    setShow(console, 200, "old");
    ASSERT_EQ(list.store("1.00", "Old", "", ""), 0u);
    ASSERT_EQ(list.startWatching(), 0u);
    const std::string fileName = list.find("1.00").fileName;

    setSceneWriteCheckForTest(holdUntilStoreReturned);
    DeferredSceneWrites on;
    setShow(console, 300, "new");
    ASSERT_EQ(list.store("1.00", "New", "", ""), 1u);
    g_storeReturned = true;
    g_storeReturned.notify_all();
    setShow(console, 100, "elsewhere");
    ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(faderOf(console), 300 - 500);

    // Stored again and checked by the console's tick on its own thread.
    g_storeReturned = false;
    setShow(console, 400, "newer");
    ASSERT_EQ(list.store("1.00", "Newer", "", ""), 1u);
    std::thread tick([&] { list.checkModification(5); });
    g_storeReturned = true;
    g_storeReturned.notify_all();
    tick.join();
    EXPECT_EQ(list.find("1.00").fileName, fileName);
    EXPECT_TRUE(finishDeferredSceneWrites().empty());
    setShow(console, 100, "elsewhere");
    ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(faderOf(console), 400 - 500);
    EXPECT_EQ(listTitle(list, "1.00"), "Newer");
    for (const std::string& name : namesIn(folder))
        EXPECT_EQ(name.find(".part-"), std::string::npos) << name;
    list.stopWatching();
}

// A deferred write that fails is told once, with its scene; a scene stored
// over keeps its file and information, a new one leaves the list and the
// folder holds nothing of it.
TEST_F(DeferredSceneWrite, AFailedWriteIsToldAndTheSceneIsAsBefore)
{
    Console console;
    MemorySceneListArrays arrays(8);
    L list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    setShow(console, 200, "kept");
    ASSERT_EQ(list.store("1.00", "Kept", "", ""), 0u);
    const fs::path kept = folder / list.find("1.00").fileName;
    const std::vector<char> before = bytesOf(kept);
    const std::vector<std::string> files = namesIn(folder);

    setSceneWriteCheckForTest(failWrite);
    {
        DeferredSceneWrites on;
        setShow(console, 300, "lost");
        ASSERT_EQ(list.store("1.00", "Lost", "", ""), 1u);
        ASSERT_EQ(list.store("2.00", "New", "", ""), 0u);
    }
    const auto failed = finishDeferredSceneWrites();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0]->number(), "1.00");
    EXPECT_EQ(failed[1]->number(), "2.00");
    for (const auto& write : failed) {
        EXPECT_EQ(write->kind(), PendingSceneWrite::Kind::Store);
        EXPECT_EQ(write->wait(), 0x8000000Eu);
    }
    EXPECT_TRUE(finishDeferredSceneWrites().empty());
    EXPECT_EQ(g_failing.load(), 2);

    setSceneWriteCheckForTest(nullptr);
    EXPECT_EQ(list.syncWithDirectory(), 0u);
    EXPECT_FALSE(list.find("2.00").isValid());
    EXPECT_EQ(listTitle(list, "1.00"), "Kept");
    EXPECT_EQ(bytesOf(kept), before);
    EXPECT_EQ(namesIn(folder), files);
    setShow(console, 100, "elsewhere");
    ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(faderOf(console), 200 - 500);
}
