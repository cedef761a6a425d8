// The parameter-memory blocks through files and memory images: stored and
// uncompressed lengths, offsets of later blocks, damaged streams, the "RT1 "
// dump record and the look-up by sub-name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "FileAccessor.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "tree_support.h"

using namespace MMSFUNC;
using namespace testtree;
namespace fs = std::filesystem;

namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class MMSBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        MBDFMMSFieldBlock::registerFactory();
        MBDFMMSFilterBlock::registerFactory();
        MBDFMMSMFieldBlock::registerFactory();
        MBDFMMSFacadeBlock::registerFactory();
        dir = fs::temp_directory_path() / ("mmsblocks-" + std::to_string(getpid()));
        fs::create_directories(dir);
        field = load("setup.xml", "Setup");
        put(*field, "Cue/Level", {0, 0}, OVariant(-123));
        exported = exportRoot(*field);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A scene-type file: a field block (level given), a filter block and a dump block.
    std::string writeFile(uint8_t level)
    {
        FILECACHE::MBDF c;
        const uint8_t id[16] = {1, 2, 3};
        EXPECT_EQ(c.initialize("Scene", "Halden", 0x5203010A, id, 16), 0u);
        auto f = std::make_unique<MBDFMMSFieldBlock>();
        EXPECT_EQ(f->exportField("BAM", field.get(), nullptr, level), 0u);
        EXPECT_EQ(f->storedDataLength(), exported.size());
        c.addBlock(std::move(f));
        auto filter = std::make_unique<MBDFMMSFilterBlock>();
        const std::vector<uint8_t> bitmap(300, 0xA5);
        EXPECT_EQ(filter->setFilter("BAM", bitmap.data(), uint32_t(bitmap.size())), 0u);
        c.addBlock(std::move(filter));
        auto dump = std::make_unique<MBDFMMSMFieldBlock>();
        EXPECT_EQ(dump->exportField("History", field.get()), 0u);
        c.addBlock(std::move(dump));
        const std::string path = (dir / ("scene" + std::to_string(level))).string();
        EXPECT_EQ(c.writeFile(path.c_str(), nullptr, nullptr), 0u);
        return path;
    }

    fs::path dir;
    std::unique_ptr<MMS::Field> field;
    std::vector<uint8_t> exported;
};

} // namespace

TEST_F(MMSBlocks, RoundTripThroughFileAndImage)
{
    for (uint8_t level : {uint8_t(6), uint8_t(0)}) {
        const std::string path = writeFile(level);
        const std::vector<uint8_t> bytes = readAll(path);
        // First data block right after the 72-byte top block: stored length in the file header.
        const uint32_t stored = be32(bytes, 72 + 28);
        EXPECT_EQ(bytes[72 + 36], level);
        EXPECT_EQ(be32(bytes, 72 + 37), exported.size());
        if (level == 0)
            EXPECT_EQ(stored, exported.size());
        else
            EXPECT_LT(stored, exported.size());

        FILECACHE::MBDF c;
        ASSERT_EQ(c.readFile(path.c_str(), true, nullptr, nullptr, 0), 0u) << int(level);
        ASSERT_EQ(c.getBlockCount(), 3u);
        auto* f = dynamic_cast<MBDFMMSFieldBlock*>(c.getBlock(c.at(0)));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getDataSize(false), stored);
        EXPECT_EQ(f->getDataLength(), exported.size());
        EXPECT_EQ(f->getUncompressedSize(false), exported.size());
        EXPECT_EQ(std::vector<uint8_t>(f->getData(), f->getData() + f->getDataLength()), exported);
        auto* m = dynamic_cast<MBDFMMSMFieldBlock*>(c.getBlock(c.at(2)));
        ASSERT_NE(m, nullptr);
        auto other = load("setup.xml", "Setup");
        EXPECT_FALSE(other->importDump(const_cast<uint8_t*>(m->getData()), m->getDataLength(), nullptr, 0, false, 0,
                                       0, 0, nullptr) &
                     0x80000000u);
        EXPECT_EQ(int32_t(getU(*other, "Cue/Level", {0, 0})), -123);

        // The same file as one memory image.
        FILECACHE::MBDF image;
        ASSERT_EQ(image.parse(bytes.data(), bytes.size()), 0u);
        auto* p = dynamic_cast<MBDFMMSFieldBlock*>(image.getBlock(image.at(1)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(p->getData(), p->getData() + p->getDataLength()), exported);
    }
}

