// Library contents over the KX40 trees: name, DCA and mute items with their
// channel pairs, overlay send levels, copy and paste, scope entries and the
// parameter copy, the rack and GEQ recall rules, and items recalled onto
// linked GEQ rack sides.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "FieldData.h"
#include "config/DataContainerForNimbus.h"
#include "contents/LibraryContents.h"
#include "contents/LibraryScope.h"
#include "contents/RackRules.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "filters/SceneFilter.h"
#include "support.h"

using contents_test::getInt;
using contents_test::kFailed;
using contents_test::put;
using namespace MMSFUNC;

namespace {

PlaceholderMap mapWith(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    PlaceholderMap map;
    for (const auto& [key, value] : entries)
        setPlaceholder(&map, key, value);
    return map;
}

TEST(LibraryContents, DcaItemCarriesEachPairHeadsAssignmentToItsPartner)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    put(mixing, "InputChannel/Signal/Relation", {4, 0, 0}, OVariant(uint32_t(128)));
    put(mixing, "InputChannel/DCA/Assign", {4, 0, 3}, OVariant(uint32_t(1)));
    put(mixing, "InputChannel/DCA/Assign", {5, 0, 2}, OVariant(uint32_t(1)));
    put(mixing, "Stereo/DCA/Assign", {0, 0, 3}, OVariant(uint32_t(1)));
    put(mixing, "DCA/Label/Name", {3, 0, 0}, OVariant("Drums", 64));

    LibraryContentsImplForNimbus item;
    ASSERT_EQ(item.initialize(&m.collection), 0u);
    const PlaceholderMap map = mapWith({{"#Ch", "3"}});
    ASSERT_EQ(item.storeCustomLibrary(8, "InputChannel", "", map), 0u);

    // The console changed meanwhile; the recall brings the item back and
    // pairs follow their heads.
    put(mixing, "InputChannel/DCA/Assign", {4, 0, 3}, OVariant(uint32_t(0)));
    put(mixing, "DCA/Label/Name", {3, 0, 0}, OVariant("x", 64));
    ASSERT_EQ(item.recall(8, "InputChannel", "", map, false, nullptr), 0u);
    EXPECT_EQ(getInt(mixing, "InputChannel/DCA/Assign", {4, 0, 3}), 1);
    EXPECT_EQ(getInt(mixing, "InputChannel/DCA/Assign", {5, 0, 3}), 1);
    EXPECT_EQ(getInt(mixing, "InputChannel/DCA/Assign", {5, 0, 2}), 1);  // another DCA: not in the item
    EXPECT_EQ(getInt(mixing, "InputChannel/DCA/Assign", {6, 0, 3}), 0);
    EXPECT_EQ(getInt(mixing, "Stereo/DCA/Assign", {1, 0, 3}), 1);  // stereo pairs are even and odd
    EXPECT_STREQ(contents_test::get(mixing, "DCA/Label/Name", {3, 0, 0}).getString(), "Drums");

    // Without "#Ch" the group is unknown: the recall says so.
    EXPECT_EQ(item.recall(8, "InputChannel", "", PlaceholderMap{}, false, nullptr), kFailed);
}

// A refreshed library recall filter keeps everything out until the item's
// own values clear it: the recall carries exactly the item.
TEST(LibraryContents, TheLibraryRecallFilterLetsThroughWhatTheItemWrites)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    put(mixing, "InputChannel/Signal/Relation", {4, 0, 0}, OVariant(uint32_t(128)));
    put(mixing, "InputChannel/DCA/Assign", {4, 0, 3}, OVariant(uint32_t(1)));
    put(mixing, "DCA/Label/Name", {3, 0, 0}, OVariant("Drums", 64));
    LibraryRecallFilterForNimbus filter;
    ASSERT_EQ(filter.initialize(&m.collection, nullptr, nullptr), 0u);
    LibraryContentsImplForNimbus item;
    ASSERT_EQ(item.initialize(&m.collection), 0u);
    const PlaceholderMap map = mapWith({{"#Ch", "3"}});
    ASSERT_EQ(item.storeCustomLibrary(8, "InputChannel", "", map), 0u);

    put(mixing, "InputChannel/DCA/Assign", {4, 0, 3}, OVariant(uint32_t(0)));
    put(mixing, "DCA/Label/Name", {3, 0, 0}, OVariant("x", 64));
    put(mixing, "InputChannel/DCA/Assign", {6, 0, 2}, OVariant(uint32_t(1)));  // not the item's group
    put(mixing, "DCA/Label/Name", {2, 0, 0}, OVariant("Keys", 64));
    ASSERT_EQ(filter.refresh(nullptr), 0u);
    ASSERT_EQ(item.recall(8, "InputChannel", "", map, false, &filter), 0u);
    EXPECT_EQ(getInt(mixing, "InputChannel/DCA/Assign", {4, 0, 3}), 1);
    EXPECT_EQ(getInt(mixing, "InputChannel/DCA/Assign", {5, 0, 3}), 1);  // the partner, put by the recall
    EXPECT_STREQ(contents_test::get(mixing, "DCA/Label/Name", {3, 0, 0}).getString(), "Drums");
    EXPECT_EQ(getInt(mixing, "InputChannel/DCA/Assign", {6, 0, 2}), 1);
    EXPECT_STREQ(contents_test::get(mixing, "DCA/Label/Name", {2, 0, 0}).getString(), "Keys");
}

TEST(LibraryContents, StereoNamesFollowTheirEvenChannel)
{
    contents_test::Kx40Memories m;
    put(*m.mixing, "Stereo/Label/Name", {0, 0, 0}, OVariant("Main", 64));
    put(*m.mixing, "Stereo/Label/Color", {0, 0, 0}, OVariant("Red", 16));
    LibraryContentsImplForNimbus item;
    ASSERT_EQ(item.initialize(&m.collection), 0u);
    ASSERT_EQ(item.storeCustomLibrary(11, "Mix", "", {}), 0u);
    ASSERT_EQ(item.recall(11, "Mix", "", {}, false, nullptr), 0u);
    EXPECT_STREQ(contents_test::get(*m.mixing, "Stereo/Label/Name", {1, 0, 0}).getString(), "Main");
    EXPECT_STREQ(contents_test::get(*m.mixing, "Stereo/Label/Color", {1, 0, 0}).getString(), "Red");
}

