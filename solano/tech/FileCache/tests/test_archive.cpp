// Archives: a folder tree packed and unpacked, item listing, foreign
// archives, piecewise item reading, firmware archives, crafted paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ArchiveFile.h"
#include "TestSupport.h"

using namespace FILECACHE;
using namespace fctest;
namespace fs = std::filesystem;

namespace {

// Every entry below root: relative path -> (is folder, read-only, bytes).
struct Entry {
    bool folder;
    bool readOnly;
    Bytes bytes;
    bool operator==(const Entry&) const = default;
};

std::map<std::string, Entry> snapshot(const std::string& root)
{
    std::map<std::string, Entry> out;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        const bool folder = e.is_directory();
        const bool readOnly = (e.status().permissions() & fs::perms::owner_write) == fs::perms::none;
        out[fs::relative(e.path(), root).string()] = {folder, readOnly, folder ? Bytes() : readAll(e.path())};
    }
    return out;
}

void makeTree(const TempDir& dir)
{
    fs::create_directories(dir / "tree/a/b");
    fs::create_directory(dir / "tree/empty folder");
    Bytes big(3000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i % 251);
    writeAll(dir / "tree/a/b/big.bin", big);
    writeAll(dir / "tree/a/empty.txt", {});
    writeAll(dir / "tree/readonly.txt", text("keep me"));
    writeAll(dir / "tree/a/caf\xC3\xA9.txt", text("utf-8 name"));
    setAttributes((dir / "tree/readonly.txt").c_str(), true, false, false);
}

Bytes fileInfo(const std::string& path, uint32_t flags)
{
    Bytes info = {uint8_t(path.size() >> 8), uint8_t(path.size()), 0, 0, 0, 0, 0, uint8_t(flags)};
    append(info, text(path));
    return info;
}

}  // namespace

TEST(Archive, TreeComesBackIdenticalAtLevelsZeroAndSix)
{
    TempDir dir;
    makeTree(dir);
    const auto original = snapshot(dir / "tree");
    for (int level : {0, 6}) {
        ArchiveFile archive;
        archive.setRootDirectory((dir / "tree").c_str());
        ASSERT_EQ(archive.addItem("."), kOk);
        EXPECT_EQ(archive.findItem("."), archive.itemsEnd());
        ASSERT_EQ(archive.save(dir.path().c_str(), "pack.arc", "Halden", 0x5203010A, level, kFileBlockKey, nullptr,
                               nullptr),
                  kOk);
        EXPECT_TRUE(ArchiveFile::isValidFile(dir.path().c_str(), "pack.arc"));

        ArchiveFile reader;
        reader.setRootDirectory("tree");
        ASSERT_EQ(reader.open(dir.path().c_str(), "pack.arc", "Halden", 0x5203010A), kOk);
        EXPECT_EQ(std::distance(reader.itemsBegin(), reader.itemsEnd()), long(original.size()));
        const std::string out = dir / ("out" + std::to_string(level));
        RecordingObserver log;
        ASSERT_EQ(reader.extract(out.c_str(), nullptr, &log), kOk);
        EXPECT_EQ(snapshot(out), original) << level;
        const auto n = uint32_t(original.size());
        ASSERT_EQ(log.calls.size(), n + 1);
        EXPECT_EQ(log.calls[0].message, "Extracting files...");
        EXPECT_EQ(log.calls.back(), (ProgressCall{1, n, n, "Finshed.", true}));
    }
}

TEST(Archive, ItemsAreListedOnceFoldersBeforeTheirContents)
{
    TempDir dir;
    makeTree(dir);
    ArchiveFile archive;
    archive.setRootDirectory((dir / "tree").c_str());
    ASSERT_EQ(archive.addItem("a/empty.txt"), kOk);
    ASSERT_EQ(archive.addItem("a"), kOk);
    ASSERT_EQ(archive.addItem("a/empty.txt"), kOk);
    EXPECT_EQ(archive.addItem(""), kFailed);
    EXPECT_EQ(archive.addItem(".."), kOk);
    EXPECT_EQ(archive.addItem("missing"), kFailed);
    std::vector<std::string> paths;
    for (auto it = archive.itemsBegin(); it != archive.itemsEnd(); ++it)
        paths.push_back(it->path);
    EXPECT_EQ(paths, (std::vector<std::string>{"a/empty.txt", "a", "a/b", "a/b/big.bin", "a/caf\xC3\xA9.txt"}));
}

