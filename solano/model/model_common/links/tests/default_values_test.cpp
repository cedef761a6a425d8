// The defaults the default plug-in computes: names that count with the
// channel up to the last one of each kind, band frequencies at their
// parameter's scaling, the send switch by the bus type and the pan type by
// the stereo relation, answered through the memory's default query; and the
// defaults written into a path of the memory.
#include <optional>
#include <string>
#include <vector>

#include "DefaultPlugin.h"
#include "Field.h"
#include "MMSLinkPluginManager.h"
#include "shared_console.h"

using namespace linktest;
using ParameterLink::tables::DefaultRule;

namespace {

// A numbered name of an element: its text, or no default past the last one.
TEST(DefaultNames, EachKindCountsToItsLastChannel)
{
    struct Case {
        DefaultRule rule;
        uint32_t index;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {DefaultRule::kInputName, 0, "ch 1"},    {DefaultRule::kInputName, 9, "ch10"},
        {DefaultRule::kInputName, 99, "ch100"},  {DefaultRule::kInputName, 287, "ch288"},
        {DefaultRule::kInputName, 288, {}},      {DefaultRule::kMixName, 71, "MX72"},
        {DefaultRule::kMixName, 72, {}},         {DefaultRule::kMatrixName, 35, "MT36"},
        {DefaultRule::kMatrixName, 36, {}},      {DefaultRule::kStereoName, 1, "ST A"},
        {DefaultRule::kStereoName, 2, "ST B"},   {DefaultRule::kStereoName, 3, "ST B"},
        {DefaultRule::kStereoName, 4, {}},       {DefaultRule::kDcaName, 23, "DCA24"},
        {DefaultRule::kDcaName, 24, {}},         {DefaultRule::kMuteName, 11, "Mute12"},
        {DefaultRule::kMuteName, 12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rule " + std::to_string(int(c.rule)) + ", element " + std::to_string(c.index));
        const uint32_t at[5] = {c.index, 0, 0, 0, 0};
        ParameterLink::BusTypeCache cache;
        const ParameterLink::DefaultContext context{nullptr, nullptr, at, 1, nullptr, &cache};
        OVariant value;
        const uint32_t r = ParameterLink::computeDefault(c.rule, &value, context);
        EXPECT_EQ(!ParameterLink::isLinkFailure(r), c.name.has_value());
        if (c.name) {
            ASSERT_NE(value.getString(), nullptr);
            EXPECT_EQ(std::string(value.getString()), *c.name);
        }
    }
}

class DefaultValues : public SharedConsoleTest {
protected:
    OVariant defaultOf(const char* path, Indices indices)
    {
        std::vector<uint32_t> at(indices);
        at.resize(5, 0);
        OVariant v;
        EXPECT_FALSE(MMS::isFailure(console.field("Mixing")->getPrmDefault(
            &v, "Mixing", path, uint32_t(std::strlen(path) + 1), at.data(), 5)))
            << path;
        return v;
    }
    std::string textDefault(const char* path, Indices at)
    {
        const OVariant v = defaultOf(path, at);
        return v.getString() ? v.getString() : "";
    }
    uint32_t apply(const char* path, Indices indices)
    {
        std::vector<uint32_t> at(indices);
        return console.links().manager().applyDefaultValues(console.field("Mixing"), path,
                                                            uint32_t(std::strlen(path) + 1), at.data(),
                                                            uint32_t(at.size()));
    }
};

// What the memory takes as default where the plug-in has a row.
TEST_F(DefaultValues, TheMemoryTakesThePlugInsDefaults)
{
    EXPECT_EQ(textDefault("InputChannel/Label/Name", {9}), "ch10");
    EXPECT_EQ(textDefault("Mix/Label/Name", {71}), "MX72");
    EXPECT_EQ(textDefault("Stereo/Label/Name", {1}), "ST A");
    EXPECT_EQ(textDefault("Stereo/Label/Name", {2}), "ST B");
    // Band 3 of a mix PEQ: 630 Hz at the parameter's scaling of 10.
    EXPECT_EQ(defaultOf("Mix/PEQ/Bank/Band/Frequency", {0, 0, 1, 3}).getInteger(), 6300);
    EXPECT_EQ(defaultOf("InputChannel/PEQ/Bank/Band/Frequency", {0, 0, 0, 3}).getInteger(), 63000);

    // The send of input 5 to mix 3 is on by default only while mix 3 is a VARI bus.
    setText("Mixing", "Mix/BusType", {3}, "FIXED");
    EXPECT_EQ(defaultOf("InputChannel/ToMix/On", {5, 3}).getInteger(), 0);
    setText("Mixing", "Mix/BusType", {3}, "VARI");
    EXPECT_EQ(defaultOf("InputChannel/ToMix/On", {5, 3}).getInteger(), 1);

    // A channel of a stereo pair pans by balance, any other by pan.
    set("Mixing", "InputChannel/Signal/Relation", {40}, 128);
    EXPECT_EQ(textDefault("InputChannel/ToStereo/PanType", {40}), "BALANCE");
    EXPECT_EQ(textDefault("InputChannel/ToStereo/PanType", {42}), "PAN");
    set("Mixing", "InputChannel/Signal/Relation", {40}, 0);
    set("Mixing", "InputChannel/Signal/Relation", {41}, 0);
}

// Defaults written into the memory for a path: the rows at or below it, at
// the indices given; a path that ends inside a name is no path.
TEST_F(DefaultValues, DefaultsAreWrittenForAPathAndItsIndices)
{
    setText("Mixing", "Mix/Label/Name", {70}, "Keys");
    setText("Mixing", "Mix/Label/Name", {71}, "Drums");
    EXPECT_EQ(apply("Mix/Label/Nam", {71}), ParameterLink::kLinkOk);
    EXPECT_EQ(getText("Mixing", "Mix/Label/Name", {71}), "Drums");
    EXPECT_EQ(apply("Mix/Label/Name", {71}), ParameterLink::kLinkOk);
    EXPECT_EQ(getText("Mixing", "Mix/Label/Name", {71}), "MX72");
    EXPECT_EQ(getText("Mixing", "Mix/Label/Name", {70}), "Keys");
    EXPECT_EQ(apply("Mix/Label", {70}), ParameterLink::kLinkOk);
    EXPECT_EQ(getText("Mixing", "Mix/Label/Name", {70}), "MX71");
}

} // namespace
