// The block container: byte layout of written files, reading with limits,
// aborts and unknown blocks, parsing images, the structure check, and the
// replacement of a target only after a complete write.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "FileAccessor.h"
#include "MBDF.h"
#include "TestSupport.h"

using namespace FILECACHE;
using namespace fctest;

namespace {

const uint8_t kId[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                         0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

// The empty scene container, written by hand from the layout.
Bytes emptySceneFile()
{
    Bytes b = text("#ORBALT MBDF");
    append(b, text("Scene"));
    b.resize(24, 0);
    append(b, {0, 0, 0, 0x24, 0, 0, 0, 0, 0, 0, 0, 0});
    append(b, text("Halden"));
    b.resize(36 + 16, 0);
    append(b, {0x52, 0x03, 0x01, 0x0A});
    append(b, Bytes(kId, kId + 16));
    append(b, text("#END"));
    b.resize(108, 0);
    return b;
}

std::unique_ptr<MBDFAbstractBlock> plainBlock(const char* tag, const Bytes& info, const Bytes& data)
{
    auto block = std::make_unique<MBDFAbstractBlock>();
    block->setTag(tag);
    block->setInfo(info.data(), uint32_t(info.size()));
    block->setData(data.data(), uint32_t(data.size()));
    return block;
}

std::unique_ptr<MBDF> sceneContainer(int blocks)
{
    auto c = std::make_unique<MBDF>();
    c->initialize("Scene", "Halden", 0x5203010A, kId, 16);
    for (int i = 0; i < blocks; ++i)
        c->addBlock(plainBlock("PLAIN", Bytes(size_t(i + 1), uint8_t(i)), text("data")));
    return c;
}

}  // namespace

TEST(Container, EmptySceneFileIsByteExactAndReadsBack)
{
    TempDir dir;
    MBDF c;
    ASSERT_EQ(c.initialize("Scene", "Halden", 0x5203010A, kId, 16), kOk);
    RecordingObserver writeLog;
    ASSERT_EQ(c.writeFile((dir / "s.dms").c_str(), nullptr, &writeLog), kOk);
    EXPECT_EQ(readAll(dir / "s.dms"), emptySceneFile());
    EXPECT_EQ(writeLog.calls, (std::vector<ProgressCall>{{1, 0, 2, "Writing top block...", false},
                                                          {1, 1, 2, "Writing end block...", false},
                                                          {1, 2, 2, "Finshed.", true}}));

    MBDF back;
    RecordingObserver readLog;
    ASSERT_EQ(back.readFile((dir / "s.dms").c_str(), true, nullptr, &readLog, 0), kOk);
    EXPECT_TRUE(back.isValid());
    EXPECT_EQ(back.getBlockCount(), 0u);
    EXPECT_TRUE(back.isType("Scene"));
    EXPECT_TRUE(back.isProduct("Halden"));
    EXPECT_EQ(back.getVersion(), 0x5203010Au);
    EXPECT_EQ(std::memcmp(back.getUniqueId(), kId, 16), 0);
    EXPECT_EQ(readLog.calls, (std::vector<ProgressCall>{{0, 0, 108, "Reading top block...", false},
                                                         {0, 72, 108, "Reading data blocks...", false},
                                                         {0, 72, 108, "Reading end block...", false},
                                                         {0, 108, 108, "Finished.", true}}));
}

// A write that does not wait for the disk writes the same bytes and still
// replaces the target whole; a container waits unless told otherwise.
TEST(Container, AWriteWithoutWaitingForTheDiskWritesTheSameFile)
{
    TempDir dir;
    MBDF c;
    ASSERT_EQ(c.initialize("Scene", "Halden", 0x5203010A, kId, 16), kOk);
    EXPECT_TRUE(c.waitsForDisk());
    writeAll(dir / "s.dms", Bytes{1, 2, 3});
    c.setWaitForDisk(false);
    ASSERT_EQ(c.writeFile((dir / "s.dms").c_str(), nullptr, nullptr), kOk);
    EXPECT_EQ(readAll(dir / "s.dms"), emptySceneFile());
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u);  // no temporary file left beside it
}

