// The library store and recall engine over library lists that keep their
// items as library contents of the KX40 memories and record what the engine
// hands them: for each kind of the engine, a value goes into an item and
// comes back from it; the placeholders and item texts each function hands
// its list; the store and recall checks; the item information; the copy
// buffers. The same kinds on a booted console's own lists, recalled by
// device control, are in library_console_test.cpp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "DescriptorLoader.h"
#include "FieldCollection.h"
#include "FieldImpl.h"
#include "LibraryFunctions.h"
#include "contents/LibraryContents.h"
#include "librarylist/LibraryList.h"
#include "scene_lists.h"
#include "snapshot_api.h"

using namespace UI;

namespace {

const MMS::MmsSymbol kSymbols[] = {{"INPUT", 144}, {"FXRACK", 24}};

std::unique_ptr<MMS::Field> load(const char* file, const char* root)
{
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    const std::string folder = KX40_DESCRIPTORS;
    const uint32_t n = uint32_t(std::strlen(root) + 1);
    EXPECT_FALSE(MMS::isFailure(mms_loadDefinitionXml(field.get(), root, n, root, n, folder.c_str(),
                                                      uint32_t(folder.size() + 1), file,
                                                      uint32_t(std::strlen(file) + 1), MMS::kFinishReady, kSymbols,
                                                      2)));
    return field;
}

void put(MMS::IField& f, const char* path, std::vector<uint32_t> indices, const OVariant& value)
{
    indices.resize(8, 0);
    ASSERT_FALSE(MMS::isFailure(f.setPrm(value, nullptr, path, uint32_t(std::strlen(path) + 1), indices.data(), 8,
                                         false, 0, 0, 0, nullptr)))
        << path;
}

int32_t get(MMS::IField& f, const char* path, std::vector<uint32_t> indices)
{
    indices.resize(8, 0);
    OVariant v;
    EXPECT_FALSE(MMS::isFailure(
        f.getPrm(&v, nullptr, nullptr, path, uint32_t(std::strlen(path) + 1), indices.data(), 8, false, 0)))
        << path;
    return int32_t(v.getInteger());
}

std::string text(MMS::IField& f, const char* path, std::vector<uint32_t> indices)
{
    indices.resize(8, 0);
    OVariant v;
    f.getPrm(&v, nullptr, nullptr, path, uint32_t(std::strlen(path) + 1), indices.data(), 8, false, 0);
    return v.getString() ? v.getString() : "";
}

class Fields : public MMSFUNC::FieldCollection {
public:
    MMS::IField* getField(uint32_t n) override
    {
        auto it = fields.find(n);
        return it == fields.end() ? nullptr : it->second;
    }
    const MMSFUNC::FieldInfo& getFieldInfo(uint32_t n) override { return MMSFUNC::fieldInfoOf(n); }
    uint32_t getFieldCount() override { return MMSFUNC::kFieldCount; }
    uint32_t resetFieldBroker() override { return 0; }
    std::map<uint32_t, MMS::IField*> fields;
};

// A library list that keeps each item as library contents, as the
// console's lists do, and remembers what it was handed (the console's own
// lists keep no record of the placeholders a call brought).
class ContentsList : public MMSFUNC::ILibraryList {
public:
    struct Item {
        std::string number, title, presetType, presetOption, channelType;
        uint8_t protect = 0;
        MMSFUNC::LibraryChannelMap map;
        std::unique_ptr<MMSFUNC::LibraryContentsImplForNimbus> contents;
    };

    ContentsList(uint32_t kind, MMSFUNC::FieldCollection* fields) : kind_(kind), fields_(fields) {}

