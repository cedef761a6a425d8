// Library contents kept as entries (one "#MMS FIELD" block per stored
// subtree) over the KX40 trees: recall onto other channels and channel
// kinds, what is left out and named, isolated destinations, a channel copy
// limited by the copy granularity, and built-in presets recalled as their
// user library.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FieldTables.h"
#include "LibraryKind.h"
#include "MBDFMMSBlocks.h"
#include "contents/LibraryContents.h"
#include "contents/LibraryScope.h"
#include "contents/copyfilter/ChannelCopyGranularityFilter.h"
#include "filters/FilterAddress.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "support.h"

using namespace MMSFUNC;

namespace {

// Values by path; indices not given are 0.
uint32_t levelsOf(const char* path)
{
    uint32_t n = 1;
    for (const char* p = path; *p; ++p)
        n += *p == '/';
    return n;
}

void putAt(MMS::IField& f, const char* path, std::vector<uint32_t> idx, const OVariant& v)
{
    idx.resize(5, 0);
    EXPECT_FALSE(MMS::isFailure(f.setPrm(v, nullptr, path, uint32_t(std::strlen(path) + 1), idx.data(),
                                         levelsOf(path), false, 0, 0, 0, nullptr)))
        << path;
}

OVariant valueAt(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    idx.resize(5, 0);
    OVariant v;
    EXPECT_FALSE(MMS::isFailure(f.getPrm(&v, nullptr, nullptr, path, uint32_t(std::strlen(path) + 1), idx.data(),
                                         levelsOf(path), false, 0)))
        << path;
    return v;
}

int32_t intAt(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    return int32_t(valueAt(f, path, std::move(idx)).getInteger());
}

using contents_test::kFailed;

PlaceholderMap eqMap(const char* channelKind, uint32_t channel)
{
    PlaceholderMap map;
    setChannelPlaceholder(&map, channel);
    setPlaceholder(&map, "#ChType", channelKind);
    setPlaceholder(&map, "#BankNo", "0");
    setPlaceholder(&map, "#_BankNoForOn", "INVALID");
    setPlaceholder(&map, "#AllBand", "4");
    return map;
}

std::unique_ptr<MBDFMMSFieldBlock> entryBlock(const FieldData& data, uint32_t fieldIndex, const std::string& path)
{
    auto block = std::make_unique<MBDFMMSFieldBlock>();
    EXPECT_EQ(block->setFieldData(fieldInfoOf(fieldIndex).tag, data, 6), 0u) << path;
    EXPECT_EQ(block->setLabel(path.c_str()), 0u) << path;
    return block;
}

// What a console's store of the kind keeps: every subtree of the kind's
// scope at the map's channel, one block each. The number of blocks added.
uint32_t addEntriesOf(LibraryContentsImplForNimbus& contents, FieldCollection& console, uint32_t kind,
                      uint32_t subtype, const PlaceholderMap& map)
{
    PlaceholderTextMap text;
    makePlaceholderTextMap(&text, map, placeholderText(map, "#ChType"));
    std::vector<LibraryScopeEntry> records;
    EXPECT_EQ(buildScopeEntries(text, kind, &records, &console, subtype, kScopeUsageStore, false), 0u);
    uint32_t added = 0;
    for (const LibraryScopeEntry& record : records) {
        MMS::IField* field = record.fieldIndex < kNoField ? console.getField(record.fieldIndex) : nullptr;
        if (!field || !record.address.isBound())
            continue;
        FieldData data;
        if (data.exportAt(field, nullptr, record.address, false) != 0)
            continue;
        EXPECT_EQ(contents.addEntryBlock(*entryBlock(data, record.fieldIndex, record.path)), 0u) << record.path;
        ++added;
    }
    return added;
}

void setEq(MMS::IField& mixing, const char* kind, uint32_t channel, int32_t base)
{
    const std::string hpf = std::string(kind) + "/HPF/Frequency";
    const std::string gain = std::string(kind) + "/PEQ/Bank/Band/Gain";
    putAt(mixing, hpf.c_str(), {channel, 0}, OVariant(uint32_t(800 + base)));
    for (uint32_t band = 0; band < 4; ++band)
        putAt(mixing, gain.c_str(), {channel, 0, 0, band}, OVariant(int32_t(base + 100 * int32_t(band) - 350)));
}

int32_t hpfOf(MMS::IField& mixing, const char* kind, uint32_t channel)
{
    return intAt(mixing, (std::string(kind) + "/HPF/Frequency").c_str(), {channel, 0});
}

int32_t gainOf(MMS::IField& mixing, const char* kind, uint32_t channel, uint32_t band)
{
    return intAt(mixing, (std::string(kind) + "/PEQ/Bank/Band/Gain").c_str(), {channel, 0, 0, band});
}

struct EntriesForm : ::testing::Test {
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    LibraryContentsImplForNimbus contents;

