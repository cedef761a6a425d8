// Scene files read ahead of their recall: what a read ahead decoded serves
// the read of that file alone and only while the file stands as read; a
// file changed or damaged in between is read (and refused) at its recall as
// ever, and the console list's recalls in number order come out as plain
// recalls do, with the next scene read on a worker thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MBDFMMSBlocks.h"
#include "filters/AbstractFilter.h"
#include "filters/SceneFilter.h"
#include "scenelist/ConsoleSceneList.h"
#include "scenelist/SceneReadAhead.h"

#include "scene_console.h"

using namespace scenetest;

namespace {

using L = SceneListForNimbusConsole;
using Decoded = SceneItemImplForNimbus::DecodedFile;

std::vector<std::vector<uint8_t>> dataOf(const SceneItemImplForNimbus& item)
{
    std::vector<std::vector<uint8_t>> out;
    for (uint32_t n = 0; n < kFieldCount; ++n) {
        const FieldData& d = item.fieldData(n);
        out.emplace_back(d.getData(), d.getData() + d.getSize());
    }
    return out;
}

// The focus filters an item holds after its load, field by field.
std::vector<std::vector<uint8_t>> filtersOf(SceneItemImplForNimbus& item)
{
    std::vector<std::vector<uint8_t>> out;
    ISceneFilterImpl* focus = item.focus();
    for (uint32_t n = 0; focus != nullptr && n < SceneFieldFilterSet::kFilterCount; ++n) {
        const AbstractFilter* f = focus->getFieldFilter(SceneFieldFilterSet::fieldIndexAt(n));
        out.emplace_back(f->getData(), f->getData() + f->getSize());
        out.back().push_back(f->isActive() ? 1 : 0);
    }
    return out;
}

int32_t gainOf(Console& c) { return int32_t(get(c[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()); }

// Puts a copy of source in place of target whole (a new file under the old
// name, as every store writes one).
void replaceWith(const fs::path& source, const fs::path& target)
{
    const fs::path temporary = target.string() + ".new";
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing);
    fs::rename(temporary, target);
}

class SceneReadAheadTest : public SceneListFixture {
protected:
    // Three scenes of their own gains, a.dms to c.dms.
    void storeThree()
    {
        storeShow("a.dms", "1.00", "One", 100, "one");
        storeShow("b.dms", "2.00", "Two", 200, "two");
        storeShow("c.dms", "3.00", "Three", 300, "three");
    }
    std::vector<std::vector<uint8_t>> plainLoad(Console& console, const char* file)
    {
        auto info = infoField();
        SceneItemImplForNimbus item(info.get(), nullptr);
        EXPECT_EQ(item.initialize(&console, folder.string()), 0u);
        EXPECT_EQ(item.load("2.00", file, true), 0u);
        plainFilters = filtersOf(item);
        return dataOf(item);
    }
    std::vector<std::vector<uint8_t>> plainFilters;
};

} // namespace

// A file decoded ahead loads as the file itself does, its stored filters
// too; the decoded blocks are what the read takes (a mark put into them
// shows), and only once.
TEST_F(SceneReadAheadTest, AFileDecodedAheadLoadsAsTheFileAndServesOneRead)
{
    storeThree();
    Console console;
    const auto plain = plainLoad(console, "b.dms");
    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&console, folder.string()), 0u);

    std::unique_ptr<Decoded> ahead = SceneItemImplForNimbus::decodeAhead(folder.string(), "b.dms", nullptr);
    ASSERT_NE(ahead, nullptr);
    uint32_t storedFilters = 0;
    for (const auto& block : ahead->blocks)
        storedFilters += block.tag == MBDFMMSFilterBlock::kTag ? 1 : 0;
    EXPECT_GT(storedFilters, 0u);
    item.offerDecoded(std::move(ahead));
    ASSERT_EQ(item.load("2.00", "b.dms", true), 0u);
    EXPECT_TRUE(dataOf(item) == plain);
    // The stored filters, handed over from the blocks read ahead, as read.
    ASSERT_FALSE(plainFilters.empty());
    EXPECT_TRUE(filtersOf(item) == plainFilters);

    std::unique_ptr<Decoded> marked = SceneItemImplForNimbus::decodeAhead(folder.string(), "b.dms", nullptr);
    ASSERT_NE(marked, nullptr);
    uint32_t field = kFieldCount;
    for (auto& block : marked->blocks)
        if (block.tag == MBDFMMSFieldBlock::kTag && block.subName == fieldInfoOf(0).tag && !block.bytes.empty()) {
            block.bytes.back() ^= 0x5A;
            field = 0;
        }
    ASSERT_EQ(field, 0u);
    item.offerDecoded(std::move(marked));
    ASSERT_EQ(item.load("2.00", "b.dms", true), 0u);
    EXPECT_TRUE(dataOf(item)[0] != plain[0]);
    ASSERT_EQ(item.load("2.00", "b.dms", true), 0u);
    EXPECT_TRUE(dataOf(item) == plain);
}

