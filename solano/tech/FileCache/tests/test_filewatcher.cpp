// The file watcher's one inotify instance per process: many watchers share
// it and each hears only its own folder, from any thread; when no instance
// can be opened the watcher says so and rescans.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "FileWatcher.h"
#include "TestSupport.h"
#include "olib_log.h"

using namespace fctest;
namespace fs = std::filesystem;

namespace {

class Listener : public FW::FileWatchListener {
public:
    uint32_t handleFileAction(FW::WatchID, const std::string&, const std::string& name, FW::Action action) override
    {
        actions.emplace_back(action, name);
        return 0;
    }
    std::vector<std::pair<uint32_t, std::string>> actions;
};

using Actions = std::vector<std::pair<uint32_t, std::string>>;

int openNotifyInstances()
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec).string() == "anon_inode:inotify")
            ++count;
    }
    return count;
}

struct LogLines {
    static void collect(void* context, const char* line)
    {
        auto* self = static_cast<LogLines*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->lines.emplace_back(line);
    }
    LogLines() { olib_setLogSink(&collect, this); }
    ~LogLines() { olib_setLogSink(nullptr, nullptr); }
    std::mutex mutex;
    std::vector<std::string> lines;
};

int refusals = 0;

int refuseNotify(int)
{
    ++refusals;
    errno = EMFILE;
    return -1;
}

}  // namespace

// More watchers than the system's usual per-user limit of instances. Other
// programs of the user may hold instances too: when the first watcher gets
// none, the others rescan as well, and still no more than one is opened.
TEST(FileWatcher, ManyWatchersShareOneInstanceAndHearOnlyTheirOwnFolder)
{
    constexpr int kWatchers = 150;
    const int before = openNotifyInstances();
    {
        std::vector<std::unique_ptr<TempDir>> dirs;
        std::vector<std::unique_ptr<FW::FileWatcher>> watchers;
        std::vector<Listener> listeners(kWatchers);
        for (int i = 0; i < kWatchers; ++i) {
            dirs.push_back(std::make_unique<TempDir>());
            watchers.push_back(std::make_unique<FW::FileWatcher>());
            watchers.back()->startWatch(dirs.back()->path(), &listeners[i]);
            EXPECT_EQ(watchers.back()->usesNotify(), watchers.front()->usesNotify()) << i;
        }
        EXPECT_LE(openNotifyInstances(), before + 1);
        for (int i = 0; i < kWatchers; ++i)
            writeAll(*dirs[i] / ("f" + std::to_string(i)), text("x"));
        // Reading in reverse makes the last watcher's read sort everyone's events.
        for (int i = kWatchers - 1; i >= 0; --i) {
            watchers[i]->checkForChanges();
            ASSERT_FALSE(listeners[i].actions.empty()) << i;
            EXPECT_EQ(listeners[i].actions.front(), (std::pair<uint32_t, std::string>{FW::kAdded, "f" + std::to_string(i)}));
            for (const auto& [action, name] : listeners[i].actions)
                EXPECT_EQ(name, "f" + std::to_string(i));
        }
    }
    EXPECT_EQ(openNotifyInstances(), before);
}

TEST(FileWatcher, TwoWatchersOfOneFolderEachHearItAndOneStoppingLeavesTheOther)
{
    TempDir dir;
    FW::FileWatcher first;
    FW::FileWatcher second;
    Listener heardFirst;
    Listener heardSecond;
    const FW::WatchID id = first.startWatch(dir.path(), &heardFirst);
    second.startWatch(dir.path(), &heardSecond);
    writeAll(dir / "a", {});
    first.checkForChanges();
    second.checkForChanges();
    ASSERT_FALSE(heardFirst.actions.empty());
    ASSERT_FALSE(heardSecond.actions.empty());
    EXPECT_EQ(heardFirst.actions.front(), (std::pair<uint32_t, std::string>{FW::kAdded, "a"}));
    EXPECT_EQ(heardSecond.actions.front(), (std::pair<uint32_t, std::string>{FW::kAdded, "a"}));

    first.stopWatch(id);
    heardFirst.actions.clear();
    heardSecond.actions.clear();
    fs::remove(dir / "a");
    first.checkForChanges();
    second.checkForChanges();
    EXPECT_EQ(heardFirst.actions, Actions{});
    EXPECT_EQ(heardSecond.actions, (Actions{{FW::kDeleted, "a"}}));
}