    EntriesForm() { EXPECT_EQ(contents.initialize(&m.collection), 0u); }
    // An EQ entry of the kind stored from the channel.
    void storeEq(uint32_t kind, const char* channelKind, uint32_t channel, const char* second = "")
    {
        ASSERT_EQ(contents.clear(), 0u);
        const uint32_t subtype = getLibrarySubtype(kind, channelKind, second);
        const uint32_t n = addEntriesOf(contents, m.collection, kind, subtype, eqMap(channelKind, channel));
        ASSERT_GT(n, 0u);
        contents.setStoredEntries(int32_t(kind), channelKind, second, {channel}, {n});
    }
    // A granularity set that carries the filters and neither the sends to
    // the matrices nor those to the mixes.
    void filtersOnlyGranularity(uint32_t set)
    {
        for (const char* side : {"Input", "Output"}) {
            const std::string path = std::string("ChannelCopyGranularity/") + side + "/ToMatrix/On";
            putAt(*m.consoleSetup, path.c_str(), {0, set, 0, 0}, OVariant(uint32_t(0)));
        }
        putAt(*m.consoleSetup, "ChannelCopyGranularity/Input/ToMix/On", {0, set, 0, 0}, OVariant(uint32_t(0)));
        putAt(*m.consoleSetup, "ChannelCopyGranularity/Input/Filters", {0, set}, OVariant(uint32_t(1)));
    }
};

TEST_F(EntriesForm, EqEntriesRecallOntoAnotherChannelAndChannelKind)
{
    const struct {
        uint32_t kind;
        const char* from;
        const char* onto;
        const char* second;
    } cases[] = {
        {0, "InputChannel", "InputChannel", ""},
        {1, "Mix", "Mix", "Mix"},
        {1, "Mix", "Matrix", "Matrix"},  // output EQ follows by the part after the kind
    };
    for (const auto& c : cases) {
        setEq(mixing, c.from, 0, 40);
        setEq(mixing, c.onto, 5, 0);
        storeEq(c.kind, c.from, 0, c.second);
        setEq(mixing, c.from, 0, 10);
        ASSERT_TRUE(contents.isEntriesMode());
        EXPECT_EQ(contents.recall(c.kind, c.onto, c.second, eqMap(c.onto, 5), false, nullptr), 0u) << c.onto;
        EXPECT_TRUE(contents.leftOut().empty()) << c.onto;
        EXPECT_EQ(hpfOf(mixing, c.onto, 5), 840) << c.onto;
        for (uint32_t band = 0; band < 4; ++band)
            EXPECT_EQ(gainOf(mixing, c.onto, 5, band), 40 + 100 * int32_t(band) - 350) << c.onto << band;
        EXPECT_EQ(hpfOf(mixing, c.from, 0), 810) << c.onto;  // the source channel is not touched
        EXPECT_EQ(hpfOf(mixing, c.onto, 6), hpfOf(mixing, c.onto, 7)) << c.onto;
    }
}

TEST_F(EntriesForm, WhatNoDestinationTakesIsNamedAndTheRecallSaysSo)
{
    setEq(mixing, "InputChannel", 0, 40);
    storeEq(0, "InputChannel", 0);
    // A fader subtree the input EQ does not recall, a path this console
    // does not have and a field tag no field carries.
    FieldData fader;
    ASSERT_EQ(fader.exportAt(&mixing, nullptr, MMSAddress(&mixing, nullptr, "InputChannel/Fader"), false), 0u);
    auto unknown = entryBlock(fader, 0, "InputChannel/Fader");
    unknown->setSubName("ZZZ");
    EXPECT_EQ(contents.addEntryBlock(*entryBlock(fader, 0, "InputChannel/Fader")), 0u);
    EXPECT_EQ(contents.addEntryBlock(*entryBlock(fader, 0, "InputChannel/Warp")), kFailed);
    EXPECT_EQ(contents.addEntryBlock(*unknown), kFailed);

    EXPECT_EQ(contents.recall(0, "InputChannel", "", eqMap("InputChannel", 5), false, nullptr), kEntriesLeftOut);
    EXPECT_EQ(hpfOf(mixing, "InputChannel", 5), 840);  // what could be carried was
    EXPECT_EQ(contents.leftOut(),
              (std::vector<std::string>{
                  "stored parameters \"InputChannel/Warp\" (BAM): not a parameter of this console",
                  "stored parameters \"InputChannel/Fader\" (ZZZ): not a parameter of this console",
                  "stored parameters \"InputChannel/Fader\": nothing at the destination takes them"}));

    // Another library's recall, and the kinds whose stored form this
    // console does not carry, change nothing and say why.
    setEq(mixing, "InputChannel", 5, 0);
    EXPECT_EQ(contents.recall(2, "InputChannel", "", eqMap("InputChannel", 5), false, nullptr), kFailed);
    ASSERT_EQ(contents.leftOut().size(), 3u);
    EXPECT_NE(contents.leftOut().back().find("not recalled as the DYNAMICS LIBRARY"), std::string::npos);
    contents.setStoredEntries(23, "InputChannel", "Group", {0}, {1});
    EXPECT_EQ(contents.recall(23, "InputChannel", "", eqMap("InputChannel", 5), false, nullptr), kFailed);
    EXPECT_NE(contents.leftOut().back().find("names no focus or global paste settings"), std::string::npos);
    EXPECT_EQ(hpfOf(mixing, "InputChannel", 5), 800);
}

TEST_F(EntriesForm, ChannelEntriesFollowMonoAndStereoDestinations)
{
    // Channels 2 and 3 are a pair; 5 is mono, 8 and 9 are a pair.
    putAt(mixing, "InputChannel/Signal/Relation", {2}, OVariant(uint32_t(128)));
    putAt(mixing, "InputChannel/Signal/Relation", {3}, OVariant(uint32_t(1)));
    putAt(mixing, "InputChannel/Signal/Relation", {8}, OVariant(uint32_t(128)));
    putAt(mixing, "InputChannel/Signal/Relation", {9}, OVariant(uint32_t(1)));
    putAt(mixing, "InputChannel/GainGang", {2}, OVariant(uint32_t(1)));
    putAt(mixing, "InputChannel/Fader/Level", {2, 0}, OVariant(int32_t(-1200)));
    putAt(mixing, "InputChannel/Fader/Level", {3, 0}, OVariant(int32_t(-700)));

    // Stored as the pair (3 first, then its partner 2).
    ASSERT_EQ(contents.clear(), 0u);
    const uint32_t a = addEntriesOf(contents, m.collection, 6, 0, eqMap("InputChannel", 3));
    const uint32_t b = addEntriesOf(contents, m.collection, 6, 0, eqMap("InputChannel", 2));
    contents.setStoredEntries(6, "InputChannel", "", {3, 2}, {a, b});

    ASSERT_EQ(contents.recall(6, "InputChannel", "", eqMap("InputChannel", 5), false, nullptr), 0u);
    EXPECT_EQ(intAt(mixing, "InputChannel/Fader/Level", {5, 0}), -700);  // the first stored channel
    EXPECT_EQ(intAt(mixing, "InputChannel/Signal/Relation", {5}), 0);
    EXPECT_EQ(intAt(mixing, "InputChannel/GainGang", {5}), 0);
    EXPECT_STREQ(valueAt(mixing, "InputChannel/ToStereo/PanType", {5, 0}).getString(), "PAN");

    // Onto the pair 8/9 the lower stored channel lands on the lower one.
    ASSERT_EQ(contents.recall(6, "InputChannel", "", eqMap("InputChannel", 9), false, nullptr), 0u);
    EXPECT_EQ(intAt(mixing, "InputChannel/Fader/Level", {8, 0}), -1200);
    EXPECT_EQ(intAt(mixing, "InputChannel/Fader/Level", {9, 0}), -700);
    EXPECT_EQ(intAt(mixing, "InputChannel/Signal/Relation", {8}), 128);
}

// A plain recall through a recall filter leaves an isolated destination as
// it is; without a filter, or as a channel copy, isolation does not count.
TEST_F(EntriesForm, AnIsolatedDestinationKeepsItsValues)
{
    LibraryRecallFilterForNimbus& filter = LibraryRecallFilterForNimbus::instance();
    ASSERT_EQ(filter.initialize(&m.collection, nullptr, nullptr), 0u);
    putAt(*m.setup, "Isolate/InputChannel", {0, 5}, OVariant(uint32_t(1)));
    setEq(mixing, "InputChannel", 0, 40);
    LibraryContentsImplForNimbus custom;
    ASSERT_EQ(custom.initialize(&m.collection), 0u);
    ASSERT_EQ(custom.storeCustomLibrary(0, "InputChannel", "", eqMap("InputChannel", 0)), 0u);
    storeEq(0, "InputChannel", 0);

    const struct {
        bool entries;
        bool withFilter;
        uint32_t mode;
        uint32_t onto;
        bool changed;
    } cases[] = {
        {false, true, 0, 5, false}, {true, true, 0, 5, false}, {false, true, 0, 6, true},
        {true, true, 0, 6, true},   {false, false, 0, 5, true}, {true, false, 0, 5, true},
        {true, true, 1, 5, true},
    };
    for (const auto& c : cases) {
        setEq(mixing, "InputChannel", c.onto, 0);
        filter.refresh(nullptr);
        LibraryContentsImplForNimbus& item = c.entries ? contents : custom;
        LibraryRecallOptions options;
        options.mode = c.mode;
        EXPECT_EQ(item.recall(0, "InputChannel", "", eqMap("InputChannel", c.onto), false,
                              c.withFilter ? &filter : nullptr, options),
                  0u)
            << c.entries << c.withFilter << c.mode << c.onto;
        EXPECT_EQ(hpfOf(mixing, "InputChannel", c.onto), c.changed ? 840 : 800)
            << c.entries << c.withFilter << c.mode << c.onto;
    }
}

// A channel copy carries only the groups its granularity set switches on:
// here the filters, not the EQ.
TEST_F(EntriesForm, AChannelCopyCarriesOnlyTheGranularitysGroups)
{
    constexpr uint32_t kSet = 2;
    filtersOnlyGranularity(kSet);
    setEq(mixing, "InputChannel", 0, 40);
    LibraryContentsImplForNimbus custom;
    ASSERT_EQ(custom.initialize(&m.collection), 0u);
    ASSERT_EQ(custom.storeCustomLibrary(0, "InputChannel", "", eqMap("InputChannel", 0)), 0u);
    storeEq(0, "InputChannel", 0);

    for (LibraryContentsImplForNimbus* item : {&custom, &contents}) {
        for (const uint32_t mode : {1u, 0u}) {
            setEq(mixing, "InputChannel", 5, 0);
            ChannelCopyGranularityFilter granularity(&m.collection, "InputChannel", kSet);
            LibraryRecallOptions options;
            options.mode = mode;
            options.granularity = &granularity;
            EXPECT_EQ(item->recall(0, "InputChannel", "", eqMap("InputChannel", 5), false, nullptr, options), 0u)
                << item->isEntriesMode() << mode;
            EXPECT_EQ(hpfOf(mixing, "InputChannel", 5), 840) << item->isEntriesMode() << mode;
            EXPECT_EQ(gainOf(mixing, "InputChannel", 5, 1), mode == 1 ? -250 : -210) << item->isEntriesMode() << mode;
        }
    }
}

// The copy buffer's paste is a channel copy: only the granularity's groups
// (here the filters) travel; the paste that keeps out the filters carries
// everything copied.
TEST_F(EntriesForm, ACopyBufferPasteIsAChannelCopyOfTheGranularitysGroups)
{
    constexpr uint32_t kSet = 3;
    filtersOnlyGranularity(kSet);
    setEq(mixing, "InputChannel", 0, 40);
    LibraryParamCopyPasteImplForNimbus buffer;
    ChannelCopyGranularityFilter granularity(&m.collection, "InputChannel", kSet);
    ASSERT_EQ(buffer.initialize(&m.collection, nullptr, nullptr, nullptr, &granularity), 0u);
    ASSERT_EQ(buffer.copy(0, "InputChannel", "", eqMap("InputChannel", 0), "Vox"), 0u);
    for (const bool keepFilter : {false, true}) {
        setEq(mixing, "InputChannel", 5, 0);
        EXPECT_EQ(buffer.paste(0, "InputChannel", "", eqMap("InputChannel", 5), keepFilter), 0u) << keepFilter;
        EXPECT_EQ(hpfOf(mixing, "InputChannel", 5), 840) << keepFilter;
        EXPECT_EQ(gainOf(mixing, "InputChannel", 5, 1), keepFilter ? -210 : -250) << keepFilter;
    }
}

// Focus entries: the scene focus of a course (the console's scene
// information, tag "BAN" like a scene's own) and the global paste settings
// (console setup) hold the same switches under two names.
struct FocusEntries : EntriesForm {
    static std::unique_ptr<MMS::Field> loadSceneInfo()
    {
        return contents_test::loadField(KX40_DESCRIPTORS, "mms_SceneInfo.xml", "SceneInfo");
    }
    std::unique_ptr<MMS::Field> sceneInfo = loadSceneInfo();
    std::unique_ptr<MMS::Field> course0 = loadSceneInfo();
    FocusEntries()
    {
        m.collection.fields[11] = sceneInfo.get();
        m.collection.fields[152] = course0.get();
    }
    static PlaceholderMap filterMap(const char* filter)
    {
        PlaceholderMap map;
        setPlaceholder(&map, "#FilterName", filter);
        setPlaceholder(&map, "#Course", "0");
        setPlaceholder(&map, "#ChType", "");
        return map;
    }
    // What a store of the filter's settings keeps: its five subtrees.
    void storeFrom(const char* filter)
    {
        ASSERT_EQ(contents.clear(), 0u);
        PlaceholderMap map = filterMap(filter);
        setPlaceholder(&map, "#FilterRoot", std::string(filter) == "Focus" ? "ConsoleSceneInfo0" : "ConsoleSetup");
        ASSERT_EQ(addEntriesOf(contents, m.collection, 23, 0, map), 5u);
        ASSERT_EQ(contents.entries().size(), 5u);
        contents.setStoredEntries(23, "", filter, {0}, {5});
    }
};

TEST_F(FocusEntries, AFocusEntryLandsInTheOtherFiltersSettings)
{
    MMS::IField& setup = *m.consoleSetup;
    // Scene focus to global paste.
    putAt(*course0, "Focus/InputChannel/EQ", {0, 4}, OVariant(uint32_t(0)));
    putAt(*course0, "Focus/Mix/Fader", {0, 2}, OVariant(uint32_t(0)));
    putAt(*course0, "InputChannel/Focus/On", {3, 0}, OVariant(uint32_t(0)));
    storeFrom("Focus");
    putAt(setup, "GlobalPaste/InputChannel/EQ", {0, 4}, OVariant(uint32_t(1)));
    putAt(setup, "GlobalPaste/Mix/Fader", {0, 2}, OVariant(uint32_t(1)));
    putAt(setup, "InputChannel/GlobalPaste/On", {3, 0}, OVariant(uint32_t(1)));
    EXPECT_EQ(contents.recall(23, "", "", filterMap("GlobalPaste"), false, nullptr), 0u);
    EXPECT_TRUE(contents.leftOut().empty());
    EXPECT_EQ(intAt(setup, "GlobalPaste/InputChannel/EQ", {0, 3}), 1);  // the focus default, not the paste's
    EXPECT_EQ(intAt(setup, "GlobalPaste/InputChannel/EQ", {0, 4}), 0);
    EXPECT_EQ(intAt(setup, "GlobalPaste/Mix/Fader", {0, 2}), 0);
    EXPECT_EQ(intAt(setup, "InputChannel/GlobalPaste/On", {3, 0}), 0);
    EXPECT_EQ(intAt(setup, "InputChannel/GlobalPaste/On", {6, 0}), 1);
    EXPECT_EQ(intAt(setup, "Mix/GlobalPaste/On", {5, 0}), 1);

    // Global paste to scene focus.
    putAt(setup, "GlobalPaste/InputChannel/Dynamics", {0, 7}, OVariant(uint32_t(1)));
    putAt(setup, "GlobalPaste/InputChannel/Dynamics", {0, 8}, OVariant(uint32_t(0)));
    putAt(setup, "Stereo/GlobalPaste/On", {1, 0}, OVariant(uint32_t(0)));
    putAt(setup, "Stereo/GlobalPaste/On", {2, 0}, OVariant(uint32_t(1)));
    storeFrom("GlobalPaste");
    putAt(*course0, "Focus/InputChannel/Dynamics", {0, 7}, OVariant(uint32_t(0)));
    putAt(*course0, "Stereo/Focus/On", {2, 0}, OVariant(uint32_t(0)));
    EXPECT_EQ(contents.recall(23, "", "", filterMap("Focus"), false, nullptr), 0u);
    EXPECT_EQ(intAt(*course0, "Focus/InputChannel/Dynamics", {0, 7}), 1);
    EXPECT_EQ(intAt(*course0, "Focus/InputChannel/Dynamics", {0, 8}), 0);
    EXPECT_EQ(intAt(*course0, "Stereo/Focus/On", {1, 0}), 0);
    EXPECT_EQ(intAt(*course0, "Stereo/Focus/On", {2, 0}), 1);
}

// Focus settings stored through the store itself, carried to the global
// paste settings and back: every switch keeps its value, those the two
// trees list in another order (the immersive sound, all) included.
TEST_F(FocusEntries, FocusSettingsRoundTripThroughTheGlobalPasteSettings)
{
    MMS::IField& setup = *m.consoleSetup;
    const char* const switches[] = {"ImmersiveSound", "All", "EQ", "Phase", "DirectOutOn"};
    // The scene focus defaults to 1, the global paste to 0: the stored 0s
    // and 1s differ from the destination's own each way.
    for (const char* name : switches)
        putAt(*course0, ("Focus/InputChannel/" + std::string(name)).c_str(), {0, 9}, OVariant(uint32_t(0)));
    PlaceholderMap focus = filterMap("Focus");
    ASSERT_EQ(contents.store(23, "", "Focus", focus), 0u);
    ASSERT_EQ(contents.entries().size(), 5u);
    for (const char* name : switches)
        putAt(setup, ("GlobalPaste/InputChannel/" + std::string(name)).c_str(), {0, 9}, OVariant(uint32_t(1)));
    EXPECT_EQ(contents.recall(23, "", "", filterMap("GlobalPaste"), false, nullptr), 0u);
    for (const char* name : switches)
        EXPECT_EQ(intAt(setup, ("GlobalPaste/InputChannel/" + std::string(name)).c_str(), {0, 9}), 0) << name;

    for (const char* name : switches)
        putAt(setup, ("GlobalPaste/InputChannel/" + std::string(name)).c_str(), {0, 9}, OVariant(uint32_t(1)));
    ASSERT_EQ(contents.store(23, "", "GlobalPaste", filterMap("GlobalPaste")), 0u);
    for (const char* name : switches)
        putAt(*course0, ("Focus/InputChannel/" + std::string(name)).c_str(), {0, 9}, OVariant(uint32_t(0)));
    // Switches only the scene focus has keep their own values.
    putAt(*course0, "Focus/Mix/Phase", {0, 3}, OVariant(uint32_t(0)));
    putAt(*course0, "Focus/ChLink/On", {0, 0}, OVariant(uint32_t(0)));
    EXPECT_EQ(contents.recall(23, "", "", filterMap("Focus"), false, nullptr), 0u);
    for (const char* name : switches)
        EXPECT_EQ(intAt(*course0, ("Focus/InputChannel/" + std::string(name)).c_str(), {0, 9}), 1) << name;
    EXPECT_EQ(intAt(*course0, "Focus/Mix/Phase", {0, 3}), 0);
    EXPECT_EQ(intAt(*course0, "Focus/ChLink/On", {0, 0}), 0);
}

// A stored subtree that cannot be relabelled (its data hold no node of its
// path) refuses the recall before anything is imported.
TEST_F(FocusEntries, AnEntryThatCannotBeRelabelledRefusesTheRecall)
{
    putAt(*course0, "Focus/InputChannel/EQ", {0, 4}, OVariant(uint32_t(0)));
    storeFrom("Focus");
    FieldData mixOnly;
    MMSAddress mixFocus(course0.get(), nullptr, "Mix/Focus");
    mixFocus.setIndexWildcard(0);
    ASSERT_EQ(mixOnly.exportAt(course0.get(), nullptr, mixFocus, false), 0u);
    ASSERT_EQ(contents.clear(), 0u);
    ASSERT_EQ(contents.addEntryBlock(*entryBlock(mixOnly, 152, "InputChannel/Focus")), 0u);
    FieldData focus;
    ASSERT_EQ(focus.exportAt(course0.get(), nullptr, MMSAddress(course0.get(), nullptr, "Focus"), false), 0u);
    ASSERT_EQ(contents.addEntryBlock(*entryBlock(focus, 152, "Focus")), 0u);
    contents.setStoredEntries(23, "", "Focus", {0}, {2});
    putAt(*m.consoleSetup, "GlobalPaste/InputChannel/EQ", {0, 4}, OVariant(uint32_t(1)));

    EXPECT_EQ(contents.recall(23, "", "", filterMap("GlobalPaste"), false, nullptr), kFailed);
    EXPECT_EQ(intAt(*m.consoleSetup, "GlobalPaste/InputChannel/EQ", {0, 4}), 1);
    ASSERT_FALSE(contents.leftOut().empty());
    EXPECT_EQ(contents.leftOut().back(),
              "stored focus settings \"InputChannel/Focus\": cannot be carried to the GlobalPaste settings");
    // The same entries recalled where they were stored need no relabelling,
    // but a scene focus needs its course.
    PlaceholderMap noCourse = filterMap("Focus");
    noCourse.erase("#Course");
    putAt(*course0, "Focus/InputChannel/EQ", {0, 4}, OVariant(uint32_t(1)));
    EXPECT_EQ(contents.recall(23, "", "", noCourse, false, nullptr), kFailed);
    EXPECT_NE(contents.leftOut().back().find("the destination has no"), std::string::npos);
    EXPECT_EQ(intAt(*course0, "Focus/InputChannel/EQ", {0, 4}), 1);
    EXPECT_EQ(contents.recall(23, "", "", filterMap("Focus"), false, nullptr), 0u);
    EXPECT_EQ(intAt(*course0, "Focus/InputChannel/EQ", {0, 4}), 0);
}

// A built-in input EQ preset is recalled as the input EQ library: onto an
// input channel's setup memory when the map names it, like a user entry.
TEST_F(EntriesForm, ABuiltInPresetIsRecalledAsItsUserLibrary)
{
    putAt(mixing, "InputChannel/HPF/Frequency", {0, 0}, OVariant(uint32_t(900)));
    LibraryContentsImplForNimbus preset;
    ASSERT_EQ(preset.initialize(&m.collection), 0u);
    ASSERT_EQ(preset.storeCustomLibrary(0, "InputChannel", "", eqMap("InputChannel", 0)), 0u);

    PlaceholderMap onto = eqMap("InputChannel", 5);
    setPlaceholder(&onto, "#FieldName", "Setup");
    ASSERT_EQ(preset.recall(89, "InputChannel", "", onto, false, nullptr), 0u);
    EXPECT_EQ(intAt(*m.setup, "InputChannel/HPF/Frequency", {5, 0}), 900);
    EXPECT_EQ(intAt(mixing, "InputChannel/HPF/Frequency", {5, 0}), 800);
}

// A recall-safe filter of the mixing memory alone.
class SafeFilter final : public ISceneFilterImpl {
public:
    uint32_t initialize(FieldCollection*, void*, MMS::IField*) override { return 0; }
    uint32_t refresh(void*) override { return 0; }
    uint32_t refreshWithCache(IDataContainer*, const SceneRecallRecord*, bool) override { return 0; }
    uint32_t refreshField(IDataContainer*, const SceneRecallRecord*, IFilterCheckCommand*) override { return 0; }
    IFilterCheckCommand* getCheckCommand() override { return nullptr; }
    uint32_t refreshPortsWithCache(void*, void*, IDataContainer*) override { return 0; }
    uint32_t setFieldFilterData(uint32_t, const void*, uint32_t) override { return 0; }
    bool isActive() override { return true; }
    bool isFieldActive(uint32_t n) override { return n == 0; }
    AbstractFilter* findFieldFilter(uint32_t n) override { return getFieldFilter(n); }
    AbstractFilter* getFieldFilter(uint32_t n) override { return n == 0 ? &mixing : nullptr; }
    uint32_t clear() override { return 0; }
    FieldCollection* setSource(FieldCollection* source) override { return source; }
    AbstractFilter mixing;
};

// A DCA entry stored from DCA 2 recalled onto DCA 5: its name and every
// channel kind's assignments move to DCA 5; a recall-safe channel keeps its own.
TEST_F(EntriesForm, AGroupEntryMovesItsNameAndAssignmentsToTheDestinationGroup)
{
    for (uint32_t ch : {1u, 3u, 4u})
        putAt(mixing, "InputChannel/DCA/Assign", {ch, 0, 2}, OVariant(uint32_t(1)));
    putAt(mixing, "Matrix/DCA/Assign", {6, 0, 2}, OVariant(uint32_t(1)));
    putAt(mixing, "DCA/Label/Name", {2, 0}, OVariant("Drums", 64));
    ASSERT_EQ(contents.clear(), 0u);
    PlaceholderMap from;
    setChannelPlaceholder(&from, 2);
    setPlaceholder(&from, "#ChType", "InputChannel");
    const uint32_t n = addEntriesOf(contents, m.collection, 8, 0, from);
    ASSERT_EQ(n, 5u);
    contents.setStoredEntries(8, "", "", {2}, {n});
    putAt(mixing, "InputChannel/DCA/Assign", {1, 0, 2}, OVariant(uint32_t(0)));

    SafeFilter safe;
    ASSERT_EQ(safe.mixing.create(&m.collection, 0, false), 0u);
    MMSAddress kept(&mixing, nullptr, "InputChannel/DCA/Assign");
    kept.setIndices(3, 0, 5, 0, 0);
    ASSERT_EQ(safe.mixing.setAddress(toFilterAddress(kept)), 0u);
    for (ISceneFilterImpl* filter : {static_cast<ISceneFilterImpl*>(nullptr), static_cast<ISceneFilterImpl*>(&safe)}) {
        for (uint32_t ch = 0; ch < 8; ++ch)
            putAt(mixing, "InputChannel/DCA/Assign", {ch, 0, 5}, OVariant(uint32_t(0)));
        PlaceholderMap onto;
        setChannelPlaceholder(&onto, 5);
        ASSERT_EQ(contents.recall(8, "", "", onto, false, filter), 0u);
        EXPECT_STREQ(valueAt(mixing, "DCA/Label/Name", {5, 0}).getString(), "Drums");
        for (uint32_t ch = 0; ch < 6; ++ch)
            EXPECT_EQ(intAt(mixing, "InputChannel/DCA/Assign", {ch, 0, 5}),
                      (ch == 1 || ch == 4 || (ch == 3 && !filter)) ? 1 : 0)
                << ch << (filter != nullptr);
        EXPECT_EQ(intAt(mixing, "Matrix/DCA/Assign", {6, 0, 5}), 1);
        EXPECT_EQ(intAt(mixing, "InputChannel/DCA/Assign", {1, 0, 2}), 0);  // the source group as it is now
    }
}

// An output EQ entry of a mix recalled onto a monitor output: the bank EQ's
// values land in the monitor PEQ of the setup memory, band by band; the
// filters the monitor PEQ has no place for are named.
TEST_F(EntriesForm, AnOutputEqEntryConvertsBetweenEqKinds)
{
    setEq(mixing, "Mix", 0, 40);
    putAt(mixing, "Mix/PEQ/Bank/Type", {0, 0, 0}, OVariant("LEGACY", 32));
    for (uint32_t band = 0; band < 8; ++band)
        putAt(mixing, "Mix/PEQ/Bank/Band/Q", {0, 0, 0, band}, OVariant(uint32_t(1000 + band)));
    storeEq(1, "Mix", 0, "Mix");
    PlaceholderMap monitor = eqMap("Monitor", 0);
    setPlaceholder(&monitor, "#BankNo", "1");
    EXPECT_EQ(contents.recall(1, "Monitor", "Monitor", monitor, false, nullptr), kEntriesLeftOut);
    for (uint32_t band = 0; band < 4; ++band)
        EXPECT_EQ(intAt(*m.setup, "Monitor/PEQ/Band/Gain", {1, 0, band}), 40 + 100 * int32_t(band) - 350) << band;
    for (uint32_t band = 0; band < 8; ++band)
        EXPECT_EQ(intAt(*m.setup, "Monitor/PEQ/Band/Q", {1, 0, band}), 1000 + int32_t(band)) << band;
    EXPECT_STREQ(valueAt(*m.setup, "Monitor/PEQ/Type", {1, 0}).getString(), "LEGACY");
    EXPECT_EQ(intAt(*m.setup, "Monitor/PEQ/Band/Gain", {0, 0, 1}), 0);  // the other monitor output
    ASSERT_EQ(contents.leftOut().size(), 2u);
    EXPECT_EQ(contents.leftOut()[0], "stored parameters \"Mix/HPF\": no place in the destination's EQ");
}

// An effect entry in its stored form brings the stored slot onto the
// destination slot, and the side recalled onto takes the entry's title
// (16 characters at most) as its library name.
TEST_F(EntriesForm, AnEffectEntryNamesTheSideAfterItsTitle)
{
    MMS::IField& coral = *m.coralRack;
    putAt(coral, "CoralRack2/PlugIn/PluginName", {2, 3}, OVariant("Reverb", 32));
    putAt(coral, "CoralRack2/PlugIn/LR/Parameter/Value", {2, 3, 0, 7}, OVariant(int32_t(4321)));
    auto slotMap = [](const char* slot, const char* side) {
        PlaceholderMap map;
        setPlaceholder(&map, "#RackNo", "2");
        setPlaceholder(&map, "#SlotNo", slot);
        setPlaceholder(&map, "#LR", side);
        setPlaceholder(&map, "#AllParam", "64");
        setPlaceholder(&map, "#ChType", "");
        return map;
    };
    ASSERT_EQ(contents.clear(), 0u);
    const uint32_t n = addEntriesOf(contents, m.collection, 30, 0, slotMap("3", "0"));
    ASSERT_EQ(n, 1u);
    contents.setStoredEntries(30, "", "", {0}, {n});
    for (const auto& [title, expected] : {std::pair<const char*, const char*>{"Plate", "Plate"},
                                          {"Vocal Plate Long A", "Vocal Plate Long"}}) {
        contents.setSourceTitle(std::string(title));
        EXPECT_EQ(contents.recall(30, "", "", slotMap("5", "1"), false, nullptr), 0u) << title;
        EXPECT_EQ(intAt(coral, "CoralRack2/PlugIn/LR/Parameter/Value", {2, 5, 0, 7}), 4321) << title;
        EXPECT_STREQ(valueAt(coral, "CoralRack2/PlugIn/LR/LibraryName", {2, 5, 1}).getString(), expected);
    }
}

// A mix channel entry recalled onto a matrix: the members the two kinds
// share arrive, the matrix keeps its own.
TEST_F(EntriesForm, AnOutputChannelEntryCarriesTheSharedMembersToAnotherKind)
{
    putAt(mixing, "Mix/Fader/Level", {3}, OVariant(int32_t(-500)));
    putAt(mixing, "Mix/HPF/Frequency", {3, 1}, OVariant(uint32_t(1200)));
    putAt(mixing, "Mix/Focus/On", {3}, OVariant(uint32_t(1)));
    putAt(mixing, "Matrix/Focus/On", {4}, OVariant(uint32_t(0)));
    // Every band of both banks, the upper ones included.
    for (uint32_t bank = 0; bank < 2; ++bank)
        for (uint32_t band = 0; band < 8; ++band)
            putAt(mixing, "Mix/PEQ/Bank/Band/Gain", {3, 0, bank, band}, OVariant(int32_t(100 * band + 10 * bank - 900)));
    ASSERT_EQ(contents.clear(), 0u);
    const uint32_t n = addEntriesOf(contents, m.collection, 7, 0, eqMap("Mix", 3));
    contents.setStoredEntries(7, "Mix", "", {3}, {n});

    ASSERT_EQ(contents.recall(7, "Matrix", "", eqMap("Matrix", 4), false, nullptr), 0u);
    EXPECT_EQ(intAt(mixing, "Matrix/Fader/Level", {4}), -500);
    EXPECT_EQ(intAt(mixing, "Matrix/HPF/Frequency", {4, 1}), 1200);
    EXPECT_EQ(intAt(mixing, "Matrix/Focus/On", {4}), 0);  // not a shared member
    EXPECT_EQ(intAt(mixing, "Matrix/Fader/Level", {5}), -32768);
    for (uint32_t bank = 0; bank < 2; ++bank)
        for (uint32_t band = 0; band < 8; ++band)
            EXPECT_EQ(intAt(mixing, "Matrix/PEQ/Bank/Band/Gain", {4, 0, bank, band}),
                      int32_t(100 * band + 10 * bank - 900))
                << bank << "/" << band;
    EXPECT_EQ(intAt(mixing, "Matrix/PEQ/Bank/Band/Gain", {5, 0, 1, 7}), 0);
}

} // namespace


