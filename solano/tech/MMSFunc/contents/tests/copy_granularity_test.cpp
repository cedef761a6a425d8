// The channel copy granularity filter over the KX40 trees: which parameters
// of the destination channel a copy lets through for the switched-on
// settings of one granularity set, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ExportDataAccessor.h"
#include "contents/copyfilter/ChannelCopyGranularityFilter.h"
#include "contents/copyfilter/ChannelCopyGranularityRows.h"
#include "support.h"

using contents_test::put;
using namespace MMSFUNC;

namespace {

constexpr uint32_t kSet = 3;

// Whether the filter keeps the element out of a copy.
bool keptOut(AbstractFilter* filter, const char* path, std::initializer_list<uint32_t> idx)
{
    EXPECT_NE(filter, nullptr);
    if (filter == nullptr)
        return false;
    std::vector<uint32_t> i(idx);
    i.resize(5, 0);
    OVariant flag;
    const uint32_t r = mms_getExportedPrm(&flag, filter->getData(), filter->getSize(), nullptr, path,
                                          uint32_t(std::strlen(path) + 1), i.data(), uint32_t(idx.size()));
    EXPECT_EQ(r & 0x80000000u, 0u) << path;
    // A flag fills the element's bytes, so a text reads as its first byte.
    if (flag.getType() == OVariant::TYPE_STRING)
        return flag.getString() != nullptr && flag.getString()[0] != '\0';
    return flag.getInteger() != 0;
}

struct Granularity : ::testing::Test {
    contents_test::Kx40Memories m;
    MMS::IField& settings = *m.consoleSetup;
    Granularity()
    {
        // Every switch of the set off, the bus switches included.
        for (const char* side : {"Input", "Output"})
            for (const char* bus : {"ToMatrix/On", "ToMix/On"}) {
                if (std::strcmp(side, "Output") == 0 && std::strcmp(bus, "ToMix/On") == 0)
                    continue;
                const std::string path = std::string("ChannelCopyGranularity/") + side + "/" + bus;
                put(settings, path.c_str(), {0, kSet, 0, 0}, OVariant(uint32_t(0)));
            }
    }
    void on(const char* setting, uint32_t set = kSet)
    {
        const uint32_t levels = uint32_t(std::count(setting, setting + std::strlen(setting), '/')) + 1;
        std::vector<uint32_t> at(5, 0);
        at[1] = set;
        ASSERT_FALSE(MMS::isFailure(settings.setPrm(OVariant(uint32_t(1)), nullptr, setting,
                                                    uint32_t(std::strlen(setting) + 1), at.data(), levels, false, 0, 0,
                                                    0, nullptr)))
            << setting;
    }
    PlaceholderMap channel(uint32_t ch)
    {
        PlaceholderMap map;
        setChannelPlaceholder(&map, ch);
        return map;
    }
};

TEST_F(Granularity, TheTablesHoldEveryRow)
{
    EXPECT_EQ(kInputGranularityRowCount, 21u);
    EXPECT_EQ(kOutputGranularityRowCount, 13u);
    uint32_t sends = 0;
    for (const GranularityRow& row : kInputGranularityRows)
        sends += row.condition != nullptr;
    EXPECT_EQ(sends, 4u);
    EXPECT_EQ(kInputGranularityRows[19].parameterCount, 10u);
    EXPECT_EQ(kOutputGranularityRows[12].parameterCount, 13u);
}

TEST_F(Granularity, RefusesUnknownKindsSetsAndConsoles)
{
    const struct {
        FieldCollection* collection;
        const char* kind;
        uint32_t set;
    } cases[] = {{&m.collection, "InputChannel", 9}, {&m.collection, "Cue", kSet}, {nullptr, "Mix", kSet},
                 {&m.collection, "InputChannelX", kSet}};
    for (const auto& c : cases) {
        ChannelCopyGranularityFilter filter(c.collection, c.kind, c.set);
        EXPECT_EQ(filter.setup(channel(5)), 0x80000000u) << c.kind << c.set;
    }
}

TEST_F(Granularity, WithEverySettingOffNothingOfTheChannelTravels)
{
    on("ChannelCopyGranularity/Input/Fader", kSet + 1);  // another set's switch
    ChannelCopyGranularityFilter filter(&m.collection, "InputChannel", kSet);
    ASSERT_EQ(filter.setup(channel(5)), 0u);
    for (const char* path : {"InputChannel/Fader/Level", "InputChannel/Fader/On", "InputChannel/Signal/StereoInputType"})
        EXPECT_TRUE(keptOut(filter.getFieldFilter(0), path, {5, 0, 0})) << path;
    EXPECT_TRUE(keptOut(filter.getFieldFilter(4), "InputChannel/HPF/Frequency", {5, 0, 0}));
    // An output copy filters the mixing field only.
    ChannelCopyGranularityFilter output(&m.collection, "Mix", kSet);
    ASSERT_EQ(output.setup(channel(2)), 0u);
    EXPECT_NE(output.getFieldFilter(0), nullptr);
    EXPECT_EQ(output.getFieldFilter(4), nullptr);
}

TEST_F(Granularity, SwitchedOnSettingsReleaseTheirParametersOfTheDestinationChannel)
{
    on("ChannelCopyGranularity/Input/Fader");
    on("ChannelCopyGranularity/Input/Filters");
    on("ChannelCopyGranularity/Input/ToMix/On");
    on("ChannelCopyGranularity/Input/MixOn");
    ChannelCopyGranularityFilter filter(&m.collection, "InputChannel", kSet);
    ASSERT_EQ(filter.setup(channel(5)), 0u);
    AbstractFilter* mixing = filter.getFieldFilter(0);
    const struct {
        const char* path;
        std::initializer_list<uint32_t> at;
        bool released;
    } cases[] = {
        {"InputChannel/Fader/Level", {5, 0, 0}, true},
        {"InputChannel/Fader/On", {5, 0, 0}, false},
        {"InputChannel/Fader/Level", {6, 0, 0}, false},
        {"InputChannel/HPF/Frequency", {5, 0, 0}, true},
        {"InputChannel/LPF/Frequency", {5, 0, 0}, true},
        {"InputChannel/Label/Name", {5, 0, 0}, false},
        // The bus's on switch travels; its send settings need their own switch.
        {"InputChannel/ToMix/On", {5, 0, 0}, true},
        {"InputChannel/ToMix/Level", {5, 0, 0}, false},
        // Any switch on carries the channel's stereo input type with it.
        {"InputChannel/Signal/StereoInputType", {5, 0, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keptOut(mixing, c.path, c.at), !c.released) << c.path << " " << *c.at.begin();
    EXPECT_FALSE(keptOut(filter.getFieldFilter(4), "InputChannel/HPF/Frequency", {5, 0, 0}));
}

// Each granularity set is read at its own index, from the first to the
// last set the console has, and each bus switch at its own bus; a set past
// the console's is refused.
TEST_F(Granularity, EachSetAndBusIsReadAtItsOwnIndex)
{
    uint32_t sets = 0, buses = 0;
    ASSERT_EQ(settings.getArraySize(&sets, nullptr, "ChannelCopyGranularity/Input", 29), 0u);
    ASSERT_EQ(settings.getArraySize(&buses, nullptr, "ChannelCopyGranularity/Input/ToMix/On", 37), 0u);
    // The console has every set the copy takes: none it takes reads nothing.
    EXPECT_EQ(sets, ChannelCopyGranularityFilter::kLastSetIndex + 1);
    for (uint32_t set : {0u, sets - 1}) {
        for (uint32_t other = 0; other < sets; ++other) {
            const uint32_t at[5] = {0, other, 0, 0, 0};
            for (const char* path : {"ChannelCopyGranularity/Input/Fader", "ChannelCopyGranularity/Input/MixOn"})
                ASSERT_FALSE(MMS::isFailure(settings.setPrm(OVariant(uint32_t(other == set)), nullptr, path,
                                                            uint32_t(std::strlen(path) + 1), at, 3, false, 0, 0, 0,
                                                            nullptr)));
            for (uint32_t bus = 0; bus < buses; ++bus) {
                const uint32_t busAt[5] = {0, other, 0, bus, 0};
                const char* path = "ChannelCopyGranularity/Input/ToMix/On";
                ASSERT_FALSE(MMS::isFailure(settings.setPrm(OVariant(uint32_t(other == set && (bus == 2 || bus == 7))),
                                                            nullptr, path, uint32_t(std::strlen(path) + 1), busAt, 4,
                                                            false, 0, 0, 0, nullptr)));
            }
        }
        ChannelCopyGranularityFilter filter(&m.collection, "InputChannel", set);
        ASSERT_EQ(filter.setup(channel(9)), 0u) << set;
        AbstractFilter* mixing = filter.getFieldFilter(0);
        EXPECT_FALSE(keptOut(mixing, "InputChannel/Fader/Level", {9, 0, 0})) << set;
        for (uint32_t bus = 0; bus < buses; ++bus)
            EXPECT_EQ(keptOut(mixing, "InputChannel/ToMix/On", {9, bus, 0}), bus != 2 && bus != 7)
                << set << "/" << bus;
    }
    ChannelCopyGranularityFilter past(&m.collection, "InputChannel", sets);
    EXPECT_EQ(past.setup(channel(9)), 0x80000000u);
}

TEST_F(Granularity, OutputRowsFollowTheChannelKind)
{
    on("ChannelCopyGranularity/Output/PanRouting");
    on("ChannelCopyGranularity/Output/ToMatrix/On");  // its send switch stays off
    ChannelCopyGranularityFilter filter(&m.collection, "Mix", kSet);
    ASSERT_EQ(filter.setup(channel(2)), 0u);
    AbstractFilter* mixing = filter.getFieldFilter(0);
    EXPECT_FALSE(keptOut(mixing, "Mix/ToStereo/PanType", {2, 0, 0}));
    EXPECT_FALSE(keptOut(mixing, "Mix/Out/Balance", {2, 0, 0}));
    EXPECT_TRUE(keptOut(mixing, "Mix/ToStereo/PanType", {3, 0, 0}));
    EXPECT_TRUE(keptOut(mixing, "Mix/Label/Name", {2, 0, 0}));
    EXPECT_TRUE(keptOut(mixing, "Mix/ToMatrix/On", {2, 0, 0}));
    EXPECT_TRUE(keptOut(mixing, "Matrix/Out/Balance", {2, 0, 0}));
    EXPECT_TRUE(keptOut(mixing, "InputChannel/Out/Balance", {2, 0, 0}));
}

} // namespace