TEST_F(MMSBlocks, LaterBlocksLoadAfterCompressedOnes)
{
    const std::string path = writeFile(6);
    FILECACHE::MBDF c;
    ASSERT_EQ(c.readFile(path.c_str(), false, nullptr, nullptr, 0), 0u);
    ASSERT_EQ(c.loadBlockData(c.at(1), nullptr), 0u);
    auto* filter = dynamic_cast<MBDFMMSFilterBlock*>(c.getBlock(c.at(1)));
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->getDataLength(), 300u);
    EXPECT_EQ(filter->getData()[299], 0xA5);
}

// Copies of read blocks placed into another container keep their stored
// lengths: the blocks behind them lie where they lay, and the copies write
// back to the same data. Position 0 puts a copy first.
TEST_F(MMSBlocks, CopiesOfReadBlocksKeepTheirPlaceInAnotherContainer)
{
    const std::string path = writeFile(6);
    FILECACHE::MBDF read;
    ASSERT_EQ(read.readFile(path.c_str(), true, nullptr, nullptr, 0), 0u);
    const auto& field0 = dynamic_cast<const MBDFMMSFieldBlock&>(*read.getBlock(read.at(0)));
    const auto& filter1 = dynamic_cast<const MBDFMMSFilterBlock&>(*read.getBlock(read.at(1)));
    FILECACHE::MBDF copies;
    const uint8_t id[16] = {1, 2, 3};
    ASSERT_EQ(copies.initialize("Scene", "Halden", 0x5203010A, id, 16), 0u);
    ASSERT_EQ(copies.insertBlock(-1, filter1), FILECACHE::kOk);
    ASSERT_EQ(copies.insertBlock(0, field0), FILECACHE::kOk);
    ASSERT_EQ(copies.getBlockCount(), 2u);
    auto* first = dynamic_cast<MBDFMMSFieldBlock*>(copies.getBlock(copies.at(0)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getDataSize(false), field0.getDataSize(false));
    EXPECT_EQ(copies.getBlockOffset(copies.at(1)), read.getBlockOffset(read.at(1)));

    const std::string again = (dir / "copies").string();
    ASSERT_EQ(copies.writeFile(again.c_str(), nullptr, nullptr), 0u);
    FILECACHE::MBDF back;
    ASSERT_EQ(back.readFile(again.c_str(), true, nullptr, nullptr, 0), 0u);
    ASSERT_EQ(back.getBlockCount(), 2u);
    auto* f = dynamic_cast<MBDFMMSFieldBlock*>(back.getBlock(back.at(0)));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(f->getData(), f->getData() + f->getDataLength()), exported);
    auto* filter = dynamic_cast<MBDFMMSFilterBlock*>(back.getBlock(back.at(1)));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->getDataLength(), 300u);
}

TEST_F(MMSBlocks, DamagedStreamsAreRefused)
{
    const std::string path = writeFile(6);
    const std::vector<uint8_t> good = readAll(path);
    const uint32_t infoAt = 72 + 36;
    const struct {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"stream byte", 72 + 36 + 8 + 6, {0xFF, 0xFF, 0xFF}},
        {"size zero", infoAt + 1, {0, 0, 0, 0}},
        {"size above 10 MiB", infoAt + 1, {0, 0xA0, 0, 1}},
        {"size one less", infoAt + 1, {}},
        {"size one more", infoAt + 1, {}},
    };
    const uint32_t size = be32(good, infoAt + 1);
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        std::vector<uint8_t> patch = c.bytes;
        if (patch.empty()) {
            const uint32_t v = std::string(c.what) == "size one more" ? size + 1 : size - 1;
            patch = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        }
        std::copy(patch.begin(), patch.end(), bad.begin() + std::ptrdiff_t(c.at));
        writeAll(path, bad);
        FILECACHE::MBDF file;
        EXPECT_EQ(file.readFile(path.c_str(), true, nullptr, nullptr, 0), 0x80000003u) << c.what;
        FILECACHE::MBDF image;
        EXPECT_EQ(image.parse(bad.data(), bad.size()), 0x80000003u) << c.what;
    }
}