// Scope filters start from a cleared export of their field, kept per layout
// across recalls: each must equal the export made and cleared anew, whatever
// the console values are by then, and a layout or version of its own must
// never be given another's.
namespace {

void expectSameBitmap(const AbstractFilter& kept, const AbstractFilter& fresh)
{
    EXPECT_EQ(kept.isActive(), fresh.isActive());
    ASSERT_EQ(kept.getSize(), fresh.getSize());
    ASSERT_NE(kept.getSize(), 0u);
    EXPECT_EQ(std::memcmp(kept.getData(), fresh.getData(), kept.getSize()), 0);
}

void expectClearedLikeAFreshExport(FieldCollection* collection, uint32_t fieldIndex)
{
    SCOPED_TRACE("field " + std::to_string(fieldIndex));
    AbstractFilter kept, fresh;
    ASSERT_EQ(createClearedScopeFilter(&kept, collection, fieldIndex), 0u);
    ASSERT_EQ(fresh.create(collection, fieldIndex, false), 0u);
    expectSameBitmap(kept, fresh);
}

// A folder of its own for the test's descriptors, removed at the end.
struct ScratchFolder {
    std::string folder;
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "scope-filter-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            folder = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    const std::string& path() const { return folder; }
};

// A one-memory tree of channels with a level and a name; the level's name is
// given, so that two trees of the same size differ in their layout records.
std::unique_ptr<MMS::Field> channelTree(const std::string& folder, const char* file, const char* levelName,
                                        const char* version = "01.00.00 a")
{
    const std::string path = folder + "/" + file;
    FILE* out = std::fopen(path.c_str(), "w");
    EXPECT_NE(out, nullptr);
    if (out == nullptr)
        return nullptr;
    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<function name=\"Mixing\" stringsize=\"1024\" version=\"%s\">\n<collections>\n"
                 "<collection name=\"InputChannel\" arraysize=\"8\">\n"
                 "<parameter name=\"%s\" type=\"int16_t\"><minimum>-32768</minimum><maximum>1000</maximum>"
                 "<default>-32768</default></parameter>\n"
                 "<parameter name=\"Name\" type=\"string\"><maximum>16</maximum><default>ch</default></parameter>\n"
                 "</collection>\n</collections>\n</function>\n",
                 version, levelName);
    std::fclose(out);
    return contents_test::loadField(folder, file, "Mixing");
}

} // namespace

