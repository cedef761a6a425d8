// Library lists over the console's mixing tree and a small name list:
// entries stored and recalled through their preset files, the console held
// throughout, and stores that fail without writing.
#include <gtest/gtest.h>

#include "library_list_fixture.h"

using namespace liblist_test;

namespace {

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

} // namespace
