// The mute links on a KX40 console: a mute source that starts muting a
// channel clears its temporary-off flag; one that stops switches a channel
// that is off with the flag set back on, unless something else still mutes it.
#include <gtest/gtest.h>

#include "Kx40Console.h"
#include "console_test.h"
#include "LinkResult.h"
#include "MmsResult.h"

using namespace linktest;

namespace {

class MuteLinks : public ConsoleTest {
protected:

    // A channel off with its temporary-off flag set, in mute group `group`
    // and, when `dca` is not negative, in that DCA.
    void offChannel(uint32_t channel, uint32_t group, int dca)
    {
        set("Mixing", "InputChannel/Fader/On", {channel}, 0);
        set("Volatile", "InputChannel/MuteTemporaryOff", {channel}, 1);
        set("Mixing", "InputChannel/MuteGroup/Assign", {channel, 0, group}, 1);
        if (dca >= 0)
            set("Mixing", "InputChannel/DCA/Assign", {channel, 0, uint32_t(dca)}, 1);
    }
};

} // namespace

TEST_F(MuteLinks, AMuteMasterReleasesOnlyTheChannelsNothingElseMutes)
{
    set("Setup", "MuteMaster/On", {2}, 1);
    set("Mixing", "DCA/Fader/On", {5}, 0);
    offChannel(3, 2, -1);   // muted by group 2 alone
    offChannel(6, 2, 5);    // also in DCA 5, which is off
    set("Mixing", "InputChannel/Fader/On", {7}, 0);  // off, not in the group
    set("Volatile", "InputChannel/MuteTemporaryOff", {7}, 1);
    set("Setup", "InputChannel/MuteSafe/On", {9}, 1);
    offChannel(9, 2, -1);   // in the group, but mute-safe: the master never muted it

    console.write("Engine00", "Setup", "MuteMaster/On", {2}, 0);
    EXPECT_EQ(get("Setup", "MuteMaster/On", {2}), 0);
    const struct {
        uint32_t channel;
        int32_t on;
    } after[] = {{3, 1}, {6, 0}, {7, 0}, {9, 1}};
    for (const auto& c : after)
        EXPECT_EQ(get("Mixing", "InputChannel/Fader/On", {c.channel}), c.on) << c.channel;

    // Muting the group again clears the flag of the channels in it.
    console.write("Engine00", "Setup", "MuteMaster/On", {2}, 1);
    EXPECT_EQ(get("Volatile", "InputChannel/MuteTemporaryOff", {3}), 0);
    EXPECT_EQ(get("Volatile", "InputChannel/MuteTemporaryOff", {6}), 0);
    EXPECT_EQ(get("Volatile", "InputChannel/MuteTemporaryOff", {7}), 1);
}

TEST_F(MuteLinks, ADCAThatComesOnReleasesItsChannels)
{
    set("Mixing", "DCA/Fader/On", {4}, 0);
    set("Setup", "MuteMaster/On", {1}, 1);
    offChannel(10, 0, 4);  // DCA 4 only (group 0's master is off)
    offChannel(11, 1, 4);  // DCA 4 and the muting group 1
    console.write("Engine00", "Mixing", "DCA/Fader/On", {4}, 1);
    EXPECT_EQ(get("Mixing", "InputChannel/Fader/On", {10}), 1);
    EXPECT_EQ(get("Mixing", "InputChannel/Fader/On", {11}), 0);
}
