// Show files in a working folder of their own: layout, save and load back,
// the info record, refused files that change nothing, the rewrite with new
// info and the load through the preload folder.
#include <gtest/gtest.h>

#include <QSettings>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "ContainerEdit.h"
#include "FileAccessor.h"
#include "MBDF.h"
#include "MBDFFileBlock.h"
#include "MBDFMMSBlocks.h"
#include "ProjectFile.h"
#include "config/FieldCollectionForNimbus.h"
#include "config/ProjectFileForNimbus.h"
#include "olib_OVariant.h"

using namespace MMSFUNC;
namespace fs = std::filesystem;

namespace {

uint32_t descriptors(char* folder, uint32_t size, const char*)
{
    std::snprintf(folder, size, "%s", MMSFUNC_DESCRIPTORS);
    return 0;
}

uint32_t fixedId(uint8_t* buffer, uint32_t size)
{
    std::memset(buffer, 0x11, size);
    return 0;
}

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The errors a load or save tells its observer, as (path, code).
struct Errors : FILECACHE::IMBDFObserver {
    FILECACHE::Result onMBDFProgressChanged(int, uint32_t, uint32_t, const char*, const char*, bool) override
    {
        return 0;
    }
    FILECACHE::Result onMBDFErrorOccurred(int, const char* path, FILECACHE::Result code) override
    {
        seen.emplace_back(path ? path : "", code);
        return 0;
    }
    bool has(uint32_t code) const
    {
        return std::any_of(seen.begin(), seen.end(), [&](const auto& e) { return e.second == code; });
    }
    std::vector<std::pair<std::string, uint32_t>> seen;
};

// Every file below the folder with its contents, by path relative to it.
std::map<std::string, std::string> snapshotOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            files[fs::relative(it->path(), folder).string()] = slurp(it->path());
    return files;
}

// One working folder for the whole test program: the item tables are built
// once per process, from the first show file made.
const fs::path& root()
{
    static const fs::path r = [] {
        fs::path p = fs::temp_directory_path() / ("showfile-" + std::to_string(getpid()));
        fs::remove_all(p);
        fs::create_directories(p / "settings");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString((p / "settings").string()));
        return p;
    }();
    return r;
}

class ShowFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        root();
        ProjectFile::setDescriptorLookup(descriptors);
        ProjectFile::setUniqueIdSource(fixedId);
        ProjectFile probe;
        ASSERT_FALSE(ProjectFile::currentItems().empty());
        working = fs::path(ProjectFile::currentItems().at("Snapshot")).parent_path();
        fs::remove_all(working);
        shows = root() / "shows";
        fs::remove_all(shows);
        fs::create_directories(shows);
        spit(working / "Backup/CurrentParam/current.bin", "current");
        spit(working / "Snapshot/00AA.dms", std::string(3000, 's'));
        spit(working / "Snapshot/sub/inner.dms", "inner");
        spit(working / "Preset/EQInput/eq.pst", "eq");
    }
    void TearDown() override { ProjectFile::setUniqueIdSource(nullptr); }
    static void TearDownTestSuite() { fs::remove_all(root()); }

    uint32_t save(const char* name, const char* comment)
    {
        ProjectFile f;
        EXPECT_EQ(f.setup(&fields, shows.c_str()), 0u);
        return f.save(name, comment, "", nullptr, nullptr, nullptr, 0, 0, nullptr);
    }

    std::string infoText(ProjectFile& f, const char* path)
    {
        OVariant v;
        uint32_t code = 0;
        EXPECT_EQ(f.getInfo(path, nullptr, 0, &v, &code), 0u) << path;
        return v.getString() ? v.getString() : "";
    }

    FieldCollectionForNimbus fields;
    fs::path working;
    fs::path shows;
};

} // namespace