TEST(ScopeFilters, AKeptClearedFilterEqualsAFreshExportWhateverTheValues)
{
    contents_test::Kx40Memories m;
    // First with the defaults (the cleared filters are kept from these) ...
    for (const auto& [index, field] : m.collection.fields)
        expectClearedLikeAFreshExport(&m.collection, index);
    // ... then with values of every kind changed: numbers and names.
    for (const char* kind : {"InputChannel", "Mix", "Matrix", "Stereo"})
        for (uint32_t channel : {0u, 1u, 3u}) {
            setEq(*m.mixing, kind, channel, 40 + int32_t(channel));
            const std::string name = std::string(kind) + "/Label/Name";
            putAt(*m.mixing, name.c_str(), {channel}, OVariant("Vox 12345", 10));
        }
    for (const auto& [index, field] : m.collection.fields)
        expectClearedLikeAFreshExport(&m.collection, index);

    // The scope filters of a recall built over those values equal the same
    // marks on a fresh export, over the kinds and their subtypes.
    uint32_t compared = 0;
    for (uint32_t kind = 0; kind < kParameterSetTableCount; ++kind)
        for (const char* channelKind : {"InputChannel", "Mix", "Matrix", "Stereo"}) {
            const uint32_t subtype = getLibrarySubtype(kind, channelKind, "");
            PlaceholderTextMap text;
            makePlaceholderTextMap(&text, eqMap(channelKind, 1), channelKind);
            std::vector<LibraryScopeEntry> records;
            buildScopeEntries(text, kind, &records, &m.collection, subtype, kScopeUsageRecall, true);
            for (const LibraryScopeEntry& record : records) {
                if (record.filter.getSize() == 0)
                    continue;
                SCOPED_TRACE(std::to_string(kind) + " " + channelKind + " " + record.path);
                AbstractFilter fresh;
                ASSERT_EQ(fresh.create(&m.collection, record.fieldIndex, false), 0u);
                // Marking what the record marks onto the fresh export gives the record's bitmap.
                ASSERT_EQ(fresh.merge(record.filter), 0u);
                expectSameBitmap(record.filter, fresh);
                ++compared;
            }
        }
    EXPECT_GT(compared, 0u);
}

