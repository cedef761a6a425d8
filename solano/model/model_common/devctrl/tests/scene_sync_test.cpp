// Device control's scene steps on a scene list of the test's own: the
// recall lock given back when a recall is refused, the conversion of old
// scenes with its quick check of the last scene, and the synchronisation
// status a remote unit's connection gives.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DevCtrlAdvancedTask.h"
#include "DevCtrlConsoleTask.h"
#include "PrmSemaphore.h"
#include "oswrap.h"
#include "sysinfo.h"

using DeviceControl::DevCtrlAdvancedTask;
using DeviceControl::DevCtrlConsoleTask;
using DeviceControl::PrmSemaphore;

namespace {

// Scenes in slots; a slot without a scene has no valid handle. A scene is
// old until it is converted; a scene marked failing fails its conversion.
struct Scene {
    bool present = true;
    bool old = false;
    bool failing = false;
};

class ScriptedSceneList : public DeviceControl::IConsoleSceneList {
public:
    explicit ScriptedSceneList(std::vector<Scene> scenes = {}) : scenes(std::move(scenes)) {}

    std::vector<Scene> scenes;
    // Each call of the list that does work: "check 2", "convert 0", "load 1", "recall 1", "release 1".
    std::vector<std::string> calls;
    bool loaded = false;

    uint32_t size() override { return uint32_t(scenes.size()); }
    MMSFUNC::ListItemHandle getItemHandle(uint32_t slot) override
    {
        MMSFUNC::ListItemHandle h;
        if (slot < scenes.size() && scenes[slot].present) {
            h.index = int32_t(slot);
            std::snprintf(h.fileName, sizeof h.fileName, "scene%u", slot);
        }
        return h;
    }
    uint32_t convertItem(const MMSFUNC::ListItemHandle& handle, bool* converted, uint32_t mode) override
    {
        Scene& s = scenes.at(size_t(handle.index));
        calls.push_back((mode ? "check " : "convert ") + std::to_string(handle.index));
        *converted = false;
        if (s.failing)
            return 0x80000001;
        *converted = s.old;
        if (mode == 0)
            s.old = false;
        return 0;
    }
    bool isItemLoaded(const MMSFUNC::ListItemHandle&) override { return loaded; }
    uint32_t loadItemData(const MMSFUNC::ListItemHandle& handle, uint32_t, uint32_t) override
    {
        calls.push_back("load " + std::to_string(handle.index));
        return 0;
    }
    uint32_t releaseItemData(const MMSFUNC::ListItemHandle& handle) override
    {
        calls.push_back("release " + std::to_string(handle.index));
        return 0;
    }
    uint32_t recallItem(const MMSFUNC::ListItemHandle& handle, uint16_t, const DeviceControl::SceneRecallParameters&,
                        char*, uint32_t, MMSFUNC::FieldCollection*) override
    {
        calls.push_back("recall " + std::to_string(handle.index));
        return 0;
    }

    // Nothing else is asked of the list here.
    uint32_t findItem(MMSFUNC::ListItemHandle*, const char*) override { return 0x80000000; }
    uint32_t paste(const MMSFUNC::ListItemHandle&, const void*, uint32_t) override { return 0x80000000; }
    uint32_t checkModification() override { return 0; }
    uint32_t getItemNumber(uint32_t, char*, uint32_t) override { return 0x80000000; }
    uint32_t getCurrentItem(MMSFUNC::ListItemHandle*) override { return 0x80000000; }
    uint32_t setCurrentItem(const MMSFUNC::ListItemHandle&) override { return 0x80000000; }
    bool hasValidData(const MMSFUNC::ListItemHandle&) override { return true; }
    uint32_t getItemKind(const MMSFUNC::ListItemHandle&) override { return 0; }
    uint32_t removeUnreferencedFiles() override { return 0; }
    uint32_t getItemInfo(const MMSFUNC::ListItemHandle&, const char*, const uint32_t*, uint32_t, OVariant*) override
    {
        return 0x80000000;
    }
    uint32_t setItemInfo(const MMSFUNC::ListItemHandle&, const char*, const uint32_t*, uint32_t,
                         const OVariant&) override
    {
        return 0x80000000;
    }
    uint32_t setItemInfos(const MMSFUNC::ListItemHandle&, std::vector<MMSFUNC::SceneInfoChange>&) override
    {
        return 0x80000000;
    }
    uint32_t loadItem(const MMSFUNC::ListItemHandle&) override { return 0x80000000; }
    uint32_t writeItem(const MMSFUNC::ListItemHandle&) override { return 0x80000000; }
    uint32_t changeNumber(const MMSFUNC::ListItemHandle&, const char*) override { return 0x80000000; }
    uint32_t store(const char*, const char*, const char*, uint32_t, uint32_t, uint32_t,
                   const DeviceControl::SceneStoreRecord&, const DeviceControl::SceneStoreFlags&) override
    {
        return 0x80000000;
    }
    uint32_t requestRecall(const MMSFUNC::ListItemHandle&, const DeviceControl::SceneRecallRequest&) override
    {
        return 0x80000000;
    }
    uint32_t recallUndo(uint32_t, uint32_t) override { return 0x80000000; }
    uint32_t refresh(uint32_t) override { return 0; }
    uint32_t checkModificationAfter(uint32_t) override { return 0; }
    uint32_t stopWatching() override { return 0; }
    uint32_t startWatching() override { return 0; }
    uint32_t doDeferredWork() override { return 0; }
    uint32_t updateListInfo() override { return 0; }
    uint32_t clearRecallUndo() override { return 0; }
    uint32_t refreshRecallUndo(uint32_t) override { return 0; }
    uint32_t requestRecallUndoCapture(bool) override { return 0; }
    uint32_t resetRecallSettings(uint32_t) override { return 0; }
    uint32_t setPrefetchCandidates(uint32_t, uint32_t, const char (*)[8], uint32_t) override { return 0; }
    uint32_t clearRecallQueue() override { return 0; }
    uint32_t recallWithoutQueuing(const MMSFUNC::ListItemHandle&, uint16_t, uint32_t) override { return 0x80000000; }
    uint32_t getQueuedNumber(char*) override { return 0x80000000; }
};

// A console task of the test's own that runs what it is given, one at a
// time: the system information keeps its change marks per task, and a task
// sees no marks of its own writes.
class TaskWorker {
public:
    TaskWorker()
    {
        oswrap_init();
        const OSWRAP_TASK_DEF def{0, 0, [](void* self) { static_cast<TaskWorker*>(self)->loop(); }, 16, 0x1000, 0,
                                  "SYNCTEST"};
        EXPECT_EQ(oswrap_createTaskAuto(&id_, &def), 0u);
        EXPECT_EQ(oswrap_startTask(id_, this), 0u);
    }
    ~TaskWorker()
    {
        run(nullptr);
        oswrap_deleteTask(id_);
    }
    // Runs f on the task and returns once it ran; null ends the task.
    void run(std::function<void()> f)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = std::move(f);
        pending_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !pending_; });
    }