TEST_F(ShowFile, SaveWipeAndLoadBack)
{
    ASSERT_EQ(save("x.KX40ALL", "first show"), 0u);

    FILECACHE::MBDF c;
    ASSERT_EQ(c.readFile((shows / "x.KX40ALL").c_str(), false, nullptr, nullptr, 0), 0u);
    EXPECT_TRUE(c.isType("ProjectFile"));
    EXPECT_TRUE(c.isProduct("Halden"));
    EXPECT_EQ(c.getVersion(), 0x5203010Au);
    std::vector<std::string> blocks;
    for (auto& b : c)
        blocks.push_back(b->getTag() + ":" + b->getSubName() + ":" +
                         (dynamic_cast<FILECACHE::MBDFFileBlock*>(b.get())
                              ? dynamic_cast<FILECACHE::MBDFFileBlock*>(b.get())->getPath()
                              : std::string()));
    const std::vector<std::string> expected = {"#MMS FIELD::", "#FILE:Current:current.bin", "#FILE:Lib/InEQ:eq.pst",
                                               "#FILE:Snapshot:00AA.dms"};
    EXPECT_EQ(blocks, expected);

    fs::remove_all(working / "Snapshot");
    spit(working / "Preset/EQInput/eq.pst", "changed");
    spit(working / "Backup/SetupParam/stray", "stray");
    ProjectFile f;
    ASSERT_EQ(f.setup(&fields, shows.c_str()), 0u);
    ASSERT_EQ(f.loadAll("x.KX40ALL", nullptr, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(slurp(working / "Snapshot/00AA.dms"), std::string(3000, 's'));
    EXPECT_EQ(slurp(working / "Preset/EQInput/eq.pst"), "eq");
    EXPECT_EQ(slurp(working / "Backup/CurrentParam/current.bin"), "current");
    EXPECT_FALSE(fs::exists(working / "Backup/SetupParam/stray"));  // every item folder is replaced
    EXPECT_FALSE(fs::exists(working / "__loading"));
    EXPECT_EQ(infoText(f, "Info/Comment"), "first show");
    EXPECT_EQ(infoText(f, "Info/Category"), "All");
    OVariant year;
    uint32_t code = 0;
    ASSERT_EQ(f.getInfo("Info/TimeStamp/Year", nullptr, 0, &year, &code), 0u);
    EXPECT_GE(year.getInteger(), 2024u);
}

TEST_F(ShowFile, InfoOnlyLoadLeavesItemsAlone)
{
    ASSERT_EQ(save("x.KX40ALL", "c"), 0u);
    spit(working / "Snapshot/new.dms", "new");
    ProjectFile f;
    f.setup(&fields, shows.c_str());
    ASSERT_EQ(f.load("x.KX40ALL"), 0u);
    EXPECT_EQ(infoText(f, "Info/Comment"), "c");
    EXPECT_TRUE(fs::exists(working / "Snapshot/new.dms"));
}

TEST_F(ShowFile, RefusedFilesChangeNothing)
{
    ASSERT_EQ(save("good.KX40ALL", "good"), 0u);
    const std::string good = slurp(shows / "good.KX40ALL");
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t code;
    };
    std::string archive = good;
    std::memcpy(&archive[12], "Archive\0\0\0\0", 12);
    std::string foreign = good;
    std::memcpy(&foreign[36], "Other\0", 6);
    std::string newer = good;
    newer[55] = 0x0B;
    const Case cases[] = {
        {"archive", archive, 0x8000000Bu},
        {"foreign product", foreign, 0x8000000Bu},
        {"newer version", newer, 0x8000000Eu},
        {"truncated", good.substr(0, good.size() - 20), 0x8000000Du},
        {"empty", std::string(), 0x8000000Du},
    };
    spit(working / "Snapshot/keep.dms", "keep");
    for (const Case& c : cases) {
        spit(shows / "bad.KX40ALL", c.bytes);
        ProjectFile f;
        f.setup(&fields, shows.c_str());
        Errors errors;
        const uint32_t r = f.loadFile(ProjectFile::currentItems(), "bad.KX40ALL", true, nullptr, &errors, nullptr, 0);
        EXPECT_EQ(r, c.code) << c.what;
        // The observer learns why: the code of the refusal, not only that it failed.
        EXPECT_TRUE(errors.has(c.code == 0x8000000Du ? 0x80000004u : c.code)) << c.what;
        EXPECT_EQ(slurp(working / "Snapshot/keep.dms"), "keep") << c.what;
        EXPECT_EQ(slurp(shows / "bad.KX40ALL"), c.bytes) << c.what;  // the source is never written
    }
}

// A show file refuses to write before it has a folder, without its info
// field (no descriptor found) or without a name.
TEST_F(ShowFile, WritesOnlyWhenSetUp)
{
    {
        ProjectFile f;
        EXPECT_EQ(f.save("a.KX40ALL", "", "", nullptr, nullptr, nullptr, 0, 0, nullptr), 0x80000001u);
        ASSERT_EQ(f.setup(&fields, shows.c_str()), 0u);
        EXPECT_EQ(f.save("", "", "", nullptr, nullptr, nullptr, 0, 0, nullptr), 0x80000001u);
    }
    ProjectFile::setDescriptorLookup([](char* folder, uint32_t size, const char*) -> uint32_t {
        if (size > 0)
            folder[0] = '\0';
        return 0;
    });
    {
        ProjectFile f;
        f.setup(&fields, shows.c_str());
        EXPECT_EQ(f.save("a.KX40ALL", "", "", nullptr, nullptr, nullptr, 0, 0, nullptr), 0x8000000Au);
        EXPECT_EQ(f.loadFile(ProjectFile::currentItems(), "a.KX40ALL", true, nullptr, nullptr, nullptr, 0),
                  0x8000000Au);
    }
    ProjectFile::setDescriptorLookup(descriptors);
    EXPECT_FALSE(fs::exists(shows / "a.KX40ALL"));
}

// A stored name that is not a bare file name of its item folder fails the
// whole load, which then changes nothing.
TEST_F(ShowFile, StoredNamesStayInsideTheirItemFolder)
{
    ASSERT_EQ(save("x.KX40ALL", "c"), 0u);
    spit(working / "Snapshot/keep.dms", "keep");
    const auto before = snapshotOf(working);
    const char* const names[] = {"../A.dms", "..", ".", "sub/A.dms", "a\\b.dms", "A:B.dms", "A?.dms", "/A.dms", ""};
    for (const char* name : names) {
        FILECACHE::MBDF c;
        ASSERT_EQ(c.readFile((shows / "x.KX40ALL").c_str(), true, nullptr, nullptr, 0), 0u);
        auto* block = dynamic_cast<FILECACHE::MBDFFileBlock*>(c.getBlock(c.at(3)));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->getPath(), "00AA.dms");
        // The same block under another stored name (key 0: the name as it stands).
        std::vector<uint8_t> info = {0, uint8_t(std::strlen(name)), 0, 0, 0, 0, 0, 0x08};
        info.insert(info.end(), name, name + std::strlen(name));
        block->setInfo(info.data(), uint32_t(info.size()));
        ASSERT_EQ(c.writeFile((shows / "evil.KX40ALL").c_str(), nullptr, nullptr), 0u);
        ProjectFile f;
        f.setup(&fields, shows.c_str());
        EXPECT_NE(f.loadAll("evil.KX40ALL", nullptr, nullptr, nullptr, 0), 0u) << name;
        EXPECT_EQ(snapshotOf(working), before) << name;
        EXPECT_FALSE(fs::exists(working / "A.dms")) << name;
    }
}