TEST(LibraryContents, OverlayAddsOffsetsWithinTheLevelRange)
{
    contents_test::Kx40Memories m;
    MMS::IField& live = *m.mixing;
    MMS::IField& overlay = *m.overlay;
    put(live, "InputChannel/Fader/Level", {0, 0, 0}, OVariant(int32_t(800)));
    put(overlay, "InputChannel/Fader/Level", {0, 0, 0}, OVariant(int32_t(500)));
    put(live, "InputChannel/Fader/Level", {1, 0, 0}, OVariant(int32_t(-20000)));
    put(overlay, "InputChannel/Fader/Level", {1, 0, 0}, OVariant(int32_t(-20000)));
    // Input 2 is isolated; mix 5 is a fixed bus; input 0's send to mix 6 is excluded.
    put(live, "InputChannel/Fader/Level", {2, 0, 0}, OVariant(int32_t(100)));
    put(overlay, "InputChannel/Fader/Level", {2, 0, 0}, OVariant(int32_t(300)));
    put(*m.setup, "Isolate/InputChannel", {0, 2}, OVariant(uint32_t(1)));
    put(live, "Mix/BusType", {5, 0}, OVariant("FIXED", 16));
    for (uint32_t mix : {4u, 5u, 6u}) {
        put(live, "InputChannel/ToMix/Level", {0, mix, 0}, OVariant(int32_t(-1000)));
        put(overlay, "InputChannel/ToMix/Level", {0, mix, 0}, OVariant(int32_t(200)));
    }
    put(overlay, "InputChannel/ToMix/Exclude", {0, 6, 0}, OVariant(uint32_t(1)));

    ASSERT_EQ(applyIsolateToSendLevels(&live, &overlay, m.setup.get()), 0u);
    EXPECT_EQ(getInt(live, "InputChannel/Fader/Level", {0, 0, 0}), 1000);
    EXPECT_EQ(getInt(live, "InputChannel/Fader/Level", {1, 0, 0}), -32768);
    EXPECT_EQ(getInt(live, "InputChannel/Fader/Level", {2, 0, 0}), 100);
    EXPECT_EQ(getInt(live, "InputChannel/ToMix/Level", {0, 4, 0}), -800);
    EXPECT_EQ(getInt(live, "InputChannel/ToMix/Level", {0, 5, 0}), -1000);
    EXPECT_EQ(getInt(live, "InputChannel/ToMix/Level", {0, 6, 0}), -1000);
    EXPECT_EQ(applyIsolateToSendLevels(nullptr, &overlay, m.setup.get()), kFailed);
}

TEST(LibraryContents, PasteTakesOnlyTheCopiedKind)
{
    contents_test::Kx40Memories m;
    struct Hooks : ILibraryLockHooks {
        int begins = 0, ends = 0;
        uint32_t begin() override { return ++begins, 0; }
        uint32_t end() override { return ++ends, 0; }
    } hooks;
    LibraryParamCopyPasteImplForNimbus buffer;
    ASSERT_EQ(buffer.initialize(&m.collection, nullptr, nullptr, &hooks), 0u);
    const PlaceholderMap map = mapWith({{"#Ch", "2"}});
    EXPECT_EQ(buffer.paste(5, "Mix", "", map, false), kFailed);  // nothing copied yet
    put(*m.mixing, "Mix/Delay/Time", {2, 0, 0}, OVariant(uint32_t(4800)));
    ASSERT_EQ(buffer.copy(5, "Mix", "", map, "Delay"), 0u);
    EXPECT_EQ(buffer.getCopiedKind(), 5);
    EXPECT_EQ(buffer.getCopiedTitle(), "Delay");
    EXPECT_EQ(buffer.paste(4, "Mix", "", map, false), kFailed);
    const PlaceholderMap target = mapWith({{"#Ch", "9"}});
    ASSERT_EQ(buffer.paste(5, "Mix", "", target, false), 0u);
    EXPECT_EQ(getInt(*m.mixing, "Mix/Delay/Time", {9, 0, 0}), 4800);
    EXPECT_EQ(hooks.begins, 2);
    EXPECT_EQ(hooks.ends, 2);
}

