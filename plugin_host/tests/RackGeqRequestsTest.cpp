// GEQ rack requests over a mixing memory, the mount status and the change
// checks of the patches.
#include <algorithm>
#include <map>
#include <set>

#include "Fixture.h"
#include "callbacks/HostCallbacks.h"
#include "rack/HostBuilder.h"
#include "rack/RackMemory.h"
#include "requests/RackRequests.h"

using namespace KestrelHost;
using KestrelFunc::PluginInfo;
using plugintest::PluginFolder;

namespace {

constexpr int32_t kRefused = int32_t(0x80000000);

std::string key(const std::string& path, const std::vector<uint32_t>& indices)
{
    std::string k = path;
    for (uint32_t i : indices)
        k += "/" + std::to_string(i);
    return k;
}

// A parameter memory by path and indices: unset values read as 0 (or the
// empty text), defaults come from `defaults`, and a path in `failing`
// refuses its writes.
class MapView : public KestrelFunc::ParameterView {
public:
    int32_t read(const std::string& path, const std::vector<uint32_t>& indices, MemoryValue* value) override
    {
        auto it = values.find(key(path, indices));
        *value = it == values.end() ? MemoryValue() : it->second;
        return 0;
    }
    int32_t write(const std::string& path, const std::vector<uint32_t>& indices, const MemoryValue& value,
                  uint32_t option, uint32_t notification) override
    {
        if (failing.count(path))
            return kRefused;
        values[key(path, indices)] = value;
        log.push_back(key(path, indices) + " o" + std::to_string(option) + " n" + std::to_string(notification));
        return 0;
    }
    int32_t defaultOf(const std::string& path, const std::vector<uint32_t>&, MemoryValue* value) override
    {
        auto it = defaults.find(path);
        if (it == defaults.end())
            return kRefused;
        value->number = it->second;
        return 0;
    }
    int32_t testChanged(const std::string& path, const std::vector<uint32_t>& indices, bool* flagged) override
    {
        *flagged = changed.erase(key(path, indices)) > 0;
        return 0;
    }
    void setType(uint32_t rack, const std::string& type) { values[key("GEQRack2/Type", {rack})].text = type; }
    std::string type(uint32_t rack) { return values[key("GEQRack2/Type", {rack})].text; }
    uint32_t number(const std::string& path, const std::vector<uint32_t>& indices)
    {
        return values[key(path, indices)].number;
    }
    void set(const std::string& path, const std::vector<uint32_t>& indices, uint32_t n)
    {
        values[key(path, indices)].number = n;
    }

    std::map<std::string, MemoryValue> values;
    std::map<std::string, uint32_t> defaults;
    std::set<std::string> failing;
    std::set<std::string> changed;
    std::vector<std::string> log;
};

} // namespace