private:
    void loop()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return pending_; });
            const bool end = !job_;
            if (job_)
                job_();
            pending_ = false;
            changed_.notify_all();
            if (end)
                return;
        }
    }

    int32_t id_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool pending_ = false;
};

std::string joined(const std::vector<std::string>& calls)
{
    std::string out;
    for (const std::string& c : calls)
        out += (out.empty() ? "" : ", ") + c;
    return out;
}

} // namespace

// A recall that cannot take the recall lock is refused before it touches the
// list, and gives back what it took: a writer after it finds the parameter
// lock free. Here the recalling thread shares the lock's read level with
// another task, so its write level is refused after its access level was
// taken.
TEST(SceneRecallLock, ARecallRefusedPartWayGivesBackTheLevelsItTook)
{
    DevCtrlConsoleTask task;  // not started: no scene list lock, no memories
    PrmSemaphore* lock = DeviceControl::PrmSemaphoreCollection::getInstance().get(2, 0);
    ASSERT_NE(lock, nullptr);
    ScriptedSceneList list({Scene{}, Scene{}});
    DevCtrlAdvancedTask::SceneRecall request;
    request.list = &list;
    request.item = list.getItemHandle(1);
    std::snprintf(request.number, sizeof request.number, "1.00");

    std::mutex m;
    std::condition_variable cv;
    bool reading = false, done = false;
    std::thread reader([&] {
        EXPECT_EQ(lock->lockRead(), 0u);
        std::unique_lock<std::mutex> hold(m);
        reading = true;
        cv.notify_all();
        cv.wait(hold, [&] { return done; });
        EXPECT_EQ(lock->unlockRead(), 0u);
    });
    {
        std::unique_lock<std::mutex> wait(m);
        cv.wait(wait, [&] { return reading; });
    }
    ASSERT_EQ(lock->lockRead(), 0u);
    const uint32_t refused = task.DevCtrlAdvancedTask::recallScene(request);
    EXPECT_EQ(lock->unlockRead(), 0u);
    {
        std::lock_guard<std::mutex> release(m);
        done = true;
        cv.notify_all();
    }
    reader.join();
    EXPECT_TRUE(refused & 0x80000000u) << std::hex << refused;
    EXPECT_TRUE(list.calls.empty()) << joined(list.calls);
    EXPECT_FALSE(task.isRecallBusy());
    for (int level : {2, 3}) {
        EXPECT_EQ(lock->owner(level), PrmSemaphore::kFree) << "level " << level;
        EXPECT_EQ(lock->depth(level), 0) << "level " << level;
    }
    if (lock->owner(3) != PrmSemaphore::kFree)
        return;  // a writer would wait for good

    // Another task writes, then the recall goes through and lets go again.
    std::thread writer([lock] {
        EXPECT_EQ(lock->lock(), 0u);
        EXPECT_EQ(lock->lockWrite(), 0u);
        EXPECT_EQ(lock->unlockWrite(), 0u);
        EXPECT_EQ(lock->unlock(), 0u);
    });
    writer.join();
    EXPECT_EQ(task.DevCtrlAdvancedTask::recallScene(request), 0u);
    EXPECT_EQ(joined(list.calls), "load 1, recall 1, release 1");
    EXPECT_TRUE(task.isRecallBusy());
    EXPECT_EQ(lock->owner(3), PrmSemaphore::kFree);
    EXPECT_EQ(lock->owner(2), PrmSemaphore::kFree);
}