TEST_F(MMSBlocks, DumpRecordAndNames)
{
    MBDFMMSMFieldBlock dump;
    ASSERT_EQ(dump.exportField("History", field.get()), 0u);
    std::vector<uint8_t> info(dump.getInfo(), dump.getInfo() + 9);
    info[0] = 'X';
    dump.setInfo(info.data(), 9);
    FILECACHE::FileAccessor out;
    const std::string path = (dir / "dump").string();
    ASSERT_EQ(out.open(path.c_str(), FILECACHE::FileAccessor::kCreateReadWrite), 0u);
    EXPECT_EQ(dump.write(out), 0x80000003u);
    MBDFMMSMFieldBlock none;
    EXPECT_EQ(none.exportField("x", nullptr), 0x80000001u);

    MBDFMMSFieldBlock tagged;
    ASSERT_EQ(tagged.exportField("BAM", field.get(), nullptr, 6), 0u);
    EXPECT_TRUE(tagged.isValid());
    tagged.setTag("#MMS FIELDX");
    EXPECT_FALSE(tagged.isValid());
    EXPECT_EQ(tagged.setLabel("Mix/Level"), 0u);
    EXPECT_EQ(tagged.getLabel(), "Mix/Level");
    uint8_t level = 0;
    uint32_t size = 0;
    EXPECT_EQ(tagged.getCompression(&level, &size), 0u);
    EXPECT_EQ(level, 6);
    EXPECT_EQ(size, exported.size());

    FILECACHE::MBDF c;
    const uint8_t id[16] = {};
    c.initialize("Scene", "Halden", 0x5203010A, id, 16);
    const char* names[] = {"BAMX", "BAM", "BAN"};
    auto filter = std::make_unique<MBDFMMSFilterBlock>();
    filter->setFilter("BAM", exported.data(), 8);
    c.addBlock(std::move(filter));
    for (const char* n : names) {
        auto b = std::make_unique<MBDFMMSFieldBlock>();
        b->exportField(n, field.get(), nullptr, 6);
        c.addBlock(std::move(b));
    }
    EXPECT_EQ(findMMSFieldBlock(c, c.begin(), "BAM"), c.at(2));
    EXPECT_EQ(findMMSFieldBlock(c, c.begin(), nullptr), c.at(1));
    EXPECT_EQ(findMMSFieldBlock(c, c.at(3), "BAM"), c.end());
}

TEST_F(MMSBlocks, BackupPairServesFieldsByTagPath)
{
    FILECACHE::MBDF processing, setup;
    const uint8_t id[16] = {};
    processing.initialize("Scene", "Halden", 0x5203010A, id, 16);
    setup.initialize("Scene", "Halden", 0x5203010A, id, 16);
    auto addField = [&](FILECACHE::MBDF& c, const char* name, uint32_t bytes) {
        auto b = std::make_unique<MBDFMMSFieldBlock>();
        b->exportField(name, field.get(), nullptr, 6);
        b->setData(exported.data(), bytes);
        c.addBlock(std::move(b));
    };
    addField(setup, "EN00/stup", 40);
    auto facade = std::make_unique<MBDFMMSFacadeBlock>();
    facade->setTag(MBDFMMSFacadeBlock::kTag);
    facade->setSubName("EN00/stup");
    facade->setData(exported.data(), 24);
    setup.addBlock(std::move(facade));
    addField(processing, "EN00/sinf", 12);
    addField(processing, "EN00/slst", 16);
    DataContainerForNimbus_BackupMBDF pair(&processing, &setup);
    EXPECT_EQ(pair.getSize(4), 24u);  // the facade block wins
    EXPECT_EQ(pair.getSize(11), 12u);
    EXPECT_EQ(pair.getData(9), nullptr);  // a path, but no container serves it
    EXPECT_EQ(pair.getSize(9), 0u);
    EXPECT_EQ(pair.getSize(0), 0u);

    std::vector<FieldData> scene(3);
    scene[0].setData("Mixing", exported.data(), 8);
    FieldData info;
    info.setData("SceneInfo", exported.data(), 5);
    DataContainerForNimbus_SceneFieldCache cache(&scene, &info);
    EXPECT_EQ(cache.getSize(0), 8u);
    EXPECT_EQ(cache.getSize(11), 5u);
    EXPECT_EQ(cache.getSize(4), 0u);  // not a scene field
    EXPECT_EQ(cache.getData(19), nullptr);  // beyond the cache
}

