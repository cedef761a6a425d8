// The folder cache and the file watcher: listing, limits, sorting, moving
// between folders, exact names, and changes followed through the watcher
// with inotify and with the rescan alike.
#include <gtest/gtest.h>

#include <filesystem>

#include "VDir.h"
#include "TestSupport.h"

using namespace FILECACHE;
using namespace fctest;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesOf(VDir& cache)
{
    std::vector<std::string> out;
    for (auto& item : cache)
        out.push_back(item->getName());
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

class Recorder : public IVDirTreeCallback {
public:
    Result onTreeChanged(int code, const char* fileName) override
    {
        calls.emplace_back(code, fileName == nullptr ? std::string() : std::string(fileName));
        return 0;
    }
    std::vector<std::pair<int, std::string>> calls;
};

class Listener : public FW::FileWatchListener {
public:
    uint32_t handleFileAction(FW::WatchID, const std::string&, const std::string& name, FW::Action action) override
    {
        actions.emplace_back(action, name);
        return 0;
    }
    std::vector<std::pair<uint32_t, std::string>> actions;
};

}  // namespace

TEST(FolderCache, ListsEntriesWithinTheLimit)
{
    TempDir dir;
    writeAll(dir / "a.txt", text("a"));
    writeAll(dir / "b.txt", text("b"));
    VDir plain(false);
    ASSERT_EQ(plain.open(dir.path().c_str(), 300, false), kOk);
    EXPECT_EQ(sorted(namesOf(plain)), (std::vector<std::string>{"a.txt", "b.txt"}));
    VDir dots(true);
    ASSERT_EQ(dots.open(dir.path().c_str(), 300, false), kOk);
    EXPECT_EQ(sorted(namesOf(dots)), (std::vector<std::string>{".", "..", "a.txt", "b.txt"}));
    EXPECT_EQ((*dots.findFirst(2, "."))->getName(), ".");

    // A count of 300 allows 302 items.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(plain.makeFile(("f" + std::to_string(i)).c_str(), false), kOk);
    EXPECT_EQ(plain.getItemCount(), 302u);
    EXPECT_EQ(plain.makeFile("one-too-many", false), kFailed);
    EXPECT_EQ(plain.getItemCount(), 302u);
    EXPECT_EQ(plain.open(dir.path().c_str(), 0, false), kFailed);
}

TEST(FolderCache, NamesAreMatchedExactlyExceptInFinds)
{
    TempDir dir;
    writeAll(dir / "report.txt", text("keep"));
    writeAll(dir / "r*", text("odd name"));
    VDir cache(false);
    ASSERT_EQ(cache.open(dir.path().c_str(), 10, false), kOk);
    ASSERT_EQ(cache.getItemCount(), 2u);
    // Removing "r*" must not take report.txt for it.
    cache.removeItem("r*", false);
    EXPECT_TRUE(fileExists((dir / "report.txt").c_str()));
    EXPECT_EQ(cache.forgetItem("r?port.txt"), kFailed);
    ASSERT_EQ(cache.makeFile("report.txt", true), kOk);
    EXPECT_EQ(cache.getItemCount(), 2u);
    // The explicit finds take patterns.
    auto it = cache.findFirst(1, "r*.txt");
    ASSERT_NE(it, cache.end());
    EXPECT_EQ((*it)->getName(), "report.txt");
    EXPECT_EQ(cache.findFirst(2, "*"), cache.end());
    EXPECT_EQ(cache.findFirst(3, "*"), cache.end());
    EXPECT_EQ(cache.findNext(cache.end(), 0, "*"), cache.end());
    EXPECT_EQ(cache.findNextItem(cache.end(), 1, "report.txt"), it);
    ASSERT_EQ(cache.removeItem("report.txt", false), kOk);
    EXPECT_FALSE(fileExists((dir / "report.txt").c_str()));

    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } patterns[] = {{"abc", "a*", true},  {"abc", "a?c", true}, {"abc", "*c*", true}, {"abc", "ab", false},
                    {"", "*", true},      {"abc", "?", false},  {"a*c", "a*c", true}, {"abx", "*c", false}};
    for (const auto& p : patterns)
        EXPECT_EQ(VDir::matchesPattern(p.name, p.pattern), p.match) << p.name << " " << p.pattern;
}