// Which procedure carries a kind's text: an EQ or dynamics item belongs to
// a channel, so it lands on both channels of a stereo pair (on the "Stereo"
// channels by their pairs of two), an output EQ preset (kind 88) as an output
// EQ item (kind 1); the focus kind's text lists nothing, so a focus item held
// as text is refused rather than recalled as nothing.
TEST(LibraryContents, TextOfAChannelsEqLandsOnItsPairAndFocusTextIsRefused)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    PlaceholderMap eq = mapWith({{"#BankNo", "0"}, {"#_BankNoForOn", "INVALID"}, {"#AllBand", "4"}});
    auto onto = [&](uint32_t channel) {
        PlaceholderMap map = eq;
        setChannelPlaceholder(&map, channel);
        return map;
    };
    for (uint32_t band = 0; band < 4; ++band)
        put(mixing, "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 0, band, 0}, OVariant(int32_t(100 * band - 550)));
    put(mixing, "InputChannel/Signal/Relation", {10, 0, 0}, OVariant(uint32_t(128)));
    put(mixing, "InputChannel/Signal/Relation", {11, 0, 0}, OVariant(uint32_t(1)));
    LibraryContentsImplForNimbus input;
    ASSERT_EQ(input.initialize(&m.collection), 0u);
    ASSERT_EQ(input.storeCustomLibrary(0, "InputChannel", "", onto(3)), 0u);
    ASSERT_EQ(input.recall(0, "InputChannel", "", onto(11), false, nullptr), 0u);
    for (uint32_t channel : {10u, 11u})
        for (uint32_t band = 0; band < 4; ++band)
            EXPECT_EQ(getInt(mixing, "InputChannel/PEQ/Bank/Band/Gain", {channel, 0, 0, band, 0}),
                      int32_t(100 * band - 550))
                << channel << "/" << band;
    EXPECT_EQ(getInt(mixing, "InputChannel/PEQ/Bank/Band/Gain", {12, 0, 0, 0, 0}), 0);

    PlaceholderMap out = mapWith({{"#BankNo", "0"}, {"#_BankNoForOn", "INVALID"}, {"#AllBand", "8"}});
    auto stereo = [&](uint32_t channel) {
        PlaceholderMap map = out;
        setChannelPlaceholder(&map, channel);
        return map;
    };
    for (uint32_t kind : {1u, 88u}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const int32_t gain = kind == 1 ? -1200 : -700;
        put(mixing, "Stereo/PEQ/Bank/Band/Gain", {3, 0, 0, 7, 0}, OVariant(gain));
        LibraryContentsImplForNimbus output;
        ASSERT_EQ(output.initialize(&m.collection), 0u);
        ASSERT_EQ(output.storeCustomLibrary(kind, "Stereo", "", stereo(3)), 0u);
        ASSERT_EQ(output.recall(kind, "Stereo", "", stereo(0), false, nullptr), 0u);
        EXPECT_EQ(getInt(mixing, "Stereo/PEQ/Bank/Band/Gain", {0, 0, 0, 7, 0}), gain);
        EXPECT_EQ(getInt(mixing, "Stereo/PEQ/Bank/Band/Gain", {1, 0, 0, 7, 0}), gain);
        EXPECT_EQ(getInt(mixing, "Stereo/PEQ/Bank/Band/Gain", {2, 0, 0, 7, 0}), 0);
    }

    LibraryContentsImplForNimbus focus;
    ASSERT_EQ(focus.initialize(&m.collection), 0u);
    EXPECT_EQ(focus.storeCustomLibrary(23, "", "", PlaceholderMap()), kFailed);
    ASSERT_EQ(focus.setCustomText("28\n"), 0u);
    EXPECT_EQ(focus.recall(23, "", "", PlaceholderMap(), false, nullptr), kFailed);
    EXPECT_EQ(focus.leftOut().size(), 1u);
}

// An output EQ preset (kind 88) is kept by the same procedure as an output
// EQ item (kind 1): it stores what kind 1 stores, and refuses what kind 1
// refuses (a GEQ side's EQ named without a channel), wherever it is taken.
TEST(LibraryContents, AnOutputEqPresetStoresAsAnOutputEqItem)
{
    contents_test::Kx40Memories m;
    put(*m.mixing, "Stereo/PEQ/Bank/Band/Gain", {1, 0, 0, 2, 0}, OVariant(int32_t(-450)));
    put(*m.mixing, "GEQRack2/AB/PEQ/Band/Gain", {2, 1, 0, 3, 0}, OVariant(int32_t(350)));
    struct Place {
        const char* what;
        const char* pattern;
        PlaceholderMap map;
    };
    const Place places[] = {
        {"a stereo channel", "Stereo",
         mapWith({{"#Ch", "1"}, {"#BankNo", "0"}, {"#_BankNoForOn", "INVALID"}, {"#AllBand", "8"}})},
        {"a GEQ side", "PEQ on GEQ",
         mapWith({{"#Ch", "0"}, {"#RackNo", "2"}, {"#ABNo", "1"}, {"#AllBand", "8"}, {"#AllNotch", "4"}})},
        {"a GEQ side named without a channel", "PEQ on GEQ",
         mapWith({{"#RackNo", "2"}, {"#ABNo", "1"}, {"#AllBand", "8"}, {"#AllNotch", "4"}})},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        LibraryContentsImplForNimbus item, preset;
        ASSERT_EQ(item.initialize(&m.collection), 0u);
        ASSERT_EQ(preset.initialize(&m.collection), 0u);
        const uint32_t stored = item.storeCustomLibrary(1, p.pattern, "", p.map);
        EXPECT_EQ(preset.storeCustomLibrary(88, p.pattern, "", p.map), stored);
        EXPECT_EQ(preset.customText(), item.customText());
    }
}

TEST(LibraryScope, TemplatesParseIntoFieldsPathsAndIndices)
{
    contents_test::Kx40Memories m;
    PlaceholderTextMap map;
    map["#ChType"] = "InputChannel";
    map["#Ch"] = "7";
    uint32_t field = 0;
    std::string path;
    MMSAddress address;
    ASSERT_EQ(parseTemplateAddress(&field, &path, &address, &m.collection, "/Mixing/InputChannel:*/DCA:0", map), 0u);
    EXPECT_EQ(field, 0u);
    EXPECT_EQ(path, "InputChannel/DCA");
    EXPECT_EQ(address.getIndex(0), -1);
    EXPECT_EQ(address.getIndex(1), 0);
    ASSERT_EQ(parseTemplateAddress(&field, &path, &address, &m.collection, " Mixing / #ChType:#Ch //Fader", map), 0u);
    EXPECT_EQ(path, "InputChannel/Fader");
    EXPECT_EQ(address.getIndex(0), 7);
    ASSERT_EQ(parseTemplateAddress(&field, &path, &address, &m.collection, "/Monitor/Foo:1", map), 0u);
    EXPECT_EQ(field, 166u);
    EXPECT_FALSE(address.isBound());
    EXPECT_EQ(parseTemplateAddress(&field, &path, &address, &m.collection, "//", map), kFailed);

    std::vector<LibraryScopeEntry> entries;
    EXPECT_EQ(buildScopeEntries(map, 85, &entries, &m.collection, 0, 0, false), kFailed);
    EXPECT_TRUE(entries.empty());
    ASSERT_EQ(buildScopeEntries(map, 8, &entries, &m.collection, 0, 0, false), 0u);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1].path, "InputChannel/DCA");
    EXPECT_TRUE(entries[1].address.isIndexWildcard(0));

    // The channel's label is kept out of a store (usage 0) of an input channel item.
    entries.clear();
    ASSERT_EQ(buildScopeEntries(map, 6, &entries, &m.collection, 1, kScopeUsageStore, true), 0u);
    const LibraryScopeEntry& channel = entries.back();
    ASSERT_EQ(channel.path, "InputChannel");
    EXPECT_TRUE(channel.filter.isActive());
    EXPECT_EQ(scopeTemplatesOf(2, 13), std::vector<std::string>{"/Mixing/#ChType:#Ch/Dynamics:#DynNo/Bank:#BankNo"});
    EXPECT_EQ(scopeTemplatesOf(17, 19), std::vector<std::string>{
                                            "/Setup/SlotToSlot:#AllS2SOUT/OutputPort:#AllS2SPortNum"});
}