    uint32_t getStoredItemCount() override { return uint32_t(items.size()); }
    uint32_t store(const char* number, const char* channelType, uint32_t, const char* title, uint32_t,
                   const MMSFUNC::LibraryChannelMap* map, const char* presetType, const char* presetOption, uint32_t,
                   uint32_t, uint32_t, uint32_t) override
    {
        Item& item = items[number];
        item.number = number;
        item.title = title ? title : "";
        item.presetType = presetType ? presetType : "";
        item.presetOption = presetOption ? presetOption : "";
        item.channelType = channelType ? channelType : "";
        item.map = *map;
        item.contents = std::make_unique<MMSFUNC::LibraryContentsImplForNimbus>();
        item.contents->initialize(fields_);
        return item.contents->store(kind_, item.channelType.c_str(), item.presetType.c_str(),
                                    withListPlaceholders(*map, item.channelType));
    }
    uint32_t recall(const MMSFUNC::ListItemHandle& handle, const char* firstName, uint32_t, uint32_t,
                    const MMSFUNC::LibraryChannelMap* map, const char* secondName, uint32_t, uint32_t,
                    const MMSFUNC::LibraryRecallRecord* record, void*) override
    {
        Item* item = find(handle);
        if (!item)
            return 0x80000000u;
        lastRecallMap = *map;
        lastRecallFirst = firstName ? firstName : "";
        lastRecallSecond = secondName ? secondName : "";
        lastRecord = *record;
        const std::string kind = firstName ? firstName : "";
        return item->contents->recall(kind_, kind.c_str(), secondName ? secondName : "",
                                      withListPlaceholders(*map, kind), false, nullptr);
    }
    uint32_t findItem(MMSFUNC::ListItemHandle* handle, const char* number) override
    {
        auto it = items.find(number);
        if (it == items.end())
            return 0x80000000u;
        handle->index = int32_t(std::distance(items.begin(), it));
        std::snprintf(handle->fileName, sizeof handle->fileName, "item%s", number);
        return 0;
    }
    uint32_t loadItem(const MMSFUNC::ListItemHandle& h) override { return find(h) ? 0 : 0x80000000u; }
    uint32_t writeItem(const MMSFUNC::ListItemHandle& h) override { return find(h) ? ++writes, 0 : 0x80000000u; }
    uint32_t setItemInfo(const MMSFUNC::ListItemHandle& h, const char* key, const uint32_t*, uint32_t,
                         const OVariant& value, uint32_t) override
    {
        Item* item = find(h);
        if (!item || std::strcmp(key, "Info/Title") != 0)
            return 0x80000000u;
        if (refuseTitles)
            return 0x80000009u;
        item->title = value.getString();
        return 0;
    }
    uint32_t getItemInfo(const MMSFUNC::ListItemHandle& h, const char* key, const uint32_t*, uint32_t,
                         OVariant* value, uint32_t*) override
    {
        Item* item = find(h);
        if (!item)
            return 0x80000000u;
        const std::string k = key;
        if (k == "Info/Protect")
            return *value = OVariant(unsigned(item->protect)), 0;
        const std::string* text = k == "Info/Title" ? &item->title : k == "Info/PresetType" ? &item->presetType
                                  : k == "Info/PresetOption" ? &item->presetOption : nullptr;
        if (!text)
            return 0x80000000u;
        *value = OVariant(text->c_str(), unsigned(text->size()));
        return 0;
    }
    uint32_t getItemFileName(const MMSFUNC::ListItemHandle& h, std::string* name) override
    {
        return find(h) ? (*name = h.fileName, 0) : 0x80000000u;
    }

    std::string text(const std::string& number, const char* key) { return items.at(number).map.at(key).getString(); }

    std::map<std::string, Item> items;
    MMSFUNC::LibraryChannelMap lastRecallMap;
    std::string lastRecallFirst, lastRecallSecond;
    MMSFUNC::LibraryRecallRecord lastRecord;
    int writes = 0;
    bool refuseTitles = false;

private:
    Item* find(const MMSFUNC::ListItemHandle& h)
    {
        if (h.index < 0 || h.index >= int32_t(items.size()))
            return nullptr;
        auto it = std::next(items.begin(), h.index);
        return ("item" + it->first) == h.fileName ? &it->second : nullptr;
    }
    // What a list adds of its own: the channel kind, and the head-amp ports
    // that this program's channels do not patch.
    static MMSFUNC::PlaceholderMap withListPlaceholders(MMSFUNC::PlaceholderMap map, const std::string& kind)
    {
        map["#ChType"] = OVariant(kind.c_str(), unsigned(kind.size()));
        map["#HAInPort"] = OVariant("INVALID", 7);
        map["#HAMSDecode"] = OVariant("INVALID", 7);
        return map;
    }