TEST(Archive, ForeignOrOlderArchivesAreRefused)
{
    TempDir dir;
    makeTree(dir);
    ArchiveFile archive;
    archive.setRootDirectory((dir / "tree").c_str());
    archive.addItem("readonly.txt");
    ASSERT_EQ(archive.save(dir.path().c_str(), "x", "Other", 5, 6, 0, nullptr, nullptr), kOk);
    ArchiveFile reader;
    EXPECT_EQ(reader.open(dir.path().c_str(), "x", "Halden", 0), kFailed);
    EXPECT_EQ(reader.itemsBegin(), reader.itemsEnd());
    EXPECT_EQ(reader.extract((dir / "o").c_str(), nullptr, nullptr), kFailed);
    EXPECT_EQ(reader.open(dir.path().c_str(), "x", "Other", 6), kFailed);
    EXPECT_EQ(reader.open(dir.path().c_str(), "x", "Other", 5), kOk);
    EXPECT_EQ(reader.open(dir.path().c_str(), "x", nullptr, 0xFFFFFFFF), kOk);
    EXPECT_EQ(reader.getProductName(), "Other");

    // A scene file is a container but no archive.
    MBDF scene;
    const uint8_t id[16] = {};
    scene.initialize("Scene", "Other", 5, id, 16);
    scene.writeFile((dir / "s").c_str(), nullptr, nullptr);
    EXPECT_EQ(reader.open(dir.path().c_str(), "s", nullptr, 0), kFailed);
}

TEST(Archive, OneItemByPathWholeOrPiecewise)
{
    TempDir dir;
    makeTree(dir);
    ArchiveFile archive;
    archive.setRootDirectory((dir / "tree").c_str());
    archive.addItem(".");
    ASSERT_EQ(archive.save(dir.path().c_str(), "x", "Halden", 1, 6, 0, nullptr, nullptr), kOk);
    ArchiveFile reader;
    ASSERT_EQ(reader.open(dir.path().c_str(), "x", nullptr, 0), kOk);
    EXPECT_EQ(reader.extractItem((dir / "one").c_str(), "nope", nullptr, 1024), kNotFound);
    ASSERT_EQ(reader.extractItem((dir / "one").c_str(), "a/b/big.bin", nullptr, 100), kOk);
    EXPECT_EQ(readAll(dir / "one/a/b/big.bin"), readAll(dir / "tree/a/b/big.bin"));

    std::unique_ptr<ArchiveFile::ItemHandle> handle;
    ASSERT_EQ(reader.openItem(handle, "a/b/big.bin"), kOk);
    Bytes got;
    uint8_t buffer[700];
    uint32_t n = 0;
    do {
        ASSERT_EQ(reader.readItem(buffer, &n, sizeof buffer, handle.get()), kOk);
        got.insert(got.end(), buffer, buffer + n);
    } while (n != 0);
    EXPECT_EQ(got, readAll(dir / "tree/a/b/big.bin"));
    ASSERT_EQ(reader.closeItem(handle), kOk);
    EXPECT_EQ(reader.readItem(buffer, &n, sizeof buffer, handle.get()), kBadArgument);
    EXPECT_EQ(reader.openItem(handle, "nope"), kNotFound);
}

TEST(Archive, FirmwareArchivesListOnlyFirmwareFiles)
{
    TempDir dir;
    fs::create_directories(dir / "fw/images");
    writeAll(dir / "fw/images/dsp.bin", text("dsp image"));
    FirmwareArchiveFile archive;
    archive.setRootDirectory((dir / "fw").c_str());
    ASSERT_EQ(archive.addItem("images"), kOk);
    const FirmwareItemRecord record{"DSP", "V1.02"};
    ASSERT_EQ(archive.addItem("images/dsp.bin", &record), kOk);  // already listed: the record is not taken
    archive.setRootDirectory((dir / "fw").c_str());
    ASSERT_EQ(archive.addItem("images/dsp.bin", &record), kOk);
    ASSERT_EQ(archive.save(dir.path().c_str(), "f", "Halden", 1, 6, 0x11, nullptr, nullptr), kOk);

    FirmwareArchiveFile reader;
    ASSERT_EQ(reader.open(dir.path().c_str(), "f", "Halden", 1), kOk);
    ASSERT_EQ(std::distance(reader.itemsBegin(), reader.itemsEnd()), 1);
    EXPECT_EQ(reader.itemsBegin()->path, "images/dsp.bin");
    ASSERT_TRUE(reader.itemsBegin()->extension);
    EXPECT_EQ(reader.itemsBegin()->extension->updateTarget, "DSP");
    EXPECT_EQ(reader.itemsBegin()->extension->version, "V1.02");
    ASSERT_EQ(reader.extract((dir / "out").c_str(), nullptr, nullptr), kOk);
    EXPECT_EQ(readAll(dir / "out/images/dsp.bin"), text("dsp image"));
}