TEST(LibraryScope, CopySkipsEntriesThatDoNotApplyAndReportsMissingData)
{
    contents_test::Kx40Memories m;
    std::vector<FieldData> data(kFieldCount);
    put(*m.mixing, "Mix/HPF/On", {1, 0, 0}, OVariant(uint32_t(1)));
    ASSERT_EQ(data[0].exportFrom(m.mixing.get(), nullptr), 0u);
    put(*m.mixing, "Mix/HPF/On", {1, 0, 0}, OVariant(uint32_t(0)));
    // "PEQ on GEQ" leaves the HPF and LPF entries out; the EQ of rack 1 side 0 is copied.
    PlaceholderMap geq = mapWith({{"#RackNo", "1"}, {"#ABNo", "0"}, {"#AllNotch", "4"}, {"#Ch", "0"}});
    EXPECT_EQ(copyParameterSets(1, &m.collection, "PEQ on GEQ", "", geq, &data, nullptr, nullptr, false), 0u);
    // A subtree whose field data are missing fails alone.
    std::vector<FieldData> none(kFieldCount);
    PlaceholderMap mix = mapWith({{"#Ch", "1"}, {"#BankNo", "0"}, {"#_BankNoForOn", "INVALID"}});
    EXPECT_EQ(copyParameterSets(1, &m.collection, "Mix", "", mix, &none, nullptr, nullptr, false), kFailed);
    EXPECT_EQ(copyParameterSets(1, &m.collection, "Mix", "", mix, &data, nullptr, nullptr, false), 0u);
    EXPECT_EQ(getInt(*m.mixing, "Mix/HPF/On", {1, 0, 0}), 1);
    EXPECT_EQ(copyParameterSets(2, &m.collection, "InputChannel", "LIMITER", mix, &data, nullptr, nullptr, false),
              kFailed);
}

// A recall filter that keeps mix 1's high-pass switch out, but only once it
// was refreshed from the item's data (it checks it was handed those).
class HpfRecallFilter : public ISceneFilterImpl {
public:
    HpfRecallFilter(FieldCollection* console, const FieldData* item) : console_(console), item_(item) {}
    uint32_t initialize(FieldCollection*, void*, MMS::IField*) override { return 0; }
    uint32_t refresh(void*) override { return 0; }
    uint32_t refreshWithCache(IDataContainer* cache, const SceneRecallRecord*, bool) override
    {
        if (!cache || cache->getSize(0) != item_->getSize() || cache->getData(0) != item_->getData())
            return 0x80000000u;
        FilterAddress hpf;
        if (hpf.bind(console_->getField(0), nullptr, "Mix/HPF/On") != 0)
            return 0x80000000u;
        if (filter_.getSize() == 0 && filter_.create(console_, 0, false) != 0)
            return 0x80000000u;
        hpf.indices[0] = 1;
        return filter_.setAddress(hpf);
    }
    uint32_t refreshField(IDataContainer*, const SceneRecallRecord*, IFilterCheckCommand*) override { return 0; }
    IFilterCheckCommand* getCheckCommand() override { return nullptr; }
    uint32_t refreshPortsWithCache(void*, void*, IDataContainer*) override { return 0; }
    uint32_t setFieldFilterData(uint32_t, const void*, uint32_t) override { return 0x80000000u; }
    bool isActive() override { return filter_.isActive(); }
    bool isFieldActive(uint32_t n) override { return n == 0 && filter_.isActive(); }
    AbstractFilter* findFieldFilter(uint32_t n) override { return getFieldFilter(n); }
    AbstractFilter* getFieldFilter(uint32_t n) override
    {
        return n == 0 && filter_.isActive() ? &filter_ : &NullFilter::instance();
    }
    uint32_t clear() override { return 0; }
    FieldCollection* setSource(FieldCollection*) override { return console_; }

private:
    FieldCollection* console_;
    const FieldData* item_;
    AbstractFilter filter_;
};

TEST(LibraryScope, RecallFilterRefreshedFromTheItemKeepsItsElementsOut)
{
    contents_test::Kx40Memories m;
    std::vector<FieldData> data(kFieldCount);
    for (uint32_t mix : {1u, 2u})
        put(*m.mixing, "Mix/HPF/On", {mix, 0, 0}, OVariant(uint32_t(1)));
    ASSERT_EQ(data[0].exportFrom(m.mixing.get(), nullptr), 0u);
    for (uint32_t mix : {1u, 2u})
        put(*m.mixing, "Mix/HPF/On", {mix, 0, 0}, OVariant(uint32_t(0)));
    HpfRecallFilter recallFilter(&m.collection, &data[0]);
    for (uint32_t mix : {1u, 2u}) {
        const std::string ch = std::to_string(mix);
        PlaceholderMap map = mapWith({{"#Ch", ch.c_str()}, {"#BankNo", "0"}, {"#_BankNoForOn", "INVALID"}});
        EXPECT_EQ(copyParameterSets(1, &m.collection, "Mix", "", map, &data, nullptr, &recallFilter, true), 0u);
    }
    ASSERT_TRUE(recallFilter.isActive());
    EXPECT_EQ(getInt(*m.mixing, "Mix/HPF/On", {1, 0, 0}), 0);  // kept out by the recall filter
    EXPECT_EQ(getInt(*m.mixing, "Mix/HPF/On", {2, 0, 0}), 1);
}