    uint32_t kind_;
    MMSFUNC::FieldCollection* fields_;
};

struct Notifier : MMSFUNC::ILibraryPasteNotifier {
    uint32_t beforePaste(uint32_t) override { return ++pastes, 0; }
    int pastes = 0;
};

class Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        fields.fields = {{0, mixing.get()}, {2, coralRack.get()}, {4, setup.get()}, {149, consoleSetup.get()}};
        for (uint32_t kind : {0u, 1u, 2u, 3u, 6u, 7u, 25u, 29u})
            lists[kind] = std::make_unique<ContentsList>(kind, &fields);
        std::vector<SNAPSHOT_LIBRARY_ENTRY> entries(91, SNAPSHOT_LIBRARY_ENTRY{nullptr, nullptr});
        for (auto& [kind, list] : lists)
            entries[kind].list = list.get();
        // The input EQ library as the console shares it: behind its locking decorator.
        ASSERT_EQ(0u, exclusiveEq.setList(lists.at(0).get(), &eqMutex));
        entries[0].list = &exclusiveEq;
        snapshot_reset();
        ASSERT_EQ(0u, snapshot_initialize("library", nullptr, nullptr, &entries, &fields, nullptr, nullptr, &isolate,
                                          &mutex, &notifier));
        UILibraryCopyPasteImpl::instance().reset();
    }
    void TearDown() override
    {
        snapshot_reset();
        UILibraryCopyPasteImpl::instance().reset();
    }
    ContentsList& list(uint32_t kind) { return *lists.at(kind); }

    std::unique_ptr<MMS::Field> mixing = load("Mixing.xml", "Mixing");
    std::unique_ptr<MMS::Field> coralRack = load("CoralRack.xml", "CoralRack");
    std::unique_ptr<MMS::Field> setup = load("Setup.xml", "Setup");
    std::unique_ptr<MMS::Field> consoleSetup = load("ConsoleSetup.xml", "ConsoleSetup");
    Fields fields;
    std::map<uint32_t, std::unique_ptr<ContentsList>> lists;
    MMSFUNC::RecursiveMutex eqMutex{"EQLIST"};
    MMSFUNC::ExclusiveLibraryList exclusiveEq;
    int isolate = 0;
    MMSFUNC::RecursiveMutex mutex{"LIBTEST"};
    Notifier notifier;
};