// A dump block stored as is (mode 0) holds at most its dump with the padding
// to four bytes; a longer stored part would be copied past the dump's buffer,
// so it is refused from a file and from an image alike.
TEST_F(MMSBlocks, StoredDumpLongerThanItsRecordIsRefused)
{
    const std::vector<uint8_t> good = readAll(writeFile(6));
    const std::vector<uint8_t> top(good.begin(), good.begin() + 72);
    const std::vector<uint8_t> end(good.end() - 36, good.end());
    const uint32_t dump = 10;
    const struct {
        uint32_t stored;
        uint32_t result;
    } cases[] = {{10, 0}, {12, 0}, {13, 0x80000003u}, {16, 0x80000003u}};
    for (const auto& c : cases) {
        std::vector<uint8_t> file = top;
        const char name[24] = "#MMS MFIELD\0History";
        file.insert(file.end(), name, name + 24);
        for (uint32_t v : {9u, c.stored, 0u})
            file.insert(file.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        file.insert(file.end(), {'R', 'T', '1', ' ', 0, 0, 0, 0, uint8_t(dump), 0, 0, 0});
        for (uint32_t i = 0; i < (c.stored + 3) / 4 * 4; ++i)
            file.push_back(i < c.stored ? uint8_t(i + 1) : 0);
        file.insert(file.end(), end.begin(), end.end());
        const std::string path = (dir / "dump").string();
        writeAll(path, file);
        FILECACHE::MBDF fromFile;
        EXPECT_EQ(fromFile.readFile(path.c_str(), true, nullptr, nullptr, 0), c.result) << c.stored;
        FILECACHE::MBDF fromImage;
        EXPECT_EQ(fromImage.parse(file.data(), file.size()), c.result) << c.stored;
        if (c.result != 0)
            continue;
        const FILECACHE::MBDFAbstractBlock* block = fromFile.getBlock(fromFile.begin());
        ASSERT_NE(block->getData(), nullptr);
        EXPECT_EQ(std::vector<uint8_t>(block->getData(), block->getData() + dump),
                  (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))
            << c.stored;
    }
}

// A block read with its stream kept writes that stream again as it is, but
// only for the data and level it decodes to: data set anew or another level
// are compressed again. The stream kept here is one another compressor made
// (level 1 bytes labelled level 9), so a written copy tells which was used.
TEST_F(MMSBlocks, AKeptStreamIsWrittenAgainOnlyForItsOwnDataAndLevel)
{
    // The first data block's stream: after the 72-byte top block, its
    // 36-byte header and its info padded to 8.
    const auto streamOf = [](const std::string& path) {
        const std::vector<uint8_t> bytes = readAll(path);
        const uint32_t stored = be32(bytes, 72 + 28);
        return std::vector<uint8_t>(bytes.begin() + 116, bytes.begin() + 116 + stored);
    };
    const std::vector<uint8_t> level6 = streamOf(writeFile(6));
    const std::vector<uint8_t> level9 = streamOf(writeFile(9));
    const std::string foreign = writeFile(1);
    std::vector<uint8_t> bytes = readAll(foreign);
    bytes[72 + 36] = 9;
    writeAll(foreign, bytes);
    const std::vector<uint8_t> level1 = streamOf(foreign);
    ASSERT_NE(level1, level9);

    const struct {
        const char* what;
        void (*change)(MBDFMMSFieldBlock&);
        const std::vector<uint8_t>& written;
    } cases[] = {
        {"as read", [](MBDFMMSFieldBlock&) {}, level1},
        {"the same data set again",
         [](MBDFMMSFieldBlock& b) {
             const std::vector<uint8_t> same(b.getData(), b.getData() + b.getDataLength());
             b.setData(same.data(), uint32_t(same.size()));
         },
         level9},
        {"another level", [](MBDFMMSFieldBlock& b) { b.setCompression(6, b.getDataLength()); }, level6},
    };
    for (const auto& c : cases) {
        FILECACHE::MBDF read;
        ASSERT_EQ(read.readFile(foreign.c_str(), false, nullptr, nullptr, 0), 0u) << c.what;
        auto* block = dynamic_cast<MBDFMMSFieldBlock*>(read.getBlock(read.at(0)));
        ASSERT_NE(block, nullptr);
        block->keepStoredStream(true);
        for (auto it = read.begin(); it != read.end(); ++it)
            ASSERT_EQ(read.loadBlockData(it, nullptr), 0u) << c.what;
        EXPECT_EQ(block->storedStream(), level1) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(block->getData(), block->getData() + block->getDataLength()), exported);
        c.change(*block);
        const std::string again = (dir / "again").string();
        ASSERT_EQ(read.writeFile(again.c_str(), nullptr, nullptr), 0u) << c.what;
        EXPECT_EQ(streamOf(again), c.written) << c.what;
        FILECACHE::MBDF back;
        ASSERT_EQ(back.readFile(again.c_str(), true, nullptr, nullptr, 0), 0u) << c.what;
        auto* f = dynamic_cast<MBDFMMSFieldBlock*>(back.getBlock(back.at(0)));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(f->getData(), f->getData() + f->getDataLength()), exported) << c.what;
    }
}

