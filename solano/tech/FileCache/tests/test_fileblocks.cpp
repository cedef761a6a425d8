// "#FILE" blocks: byte layout with and without a key, folders, compressed
// contents, piecewise reading, and the refusal of damaged streams and of
// stored paths that would leave the destination.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "BinaryField.h"
#include "FileAccessor.h"
#include "MBDF.h"
#include "MBDFFileBlock.h"
#include "TestSupport.h"

using namespace FILECACHE;
using namespace fctest;

namespace {

const uint8_t kId[16] = {};

Bytes fileInfo(const std::string& path, uint8_t key, uint32_t flags)
{
    Bytes info = {uint8_t(path.size() >> 8), uint8_t(path.size()), 0, key,
                  uint8_t(flags >> 24),      uint8_t(flags >> 16),  uint8_t(flags >> 8), uint8_t(flags)};
    for (char c : path)
        info.push_back(uint8_t(c ^ key));
    return info;
}

// A container file holding the given raw blocks.
void writeContainer(const std::string& path, const std::vector<Bytes>& blocks)
{
    Bytes file = topBlock("Archive");
    for (const Bytes& b : blocks)
        append(file, b);
    append(file, endBlock());
    writeAll(path, file);
}

// Extracts the first data block of a container file.
Result extractFirst(const std::string& containerPath, const std::string& destination, uint64_t limit = kDefaultExtractLimit)
{
    MBDF c;
    if (c.readFile(containerPath.c_str(), false, nullptr, nullptr, 0) != kOk)
        return kFailed;
    auto* block = dynamic_cast<MBDFFileBlock*>(c.getBlock(c.begin()));
    if (block == nullptr)
        return kFailed;
    FileAccessor file;
    if (c.seekToBlock(&file, c.begin()) != kOk)
        return kFailed;
    return block->extractFromStream(destination.c_str(), file, 1024, limit);
}

Bytes deflated(const Bytes& plain)
{
    TempDir dir;
    writeAll(dir / "p", plain);
    MBDFFileBlock block;
    block.addFile(nullptr, false, dir.path().c_str(), "p", true, 6, 0);
    return Bytes(block.getData(), block.getData() + block.getDataLength());
}

}  // namespace

TEST(FileBlocks, StoredBlockIsByteExactWithAndWithoutKey)
{
    const struct {
        uint8_t key;
        Bytes info;
        Bytes data;
    } cases[] = {
        {0x00, {0, 5, 0, 0, 0, 0, 0, 0, 'a', '.', 't', 'x', 't', 0, 0, 0}, {'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
        {0x5A, {0, 5, 0, 0x5A, 0, 0, 0, 0, 0x3B, 0x74, 0x2E, 0x22, 0x2E, 0, 0, 0}, {0x32, 0x3F, 0x36, 0x36, 0x35, 0, 0, 0}},
    };
    TempDir dir;
    writeAll(dir / "a.txt", text("hello"));
    for (const auto& c : cases) {
        MBDF container;
        container.initialize("ProjectFile", "Halden", 0x5203010A, kId, 16);
        MBDFFileBlock block;
        ASSERT_EQ(block.addFile("Snapshot", false, dir.path().c_str(), "a.txt", true, 0, c.key), kOk);
        ASSERT_EQ(container.insertBlock(-1, block), kOk);
        ASSERT_EQ(container.writeFile((dir / "c").c_str(), nullptr, nullptr), kOk);
        const Bytes file = readAll(dir / "c");
        ASSERT_EQ(file.size(), 72u + 60u + 36u);
        Bytes expected = text("#FILE");
        expected.resize(12, 0);
        append(expected, text("Snapshot"));
        expected.resize(24, 0);
        append(expected, {0, 0, 0, 13, 0, 0, 0, 5, 0, 0, 0, 0});
        append(expected, c.info);
        append(expected, c.data);
        EXPECT_EQ(Bytes(file.begin() + 72, file.begin() + 132), expected) << int(c.key);

        MBDF back;
        ASSERT_EQ(back.readFile((dir / "c").c_str(), true, nullptr, nullptr, 0), kOk);
        auto* read = dynamic_cast<MBDFFileBlock*>(back.getBlock(back.begin()));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getPath(), "a.txt");
        EXPECT_EQ(read->getKey(), c.key);
        TempDir out;
        ASSERT_EQ(read->exportFile(out.path().c_str(), nullptr), kOk);
        EXPECT_EQ(readAll(out / "a.txt"), text("hello"));
    }
}

TEST(FileBlocks, FoldersAndEmptyFiles)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    writeAll(dir / "empty", {});
    MBDFFileBlock folder;
    ASSERT_EQ(folder.addFile(nullptr, true, dir.path().c_str(), "sub", true, 6, 0), kOk);
    EXPECT_EQ(folder.getFlags(), 0x84u);
    EXPECT_EQ(folder.getInfoLength(), 3u + 8u);
    EXPECT_EQ(folder.getDataLength(), 0u);
    MBDFFileBlock refused;
    EXPECT_EQ(refused.addFile(nullptr, true, dir.path().c_str(), "empty", true, 6, 0), kIoError);
    EXPECT_EQ(refused.addFile(nullptr, false, dir.path().c_str(), "missing", true, 6, 0), kIoError);
    EXPECT_EQ(refused.addFile(nullptr, false, dir.path().c_str(), "empty", true, 11, 0), kBadArgument);
    EXPECT_FALSE(refused.isValid());

    MBDF c;
    c.initialize("Archive", "Halden", 1, kId, 16);
    MBDFFileBlock empty;
    ASSERT_EQ(empty.addFile(nullptr, false, dir.path().c_str(), "empty", false, 6, 0), kOk);
    c.insertBlock(-1, empty);
    c.insertBlock(0, folder);
    ASSERT_EQ(c.writeFile((dir / "c").c_str(), nullptr, nullptr), kOk);
    TempDir out;
    MBDF back;
    ASSERT_EQ(back.readFile((dir / "c").c_str(), false, nullptr, nullptr, 0), kOk);
    for (auto it = back.begin(); it != back.end(); ++it) {
        FileAccessor file;
        ASSERT_EQ(back.seekToBlock(&file, it), kOk);
        ASSERT_EQ(static_cast<MBDFFileBlock*>(back.getBlock(it))->extractFromStream(out.path().c_str(), file, 1024), kOk);
    }
    EXPECT_TRUE(std::filesystem::is_directory(out / "sub"));
    EXPECT_EQ(readAll(out / "empty").size(), 0u);
    EXPECT_EQ(back.getBlock(back.at(1))->getDataLength(), 0u);
}

