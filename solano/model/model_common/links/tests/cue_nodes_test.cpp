// The surround cue of the input channels on a KX40 console: a linked pair
// switches together, "SurroundCue/Clear" clears every switch, last-cue mode
// leaves only the latest source on, and "SurroundCue/Active" tells whether
// any is on.
#include <gtest/gtest.h>

#include "Kx40Console.h"
#include "MmsResult.h"

using namespace linktest;

class SurroundCue : public ::testing::Test {
protected:
    void on(uint32_t channel, int32_t value)
    {
        ASSERT_FALSE(MMS::isFailure(console.set("Volatile", kOn, {channel}, value))) << channel;
    }
    int32_t isOn(uint32_t channel) { return console.get("Volatile", kOn, {channel}); }
    std::string active() { return console.getText("Volatile", "SurroundCue/Active", {}); }

    static constexpr const char* kOn = "InputChannel/SurroundCue/On";
    Kx40Console console;
};

TEST_F(SurroundCue, PairsSwitchTogetherAndClearTurnsEveryoneOff)
{
    ASSERT_FALSE(MMS::isFailure(console.set("Mixing", "InputChannel/Signal/Relation", {4}, 128)));
    ASSERT_EQ(active(), "NONE");
    on(4, 1);
    EXPECT_EQ(isOn(4), 1);
    EXPECT_EQ(isOn(5), 1);
    EXPECT_EQ(active(), "INPUT");
    on(10, 1);
    EXPECT_EQ(isOn(10), 1);
    EXPECT_EQ(isOn(11), 0);
    EXPECT_EQ(isOn(4), 1);  // not last-cue mode: the others stay on

    // Its partner switches a linked pair off as well.
    on(5, 0);
    EXPECT_EQ(isOn(4), 0);
    on(4, 1);

    ASSERT_FALSE(MMS::isFailure(console.set("Volatile", "SurroundCue/Clear", {}, 1)));
    for (uint32_t ch : {4u, 5u, 10u})
        EXPECT_EQ(isOn(ch), 0) << ch;
    EXPECT_EQ(active(), "NONE");
}

TEST_F(SurroundCue, LastCueModeLeavesOnlyTheLatestSourceOn)
{
    ASSERT_FALSE(MMS::isFailure(console.set("Setup", "SurroundCue/Mode", {}, OVariant("LAST", 4))));
    ASSERT_FALSE(MMS::isFailure(console.set("Mixing", "InputChannel/Signal/Relation", {4}, 128)));
    for (uint32_t ch : {20u, 30u, 31u, 40u})
        on(ch, 1);
    on(4, 1);
    EXPECT_EQ(isOn(4), 1);
    EXPECT_EQ(isOn(5), 1);
    for (uint32_t ch : {20u, 30u, 31u, 40u})
        EXPECT_EQ(isOn(ch), 0) << ch;
    EXPECT_EQ(active(), "INPUT");
    on(4, 0);
    EXPECT_EQ(isOn(5), 0);
    EXPECT_EQ(active(), "NONE");
}