TEST(Container, PartsArePaddedToFourBytes)
{
    const struct {
        uint32_t infoLength;
        uint64_t blockSize;
    } cases[] = {{0, 36}, {1, 40}, {2, 40}, {3, 40}, {4, 40}, {5, 44}};
    TempDir dir;
    for (const auto& c : cases) {
        auto containerp = sceneContainer(0);
    MBDF& container = *containerp;
        container.addBlock(plainBlock("P", Bytes(c.infoLength, 0x11), {}));
        ASSERT_EQ(container.writeFile((dir / "p").c_str(), nullptr, nullptr), kOk);
        EXPECT_EQ(readAll(dir / "p").size(), 72 + c.blockSize + 36) << c.infoLength;
        MBDF back;
        ASSERT_EQ(back.readFile((dir / "p").c_str(), true, nullptr, nullptr, 0), kOk);
        EXPECT_EQ(back.getBlock(back.begin())->getBlockSize(), c.blockSize);
    }
}

TEST(Container, WritingNBlocksReportsEveryPositionAndReadsTheSameList)
{
    TempDir dir;
    auto cp = sceneContainer(3);
    MBDF& c = *cp;
    RecordingObserver log;
    ASSERT_EQ(c.writeFile((dir / "n").c_str(), nullptr, &log), kOk);
    ASSERT_EQ(log.calls.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(log.calls[i].position, i);
        EXPECT_EQ(log.calls[i].total, 5u);
    }
    EXPECT_EQ(log.calls[2].message, "Writing data blocks...");
    EXPECT_EQ(log.calls[5].message, "Finshed.");

    MBDF back;
    ASSERT_EQ(back.readFile((dir / "n").c_str(), true, nullptr, nullptr, 0), kOk);
    ASSERT_EQ(back.getBlockCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        MBDFAbstractBlock* b = back.getBlock(back.at(i));
        EXPECT_EQ(b->getTag(), "PLAIN");
        EXPECT_EQ(b->getInfoLength(), i + 1);
        EXPECT_EQ(std::memcmp(b->getData(), "data", 4), 0);
        EXPECT_EQ(back.getBlockOffset(back.at(i)), c.getBlockOffset(c.at(i)));
    }
}

// A block that holds its data unpacked in memory still occupies its stored
// size in the file; the offsets of the blocks after it follow the stored size.
class UnpackedInMemoryBlock : public MBDFAbstractBlock {
public:
    uint64_t stored = 0;
    uint64_t getDataSize(bool padded) const override { return padded ? (stored + 3) / 4 * 4 : stored; }
};

TEST(Container, OffsetsFollowTheStoredSizeOfEachBlock)
{
    auto cp = sceneContainer(0);
    MBDF& c = *cp;
    auto unpacked = std::make_unique<UnpackedInMemoryBlock>();
    unpacked->setTag("PACKED");
    const Bytes big(1000, 0x55);
    unpacked->setData(big.data(), uint32_t(big.size()));
    unpacked->stored = 10;
    c.addBlock(std::move(unpacked));
    c.addBlock(plainBlock("AFTER", {}, text("data")));
    EXPECT_EQ(c.getBlockOffset(c.at(0)), 72u);
    EXPECT_EQ(c.getBlockOffset(c.at(1)), 72u + 36 + 12);
}

TEST(Container, UnknownTagIsKeptAndWrittenBackByteForByte)
{
    TempDir dir;
    Bytes file = topBlock("Scene");
    append(file, rawBlock("#SOMETHING NEW\0\0sub", text("info!"), text("payload")));
    append(file, endBlock());
    writeAll(dir / "u", file);
    EXPECT_TRUE(MBDF::isMBDFFile((dir / "u").c_str()));

    MBDF c;
    ASSERT_EQ(c.readFile((dir / "u").c_str(), true, nullptr, nullptr, 0), kOk);
    ASSERT_EQ(c.getBlockCount(), 1u);
    EXPECT_EQ(c.getBlock(c.begin())->getTag(), "#SOMETHING NEW");
    ASSERT_EQ(c.writeFile((dir / "u2").c_str(), nullptr, nullptr), kOk);
    EXPECT_EQ(readAll(dir / "u2"), file);
}

