// The list's smaller operations, the name-list slots a change writes and the
// working area the preset files skip the wait for the disk in.
#include <gtest/gtest.h>

#include "library_list_fixture.h"

using namespace liblist_test;

namespace {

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
