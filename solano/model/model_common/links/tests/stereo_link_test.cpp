// The stereo link on a KX40 console: making a link copies the channel onto
// its partner, linked channels mirror each other except what stays per
// channel, the other roots and the head-amp gains follow, and the link
// states follow the relations after a refresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kx40Console.h"
#include "console_test.h"
#include "Field.h"
#include "MMSLinkPluginManager.h"
#include "MMSStLinkInfo.h"
#include "MmsResult.h"
#include "OrderedNotify.h"

using namespace linktest;

namespace {

constexpr uint32_t kLinked = MMS::kFlagLinked;

// Records the elements a root changes, in the order it changes them.
class WriteOrder : public OrderedNotify::ISetOrderedNotify {
public:
    explicit WriteOrder(std::vector<uint32_t>* seen) : seen_(seen) {}
    void release() override { delete this; }
    uint32_t notify(uint32_t item) override
    {
        seen_->push_back(item);
        return 0;
    }

private:
    std::vector<uint32_t>* seen_;
};

} // namespace

class StereoLink : public ConsoleTest {
protected:
    StereoLink() : ConsoleTest(Kx40Console::Options{false, false}) {}

    ParameterLink::MMSStLinkInfo& info() { return *console.links().manager().mainInfo(); }
    std::string text(const std::string& field, const char* path, Indices at) { return console.getText(field, path, at); }
};

TEST_F(StereoLink, LinkingInput4CopiesItOntoInput5AndKeepsWhatStaysPerChannel)
{
    // Two channels that differ in everything, none of it a default.
    const struct {
        const char* path;
        int32_t four, five;
        bool copied;
    } values[] = {
        {"InputChannel/Fader/Level", -1200, -300, true},
        {"InputChannel/PEQ/Bank/Band/Gain", 450, -250, true},
        {"InputChannel/Input/Gain", 600, -400, false},
        {"InputChannel/Delay/Time", 120, 340, false},
        {"InputChannel/Input/Phase", 1, 0, false},
    };
    for (const auto& v : values) {
        set("Mixing", v.path, {4}, v.four);
        set("Mixing", v.path, {5}, v.five);
    }
    setText("Mixing", "InputChannel/Label/Name", {4}, "Kbd L");
    setText("Mixing", "InputChannel/Label/Name", {5}, "Kbd R");

    const uint32_t r = console.set("Mixing", "InputChannel/Signal/Relation", {4}, 128);
    EXPECT_TRUE(r & kLinked) << std::hex << r;
    EXPECT_EQ(get("Mixing", "InputChannel/Signal/Relation", {5}), 1);
    EXPECT_EQ(get("Mixing", "InputChannel/GainGang", {4}), 1);
    EXPECT_EQ(get("Mixing", "InputChannel/DelayGang", {4}), 1);
    EXPECT_EQ(text("Mixing", "InputChannel/Signal/StereoInputType", {4}), "STEREO");
    EXPECT_EQ(text("Mixing", "InputChannel/ToStereo/PanType", {4}), "BALANCE");
    EXPECT_EQ(text("Mixing", "InputChannel/ToStereo/PanType", {5}), "BALANCE");
    for (const auto& v : values) {
        EXPECT_EQ(get("Mixing", v.path, {4}), v.four) << v.path;
        EXPECT_EQ(get("Mixing", v.path, {5}), v.copied ? v.four : v.five) << v.path;
    }
    EXPECT_EQ(text("Mixing", "InputChannel/Label/Name", {5}), "Kbd R");
    EXPECT_EQ(info().getState(0, 4), 1u);
    EXPECT_EQ(info().getState(0, 5), 2u);
    EXPECT_EQ(info().getPartner(0, 5), 4u);

    // Writing the relation it already holds changes nothing and links nothing again.
    set("Mixing", "InputChannel/Fader/Level", {5}, -700);
    EXPECT_EQ(console.set("Mixing", "InputChannel/Signal/Relation", {4}, 128) & kLinked, 0u);
}

