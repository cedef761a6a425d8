// An input channel entry recalled onto another channel: its sends are made
// to fit the console's mix buses (fixed buses, mono buses, bus pairs and
// linked pans) before they reach the console.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "contents/ChannelPairs.h"
#include "contents/LibraryContents.h"
#include "support.h"

using contents_test::get;
using contents_test::getInt;
using contents_test::put;
using namespace MMSFUNC;

namespace {

PlaceholderMap channelMap(uint32_t channel)
{
    PlaceholderMap map;
    for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"#AllEQBank", "2"}, {"#AllEQBand", "4"}, {"#AllDynNum", "2"}, {"#AllDynBank", "2"},
             {"#AllInsert", "2"}, {"#AllSurround", "1"}, {"#AllMuteGroup", "8"}, {"#AllInPatchBank", "2"},
             {"#HAInPort", "INVALID"}, {"#HAMSDecode", "INVALID"}, {"#_ChForMask", "0"}, {"#_ChForPatch", "0"},
             {"#_ChForRelation", "0"}})
        setPlaceholder(&map, key, value);
    return mapForChannel(map, channel);
}

// An entry of `kind` stored as text from a channel and recalled by a second
// item onto another channel; `answer` takes what the recall answered.
void copyAsText(FieldCollection& console, uint32_t kind, const char* fromKind, uint32_t from, const char* ontoKind,
                uint32_t onto, uint32_t* answer = nullptr)
{
    LibraryContentsImplForNimbus stored;
    ASSERT_EQ(stored.initialize(&console), 0u);
    ASSERT_EQ(stored.storeCustomLibrary(kind, fromKind, "", channelMap(from)), 0u);
    LibraryContentsImplForNimbus recalled;
    ASSERT_EQ(recalled.initialize(&console), 0u);
    ASSERT_EQ(recalled.setCustomText(stored.customText()), 0u);
    const uint32_t r = recalled.recall(kind, ontoKind, "", channelMap(onto), false, nullptr);
    if (answer)
        *answer = r;
}

TEST(ChannelSends, SendsFitTheBusesOfTheConsoleTheyAreRecalledOn)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    // Mix 4 is fixed, mixes 6 and 7 are a pair whose second bus links its
    // pan, mix 10 is a mono bus; the others are a linked-pan pair 0/1.
    put(mixing, "Mix/BusType", {4, 0}, OVariant("FIXED", 16));
    put(mixing, "Mix/Signal/Relation", {6, 0, 0}, OVariant(uint32_t(128)));
    put(mixing, "Mix/Signal/Relation", {7, 0, 0}, OVariant(uint32_t(1)));
    put(mixing, "Mix/Signal/PanLink", {6, 0, 0}, OVariant(uint32_t(0)));
    put(mixing, "Mix/Signal/PanLink", {7, 0, 0}, OVariant(uint32_t(1)));
    // Each bus's send as stored from channel 3, and as it must reach
    // channel 9.
    const struct {
        const char* what;
        uint32_t bus;
        int32_t level, pan;
        uint32_t pre;
        int32_t wantLevel, wantPan;
        uint32_t wantPre;
    } sends[] = {
        {"fixed bus: level 0, mono: no pan", 4, -500, 11, 1, 0, 0, 1},
        {"mono bus: as stored, no pan", 5, -550, 12, 1, -550, 0, 1},
        {"first of a pair, pan not linked", 6, -600, 13, 1, -600, 13, 1},
        {"second of a pair: the first's send, the channel's pan", 7, -700, -20, 0, -600, 25, 1},
        {"mono bus", 10, -1000, 30, 1, -1000, 0, 1},
    };
    for (const auto& s : sends) {
        put(mixing, "InputChannel/ToMix/Level", {3, s.bus, 0}, OVariant(s.level));
        put(mixing, "InputChannel/ToMix/Pan", {3, s.bus, 0}, OVariant(s.pan));
        put(mixing, "InputChannel/ToMix/Pre", {3, s.bus, 0}, OVariant(s.pre));
    }
    put(mixing, "InputChannel/ToStereo/Pan", {3, 0, 0}, OVariant(int32_t(25)));

    uint32_t answer = contents_test::kFailed;
    ASSERT_NO_FATAL_FAILURE(copyAsText(m.collection, 6, "InputChannel", 3, "InputChannel", 9, &answer));
    ASSERT_EQ(answer, 0u);

    for (const auto& s : sends) {
        EXPECT_EQ(getInt(mixing, "InputChannel/ToMix/Level", {9, s.bus, 0}), s.wantLevel) << s.what;
        EXPECT_EQ(getInt(mixing, "InputChannel/ToMix/Pan", {9, s.bus, 0}), s.wantPan) << s.what;
        EXPECT_EQ(uint32_t(getInt(mixing, "InputChannel/ToMix/Pre", {9, s.bus, 0})), s.wantPre) << s.what;
    }
    // The stored channel keeps its own sends.
    EXPECT_EQ(getInt(mixing, "InputChannel/ToMix/Level", {3, 4, 0}), -500);
    EXPECT_EQ(getInt(mixing, "InputChannel/ToMix/Pan", {3, 10, 0}), 30);
}

