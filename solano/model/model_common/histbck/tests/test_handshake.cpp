// The device-control side of a show-file load and save against the real
// HISTBCK task on a booted console: a load's and a save's requests are
// answered as they come, and a save request leaves the five backup kinds on
// disk.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "PlatformTask.h"
#include "backup_fixture.h"
#include "krnl_host.h"

using namespace histbck_test;

namespace {

struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t bits = 0;

    // However long the machine takes; an answer that never comes is left to
    // the test's own time-out.
    bool waitFor(uint32_t wanted)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return (bits & wanted) == wanted; });
        bits &= ~wanted;
        return true;
    }
};
Answers* g_answers = nullptr;

// Stands in for DEVCTRL: takes the history backup's answers.
class DevctrlSide : public PlatformTask {
public:
    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override
    {
        *events = nullptr;
        *count = 0;
        return 0;
    }
    uint32_t getEventTimeout(int32_t* ms) override
    {
        *ms = -1;
        return 0;
    }
    uint32_t getEventPattern(uint32_t* pattern) override
    {
        *pattern = 0x1000000 | 0x10000000 | 0x2000000 | 0x8000000;
        return 0;
    }
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override
    {
        *list = nullptr;
        *count = 0;
    }
    void onEvent(uint32_t events) override
    {
        {
            std::lock_guard<std::mutex> lock(g_answers->mutex);
            g_answers->bits |= events;
        }
        g_answers->changed.notify_all();
    }
    void onStart() override {}
    void onIdle() override {}
    void onStop() override {}
};

int devctrlSide(const char* parent, const char* own, void*)
{
    DevctrlSide task;
    return task.run(parent, own);
}

const KRNL_TASK_BINDING kBodies[] = {{"DEVCTRL", devctrlSide}, {"HISTBCK", histbck_main}, {"", nullptr}};

} // namespace

TEST(Handshake, LoadAndSaveRequestsAreAnsweredByTheRealTask)
{
    WorkingFolder folder("histbck-handshake");
    FakeRegistry registry;
    publishConsole(registry);
    HistoryBackup::setRegistry(&registry);
    Answers answers;
    g_answers = &answers;
    ASSERT_EQ(krnl_bootConsole(kBodies), 0u);

    // Save.
    ASSERT_EQ(krnl_postEvent(18, HistoryBackup::kEventWriteAll), 0u);
    EXPECT_TRUE(answers.waitFor(0x1000000));
    for (const char* f : {"CurrentParam/CurrentParam_2", "CurrentParam/Status_2", "SceneListParam/SceneList_2",
                          "SetupParam/SetupParam_2", "PresetListParam/LibraryList_2"})
        EXPECT_TRUE(fs::exists(folder.backup / f)) << f;
    EXPECT_EQ(HistoryBackup::getLastRequestOutcome().result, 0u);

    // Whole-file load: pause, then resume once the file is in.
    ASSERT_EQ(krnl_postEvent(18, HistoryBackup::kEventPause), 0u);
    EXPECT_TRUE(answers.waitFor(0x2000000));
    ASSERT_EQ(krnl_postEvent(18, HistoryBackup::kEventResume), 0u);
    EXPECT_TRUE(answers.waitFor(0x8000000));

    EXPECT_EQ(krnl_shutdownConsole(), 0u);
    HistoryBackup::setRegistry(nullptr);
    g_answers = nullptr;
}