TEST(FileBlocks, CompressedContentsStoreTheCompressedSize)
{
    TempDir dir;
    Bytes plain;
    for (int i = 0; i < 5000; ++i)
        plain.push_back(uint8_t("mixport "[i % 8]));
    writeAll(dir / "big.txt", plain);
    MBDF c;
    c.initialize("Archive", "Halden", 1, kId, 16);
    MBDFFileBlock streamed;
    ASSERT_EQ(streamed.addFile(nullptr, false, dir.path().c_str(), "big.txt", false, 6, 0x33), kOk);
    EXPECT_EQ(streamed.getDataLength(), 5000u);  // the source size until written
    c.insertBlock(-1, streamed);
    ASSERT_EQ(c.writeFile((dir / "c").c_str(), nullptr, nullptr), kOk);
    const uint32_t stored = c.getBlock(c.begin())->getDataLength();
    EXPECT_LT(stored, 200u);
    EXPECT_EQ(readAll(dir / "c").size(), 72 + 36 + 16 + roundUpTo4(stored) + 36);

    MBDF back;
    ASSERT_EQ(back.readFile((dir / "c").c_str(), true, nullptr, nullptr, 0), kOk);
    auto* block = static_cast<MBDFFileBlock*>(back.getBlock(back.begin()));
    EXPECT_TRUE(block->isCompressed());
    EXPECT_EQ(block->getDataLength(), stored);
    TempDir out;
    ASSERT_EQ(block->exportFile(out.path().c_str(), "copy.txt"), kOk);
    EXPECT_EQ(readAll(out / "copy.txt"), plain);
    ASSERT_EQ(extractFirst(dir / "c", out.path()), kOk);
    EXPECT_EQ(readAll(out / "big.txt"), plain);
}

