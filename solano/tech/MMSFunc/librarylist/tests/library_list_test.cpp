// Library lists over the console's mixing tree and a small name list:
// entries stored and recalled through their preset files, the numbering
// through the name list, and the user's files kept through failures,
// refreshes and crafted files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../tests/field_console.h"
#include "FieldImpl.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "contents/ChannelPairs.h"
#include "contents/LibraryScope.h"
#include "contents/ParameterSetTables.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "librarylist/LibraryList.h"
#include "olib_OVariant.h"

using namespace MMSFUNC;
namespace fs = std::filesystem;

namespace {

using fieldtest::get;
using fieldtest::len;
using fieldtest::levelsOf;
using fieldtest::put;
using Console = fieldtest::FieldConsole;

template <class F = MMS::Field>
std::unique_ptr<F> loadField(const std::string& folder, const char* file, const char* function,
                             MMS::IMutex* mutex = nullptr)
{
    static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
    auto field = std::make_unique<F>(nullptr, mutex);
    EXPECT_FALSE(MMS::isFailure(mms_loadDefinitionXml(field.get(), function, len(function) + 1, function,
                                                      len(function) + 1, folder.c_str(), uint32_t(folder.size() + 1),
                                                      file, len(file) + 1, MMS::kFinishReady, symbols, 2)))
        << file;
    return field;
}

int32_t getInt(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    return int32_t(get(f, path, std::move(idx)).getInteger());
}

std::string getText(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    const OVariant v = get(f, path, std::move(idx));
    const char* s = v.getString();
    return s ? s : "";
}

// A field's lock that counts its outermost holds, and those of them that
// wrote: one for a task that holds the field across a whole operation, one
// per access for a task that does not.
class CountingMutex : public MMS::IMutex {
public:
    MMS::Result lockRead() override { return take(); }
    MMS::Result unlockRead() override { return give(); }
    MMS::Result lockWrite() override
    {
        take();
        if (!wrote_) {
            wrote_ = true;
            ++writingHolds;
        }
        return MMS::kOk;
    }
    MMS::Result unlockWrite() override { return give(); }
    MMS::Result lock() override { return take(); }
    MMS::Result unlock() override { return give(); }
    uint32_t holds = 0;
    uint32_t writingHolds = 0;

private:
    MMS::Result take()
    {
        mutex_.lock();
        if (depth_++ == 0)
            ++holds;
        return MMS::kOk;
    }
    MMS::Result give()
    {
        if (--depth_ == 0)
            wrote_ = false;
        mutex_.unlock();
        return MMS::kOk;
    }
    std::recursive_mutex mutex_;
    uint32_t depth_ = 0;
    bool wrote_ = false;
};

// A field that notes the entry index (third level) of every element write
// by node ids, the way a list writes its name list.
class SlotWriteField : public MMS::Field {
public:
    using MMS::Field::Field;
    MMS::Result setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                           uint32_t levels, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2,
                           MMS::ISetChecker* checker) override
    {
        if (levels > 2 && indices != nullptr)
            slots.push_back(indices[2]);
        return MMS::Field::setPrmById(value, rootId, ids, indices, levels, notifyWriter, option, writerTask, option2,
                                      checker);
    }
    std::vector<uint32_t> slots;
};

// The actions a list reports, as "code:index" ("code:-" for list-wide ones).
class Recorder : public ILibraryListObserver {
public:
    uint32_t onLibraryListAction(ILibraryList*, const ListItemHandle& handle, uint32_t code, uint32_t,
                                 const void*) override
    {
        log.push_back(std::to_string(code) + ":" + (handle.isValid() ? std::to_string(handle.index) : "-"));
        return 0;
    }
    std::vector<std::string> log;
};

PlaceholderMap eqMap(uint32_t channel)
{
    PlaceholderMap map;
    setChannelPlaceholder(&map, channel);
    setPlaceholder(&map, "#BankNo", "0");
    setPlaceholder(&map, "#_BankNoForOn", "INVALID");
    setPlaceholder(&map, "#AllBand", "4");
    return map;
}

std::vector<char> bytesOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& p, const std::vector<char>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

uint32_t descriptorFolder(char* folder, uint32_t size, const char*)
{
    const std::string path = KX40_DESCRIPTORS;
    if (path.size() + 1 > size)
        return 0x80000000u;
    std::memcpy(folder, path.c_str(), path.size() + 1);
    return 0;
}

class LibraryListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("mixport-liblist-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        console.fields[0] = loadField(KX40_DESCRIPTORS, "Mixing.xml", "Mixing");
        console.fields[13] = loadField(LIBLIST_TEST_DATA, "preset-list-small.xml", "PresetList");
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string entry(uint32_t n) { return getText(console[13], "EQInput/Info/FileName", {0, 0, n}); }
    void setEntry(uint32_t n, const std::string& name)
    {
        put(console[13], "EQInput/Info/FileName", {0, 0, n}, OVariant(name.c_str(), 40));
    }
    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    uint32_t init(LibraryListForNimbus& list, ILibraryListObserver* observer = nullptr)
    {
        return list.initialize(0, &console, nullptr, &factory, folder.string(), 6, observer);
    }
    // A show whose checked values differ from the tree's defaults.
    void setEq(uint32_t channel, int32_t base)
    {
        put(console[0], "InputChannel/HPF/Frequency", {channel, 0, 0}, OVariant(uint32_t(800 + base)));
        put(console[0], "InputChannel/HPF/On", {channel, 0, 0}, OVariant(uint32_t(1)));
        for (uint32_t band = 0; band < 4; ++band)
            put(console[0], "InputChannel/PEQ/Bank/Band/Gain", {channel, 0, 0, band, 0},
                OVariant(int32_t(base + 100 * band - 350)));
    }
    uint32_t store(LibraryListForNimbus& list, const char* number, uint32_t channel, const char* title)
    {
        const PlaceholderMap map = eqMap(channel);
        return list.store(number, "InputChannel", 0, title, 0, &map, "", "opt", 0, 0, 0, 0);
    }

    fs::path folder;
    Console console;
    FieldFactory factory{"PresetInfo", "mms_PresetInfo.xml", descriptorFolder};
};