TEST(GeqRacks, PlacingATypeWritesItsRacksAndResetsItsSettings)
{
    struct Case {
        const char* what;
        const char* type;
        int32_t rack;
        uint8_t reuse;
        // racks 0 to 19 before: "A" an Automixer32 at 0, "E" 31BandGEQ at every rack
        char before;
        int32_t code;
        // the types of racks 0 to 19 afterwards, one letter each: '-' empty,
        // 'G' 31BandGEQ, 'V' Vario15GEQ, 'P' 8BandPEQ, 'A' Automixer32
        const char* after;
    };
    const Case cases[] = {
        {"an EQ into a free rack", "Vario15GEQ", 3, 0, '-', 0, "---V----------------"},
        {"an EQ over an automixer fills what it covered", "8BandPEQ", 0, 0, 'A', 0, "PPPPPPPPPPPPPPPP----"},
        {"an automixer at rack 0 clears what it covers", "Automixer32", 0, 0, 'E', 0, "A---------------GGGG"},
        {"an automixer elsewhere is refused with nothing cleared", "Automixer32", 3, 0, 'E', kRefused,
         "GGGGGGGGGGGGGGGGGGGG"},
        {"a name that is no GEQ type is refused", "Chorus", 3, 0, '-', kRefused, "--------------------"},
        {"reuse keeps the rack", "Vario15GEQ", 3, 1, 'E', 0, "GGGGGGGGGGGGGGGGGGGG"},
        {"a rack past the last is refused", "Vario15GEQ", 48, 0, '-', kRefused, "--------------------"},
    };
    const std::map<char, std::string> names = {{'-', ""},           {'G', "31BandGEQ"}, {'V', "Vario15GEQ"},
                                               {'P', "8BandPEQ"},   {'A', "Automixer32"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapView m;
        for (uint32_t i = 0; i < 20; ++i)
            m.setType(i, c.before == 'E' ? "31BandGEQ" : "");
        if (c.before == 'A') {
            m.setType(0, "Automixer32");
            m.set("GEQRack2/SlotSize", {0}, 16);
        }
        EXPECT_EQ(KestrelFunc::placeGeqType(c.type, &m, c.rack, 0, 7, 0, 1, c.reuse), c.code);
        std::string after;
        for (uint32_t i = 0; i < 20; ++i) {
            char letter = '?';
            for (const auto& [l, n] : names)
                if (m.type(i) == n)
                    letter = l;
            after += letter;
        }
        EXPECT_EQ(after, c.after);
        if (c.code < 0 || c.reuse) {
            EXPECT_TRUE(m.log.empty()); // nothing written
        }
    }
}

TEST(GeqRacks, APlacedRackShowsItsSizeItemsOnStateAndDefaults)
{
    MapView m;
    m.defaults = {{"GEQRack2/AB/PEQ/Band/Gain", 128}, {"GEQRack2/AB/NotchFilter/Q", 9}};
    m.set("GEQRack2/AB/PEQ/Band/Gain", {6, 1, 7}, 50);
    m.set("GEQRack2/AB/NotchFilter/Q", {6, 0, 3}, 50);
    m.set("GEQRack2/AB/PEQ/Type", {6, 0}, 50); // no default known: 0
    m.set("GEQRack2/AB/On/GEQ", {6, 1}, 1);      // left on by the rack's earlier type
    ASSERT_EQ(KestrelFunc::placeGeqType("8BandPEQ", &m, 6, 1, 7, 0, 1, 0), 0);
    EXPECT_EQ(m.type(6), "8BandPEQ");
    EXPECT_EQ(m.number("GEQRack2/SlotSize", {6}), 1u);
    EXPECT_EQ(m.number("GEQRack2/ItemNum", {6}), 2u);
    // Both on switches of a side follow its bypass: 0 is on.
    for (const char* on : {"GEQRack2/AB/On/GEQ", "GEQRack2/AB/On/PEQ"}) {
        EXPECT_EQ(m.number(on, {6, 0}), 1u) << on;
        EXPECT_EQ(m.number(on, {6, 1}), 0u) << on;
    }
    EXPECT_EQ(m.number("GEQRack2/AB/PEQ/Band/Gain", {6, 1, 7}), 128u);
    EXPECT_EQ(m.number("GEQRack2/AB/NotchFilter/Q", {6, 0, 3}), 9u);
    EXPECT_EQ(m.number("GEQRack2/AB/PEQ/Type", {6, 0}), 0u);
    // Resets carry only the notification; the rack's own writes the option.
    EXPECT_NE(std::find(m.log.begin(), m.log.end(), "GEQRack2/AB/PEQ/Type/6/0 o0 n32"), m.log.end());
    EXPECT_NE(std::find(m.log.begin(), m.log.end(), "GEQRack2/Type/6 o7 n32"), m.log.end());

    // Automixers: size and items at rack 0; a slot of 2 or more is refused.
    ASSERT_EQ(KestrelFunc::placeGeqType("Automixer64", &m, 0, 0, 7, 0, 0, 0), 0);
    EXPECT_EQ(m.number("GEQRack2/SlotSize", {0}), 32u);
    EXPECT_EQ(m.number("GEQRack2/ItemNum", {0}), 1u);
    EXPECT_EQ(KestrelFunc::placeGeqType("31BandGEQ", &m, 40, 2, 7, 0, 0, 0), kRefused);
    EXPECT_EQ(KestrelFunc::placeGeqType("31BandGEQ", nullptr, 40, 0, 7, 0, 0, 0), kRefused);
}

TEST(GeqRacks, ReplacingAnEqFreesItsLinks)
{
    struct Case {
        const char* old;
        int32_t rack;
        int32_t link; // -1: no links
    };
    for (const Case& c : {Case{"31BandGEQ", 5, 4}, Case{"31BandGEQ", 4, 4}, Case{"Vario15GEQ", 5, 5},
                          Case{"8BandPEQ", 5, 5}, Case{"Automixer32", 0, -1}, Case{"", 5, -1}}) {
        SCOPED_TRACE(std::string(c.old) + " at " + std::to_string(c.rack));
        MapView m;
        for (uint32_t i = 0; i < 8; ++i)
            for (const char* path : {"GEQRack2/GEQLink", "GEQRack2/GEQLRLink", "GEQRack2/PEQLRLink"})
                m.set(path, {i}, 1);
        m.setType(uint32_t(c.rack), c.old);
        ASSERT_EQ(KestrelFunc::resetGeqRack(&m, c.rack, "", 0, 32), 0);
        EXPECT_EQ(m.type(uint32_t(c.rack)), "");
        for (uint32_t i = 0; i < 8; ++i)
            for (const char* path : {"GEQRack2/GEQLink", "GEQRack2/GEQLRLink", "GEQRack2/PEQLRLink"})
                EXPECT_EQ(m.number(path, {i}), int32_t(i) == c.link ? 0u : 1u) << path << " " << i;
    }
}

TEST(GeqRacks, TypeWritesStopAtTheFirstFailureAndResetsDoNot)
{
    MapView m;
    m.failing = {"GEQRack2/ItemNum", "GEQRack2/AB/GEQ/Limit"};
    EXPECT_EQ(KestrelFunc::setGeqRackType(&m, {2}, "31BandGEQ", 0, 32), kRefused);
    EXPECT_EQ(m.number("GEQRack2/SlotSize", {2}), 1u);
    EXPECT_EQ(m.type(2), ""); // not written after the failure
    // A failing default write is not reported.
    EXPECT_EQ(KestrelFunc::resetToDefault(&m, "GEQRack2/AB/GEQ/Limit", {2, 0}, 32), 0);
    EXPECT_EQ(KestrelFunc::resetToDefault(nullptr, "GEQRack2/AB/GEQ/Limit", {2, 0}, 32), kRefused);
    // Automixer types only, at rack 0 only.
    EXPECT_EQ(KestrelFunc::setGeqAutomixerType(&m, "Vario15GEQ", 0, 0, 32), kRefused);
    EXPECT_EQ(KestrelFunc::setGeqAutomixerType(&m, "Automixer64", 1, 0, 32), kRefused);
}

TEST(GeqRacks, SlotSizesOfTypesAndRacks)
{
    for (const auto& [type, size] : std::vector<std::pair<std::string, int32_t>>{
             {"31BandGEQ", 1}, {"Vario15GEQ", 1}, {"8BandPEQ", 1}, {"Automixer32", 16}, {"Automixer64", 32}, {"", 1}}) {
        int32_t n = 0;
        EXPECT_EQ(KestrelFunc::geqSlotSizeOfType(type.c_str(), &n), 0);
        EXPECT_EQ(n, size) << type;
        MapView m;
        m.setType(0, type);
        n = 0;
        EXPECT_EQ(KestrelFunc::getGeqSlotSize(0, &m, &n), 0);
        EXPECT_EQ(n, size) << type;
    }
    int32_t n = 0;
    EXPECT_EQ(KestrelFunc::geqSlotSizeOfType(nullptr, &n), kRefused);
    EXPECT_EQ(KestrelFunc::getGeqSlotSize(0, nullptr, &n), kRefused);
    int32_t link = 0;
    EXPECT_EQ(KestrelFunc::getGeqLinkIndex("Automixer32", &link, 0), kRefused);
}

TEST(GeqRacks, ChangeChecksClearEveryFlag)
{
    MapView m;
    m.changed = {key("GEQRack2/Type", {3}), key("GEQRack2/Type", {47}), key("GEQRack2/AB/Patch/Source", {0, 1}),
                 key("GEQRack2/AB/Patch/Source", {47, 1}), key("CoralRack/Slot/InputPort/Patch/Source", {0, 0, 0}),
                 key("CoralRack/Slot/InputPort/Patch/Source", {1, 15, 1})};
    EXPECT_TRUE(KestrelFunc::isGeqTypeChanged(&m));
    EXPECT_TRUE(KestrelFunc::isGeqPatchChanged(&m));
    EXPECT_TRUE(KestrelFunc::isCoralInputPatchChanged(&m, 2));
    EXPECT_TRUE(m.changed.empty());
    EXPECT_FALSE(KestrelFunc::isGeqTypeChanged(&m));
    EXPECT_FALSE(KestrelFunc::isGeqPatchChanged(&m));
    EXPECT_FALSE(KestrelFunc::isCoralInputPatchChanged(&m, 2));
    EXPECT_FALSE(KestrelFunc::isGeqTypeChanged(nullptr));
}

TEST(GeqRacks, MountStatusAndCounts)
{
    MapView console;
    EXPECT_EQ(KestrelFunc::setMountStatus(&console, 5), 0);
    EXPECT_EQ(console.number("Kestrel/Plugin/Mount/Status", {}), 5u);
    EXPECT_EQ(KestrelFunc::setMountStatus(nullptr, 5), kRefused);
    static std::vector<uint32_t> notices;
    notices.clear();
    const auto notice = [](uint32_t kind, uint32_t value) { notices = {kind, value}; };
    EXPECT_EQ(KestrelFunc::resetMountStatus(&console, notice), 0);
    EXPECT_EQ(console.number("Kestrel/Plugin/Mount/Status", {}), 0u);
    EXPECT_EQ(notices, (std::vector<uint32_t>{37, 0}));
    EXPECT_EQ(KestrelFunc::setCourseUpdate(&console, 1), 0);
    EXPECT_EQ(console.number("Course/Kestrel/Update", {2, 1}), 1u);
    EXPECT_EQ(console.log.size(), 8u); // two status writes and six course flags
    notices.clear();
    console.failing = {"Kestrel/Plugin/Mount/Status"};
    EXPECT_EQ(KestrelFunc::resetMountStatus(&console, notice), kRefused);
    EXPECT_TRUE(notices.empty()); // nothing announced that was not written
    KestrelFunc::RackAccess access;
    access.rackCount = 3;
    EXPECT_EQ(KestrelFunc::getRackCount(access), 3);
    EXPECT_EQ(KestrelFunc::getSlotCount(), 16);
}

TEST(GeqRacks, RequestsReachTheMixingMemoryOfTheirSelector)
{
    PluginFolder folder({"Echo.dll"});
    MemoryRack memory(2);
    HostBuilder builder;
    ASSERT_EQ(builder.build(folder.path(), 2, RackTableVariant::Full, &memory), 0);
    MapView normal, preview;
    KestrelFunc::RackAccess access;
    access.host = &builder;
    access.rack = &memory;
    access.rackCount = 2;
    access.mixing[0] = &normal;
    access.mixing[1] = &preview;

    PluginInfo records[3];
    records[0].setAll(0, 0, 0, 0, "Automixer32", 0, 0, 0, 0);
    records[1].setAll(20, 0, 0, 0, "31BandGEQ", 1, 0, 0, 0);
    records[2].setAll(21, 0, 0, 0, "Automixer64", 0, 0, 0, 0); // refused: not at rack 0
    EXPECT_EQ(KestrelFunc::createPlugins(access, 1, records, 3, 0), kRefused);
    EXPECT_EQ(records[0].result, 0);
    EXPECT_EQ(records[1].result, 0);
    EXPECT_EQ(records[2].result, kRefused);
    EXPECT_EQ(normal.type(0), "Automixer32");
    EXPECT_EQ(normal.type(20), "31BandGEQ");
    EXPECT_EQ(normal.number("GEQRack2/AB/On/GEQ", {20, 0}), 0u);
    EXPECT_TRUE(preview.log.empty());

    PluginInfo p;
    p.setAll(7, 0, 0, 0, "Vario15GEQ", 0, 0, 0, 0);
    EXPECT_EQ(KestrelFunc::createPlugins(access, 1, &p, 1, 1), 0);
    EXPECT_EQ(preview.type(7), "Vario15GEQ");
    EXPECT_EQ(normal.type(7), "");

    // Deleting the automixer frees every rack it covers, and only those.
    PluginInfo gone;
    gone.setForDelete(0, 0, 0, 0);
    EXPECT_EQ(KestrelFunc::deletePlugins(access, 1, &gone, 1, 0), 0);
    EXPECT_EQ(normal.type(0), "");
    EXPECT_EQ(normal.number("GEQRack2/SlotSize", {0}), 0u);
    EXPECT_EQ(normal.type(20), "31BandGEQ");
    size_t cleared = 0;
    for (const std::string& line : normal.log)
        cleared += line.rfind("GEQRack2/Type/", 0) == 0 ? 1 : 0;
    EXPECT_EQ(cleared, 16u + 1u + 16u); // the automixer and what it covers, the EQ, then 16 freed

    // No mixing memory to reach, or a rack type that is neither: refused.
    access.mixing[1] = nullptr;
    EXPECT_EQ(KestrelFunc::createPlugins(access, 1, &p, 1, 1), kRefused);
    EXPECT_EQ(KestrelFunc::createPlugins(access, 2, &p, 1, 0), kRefused);
    EXPECT_EQ(KestrelFunc::deletePlugins(access, 2, &gone, 1, 0), kRefused);
}