TEST_F(Library, EachKindStoresAndRecallsAConsoleValue)
{
    // EQ of input channel 3, bank 0, into item 5 of the input EQ library.
    put(*mixing, "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 0, 1}, OVariant(450));
    ASSERT_EQ(0u, store_EQ(0, 0, 5, "Vocal", "InputChannel", 3, 0, "Precise", false));
    EXPECT_EQ("Precise [InputChannel]", list(0).items.at("5").presetType);
    EXPECT_EQ("4", list(0).text("5", "#AllBand"));
    EXPECT_EQ("INVALID", list(0).text("5", "#_BankNoForOn"));
    EXPECT_EQ("Mixing", list(0).text("5", "#FieldName"));
    ASSERT_EQ(0u, recall_EQ(0, 0, 5, "InputChannel", 7, 0, "Precise", false, 1, 0));
    EXPECT_EQ(450, get(*mixing, "InputChannel/PEQ/Bank/Band/Gain", {7, 0, 0, 1}));
    EXPECT_EQ(1, list(0).lastRecord.first);
    EXPECT_EQ(0, list(0).lastRecord.second);

    // PEQ on a GEQ rack's side.
    put(*mixing, "GEQRack2/AB/PEQ/Band/Gain", {1, 0, 0, 2}, OVariant(-300));
    ASSERT_EQ(0u, store_PEQonGEQ(0, 2, "Cut", 1, 0, "Notch", false));
    EXPECT_EQ("Notch [8BandPEQ]", list(1).items.at("2").presetType);
    put(*mixing, "GEQRack2/AB/PEQ/Band/Gain", {1, 0, 0, 2}, OVariant(0));
    ASSERT_EQ(0u, recall_PEQonGEQ(0, 2, 1, 0, "Notch", false, 0, 0));
    EXPECT_EQ(-300, get(*mixing, "GEQRack2/AB/PEQ/Band/Gain", {1, 0, 0, 2}));

    // Dynamics: the recall names the type the item holds.
    put(*mixing, "Mix/Dynamics/Bank/KX_Comp/Threshold", {2, 0, 1, 0}, OVariant(-1800));
    ASSERT_EQ(0u, store_DYNAMICS(0, 4, "Bus comp", "Mix", 2, 0, 1, "KX Comp", false));
    EXPECT_EQ("INVALID", list(2).text("4", "#_BankNoForOn"));
    EXPECT_EQ("1", list(2).text("4", "#_BankNoForType"));
    ASSERT_EQ(0u, recall_DYNAMICS(0, 4, "Mix", 5, 0, 1, "GATE", false, 0, 0));
    EXPECT_EQ("KX Comp", list(2).lastRecallSecond);
    EXPECT_EQ(-1800, get(*mixing, "Mix/Dynamics/Bank/KX_Comp/Threshold", {5, 0, 1, 0}));

    // GEQ of rack 3, side 1.
    put(*mixing, "GEQRack2/AB/GEQ/Band/Gain", {3, 1, 0, 5}, OVariant(600));
    ASSERT_EQ(0u, store_GEQ(0, 1, "Room", 3, 1, "31BandGEQ", 31, false));
    EXPECT_EQ("31", list(3).items.at("1").presetOption);
    ASSERT_EQ(0u, recall_GEQ(0, 1, 0, 0, "31BandGEQ", false, 0, 0));
    EXPECT_EQ(600, get(*mixing, "GEQRack2/AB/GEQ/Band/Gain", {0, 0, 0, 5}));

    // A whole input channel with phantom power.
    put(*mixing, "InputChannel/HPF/Frequency", {10, 0, 0}, OVariant(unsigned(1200)));
    ASSERT_EQ(0u, store_Ch(6, 0, 9, "Kick", "InputChannel", 10, 0, true, false, false, false));
    EXPECT_EQ("MONO [InputChannel]", list(6).items.at("9").presetType);
    EXPECT_EQ("+48V", list(6).items.at("9").presetOption);
    EXPECT_EQ("", list(6).text("9", "#_WithHAForInputCH"));
    ASSERT_EQ(0u, recall_Ch(6, 0, 9, "InputChannel", 11, 0, false, false, false, 0, 0));
    EXPECT_EQ(1200, get(*mixing, "InputChannel/HPF/Frequency", {11, 0, 0}));

    // An effect in rack 4, slot 2.
    put(*coralRack, "CoralRack2/PlugIn/LR/Parameter/Value", {4, 2, 0, 7, 0}, OVariant(123));
    ASSERT_EQ(0u, store_Effect(29, 0, 1, "Hall", 4, 2, 0, false));
    put(*coralRack, "CoralRack2/PlugIn/LR/Parameter/Value", {4, 2, 0, 7, 0}, OVariant(0));
    ASSERT_EQ(0u, recall_Effect(29, 0, 1, 4, 2, 0, false, 0, 0));
    EXPECT_EQ(123, get(*coralRack, "CoralRack2/PlugIn/LR/Parameter/Value", {4, 2, 0, 7, 0}));
}

// A channel item of the input list carries the four bands of an input's
// EQ, one of the output list all eight bands of an output's: the last band
// of each comes back on another channel.
TEST_F(Library, AChannelItemCarriesEveryEqBandOfItsList)
{
    const struct {
        int32_t list;
        const char* kind;
        uint32_t lastBand;
        const char* bands;
    } cases[] = {{6, "InputChannel", 3, "4"}, {7, "Mix", 7, "8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string gain = std::string(c.kind) + "/PEQ/Bank/Band/Gain";
        put(*mixing, gain.c_str(), {2, 0, 1, c.lastBand}, OVariant(-450));
        put(*mixing, gain.c_str(), {2, 0, 0, 0}, OVariant(250));
        ASSERT_EQ(0u, store_Ch(c.list, 0, 4, "Bands", c.kind, 2, 0, false, false, false, false));
        EXPECT_EQ(c.bands, list(c.list).text("4", "#AllEQBand"));
        ASSERT_EQ(0u, recall_Ch(c.list, 0, 4, c.kind, 5, 0, false, false, false, 0, 0));
        EXPECT_EQ(-450, get(*mixing, gain.c_str(), {5, 0, 1, c.lastBand}));
        EXPECT_EQ(250, get(*mixing, gain.c_str(), {5, 0, 0, 0}));
    }
}

TEST_F(Library, MonitorEqAndUserSetupComeBackFromItemsOfTheirLists)
{
    // Items stored through the lists themselves, as a console keeps them.
    put(*setup, "Cue/PEQ/Band/Gain", {1, 0, 3}, OVariant(250));
    const MMSFUNC::LibraryChannelMap eq{{"#Ch", OVariant("0", 1)},       {"#BankNo", OVariant("1", 1)},
                                        {"#AllBand", OVariant("8", 1)},  {"#_BankNoForOn", OVariant("INVALID", 7)}};
    ASSERT_EQ(0u, list(1).store("8", "Cue", 0, "Wedge", 0, &eq, "Flat [Cue]", "", 0, 0, 0, 0));
    put(*setup, "Cue/PEQ/Band/Gain", {1, 0, 3}, OVariant(0));
    EXPECT_EQ(0u, recall_MonitorEQ(0, 8, "Cue", 1, "Flat", true, 0, 0));
    EXPECT_EQ(kLibraryKindMismatch, recall_EQ(1, 0, 8, "Mix", 0, 0, "Flat", true, 0, 0));
    ASSERT_EQ(0u, recall_MonitorEQ(0, 8, "Cue", 1, "Flat", false, 0, 0));
    EXPECT_EQ(250, get(*setup, "Cue/PEQ/Band/Gain", {1, 0, 3}));

    put(*consoleSetup, "UserDefine/Bank/Keys/Setting", {0, 2, 5, 0}, OVariant("9,1,0,0", 7));
    const MMSFUNC::LibraryChannelMap user{
        {"#Ch", OVariant("0", 1)},          {"#AllUdefBanks", OVariant("4", 1)},  {"#AllUdefKeys", OVariant("12", 2)},
        {"#AllUdefKnobs", OVariant("4", 1)}, {"#AllAssignableEncoders", OVariant("5", 1)},
        {"#AllCourse", OVariant("3", 1)},    {"#AllCustomFader", OVariant("2", 1)}, {"#AllCustomBank", OVariant("6", 1)},
        {"#AllCustomStrip", OVariant("12", 2)}, {"#AllBank", OVariant("4", 1)},
        {"#AllBookmarkData", OVariant("60", 2)}, {"#AllPair", OVariant("2", 1)}};
    ASSERT_EQ(0u, list(25).store("3", "", 0, "Engineer", 0, &user, "", "", 0, 0, 0, 0));
    put(*consoleSetup, "UserDefine/Bank/Keys/Setting", {0, 2, 5, 0}, OVariant("0,0,0,0", 7));
    ASSERT_EQ(0u, recall_UserDefine(0, 3, false, 0, 0));
    EXPECT_EQ("9,1,0,0", text(*consoleSetup, "UserDefine/Bank/Keys/Setting", {0, 2, 5, 0}));
    EXPECT_EQ(list(25).lastRecallMap.size(), user.size());
}

TEST_F(Library, ChecksAnswerWhetherAStoreOrRecallIsAllowed)
{
    EXPECT_EQ(0x80000000u, store_EQ(2, 0, 1, "t", "Mix", 0, 0, "p", false));
    EXPECT_EQ(0x80000000u, store_Ch(5, 0, 1, "t", "Mix", 0, 0, false, false, false, false));
    // Store checks: preset lists are read-only, copy buffers and new items pass.
    EXPECT_EQ(0x80000000u, store_EQ(1, 1, 1, "t", "Mix", 0, 0, "p", true));
    EXPECT_EQ(0u, store_EQ(1, 0, int32_t(0x80000000u), "t", "Mix", 0, 0, "p", true));
    EXPECT_EQ(0u, store_EQ(1, 0, 42, "t", "Mix", 0, 0, "p", true));
    ASSERT_EQ(0u, store_EQ(1, 0, 2, "Out", "Mix", 0, 0, "Flat", false));
    list(1).items.at("2").protect = 1;
    EXPECT_EQ(0x80000000u, store_EQ(1, 0, 2, "t", "Mix", 0, 0, "p", true));

    // Output EQ items take output channels; monitor EQ wants monitor items.
    EXPECT_EQ(0u, recall_EQ(1, 0, 2, "Mix", 0, 0, "Flat", true, 0, 0));
    EXPECT_EQ(kLibraryKindMismatch, recall_MonitorEQ(0, 2, "Monitor", 0, "Flat", true, 0, 0));
    EXPECT_EQ(0x80000000u, recall_EQ(1, 0, 3, "Mix", 0, 0, "Flat", true, 0, 0));  // no such item

    ASSERT_EQ(0u, store_Ch(6, 0, 1, "Kick", "InputChannel", 0, 0, true, false, false, false));
    EXPECT_EQ(kLibraryRecallWithPhantomPower, recall_Ch(6, 0, 1, "InputChannel", 0, 0, false, false, true, 0, 0));
    EXPECT_EQ(kLibraryKindMismatch, recall_Ch(6, 0, 1, "Mix", 0, 0, false, false, true, 0, 0));
    ASSERT_EQ(0u, store_Ch(7, 0, 1, "Bus", "Mix", 0, 1, true, false, false, false));
    EXPECT_EQ("STEREO [Mix]", list(7).items.at("1").presetType);
    EXPECT_EQ("", list(7).items.at("1").presetOption);

    // GEQ items fit racks of their type, a 15-band rack takes a 31-band
    // item that uses at most 15 bands.
    ASSERT_EQ(0u, store_GEQ(0, 1, "a", 0, 0, "Vario15GEQ", 15, false));
    ASSERT_EQ(0u, store_GEQ(0, 2, "b", 0, 0, "31BandGEQ", 15, false));
    ASSERT_EQ(0u, store_GEQ(0, 3, "c", 0, 0, "31BandGEQ", 16, false));
    EXPECT_EQ(0u, recall_GEQ(0, 1, 0, 0, "31BandGEQ", true, 0, 0));
    EXPECT_EQ(0u, recall_GEQ(0, 2, 0, 0, "Vario15GEQ", true, 0, 0));
    EXPECT_EQ(0x80000000u, recall_GEQ(0, 3, 0, 0, "Vario15GEQ", true, 0, 0));
    EXPECT_EQ(0x80000000u, recall_GEQ(0, 1, 0, 0, "Flex15GEQ", true, 0, 0));
}

TEST_F(Library, CopyBuffersKeepWhatWasCopied)
{
    const int32_t buffer = int32_t(0x80000000u);
    EXPECT_TRUE(isLibraryCopyEmpty());
    EXPECT_EQ(kLibraryCopyEmpty, recall_EQ(1, 0, buffer, "Mix", 0, 0, "p", true, 0, 0));

    put(*mixing, "Mix/PEQ/Bank/Band/Frequency", {4, 0, 0, 3}, OVariant(unsigned(8000)));
    // The paste is a channel copy through copy granularity setting 0.
    put(*consoleSetup, "ChannelCopyGranularity/Output/EQ", {0, 0}, OVariant(unsigned(1)));
    ASSERT_EQ(0u, store_EQ(1, 0, buffer, "ignored", "Mix", 4, 0, "Flat", false));
    EXPECT_FALSE(isLibraryCopyEmpty());
    EXPECT_EQ(0u, recall_EQ(1, 0, buffer, "Matrix", 0, 0, "Flat", true, 0, 0));
    ASSERT_EQ(0u, recall_EQ(1, 0, buffer, "Mix", 6, 0, "Flat", false, 0, 0));
    EXPECT_EQ(8000, get(*mixing, "Mix/PEQ/Bank/Band/Frequency", {6, 0, 0, 3}));
    EXPECT_EQ(1, notifier.pastes);

    ASSERT_EQ(0u, store_EQ(0, 0, buffer, "", "InputChannel", 1, 0, "Flat", false));
    EXPECT_EQ(0x80000000u, recall_EQ(0, 0, buffer, "Mix", 0, 0, "Flat", true, 0, 0));
    EXPECT_EQ(0x80000000u, recall_EQ(1, 0, buffer, "Mix", 0, 0, "Flat", true, 0, 0));  // another list's copy

    // Dynamics: the copy buffer keeps the bank for both, the alternate buffer
    // leaves the type's bank out.
    ASSERT_EQ(0u, store_DYNAMICS(0, buffer, "", "Mix", 2, 0, 1, "KX Comp", false));
    int32_t copied = -1;
    std::string kind, type, option;
    ASSERT_EQ(0u, libraryGetCopyInfo(&copied, &kind, &type, &option));
    EXPECT_EQ(2, copied);
    EXPECT_EQ("KX Comp", type);
    // The alternate buffer holds the kind's defaults: its paste resets.
    put(*mixing, "Mix/Dynamics/Bank/KX_Comp/Attack", {2, 0, 1, 0}, OVariant(unsigned(30)));
    put(*mixing, "Mix/Dynamics/Bank/KX_Comp/Attack", {3, 0, 1, 0}, OVariant(unsigned(77)));
    ASSERT_EQ(0u, store_DYNAMICS(0, -1, "", "Mix", 2, 0, 1, "KX Comp", false));
    ASSERT_EQ(0u, recall_DYNAMICS(0, -1, "Mix", 3, 0, 1, "KX Comp", false, 0, 0));
    EXPECT_EQ(get(*mixing, "Mix/Dynamics/Bank/KX_Comp/Attack", {20, 0, 1, 0}),
              get(*mixing, "Mix/Dynamics/Bank/KX_Comp/Attack", {3, 0, 1, 0}));
    EXPECT_EQ(30, get(*mixing, "Mix/Dynamics/Bank/KX_Comp/Attack", {2, 0, 1, 0}));
    EXPECT_EQ(2, copied);  // the alternate buffer left the first alone
    ASSERT_EQ(0u, libraryGetCopyInfo(&copied, &kind, &type, &option));
    EXPECT_EQ("Mix", kind);
}

// A paste from the copy buffer onto a channel carries only the groups that
// the channel copy granularity setting named by the item value's low 16
// bits switches on: of an output EQ entry, the EQ or the filters.
TEST_F(Library, APasteCarriesOnlyTheGroupsOfItsCopyGranularitySetting)
{
    put(*consoleSetup, "ChannelCopyGranularity/Output/EQ", {0, 3}, OVariant(unsigned(1)));
    put(*consoleSetup, "ChannelCopyGranularity/Output/Filters", {0, 5}, OVariant(unsigned(1)));
    put(*mixing, "Mix/HPF/Frequency", {4, 0}, OVariant(unsigned(125)));
    put(*mixing, "Mix/PEQ/Bank/Band/Frequency", {4, 0, 0, 3}, OVariant(unsigned(8000)));
    const int32_t buffer = int32_t(0x80000000u);
    ASSERT_EQ(0u, store_EQ(1, 0, buffer, "", "Mix", 4, 0, "Flat", false));
    const int32_t hpfDefault = get(*mixing, "Mix/HPF/Frequency", {6, 0});
    const int32_t eqDefault = get(*mixing, "Mix/PEQ/Bank/Band/Frequency", {6, 0, 0, 3});
    ASSERT_NE(hpfDefault, 125);
    ASSERT_NE(eqDefault, 8000);
    const struct {
        uint32_t setting;
        bool eq, filters;
    } cases[] = {{3, true, false}, {5, false, true}};
    for (const auto& c : cases) {
        put(*mixing, "Mix/HPF/Frequency", {6, 0}, OVariant(unsigned(hpfDefault)));
        put(*mixing, "Mix/PEQ/Bank/Band/Frequency", {6, 0, 0, 3}, OVariant(unsigned(eqDefault)));
        ASSERT_EQ(0u, recall_EQ(1, 0, buffer | int32_t(c.setting), "Mix", 6, 0, "Flat", false, 0, 0)) << c.setting;
        EXPECT_EQ(get(*mixing, "Mix/PEQ/Bank/Band/Frequency", {6, 0, 0, 3}), c.eq ? 8000 : eqDefault) << c.setting;
        EXPECT_EQ(get(*mixing, "Mix/HPF/Frequency", {6, 0}), c.filters ? 125 : hpfDefault) << c.setting;
    }
}

TEST_F(Library, ItemInformation)
{
    char buffer[8] = "junk";
    uint32_t length = 9;
    EXPECT_EQ(0u, getLibraryTitle(0, 1, buffer, sizeof buffer, &length));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(0u, length);
    EXPECT_EQ(kLibraryItemMissing, setLibraryTitle(0, 1, "x"));
    EXPECT_EQ(0, list(0).writes);

    ASSERT_EQ(0u, store_EQ(0, 0, 1, "Lead vocal", "InputChannel", 0, 0, "Precise", false));
    EXPECT_EQ(kLibraryTooSmall, getLibraryTitle(0, 1, buffer, sizeof buffer, &length));
    EXPECT_EQ(11u, length);
    EXPECT_STREQ("", buffer);
    ASSERT_EQ(0u, setLibraryTitle(0, 1, "Vox"));
    EXPECT_EQ(1, list(0).writes);
    EXPECT_EQ(0u, getLibraryTitle(0, 1, buffer, sizeof buffer, &length));
    EXPECT_STREQ("Vox", buffer);
    // Exactly as long as the buffer leaves no room for the end.
    ASSERT_EQ(0u, setLibraryTitle(0, 1, "Vocal 1"));
    EXPECT_EQ(0u, getLibraryTitle(0, 1, buffer, sizeof buffer, &length));
    ASSERT_EQ(0u, setLibraryTitle(0, 1, "Vocal 12"));
    EXPECT_EQ(kLibraryTooSmall, getLibraryTitle(0, 1, buffer, sizeof buffer, &length));
    // A refused title is the answer, and the edit still ends: the list is
    // free for another task.
    list(0).refuseTitles = true;
    EXPECT_EQ(0x80000009u, setLibraryTitle(0, 1, "Refused"));
    list(0).refuseTitles = false;
    EXPECT_FALSE(eqMutex.isHeldByCaller());
    uint32_t counted = 0;
    std::thread other([&] { counted = exclusiveEq.getStoredItemCount(); });
    other.join();
    EXPECT_EQ(1u, counted);

    uint8_t flag = 9;
    EXPECT_EQ(0u, libraryItemHasData(0, 1, &flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(0u, libraryItemHasData(0, 2, &flag));
    EXPECT_EQ(0, flag);
    char option[16];
    ASSERT_EQ(0u, store_Ch(6, 0, 4, "", "InputChannel", 0, 0, true, false, false, false));
    EXPECT_EQ(0u, getLibraryPresetOption(6, 4, option, sizeof option, &length));
    EXPECT_STREQ("+48V", option);
    EXPECT_EQ(5u, length);
    EXPECT_TRUE(getLibraryPresetOption(6, 5, option, sizeof option, &length) & 0x80000000u);
}

// The engine over the console's own library list: items are preset files
// numbered through the name list; titles are edited inside the file.
TEST(LibraryOnRealLists, EqItemsAreFilesThatRecallOntoAnotherChannel)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("mixport-engine-lists-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    std::unique_ptr<MMS::Field> mixing = load("Mixing.xml", "Mixing");
    auto names = std::make_unique<MMS::Field>(nullptr, nullptr);
    {
        const std::string dir = LIBLIST_TEST_DATA;
        const char* file = "preset-list-small.xml";
        ASSERT_FALSE(MMS::isFailure(mms_loadDefinitionXml(names.get(), "PresetList", 11, "PresetList", 11, dir.c_str(),
                                                          uint32_t(dir.size() + 1), file,
                                                          uint32_t(std::strlen(file) + 1), MMS::kFinishReady,
                                                          kSymbols, 2)));
    }
    Fields fields;
    fields.fields = {{0, mixing.get()}, {13, names.get()}};
    MMSFUNC::FieldFactory infoFactory(
        "PresetInfo", "mms_PresetInfo.xml", [](char* out, uint32_t size, const char*) -> uint32_t {
            const std::string dir = KX40_DESCRIPTORS;
            if (dir.size() + 1 > size)
                return 0x80000000u;
            std::memcpy(out, dir.c_str(), dir.size() + 1);
            return 0;
        });
    MMSFUNC::LibraryListForNimbus eq;
    ASSERT_EQ(0u, eq.initialize(0, &fields, nullptr, &infoFactory, folder.string(), 8, nullptr));
    std::vector<SNAPSHOT_LIBRARY_ENTRY> entries(91, SNAPSHOT_LIBRARY_ENTRY{nullptr, nullptr});
    entries[0].list = &eq;
    int isolate = 0;
    MMSFUNC::RecursiveMutex mutex{"LIBTEST"};
    Notifier notifier;
    snapshot_reset();
    ASSERT_EQ(0u, snapshot_initialize("library", nullptr, nullptr, &entries, &fields, nullptr, nullptr, &isolate,
                                      &mutex, &notifier));

    put(*mixing, "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 0, 1}, OVariant(450));
    put(*mixing, "InputChannel/HPF/Frequency", {3, 0, 0}, OVariant(unsigned(1250)));
    ASSERT_EQ(0u, store_EQ(0, 0, 5, "Vocal", "InputChannel", 3, 0, "Precise", false));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
    MMSFUNC::ListItemHandle handle;
    ASSERT_EQ(0u, eq.findItem(&handle, "5"));

    char title[16];
    uint32_t length = 0;
    ASSERT_EQ(0u, setLibraryTitle(0, 5, "Vox"));
    ASSERT_EQ(0u, getLibraryTitle(0, 5, title, sizeof title, &length));
    EXPECT_STREQ("Vox", title);
    // A fresh list reads the edited title back from the file.
    MMSFUNC::LibraryListForNimbus again;
    ASSERT_EQ(0u, again.initialize(0, &fields, nullptr, &infoFactory, folder.string(), 8, nullptr));
    ASSERT_EQ(0u, again.findItem(&handle, "5"));
    OVariant stored;
    const uint32_t zero[5] = {};
    ASSERT_EQ(0u, again.getItemInfo(handle, "Info/Title", zero, 5, &stored, nullptr));
    EXPECT_STREQ("Vox", stored.getString());

    ASSERT_EQ(0u, recall_EQ(0, 0, 5, "InputChannel", 7, 0, "Precise", false, 1, 0));
    EXPECT_EQ(450, get(*mixing, "InputChannel/PEQ/Bank/Band/Gain", {7, 0, 0, 1}));
    EXPECT_EQ(1250, get(*mixing, "InputChannel/HPF/Frequency", {7, 0, 0}));
    EXPECT_EQ(0, get(*mixing, "InputChannel/PEQ/Bank/Band/Gain", {8, 0, 0, 1}));
    snapshot_reset();
    fs::remove_all(folder);
}

} // namespace