TEST(LibraryListNames, UniqueNamesAndHandles)
{
    const std::vector<std::string> taken = {"a.pst", "a (2).pst", "b (x).pst", ".pst", "c (9)"};
    auto isTaken = [&](const std::string& n) { return std::find(taken.begin(), taken.end(), n) != taken.end(); };
    const std::pair<const char*, const char*> cases[] = {
        {"a.pst", "a (3).pst"},         // " (2)" then counted on while taken
        {"b (x).pst", "b (x) (2).pst"}, // a non-digit ending is kept
        {".pst", ".pst (2)"},           // a leading dot does not split
        {"c (9)", "c (10)"},
        {"free.pst", "free.pst"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(makeUniqueName(name, isTaken), expected) << name;

    std::string made;
    ASSERT_EQ(makeItemFileName(&made, "pst"), 0u);
    ASSERT_EQ(made.size(), 36u);
    EXPECT_EQ(made.find_first_not_of("0123456789ABCDEF"), 32u);
    EXPECT_EQ(made.substr(32), ".pst");

    ListItemHandle a, b;
    EXPECT_EQ(setHandle(&a, -1, "x.pst"), kLibFailed);
    EXPECT_EQ(setHandle(&a, 2, ""), kLibFailed);
    ASSERT_EQ(setHandle(&a, 2, "x.pst"), 0u);
    ASSERT_EQ(setHandle(&b, 2, "y.pst"), 0u);
    EXPECT_FALSE(isSameItem(a, b));
    ASSERT_EQ(setHandle(&b, 2, "x.pst"), 0u);
    EXPECT_TRUE(isSameItem(a, b));
}

TEST_F(LibraryListTest, InputEqStoredFromChannel0RecallsOntoChannel5)
{
    setEq(0, 40);
    Recorder recorder;
    LibraryListForNimbus list;
    ASSERT_EQ(init(list, &recorder), 0u);
    ASSERT_EQ(store(list, "3", 0, "Vocal"), 0u);

    // One preset file, named in entry 3 and nowhere else.
    const auto files = filesInFolder();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size(), 36u);
    EXPECT_EQ(files[0].substr(32), ".pst");
    for (uint32_t n = 0; n < 8; ++n)
        EXPECT_EQ(entry(n), n == 3 ? files[0] : "") << n;
    // A new entry has no file yet when its store begins.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"3:-", "4:0"}));
    EXPECT_EQ(list.getCurrentItemTitle(), "Vocal");

    // Storing number 3 again rewrites the same file.
    setEq(0, 60);
    ASSERT_EQ(store(list, "3", 0, "Vocal 2"), 0u);
    EXPECT_EQ(filesInFolder(), files);

    // A fresh list over the same memory and folder finds the entry and
    // recalls it onto channel 5 only.
    setEq(0, 0);
    LibraryListForNimbus fresh;
    ASSERT_EQ(init(fresh), 0u);
    ListItemHandle handle;
    ASSERT_EQ(fresh.findItem(&handle, "3"), 0u);
    EXPECT_TRUE(fresh.isItemValid(handle));
    OVariant title;
    const uint32_t zero[5] = {};
    ASSERT_EQ(fresh.getItemInfo(handle, "Info/Title", zero, 5, &title, nullptr), 0u);
    EXPECT_STREQ(title.getString(), "Vocal 2");
    ASSERT_EQ(fresh.getItemInfo(handle, "Info/GroupName", zero, 5, &title, nullptr), 0u);
    EXPECT_STREQ(title.getString(), "Lib/InEQ");
    ASSERT_EQ(fresh.getItemInfo(handle, "Info/ChType", zero, 5, &title, nullptr), 0u);
    EXPECT_STREQ(title.getString(), "CH");

    const PlaceholderMap onto5 = eqMap(5);
    ASSERT_EQ(fresh.recall(handle, "InputChannel", 0, 0, &onto5, "", 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(getInt(console[0], "InputChannel/HPF/Frequency", {5, 0, 0}), 860);
    EXPECT_EQ(getInt(console[0], "InputChannel/HPF/On", {5, 0, 0}), 1);
    for (uint32_t band = 0; band < 4; ++band)
        EXPECT_EQ(getInt(console[0], "InputChannel/PEQ/Bank/Band/Gain", {5, 0, 0, band, 0}),
                  int32_t(60 + 100 * band - 350))
            << band;
    EXPECT_EQ(getInt(console[0], "InputChannel/PEQ/Bank/Band/Gain", {0, 0, 0, 1, 0}), -250);  // source untouched
    EXPECT_EQ(getInt(console[0], "InputChannel/PEQ/Bank/Band/Gain", {6, 0, 0, 1, 0}), 0);
    EXPECT_TRUE(isSameItem(fresh.getCurrentItem(), handle));
    EXPECT_EQ(fresh.getCurrentItemTitle(), "Vocal 2");

    // The caller's digest of another version of the entry: nothing recalled.
    DataHash other;
    const uint8_t bytes[16] = {1, 2, 3};
    other.set(bytes, sizeof bytes);
    setEq(5, 0);
    EXPECT_EQ(fresh.recallExpecting(handle, "InputChannel", &onto5, "", &other, nullptr), kLibDataChanged);
    EXPECT_EQ(getInt(console[0], "InputChannel/HPF/Frequency", {5, 0, 0}), 800);
    const DataHash* own = fresh.itemDigest(handle);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(fresh.recallExpecting(handle, "InputChannel", &onto5, "", own, nullptr), 0u);
    EXPECT_EQ(getInt(console[0], "InputChannel/HPF/Frequency", {5, 0, 0}), 860);
}

// A store reads the console with every field held for writing from the
// first access to the last, and a recall writes the whole entry within one
// such hold: another task's writes cannot come between them.
TEST_F(LibraryListTest, StoreAndRecallHoldTheConsoleThroughout)
{
    static CountingMutex mixing;  // outlives the fixture's fields
    console.fields[0] = loadField(KX40_DESCRIPTORS, "Mixing.xml", "Mixing", &mixing);
    setEq(0, 40);
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    mixing.holds = 0;
    ASSERT_EQ(store(list, "3", 0, "Vocal"), 0u);
    EXPECT_EQ(mixing.holds, 1u);

    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "3"), 0u);
    const PlaceholderMap onto5 = eqMap(5);
    mixing.writingHolds = 0;
    ASSERT_EQ(list.recall(handle, "InputChannel", 0, 0, &onto5, "", 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(mixing.writingHolds, 1u);
    EXPECT_EQ(getInt(console[0], "InputChannel/HPF/Frequency", {5, 0, 0}), 840);
}

// Holding the whole console takes the field locks in the order a
// field-to-field copy takes a pair of them (by address), whatever order the
// fields have in the console: two tasks doing one each never wait on each
// other's lock.
TEST_F(LibraryListTest, TheConsoleIsHeldInTheOrderACopyTakesTwoFields)
{
    struct OrderedMutex : MMS::IMutex {
        std::vector<const MMS::IMutex*>* taken = nullptr;
        MMS::Result lockRead() override { return MMS::kOk; }
        MMS::Result unlockRead() override { return MMS::kOk; }
        MMS::Result lockWrite() override { return MMS::kOk; }
        MMS::Result unlockWrite() override { return MMS::kOk; }
        MMS::Result lock() override
        {
            taken->push_back(this);
            return MMS::kOk;
        }
        MMS::Result unlock() override { return MMS::kOk; }
    };
    static OrderedMutex locks[2];  // outlive the fixture's fields
    std::vector<const MMS::IMutex*> taken;
    for (OrderedMutex& m : locks)
        m.taken = &taken;
    // The field that comes first in the console has the later lock.
    console.fields[0] = loadField(KX40_DESCRIPTORS, "Mixing.xml", "Mixing", &locks[1]);
    console.fields[13] = loadField(LIBLIST_TEST_DATA, "preset-list-small.xml", "PresetList", &locks[0]);
    taken.clear();
    ASSERT_EQ(lockFieldCollectionForWrite(&console), 0u);
    ASSERT_EQ(unlockFieldCollectionForWrite(&console), 0u);
    const bool firstIsLower = std::less<const MMS::IMutex*>()(&locks[0], &locks[1]);
    const std::vector<const MMS::IMutex*> expected = firstIsLower
        ? std::vector<const MMS::IMutex*>{&locks[0], &locks[1]}
        : std::vector<const MMS::IMutex*>{&locks[1], &locks[0]};
    EXPECT_EQ(taken, expected);
}

// An effect entry keeps its whole slot: recalled onto another slot it
// brings the parameters of both sides as they were stored, names the side
// recalled onto after the entry's title (16 characters at most) and leaves
// the name of the plug-in the slot runs alone.
TEST_F(LibraryListTest, AnEffectEntryNamesTheRackSideAfterItsTitle)
{
    console.fields[2] = loadField(KX40_DESCRIPTORS, "CoralRack.xml", "CoralRack");
    console.fields[13] = loadField(KX40_DESCRIPTORS, "mms_PresetList.xml", "PresetList");
    MMS::IField& coral = console[2];
    put(coral, "CoralRack2/PlugIn/PluginName", {1, 2, 0}, OVariant("Reverb", 32));
    put(coral, "CoralRack2/PlugIn/LR/Parameter/Value", {1, 2, 0, 4, 0}, OVariant(int32_t(777)));
    put(coral, "CoralRack2/PlugIn/LR/LibraryName", {1, 2, 0, 0}, OVariant("Source Side", 64));
    put(coral, "CoralRack2/PlugIn/PluginName", {1, 6, 0}, OVariant("Reverb 2", 32));
    auto side = [](const char* slot, const char* lr) {
        PlaceholderMap map;
        setPlaceholder(&map, "#RackNo", "1");
        setPlaceholder(&map, "#SlotNo", slot);
        setPlaceholder(&map, "#LR", lr);
        setPlaceholder(&map, "#AllParam", "64");
        return map;
    };
    LibraryListForNimbus list;
    ASSERT_EQ(list.initialize(30, &console, nullptr, &factory, folder.string(), 8, nullptr), 0u);
    const PlaceholderMap from = side("2", "0");
    ASSERT_EQ(list.store("1", "", 0, "Cathedral Hall Long", 0, &from, "", "", 0, 0, 0, 0), 0u);
    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "1"), 0u);
    const PlaceholderMap onto = side("6", "1");
    ASSERT_EQ(list.recall(handle, "", 0, 0, &onto, "", 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(getInt(coral, "CoralRack2/PlugIn/LR/Parameter/Value", {1, 6, 0, 4, 0}), 777);
    EXPECT_EQ(getText(coral, "CoralRack2/PlugIn/LR/LibraryName", {1, 6, 1, 0}), "Cathedral Hall L");
    EXPECT_EQ(getText(coral, "CoralRack2/PlugIn/PluginName", {1, 6, 0}), "Reverb 2");
}

TEST_F(LibraryListTest, FailedStoresAnswerTheirCodeAndWriteNothing)
{
    setEq(0, 40);
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    ASSERT_EQ(store(list, "1", 0, "Kept"), 0u);
    const auto files = filesInFolder();
    ASSERT_EQ(files.size(), 1u);
    const auto before = bytesOf(folder / files[0]);

    // The console's data cannot be taken: the entry's own code comes back,
    // no file is written and the new number is not listed.
    const uint32_t noChannel = list.store("2", "InputChannel", 0, "New", 0, nullptr, "", "", 0, 0, 0, 0);
    EXPECT_TRUE(noChannel & 0x80000000u);
    EXPECT_EQ(list.store("1", "InputChannel", 0, "Over", 0, nullptr, "", "", 0, 0, 0, 0), noChannel);
    EXPECT_EQ(filesInFolder(), files);
    EXPECT_EQ(bytesOf(folder / files[0]), before);
    EXPECT_EQ(entry(2), "");
    ListItemHandle handle;
    EXPECT_EQ(list.findItem(&handle, "2"), kLibFailed);
    EXPECT_EQ(list.getStoredItemCount(), 1u);
    EXPECT_EQ(list.getCurrentItemTitle(), "Kept");

    // A protected entry is refused before anything is taken.
    ASSERT_EQ(list.findItem(&handle, "1"), 0u);
    const uint32_t zero[5] = {};
    ASSERT_EQ(list.loadItem(handle), 0u);
    ASSERT_EQ(list.setItemInfo(handle, "Info/Protect", zero, 5, OVariant(uint32_t(1)), 0), 0u);
    ASSERT_EQ(list.writeItem(handle), 0u);
    const auto protectedBytes = bytesOf(folder / files[0]);
    EXPECT_EQ(store(list, "1", 0, "Over"), kLibProtected);
    EXPECT_EQ(bytesOf(folder / files[0]), protectedBytes);

    // Without an information record the store fails as a whole: no file.
    LibraryListForNimbus bare;
    ASSERT_EQ(bare.initialize(0, &console, nullptr, nullptr, folder.string(), 6, nullptr), 0u);
    EXPECT_TRUE(bare.store("4", "InputChannel", 0, "x", 0, nullptr, "", "", 0, 0, 0, 0) & 0x80000000u);
    EXPECT_EQ(filesInFolder(), files);
    EXPECT_EQ(entry(4), "");

    // A full list and a built-in kind refuse.
    for (const char* n : {"0", "2", "3", "4", "5"})
        ASSERT_EQ(store(list, n, 0, "t"), 0u) << n;
    EXPECT_EQ(store(list, "6", 0, "t"), kLibNotSetUp);
    EXPECT_EQ(filesInFolder().size(), 6u);
    EXPECT_EQ(store(list, "9", 0, "t"), kLibFailed);  // beyond the name list
}

TEST_F(LibraryListTest, RefreshKeepsTheUsersFiles)
{
    setEq(0, 40);
    {
        LibraryListForNimbus list;
        ASSERT_EQ(init(list), 0u);
        ASSERT_EQ(store(list, "0", 0, "A"), 0u);
        ASSERT_EQ(store(list, "1", 0, "B"), 0u);
    }
    const std::string a = entry(0), b = entry(1);
    writeBytes(folder / "garbage.pst", {'x', 'y', 'z'});
    writeBytes(folder / "unlisted.pst", {'u'});
    fs::create_directories(folder.parent_path() / "outside");
    writeBytes(folder.parent_path() / "outside" / "x.pst", {'o'});
    fs::remove(folder / b);
    setEntry(2, "garbage.pst");
    setEntry(3, "../outside/x.pst");
    setEntry(4, "/etc/passwd");

    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    EXPECT_EQ(entry(0), a);
    EXPECT_EQ(entry(1), "");  // its file is gone
    EXPECT_EQ(list.skippedEntries(), 2u);
    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "2"), 0u);  // unreadable: listed, invalid
    EXPECT_FALSE(list.isItemValid(handle));
    EXPECT_EQ(list.findItem(&handle, "3"), kLibFailed);
    EXPECT_TRUE(list.hasUnusedFiles());
    EXPECT_EQ(list.unusedFiles(), std::vector<std::string>{"unlisted.pst"});
    ASSERT_EQ(list.refresh(true), 0u);
    ASSERT_EQ(list.refresh(false), 0u);
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{a, "garbage.pst", "unlisted.pst"}));
    EXPECT_TRUE(fs::exists(folder.parent_path() / "outside" / "x.pst"));
    fs::remove_all(folder.parent_path() / "outside");

    // Removing an entry deletes its own file and blanks its number only.
    ASSERT_EQ(list.findItem(&handle, "0"), 0u);
    ASSERT_EQ(list.remove(handle), 0u);
    EXPECT_EQ(entry(0), "");
    EXPECT_EQ(entry(2), "garbage.pst");
    EXPECT_FALSE(fs::exists(folder / a));
    EXPECT_EQ(list.getItemHandle(handle.index).index, -1);  // a freed slot

    // Files no entry names go only when asked for, one or all.
    writeBytes(folder / "second.pst", {'s'});
    ASSERT_EQ(list.refresh(true), 0u);
    ASSERT_EQ(list.unusedFiles(), (std::vector<std::string>{"second.pst", "unlisted.pst"}));
    EXPECT_EQ(list.removeFirstUnusedFile(), 0u);
    EXPECT_EQ(list.unusedFiles().size(), 1u);
    EXPECT_EQ(list.removeUnusedFiles(), 0u);
    EXPECT_FALSE(list.hasUnusedFiles());
    EXPECT_FALSE(fs::exists(folder / "unlisted.pst"));
    EXPECT_FALSE(fs::exists(folder / "second.pst"));
    EXPECT_TRUE(fs::exists(folder / "garbage.pst"));
}