TEST(ScopeFilters, AnotherLayoutOrVersionIsExportedAnew)
{
    ScratchFolder dir;
    ASSERT_FALSE(dir.path().empty());
    auto level = channelTree(dir.path(), "level.xml", "Level");
    auto gain = channelTree(dir.path(), "gain.xml", "Gainx");
    ASSERT_TRUE(level && gain);
    contents_test::TestCollection a, b;
    a.fields = {{0, level.get()}};
    b.fields = {{0, gain.get()}};
    // The same place and size, another layout: each its own.
    expectClearedLikeAFreshExport(&a, 0);
    expectClearedLikeAFreshExport(&b, 0);
    AbstractFilter first, second;
    ASSERT_EQ(createClearedScopeFilter(&first, &a, 0), 0u);
    ASSERT_EQ(createClearedScopeFilter(&second, &b, 0), 0u);
    ASSERT_EQ(first.getSize(), second.getSize());
    EXPECT_NE(std::memcmp(first.getData(), second.getData(), first.getSize()), 0);
    // Another version of the same layout.
    auto newer = channelTree(dir.path(), "newer.xml", "Level", "02.00.00 b");
    ASSERT_TRUE(newer);
    contents_test::TestCollection c;
    c.fields = {{0, newer.get()}};
    expectClearedLikeAFreshExport(&c, 0);
    // A filter that holds a bitmap already is refused, as an export into it is.
    EXPECT_NE(createClearedScopeFilter(&first, &a, 0), 0u);
}