TEST(FolderCache, SortsByBaseNameFoldersByFullName)
{
    TempDir dir;
    writeAll(dir / "a-b.txt", {});
    writeAll(dir / "a.txt", {});
    fs::create_directory(dir / "b");
    VDir cache(false);
    ASSERT_EQ(cache.open(dir.path().c_str(), 10, false), kOk);
    cache.sortItems(true);
    EXPECT_EQ(namesOf(cache), (std::vector<std::string>{"a.txt", "a-b.txt", "b"}));
    cache.sortItems(false);
    EXPECT_EQ(namesOf(cache), (std::vector<std::string>{"b", "a-b.txt", "a.txt"}));
    auto b = cache.findFirst(0, "b");
    EXPECT_EQ((*b)->getKind(), VDirTreeItem::kDirectory);
    EXPECT_EQ((*cache.findFirst(1, "a.txt"))->getExtension(), "txt");
    EXPECT_EQ((*cache.findFirst(1, "a-b.txt"))->getBaseName(), "a-b");
}

TEST(FolderCache, MovesBetweenFoldersBelowTheRoot)
{
    TempDir dir;
    fs::create_directories(dir / "sub/deeper");
    writeAll(dir / "sub/x", {});
    VDir cache(false);
    ASSERT_EQ(cache.open((dir.path() + "//./").c_str(), 10, false), kOk);
    EXPECT_EQ(cache.getPath(), dir.path());
    EXPECT_EQ(cache.changeDirectory(false, "..", false), kFailed);
    EXPECT_EQ(cache.getPath(), dir.path());
    ASSERT_EQ(cache.changeDirectory(false, "sub", false), kOk);
    EXPECT_EQ(sorted(namesOf(cache)), (std::vector<std::string>{"deeper", "x"}));
    ASSERT_EQ(cache.changeDirectory(false, "/sub/deeper", false), kOk);
    EXPECT_EQ(cache.getPath(), dir / "sub/deeper");
    ASSERT_EQ(cache.changeDirectory(false, "..", false), kOk);
    EXPECT_EQ(cache.getPath(), dir / "sub");
    EXPECT_EQ(cache.changeDirectory(false, "missing", false), kFailed);

    VDir recursive(false, true, true);
    ASSERT_EQ(recursive.open(dir.path().c_str(), 10, false), kOk);
    EXPECT_EQ(sorted(namesOf(recursive)), (std::vector<std::string>{"sub", "sub/deeper", "sub/x"}));
}

TEST(FolderCache, ReportsOfTheWatcherUpdateTheList)
{
    TempDir dir;
    writeAll(dir / "a", {});
    VDir cache(false);
    Recorder log;
    ASSERT_EQ(cache.open(dir.path().c_str(), 10, false), kOk);
    ASSERT_EQ(cache.startWatching(&log, false), kOk);
    // A deleted report forgets the item and leaves the disk alone.
    EXPECT_EQ(cache.handleFileAction(1, dir.path(), "a", FW::kDeleted), 0u);
    EXPECT_EQ(cache.getItemCount(), 0u);
    EXPECT_TRUE(fileExists((dir / "a").c_str()));
    // Lost changes re-read the folder.
    cache.handleFileAction(1, dir.path(), "", FW::kChangesLost);
    EXPECT_EQ(namesOf(cache), std::vector<std::string>{"a"});
    // An added report for a file already gone creates nothing.
    cache.handleFileAction(1, dir.path(), "ghost", FW::kAdded);
    EXPECT_FALSE(fileExists((dir / "ghost").c_str()));
    cache.handleFileAction(1, dir.path() + "/other", "a", FW::kDeleted);
    EXPECT_EQ(log.calls, (std::vector<std::pair<int, std::string>>{{2, "a"}, {5, ""}, {1, "ghost"}}));
    EXPECT_EQ(cache.stopWatching(), kOk);
    EXPECT_EQ(cache.stopWatching(), kFailed);
}