// A folder crowded past the list's listing limit (its capacity and 100)
// lists only part of its files: the entries whose files it cut off are
// still the user's and stay, and they do not count as unused. An entry that
// names a link is left out, never followed, and kept.
TEST_F(LibraryListTest, ACrowdedFolderBlanksNoEntry)
{
    setEq(0, 40);
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    for (const char* number : {"0", "1", "2", "3", "4"})
        ASSERT_EQ(store(list, number, 0, "A"), 0u);
    std::vector<std::string> stored;
    for (uint32_t n = 0; n < 5; ++n)
        stored.push_back(entry(n));
    for (int i = 0; i < 1000; ++i)
        writeBytes(folder / ("extra-" + std::to_string(i) + ".pst"), {'x'});
    fs::create_directories(folder.parent_path() / "outside");
    writeBytes(folder.parent_path() / "outside" / "x.pst", {'o'});
    fs::create_symlink(folder.parent_path() / "outside" / "x.pst", folder / "link.pst");
    setEntry(5, "link.pst");

    // At start-up, and at a refresh of a list already started.
    for (bool refresh : {false, true}) {
        LibraryListForNimbus again;
        ASSERT_EQ(init(again), 0u);
        if (refresh)
            ASSERT_EQ(again.refresh(true), 0u);
        for (uint32_t n = 0; n < 5; ++n) {
            EXPECT_EQ(entry(n), stored[n]) << n;
            ListItemHandle handle;
            ASSERT_EQ(again.findItem(&handle, std::to_string(n).c_str()), 0u) << n;
            EXPECT_TRUE(again.isItemValid(handle)) << n;
        }
        EXPECT_EQ(entry(5), "link.pst");
        ListItemHandle link;
        EXPECT_EQ(again.findItem(&link, "5"), kLibFailed);
        EXPECT_EQ(again.skippedEntries(), 1u);
        for (const std::string& unused : again.unusedFiles())
            EXPECT_EQ(std::find(stored.begin(), stored.end(), unused), stored.end()) << unused;
    }
    EXPECT_TRUE(fs::is_symlink(folder / "link.pst"));
    fs::remove_all(folder.parent_path() / "outside");
}

// Another task reaches the list through its locking decorator only: every
// operation it needs goes through, and the list's actions reach the
// decorator's observer naming the decorator.
TEST_F(LibraryListTest, TheExclusiveListServesTheRealList)
{
    struct Lists : ILibraryListObserver {
        uint32_t onLibraryListAction(ILibraryList* list, const ListItemHandle&, uint32_t code, uint32_t,
                                     const void*) override
        {
            lists.push_back(list);
            codes.push_back(code);
            return 0;
        }
        std::vector<ILibraryList*> lists;
        std::vector<uint32_t> codes;
    } seen;
    setEq(0, 40);
    LibraryListForNimbus list;
    RecursiveMutex mutex;
    ExclusiveLibraryList exclusive(&list, &mutex);
    exclusive.setObserver(&seen);
    ASSERT_EQ(init(list, &exclusive), 0u);
    const PlaceholderMap map = eqMap(0);
    ASSERT_EQ(exclusive.store("3", "InputChannel", 0, "Three", 0, &map, "", "", 0, 0, 0, 0), 0u);
    EXPECT_EQ(seen.codes, (std::vector<uint32_t>{kLibraryStoreBegins, kLibraryStoreEnded}));
    EXPECT_EQ(seen.lists, (std::vector<ILibraryList*>{&exclusive, &exclusive}));
    ListItemHandle handle;
    ASSERT_EQ(exclusive.findItem(&handle, "3"), 0u);
    char number[8] = {};
    ASSERT_EQ(exclusive.getItemNumber(handle, number, sizeof number), 0u);
    EXPECT_STREQ(number, "3");
    EXPECT_TRUE(exclusive.isItemValid(handle));
    EXPECT_FALSE(exclusive.isItemReadOnly(handle));
    EXPECT_EQ(exclusive.getCurrentItemTitle(), "Three");
    EXPECT_EQ(exclusive.getDirectoryPath(), folder.string());
    EXPECT_EQ(exclusive.refresh(), 0u);
    ASSERT_EQ(exclusive.findItem(&handle, "3"), 0u);
    const std::string file = entry(3);
    ASSERT_EQ(exclusive.remove(handle), 0u);
    EXPECT_EQ(entry(3), "");
    EXPECT_FALSE(fs::exists(folder / file));
    EXPECT_EQ(seen.lists.back(), &exclusive);
}