TEST_F(StereoLink, LinkedChannelsMirrorEveryChangeButTheKeptApartOnes)
{
    const int32_t untouched = get("Mixing", "InputChannel/Fader/Level", {6});
    set("Mixing", "InputChannel/Signal/Relation", {4}, 128);
    // A linked fader writes the partner too.
    EXPECT_TRUE(console.set("Mixing", "InputChannel/Fader/Level", {5}, -450) & kLinked);
    EXPECT_EQ(get("Mixing", "InputChannel/Fader/Level", {4}), -450);
    set("Mixing", "InputChannel/PEQ/Bank/Band/Gain", {4, 0, 1, 2}, 330);
    EXPECT_EQ(get("Mixing", "InputChannel/PEQ/Bank/Band/Gain", {5, 0, 1, 2}), 330);
    // Gain, delay and name stay per channel.
    set("Mixing", "InputChannel/Input/Gain", {4}, 250);
    set("Mixing", "InputChannel/Delay/Time", {5}, 77);
    EXPECT_EQ(get("Mixing", "InputChannel/Input/Gain", {5}), 0);
    EXPECT_EQ(get("Mixing", "InputChannel/Delay/Time", {4}), 0);
    // Channels outside the pair are left alone.
    EXPECT_EQ(get("Mixing", "InputChannel/Fader/Level", {6}), untouched);
    EXPECT_EQ(get("Mixing", "InputChannel/Fader/Level", {3}), untouched);
}

TEST_F(StereoLink, TheLastInputHasNoPartner)
{
    set("Mixing", "InputChannel/Fader/Level", {142}, -900);
    EXPECT_EQ(console.set("Mixing", "InputChannel/Signal/Relation", {143}, 128) & kLinked, 0u);
    EXPECT_EQ(get("Mixing", "InputChannel/Signal/Relation", {143}), 128);
    EXPECT_EQ(info().getState(0, 143), 0u);
    EXPECT_EQ(console.set("Mixing", "InputChannel/Fader/Level", {143}, -100) & kLinked, 0u);
    EXPECT_EQ(get("Mixing", "InputChannel/Fader/Level", {142}), -900);
}

TEST_F(StereoLink, UnlinkingLeavesThePartnerUntilItIsUnlinkedToo)
{
    set("Mixing", "InputChannel/Signal/Relation", {4}, 128);
    set("Mixing", "InputChannel/Signal/Relation", {4}, 0);
    EXPECT_EQ(info().getState(0, 4), 0u);
    EXPECT_EQ(info().getState(0, 5), 2u);
    EXPECT_EQ(get("Mixing", "InputChannel/Signal/Relation", {5}), 1);
    EXPECT_EQ(get("Mixing", "InputChannel/GainGang", {4}), 0);
    EXPECT_EQ(text("Mixing", "InputChannel/ToStereo/PanType", {4}), "PAN");
    EXPECT_EQ(text("Mixing", "InputChannel/ToStereo/PanType", {5}), "PAN");
    set("Mixing", "InputChannel/Signal/Relation", {5}, 0);
    EXPECT_EQ(info().getState(0, 5), 0u);
}