// A file replaced after its read ahead is read again; a damaged or cut file
// is never decoded ahead, and is refused at the read as without one.
TEST_F(SceneReadAheadTest, AChangedFileIsReadAgainAndADamagedOneRefusedAsEver)
{
    storeThree();
    Console console;
    const auto three = plainLoad(console, "c.dms");
    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&console, folder.string()), 0u);

    std::unique_ptr<Decoded> ahead = SceneItemImplForNimbus::decodeAhead(folder.string(), "b.dms", nullptr);
    ASSERT_NE(ahead, nullptr);
    replaceWith(folder / "c.dms", folder / "b.dms");
    item.offerDecoded(std::move(ahead));
    ASSERT_EQ(item.load("2.00", "b.dms", true), 0u);
    EXPECT_TRUE(dataOf(item) == three);

    const std::vector<char> whole = bytesOf(folder / "a.dms");
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<char> flipped = whole;
    flipped[flipped.size() / 2] ^= 0x20;
    const Case cases[] = {{"cut short", {whole.begin(), whole.begin() + long(whole.size() / 2)}},
                          {"a byte changed", flipped},
                          {"foreign", {'n', 'o', 't', ' ', 'a', ' ', 's', 'c', 'e', 'n', 'e'}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(folder / "d.dms", std::ios::binary | std::ios::trunc).write(c.bytes.data(), long(c.bytes.size()));
        SceneItemImplForNimbus cold(info.get(), nullptr);
        ASSERT_EQ(cold.initialize(&console, folder.string()), 0u);
        const uint32_t refused = cold.load("4.00", "d.dms", true);
        EXPECT_NE(refused, 0u);
        EXPECT_EQ(SceneItemImplForNimbus::decodeAhead(folder.string(), "d.dms", nullptr), nullptr);
        item.offerDecoded(SceneItemImplForNimbus::decodeAhead(folder.string(), "d.dms", nullptr));
        EXPECT_EQ(item.load("4.00", "d.dms", true), refused);
    }
    // The worker's own answer for a file of another name is none.
    SceneReadAhead worker;
    worker.start(folder.string(), "a.dms");
    EXPECT_EQ(worker.take("b.dms"), nullptr);
    worker.start(folder.string(), "a.dms");
    EXPECT_NE(worker.take("a.dms"), nullptr);
}

// Recalls in number order through the console's list: each scene comes out
// as it was stored, the next one read ahead; one replaced in between brings
// its new content, and one damaged in between is refused with the answer a
// recall without reading ahead gives.
TEST_F(SceneReadAheadTest, RecallsInOrderBringEachSceneAsStoredWhateverHappensToTheNextFile)
{
    Console console;
    MemorySceneListArrays arrays(16);
    L list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    for (int n = 1; n <= 4; ++n) {
        setShow(console, 100 * n, "show");
        ASSERT_EQ(list.store(std::to_string(n) + ".00", "Scene", "", ""), 0u);
    }
    const fs::path fileOf3 = folder / list.find("3.00").fileName;
    const fs::path fileOf4 = folder / list.find("4.00").fileName;
    const std::vector<char> four = bytesOf(fileOf4);

    Console fresh;
    L reader(&fresh, folder.string(), &arrays, maker());
    ASSERT_EQ(reader.start(), 0u);
    // A recall of the damaged scene with nothing read ahead, for its answer.
    std::ofstream(fileOf4, std::ios::binary | std::ios::trunc).write(four.data(), long(four.size() / 3));
    const uint32_t refused = reader.recall(reader.find("4.00"), nullptr, nullptr);
    EXPECT_NE(refused, 0u);
    std::ofstream(fileOf4, std::ios::binary | std::ios::trunc).write(four.data(), long(four.size()));

    ASSERT_EQ(reader.recall(reader.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(gainOf(fresh), 100);
    ASSERT_EQ(reader.recall(reader.find("2.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(gainOf(fresh), 200);
    // 3.00 is being read ahead; its file is replaced by 1.00's meanwhile.
    replaceWith(folder / list.find("1.00").fileName, fileOf3);
    ASSERT_EQ(reader.recall(reader.find("3.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(gainOf(fresh), 100);
    // 4.00 is being read ahead; it is cut short meanwhile.
    std::ofstream(fileOf4, std::ios::binary | std::ios::trunc).write(four.data(), long(four.size() / 3));
    EXPECT_EQ(reader.recall(reader.find("4.00"), nullptr, nullptr), refused);
    EXPECT_EQ(gainOf(fresh), 100);
    EXPECT_EQ(reader.numberOf(reader.current()), "3.00");
}