TEST(Container, BlockLimitReadsTheFirstBlocksOnly)
{
    TempDir dir;
    ASSERT_EQ(sceneContainer(5)->writeFile((dir / "f").c_str(), nullptr, nullptr), kOk);
    const auto size = uint32_t(readAll(dir / "f").size());
    MBDF c;
    RecordingObserver log;
    ASSERT_EQ(c.readFile((dir / "f").c_str(), false, nullptr, &log, 2), kOk);
    EXPECT_EQ(c.getBlockCount(), 2u);
    EXPECT_TRUE(c.isTruncated());
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(log.calls.back(), (ProgressCall{0, size, size, "Finished.", true}));
    // Read without data: the data parts wait on disk until asked for.
    EXPECT_FALSE(c.isDataLoaded());
    ASSERT_EQ(c.loadBlockData(c.at(1), nullptr), kOk);
    EXPECT_EQ(std::memcmp(c.getBlock(c.at(1))->getData(), "data", 4), 0);
    EXPECT_EQ(c.releaseBlockData(c.at(1)), kOk);
    EXPECT_EQ(c.getBlock(c.at(1))->getData(), nullptr);
    EXPECT_EQ(c.releaseBlockData(c.end()), kFailed);
}

TEST(Container, AbortBeforeTheCallReportsOnceAndChangesNothing)
{
    TempDir dir;
    ASSERT_EQ(sceneContainer(2)->writeFile((dir / "f").c_str(), nullptr, nullptr), kOk);
    auto cp = sceneContainer(1);
    MBDF& c = *cp;
    AbortFlag abort{1};
    RecordingObserver log;
    EXPECT_EQ(c.readFile((dir / "f").c_str(), true, &abort, &log, 0), kOk);
    EXPECT_EQ(log.calls, (std::vector<ProgressCall>{{0, 0, 0, "Aborted.", true}}));
    EXPECT_EQ(c.getBlockCount(), 1u);
}

TEST(Container, FailedOrAbortedWriteKeepsThePreviousFile)
{
    TempDir dir;
    const std::string path = dir / "keep.dms";
    ASSERT_EQ(sceneContainer(1)->writeFile(path.c_str(), nullptr, nullptr), kOk);
    const Bytes before = readAll(path);

    AbortFlag abort{0};
    RecordingObserver log;
    log.abortAt = &abort;
    log.abortOn = "Writing data blocks...";
    EXPECT_EQ(sceneContainer(4)->writeFile(path.c_str(), &abort, &log), kOk);
    EXPECT_EQ(log.calls.back(), (ProgressCall{1, 2, 6, "Aborted.", true}));
    EXPECT_EQ(readAll(path), before);

    // A data block without its data cannot be written: the write fails.
    auto brokenp = sceneContainer(1);
    MBDF& broken = *brokenp;
    auto hollow = std::make_unique<MBDFAbstractBlock>();
    const Bytes header = rawBlock("HOLLOW", {}, text("abcd"));
    uint64_t used = 0;
    ASSERT_EQ(hollow->parse(header.data(), header.size(), &used), kOk);
    hollow->releaseData();
    broken.addBlock(std::move(hollow));
    EXPECT_TRUE(failed(broken.writeFile(path.c_str(), nullptr, nullptr)));
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"keep.dms"});

    // A container without a valid end block is refused before any file exists.
    auto noEndp = sceneContainer(0);
    MBDF& noEnd = *noEndp;
    noEnd.getEndBlock().clear();
    EXPECT_EQ(noEnd.writeFile((dir / "new").c_str(), nullptr, nullptr), kFailed);
    EXPECT_FALSE(fileExists((dir / "new").c_str()));
}