// An entry whose file cannot be deleted (here a folder of the user's under
// the entry's name) is not removed: it keeps its number and its file, and the
// user is told.
TEST_F(LibraryListTest, AnEntryWhoseFileCannotBeDeletedStaysListed)
{
    fs::create_directories(folder / "kept.pst");
    writeBytes(folder / "kept.pst" / "inside.txt", {'k'});
    setEntry(2, "kept.pst");
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "2"), 0u);
    EXPECT_EQ(list.remove(handle), kLibReadWrite);
    EXPECT_EQ(entry(2), "kept.pst");
    EXPECT_TRUE(fs::exists(folder / "kept.pst" / "inside.txt"));
    ListItemHandle again;
    ASSERT_EQ(list.findItem(&again, "2"), 0u);
    EXPECT_TRUE(isSameItem(handle, again));
    EXPECT_EQ(list.getStoredItemCount(), 1u);
}

TEST_F(LibraryListTest, CraftedPresetFilesAreRefusedAndKept)
{
    setEq(0, 40);
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    ASSERT_EQ(store(list, "0", 0, "A"), 0u);
    const std::string good = entry(0);
    const auto bytes = bytesOf(folder / good);
    ASSERT_GT(bytes.size(), 200u);

    // An output-EQ entry in the input-EQ folder: another library's values.
    std::vector<char> otherKind;
    {
        LibraryItemImplForNimbus item(&factory);
        ASSERT_EQ(item.initialize(1, &console, nullptr, folder.string()), 0u);
        PlaceholderMap map = eqMap(2);
        ASSERT_EQ(item.store("0", "Mix", "other.pst", "Mix EQ", map, "", "", 0), 0u);
        otherKind = bytesOf(folder / "other.pst");
        fs::remove(folder / "other.pst");
    }
    // The information block follows the 72-byte top block: its stored
    // length beyond the file, and its compressed data spoilt.
    std::vector<char> longBlock = bytes;
    longBlock[72 + 28] = 0x7F;
    std::vector<char> damaged = bytes;
    for (size_t i = 72 + 36 + 12; i < 72 + 36 + 20; ++i)
        damaged[i] ^= 0x5A;
    std::vector<char> foreign = bytes;
    std::memcpy(foreign.data() + 36, "Other", 6);  // the product name
    std::vector<char> scene = bytes;
    std::memcpy(scene.data() + 12, "Scene\0", 6);
    std::vector<char> oversize(size_t(kMaxPresetFileSize) + 1, '\0');
    std::memcpy(oversize.data(), bytes.data(), bytes.size());
    const std::vector<char> truncated(bytes.begin(), bytes.begin() + long(bytes.size() / 2));

    const struct {
        const char* what;
        std::vector<char> file;
        uint32_t code;
    } cases[] = {
        {"block beyond the file", longBlock, kLibReadWrite},
        {"damaged block", damaged, kLibReadWrite},
        {"foreign product", foreign, kLibWrongFile},
        {"scene container", scene, kLibWrongFile},
        {"another library", otherKind, kLibWrongFile},
        {"oversize", oversize, kLibReadWrite},
        {"truncated", truncated, kLibReadWrite},
    };
    for (const auto& c : cases) {
        writeBytes(folder / good, c.file);
        LibraryListForNimbus again;
        ASSERT_EQ(init(again), 0u) << c.what;
        ListItemHandle handle;
        ASSERT_EQ(again.findItem(&handle, "0"), 0u) << c.what;
        EXPECT_FALSE(again.isItemValid(handle)) << c.what;
        setEq(5, 0);
        const PlaceholderMap onto5 = eqMap(5);
        const uint32_t r = again.recall(handle, "InputChannel", 0, 0, &onto5, "", 0, 0, nullptr, nullptr);
        EXPECT_TRUE(r & 0x80000000u) << c.what << std::hex << " 0x" << r;
        if (c.code == kLibWrongFile)
            EXPECT_EQ(r, c.code) << c.what;
        EXPECT_EQ(getInt(console[0], "InputChannel/HPF/Frequency", {5, 0, 0}), 800) << c.what;
        EXPECT_EQ(bytesOf(folder / good), c.file) << c.what;
        EXPECT_EQ(entry(0), good) << c.what;
    }

    // Moving an entry to another file drops the old one only once the new
    // one was read.
    writeBytes(folder / good, bytes);
    writeBytes(folder / "bad.pst", {'x'});
    fs::copy_file(folder / good, folder / "copy.pst");
    LibraryItemImplForNimbus item(&factory);
    ASSERT_EQ(item.initialize(0, &console, nullptr, folder.string()), 0u);
    ASSERT_EQ(item.attachFile("0", good), 0u);
    EXPECT_TRUE(item.attachFile("0", "bad.pst") & 0x80000000u);
    EXPECT_TRUE(fs::exists(folder / good));
    ASSERT_EQ(item.attachFile("0", good), 0u);
    ASSERT_EQ(item.attachFile("0", "copy.pst"), 0u);
    EXPECT_FALSE(fs::exists(folder / good));
    EXPECT_TRUE(fs::exists(folder / "bad.pst"));
}

TEST_F(LibraryListTest, ImportCopiesAndMovesBetweenLists)
{
    setEq(0, 40);
    const fs::path other = folder / "other";
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    ASSERT_EQ(store(list, "1", 0, "A"), 0u);
    ASSERT_EQ(list.importItem(&list, "1", "2", false), 0u);
    EXPECT_NE(entry(2), "");
    EXPECT_NE(entry(2), entry(1));
    EXPECT_TRUE(fs::exists(folder / entry(2)));
    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "2"), 0u);
    EXPECT_TRUE(list.isItemValid(handle));
    const std::string first = entry(1);
    ASSERT_EQ(list.importItem(&list, "1", "4", true), 0u);
    EXPECT_EQ(entry(1), "");
    EXPECT_FALSE(fs::exists(folder / first));
    EXPECT_TRUE(fs::exists(folder / entry(4)));
    EXPECT_EQ(list.importItem(&list, "1", "5", false), kLibFailed);  // no such source
}

TEST_F(LibraryListTest, BuiltInListsListTheFactoryPresetsOnce)
{
    LibraryListForNimbus list;
    ASSERT_EQ(list.initialize(89, &console, nullptr, &factory, std::string(), 199, nullptr), 0u);
    const uint32_t count = list.getStoredItemCount();
    ASSERT_EQ(count, 38u);
    ASSERT_EQ(list.refresh(true), 0u);
    EXPECT_EQ(list.getStoredItemCount(), count);
    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "0"), 0u);
    EXPECT_STREQ(handle.fileName, "ROM");
    EXPECT_TRUE(list.isItemValid(handle));
    EXPECT_EQ(list.store("0", "InputChannel", 0, "x", 0, nullptr, "", "", 0, 0, 0, 0), kLibFailed);
}

} // namespace
namespace {

// What the library engine hands an input channel entry: the channel and the
// counts its templates enumerate; no head-amp port.
PlaceholderMap channelMap(uint32_t channel)
{
    PlaceholderMap map;
    for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"#AllEQBank", "2"}, {"#AllEQBand", "4"}, {"#AllDynNum", "2"}, {"#AllDynBank", "2"},
             {"#AllInsert", "2"}, {"#AllSurround", "1"}, {"#AllMuteGroup", "8"}, {"#AllInPatchBank", "2"},
             {"#HAInPort", "INVALID"}, {"#HAMSDecode", "INVALID"}, {"#_ChForMask", "0"}, {"#_ChForPatch", "0"},
             {"#_ChForRelation", "0"}})
        setPlaceholder(&map, key, value);
    return mapForChannel(map, channel);
}