class Watching : public ::testing::TestWithParam<FW::FileWatcher::Kind> {};

TEST_P(Watching, CreateRenameDeleteGiveTheSameCodes)
{
    TempDir dir;
    TempDir outside;
    fs::create_directory(dir / "sub");
    VDir cache(false, GetParam());
    Recorder log;
    ASSERT_EQ(cache.open(dir.path().c_str(), 10, false), kOk);
    ASSERT_EQ(cache.startWatching(&log, false), kOk);
    ASSERT_TRUE(cache.isWatching());

    auto step = [&](auto change) {
        log.calls.clear();
        change();
        EXPECT_EQ(cache.checkModification(), kOk);
        return log.calls;
    };
    using Calls = std::vector<std::pair<int, std::string>>;
    writeAll(outside / "new.txt", text("x"));
    EXPECT_EQ(step([&] { fs::rename(outside / "new.txt", dir / "new.txt"); }), (Calls{{1, "new.txt"}}));
    EXPECT_EQ(step([&] { fs::rename(dir / "new.txt", dir / "renamed.txt"); }),
              (Calls{{2, "new.txt"}, {1, "renamed.txt"}}));
    EXPECT_EQ(step([&] { fs::create_directory(dir / "folder"); }), (Calls{{1, "folder"}}));
    EXPECT_EQ(step([&] { fs::remove(dir / "renamed.txt"); }), (Calls{{2, "renamed.txt"}}));
    writeAll(outside / "inner", text("y"));
    EXPECT_EQ(step([&] { fs::rename(outside / "inner", dir / "sub/inner"); }), (Calls{{1, "sub/inner"}}));
    EXPECT_EQ(step([] {}), Calls{});
    EXPECT_EQ(sorted(namesOf(cache)), (std::vector<std::string>{"folder", "sub", "sub/inner"}));
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, Watching,
                         ::testing::Values(FW::FileWatcher::Kind::Notify, FW::FileWatcher::Kind::Rescan));

TEST(FileWatcher, FailedRegistrationUsesUpAnId)
{
    for (auto kind : {FW::FileWatcher::Kind::Notify, FW::FileWatcher::Kind::Rescan}) {
        TempDir dir;
        FW::FileWatcher watcher(kind);
        Listener listener;
        const FW::WatchID first = watcher.startWatch(dir.path(), &listener);
        try {
            watcher.startWatch(dir / "missing", &listener);
            ADD_FAILURE() << "no exception";
        } catch (const FW::FileNotFoundException& e) {
            EXPECT_EQ(std::string(e.what()), "File not found (" + (dir / "missing") + ")");
        }
        EXPECT_EQ(watcher.startWatch(dir.path(), &listener), first + 2);
        watcher.stopWatch(99);
        watcher.stopWatch(first);
        writeAll(dir / "x", {});
        watcher.checkForChanges();
        // The second watch of the folder still reports, once per change.
        ASSERT_FALSE(listener.actions.empty());
        EXPECT_EQ(listener.actions[0], (std::pair<uint32_t, std::string>{FW::kAdded, "x"}));
    }
}

TEST(FolderCache, UnlistableNameLeavesTheOthersListed)
{
    TempDir dir;
    for (int i = 0; i < 40; ++i)
        writeAll(dir / ("s" + std::to_string(i) + ".dms"), text("s"));
    writeAll(dir / "\xff.dms", text("no UTF-8 name"));
    VDir cache(false);
    ASSERT_EQ(cache.open(dir.path().c_str(), 100, false), kOk);
    EXPECT_EQ(cache.getItemCount(), 40u);
    EXPECT_EQ(cache.reload(false), kFailed);
    EXPECT_EQ(cache.getItemCount(), 40u);
}