TEST(FileWatcher, RefusedInstanceFallsBackToRescanningAndSaysSo)
{
    TempDir dir;
    fs::create_directory(dir / "sub");
    LogLines log;
    refusals = 0;
    FW::FileWatcher::setNotifyInit(&refuseNotify);
    for (auto kind : {FW::FileWatcher::Kind::Automatic, FW::FileWatcher::Kind::Notify}) {
        log.lines.clear();
        const int asked = refusals;
        FW::FileWatcher watcher(kind);
        Listener listener;
        watcher.startWatch(dir.path(), &listener);
        // Each watcher asks the system again, as the limit may have eased.
        EXPECT_EQ(refusals, asked + 1);
        EXPECT_FALSE(watcher.usesNotify());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("rescanned"), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(std::strerror(EMFILE)), std::string::npos) << log.lines[0];

        writeAll(dir / "sub/new", text("x"));
        watcher.checkForChanges();
        EXPECT_EQ(listener.actions, (Actions{{FW::kAdded, "sub/new"}}));
        fs::remove(dir / "sub/new");
    }
    FW::FileWatcher::setNotifyInit(nullptr);
    // Asked for rescanning, a watcher never asks for an instance.
    FW::FileWatcher::setNotifyInit(&refuseNotify);
    const int asked = refusals;
    FW::FileWatcher rescanning(FW::FileWatcher::Kind::Rescan);
    Listener listener;
    rescanning.startWatch(dir.path(), &listener);
    FW::FileWatcher::setNotifyInit(nullptr);
    EXPECT_EQ(refusals, asked);
}

TEST(FileWatcher, WatchersOnSeveralThreadsShareTheInstanceSafely)
{
    constexpr int kThreads = 4;
    constexpr int kFiles = 20;
    std::vector<std::unique_ptr<TempDir>> dirs;
    for (int t = 0; t < kThreads; ++t)
        dirs.push_back(std::make_unique<TempDir>());
    std::vector<Actions> heard(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            FW::FileWatcher watcher;
            Listener listener;
            watcher.startWatch(dirs[t]->path(), &listener);
            ++ready;
            while (ready < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kFiles; ++i) {
                writeAll(*dirs[t] / ("f" + std::to_string(i)), {});
                watcher.checkForChanges();
            }
            for (const auto& action : listener.actions)
                if (action.first == FW::kAdded)
                    heard[t].push_back(action);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        Actions expected;
        for (int i = 0; i < kFiles; ++i)
            expected.emplace_back(FW::kAdded, "f" + std::to_string(i));
        EXPECT_EQ(heard[t], expected) << t;
    }
}

// The rescan tells a file replaced whole (another renamed over it, as a
// store does) from one written in place, as inotify does.
TEST(FileWatcher, AReplacedFileShowsAsAddedAndAWrittenOneAsModified)
{
    for (auto kind : {FW::FileWatcher::Kind::Notify, FW::FileWatcher::Kind::Rescan}) {
        TempDir dir;
        TempDir outside;
        writeAll(dir / "scene", text("old"));
        FW::FileWatcher watcher(kind);
        Listener listener;
        watcher.startWatch(dir.path(), &listener);

        writeAll(outside / "scene", text("new"));
        fs::rename(outside / "scene", dir / "scene");
        watcher.checkForChanges();
        EXPECT_EQ(listener.actions, (Actions{{FW::kAdded, "scene"}})) << int(kind);

        listener.actions.clear();
        writeAll(dir / "scene", text("newer"));
        watcher.checkForChanges();
        ASSERT_FALSE(listener.actions.empty()) << int(kind);
        for (const auto& action : listener.actions)
            EXPECT_EQ(action, (std::pair<uint32_t, std::string>{FW::kModified, "scene"})) << int(kind);
    }
}