TEST_F(LibraryListTest, ChannelEntriesFollowMonoAndStereoChannels)
{
    MMS::IField& mixing = console[0];
    // Channels 4 and 5 are a pair, 7 is mono; every checked value differs
    // from the tree's defaults.
    put(mixing, "InputChannel/Signal/Relation", {4, 0, 0}, OVariant(uint32_t(128)));
    put(mixing, "InputChannel/Signal/Relation", {5, 0, 0}, OVariant(uint32_t(1)));
    for (uint32_t ch : {4u, 5u, 7u}) {
        put(mixing, "InputChannel/Fader/Level", {ch, 0, 0}, OVariant(int32_t(-1000 - int32_t(ch))));
        put(mixing, "InputChannel/ToStereo/PanType", {ch, 0, 0}, OVariant("BALANCE", 16));
        put(mixing, "InputChannel/Out/Balance", {ch, 0, 0}, OVariant(int32_t(20 + ch)));
        put(mixing, "InputChannel/GainGang", {ch, 0}, OVariant(uint32_t(1)));
        put(mixing, "InputChannel/DelayGang", {ch, 0}, OVariant(uint32_t(1)));
    }
    put(mixing, "InputChannel/ToStereo/PanType", {7, 0, 0}, OVariant("PAN", 16));
    put(mixing, "InputChannel/Signal/Relation", {20, 0, 0}, OVariant(uint32_t(128)));
    put(mixing, "InputChannel/Signal/Relation", {21, 0, 0}, OVariant(uint32_t(1)));

    auto storeFrom = [&](uint32_t channel, const char* file) {
        LibraryItemImplForNimbus item(&factory);
        ASSERT_EQ(item.initialize(6, &console, nullptr, folder.string()), 0u);
        ASSERT_EQ(item.store("0", "InputChannel", file, "Pair", channelMap(channel), "", "", 0), 0u);
    };
    auto recallOnto = [&](const char* file, uint32_t channel) {
        LibraryItemImplForNimbus item(&factory);
        ASSERT_EQ(item.initialize(6, &console, nullptr, folder.string()), 0u);
        ASSERT_EQ(item.attachFile("0", file), 0u);
        EXPECT_EQ(item.recall("InputChannel", channelMap(channel), "", nullptr, nullptr), 0u) << file;
    };
    storeFrom(5, "pair.pst");  // stored from the second channel: 5 first, then 4
    storeFrom(7, "mono.pst");
    {
        LibraryItemImplForNimbus item(&factory);
        ASSERT_EQ(item.initialize(6, &console, nullptr, folder.string()), 0u);
        ASSERT_EQ(item.attachFile("0", "pair.pst"), 0u);
        OVariant v;
        const uint32_t zero[5] = {}, second[5] = {0, 1, 0, 0, 0};
        ASSERT_EQ(item.getInfo("Info/IncludedChNum", zero, 5, &v), 0u);
        EXPECT_EQ(v.getInteger(), 2u);
        ASSERT_EQ(item.getInfo("Info/Ch", second, 5, &v), 0u);
        EXPECT_EQ(v.getInteger(), 4u);
    }

    // The pair onto mono channel 9: the first stored channel's values, pan
    // type "PAN", balance and gangs 0.
    recallOnto("pair.pst", 9);
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {9, 0, 0}), -1005);
    EXPECT_EQ(getText(mixing, "InputChannel/ToStereo/PanType", {9, 0, 0}), "PAN");
    EXPECT_EQ(getInt(mixing, "InputChannel/Out/Balance", {9, 0, 0}), 0);
    EXPECT_EQ(getInt(mixing, "InputChannel/GainGang", {9, 0}), 0);
    EXPECT_EQ(getInt(mixing, "InputChannel/DelayGang", {9, 0}), 0);
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {10, 0, 0}), -32768);
    // It stays mono, whatever relation the entry carried.
    EXPECT_EQ(getInt(mixing, "InputChannel/Signal/Relation", {9, 0, 0}), 0);

    // The pair onto the pair 20/21 from its second channel: the lower stored
    // channel lands on the lower channel, pan types as stored.
    recallOnto("pair.pst", 21);
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {20, 0, 0}), -1004);
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {21, 0, 0}), -1005);
    EXPECT_EQ(getText(mixing, "InputChannel/ToStereo/PanType", {21, 0, 0}), "BALANCE");
    EXPECT_EQ(getInt(mixing, "InputChannel/Out/Balance", {21, 0, 0}), 25);

    // A mono channel onto the pair: both channels, balanced.
    recallOnto("mono.pst", 20);
    for (uint32_t ch : {20u, 21u}) {
        EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {ch, 0, 0}), -1007) << ch;
        EXPECT_EQ(getText(mixing, "InputChannel/ToStereo/PanType", {ch, 0, 0}), "BALANCE") << ch;
        EXPECT_EQ(getInt(mixing, "InputChannel/Out/Balance", {ch, 0, 0}), 0) << ch;
    }
    // And the pair stays a pair.
    EXPECT_EQ(getInt(mixing, "InputChannel/Signal/Relation", {20, 0, 0}), 128);
    EXPECT_EQ(getInt(mixing, "InputChannel/Signal/Relation", {21, 0, 0}), 1);
}

// A preset file of a stored file's version and id that holds only the
// stored entry's information, for a test to give it other contents.
void infoOnlyCopy(const fs::path& file, FILECACHE::MBDF& copy)
{
    FILECACHE::MBDF stored;
    ASSERT_EQ(stored.readFile(file.c_str(), true, nullptr, nullptr, 0) & 0x80000000u, 0u);
    ASSERT_EQ(copy.initialize("Preset", "Halden", stored.getVersion(), stored.getUniqueId(), 16), 0u);
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (auto* info = dynamic_cast<MBDFMMSFieldBlock*>(stored.getBlock(it));
            info && std::string(info->getSubName()) == "PresetInfo")
            ASSERT_EQ(copy.insertBlock(-1, *info), FILECACHE::kOk);
}

// A preset file whose contents are one field block per stored subtree (no
// custom-library text): read, recalled onto another channel, what this
// console cannot place named through the list, and kept whole when the
// entry's information is rewritten.
TEST_F(LibraryListTest, AnEntriesFormFileIsRecalledAndKeptWhole)
{
    setEq(0, 40);
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    ASSERT_EQ(store(list, "2", 0, "Entries"), 0u);
    const fs::path file = folder / entry(2);
    {
        FILECACHE::MBDF entries;
        ASSERT_NO_FATAL_FAILURE(infoOnlyCopy(file, entries));
        PlaceholderMap map = eqMap(0);
        setPlaceholder(&map, "#ChType", "InputChannel");
        PlaceholderTextMap text;
        makePlaceholderTextMap(&text, map, "InputChannel");
        std::vector<LibraryScopeEntry> records;
        ASSERT_EQ(buildScopeEntries(text, 0, &records, &console, 0, kScopeUsageStore, false), 0u);
        records.push_back(records.front());
        records.back().path = "InputChannel/Warp";  // not a parameter of this console
        for (const LibraryScopeEntry& record : records) {
            FieldData data;
            ASSERT_EQ(data.exportAt(&console[0], nullptr, record.address, false), 0u) << record.path;
            auto block = std::make_unique<MBDFMMSFieldBlock>();
            ASSERT_EQ(block->setFieldData("BAM", data, 6), 0u);
            ASSERT_EQ(block->setLabel(record.path.c_str()), 0u);
            ASSERT_EQ(entries.addBlock(std::move(block)), 0u);
        }
        ASSERT_EQ(entries.writeFile(file.c_str(), nullptr, nullptr) & 0x80000000u, 0u);
    }
    const auto bytes = bytesOf(file);
    // The preset fuzzer's seed "entries.pst" is this file:
    // MIXPORT_ENTRIES_SEED=<corpus>/entries.pst mmsfunc_librarylist_tests
    if (const char* seed = std::getenv("MIXPORT_ENTRIES_SEED"))
        fs::copy_file(file, seed, fs::copy_options::overwrite_existing);

    for (int pass = 0; pass < 2; ++pass) {
        setEq(5, 0);
        LibraryListForNimbus fresh;
        ASSERT_EQ(init(fresh), 0u);
        ListItemHandle handle;
        ASSERT_EQ(fresh.findItem(&handle, "2"), 0u);
        const PlaceholderMap onto5 = eqMap(5);
        EXPECT_EQ(fresh.recall(handle, "InputChannel", 0, 0, &onto5, "", 0, 0, nullptr, nullptr), kEntriesLeftOut);
        EXPECT_EQ(fresh.lastRecallLeftOut(),
                  (std::vector<std::string>{
                      "stored parameters \"InputChannel/Warp\" (BAM): not a parameter of this console"}));
        EXPECT_EQ(getInt(console[0], "InputChannel/HPF/Frequency", {5, 0, 0}), 840) << pass;
        for (uint32_t band = 0; band < 4; ++band)
            EXPECT_EQ(getInt(console[0], "InputChannel/PEQ/Bank/Band/Gain", {5, 0, 0, band, 0}),
                      40 + 100 * int32_t(band) - 350)
                << pass;
        if (pass == 0) {
            // A recall writes nothing; a new title rewrites the file with
            // every stored block, the one nothing takes included.
            EXPECT_EQ(bytesOf(file), bytes);
            const uint32_t zero[5] = {};
            ASSERT_EQ(fresh.setItemInfo(handle, "Info/Title", zero, 5, OVariant("Renamed", 16), 0), 0u);
            ASSERT_EQ(fresh.writeItem(handle), 0u);
            EXPECT_NE(bytesOf(file), bytes);
        }
    }
}

// A plain recall through the lists' recall filter leaves an isolated
// destination as it is: a stereo one only when both channels are isolated.
TEST_F(LibraryListTest, ChannelEntriesSpareIsolatedDestinations)
{
    console.fields[4] = loadField(KX40_DESCRIPTORS, "Setup.xml", "Setup");
    LibraryRecallFilterForNimbus& filter = LibraryRecallFilterForNimbus::instance();
    ASSERT_EQ(filter.initialize(&console, nullptr, nullptr), 0u);
    MMS::IField& mixing = console[0];
    put(mixing, "InputChannel/Fader/Level", {7, 0, 0}, OVariant(int32_t(-1007)));
    for (uint32_t ch : {20u, 21u}) {
        put(mixing, "InputChannel/Signal/Relation", {ch, 0, 0}, OVariant(uint32_t(ch == 20 ? 128 : 1)));
        put(console[4], "Isolate/InputChannel", {0, ch}, OVariant(uint32_t(1)));
    }
    LibraryItemImplForNimbus stored(&factory);
    ASSERT_EQ(stored.initialize(6, &console, nullptr, folder.string()), 0u);
    ASSERT_EQ(stored.store("0", "InputChannel", "mono.pst", "Mono", channelMap(7), "", "", 0), 0u);

    const struct {
        bool secondIsolated;
        bool changed;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        put(console[4], "Isolate/InputChannel", {0, 21}, OVariant(uint32_t(c.secondIsolated ? 1 : 0)));
        for (uint32_t ch : {20u, 21u})
            put(mixing, "InputChannel/ToStereo/PanType", {ch, 0, 0}, OVariant("PAN", 16));
        LibraryItemImplForNimbus item(&factory);
        ASSERT_EQ(item.initialize(6, &console, &filter, folder.string()), 0u);
        ASSERT_EQ(item.attachFile("0", "mono.pst"), 0u);
        EXPECT_EQ(item.recall("InputChannel", channelMap(20), "", nullptr, nullptr), 0u);
        for (uint32_t ch : {20u, 21u}) {
            EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {ch, 0, 0}), c.changed ? -1007 : -32768) << ch;
            EXPECT_EQ(getText(mixing, "InputChannel/ToStereo/PanType", {ch, 0, 0}), c.changed ? "BALANCE" : "PAN")
                << ch;
        }
    }
}