TEST(Container, DamagedFilesGiveAClearErrorAndNoCrash)
{
    TempDir dir;
    const Bytes good = [] {
        Bytes f = topBlock("Scene");
        append(f, rawBlock("A", text("12345"), text("xyz")));
        append(f, endBlock());
        return f;
    }();
    Bytes zeroTag = topBlock("Scene");
    append(zeroTag, Bytes(36, 0));
    append(zeroTag, endBlock());
    Bytes shortTop = topBlock("Scene");
    shortTop[27] = 35;  // info length 35: not a valid top block
    Bytes hugeInfo = topBlock("Scene");
    append(hugeInfo, rawBlock("A", {}, {}));
    hugeInfo[72 + 24] = 0xFF;  // info length far beyond the file
    Bytes dataPastEnd = topBlock("Scene");
    append(dataPastEnd, rawBlock("A", text("12345"), text("xyz")));
    dataPastEnd[72 + 31] = 200;  // data length 200, the file ends before
    using Kind = MBDF::ReadProblem::Kind;
    // The reason names the block (counted from 1 after the top block, with
    // its offset, tag and name) and the check that failed.
    const struct {
        const char* name;
        Bytes bytes;
        Result expected;
        Kind kind;
        const char* says;
    } cases[] = {
        {"empty", {}, kCorrupt, Kind::NoContainer, "it is empty"},
        {"header cut", Bytes(good.begin(), good.begin() + 20), kCorrupt, Kind::NoContainer,
         "it does not begin with a block container header (it begins with \"#ORBALT MBDF\")"},
        {"info cut", Bytes(good.begin(), good.begin() + 72 + 38), kCorrupt, Kind::Damaged,
         "block 1 at byte 72 (A): its parts run past the end of the file (120 of 110 bytes)"},
        {"data cut", dataPastEnd, kCorrupt, Kind::Damaged,
         "block 1 at byte 72 (A): its data length 200 runs past the end of the file (316 of 120 bytes)"},
        {"no end block", Bytes(good.begin(), good.end() - 36), kCorrupt, Kind::Damaged,
         "the file ends after block 1 without its end block"},
        {"zero tag", zeroTag, kCorrupt, Kind::Damaged, "block 1 at byte 72: it has no tag (the header is zeros)"},
        {"foreign top", rawBlock("RIFF", {}, {}), kCorrupt, Kind::NoContainer,
         "it does not begin with a block container header (it begins with \"RIFF\")"},
        {"top info 35", shortTop, kCorrupt, Kind::Damaged, "its container header is damaged"},
        {"info over the limit", hugeInfo, kCorrupt, Kind::Damaged,
         "block 1 at byte 72 (A): its parts run past the end of the file (4278190188 of 108 bytes)"},
    };
    for (const auto& c : cases) {
        writeAll(dir / "bad", c.bytes);
        MBDF container;
        RecordingObserver log;
        EXPECT_EQ(container.readFile((dir / "bad").c_str(), true, nullptr, &log, 0), c.expected) << c.name;
        EXPECT_EQ(log.errors.size(), 1u) << c.name;
        EXPECT_FALSE(MBDF::isMBDFFile((dir / "bad").c_str())) << c.name;
        EXPECT_EQ(container.getReadProblem().kind, c.kind) << c.name;
        EXPECT_EQ(container.getReadProblem().text, c.says) << c.name;
    }
    MBDF missing;
    EXPECT_EQ(missing.readFile((dir / "absent").c_str(), true, nullptr, nullptr, 0), kIoError);
    EXPECT_EQ(missing.getReadProblem().kind, Kind::CannotOpen);
    writeAll(dir / "good", good);
    EXPECT_EQ(missing.readFile((dir / "good").c_str(), true, nullptr, nullptr, 0), kOk);
    EXPECT_EQ(missing.getReadProblem().kind, Kind::None) << "a read that succeeds forgets the last problem";
}

TEST(Container, PartLimitIsTenMebibytes)
{
    TempDir dir;
    const struct {
        uint32_t dataLength;
        bool loadData;
        Result expected;
    } cases[] = {
        {0xA00000 - 8, true, kOk},
        {0xA00000 - 7, true, kCorrupt},
        {0xA00000 - 7, false, kOk},
    };
    for (const auto& c : cases) {
        Bytes file = topBlock("Scene");
        append(file, rawBlock("BIG", Bytes(8, 1), Bytes(c.dataLength, 2)));
        append(file, endBlock());
        writeAll(dir / "big", file);
        MBDF container;
        EXPECT_EQ(container.readFile((dir / "big").c_str(), c.loadData, nullptr, nullptr, 0), c.expected)
            << c.dataLength;
    }
}

