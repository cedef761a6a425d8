// The surround monitor link on a KX40 console: speaker solo keeps the
// speaker mutes it found; while it is on, touching a speaker solos it,
// muting the last one left brings the kept mutes back, and solo off
// restores them.
#include <gtest/gtest.h>

#include <vector>

#include "Kx40Console.h"
#include "MmsResult.h"

using namespace linktest;

namespace {

constexpr const char* kMute = "SurroundMonitor/SpeakerMute/SurroundBus/On";
constexpr const char* kSolo = "SurroundMonitor/SpeakerSolo/Enable";

class SurroundMonitor : public ::testing::Test {
protected:
    std::vector<int32_t> mutes()
    {
        std::vector<int32_t> out;
        for (uint32_t bus = 0; bus < 6; ++bus)
            out.push_back(console.get("Setup", kMute, {0, 0, bus}));
        return out;
    }
    void touch(uint32_t bus, int32_t value) { console.write("", "Setup", kMute, {0, 0, bus}, value); }
    void solo(int32_t value) { console.write("", "Volatile", kSolo, {0}, value); }

    Kx40Console console;
};

} // namespace

TEST_F(SurroundMonitor, SoloKeepsTheMutesItFoundAndGivesThemBack)
{
    const std::vector<int32_t> kept{1, 0, 1, 0, 0, 1};
    for (uint32_t bus = 0; bus < 6; ++bus)
        ASSERT_FALSE(MMS::isFailure(console.set("Setup", kMute, {0, 0, bus}, kept[bus])));
    solo(1);
    ASSERT_EQ(console.get("Volatile", kSolo, {0}), 1);

    touch(3, 0);
    EXPECT_EQ(mutes(), (std::vector<int32_t>{1, 1, 1, 0, 1, 1}));
    touch(2, 0);  // another speaker: it alone sounds
    EXPECT_EQ(mutes(), (std::vector<int32_t>{1, 1, 0, 1, 1, 1}));
    touch(2, 1);  // muting the last one left
    EXPECT_EQ(mutes(), kept);

    touch(4, 0);
    EXPECT_EQ(mutes(), (std::vector<int32_t>{1, 1, 1, 1, 0, 1}));
    solo(0);
    EXPECT_EQ(mutes(), kept);

    // Without solo a mute is a plain mute.
    touch(1, 1);
    EXPECT_EQ(mutes(), (std::vector<int32_t>{1, 1, 1, 0, 0, 1}));
}