// The blocks of a preset file by tag, and the labels of its entry blocks.
struct PresetBlocks {
    uint32_t entries = 0;
    uint32_t custom = 0;
    std::vector<std::string> labels;
};

PresetBlocks blocksOf(const fs::path& file)
{
    PresetBlocks out;
    FILECACHE::MBDF stored;
    EXPECT_EQ(stored.readFile(file.c_str(), true, nullptr, nullptr, 0) & 0x80000000u, 0u) << file;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* block = stored.getBlock(it);
        if (std::string(block->getTag()) == kHaldenCustomLibraryTag)
            ++out.custom;
        auto* field = dynamic_cast<MBDFMMSFieldBlock*>(block);
        if (field && std::string(field->getSubName()) != "PresetInfo") {
            ++out.entries;
            out.labels.push_back(field->getLabel());
        }
    }
    return out;
}

PlaceholderMap mapOf(std::initializer_list<std::pair<const char*, const char*>> values)
{
    PlaceholderMap map;
    for (auto [key, value] : values)
        setPlaceholder(&map, key, value);
    return map;
}

// Each kind's entry is written as one "#MMS FIELD" block per stored subtree
// and, read back from its file by a fresh entry, lands its values (none of
// them the tree's default) on the destination.
TEST_F(LibraryListTest, EveryKindsEntryIsStoredAsEntriesAndRecalledFromItsFile)
{
    console.fields[2] = loadField(KX40_DESCRIPTORS, "CoralRack.xml", "CoralRack");
    console.fields[149] = loadField(KX40_DESCRIPTORS, "ConsoleSetup.xml", "ConsoleSetup");
    const struct {
        int32_t kind;
        const char* channelType;
        const char* presetType;
        PlaceholderMap from, onto;
        uint32_t field;
        const char* path;
        std::vector<uint32_t> source, destination;
        OVariant value;
        std::vector<std::string> labels;
    } cases[] = {
        {0, "InputChannel", "", eqMap(0), eqMap(5), 0, "InputChannel/PEQ/Bank/Band/Gain", {0, 0, 0, 2, 0},
         {5, 0, 0, 2, 0}, OVariant(int32_t(-230)), {"InputChannel/HPF", "InputChannel/LPF", "InputChannel/PEQ/Bank"}},
        {1, "Mix", "Mix", mapOf({{"#Ch", "2"}, {"#BankNo", "1"}, {"#AllBand", "8"}}),
         mapOf({{"#Ch", "4"}, {"#BankNo", "1"}, {"#AllBand", "8"}}), 0, "Mix/PEQ/Bank/Band/Frequency", {2, 0, 1, 6, 0},
         {4, 0, 1, 6, 0}, OVariant(uint32_t(3150)), {"Mix/HPF", "Mix/LPF", "Mix/PEQ/Bank"}},
        {2, "InputChannel", "KX Comp", mapOf({{"#Ch", "3"}, {"#DynNo", "1"}, {"#BankNo", "1"}}),
         mapOf({{"#Ch", "9"}, {"#DynNo", "1"}, {"#BankNo", "1"}}), 0, "InputChannel/Dynamics/Bank/KX_Comp/Threshold",
         {3, 1, 1, 0, 0}, {9, 1, 1, 0, 0}, OVariant(int32_t(-1250)), {"InputChannel/Dynamics/Bank"}},
        {9, "", "", mapOf({{"#Ch", "3"}}), mapOf({{"#Ch", "7"}}), 0, "Mix/MuteGroup/Assign", {2, 0, 3}, {2, 0, 7},
         OVariant(uint32_t(1)),
         {"Mute/Label", "InputChannel/MuteGroup", "Mix/MuteGroup", "Matrix/MuteGroup", "Stereo/MuteGroup"}},
        {7, "Matrix", "", channelMap(1), channelMap(3), 0, "Matrix/Fader/Level", {1, 0, 0}, {3, 0, 0},
         OVariant(int32_t(-640)), {"Matrix"}},
        {8, "", "", mapOf({{"#Ch", "2"}}), mapOf({{"#Ch", "5"}}), 0, "InputChannel/DCA/Assign", {3, 0, 2}, {3, 0, 5},
         OVariant(uint32_t(1)),
         {"DCA/Label", "InputChannel/DCA", "Mix/DCA", "Matrix/DCA", "Stereo/DCA"}},
        {30, "", "", mapOf({{"#RackNo", "1"}, {"#SlotNo", "2"}, {"#LR", "0"}, {"#AllParam", "64"}}),
         mapOf({{"#RackNo", "1"}, {"#SlotNo", "6"}, {"#LR", "0"}, {"#AllParam", "64"}}), 2,
         "CoralRack2/PlugIn/LR/Parameter/Value", {1, 2, 0, 4, 0}, {1, 6, 0, 4, 0}, OVariant(int32_t(777)),
         {"CoralRack2/PlugIn"}},
        {25, "", "", mapOf({{"#AllUdefBanks", "4"}}), mapOf({{"#AllUdefBanks", "4"}}), 149, "ClockFormat/Date", {0, 0},
         {0, 0}, OVariant(uint32_t(2)),
         {"UserDefine/Bank/Keys", "PageBookmark", "UserDefine/Bank/Knobs", "UserDefine/Bank/AssignableEncoder",
          "Preference", "ClockFormat"}},
    };
    for (const auto& c : cases) {
        const std::string what = "kind " + std::to_string(c.kind);
        MMS::IField& field = console[c.field];
        OVariant before;
        ASSERT_FALSE(MMS::isFailure(field.getPrm(&before, nullptr, nullptr, c.path, len(c.path) + 1,
                                                 std::vector<uint32_t>(c.destination).data(), levelsOf(c.path), false,
                                                 0)))
            << what;
        put(field, c.path, c.source, c.value);
        const std::string file = "kind" + std::to_string(c.kind) + ".pst";
        {
            LibraryItemImplForNimbus item(&factory);
            ASSERT_EQ(item.initialize(c.kind, &console, nullptr, folder.string()), 0u) << what;
            ASSERT_EQ(item.store("1", c.channelType, file, "Stored", c.from, c.presetType, "", 0), 0u) << what;
        }
        const PresetBlocks blocks = blocksOf(folder / file);
        EXPECT_EQ(blocks.custom, 0u) << what;
        EXPECT_EQ(blocks.labels, c.labels) << what;
        // The source changes after the store; only the stored value may arrive.
        if (c.source != c.destination)
            put(field, c.path, c.source, before);
        else
            put(field, c.path, c.source, OVariant(uint32_t(0)));
        LibraryItemImplForNimbus fresh(&factory);
        ASSERT_EQ(fresh.initialize(c.kind, &console, nullptr, folder.string()), 0u) << what;
        ASSERT_EQ(fresh.attachFile("1", file), 0u) << what;
        // The record counts the blocks of its one channel.
        const uint32_t first[5] = {};
        OVariant count;
        ASSERT_EQ(fresh.getInfo("Info/BlockNum", first, 5, &count), 0u) << what;
        EXPECT_EQ(count.getInteger(), blocks.entries) << what;
        EXPECT_EQ(fresh.recall(c.channelType, c.onto, c.presetType, nullptr, nullptr), 0u) << what;
        const OVariant after = get(field, c.path, c.destination);
        EXPECT_EQ(after.getInteger(), c.value.getInteger()) << what;
        EXPECT_NE(after.getInteger(), before.getInteger()) << what;
    }
}