// A failed or aborted whole load leaves every item folder as it was.
TEST_F(ShowFile, AbortedOrFailedLoadKeepsTheWorkingFolder)
{
    ASSERT_EQ(save("x.KX40ALL", "c"), 0u);
    spit(working / "Snapshot/keep.dms", "keep");
    spit(working / "Preset/EQInput/eq.pst", "changed");
    const auto before = snapshotOf(working);
    FILECACHE::AbortFlag abort{1};
    ProjectFile f;
    f.setup(&fields, shows.c_str());
    EXPECT_EQ(f.loadAll("x.KX40ALL", &abort, nullptr, nullptr, 0), ProjectFile::kLoadAborted);
    EXPECT_EQ(snapshotOf(working), before);

    // A file the console holds open cannot give way: the load is refused as a
    // whole, and goes through once the file is closed.
    FILECACHE::FileAccessor held;
    ASSERT_EQ(held.open((working / "Snapshot/keep.dms").c_str(), FILECACHE::FileAccessor::kReadOnly), 0u);
    Errors errors;
    EXPECT_EQ(f.loadAll("x.KX40ALL", nullptr, &errors, nullptr, 0), 0x80000000u);
    EXPECT_EQ(snapshotOf(working), before);
    EXPECT_FALSE(errors.seen.empty());
    held.close();
    ASSERT_EQ(f.loadAll("x.KX40ALL", nullptr, nullptr, nullptr, 0), 0u);
    EXPECT_FALSE(fs::exists(working / "Snapshot/keep.dms"));
    EXPECT_EQ(slurp(working / "Preset/EQInput/eq.pst"), "eq");
    EXPECT_FALSE(fs::exists(working / "__loading"));
    EXPECT_FALSE(fs::exists(working / "__replaced"));
}

