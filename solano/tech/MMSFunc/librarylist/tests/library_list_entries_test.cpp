// The entries of each kind in their preset files: stored as field blocks or,
// from older files, as custom-library text, and recalled onto mono and
// stereo channels.
#include <gtest/gtest.h>

#include "library_list_fixture.h"

using namespace liblist_test;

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