TEST_F(StereoLink, MixAndMatrixPairsAndStereoBuses)
{
    // Linking mixes 2 and 3 copies every input's sends to mix 2 onto mix 3.
    set("Mixing", "InputChannel/ToMix/Level", {7, 2}, -1500);
    set("Mixing", "InputChannel/ToMix/On", {7, 2}, 1);
    set("Mixing", "InputChannel/ToMix/Level", {7, 3}, -200);
    set("Mixing", "Mix/Signal/Relation", {2}, 128);
    EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Level", {7, 3}), -1500);
    EXPECT_EQ(get("Mixing", "InputChannel/ToMix/On", {7, 3}), 1);
    EXPECT_EQ(info().getState(1, 2), 1u);
    EXPECT_EQ(info().getState(1, 3), 2u);

    // Unlinking a matrix leaves the sends to it alone.
    set("Mixing", "Matrix/Signal/Relation", {6}, 128);
    set("Mixing", "InputChannel/ToMatrix/Level", {9, 6}, -800);
    EXPECT_EQ(get("Mixing", "InputChannel/ToMatrix/Level", {9, 7}), -800);
    set("Mixing", "Matrix/Signal/Relation", {6}, 0);
    EXPECT_EQ(info().getState(2, 6), 0u);
    EXPECT_EQ(get("Mixing", "InputChannel/ToMatrix/Level", {9, 7}), -800);

    // Stereo buses are always pairs: 2 and 3.
    const int32_t one = get("Mixing", "Stereo/Fader/Level", {1});
    set("Mixing", "Stereo/Fader/Level", {2}, -640);
    EXPECT_EQ(get("Mixing", "Stereo/Fader/Level", {3}), -640);
    EXPECT_EQ(get("Mixing", "Stereo/Fader/Level", {1}), one);
}

TEST_F(StereoLink, VariableMixBusSetsItsPartnerAndTheSends)
{
    // Fixed buses: the sends are off at 0 dB.
    setText("Mixing", "Mix/BusType", {5}, "FIXED");
    EXPECT_EQ(text("Mixing", "Mix/BusType", {4}), "FIXED");
    EXPECT_EQ(get("Mixing", "InputChannel/ToMix/On", {3, 4}), 0);
    set("Mixing", "InputChannel/ToMix/Level", {3, 4}, -100);
    set("Mixing", "InputChannel/ToMix/Level", {3, 5}, -100);
    setText("Mixing", "Mix/BusType", {5}, "VARI");
    EXPECT_EQ(text("Mixing", "Mix/BusType", {4}), "VARI");
    for (uint32_t input : {0u, 3u, 143u})
        for (uint32_t mix : {4u, 5u}) {
            EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Level", {input, mix}), -32768) << input << "/" << mix;
            EXPECT_EQ(get("Mixing", "InputChannel/ToMix/On", {input, mix}), 1) << input << "/" << mix;
        }
}

TEST_F(StereoLink, OtherRootsFollowTheLinks)
{
    // Stereo buses 2 and 3 pair on the console root too, the changed element first.
    set("Console", "Fading/Stereo/Cancel", {0, 2}, 1);
    EXPECT_EQ(get("Console", "Fading/Stereo/Cancel", {0, 3}), 1);
    EXPECT_EQ(get("Console", "Fading/Stereo/Cancel", {0, 1}), 0);

    // Overlay sends of linked mixes to linked matrices: all four.
    set("Mixing", "Mix/Signal/Relation", {4}, 128);
    set("Overlay", "Mix/ToMatrix/Level", {4, 6}, -500);
    EXPECT_EQ(get("Overlay", "Mix/ToMatrix/Level", {5, 6}), 0);  // matrices 6/7 not linked
    set("Mixing", "Matrix/Signal/Relation", {6}, 128);
    set("Overlay", "Mix/ToMatrix/Level", {4, 6}, -300);
    for (auto at : {std::pair{5u, 6u}, std::pair{4u, 7u}, std::pair{5u, 7u}, std::pair{4u, 6u}})
        EXPECT_EQ(get("Overlay", "Mix/ToMatrix/Level", {at.first, at.second}), -300) << at.first << "/" << at.second;

    // Linking inputs 10 and 11 copies the recall-safe flags of input 10.
    set("Setup", "InputChannel/RecallSafe/On", {10}, 1);
    set("Mixing", "InputChannel/Signal/Relation", {10}, 128);
    EXPECT_EQ(get("Setup", "InputChannel/RecallSafe/On", {11}), 1);
}