// What a load could not put back stays aside, and no later load clears it away.
TEST_F(ShowFile, LeftOversOfAnEarlierLoadAreKept)
{
    ASSERT_EQ(save("x.KX40ALL", "c"), 0u);
    spit(working / "__replaced/Snapshot/old.dms", "the only copy");
    const auto before = snapshotOf(working);
    ProjectFile f;
    f.setup(&fields, shows.c_str());
    EXPECT_EQ(f.loadAll("x.KX40ALL", nullptr, nullptr, nullptr, 0), 0x80000000u);
    EXPECT_EQ(snapshotOf(working), before);
    fs::remove_all(working / "__replaced");
    EXPECT_EQ(f.loadAll("x.KX40ALL", nullptr, nullptr, nullptr, 0), 0u);
}

// An item folder that is a link to another folder is neither emptied nor
// filled through the link.
TEST_F(ShowFile, LinkedItemFolderIsNeverClearedOrFilled)
{
    ASSERT_EQ(save("x.KX40ALL", "c"), 0u);
    const fs::path outside = root() / "outside";
    fs::remove_all(outside);
    spit(outside / "theirs.dms", "theirs");
    fs::remove_all(working / "Snapshot");
    fs::create_directory_symlink(outside, working / "Snapshot");
    spit(working / "Preset/EQInput/eq.pst", "changed");
    ProjectFile f;
    f.setup(&fields, shows.c_str());
    EXPECT_NE(f.loadAll("x.KX40ALL", nullptr, nullptr, nullptr, 0), 0u);
    EXPECT_NE(ProjectFileForNimbus::clearItemFolders(ProjectFile::currentItems()), 0u);
    EXPECT_EQ(snapshotOf(outside), (std::map<std::string, std::string>{{"theirs.dms", "theirs"}}));
    EXPECT_EQ(slurp(working / "Preset/EQInput/eq.pst"), "");  // the other folders were cleared
    fs::remove(working / "Snapshot");
    fs::remove_all(outside);
}