// Firmware texts come back whole whatever key the archive was saved with,
// also when a text holds the key's own byte.
TEST(Archive, FirmwareTextsSurviveEveryKey)
{
    TempDir dir;
    fs::create_directories(dir / "fw");
    writeAll(dir / "fw/dsp.bin", text("dsp image"));
    const FirmwareItemRecord record{"DSP.main", "V1.02"};
    for (const int key : {0x00, 0x11, int('.'), int('V'), int('2')}) {
        FirmwareArchiveFile archive;
        archive.setRootDirectory((dir / "fw").c_str());
        ASSERT_EQ(archive.addItem("dsp.bin", &record), kOk);
        ASSERT_EQ(archive.save(dir.path().c_str(), "f", "Halden", 1, 6, uint8_t(key), nullptr, nullptr), kOk);
        FirmwareArchiveFile reader;
        ASSERT_EQ(reader.open(dir.path().c_str(), "f", "Halden", 1), kOk);
        ASSERT_EQ(std::distance(reader.itemsBegin(), reader.itemsEnd()), 1);
        ASSERT_TRUE(reader.itemsBegin()->extension);
        EXPECT_EQ(reader.itemsBegin()->extension->updateTarget, "DSP.main") << key;
        EXPECT_EQ(reader.itemsBegin()->extension->version, "V1.02") << key;
        ASSERT_EQ(reader.extract((dir / "out").c_str(), nullptr, nullptr), kOk);
        EXPECT_EQ(readAll(dir / "out/dsp.bin"), text("dsp image")) << key;
    }
}

TEST(Archive, CraftedPathsExtractNothingOutside)
{
    TempDir dir;
    for (const char* evil : {"../evil.txt", "/tmp/filecache-evil.txt"}) {
        Bytes file = topBlock("Archive");
        append(file, rawBlock("#FILE", fileInfo("fine.txt", 0), text("ok")));
        append(file, rawBlock("#FILE", fileInfo(evil, 0), text("evil")));
        append(file, endBlock());
        writeAll(dir / "crafted", file);
        ArchiveFile reader;
        ASSERT_EQ(reader.open(dir.path().c_str(), "crafted", nullptr, 0), kOk);
        RecordingObserver log;
        EXPECT_EQ(reader.extract((dir / "dest").c_str(), nullptr, &log), kFailed) << evil;
        EXPECT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(reader.extractItem((dir / "dest").c_str(), evil, nullptr, 1024), kCorrupt);
    }
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    EXPECT_FALSE(fs::exists("/tmp/filecache-evil.txt"));
    EXPECT_EQ(readAll(dir / "dest/fine.txt"), text("ok"));
}

// A name the file layer cannot give (not UTF-8) ends no listing: every other
// entry is packed, and the archive says that one could not be.
TEST(Archive, UnlistableNameIsReportedAndTheRestPacked)
{
    TempDir dir;
    fs::create_directories(dir / "tree/sub");
    for (int i = 0; i < 30; ++i)
        writeAll(dir / ("tree/sub/f" + std::to_string(i)), text("x"));
    writeAll(dir / "tree/sub/\xff\xfe", text("no UTF-8 name"));
    ArchiveFile archive;
    archive.setRootDirectory((dir / "tree").c_str());
    EXPECT_EQ(archive.addItem("."), kFailed);
    EXPECT_EQ(std::distance(archive.itemsBegin(), archive.itemsEnd()), 31);  // the folder and its 30 files
    EXPECT_EQ(archive.unlistedFolders(), std::vector<std::string>{"sub"});
    EXPECT_EQ(archive.save(dir.path().c_str(), "a.arc", "Halden", 1, 0, 0, nullptr, nullptr), kFailed);
    ArchiveFile back;
    back.setRootDirectory((dir / "tree").c_str());
    ASSERT_EQ(back.open(dir.path().c_str(), "a.arc", nullptr, 0), kOk);
    EXPECT_EQ(std::distance(back.itemsBegin(), back.itemsEnd()), 31);
    archive.setRootDirectory((dir / "tree").c_str());
    EXPECT_TRUE(archive.unlistedFolders().empty());
}