TEST(ChannelSends, AMatrixEntryOntoAMixKeepsTheMixsOwnMembers)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    put(mixing, "Matrix/Fader/Level", {1, 0, 0}, OVariant(int32_t(-1234)));
    put(mixing, "Matrix/Fader/On", {1, 0, 0}, OVariant(uint32_t(0)));
    put(mixing, "Mix/BusType", {3, 0}, OVariant("FIXED", 16));
    put(mixing, "Mix/Fader/On", {3, 0, 0}, OVariant(uint32_t(1)));

    ASSERT_NO_FATAL_FAILURE(copyAsText(m.collection, 7, "Matrix", 1, "Mix", 3));

    EXPECT_EQ(getInt(mixing, "Mix/Fader/Level", {3, 0, 0}), -1234);
    EXPECT_EQ(getInt(mixing, "Mix/Fader/On", {3, 0, 0}), 0);
    EXPECT_STREQ(get(mixing, "Mix/BusType", {3, 0}).getString(), "FIXED");
}

// An output entry starts the destination's matrix and stereo sends from
// their defaults: a matrix has neither to give a mix, so the mix's old
// sends do not stay behind; a mix entry brings its own.
TEST(ChannelSends, AnOutputEntryStartsTheSendsItCannotGiveFromTheirDefaults)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    auto sendsOf = [&](uint32_t mix) {
        return std::make_tuple(getInt(mixing, "Mix/ToMatrix/Level", {mix, 2, 0}),
                               getInt(mixing, "Mix/ToMatrix/On", {mix, 5, 0}),
                               std::string(get(mixing, "Mix/ToMatrix/PanType", {mix, 2, 0}).getString()),
                               getInt(mixing, "Mix/ToStereo/Pan", {mix, 0, 0}),
                               std::string(get(mixing, "Mix/ToStereo/PanMode", {mix, 0, 0}).getString()));
    };
    const auto defaults = sendsOf(20);
    auto fill = [&](uint32_t mix, int32_t level, int32_t pan) {
        put(mixing, "Mix/ToMatrix/Level", {mix, 2, 0}, OVariant(level));
        put(mixing, "Mix/ToMatrix/On", {mix, 5, 0}, OVariant(uint32_t(1)));
        put(mixing, "Mix/ToMatrix/PanType", {mix, 2, 0}, OVariant("BALANCE", 16));
        put(mixing, "Mix/ToStereo/Pan", {mix, 0, 0}, OVariant(pan));
        put(mixing, "Mix/ToStereo/PanMode", {mix, 0, 0}, OVariant("LCR", 16));
    };
    fill(3, -1200, 17);
    fill(8, -300, -40);
    put(mixing, "Matrix/Fader/Level", {1, 0, 0}, OVariant(int32_t(-1234)));

    auto recall = [&](const char* kind, uint32_t from, uint32_t onto) {
        copyAsText(m.collection, 7, kind, from, "Mix", onto);
    };
    recall("Matrix", 1, 3);
    EXPECT_EQ(getInt(mixing, "Mix/Fader/Level", {3, 0, 0}), -1234);
    EXPECT_EQ(sendsOf(3), defaults);
    recall("Mix", 8, 4);
    EXPECT_EQ(sendsOf(4), std::make_tuple(-300, 1, std::string("BALANCE"), -40, std::string("LCR")));
}