// The conversion after a load or synchronisation: a last scene already in the
// current layout ends it after one check, so a current show costs one file;
// when the last scene is old, or a whole pass is asked for, every scene is
// put to the conversion. Slots without a scene are passed over, and the last
// scene is the last slot that holds one.
TEST(SceneConversion, TheQuickCheckEndsOnlyWhenTheLastSceneIsCurrent)
{
    const Scene old{true, true, false}, current{true, false, false}, empty{false, false, false},
        failing{true, false, true};
    const struct {
        const char* what;
        std::vector<Scene> scenes;
        bool full;
        uint32_t answer;
        const char* calls;
    } cases[] = {
        {"last current", {old, old, current}, false, 0, "check 2"},
        {"last old", {current, current, old}, false, 1, "check 2, convert 0, convert 1, convert 2"},
        {"older scenes old, last old", {old, current, old}, false, 1, "check 2, convert 0, convert 1, convert 2"},
        {"whole pass", {old, current, current}, true, 1, "convert 0, convert 1, convert 2"},
        {"last scene before an empty slot current", {old, current, empty}, false, 0, "check 1"},
        {"last scene before an empty slot old", {current, old, empty}, false, 1, "check 1, convert 0, convert 1"},
        {"last check fails", {old, failing}, false, 0x80000001, "check 1, convert 0, convert 1"},
        {"nothing to convert in a whole pass", {current, current}, true, 0, "convert 0, convert 1"},
    };
    DevCtrlConsoleTask task;
    for (const auto& c : cases) {
        ScriptedSceneList list(c.scenes);
        EXPECT_EQ(task.convertScenesWithProgress(&list, c.full), c.answer) << c.what;
        EXPECT_EQ(joined(list.calls), c.calls) << c.what;
        // What the pass reached is current now; with a quick end, the older
        // scenes stay as they were.
        for (size_t i = 0; i < list.scenes.size(); ++i)
            if (std::string(c.calls).find("convert " + std::to_string(i)) != std::string::npos)
                EXPECT_FALSE(list.scenes[i].old) << c.what << " scene " << i;
    }
    EXPECT_EQ(task.convertScenesWithProgress(nullptr, false), 0x80000002u);
}

// A remote unit's connection progress p and snapshot synchronisation s give
// the synchronisation status: 0 up to p 3, 2 at p 4, at p 5 status 4 until
// s is above 1 and then 5, which completes the synchronisation and returns
// to 0. A unit that is synchronising makes device control busy.
TEST(Synchronisation, ProgressMapsToItsStatusAsTheTableSays)
{
    struct Step {
        int32_t progress, sync;
        uint32_t status;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"connecting", {{3, 0, 0}}},
        {"connecting with sync", {{3, 2, 0}}},
        {"loading", {{4, 0, 2}}},
        {"loading, sync ignored", {{4, 2, 2}}},
        {"connected, not synchronised", {{5, 0, 4}}},
        {"connected, synchronising", {{5, 1, 4}}},
        {"synchronised after loading", {{4, 0, 2}, {5, 2, 0}}},
        {"synchronised after connecting", {{5, 1, 4}, {5, 2, 0}}},
        {"dropped while loading", {{4, 0, 2}, {3, 0, 0}}},
        {"all the way", {{4, 0, 2}, {5, 1, 4}, {5, 2, 0}}},
    };
    for (const auto& c : cases) {
        // The communication task writes the system information (here the test's
        // own thread), device control reads it on its task.
        SysInfo info;
        std::unique_ptr<DevCtrlConsoleTask> task;
        TaskWorker devctrl;
        devctrl.run([&] {
            ASSERT_EQ(info.create(krnl_sysInfoFirst, 3, krnl_sysInfoSecond, 52), 0u);
            task = std::make_unique<DevCtrlConsoleTask>();
        });
        ASSERT_TRUE(task);
        ASSERT_EQ(info.setInt("Communication", 0, "Direction", 0, 1), 0u);
        int step = 0;
        for (const Step& s : c.steps) {
            ASSERT_EQ(info.setInt("Communication", 0, "ConnectProgress", 0, s.progress), 0u);
            ASSERT_EQ(info.setInt("Communication", 0, "SnapshotSync", 0, s.sync), 0u);
            devctrl.run([&] {
                EXPECT_EQ(task->changedSystemInfo(&info), 0u) << c.what;
                EXPECT_EQ(task->syncStatus(), s.status) << c.what << ", step " << step;
                EXPECT_EQ(task->DevCtrlAdvancedTask::isBusy(), s.status != 0) << c.what << ", step " << step;
            });
            ++step;
        }
        devctrl.run([&] { task.reset(); });
    }
}