TEST_F(StereoLink, HeadAmpGainsOfALinkedPairMoveTogether)
{
    set("Processing", "BuiltIn/InputPort/HeadAmp/Gain", {0, 8}, 1500);
    set("Processing", "BuiltIn/InputPort/HeadAmp/Gain", {0, 9}, 700);
    set("Mixing", "InputChannel/Signal/Relation", {8}, 128);
    EXPECT_EQ(get("Processing", "BuiltIn/InputPort/HeadAmp/Gain", {0, 9}), 1500);

    set("Mixing", "InputChannel/Signal/Relation", {4}, 128);
    set("Processing", "BuiltIn/InputPort/HeadAmp/Gain", {0, 4}, 1000);
    const int32_t five = get("Processing", "BuiltIn/InputPort/HeadAmp/Gain", {0, 5});
    set("Processing", "BuiltIn/InputPort/HeadAmp/Gain", {0, 4}, 1300);
    EXPECT_EQ(get("Processing", "BuiltIn/InputPort/HeadAmp/Gain", {0, 5}), five + 300);

    // A channel that keeps its own gain: only the offset follows.
    set("Volatile", "InputChannel/GainUnlink", {5}, 1);
    set("Processing", "BuiltIn/InputPort/HeadAmp/Gain", {0, 4}, 1600);
    EXPECT_EQ(get("Processing", "BuiltIn/InputPort/HeadAmp/Gain", {0, 5}), five + 300);
    EXPECT_EQ(get("Mixing", "InputChannel/BuiltIn/InputPort/GainOffset", {5}), five + 300 - 1600);
}

TEST_F(StereoLink, RefreshReadsTheRelationsTheMemoryHolds)
{
    // A load puts relations in without the links: the states follow only at the refresh.
    {
        ParameterLink::ConversionWrites writes(console.links());
        set("Mixing", "InputChannel/Signal/Relation", {20}, 128);
        set("Mixing", "InputChannel/Signal/Relation", {21}, 1);
        set("Mixing", "Mix/Signal/Relation", {10}, 1);
        set("Mixing", "Matrix/Signal/Relation", {35}, 1);
        EXPECT_EQ(info().getState(0, 20), 0u);
    }
    EXPECT_EQ(info().getState(0, 20), 1u);
    EXPECT_EQ(info().getState(0, 21), 2u);
    EXPECT_EQ(info().getState(1, 10), 1u);
    EXPECT_EQ(info().getState(1, 11), 0u);
    EXPECT_EQ(info().getState(2, 35), 2u);
    EXPECT_EQ(info().getState(0, 22), 0u);
}

// A linked fader changes two elements and no third: the memory stores the
// channel before its links run, then the link writes the partner (its own
// rewrite of the channel finds the value already there and changes nothing).
TEST_F(StereoLink, ALinkedFaderChangesItselfAndItsPartnerOnly)
{
    set("Mixing", "InputChannel/Signal/Relation", {4}, 128);
    set("Mixing", "InputChannel/Fader/Level", {4}, -1500);
    std::vector<uint32_t> seen;
    MMS::IField* mixing = console.field("Mixing");
    const char* root = console.rootOf("Mixing");
    ASSERT_EQ(mixing->setOrderNotify(root, new WriteOrder(&seen)), 0u);

    const struct {
        uint32_t channel, partner;
        int32_t value;
    } cases[] = {{4, 5, -620}, {5, 4, 80}};
    for (const auto& c : cases) {
        seen.clear();
        EXPECT_TRUE(console.set("Mixing", "InputChannel/Fader/Level", {c.channel}, c.value) & kLinked);
        ASSERT_EQ(seen.size(), 2u) << c.channel;
        std::vector<uint32_t> channels;
        for (uint32_t item : seen) {
            uint32_t ids[5] = {}, idx[5] = {}, levels = 0;
            ASSERT_EQ(mixing->getAddressByElementNumber(ids, idx, &levels, 5, root, item), 0u);
            channels.push_back(idx[0]);
        }
        EXPECT_EQ(channels, (std::vector<uint32_t>{c.channel, c.partner}));
        EXPECT_EQ(get("Mixing", "InputChannel/Fader/Level", {c.partner}), c.value);
        EXPECT_EQ(get("Mixing", "InputChannel/Fader/Level", {c.channel}), c.value);
    }
}