// An effect entry recalled onto a rack slot side: its parameters arrive,
// the side's library name becomes the entry's title (16 characters at
// most) or stays the side's own without one, and the plug-in the slot runs
// keeps its name.
TEST(EffectEntries, TheSideTakesTheTitleAsLibraryNameAndKeepsItsPlugin)
{
    auto slotMap = [](const char* slot, const char* lr) {
        return mapWith({{"#RackNo", "2"}, {"#SlotNo", slot}, {"#LR", lr}, {"#AllParam", "64"}});
    };
    const struct {
        const char* what;
        std::optional<std::string> title;
        const char* libraryName;
    } rows[] = {
        {"no title: the side's own name", std::nullopt, "Old Hall"},
        {"a short title", std::string("Plate"), "Plate"},
        {"a title of 18 characters: its first 16", std::string("Vocal Plate Long A"), "Vocal Plate Long"},
    };
    for (const auto& row : rows) {
        contents_test::Kx40Memories m;
        MMS::IField& coral = *m.coralRack;
        put(coral, "CoralRack2/PlugIn/PluginName", {2, 3, 0}, OVariant("Reverb", 32));
        put(coral, "CoralRack2/PlugIn/LR/LibraryName", {2, 3, 0, 0}, OVariant("Stored Name", 64));
        put(coral, "CoralRack2/PlugIn/LR/Parameter/Value", {2, 3, 0, 7, 0}, OVariant(int32_t(4321)));
        put(coral, "CoralRack2/PlugIn/PluginName", {2, 5, 0}, OVariant("Reverb B", 32));
        put(coral, "CoralRack2/PlugIn/LR/LibraryName", {2, 5, 1, 0}, OVariant("Old Hall", 64));

        LibraryContentsImplForNimbus stored;
        ASSERT_EQ(stored.initialize(&m.collection), 0u);
        ASSERT_EQ(stored.storeCustomLibrary(30, "", "", slotMap("3", "0")), 0u);
        LibraryContentsImplForNimbus recalled;
        ASSERT_EQ(recalled.initialize(&m.collection), 0u);
        ASSERT_EQ(recalled.setCustomText(stored.customText()), 0u);
        recalled.setSourceTitle(row.title);
        EXPECT_EQ(recalled.recall(30, "", "", slotMap("5", "1"), false, nullptr), 0u) << row.what;

        EXPECT_EQ(getInt(coral, "CoralRack2/PlugIn/LR/Parameter/Value", {2, 5, 1, 7, 0}), 4321) << row.what;
        EXPECT_STREQ(contents_test::get(coral, "CoralRack2/PlugIn/LR/LibraryName", {2, 5, 1, 0}).getString(),
                     row.libraryName)
            << row.what;
        EXPECT_STREQ(contents_test::get(coral, "CoralRack2/PlugIn/PluginName", {2, 5, 0}).getString(), "Reverb B")
            << row.what;
    }
}

TEST(EffectEntries, ASlotTheMapDoesNotNameOrTheRacksDoNotHaveFails)
{
    contents_test::Kx40Memories m;
    LibraryContentsImplForNimbus stored;
    ASSERT_EQ(stored.initialize(&m.collection), 0u);
    ASSERT_EQ(stored.storeCustomLibrary(30, "", "", mapWith({{"#RackNo", "2"}, {"#SlotNo", "3"}, {"#LR", "0"}, {"#AllParam", "64"}})),
              0u);
    EXPECT_EQ(setRackLibraryName(stored, mapWith({{"#RackNo", "2"}, {"#SlotNo", "3"}})), kFailed);
    EXPECT_EQ(markPluginName(stored, mapWith({{"#RackNo", "99"}, {"#SlotNo", "3"}, {"#LR", "0"}})), kFailed);
}

int32_t instancesOf(const char* name)
{
    if (std::strcmp(name, "Reverb") == 0)
        return 1;
    if (std::strcmp(name, "Mono Delay") == 0)
        return 2;
    return -1;
}

