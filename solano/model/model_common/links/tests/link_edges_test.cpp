// Edges of the table-driven links and the link plug-ins on a KX40 console:
// the pair link's bus partners, a delay gang that cannot step, a mix pan
// while mix pairs are pan-linked, and the links going before the memories.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "ConsoleLinks.h"
#include "Kx40Console.h"
#include "console_test.h"
#include "LinkResult.h"
#include "MmsResult.h"

using namespace linktest;

class LinkEdges : public ConsoleTest {};

// A send switch of a scene's focus goes to the input's partner and to the
// bus's partner: relation 128 names the next bus, 1 the one before, and
// neither reaches past the first or the last mix.
TEST_F(LinkEdges, FocusSendSwitchesFollowTheInputAndTheBusPartners)
{
    {
        ParameterLink::ConversionWrites raw(console.links());
        set("Mixing", "InputChannel/Signal/Relation", {6}, 128);
        set("Mixing", "InputChannel/Signal/Relation", {7}, 1);
        set("Mixing", "Mix/Signal/Relation", {2}, 128);
        set("Mixing", "Mix/Signal/Relation", {3}, 1);
        set("Mixing", "Mix/Signal/Relation", {5}, 1);
        set("Mixing", "Mix/Signal/Relation", {71}, 128);
        set("Mixing", "Mix/Signal/Relation", {0}, 1);
    }
    using Cell = std::pair<uint32_t, uint32_t>;  // input, mix
    const struct {
        uint32_t input, mix;
        std::set<Cell> off;
    } cases[] = {
        {6, 2, {{6, 2}, {7, 2}, {6, 3}, {7, 3}}},
        {10, 5, {{10, 5}, {10, 4}}},
        {12, 71, {{12, 71}}},
        {14, 0, {{14, 0}}},
    };
    const char* path = "Focus/InputChannel/ToMix/On";
    for (const auto& c : cases) {
        EXPECT_EQ(console.write("Engine00", "SceneInfo", path, {0, c.input, c.mix}, 0), ParameterLink::kLinkOk)
            << c.input << "/" << c.mix;
        for (uint32_t in = c.input - 1; in <= c.input + 2; ++in)
            for (uint32_t mix = c.mix ? c.mix - 1 : 0; mix <= c.mix + 1 && mix < 72; ++mix)
                EXPECT_EQ(get("SceneInfo", path, {0, in, mix}), c.off.count({in, mix}) ? 0 : 1)
                    << "write " << c.input << "/" << c.mix << ", at " << in << "/" << mix;
    }
}

// A delay gang that cannot step (its relation names no partner) leaves the
// write to the memory, so the requested delay is never lost.
TEST_F(LinkEdges, ADelayGangThatCannotStepLeavesTheWriteToTheMemory)
{
    const struct {
        uint32_t channel;
        int32_t relation;
    } cases[] = {{4, 64}, {0, 1}, {143, 128}};
    for (const auto& c : cases) {
        {
            ParameterLink::ConversionWrites raw(console.links());
            set("Mixing", "InputChannel/Signal/Relation", {c.channel}, c.relation);
            set("Mixing", "InputChannel/DelayGang", {c.channel}, 1);
            set("Mixing", "InputChannel/Delay/Time", {c.channel}, 120);
        }
        const uint32_t neighbour = c.channel ? c.channel - 1 : 1;
        const int32_t before = get("Mixing", "InputChannel/Delay/Time", {neighbour});
        EXPECT_EQ(console.write("", "Mixing", "InputChannel/Delay/Time", {c.channel}, 500),
                  ParameterLink::kLinkNotTaken)
            << c.channel;
        EXPECT_EQ(get("Mixing", "InputChannel/Delay/Time", {c.channel}), 500) << c.channel;
        EXPECT_EQ(get("Mixing", "InputChannel/Delay/Time", {neighbour}), before) << c.channel;
    }
}