TEST_F(MMSBlocks, ARememberedStreamServesOnlyTheSameNameDataAndLevel)
{
    const std::vector<uint8_t> bitmap = [] {
        std::vector<uint8_t> b(5000);
        for (size_t n = 0; n < b.size(); ++n)
            b[n] = uint8_t(n * 7 / 13);
        return b;
    }();
    const auto filter = [](const char* sub, const std::vector<uint8_t>& bytes) {
        auto b = std::make_unique<MBDFMMSFilterBlock>();
        EXPECT_EQ(b->setFilter(sub, bytes.data(), uint32_t(bytes.size())), 0u);
        b->keepStoredStream(true);
        return b;
    };
    // One block in a file of its own; memory, when given, is offered first.
    const auto write = [&](std::unique_ptr<MBDFMMSFilterBlock> b, const BlockStreamMemory* memory, bool* offered,
                           MBDFMMSFilterBlock** kept, FILECACHE::MBDF* c) {
        const uint8_t id[16] = {4};
        EXPECT_EQ(c->initialize("Scene", "Halden", 0x5203010A, id, 16), 0u);
        *offered = memory != nullptr && memory->offer(*b);
        *kept = b.get();
        c->addBlock(std::move(b));
        const std::string path = (dir / "one").string();
        EXPECT_EQ(c->writeFile(path.c_str(), nullptr, nullptr), 0u);
        return readAll(path);
    };

    BlockStreamMemory memory;
    FILECACHE::MBDF first;
    MBDFMMSFilterBlock* written = nullptr;
    bool offered = false;
    write(filter("BAM", bitmap), nullptr, &offered, &written, &first);
    ASSERT_TRUE(written->hasOwnStream());
    memory.remember(*written);

    std::vector<uint8_t> other = bitmap;
    other[2500] ^= 1;
    const struct {
        const char* what;
        const char* sub;
        const std::vector<uint8_t>& bytes;
        uint8_t level;
        bool served;
    } cases[] = {
        {"the same block", "BAM", bitmap, 6, true},
        {"one byte other", "BAM", other, 6, false},
        {"another name", "BAN", bitmap, 6, false},
        {"another level", "BAM", bitmap, 9, false},
    };
    for (const auto& c : cases) {
        auto fresh = filter(c.sub, c.bytes);
        auto viaMemory = filter(c.sub, c.bytes);
        fresh->setCompression(c.level, uint32_t(c.bytes.size()));
        viaMemory->setCompression(c.level, uint32_t(c.bytes.size()));
        FILECACHE::MBDF a, b;
        MBDFMMSFilterBlock* ignored = nullptr;
        const std::vector<uint8_t> expected = write(std::move(fresh), nullptr, &offered, &ignored, &a);
        const std::vector<uint8_t> got = write(std::move(viaMemory), &memory, &offered, &ignored, &b);
        EXPECT_EQ(offered, c.served) << c.what;
        EXPECT_EQ(got, expected) << c.what;  // the file is the same bytes either way
    }

    // A stream read from a file is not this program's own: never remembered.
    const std::string path = (dir / "one").string();
    write(filter("BAM", bitmap), nullptr, &offered, &written, &first);
    FILECACHE::MBDF read;
    ASSERT_EQ(read.readFile(path.c_str(), false, nullptr, nullptr, 0), 0u);
    auto* block = dynamic_cast<MBDFMMSFilterBlock*>(read.getBlock(read.at(0)));
    ASSERT_NE(block, nullptr);
    block->keepStoredStream(true);
    ASSERT_EQ(read.loadBlockData(read.at(0), nullptr), 0u);
    ASSERT_FALSE(block->storedStream().empty());
    EXPECT_FALSE(block->hasOwnStream());
    BlockStreamMemory empty;
    empty.remember(*block);
    auto again = filter("BAM", bitmap);
    EXPECT_FALSE(empty.offer(*again));
}