TEST(RackRules, RecallPermissionAndLinkedPartners)
{
    contents_test::Kx40Memories m;
    setPluginInstanceLookup(instancesOf);
    put(*m.mixing, "GEQRack2/Type", {4, 0}, OVariant("31BandGEQ", 32));
    put(*m.mixing, "GEQRack2/Type", {5, 0}, OVariant("31BandGEQ", 32));
    put(*m.mixing, "GEQRack2/Type", {6, 0}, OVariant("Vario15GEQ", 32));
    put(*m.mixing, "GEQRack2/Type", {7, 0}, OVariant("8BandPEQ", 32));
    put(*m.mixing, "GEQRack2/GEQLink", {4, 0}, OVariant(uint32_t(1)));
    auto rackMap = [](const char* rack, const char* side) { return mapWith({{"#RackNo", rack}, {"#ABNo", side}}); };

    EXPECT_TRUE(canRecallRackItem(&m.collection, 3, "", rackMap("4", "0"), nullptr));
    EXPECT_FALSE(canRecallRackItem(&m.collection, 3, "", rackMap("4", "1"), nullptr));
    EXPECT_FALSE(canRecallRackItem(&m.collection, 3, "", rackMap("7", "0"), nullptr));
    EXPECT_FALSE(canRecallRackItem(&m.collection, 1, "PEQ on GEQ", rackMap("4", "0"), nullptr));
    EXPECT_TRUE(canRecallRackItem(&m.collection, 1, "PEQ on GEQ", rackMap("7", "1"), nullptr));
    EXPECT_TRUE(canRecallRackItem(&m.collection, 1, "Mix", {}, nullptr));

    auto item = contents_test::loadField(KX40_DESCRIPTORS, "mms_PresetInfo.xml", "PresetInfo");
    for (const auto& [option, allowed] : {std::pair<const char*, bool>{"15", true}, {"16", false}}) {
        put(*item, "Info/PresetOption", {0, 0}, OVariant(option, 32));
        EXPECT_EQ(canRecallRackItem(&m.collection, 3, "", rackMap("6", "0"), item.get()), allowed) << option;
    }

    PlaceholderMap partner;
    ASSERT_TRUE(getLinkedRackMap(&m.collection, 3, "", "31BandGEQ", rackMap("5", "0"), &partner));
    EXPECT_STREQ(placeholderText(partner, "#RackNo"), "4");
    ASSERT_TRUE(getLinkedRackMap(&m.collection, 3, "", "31BandGEQ", rackMap("4", "0"), &partner));
    EXPECT_STREQ(placeholderText(partner, "#RackNo"), "5");
    EXPECT_FALSE(getLinkedRackMap(&m.collection, 3, "", "31BandGEQ", rackMap("6", "0"), &partner));

    // The recall's own look-up takes the link by the rack's type; a rack pair
    // needs the other rack to hold a 31-band GEQ too.
    ASSERT_TRUE(getLinkedChannelMap(&m.collection, 3, "", "", rackMap("5", "0"), &partner));
    EXPECT_STREQ(placeholderText(partner, "#RackNo"), "4");
    EXPECT_STREQ(placeholderText(partner, "#ABNo"), "0");
    put(*m.mixing, "GEQRack2/GEQLink", {6, 0}, OVariant(uint32_t(1)));
    EXPECT_FALSE(getLinkedChannelMap(&m.collection, 3, "", "", rackMap("6", "0"), &partner));
    put(*m.mixing, "GEQRack2/Type", {8, 0}, OVariant("31BandGEQ", 32));
    put(*m.mixing, "GEQRack2/GEQLink", {8, 0}, OVariant(uint32_t(1)));
    EXPECT_FALSE(getLinkedChannelMap(&m.collection, 3, "", "", rackMap("8", "0"), &partner));
    put(*m.mixing, "GEQRack2/PEQLRLink", {5, 0}, OVariant(uint32_t(1)));
    EXPECT_FALSE(getLinkedChannelMap(&m.collection, 1, "Mix", "", rackMap("5", "0"), &partner));

    put(*m.coralRack, "CoralRack2/PlugIn/PluginName", {2, 3, 0}, OVariant("Reverb", 32));
    put(*m.coralRack, "CoralRack2/PlugIn/PluginName", {2, 4, 0}, OVariant("Mono Delay", 32));
    auto slot = [](const char* s, const char* lr) {
        return mapWith({{"#RackNo", "2"}, {"#SlotNo", s}, {"#LR", lr}});
    };
    EXPECT_TRUE(canRecallRackItem(&m.collection, 30, "", slot("3", "0"), nullptr));
    EXPECT_FALSE(canRecallRackItem(&m.collection, 30, "", slot("3", "1"), nullptr));  // one instance only
    EXPECT_FALSE(canRecallRackItem(&m.collection, 31, "", slot("3", "0"), nullptr));  // another plug-in's kind
    EXPECT_TRUE(canRecallRackItem(&m.collection, 34, "", slot("4", "1"), nullptr));
    setPluginInstanceLookup(nullptr);
    EXPECT_FALSE(canRecallRackItem(&m.collection, 30, "", slot("3", "0"), nullptr));
}

// A GEQ or GEQ-side EQ item recalled onto a side that is linked to another
// side (the A/B link of a rack, or the link of a 31-band rack pair) lands on
// both; with the link off the partner keeps what it has. Every value checked
// differs from the trees' defaults and from what the sides held before.
struct LinkedSideCase {
    const char* name;
    uint32_t kind;
    const char* firstName;
    const char* secondName;
    const char* rackType;
    const char* linkPath;
    uint32_t linkRack;
    uint32_t rack, side;
    uint32_t partnerRack, partnerSide;
};

const LinkedSideCase kLinkedSides[] = {
    {"15-band GEQ, A/B link", 3, "", "", "Vario15GEQ", "GEQRack2/GEQLRLink", 6, 6, 0, 6, 1},
    {"31-band GEQ, rack pair", 3, "", "", "31BandGEQ", "GEQRack2/GEQLink", 4, 5, 0, 4, 0},
    {"PEQ on GEQ, A/B link", 1, "PEQ on GEQ", "8BandPEQ", "8BandPEQ", "GEQRack2/PEQLRLink", 7, 7, 0, 7, 1},
};

enum class ItemForm { Text, Entries };

constexpr uint32_t kSourceRack = 10, kSourceSide = 1;

PlaceholderMap sideMap(const LinkedSideCase& c, uint32_t rack, uint32_t side)
{
    return mapWith({{"#Ch", "0"},
                    {"#RackNo", decimalText(rack).c_str()},
                    {"#ABNo", decimalText(side).c_str()},
                    {"#AllBand", c.kind == 3 ? "31" : "8"},
                    {"#AllNotch", "4"}});
}