// A mix has no sends to mixes: while mix pairs are pan-linked too, a mix's
// pan to a pan-linked matrix pair still follows into both matrices and the
// stereo pan, on the mix and on its balance partner.
TEST_F(LinkEdges, AMixPanToLinkedMatricesFollowsWhileMixPairsArePanLinked)
{
    set("Mixing", "Mix/Signal/Relation", {8}, 128);
    setText("Mixing", "Mix/ToStereo/PanType", {8}, "BALANCE");
    setText("Mixing", "Mix/ToStereo/PanType", {9}, "BALANCE");
    set("Mixing", "Mix/Signal/PanLink", {2}, 1);
    set("Mixing", "Matrix/Signal/PanLink", {0}, 1);
    for (uint32_t mix : {8u, 9u}) {
        set("Mixing", "Mix/ToStereo/Pan", {mix}, -20);
        for (uint32_t matrix : {0u, 1u, 2u})
            set("Mixing", "Mix/ToMatrix/Pan", {mix, matrix}, -20);
    }
    set("Mixing", "Mix/ToMatrix/Pan", {8, 0}, 40);
    for (uint32_t mix : {8u, 9u}) {
        EXPECT_EQ(get("Mixing", "Mix/ToStereo/Pan", {mix}), 40) << mix;
        EXPECT_EQ(get("Mixing", "Mix/ToMatrix/Pan", {mix, 0}), 40) << mix;
        EXPECT_EQ(get("Mixing", "Mix/ToMatrix/Pan", {mix, 1}), 40) << mix;
        EXPECT_EQ(get("Mixing", "Mix/ToMatrix/Pan", {mix, 2}), -20) << mix;
    }
}

