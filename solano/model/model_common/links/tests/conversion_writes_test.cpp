// Conversion writes into a KX40 console: the values of another console's
// show go in as they are, even where the links would move a stereo
// partner, and the stereo-link states follow the written relations when the
// conversion ends.
#include <gtest/gtest.h>

#include <string>

#include "Kx40Console.h"
#include "MMSLinkPluginManager.h"
#include "MMSStLinkInfo.h"
#include "MmsResult.h"

using namespace linktest;

namespace {


// A stereo input pair as a TQ show holds it: the two channels differ in
// everything, none of it a KX40 default.
struct ChannelValues {
    const char* path;
    const char* framework;  // the unit whose framework a facade offers the write to
    int32_t left, right;
};
const ChannelValues kPair[] = {
    {"InputChannel/Input/Gain", "Engine00", 650, -350},
    {"InputChannel/Delay/Time", "", 125, 410},
    {"InputChannel/Fader/Level", "Engine00", -1150, -420},
    {"InputChannel/ToStereo/Pan", "Engine00", -63, 63},
    {"InputChannel/ToMix/Level", "Engine00", -900, -1700},
};

} // namespace

class ConversionWritesTest : public ::testing::Test {
protected:
    ParameterLink::MMSStLinkInfo& info() { return *console.links().manager().mainInfo(); }
    int32_t get(const char* path, Indices at) { return console.get("Mixing", path, at); }

    Kx40Console console;
};

TEST_F(ConversionWritesTest, AStereoPairKeepsEachChannelsConvertedValue)
{
    // The pair is already linked with its gangs on, as a KX40 target may be.
    ASSERT_FALSE(MMS::isFailure(console.set("Mixing", "InputChannel/Signal/Relation", {10}, 128)));
    ASSERT_EQ(get("InputChannel/GainGang", {10}), 1);
    {
        ParameterLink::ConversionWrites writes(console.links());
        EXPECT_TRUE(console.links().inConversionWrites());
        console.set("Mixing", "InputChannel/Signal/Relation", {10}, 128);
        console.set("Mixing", "InputChannel/Signal/Relation", {11}, 1);
        for (const ChannelValues& v : kPair) {
            console.write(v.framework, "Mixing", v.path, {10}, v.left);
            console.write(v.framework, "Mixing", v.path, {11}, v.right);
        }
    }
    EXPECT_FALSE(console.links().inConversionWrites());
    for (const ChannelValues& v : kPair) {
        EXPECT_EQ(get(v.path, {10}), v.left) << v.path;
        EXPECT_EQ(get(v.path, {11}), v.right) << v.path;
    }
    EXPECT_EQ(info().getState(0, 10), 1u);
    EXPECT_EQ(info().getState(0, 11), 2u);

    // After the conversion the console links again: the gang moves both by one step.
    console.write("Engine00", "Mixing", "InputChannel/Input/Gain", {10}, 750);
    EXPECT_EQ(get("InputChannel/Input/Gain", {11}), -250);
}

TEST_F(ConversionWritesTest, TheStereoLinkStatesFollowEveryWrittenRelation)
{
    using ParameterLink::MMSStLinkInfo;
    const struct {
        const char* path;
        uint32_t kind, count;
        uint32_t every;  // pairs linked: every n-th pair
    } kinds[] = {
        {"InputChannel/Signal/Relation", 0, MMSStLinkInfo::kInputs, 3},
        {"Mix/Signal/Relation", 1, MMSStLinkInfo::kMixes, 2},
        {"Matrix/Signal/Relation", 2, MMSStLinkInfo::kMatrices, 4},
    };
    ASSERT_EQ(MMSStLinkInfo::kInputs, 144u);
    ASSERT_EQ(MMSStLinkInfo::kMixes, 72u);
    ASSERT_EQ(MMSStLinkInfo::kMatrices, 36u);
    // A relation the console held before the conversion is replaced too.
    ASSERT_FALSE(MMS::isFailure(console.set("Mixing", "Mix/Signal/Relation", {2}, 128)));
    {
        ParameterLink::ConversionWrites writes(console.links());
        for (const auto& k : kinds)
            for (uint32_t ch = 0; ch < k.count; ++ch) {
                const bool linked = (ch / 2) % k.every == 1;
                console.set("Mixing", k.path, {ch}, linked ? (ch % 2 ? 1 : 128) : 0);
            }
    }
    for (const auto& k : kinds)
        for (uint32_t ch = 0; ch < k.count; ++ch) {
            const bool linked = (ch / 2) % k.every == 1;
            EXPECT_EQ(info().getState(k.kind, ch), linked ? (ch % 2 ? 2u : 1u) : 0u) << k.path << " " << ch;
        }
}
