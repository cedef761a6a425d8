// The link nodes and table-driven links on a KX40 console with its
// frameworks started: gain and delay gangs of a stereo pair, the GEQ rack's
// limit and Vario15 rule, theatre select, and the pan link.
#include <gtest/gtest.h>

#include <string>

#include "Kx40Console.h"
#include "console_test.h"
#include "LinkResult.h"
#include "MMSLinkPluginManager.h"
#include "MMSStLinkInfo.h"
#include "MmsResult.h"

using namespace linktest;

namespace {


} // namespace

class LinkNodes : public ConsoleTest {};

TEST_F(LinkNodes, GainAndDelayGangsMoveAPairByOneStepWithinTheRange)
{
    set("Mixing", "InputChannel/Signal/Relation", {4}, 128);
    ASSERT_EQ(get("Mixing", "InputChannel/GainGang", {4}), 1);
    set("Mixing", "InputChannel/Input/Gain", {4}, 600);
    set("Mixing", "InputChannel/Input/Gain", {5}, -400);

    // The engine's gain gang: +300 on input 4 is +300 on input 5.
    EXPECT_EQ(console.write("Engine00", "Mixing", "InputChannel/Input/Gain", {4}, 900), ParameterLink::kLinkOk);
    EXPECT_EQ(get("Mixing", "InputChannel/Input/Gain", {4}), 900);
    EXPECT_EQ(get("Mixing", "InputChannel/Input/Gain", {5}), -100);
    // The step stops where the partner reaches +24 dB.
    set("Mixing", "InputChannel/Input/Gain", {5}, 2000);
    console.write("Engine00", "Mixing", "InputChannel/Input/Gain", {4}, 1900);
    EXPECT_EQ(get("Mixing", "InputChannel/Input/Gain", {4}), 1300);
    EXPECT_EQ(get("Mixing", "InputChannel/Input/Gain", {5}), 2400);

    // The console's delay gang, written from the partner's side.
    set("Mixing", "InputChannel/Delay/Time", {4}, 120);
    set("Mixing", "InputChannel/Delay/Time", {5}, 340);
    console.write("", "Mixing", "InputChannel/Delay/Time", {5}, 400);
    EXPECT_EQ(get("Mixing", "InputChannel/Delay/Time", {5}), 400);
    EXPECT_EQ(get("Mixing", "InputChannel/Delay/Time", {4}), 180);

    // With the gang off each channel keeps its own.
    set("Mixing", "InputChannel/GainGang", {4}, 0);
    console.write("Engine00", "Mixing", "InputChannel/Input/Gain", {4}, 0);
    EXPECT_EQ(get("Mixing", "InputChannel/Input/Gain", {4}), 0);
    EXPECT_EQ(get("Mixing", "InputChannel/Input/Gain", {5}), 2400);
}

TEST_F(LinkNodes, GEQRackBandGainsStayWithinTheLimitAndAVario15SideWithinFifteenBands)
{
    setText("Mixing", "GEQRack2/Type", {0}, "31BandGEQ");
    setText("Mixing", "GEQRack2/AB/GEQ/Limit", {0, 0}, "+12dB_-12dB");
    set("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {0, 0, 0, 3}, 2000);
    EXPECT_EQ(get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {0, 0, 0, 3}), 1200);
    set("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {0, 0, 0, 4}, -2000);
    EXPECT_EQ(get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {0, 0, 0, 4}), -1200);
    // A narrower limit brings the gains already set within it.
    setText("Mixing", "GEQRack2/AB/GEQ/Limit", {0, 0}, "+6dB_-6dB");
    EXPECT_EQ(get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {0, 0, 0, 3}), 600);
    EXPECT_EQ(get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {0, 0, 0, 4}), -600);

    setText("Mixing", "GEQRack2/Type", {1}, "Vario15GEQ");
    for (uint32_t band = 0; band < 15; ++band)
        set("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {1, 0, 0, band}, int32_t(100 + band));
    set("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {1, 0, 0, 20}, 500);
    EXPECT_EQ(get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {1, 0, 0, 20}), 0);
    // A band already away from 0 may still move; the other side is its own.
    set("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {1, 0, 0, 2}, -300);
    EXPECT_EQ(get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {1, 0, 0, 2}), -300);
    set("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {1, 1, 0, 20}, 500);
    EXPECT_EQ(get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {1, 1, 0, 20}), 500);
}

TEST_F(LinkNodes, TheatreSelectMovesPeqAndDynamicsOfThePairWhileTheBankLinkIsOn)
{
    set("Mixing", "InputChannel/Signal/Relation", {4}, 128);
    // Bank link off: the dynamics keep their selection.
    set("Mixing", "InputChannel/PEQ/TheatreSelect", {4}, 1);
    EXPECT_EQ(get("Mixing", "InputChannel/Dynamics/TheatreSelect", {4, 0}), 0);

    set("Setup", "InputChannel/TheatreMode/BankLink", {4}, 1);
    set("Mixing", "InputChannel/PEQ/TheatreSelect", {4}, 2);
    for (uint32_t ch : {4u, 5u}) {
        EXPECT_EQ(get("Mixing", "InputChannel/PEQ/TheatreSelect", {ch}), 2) << ch;
        for (uint32_t stage : {0u, 1u})
            EXPECT_EQ(get("Mixing", "InputChannel/Dynamics/TheatreSelect", {ch, stage}), 2) << ch << "/" << stage;
    }
    EXPECT_EQ(get("Mixing", "InputChannel/PEQ/TheatreSelect", {6}), 0);
    EXPECT_EQ(get("Mixing", "InputChannel/PEQ/TheatreSelect", {3}), 0);
}

TEST_F(LinkNodes, PanLinkCopiesTheStereoPanIntoTheSendsAndFollowsIt)
{
    set("Mixing", "InputChannel/ToStereo/Pan", {7}, 20);
    set("Mixing", "InputChannel/ToStereo/Pan", {8}, -45);
    set("Mixing", "InputChannel/ToMix/Pan", {7, 2}, 5);
    set("Mixing", "Mix/Signal/PanLink", {2}, 1);
    EXPECT_EQ(get("Mixing", "Mix/Signal/PanLink", {3}), 1);
    for (uint32_t mix : {2u, 3u}) {
        EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Pan", {7, mix}), 20) << mix;
        EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Pan", {8, mix}), -45) << mix;
    }
    EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Pan", {7, 4}), 0);

    // The stereo pan moves the sends into the pan-linked pair, and a send pan the stereo pan.
    set("Mixing", "InputChannel/ToStereo/Pan", {7}, -30);
    EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Pan", {7, 2}), -30);
    EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Pan", {7, 3}), -30);
    set("Mixing", "InputChannel/ToMix/Pan", {8, 3}, 10);
    EXPECT_EQ(get("Mixing", "InputChannel/ToStereo/Pan", {8}), 10);
    EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Pan", {8, 2}), 10);

    // Unlinked, the sends keep what they hold.
    set("Mixing", "Mix/Signal/PanLink", {3}, 0);
    EXPECT_EQ(get("Mixing", "Mix/Signal/PanLink", {2}), 0);
    set("Mixing", "InputChannel/ToStereo/Pan", {7}, 40);
    EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Pan", {7, 2}), -30);
}