// An entry keeps the first element of a channel's filters; the second takes
// the same values on recall, whatever the destination held there.
TEST(ChannelSends, TheSecondFilterElementsTakeTheFirstOnes)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    put(mixing, "InputChannel/HPF/Frequency", {3, 0, 0}, OVariant(uint32_t(1200)));
    put(mixing, "InputChannel/LPF/On", {3, 0, 0}, OVariant(uint32_t(1)));
    put(mixing, "InputChannel/Dynamics/KeyIn/FilterQ", {3, 1, 0, 0}, OVariant(uint32_t(333)));
    put(mixing, "InputChannel/HPF/Frequency", {9, 1, 0}, OVariant(uint32_t(4000)));
    put(mixing, "InputChannel/Dynamics/KeyIn/FilterQ", {9, 1, 1, 0}, OVariant(uint32_t(77)));
    put(mixing, "InputChannel/HPF/Frequency", {10, 1, 0}, OVariant(uint32_t(4000)));

    uint32_t answer = contents_test::kFailed;
    ASSERT_NO_FATAL_FAILURE(copyAsText(m.collection, 6, "InputChannel", 3, "InputChannel", 9, &answer));
    ASSERT_EQ(answer, 0u);
    EXPECT_EQ(getInt(mixing, "InputChannel/HPF/Frequency", {9, 1, 0}), 1200);
    EXPECT_EQ(getInt(mixing, "InputChannel/LPF/On", {9, 1, 0}), 1);
    EXPECT_EQ(getInt(mixing, "InputChannel/Dynamics/KeyIn/FilterQ", {9, 1, 1, 0}), 333);
    EXPECT_EQ(getInt(mixing, "InputChannel/HPF/Frequency", {10, 1, 0}), 4000);
}

// A channel entry kept as text, taken from a stereo pair or a mono channel
// and put back onto a mono channel or a pair (the copy buffer's way): pan
// types, pair markers, gangs and each channel's own values follow the
// destination. Every checked value differs from the tree's defaults and
// from what the destination had.
TEST(ChannelSends, TextEntriesFollowMonoAndStereoChannels)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    auto setPair = [&](uint32_t low) {
        put(mixing, "InputChannel/Signal/Relation", {low, 0, 0}, OVariant(uint32_t(128)));
        put(mixing, "InputChannel/Signal/Relation", {low + 1, 0, 0}, OVariant(uint32_t(1)));
    };
    // Sources: the pair 4/5 and the mono channel 7. Destinations: the mono
    // channel 9, the pairs 20/21 and 30/31.
    setPair(4);
    setPair(20);
    setPair(30);
    for (uint32_t ch : {4u, 5u, 7u, 9u, 20u, 21u, 30u, 31u}) {
        const bool source = ch < 8;
        put(mixing, "InputChannel/Fader/Level", {ch, 0, 0}, OVariant(int32_t(-1000 - int32_t(ch))));
        put(mixing, "InputChannel/ToStereo/PanType", {ch, 0, 0}, OVariant(source && ch != 7 ? "BALANCE" : "PAN", 16));
        put(mixing, "InputChannel/Out/Balance", {ch, 0, 0}, OVariant(int32_t(20 + ch)));
        put(mixing, "InputChannel/GainGang", {ch, 0}, OVariant(uint32_t(source ? 1 : 0)));
        put(mixing, "InputChannel/DelayGang", {ch, 0}, OVariant(uint32_t(source ? 1 : 0)));
        put(mixing, "InputChannel/InPatch/Bank/Source", {ch, 0, 1, 0}, OVariant(uint32_t(100 + ch)));
    }
    // The mono destination looks like the second channel of a pair so far.
    put(mixing, "InputChannel/ToStereo/PanType", {9, 0, 0}, OVariant("BALANCE", 16));
    put(mixing, "InputChannel/GainGang", {9, 0}, OVariant(uint32_t(1)));
    put(mixing, "InputChannel/DelayGang", {9, 0}, OVariant(uint32_t(1)));

    struct Want {
        uint32_t channel;
        int32_t level;
        const char* panType;
        int32_t balance;
        uint32_t relation, gangs, patch;
    };
    const struct {
        const char* what;
        uint32_t from, onto;
        size_t blocks;
        std::vector<Want> want;
    } cases[] = {
        {"pair onto mono: the first stored channel, PAN, mono, no gangs", 5, 9, 2,
         {{9, -1005, "PAN", 0, 0, 0, 105}}},
        {"pair onto pair from its second channel: lower onto lower, as stored", 5, 21, 2,
         {{20, -1004, "BALANCE", 24, 128, 1, 104}, {21, -1005, "BALANCE", 25, 1, 1, 105}}},
        {"mono onto pair: both channels, balanced, still a pair", 7, 30, 1,
         {{30, -1007, "BALANCE", 0, 128, 1, 107}, {31, -1007, "BALANCE", 0, 1, 1, 107}}},
    };
    for (const auto& c : cases) {
        LibraryParamCopyPasteImplForNimbus buffer;
        ASSERT_EQ(buffer.initialize(&m.collection, nullptr, nullptr, nullptr), 0u);
        ASSERT_EQ(buffer.copy(6, "InputChannel", "", channelMap(c.from), "Pair"), 0u) << c.what;
        EXPECT_EQ(buffer.contentsContainer().getBlockCount(), c.blocks) << c.what;
        EXPECT_EQ(buffer.paste(6, "InputChannel", "", channelMap(c.onto), true), 0u) << c.what;
        for (const Want& w : c.want) {
            const std::string at = std::string(c.what) + ", channel " + std::to_string(w.channel);
            EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {w.channel, 0, 0}), w.level) << at;
            EXPECT_STREQ(get(mixing, "InputChannel/ToStereo/PanType", {w.channel, 0, 0}).getString(), w.panType) << at;
            EXPECT_EQ(getInt(mixing, "InputChannel/Out/Balance", {w.channel, 0, 0}), w.balance) << at;
            EXPECT_EQ(uint32_t(getInt(mixing, "InputChannel/Signal/Relation", {w.channel, 0, 0})), w.relation) << at;
            EXPECT_EQ(uint32_t(getInt(mixing, "InputChannel/GainGang", {w.channel, 0})), w.gangs) << at;
            EXPECT_EQ(uint32_t(getInt(mixing, "InputChannel/DelayGang", {w.channel, 0})), w.gangs) << at;
            EXPECT_EQ(uint32_t(getInt(mixing, "InputChannel/InPatch/Bank/Source", {w.channel, 0, 1, 0})), w.patch) << at;
        }
    }
    // The channel next to the mono destination is left alone.
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {10, 0, 0}), -32768);
}

