// A list read anew takes its scenes' information as read ahead on workers:
// the list comes out as items reading their own files one after the other
// would make it, damaged files refused with the same answers, and a file
// changed after its read ahead is read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FieldData.h"
#include "scenelist/SceneInfoReadAhead.h"
#include "scenelist/SceneList.h"

#include "scene_console.h"

using namespace scenetest;

namespace {

using Info = SceneItemImplForNimbus::DecodedInformation;

std::vector<uint8_t> infoBytes(MMS::IField* info)
{
    FieldData data;
    data.exportFrom(info, nullptr);
    return {data.getData(), data.getData() + data.getSize()};
}

void writeBytes(const fs::path& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), long(bytes.size()));
}

class SceneInfoReadAheadTest : public SceneListFixture {
protected:
    // What an item reading file alone makes of it: its answer and information.
    std::pair<uint32_t, std::vector<uint8_t>> readAlone(Console& console, const std::string& number,
                                                        const std::string& file)
    {
        auto info = infoField();
        SceneItemImplForNimbus item(info.get(), nullptr);
        EXPECT_EQ(item.initialize(&console, folder.string()), 0u);
        const uint32_t r = item.load(number, file, false);
        return {r, infoBytes(info.get())};
    }
    // Damaged copies of a whole scene file, by what is wrong with them.
    std::vector<std::pair<std::string, std::vector<char>>> damagedCopies(const fs::path& whole)
    {
        const std::vector<char> bytes = bytesOf(whole);
        std::vector<char> flipped = bytes;
        flipped[flipped.size() / 2] ^= 0x20;
        std::vector<char> headerFlipped = bytes;
        headerFlipped[8] ^= 0x01;
        return {{"cut", {bytes.begin(), bytes.begin() + long(bytes.size() / 2)}},
                {"flipped", flipped},
                {"header", headerFlipped},
                {"foreign", {'n', 'o', 't', ' ', 'a', ' ', 's', 'c', 'e', 'n', 'e'}},
                {"empty", {}}};
    }
};

} // namespace

// More scenes than the workers run ahead of the list, damaged files among
// them: every position comes out as each item reading its own file makes it.
TEST_F(SceneInfoReadAheadTest, AListReadAnewEqualsItsScenesReadOneByOne)
{
    std::vector<std::pair<std::string, std::string>> scenes;  // number, file
    for (int i = 1; i <= 40; ++i) {
        const std::string number = std::to_string(i) + ".00";
        const std::string file = "s" + std::to_string(i) + ".dms";
        storeShow(file.c_str(), number.c_str(), ("Title " + std::to_string(i)).c_str(), 10 * i,
                  ("comment " + std::to_string(i)).c_str());
        scenes.emplace_back(number, file);
    }
    int n = 41;
    for (const auto& [what, bytes] : damagedCopies(folder / "s1.dms")) {
        const std::string file = what + ".dms";
        writeBytes(folder / file, bytes);
        scenes.emplace_back(std::to_string(n++) + ".00", file);
    }
    scenes.emplace_back(std::to_string(n++) + ".00", "missing.dms");
    fs::create_symlink(folder / "s2.dms", folder / "link.dms");
    scenes.emplace_back(std::to_string(n++) + ".00", "link.dms");

    Console console;
    MemorySceneListArrays arrays(uint32_t(scenes.size() + 4));
    for (size_t p = 0; p < scenes.size(); ++p)
        arrays.write(uint32_t(p), scenes[p].second, scenes[p].first);
    arrays.write(uint32_t(scenes.size()), "../outside.dms", "99.00");  // skipped
    arrays.write(uint32_t(scenes.size() + 1), "s3.dms", "3.00");      // a number already listed
    const std::vector<std::string> files = namesIn(folder);

    SceneList list(&console, folder.string(), &arrays, maker());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(list.refresh(), 0u);
        EXPECT_EQ(list.skippedEntries(), 2u);
        ASSERT_EQ(list.itemCount(), scenes.size());
        for (size_t p = 0; p < scenes.size(); ++p) {
            SCOPED_TRACE(scenes[p].second);
            SceneItemImplForNimbus* item = list.itemAt(uint32_t(p));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->getNumber(), scenes[p].first);
            const auto alone = readAlone(console, scenes[p].first, scenes[p].second);
            EXPECT_TRUE(infoBytes(list.infoAt(uint32_t(p))) == alone.second);
            // The answer the list's item got shows in a second read of its own.
            EXPECT_EQ(item->load(scenes[p].first, scenes[p].second, false), alone.first);
            EXPECT_TRUE(infoBytes(list.infoAt(uint32_t(p))) == alone.second);
        }
    }
    EXPECT_EQ(namesIn(folder), files);
}