// Every level above 0 stores one zlib stream and says so in flag 0x08; level
// 0 stores the bytes as they are, for file and firmware blocks, held in
// memory or streamed while the container is written. A folder never is.
TEST(FileBlocks, CompressedFlagFollowsTheLevel)
{
    TempDir dir;
    Bytes plain;
    for (int i = 0; i < 2000; ++i)
        plain.push_back(uint8_t("console "[i % 8]));
    writeAll(dir / "f", plain);
    std::filesystem::create_directory(dir / "d");
    const FirmwareInfo info{"DSP", "V1"};
    for (int level = 0; level <= MBDFFileBlock::kMaxLevel; ++level) {
        for (const bool firmware : {false, true}) {
            for (const bool inMemory : {false, true}) {
                std::unique_ptr<MBDFFileBlock> block;
                if (firmware)
                    block = std::make_unique<MBDFFirmwareBlock>();
                else
                    block = std::make_unique<MBDFFileBlock>();
                const std::string what = std::to_string(level) + (firmware ? " firmware" : " file") +
                                         (inMemory ? " in memory" : " streamed");
                ASSERT_EQ(block->addFile(nullptr, false, dir.path().c_str(), "f", inMemory, level, 0x5A,
                                         firmware ? &info : nullptr),
                          kOk)
                    << what;
                EXPECT_EQ(block->getFlags() & MBDFFileBlock::kCompressed, level > 0 ? 0x08u : 0u) << what;
                MBDF c;
                c.initialize("Archive", "Halden", 1, kId, 16);
                if (firmware)
                    c.insertBlock(-1, static_cast<const MBDFFirmwareBlock&>(*block));
                else
                    c.insertBlock(-1, *block);
                ASSERT_EQ(c.writeFile((dir / "c").c_str(), nullptr, nullptr), kOk) << what;
                MBDF back;
                ASSERT_EQ(back.readFile((dir / "c").c_str(), true, nullptr, nullptr, 0), kOk) << what;
                auto* read = dynamic_cast<MBDFFileBlock*>(back.getBlock(back.begin()));
                ASSERT_NE(read, nullptr) << what;
                EXPECT_EQ(read->isCompressed(), level > 0) << what;
                const uint8_t* stored = read->getData();
                ASSERT_NE(stored, nullptr) << what;
                if (level == 0) {
                    EXPECT_EQ(read->getDataLength(), plain.size()) << what;
                    EXPECT_EQ(stored[0], uint8_t('c' ^ 0x5A)) << what;
                } else {
                    EXPECT_LT(read->getDataLength(), plain.size()) << what;
                    EXPECT_EQ(stored[0], 0x78) << what;  // a zlib stream's first byte
                }
                TempDir out;
                ASSERT_EQ(read->exportFile(out.path().c_str(), "copy"), kOk) << what;
                EXPECT_EQ(readAll(out / "copy"), plain) << what;
            }
        }
        MBDFFileBlock folder;
        ASSERT_EQ(folder.addFile(nullptr, true, dir.path().c_str(), "d", true, level, 0), kOk);
        EXPECT_EQ(folder.getFlags(), 0x84u) << level;
    }
}

TEST(FileBlocks, PiecewiseReadingGivesThePlainBytes)
{
    TempDir dir;
    Bytes plain(3000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i * 7);
    writeAll(dir / "f", plain);
    for (int level : {0, 6}) {
        MBDF c;
        c.initialize("Archive", "Halden", 1, kId, 16);
        MBDFFileBlock add;
        ASSERT_EQ(add.addFile(nullptr, false, dir.path().c_str(), "f", false, level, 0x5A), kOk);
        c.insertBlock(-1, add);
        c.insertBlock(-1, add);
        ASSERT_EQ(c.writeFile((dir / "c").c_str(), nullptr, nullptr), kOk);

        MBDF back;
        ASSERT_EQ(back.readFile((dir / "c").c_str(), false, nullptr, nullptr, 0), kOk);
        auto* block = static_cast<MBDFFileBlock*>(back.getBlock(back.begin()));
        FileAccessor file;
        ASSERT_EQ(back.seekToBlock(&file, back.begin()), kOk);
        MBDFFileBlock::StreamSlot state;
        ASSERT_EQ(block->openStream(state, file), kOk);
        EXPECT_EQ(block->openStream(state, file), kBadArgument);
        Bytes got;
        std::vector<uint32_t> counts;
        uint8_t buffer[1024];
        uint32_t n = 0;
        do {
            ASSERT_EQ(block->readStream(buffer, &n, sizeof buffer, file, state.get()), kOk);
            counts.push_back(n);
            got.insert(got.end(), buffer, buffer + n);
        } while (n != 0);
        EXPECT_EQ(got, plain) << level;
        if (level == 0)
            EXPECT_EQ(counts, (std::vector<uint32_t>{1024, 1024, 952, 0}));
        ASSERT_EQ(block->closeStream(state, file), kOk);
        EXPECT_FALSE(state);
        // Closing leaves the accessor at the next block.
        EXPECT_EQ(file.tell(), back.getBlockOffset(back.at(1)));
    }
}