// A name the file layer cannot give (not UTF-8) is listed by no one: a save
// of its folder is refused rather than written without it.
TEST_F(ShowFile, UnlistableNameFailsTheSave)
{
    for (int i = 0; i < 40; ++i)
        spit(working / "Snapshot" / ("s" + std::to_string(i) + ".dms"), "scene");
    const std::string odd = (working / "Snapshot").string() + "/\xff\xfe.dms";
    const int fd = ::open(odd.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    FileItemList list;
    uint32_t unlisted = 0;
    EXPECT_EQ(ProjectFile::addItem(list, (working / "Snapshot").c_str(), &unlisted), 0x80000000u);
    EXPECT_EQ(unlisted, 1u);
    EXPECT_EQ(list.size(), 42u);  // 40 scenes, 00AA.dms and the sub-folder
    ProjectFile f;
    f.setup(&fields, shows.c_str());
    Errors errors;
    EXPECT_EQ(f.save("x.KX40ALL", "", "", nullptr, &errors, nullptr, 0, 0, nullptr), 0x80000005u);
    EXPECT_FALSE(fs::exists(shows / "x.KX40ALL"));
    EXPECT_TRUE(errors.has(0x80000004u));
    ::unlink(odd.c_str());
}

TEST_F(ShowFile, SaveUnderNewNameKeepsThePreviousFile)
{
    ProjectFile f;
    f.setup(&fields, shows.c_str());
    ASSERT_EQ(f.save("a.KX40ALL", "a", "", nullptr, nullptr, nullptr, 0, 0, nullptr), 0u);
    ASSERT_EQ(f.save("b.KX40ALL", "b", "", nullptr, nullptr, nullptr, 0, 0, nullptr), 0u);
    EXPECT_TRUE(fs::exists(shows / "a.KX40ALL"));
    EXPECT_EQ(f.currentName(), "b.KX40ALL");
    // Only a show file of the folder is removed by name.
    spit(root() / "beside.KX40ALL", "beside");
    EXPECT_EQ(f.removeFile("../beside.KX40ALL"), 0x80000001u);
    EXPECT_TRUE(fs::exists(root() / "beside.KX40ALL"));
    EXPECT_EQ(f.removeFile("a.KX40ALL"), 0u);
    EXPECT_FALSE(fs::exists(shows / "a.KX40ALL"));
    EXPECT_EQ(f.setup(&fields, shows.c_str()), 0x80000001u);
}

TEST_F(ShowFile, RewriteWithNewInfoKeepsReadOnlyAndLeavesNoTemporary)
{
    ASSERT_EQ(save("x.KX40ALL", "old comment"), 0u);
    fs::permissions(shows / "x.KX40ALL", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ProjectFile f;
    f.setup(&fields, shows.c_str());
    ASSERT_EQ(f.load("x.KX40ALL"), 0u);
    ASSERT_EQ(f.setInfoString("Info/Comment", nullptr, 0, "new comment", 0), 0u);
    EXPECT_TRUE(f.isModified());
    ASSERT_EQ(f.flushToFile(nullptr), 0u);
    EXPECT_FALSE(f.isModified());
    EXPECT_FALSE(fs::exists(shows / "x.KX40ALL.tmp"));
    EXPECT_EQ(fs::status(shows / "x.KX40ALL").permissions() & fs::perms::owner_write, fs::perms::none);

    ProjectFile again;
    again.setup(&fields, shows.c_str());
    ASSERT_EQ(again.load("x.KX40ALL"), 0u);
    EXPECT_EQ(infoText(again, "Info/Comment"), "new comment");
    fs::remove_all(working / "Snapshot");
    ASSERT_EQ(again.loadAll("x.KX40ALL", nullptr, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(slurp(working / "Snapshot/00AA.dms"), std::string(3000, 's'));
    fs::permissions(shows / "x.KX40ALL", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ShowFile, LoadThroughThePreloadFolder)
{
    ASSERT_EQ(save("x.KX40ALL", "c"), 0u);
    fs::remove_all(working / "Snapshot");
    spit(working / "Backup/SetupParam/stray", "stray");
    ProjectFileForNimbus f;
    f.setup(&fields, shows.c_str());
    ASSERT_EQ(f.loadToPreload("x.KX40ALL", nullptr, nullptr, nullptr, 0), 0u);
    FileItemList preloaded;
    ASSERT_EQ(ProjectFileForNimbus::listSnapshotFiles(preloaded, true), 0u);
    ASSERT_EQ(preloaded.size(), 1u);
    EXPECT_EQ(preloaded[0].second, "00AA.dms");
    EXPECT_FALSE(fs::exists(working / "Snapshot/00AA.dms"));  // nothing moved yet
    // A commit that cannot move everything changes nothing and keeps what was preloaded.
    spit(working / "Snapshot/keep.dms", "keep");
    const auto before = snapshotOf(working);
    {
        FILECACHE::FileAccessor held;
        ASSERT_EQ(held.open((working / "Backup/SetupParam/stray").c_str(), FILECACHE::FileAccessor::kReadOnly), 0u);
        EXPECT_EQ(ProjectFileForNimbus::commitPreload(nullptr), 0x80000000u);
    }
    EXPECT_EQ(snapshotOf(working), before);
    ASSERT_EQ(ProjectFileForNimbus::commitPreload(nullptr), 0u);
    EXPECT_EQ(slurp(working / "Snapshot/00AA.dms"), std::string(3000, 's'));
    EXPECT_FALSE(fs::exists(working / "Backup/SetupParam/stray"));
    EXPECT_FALSE(fs::exists(working / "__preload"));
}

// The road device control takes: a save without a selector, a working
// folder emptied as a new process finds it, then the preload and its
// commit. Every scene file and library entry comes back with its own data.
TEST_F(ShowFile, ScenesAndLibraryEntriesComeBackIntoAnEmptiedWorkingFolder)
{
    fs::remove_all(working / "Snapshot/sub");
    const std::map<std::string, std::string> files = {
        {"Snapshot/00AA.dms", std::string(3000, 's')},
        {"Snapshot/0138.dms", std::string(2000, 'b')},
        {"Snapshot/InitialSceneData.dms", "initial"},
        {"Backup/SceneListParam/SceneList.bak", "list of 2"},
        {"Backup/PresetListParam/PresetList.bak", "libraries"},
        {"Preset/EQInput/eq.pst", "eq"},
        {"Preset/EQInput/eq2.pst", "second eq"},
        {"Preset/Dynamics/dyn.pst", "dynamics"},
    };
    for (const auto& [path, bytes] : files)
        spit(working / path, bytes);
    {
        ProjectFileForNimbus f;
        ASSERT_EQ(f.setup(&fields, shows.c_str()), 0u);
        ASSERT_EQ(f.save("s.KX40ALL", "", "", nullptr, nullptr, nullptr, 0, 0, nullptr), 0u);
    }
    fs::remove_all(working);
    fs::create_directories(working);
    ProjectFileForNimbus f;
    ASSERT_EQ(f.setup(&fields, shows.c_str()), 0u);
    ASSERT_EQ(f.loadToPreload("s.KX40ALL", nullptr, nullptr, nullptr, 0), 0u);
    ASSERT_EQ(ProjectFileForNimbus::commitPreload(nullptr), 0u);
    std::map<std::string, std::string> back;
    for (const auto& e : fs::recursive_directory_iterator(working))
        if (e.is_regular_file())
            back[fs::relative(e.path(), working).generic_string()] = slurp(e.path());
    std::map<std::string, std::string> expected = files;
    expected["Backup/CurrentParam/current.bin"] = "current";
    EXPECT_EQ(back, expected);
}

// Item files are decoded and written a piece at a time: files of no size,
// of one byte, around a piece's size and of several pieces (of bytes that
// hardly compress) come back byte for byte.
TEST_F(ShowFile, ItemFilesOfEverySizeComeBackWhole)
{
    fs::remove_all(working / "Snapshot");
    uint32_t noise = 12345;
    auto bytes = [&](size_t count) {
        std::string text(count, '\0');
        for (char& c : text) {
            noise = noise * 1103515245u + 12345u;
            c = char(noise >> 23);
        }
        return text;
    };
    std::map<std::string, std::string> files;
    for (const size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(300001)})
        files["Snapshot/s" + std::to_string(size) + ".dms"] = bytes(size);
    for (const auto& [path, text] : files)
        spit(working / path, text);
    ASSERT_EQ(save("big.KX40ALL", ""), 0u);
    fs::remove_all(working / "Snapshot");
    ProjectFile f;
    ASSERT_EQ(f.setup(&fields, shows.c_str()), 0u);
    ASSERT_EQ(f.loadAll("big.KX40ALL", nullptr, nullptr, nullptr, 0), 0u);
    for (const auto& [path, text] : files) {
        ASSERT_TRUE(fs::exists(working / path)) << path;
        EXPECT_TRUE(slurp(working / path) == text) << path;
    }
}

namespace {

// Progress as the observer sees it: the block counts of the extraction and
// the last text.
struct Progress : Errors {
    FILECACHE::Result onMBDFProgressChanged(int, uint32_t current, uint32_t, const char*, const char* text,
                                            bool) override
    {
        last = text ? text : "";
        if (last == "Extracting files...")
            counts.push_back(current);
        return 0;
    }
    std::vector<uint32_t> counts;
    std::string last;
};

// Many scene and library files that deflate well, each its own text.
std::map<std::string, std::string> manyItemFiles()
{
    std::map<std::string, std::string> files;
    for (int n = 0; n < 60; ++n) {
        std::string text;
        for (int line = 0; line < 200 + 37 * n; ++line)
            text += "scene " + std::to_string(n) + " line " + std::to_string(line) + "\n";
        files["Snapshot/s" + std::to_string(n) + ".dms"] = text;
    }
    for (int n = 0; n < 12; ++n)
        files["Preset/EQInput/e" + std::to_string(n) + ".pst"] = std::string(size_t(n) * 1000, char('a' + n));
    return files;
}

} // namespace

// The item files are written by several workers at once: every one comes
// back byte for byte, and the observer still sees the blocks in the file's
// order, then the end.
TEST_F(ShowFile, ManyItemFilesComeBackAsStoredInTheFilesOrder)
{
    fs::remove_all(working / "Snapshot");
    fs::remove_all(working / "Preset");
    const auto files = manyItemFiles();
    for (const auto& [path, text] : files)
        spit(working / path, text);
    const auto saved = snapshotOf(working);
    ASSERT_EQ(save("many.KX40ALL", ""), 0u);
    fs::remove_all(working / "Snapshot");
    fs::remove_all(working / "Preset");
    spit(working / "Snapshot/old.dms", "old");
    ProjectFile f;
    ASSERT_EQ(f.setup(&fields, shows.c_str()), 0u);
    Progress progress;
    ASSERT_EQ(f.loadAll("many.KX40ALL", nullptr, &progress, nullptr, 0), 0u) << lastLoadProblem();
    EXPECT_TRUE(snapshotOf(working) == saved);
    EXPECT_FALSE(fs::exists(working / "Snapshot/old.dms"));
    EXPECT_FALSE(fs::exists(working / "__loading"));
    ASSERT_EQ(progress.counts.size(), saved.size());
    EXPECT_TRUE(std::adjacent_find(progress.counts.begin(), progress.counts.end(), std::greater_equal<>()) ==
                progress.counts.end());
    EXPECT_EQ(progress.last, "Finshed.");
    EXPECT_TRUE(progress.seen.empty());
}

// Where the block of a scene file stands in a container: its number.
size_t blockNumberOf(const fs::path& show, const std::string& name)
{
    FILECACHE::MBDF read;
    EXPECT_EQ(read.readFile(show.c_str(), false, nullptr, nullptr, 0), 0u);
    size_t n = 0;
    for (auto it = read.begin(); it != read.end(); ++it, ++n)
        if (fctest::isFile(read.getBlock(it), "Snapshot", name))
            return n;
    return SIZE_MAX;
}

// Damaged scenes among many (two that do not decode, one too large),
// whichever worker meets them, are left out of
// the load (the show file check names them) and nothing of them is written;
// every other file comes back whole and no staged file stays.
TEST_F(ShowFile, DamagedScenesAmongManyAreLeftOutOfTheLoad)
{
    fs::remove_all(working / "Snapshot");
    fs::remove_all(working / "Preset");
    const auto files = manyItemFiles();
    for (const auto& [path, text] : files)
        spit(working / path, text);
    // One more scene larger than any scene file holds.
    spit(working / "Snapshot/huge.dms", std::string(kLargestItemFile + 1, 'z'));
    ASSERT_EQ(save("damaged.KX40ALL", ""), 0u);
    const fs::path show = shows / "damaged.KX40ALL";
    for (const char* name : {"s41.dms", "s12.dms"})
        ASSERT_TRUE(fctest::patchBlock(show.string(), "Snapshot", name, 36 + 20 + 400, "\x5a\xa5\x5a\xa5\x5a"));
    const std::string source = slurp(show);
    for (int round = 0; round < 3; ++round) {
        fs::remove_all(working / "Snapshot");
        fs::remove_all(working / "Preset");
        ProjectFile f;
        ASSERT_EQ(f.setup(&fields, shows.c_str()), 0u);
        EXPECT_EQ(f.loadAll("damaged.KX40ALL", nullptr, nullptr, nullptr, 0), 0u) << lastLoadProblem();
        for (const auto& [path, text] : files) {
            SCOPED_TRACE(path);
            if (path == "Snapshot/s41.dms" || path == "Snapshot/s12.dms")
                EXPECT_FALSE(fs::exists(working / path));
            else
                EXPECT_EQ(slurp(working / path), text);
        }
        EXPECT_FALSE(fs::exists(working / "Snapshot/huge.dms"));
        EXPECT_FALSE(fs::exists(working / "__loading"));
        EXPECT_EQ(slurp(show), source);
    }
}