// The item's values (fresh) or a side's earlier ones (old).
void putSide(MMS::IField& mixing, const LinkedSideCase& c, uint32_t rack, uint32_t side, bool fresh)
{
    if (c.kind == 3) {
        for (uint32_t band = 0; band < 31; ++band)
            put(mixing, "GEQRack2/AB/GEQ/Band/Gain", {rack, side, 0, band, 0},
                OVariant(int32_t(fresh ? 100 * int32_t(band) - 1450 : 222)));
        put(mixing, "GEQRack2/AB/GEQ/Limit", {rack, side, 0, 0}, OVariant(fresh ? "+6dB_-18dB" : "+12dB_-12dB", 32));
        return;
    }
    for (uint32_t band = 0; band < 8; ++band) {
        put(mixing, "GEQRack2/AB/PEQ/Band/Gain", {rack, side, 0, band, 0},
            OVariant(int32_t(fresh ? 50 * int32_t(band) - 420 : 333)));
        put(mixing, "GEQRack2/AB/PEQ/Band/Frequency", {rack, side, 0, band, 0},
            OVariant(uint32_t(fresh ? 300 + 17 * band : 20000)));
    }
    for (uint32_t n = 0; n < 4; ++n) {
        put(mixing, "GEQRack2/AB/NotchFilter/On", {rack, side, n, 0}, OVariant(uint32_t(1)));
        put(mixing, "GEQRack2/AB/NotchFilter/Frequency", {rack, side, n, 0}, OVariant(uint32_t(fresh ? 1500 + n : 4444)));
    }
}

void expectSide(MMS::IField& mixing, const LinkedSideCase& c, uint32_t rack, uint32_t side, bool fresh)
{
    SCOPED_TRACE(std::string("rack ") + decimalText(rack) + " side " + decimalText(side) +
                 (fresh ? ": the item's values" : ": its earlier values"));
    if (c.kind == 3) {
        for (uint32_t band = 0; band < 31; ++band)
            EXPECT_EQ(getInt(mixing, "GEQRack2/AB/GEQ/Band/Gain", {rack, side, 0, band, 0}),
                      fresh ? 100 * int32_t(band) - 1450 : 222)
                << band;
        EXPECT_STREQ(contents_test::get(mixing, "GEQRack2/AB/GEQ/Limit", {rack, side, 0, 0}).getString(),
                     fresh ? "+6dB_-18dB" : "+12dB_-12dB");
        return;
    }
    for (uint32_t band = 0; band < 8; ++band) {
        EXPECT_EQ(getInt(mixing, "GEQRack2/AB/PEQ/Band/Gain", {rack, side, 0, band, 0}),
                  fresh ? 50 * int32_t(band) - 420 : 333)
            << band;
        EXPECT_EQ(getInt(mixing, "GEQRack2/AB/PEQ/Band/Frequency", {rack, side, 0, band, 0}),
                  fresh ? int32_t(300 + 17 * band) : 20000)
            << band;
    }
    for (uint32_t n = 0; n < 4; ++n)
        EXPECT_EQ(getInt(mixing, "GEQRack2/AB/NotchFilter/Frequency", {rack, side, n, 0}),
                  fresh ? int32_t(1500 + n) : 4444)
            << n;
}

void recallOntoLinkedSide(ItemForm form)
{
    for (const LinkedSideCase& c : kLinkedSides) {
        for (const bool linkOn : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (linkOn ? ", link on" : ", link off"));
            contents_test::Kx40Memories m;
            MMS::IField& mixing = *m.mixing;
            for (uint32_t rack : {c.rack, c.partnerRack})
                put(mixing, "GEQRack2/Type", {rack, 0}, OVariant(c.rackType, 32));
            put(mixing, c.linkPath, {c.linkRack, 0}, OVariant(uint32_t(linkOn ? 1 : 0)));
            putSide(mixing, c, kSourceRack, kSourceSide, true);

            LibraryContentsImplForNimbus item;
            ASSERT_EQ(item.initialize(&m.collection), 0u);
            const PlaceholderMap source = sideMap(c, kSourceRack, kSourceSide);
            if (form == ItemForm::Text)
                ASSERT_EQ(item.storeCustomLibrary(c.kind, c.firstName, c.secondName, source), 0u);
            else
                ASSERT_EQ(item.store(c.kind, c.firstName, c.secondName, source), 0u);
            ASSERT_EQ(item.isEntriesMode(), form == ItemForm::Entries);

            putSide(mixing, c, c.rack, c.side, false);
            putSide(mixing, c, c.partnerRack, c.partnerSide, false);
            EXPECT_EQ(item.recall(c.kind, c.firstName, c.secondName, sideMap(c, c.rack, c.side), false, nullptr), 0u);
            expectSide(mixing, c, c.rack, c.side, true);
            expectSide(mixing, c, c.partnerRack, c.partnerSide, linkOn);
        }
    }
}

TEST(LinkedGeqSides, ATextItemLandsOnBothLinkedSides)
{
    recallOntoLinkedSide(ItemForm::Text);
}

TEST(LinkedGeqSides, AnEntriesItemLandsOnBothLinkedSides)
{
    recallOntoLinkedSide(ItemForm::Entries);
}