TEST(FileBlocks, DamagedStreamsAreRefusedAndLeaveNoFile)
{
    const Bytes plain = text("a small text that deflates into one stream, repeated repeated repeated");
    const Bytes good = deflated(plain);
    Bytes cut(good.begin(), good.end() - 6);
    Bytes trailing = good;
    append(trailing, text("junk"));
    Bytes badSum = good;
    badSum.back() ^= 0xFF;
    Bytes garbage = text("this is not a zlib stream at all");
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {{"cut", cut}, {"trailing bytes", trailing}, {"bad checksum", badSum}, {"garbage", garbage}};
    TempDir dir;
    for (const auto& c : cases) {
        writeContainer(dir / "c", {rawBlock("#FILE", fileInfo("x.txt", 0, MBDFFileBlock::kCompressed), c.data)});
        TempDir out;
        EXPECT_EQ(extractFirst(dir / "c", out.path()), kCorrupt) << c.name;
        EXPECT_TRUE(out.names().empty()) << c.name;

        MBDF loaded;
        ASSERT_EQ(loaded.readFile((dir / "c").c_str(), true, nullptr, nullptr, 0), kOk);
        auto* block = static_cast<MBDFFileBlock*>(loaded.getBlock(loaded.begin()));
        EXPECT_EQ(block->exportFile(out.path().c_str(), nullptr), kCorrupt) << c.name;
        EXPECT_TRUE(out.names().empty()) << c.name;

        FileAccessor file;
        ASSERT_EQ(loaded.seekToBlock(&file, loaded.begin()), kOk);
        MBDFFileBlock::StreamSlot state;
        ASSERT_EQ(block->openStream(state, file), kOk);
        Result r = kOk;
        uint8_t buffer[16];
        uint32_t n = 1;
        while (r == kOk && n != 0)
            r = block->readStream(buffer, &n, sizeof buffer, file, state.get());
        EXPECT_EQ(r, kCorrupt) << c.name;
        block->closeStream(state, file);
    }
    // A stream that inflates beyond the allowed size stops there.
    writeContainer(dir / "c", {rawBlock("#FILE", fileInfo("x.txt", 0, MBDFFileBlock::kCompressed), good)});
    TempDir out;
    EXPECT_EQ(extractFirst(dir / "c", out.path(), plain.size() - 1), kCorrupt);
    EXPECT_TRUE(out.names().empty());
    EXPECT_EQ(extractFirst(dir / "c", out.path(), plain.size()), kOk);
}

TEST(FileBlocks, StoredPathsNeverLeaveTheDestination)
{
    TempDir root;
    std::filesystem::create_directory(root / "dest");
    std::filesystem::create_directory(root / "outside");
    std::filesystem::create_directory_symlink(root / "outside", root / "dest/link");
    const char* paths[] = {"../escaped", "/tmp/absolute", "a\\..\\b", "sub/../../escaped", "link/escaped", "..", ""};
    for (const char* path : paths) {
        writeContainer(root / "c", {rawBlock("#FILE", fileInfo(path, 0x21, 0), text("evil"))});
        EXPECT_EQ(extractFirst(root / "c", root / "dest"), kBadArgument) << path;
    }
    EXPECT_FALSE(fileExists((root / "escaped").c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(root / "outside"));
    EXPECT_FALSE(fileExists("/tmp/absolute"));

    // A path with a zero byte in it is refused too.
    writeContainer(root / "c", {rawBlock("#FILE", fileInfo(std::string("ok\0/../x", 8), 0, 0), text("evil"))});
    EXPECT_EQ(extractFirst(root / "c", root / "dest"), kBadArgument);
    // A sound nested path is placed, its folder made on the way.
    writeContainer(root / "c", {rawBlock("#FILE", fileInfo("deep/er/ok.txt", 0, 0), text("fine"))});
    EXPECT_EQ(extractFirst(root / "c", root / "dest"), kOk);
    EXPECT_EQ(readAll(root / "dest/deep/er/ok.txt"), text("fine"));
}

TEST(FileBlocks, ReadOnlyTargetIsNeverReplaced)
{
    TempDir dir;
    writeAll(dir / "f", text("new contents"));
    MBDFFileBlock block;
    ASSERT_EQ(block.addFile(nullptr, false, dir.path().c_str(), "f", true, 0, 0), kOk);
    TempDir out;
    writeAll(out / "f", text("user's file"));
    setAttributes((out / "f").c_str(), true, false, false);
    EXPECT_EQ(block.exportFile(out.path().c_str(), nullptr), kNoMemory);
    EXPECT_EQ(readAll(out / "f"), text("user's file"));
    EXPECT_EQ(block.setData("x", 1), kFailed);
}