// A file of the custom-library form, as entries were stored before, is
// still read and recalled.
TEST_F(LibraryListTest, AnEntryKeptAsCustomLibraryTextIsStillRecalled)
{
    setEq(0, 40);
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    ASSERT_EQ(store(list, "3", 0, "Text"), 0u);
    const fs::path file = folder / entry(3);
    {
        LibraryContentsImplForNimbus text;
        ASSERT_EQ(text.initialize(&console), 0u);
        PlaceholderMap map = eqMap(0);
        setPlaceholder(&map, "#ChType", "InputChannel");
        ASSERT_EQ(text.storeCustomLibrary(0, "InputChannel", "", map), 0u);
        ASSERT_FALSE(text.customText().empty());
        FILECACHE::MBDF custom;
        ASSERT_NO_FATAL_FAILURE(infoOnlyCopy(file, custom));
        auto block = std::make_unique<HaldenPresetCustomBlock>();
        ASSERT_EQ(block->setText(text.customText()), 0u);
        ASSERT_EQ(custom.addBlock(std::move(block)), 0u);
        ASSERT_EQ(custom.writeFile(file.c_str(), nullptr, nullptr) & 0x80000000u, 0u);
    }
    ASSERT_EQ(blocksOf(file).custom, 1u);
    ASSERT_EQ(blocksOf(file).entries, 0u);
    setEq(5, 0);
    LibraryListForNimbus fresh;
    ASSERT_EQ(init(fresh), 0u);
    ListItemHandle handle;
    ASSERT_EQ(fresh.findItem(&handle, "3"), 0u);
    const PlaceholderMap onto5 = eqMap(5);
    EXPECT_EQ(fresh.recall(handle, "InputChannel", 0, 0, &onto5, "", 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(getInt(console[0], "InputChannel/HPF/Frequency", {5, 0, 0}), 840);
    EXPECT_EQ(getInt(console[0], "InputChannel/PEQ/Bank/Band/Gain", {5, 0, 0, 3, 0}), 40 + 300 - 350);
}

// An older channel entry keeps its contents as custom-library text: a pair
// as two blocks, the stored channel's first. Read back from its file, the
// entry lands as the copy buffer's would: a pair onto a mono channel gives
// its first stored channel, "PAN", mono, no gangs; a pair onto a pair its
// lower channel to the lower one; a mono channel onto a pair both, balanced.
// Recalled onto another console's fields, it lands there only, and the
// recall filter is pointed back at the list's own fields afterwards.
TEST_F(LibraryListTest, AChannelEntryKeptAsTextFollowsMonoAndStereoChannels)
{
    console.fields[4] = loadField(KX40_DESCRIPTORS, "Setup.xml", "Setup");
    Console other;
    other.fields[0] = loadField(KX40_DESCRIPTORS, "Mixing.xml", "Mixing");
    other.fields[4] = loadField(KX40_DESCRIPTORS, "Setup.xml", "Setup");
    // The process's one filter may already have been set up by another test.
    LibraryRecallFilterForNimbus& filter = LibraryRecallFilterForNimbus::instance();
    if (filter.initialize(&console, nullptr, nullptr) != 0)
        filter.setSource(&console);

    auto setUp = [](MMS::IField& mixing) {
        for (uint32_t low : {4u, 20u, 30u}) {
            put(mixing, "InputChannel/Signal/Relation", {low, 0, 0}, OVariant(uint32_t(128)));
            put(mixing, "InputChannel/Signal/Relation", {low + 1, 0, 0}, OVariant(uint32_t(1)));
        }
        for (uint32_t ch : {4u, 5u, 7u, 9u, 10u, 20u, 21u, 30u, 31u}) {
            const bool source = ch < 8;
            put(mixing, "InputChannel/Fader/Level", {ch, 0, 0}, OVariant(int32_t(-1000 - int32_t(ch))));
            put(mixing, "InputChannel/ToStereo/PanType", {ch, 0, 0},
                OVariant(source && ch != 7 ? "BALANCE" : "PAN", 16));
            put(mixing, "InputChannel/Out/Balance", {ch, 0, 0}, OVariant(int32_t(20 + ch)));
            put(mixing, "InputChannel/GainGang", {ch, 0}, OVariant(uint32_t(source ? 1 : 0)));
            put(mixing, "InputChannel/DelayGang", {ch, 0}, OVariant(uint32_t(source ? 1 : 0)));
        }
        // The mono destination looks like the second channel of a pair so far.
        put(mixing, "InputChannel/ToStereo/PanType", {9, 0, 0}, OVariant("BALANCE", 16));
        put(mixing, "InputChannel/GainGang", {9, 0}, OVariant(uint32_t(1)));
        put(mixing, "InputChannel/DelayGang", {9, 0}, OVariant(uint32_t(1)));
    };
    setUp(console[0]);

    // The entry's information as a store writes it, its contents as text.
    auto storeAsText = [&](uint32_t from, const char* file, size_t blocks) {
        LibraryItemImplForNimbus item(&factory);
        ASSERT_EQ(item.initialize(6, &console, nullptr, folder.string()), 0u);
        ASSERT_EQ(item.store("0", "InputChannel", file, "Text", channelMap(from), "", "", 0), 0u);
        PlaceholderMap map = channelMap(from);
        setPlaceholder(&map, "#ChType", "InputChannel");
        LibraryContentsImplForNimbus text;
        ASSERT_EQ(text.initialize(&console), 0u);
        ASSERT_EQ(text.storeCustomLibrary(6, "InputChannel", "", map), 0u);
        ASSERT_EQ(text.contentsContainer().getBlockCount(), blocks);
        const fs::path path = folder / file;
        FILECACHE::MBDF custom;
        ASSERT_NO_FATAL_FAILURE(infoOnlyCopy(path, custom));
        FILECACHE::MBDF& kept = text.contentsContainer();
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            auto block = std::make_unique<HaldenPresetCustomBlock>();
            ASSERT_EQ(block->setText(static_cast<HaldenPresetCustomBlock*>(kept.getBlock(it))->text()), 0u);
            ASSERT_EQ(custom.addBlock(std::move(block)), 0u);
        }
        ASSERT_EQ(custom.writeFile(path.c_str(), nullptr, nullptr) & 0x80000000u, 0u);
        ASSERT_EQ(blocksOf(path).custom, blocks);
        ASSERT_EQ(blocksOf(path).entries, 0u);
    };
    storeAsText(5, "pair.pst", 2);  // stored from the second channel: 5 first, then 4
    storeAsText(7, "mono.pst", 1);

    struct Want {
        uint32_t channel;
        int32_t level;
        const char* panType;
        int32_t balance;
        uint32_t relation, gangs;
    };
    const struct {
        const char* what;
        const char* file;
        uint32_t onto;
        bool elsewhere;
        std::vector<Want> want;
    } cases[] = {
        {"pair onto mono: the first stored channel, PAN, mono, no gangs", "pair.pst", 9, false,
         {{9, -1005, "PAN", 0, 0, 0}, {10, -1010, "PAN", 30, 0, 0}}},
        {"pair onto pair from its second channel: lower onto lower, as stored", "pair.pst", 21, false,
         {{20, -1004, "BALANCE", 24, 128, 1}, {21, -1005, "BALANCE", 25, 1, 1}}},
        {"mono onto pair: both channels, balanced, still a pair", "mono.pst", 30, false,
         {{30, -1007, "BALANCE", 0, 128, 1}, {31, -1007, "BALANCE", 0, 1, 1}}},
        {"pair onto another console's pair", "pair.pst", 21, true,
         {{20, -1004, "BALANCE", 24, 128, 1}, {21, -1005, "BALANCE", 25, 1, 1}}},
    };
    for (const auto& c : cases) {
        setUp(console[0]);
        setUp(other[0]);
        LibraryItemImplForNimbus item(&factory);
        ASSERT_EQ(item.initialize(6, &console, &filter, folder.string()), 0u);
        ASSERT_EQ(item.attachFile("0", c.file), 0u);
        EXPECT_EQ(item.recall("InputChannel", channelMap(c.onto), "", nullptr, c.elsewhere ? &other : nullptr), 0u)
            << c.what;
        EXPECT_EQ(filter.setSource(&console), &console) << c.what;
        MMS::IField& onto = c.elsewhere ? other[0] : console[0];
        MMS::IField& untouched = c.elsewhere ? console[0] : other[0];
        for (const Want& w : c.want) {
            const std::string at = std::string(c.what) + ", channel " + std::to_string(w.channel);
            EXPECT_EQ(getInt(onto, "InputChannel/Fader/Level", {w.channel, 0, 0}), w.level) << at;
            EXPECT_EQ(getText(onto, "InputChannel/ToStereo/PanType", {w.channel, 0, 0}), w.panType) << at;
            EXPECT_EQ(getInt(onto, "InputChannel/Out/Balance", {w.channel, 0, 0}), w.balance) << at;
            EXPECT_EQ(uint32_t(getInt(onto, "InputChannel/Signal/Relation", {w.channel, 0, 0})), w.relation) << at;
            EXPECT_EQ(uint32_t(getInt(onto, "InputChannel/GainGang", {w.channel, 0})), w.gangs) << at;
            EXPECT_EQ(uint32_t(getInt(onto, "InputChannel/DelayGang", {w.channel, 0})), w.gangs) << at;
            EXPECT_EQ(getInt(untouched, "InputChannel/Fader/Level", {w.channel, 0, 0}), -1000 - int32_t(w.channel))
                << at;
        }
    }
}

// A store that cannot take one of its subtrees (here the partner a corrupt
// pair relation names beyond the last channel) fails as a whole: the entry
// keeps its file, byte for byte, and no other file appears.
TEST_F(LibraryListTest, AStoreThatCannotTakeASubtreeWritesNothing)
{
    MMS::IField& mixing = console[0];
    put(mixing, "InputChannel/Fader/Level", {0, 0, 0}, OVariant(int32_t(-900)));
    put(mixing, "InputChannel/Fader/Level", {143, 0, 0}, OVariant(int32_t(-400)));
    put(mixing, "InputChannel/Signal/Relation", {143, 0, 0}, OVariant(uint32_t(128)));
    LibraryItemImplForNimbus item(&factory);
    ASSERT_EQ(item.initialize(6, &console, nullptr, folder.string()), 0u);
    ASSERT_EQ(item.store("0", "InputChannel", "kept.pst", "Kept", channelMap(0), "", "", 0), 0u);
    const auto files = filesInFolder();
    const auto bytes = bytesOf(folder / "kept.pst");

    for (const char* file : {"kept.pst", "new.pst"}) {
        EXPECT_EQ(item.store("0", "InputChannel", file, "Last", channelMap(143), "", "", 0), kLibFailed) << file;
        EXPECT_EQ(filesInFolder(), files) << file;
        EXPECT_EQ(bytesOf(folder / "kept.pst"), bytes) << file;
        ASSERT_FALSE(item.leftOut().empty()) << file;
        EXPECT_EQ(item.leftOut().back(), "parameters \"InputChannel\" of the INPUT CH LIBRARY: not on this console")
            << file;
    }
    // The entry is still the one stored first.
    put(mixing, "InputChannel/Fader/Level", {6, 0, 0}, OVariant(int32_t(0)));
    EXPECT_EQ(item.getFileName(), "kept.pst");
    EXPECT_EQ(item.recall("InputChannel", channelMap(6), "", nullptr, nullptr), 0u);
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {6, 0, 0}), -900);
}

} // namespace

