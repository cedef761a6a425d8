// The parameter links of a booted console, reached the way every task
// reaches them: through its facades of the published memories.
#include <gtest/gtest.h>

#include "console_harness.h"

using namespace devctrl_test;

namespace {
constexpr const char* kMixing = "Engine00/Mixing";
} // namespace

TEST(ConsoleLinks, FacadeWritesGoThroughTheLinksOfTheirUnit)
{
    ConsoleHarness console("links");
    ASSERT_TRUE(console.boot());

    // Two channels that differ in everything, none of it a default.
    ASSERT_EQ(console.write(kMixing, "InputChannel/Fader/Level", {4}, OVariant(-1200)), 0u);
    ASSERT_EQ(console.write(kMixing, "InputChannel/Fader/Level", {5}, OVariant(-300)), 0u);
    ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {4}, OVariant(600)), 0u);
    ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {5}, OVariant(-400)), 0u);

    // The memory's link plug-ins: relation 128 on input 4 links 4 and 5.
    ASSERT_EQ(console.write(kMixing, "InputChannel/Signal/Relation", {4}, OVariant(128)), 0u);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Signal/Relation", {5}), 1);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/GainGang", {4}), 1);
    EXPECT_EQ(console.readText(kMixing, "InputChannel/ToStereo/PanType", {5}), "BALANCE");
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Fader/Level", {5}), -1200);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {5}), -400);

    // The engine's framework: its gain gang moves the pair by the same step.
    ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {4}, OVariant(900)), 0u);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {4}), 900);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {5}), -100);
    // With the gang off each channel keeps its own.
    ASSERT_EQ(console.write(kMixing, "InputChannel/GainGang", {4}, OVariant(0)), 0u);
    ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {4}, OVariant(0)), 0u);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {5}), -100);
    EXPECT_TRUE(console.shutdown());
}