// Text kept in one block, as older entries and readers that place a pair
// themselves hand it over, still recalls: onto the map's channel only, as
// it was stored.
TEST(ChannelSends, OneBlockTextStillRecallsOntoItsChannel)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    put(mixing, "InputChannel/Signal/Relation", {4, 0, 0}, OVariant(uint32_t(128)));
    put(mixing, "InputChannel/Signal/Relation", {5, 0, 0}, OVariant(uint32_t(1)));
    put(mixing, "InputChannel/Signal/Relation", {20, 0, 0}, OVariant(uint32_t(128)));
    put(mixing, "InputChannel/Signal/Relation", {21, 0, 0}, OVariant(uint32_t(1)));
    put(mixing, "InputChannel/Fader/Level", {4, 0, 0}, OVariant(int32_t(-1004)));
    put(mixing, "InputChannel/Out/Balance", {4, 0, 0}, OVariant(int32_t(24)));
    put(mixing, "InputChannel/Fader/Level", {21, 0, 0}, OVariant(int32_t(-1021)));

    LibraryContentsImplForNimbus stored;
    ASSERT_EQ(stored.initialize(&m.collection), 0u);
    ASSERT_EQ(stored.storeCustomLibrary(6, "InputChannel", "", channelMap(4)), 0u);
    ASSERT_EQ(stored.contentsContainer().getBlockCount(), 2u);
    LibraryContentsImplForNimbus recalled;
    ASSERT_EQ(recalled.initialize(&m.collection), 0u);
    ASSERT_EQ(recalled.setCustomText(stored.customText()), 0u);
    ASSERT_EQ(recalled.recall(6, "InputChannel", "", channelMap(20), false, nullptr), 0u);
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {20, 0, 0}), -1004);
    EXPECT_EQ(getInt(mixing, "InputChannel/Out/Balance", {20, 0, 0}), 24);
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {21, 0, 0}), -1021);
}

} // namespace