namespace {

// The list's smaller operations: texts into the information, read-only
// entries, the operations this list has no entries for, and emptying the
// list, each with its refusals; nothing outside the list's own files changes.
TEST_F(LibraryListTest, InformationReadOnlyAndRemoveAllKeepToTheListsOwnFiles)
{
    setEq(0, 40);
    Recorder recorder;
    LibraryListForNimbus list;
    ASSERT_EQ(init(list, &recorder), 0u);
    ASSERT_EQ(store(list, "1", 0, "A"), 0u);
    ASSERT_EQ(store(list, "3", 0, "B"), 0u);
    ListItemHandle one, three, stale;
    ASSERT_EQ(list.findItem(&one, "1"), 0u);
    ASSERT_EQ(list.findItem(&three, "3"), 0u);
    stale = three;
    std::strcpy(stale.fileName, "0123.pst");
    const uint32_t zero[5] = {};

    ASSERT_EQ(list.setItemInfoString(one, "Info/Title", zero, 5, "Vocal warm", 0), 0u);
    OVariant title;
    ASSERT_EQ(list.getItemInfo(one, "Info/Title", zero, 5, &title, nullptr), 0u);
    EXPECT_STREQ(title.getString(), "Vocal warm");
    ASSERT_EQ(list.setItemInfoString(one, "Info/Title", zero, 5, nullptr, 0), 0u);
    ASSERT_EQ(list.getItemInfo(one, "Info/Title", zero, 5, &title, nullptr), 0u);
    EXPECT_STREQ(title.getString(), "");
    EXPECT_EQ(list.setItemInfoString(stale, "Info/Title", zero, 5, "x", 0), kLibFailed);
    EXPECT_EQ(list.setItemInfoString(one, nullptr, zero, 5, "x", 0), kLibFailed);

    EXPECT_FALSE(list.isItemReadOnly(one));
    ASSERT_EQ(list.setItemInfo(three, "Info/Protect", zero, 5, OVariant(uint32_t(1)), 0), 0u);
    EXPECT_TRUE(list.isItemReadOnly(three));
    EXPECT_FALSE(list.isItemReadOnly(stale));

    // No simple recall, no requests, no entries without a number: refused,
    // and no file is made.
    const auto before = filesInFolder();
    recorder.log.clear();
    EXPECT_EQ(list.recallSimple(one), kLibFailed);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"1:" + std::to_string(one.index),
                                                      "2:" + std::to_string(one.index)}));
    EXPECT_EQ(list.recallSimple(stale), kLibFailed);
    EXPECT_EQ(recorder.log.size(), 2u);
    EXPECT_EQ(list.requestItem(one), kLibFailed);
    ListItemHandle made = one;
    EXPECT_EQ(list.storeNew(&made, ListItemHandle()), kLibFailed);
    EXPECT_FALSE(made.isValid());
    made = one;
    EXPECT_EQ(list.importItemAsNew(&list, one, &made, false), kLibFailed);
    EXPECT_FALSE(made.isValid());
    EXPECT_EQ(filesInFolder(), before);
    EXPECT_EQ(list.getStoredItemCount(), 2u);

    // Emptying the list: an entry whose file cannot be deleted stays with
    // its number; the others go with their files; a file of the user's
    // that no entry names stays.
    writeBytes(folder / "notes.txt", {'n'});
    fs::create_directories(folder / "kept.pst");
    writeBytes(folder / "kept.pst" / "inside.txt", {'k'});
    setEntry(5, "kept.pst");
    ASSERT_EQ(list.refresh(false), 0u);
    const std::string first = entry(1), second = entry(3);
    EXPECT_EQ(list.removeAll(), kLibFailed);
    EXPECT_EQ(entry(1), "");
    EXPECT_EQ(entry(3), "");
    EXPECT_EQ(entry(5), "kept.pst");
    EXPECT_FALSE(fs::exists(folder / first));
    EXPECT_FALSE(fs::exists(folder / second));
    EXPECT_TRUE(fs::exists(folder / "kept.pst" / "inside.txt"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_EQ(list.getStoredItemCount(), 1u);
    fs::remove_all(folder / "kept.pst");
    EXPECT_EQ(list.removeAll(), 0u);
    EXPECT_EQ(list.getStoredItemCount(), 0u);
    EXPECT_EQ(entry(5), "");
    EXPECT_FALSE(list.getCurrentItem().isValid());

    LibraryListForNimbus builtIn;
    ASSERT_EQ(builtIn.initialize(89, &console, nullptr, &factory, std::string(), 199, nullptr), 0u);
    ListItemHandle rom;
    ASSERT_EQ(builtIn.findItem(&rom, "0"), 0u);
    EXPECT_TRUE(builtIn.isItemReadOnly(rom));
    EXPECT_EQ(builtIn.removeAll(), kLibFailed);
    EXPECT_EQ(builtIn.getStoredItemCount(), 38u);
}

} // namespace

// A store, a remove and a store over an entry write the name-list slots
// whose name changed and no other; a slot no entry owns is still cleared.
TEST_F(LibraryListTest, TheNameListTakesOnlyTheSlotsThatChanged)
{
    auto counted = loadField<SlotWriteField>(LIBLIST_TEST_DATA, "preset-list-small.xml", "PresetList");
    SlotWriteField& names = *counted;
    console.fields[13] = std::move(counted);
    setEq(0, 40);
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);

    names.slots.clear();
    ASSERT_EQ(store(list, "3", 0, "Vocal"), 0u);
    EXPECT_EQ(names.slots, (std::vector<uint32_t>{3}));
    const std::string third = entry(3);
    EXPECT_FALSE(third.empty());

    names.slots.clear();
    ASSERT_EQ(store(list, "5", 0, "Keys"), 0u);
    EXPECT_EQ(names.slots, (std::vector<uint32_t>{5}));

    // The same entry stored again keeps its file name: nothing to write.
    names.slots.clear();
    ASSERT_EQ(store(list, "3", 0, "Vocal 2"), 0u);
    EXPECT_EQ(names.slots, std::vector<uint32_t>{});
    EXPECT_EQ(entry(3), third);

    // A name nobody lists (left out as not a bare file name) goes with the
    // next write, as it went when the whole list was written.
    setEntry(7, "../outside.pst");
    names.slots.clear();
    ASSERT_EQ(store(list, "1", 0, "Bass"), 0u);
    EXPECT_EQ(names.slots, (std::vector<uint32_t>{1, 7}));
    EXPECT_EQ(entry(7), "");

    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "3"), 0u);
    names.slots.clear();
    ASSERT_EQ(list.remove(handle), 0u);
    EXPECT_EQ(names.slots, (std::vector<uint32_t>{3}));
    for (uint32_t n = 0; n < 8; ++n)
        EXPECT_EQ(entry(n).empty(), n != 1 && n != 5) << n;
}

// Preset files skip the wait for the disk only inside the working area: a
// folder that merely starts with the area's name is not inside it.
TEST(LibraryWorkingArea, OnlyTheAreaAndWhatLiesBelowItAreInside)
{
    const struct {
        const char* path;
        bool inside;
    } cases[] = {
        {"/a/area", true},     {"/a/area/", true},       {"/a/area/x", true},    {"/a/area/x/Preset/EQ", true},
        {"/a/areaX/x", false}, {"/a/areaX", false},      {"/a/are", false},      {"/a", false},
        {"/b/area/x", false},  {"/a/area/../b", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isInsideWorkingArea(c.path, "/a/area"), c.inside) << c.path;
    EXPECT_FALSE(isInsideWorkingArea("/a/area/x", ""));
}