// A mix's EQ recalled onto a linked GEQ side converts onto both sides. The
// text form starts both sides' notches from their defaults (a mix has none
// to give); the entries form names what has no place there once.
TEST(LinkedGeqSides, AMixEqConvertsOntoBothLinkedSides)
{
    const LinkedSideCase& c = kLinkedSides[2];
    for (const ItemForm form : {ItemForm::Text, ItemForm::Entries}) {
        SCOPED_TRACE(form == ItemForm::Text ? "text" : "entries");
        contents_test::Kx40Memories m;
        MMS::IField& mixing = *m.mixing;
        put(mixing, "GEQRack2/Type", {c.rack, 0}, OVariant(c.rackType, 32));
        put(mixing, c.linkPath, {c.linkRack, 0}, OVariant(uint32_t(1)));
        for (uint32_t band = 0; band < 8; ++band)
            put(mixing, "Mix/PEQ/Bank/Band/Gain", {3, 0, 0, band, 0}, OVariant(int32_t(50 * int32_t(band) - 420)));
        put(mixing, "Mix/HPF/Frequency", {3, 0, 0}, OVariant(uint32_t(900)));

        LibraryContentsImplForNimbus item;
        ASSERT_EQ(item.initialize(&m.collection), 0u);
        const PlaceholderMap mix = mapWith(
            {{"#Ch", "3"}, {"#ChType", "Mix"}, {"#BankNo", "0"}, {"#_BankNoForOn", "0"}, {"#AllBand", "8"}});
        if (form == ItemForm::Text)
            ASSERT_EQ(item.storeCustomLibrary(1, "Mix", "Mix", mix), 0u);
        else
            ASSERT_EQ(item.store(1, "Mix", "Mix", mix), 0u);

        const int32_t defaultNotch = getInt(mixing, "GEQRack2/AB/NotchFilter/Frequency", {20, 0, 0, 0});
        for (uint32_t side : {0u, 1u})
            putSide(mixing, c, c.rack, side, false);
        const uint32_t r = item.recall(1, c.firstName, c.secondName, sideMap(c, c.rack, c.side), false, nullptr);
        for (uint32_t side : {0u, 1u}) {
            for (uint32_t band = 0; band < 8; ++band)
                EXPECT_EQ(getInt(mixing, "GEQRack2/AB/PEQ/Band/Gain", {c.rack, side, 0, band, 0}),
                          50 * int32_t(band) - 420)
                    << side << " " << band;
            if (form == ItemForm::Text)
                for (uint32_t n = 0; n < 4; ++n)
                    EXPECT_EQ(getInt(mixing, "GEQRack2/AB/NotchFilter/Frequency", {c.rack, side, n, 0}), defaultNotch)
                        << side << " " << n;
        }
        if (form == ItemForm::Text) {
            EXPECT_EQ(r, 0u);
        } else {
            EXPECT_EQ(r, kEntriesLeftOut);
            const std::vector<std::string>& left = item.leftOut();
            ASSERT_FALSE(left.empty());
            for (size_t i = 0; i < left.size(); ++i)
                for (size_t j = i + 1; j < left.size(); ++j)
                    EXPECT_NE(left[i], left[j]);
        }
    }
}

// The EQ of a GEQ side is stored as entries by its subtype, which the
// second name gives ("8BandPEQ"); without it nothing of the scope is on the
// console, and the store says so instead of keeping an empty item.
TEST(LinkedGeqSides, AnEntriesStoreThatTakesNothingFails)
{
    contents_test::Kx40Memories m;
    const LinkedSideCase& c = kLinkedSides[2];
    putSide(*m.mixing, c, kSourceRack, kSourceSide, true);
    LibraryContentsImplForNimbus item;
    ASSERT_EQ(item.initialize(&m.collection), 0u);
    EXPECT_EQ(item.store(1, c.firstName, "", sideMap(c, kSourceRack, kSourceSide)), kFailed);
    EXPECT_TRUE(item.entries().empty());
    EXPECT_EQ(item.contentsContainer().getBlockCount(), 0u);
    ASSERT_EQ(item.leftOut().size(), 1u);
    EXPECT_NE(item.leftOut()[0].find("nothing of it can be stored here"), std::string::npos);
}

// Counts the refreshes a recall asks of it and keeps nothing out.
class CountingRecallFilter : public ISceneFilterImpl {
public:
    uint32_t initialize(FieldCollection*, void*, MMS::IField*) override { return 0; }
    uint32_t refresh(void*) override { return 0; }
    uint32_t refreshWithCache(IDataContainer*, const SceneRecallRecord*, bool) override
    {
        ++refreshes;
        return 0;
    }
    uint32_t refreshField(IDataContainer*, const SceneRecallRecord*, IFilterCheckCommand*) override { return 0; }
    IFilterCheckCommand* getCheckCommand() override { return nullptr; }
    uint32_t refreshPortsWithCache(void*, void*, IDataContainer*) override { return 0; }
    uint32_t setFieldFilterData(uint32_t, const void*, uint32_t) override { return 0x80000000u; }
    bool isActive() override { return false; }
    bool isFieldActive(uint32_t) override { return false; }
    AbstractFilter* findFieldFilter(uint32_t) override { return &NullFilter::instance(); }
    AbstractFilter* getFieldFilter(uint32_t) override { return &NullFilter::instance(); }
    uint32_t clear() override { return 0; }
    FieldCollection* setSource(FieldCollection*) override { return nullptr; }
    int refreshes = 0;
};

// A linked side's recall refreshes the recall filter from the item's data,
// unless the side is fed from a monitor bus (a class-0 port of kind 168).
TEST(LinkedGeqSides, ASideFedFromAMonitorBusKeepsTheRecallFilter)
{
    const LinkedSideCase& c = kLinkedSides[0];
    for (const bool fromMonitor : {false, true}) {
        SCOPED_TRACE(fromMonitor ? "fed from a monitor bus" : "fed from a channel");
        contents_test::Kx40Memories m;
        MMS::IField& mixing = *m.mixing;
        put(mixing, "GEQRack2/Type", {c.rack, 0}, OVariant(c.rackType, 32));
        put(mixing, c.linkPath, {c.linkRack, 0}, OVariant(uint32_t(1)));
        put(mixing, "GEQRack2/AB/Patch/Source", {c.rack, c.side, 0, 0},
            OVariant(uint32_t(fromMonitor ? 168u << 21 : 30u << 21)));
        putSide(mixing, c, kSourceRack, kSourceSide, true);
        LibraryContentsImplForNimbus item;
        ASSERT_EQ(item.initialize(&m.collection), 0u);
        ASSERT_EQ(item.storeCustomLibrary(c.kind, c.firstName, c.secondName, sideMap(c, kSourceRack, kSourceSide)),
                  0u);
        CountingRecallFilter filter;
        EXPECT_EQ(item.recall(c.kind, c.firstName, c.secondName, sideMap(c, c.rack, c.side), false, &filter), 0u);
        EXPECT_EQ(filter.refreshes == 0, fromMonitor) << filter.refreshes;
        expectSide(mixing, c, c.partnerRack, c.partnerSide, true);
    }
}

} // namespace