TEST(Container, ParseKeepsTopAndEndInTheList)
{
    Bytes image = topBlock("Scene");
    append(image, rawBlock("MID", text("i"), text("d")));
    append(image, endBlock());
    append(image, {1, 2, 3});  // fewer than 36 trailing bytes are ignored
    MBDF c;
    ASSERT_EQ(c.parse(image.data(), image.size()), kOk);
    ASSERT_EQ(c.getBlockCount(), 3u);
    EXPECT_EQ(c.getBlock(c.at(0))->getTag(), "#ORBALT MBDFScene");
    EXPECT_EQ(c.getBlock(c.at(1))->getTag(), "MID");
    EXPECT_TRUE(dynamic_cast<MBDFEndBlock*>(c.getBlock(c.at(2))) != nullptr);
    EXPECT_TRUE(c.getBlock(c.at(3))->isNull());

    Bytes cut(image.begin(), image.begin() + 72 + 37);
    EXPECT_EQ(c.parse(cut.data(), cut.size()), kFailed);
    EXPECT_EQ(c.parse(nullptr, 0), kFailed);
}

TEST(Container, StructureCheckNeedsTopFirstAndAnEndBlock)
{
    TempDir dir;
    Bytes endFirst = endBlock();
    append(endFirst, topBlock("Scene"));
    Bytes noEnd = topBlock("Scene");
    append(noEnd, rawBlock("X", {}, {}));
    const struct {
        const char* name;
        Bytes bytes;
    } negatives[] = {{"end first", endFirst}, {"no end", noEnd}, {"top only", topBlock("Scene")}};
    for (const auto& c : negatives) {
        writeAll(dir / "f", c.bytes);
        EXPECT_FALSE(MBDF::isMBDFFile((dir / "f").c_str())) << c.name;
    }
    EXPECT_FALSE(MBDF::isMBDFFile((dir / "absent").c_str()));
    ASSERT_EQ(sceneContainer(2)->writeFile((dir / "good").c_str(), nullptr, nullptr), kOk);
    EXPECT_TRUE(MBDF::isMBDFFile((dir / "good").c_str()));

    FileAccessor file;
    ASSERT_EQ(file.open((dir / "good").c_str(), FileAccessor::kReadOnly), kOk);
    ASSERT_EQ(file.seek(0, 40), kOk);
    EXPECT_TRUE(MBDF::checkStructure(file, file.size()));
    EXPECT_EQ(file.tell(), 40u);
}

TEST(Container, BlocksGoInAtTheirPositionAndAreFoundByName)
{
    auto cp = sceneContainer(3);
    MBDF& c = *cp;
    c.addBlock(plainBlock("FIRST", {}, {}), 0);
    c.addBlock(plainBlock("LAST", {}, {}), 7);
    ASSERT_EQ(c.getBlockCount(), 5u);
    EXPECT_EQ(c.getBlock(c.at(0))->getTag(), "FIRST");
    EXPECT_EQ(c.getBlock(c.at(4))->getTag(), "LAST");

    auto field = std::make_unique<MBDFAbstractBlock>();
    const Bytes raw = rawBlock(std::string("#MMS FIELD\0\0BAM", 15), {}, {});
    uint64_t used = 0;
    ASSERT_EQ(field->parse(raw.data(), raw.size(), &used), kOk);
    MBDFAbstractBlock* expected = field.get();
    c.addBlock(std::move(field));
    EXPECT_EQ(MBDF::findFieldBlock(c, "BAM"), expected);
    EXPECT_EQ(MBDF::findFieldBlock(c, nullptr), expected);
    EXPECT_EQ(MBDF::findFieldBlock(c, "BA"), nullptr);
    EXPECT_EQ(MBDF::findFacadeBlock(c, "BAM"), nullptr);
}