// The links may go before the memories they are attached to: the memories
// then take writes as plain memories and end without calling them.
TEST(LinkTeardown, MemoriesOutliveTheLinks)
{
    Kx40Console console;
    ASSERT_FALSE(MMS::isFailure(console.set("Mixing", "InputChannel/Signal/Relation", {4}, 128)));
    ASSERT_EQ(console.get("Mixing", "InputChannel/Signal/Relation", {5}), 1);
    console.dropLinks();
    ASSERT_FALSE(MMS::isFailure(console.set("Mixing", "InputChannel/Signal/Relation", {20}, 128)));
    EXPECT_EQ(console.get("Mixing", "InputChannel/Signal/Relation", {20}), 128);
    EXPECT_EQ(console.get("Mixing", "InputChannel/Signal/Relation", {21}), 0);
    ASSERT_FALSE(MMS::isFailure(console.set("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {0, 0, 0, 3}, 2000)));
    EXPECT_EQ(console.get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {0, 0, 0, 3}), 2000);
}

// Linking a GEQ rack's two sides copies side A onto side B: the switches,
// every notch's frequency and Q, the limit and the 31 band gains; side B
// then keeps its gains within the limit it took over.
TEST_F(LinkEdges, LinkingTheSidesOfAGeqRackCopiesNotchesLimitAndBands)
{
    constexpr uint32_t kRack = 2;
    setText("Mixing", "GEQRack2/Type", {kRack}, "31BandGEQ");
    setText("Mixing", "GEQRack2/AB/GEQ/Limit", {kRack, 0}, "+12dB_-12dB");
    for (uint32_t side : {0u, 1u}) {
        for (uint32_t n = 0; n < 4; ++n) {
            set("Mixing", "GEQRack2/AB/NotchFilter/Q", {kRack, side, n}, int32_t(side ? 500 + n : 1000 + 1111 * n));
            set("Mixing", "GEQRack2/AB/NotchFilter/Frequency", {kRack, side, n},
                int32_t(side ? 900 + n : 20000 + 5000 * n));
            set("Mixing", "GEQRack2/AB/NotchFilter/On", {kRack, side, n}, int32_t(side ? 0 : n % 2));
        }
        for (uint32_t band = 0; band < 31; ++band)
            set("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {kRack, side, 0, band}, int32_t(side ? -50 : 100 + 10 * band));
    }
    set("Mixing", "GEQRack2/GEQLRLink", {kRack}, 1);
    for (uint32_t side : {0u, 1u}) {
        for (uint32_t n = 0; n < 4; ++n) {
            EXPECT_EQ(get("Mixing", "GEQRack2/AB/NotchFilter/Q", {kRack, side, n}), int32_t(1000 + 1111 * n)) << n;
            EXPECT_EQ(get("Mixing", "GEQRack2/AB/NotchFilter/Frequency", {kRack, side, n}), int32_t(20000 + 5000 * n))
                << n;
            EXPECT_EQ(get("Mixing", "GEQRack2/AB/NotchFilter/On", {kRack, side, n}), int32_t(n % 2)) << n;
        }
        for (uint32_t band = 0; band < 31; ++band)
            EXPECT_EQ(get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {kRack, side, 0, band}), int32_t(100 + 10 * band))
                << side << "/" << band;
        EXPECT_EQ(console.getText("Mixing", "GEQRack2/AB/GEQ/Limit", {kRack, side}), "+12dB_-12dB");
    }
    // The neighbouring rack is not touched.
    EXPECT_EQ(get("Mixing", "GEQRack2/AB/NotchFilter/Q", {kRack + 1, 1, 2}), 7000);
    set("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {kRack, 1, 0, 5}, 2000);
    EXPECT_EQ(get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {kRack, 1, 0, 5}), 1200);
}

// Making a pair and breaking it start the pans of both channels afresh:
// the stereo pan and every send pan go to the centre, for input and mix
// pairs alike.
TEST_F(LinkEdges, MakingAndBreakingAPairCentresThePansOfBothChannels)
{
    constexpr int32_t kNoBus = -1;
    const struct {
        const char* kind;
        uint32_t first;
        std::vector<std::pair<std::string, int32_t>> pans;  // path below the kind, bus
    } kinds[] = {
        {"InputChannel", 4, {{"ToStereo/Pan", kNoBus}, {"ToMix/Pan", 3}, {"ToMix/Pan", 70}, {"ToMatrix/Pan", 2}}},
        {"Mix", 8, {{"ToStereo/Pan", kNoBus}, {"ToMatrix/Pan", 2}, {"ToMatrix/Pan", 35}}},
    };
    for (const auto& k : kinds) {
        const std::string relation = std::string(k.kind) + "/Signal/Relation";
        auto setPans = [&] {
            for (uint32_t ch : {k.first, k.first + 1})
                for (const auto& [path, bus] : k.pans) {
                    const std::string full = std::string(k.kind) + "/" + path;
                    const int32_t v = ch == k.first ? -40 : 30;
                    if (bus == kNoBus)
                        set("Mixing", full.c_str(), {ch}, v);
                    else
                        set("Mixing", full.c_str(), {ch, uint32_t(bus)}, v);
                }
        };
        auto expectCentred = [&](const char* when) {
            for (uint32_t ch : {k.first, k.first + 1})
                for (const auto& [path, bus] : k.pans) {
                    const std::string full = std::string(k.kind) + "/" + path;
                    const int32_t v = bus == kNoBus ? get("Mixing", full.c_str(), {ch})
                                                    : get("Mixing", full.c_str(), {ch, uint32_t(bus)});
                    EXPECT_EQ(v, 0) << when << " " << full << " " << ch << " bus " << bus;
                }
        };
        setPans();
        set("Mixing", relation.c_str(), {k.first}, 128);
        expectCentred("linked");
        {
            // Pans the console holds apart (as a loaded show may).
            ParameterLink::ConversionWrites raw(console.links());
            setPans();
        }
        set("Mixing", relation.c_str(), {k.first}, 0);
        expectCentred("unlinked");
    }
}