// What was read ahead serves the next information read of that file alone,
// once, and only while the file stands as read; a damaged file is never read
// ahead and answers as it does without.
TEST_F(SceneInfoReadAheadTest, ReadAheadServesOnceAndOnlyTheFileAsRead)
{
    storeShow("a.dms", "1.00", "One", 100, "one");
    storeShow("b.dms", "2.00", "Two", 200, "two");
    Console console;
    const auto one = readAlone(console, "1.00", "a.dms");
    const auto two = readAlone(console, "2.00", "b.dms");
    ASSERT_EQ(one.first, 0u);
    ASSERT_TRUE(one.second != two.second);
    auto info = infoField();
    SceneItemImplForNimbus item(info.get(), nullptr);
    ASSERT_EQ(item.initialize(&console, folder.string()), 0u);

    // The read takes the bytes read ahead (a copy of b's shows), once.
    std::unique_ptr<Info> ahead = SceneItemImplForNimbus::decodeInformationAhead(folder.string(), "a.dms", nullptr);
    std::unique_ptr<Info> other = SceneItemImplForNimbus::decodeInformationAhead(folder.string(), "b.dms", nullptr);
    ASSERT_NE(ahead, nullptr);
    ASSERT_NE(other, nullptr);
    ahead->blocks = other->blocks;
    item.offerDecodedInformation(std::move(ahead));
    ASSERT_EQ(item.load("1.00", "a.dms", false), 0u);
    EXPECT_TRUE(infoBytes(info.get()) == two.second);
    ASSERT_EQ(item.load("1.00", "a.dms", false), 0u);
    EXPECT_TRUE(infoBytes(info.get()) == one.second);

    // Offered for another file, or for a file replaced since: read anew.
    item.offerDecodedInformation(SceneItemImplForNimbus::decodeInformationAhead(folder.string(), "b.dms", nullptr));
    ASSERT_EQ(item.load("1.00", "a.dms", false), 0u);
    EXPECT_TRUE(infoBytes(info.get()) == one.second);
    ahead = SceneItemImplForNimbus::decodeInformationAhead(folder.string(), "a.dms", nullptr);
    ASSERT_NE(ahead, nullptr);
    fs::copy_file(folder / "b.dms", folder / "a.new");
    fs::rename(folder / "a.new", folder / "a.dms");
    item.offerDecodedInformation(std::move(ahead));
    ASSERT_EQ(item.load("1.00", "a.dms", false), 0u);
    EXPECT_TRUE(infoBytes(info.get()) == two.second);

    // A file the read refuses is never read ahead, and answers as it does
    // without; one it takes is read ahead to the same information.
    for (const auto& [what, bytes] : damagedCopies(folder / "b.dms")) {
        SCOPED_TRACE(what);
        writeBytes(folder / "d.dms", bytes);
        const auto alone = readAlone(console, "4.00", "d.dms");
        if (what == "cut" || what == "foreign" || what == "empty")
            EXPECT_NE(alone.first, 0u);
        std::unique_ptr<Info> damaged = SceneItemImplForNimbus::decodeInformationAhead(folder.string(), "d.dms", nullptr);
        EXPECT_EQ(damaged == nullptr, alone.first != 0);
        item.offerDecodedInformation(std::move(damaged));
        EXPECT_EQ(item.load("4.00", "d.dms", false), alone.first);
        if (alone.first == 0)
            EXPECT_TRUE(infoBytes(info.get()) == alone.second);
        SceneInfoReadAhead workers(folder.string(), {"b.dms", "d.dms"});
        EXPECT_NE(workers.take(0), nullptr);
        EXPECT_EQ(workers.take(1) == nullptr, alone.first != 0);
    }
}

// The workers stop at once when the list is done with them early.
TEST_F(SceneInfoReadAheadTest, WorkersLeftEarlyStopCleanly)
{
    storeShow("a.dms", "1.00", "One", 100, "one");
    std::vector<std::string> names(200, "a.dms");
    SceneInfoReadAhead workers(folder.string(), names);
    EXPECT_NE(workers.take(5), nullptr);
    workers.stop();
    EXPECT_EQ(workers.take(150), nullptr);
}
