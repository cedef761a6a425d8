// The related-parameter rules of console-wide state: cues, racks and GEQs,
// selection, recall focus, surround monitor and the setup commands, written
// as the engine writes values (every change plane, rules run).

#include "ModelFixture.h"

namespace {

class ConsoleRulesTest : public JN8SModelFixture {
protected:
    void Put(uint32_t element, uint32_t channel, uint32_t parameter, int32_t value) {
        store.Element(element)->WriteRawValue(channel, parameter, value, 0);
    }
    static constexpr unsigned kRefused = 0xFFFC;
};

// ---- cue ----

TEST_F(ConsoleRulesTest, AChannelCueSelectsTheChannelAndLightsItsGroup) {
    Put(162, 46, 0, 1);  // cue selects
    Put(223, 7, 0, 1);   // the input's key-in cue
    Put(39, 6, 0, 1);
    Put(39, 7, 0, 1);  // inputs 7 and 8 paired
    EXPECT_EQ(Write(218, 7, 0, 1), 0u);
    EXPECT_EQ(Raw(306, 0, 18), 7) << "input 8 selected";
    EXPECT_EQ(Raw(223, 7, 0), 0) << "its key-in cue off";
    EXPECT_EQ(Raw(218, 6, 0), 1) << "the paired partner follows";
    EXPECT_EQ(Raw(217, 0, 4), 4) << "input cue group active";
    EXPECT_EQ(Raw(436, 2, 0), 1) << "input cue indicator";
    Write(218, 7, 0, 0);
    EXPECT_EQ(Raw(218, 6, 0), 0);
    EXPECT_EQ(Raw(217, 0, 4), 0);
    EXPECT_EQ(Raw(436, 2, 0), 0);
}

TEST_F(ConsoleRulesTest, ALowerCueGroupSavesTheActiveOneAndGivesItBack) {
    Write(219, 3, 0, 1);  // mix 4: group 6
    EXPECT_EQ(Raw(217, 0, 4), 6);
    EXPECT_EQ(Raw(436, 3, 0), 1) << "mix cue indicator";
    Write(218, 10, 0, 1);  // an input: group 4 pushes group 6
    EXPECT_EQ(Raw(219, 3, 0), 0) << "the mix cue is put aside";
    EXPECT_EQ(Raw(228, 3, 0), 1) << "and saved";
    EXPECT_EQ(Raw(226, 0, 0), 6);
    EXPECT_EQ(Raw(217, 0, 4), 4);
    Write(218, 10, 0, 0);
    EXPECT_EQ(Raw(219, 3, 0), 1) << "the mix cue comes back";
    EXPECT_EQ(Raw(217, 0, 4), 6);
    EXPECT_EQ(Raw(226, 0, 0), 0);
    Write(218, 10, 0, 1);
    Write(222, 1, 0, 1);  // a DCA: group 5 above 4 clears the inputs
    EXPECT_EQ(Raw(218, 10, 0), 0);
    EXPECT_EQ(Raw(217, 0, 4), 5);
    EXPECT_EQ(Raw(226, 0, 0), 6) << "the stacked mix group stays above";
}

TEST_F(ConsoleRulesTest, LastCueModeKeepsOneCue) {
    Write(219, 2, 0, 1);
    Write(223, 9, 0, 1);
    Put(217, 0, 2, 1);
    Write(218, 4, 0, 1);
    EXPECT_EQ(Raw(219, 2, 0), 0);
    EXPECT_EQ(Raw(223, 9, 0), 0);
    EXPECT_EQ(Raw(218, 4, 0), 1);
    EXPECT_EQ(Raw(217, 0, 4), 4);
    Write(218, 4, 0, 0);
    EXPECT_EQ(Raw(217, 0, 4), 0) << "leaving the cue clears the active group";
}

TEST_F(ConsoleRulesTest, ExclusiveCueSourcesAndTheClearCommand) {
    Write(223, 3, 0, 1);
    Write(224, 1, 0, 1);
    EXPECT_EQ(Raw(223, 3, 0), 0) << "an effect cue turns the key-in cues off";
    Write(224, 2, 0, 1);
    EXPECT_EQ(Raw(224, 1, 0), 0) << "one effect cue at a time";
    Write(223, 5, 0, 1);
    EXPECT_EQ(Raw(224, 2, 0), 0) << "a key-in cue turns the effect cues off";
    Write(225, 0, 0, 1);
    EXPECT_EQ(Raw(223, 5, 0), 0);
    Write(218, 1, 0, 1);
    EXPECT_EQ(Write(217, 0, 14, 1), 0u);
    EXPECT_EQ(Raw(218, 1, 0), 0) << "clear cue";
    EXPECT_EQ(Raw(217, 0, 14), 0) << "the command is not kept";
    EXPECT_EQ(Raw(217, 0, 4), 0);
}

// ---- racks ----

TEST_F(ConsoleRulesTest, TwoSideGeqCountsItsFreeBandsAndLinksItsSides) {
    Write(125, 2, 0, 2);  // rack 3: two-side GEQ
    const int32_t free = Raw(126, 2, 7);
    EXPECT_EQ(free, 31) << "a side starts with every band free";
    EXPECT_EQ(Write(126, 2, 12, 20), 0u);
    EXPECT_EQ(Raw(126, 2, 7), free - 1) << "a band from 0 to non-zero takes one free band";
    EXPECT_NE(Write(126, 2, 7, 3), 0u) << "the counters are the rule's own";
    EXPECT_EQ(Raw(126, 2, 7), free - 1);
    Write(126, 2, 12, 0);
    EXPECT_EQ(Raw(126, 2, 7), free);
    Write(126, 2, 2, 1);  // side link: side A copied to B
    Write(126, 2, 20, -40);
    EXPECT_EQ(Raw(126, 2, 51), -40) << "the same band of side B";
    EXPECT_EQ(Raw(126, 2, 8), Raw(126, 2, 7)) << "both counters alike";
    EXPECT_EQ(Write(126, 2, 6, 1), kRefused) << "flat side B";
    EXPECT_EQ(Raw(126, 2, 51), 0);
    EXPECT_EQ(Raw(126, 2, 20), 0) << "side-linked: side A too";
}

TEST_F(ConsoleRulesTest, GeqLinkIdsAndTypes) {
    Write(125, 0, 0, 1);
    Write(125, 1, 0, 1);
    Write(126, 0, 15, 50);
    Write(126, 0, 1, 1);  // link racks 1 and 2
    EXPECT_EQ(Raw(126, 1, 1), 1);
    EXPECT_EQ(Raw(126, 1, 15), 50) << "the linked rack takes every setting";
    Write(126, 1, 16, -30);
    EXPECT_EQ(Raw(126, 0, 16), -30) << "bands follow through the link id";
    Write(126, 1, 1, 0);
    EXPECT_EQ(Raw(126, 0, 1), 0) << "unlinking clears the other rack's id";
    Write(126, 0, 0, 1);  // GEQ type: two sides
    EXPECT_EQ(Raw(125, 0, 0), 2);
}

TEST_F(ConsoleRulesTest, RackSidesAndEffectTypes) {
    Write(125, 3, 0, 2);
    Put(126, 3, 2, 1);
    Write(307, 6, 0, 1);
    EXPECT_EQ(Raw(307, 7, 0), 1) << "side-linked two-side GEQ: the other side";
    Write(127, 1, 20, 50);
    Write(127, 1, 5, 9);
    Write(127, 1, 10, 3);
    EXPECT_EQ(Raw(127, 1, 20), store.Element(127)->GetDefaultValue(1, 20)) << "a new effect type takes its defaults";
    EXPECT_EQ(Raw(127, 1, 5), 9) << "parameters 4-8 are kept";
}

// ---- selection ----

TEST_F(ConsoleRulesTest, SelectingAChannelSetsItsKindLayerAndSide) {
    Write(306, 0, 18, 50);
    EXPECT_EQ(Raw(306, 0, 19), 50);
    EXPECT_EQ(Raw(306, 0, 25), 0);
    EXPECT_EQ(Raw(319, 6, 0), 50);
    Put(162, 41, 0, 1);
    Put(319, 2, 0, 20);
    Write(306, 0, 50, 2);
    EXPECT_EQ(Raw(306, 0, 18), 20) << "showing layer 3 selects its last input";
    EXPECT_EQ(Raw(306, 0, 19), 20);
    EXPECT_EQ(Raw(320, 0, 1), 16) << "the layer map follows";
}

TEST_F(ConsoleRulesTest, SendsOnFaderSelectsTheBusAndItsCueFollows) {
    Put(162, 43, 0, 1);  // layers follow
    Write(306, 0, 5, 0);
    Write(306, 0, 4, 1);
    Write(306, 0, 2, 9);
    EXPECT_EQ(Raw(306, 0, 18), 65) << "mix 10 selected";
    EXPECT_EQ(Raw(306, 0, 21), 9);
    EXPECT_EQ(Raw(319, 8, 0), 65);
    EXPECT_EQ(Raw(306, 0, 50), 8) << "the second mix layer";
    Write(219, 9, 0, 1);
    Write(218, 0, 0, 0);
    Write(306, 0, 2, 4);
    EXPECT_EQ(Raw(219, 9, 0), 0) << "the cue leaves the bus it was on";
    EXPECT_EQ(Raw(219, 4, 0), 1) << "and follows the new bus";
    Write(306, 0, 3, 2);
    EXPECT_EQ(Raw(306, 0, 18), 60) << "a matrix does nothing while the target is mixes";
    Write(306, 0, 5, 1);
    EXPECT_EQ(Raw(306, 0, 18), 74) << "matrix 3";
    EXPECT_EQ(Raw(220, 2, 0), 1) << "the cue follows from the mix";
}

TEST_F(ConsoleRulesTest, FocusMaskSwitchesTheFocusElements) {
    Write(4, 0, 1, 0x21);  // from none (all 63): bits 2, 4, 8, 16 go
    for (uint32_t element : {14u, 15u, 16u, 17u, 10u, 6u, 12u})
        EXPECT_EQ(Raw(element, 0, 0), 0) << element;
    EXPECT_EQ(Raw(5, 0, 0), 0) << "an unchanged bit leaves its row alone";
    Write(4, 0, 1, 0x61);
    EXPECT_EQ(Raw(7, 3, 1), 1025) << "bit 64 rows";
    Put(11, 2, 0, 1);
    Write(4, 0, 1, 0x71);
    EXPECT_EQ(Raw(12, 5, 0), 1);
    EXPECT_EQ(Raw(11, 2, 0), 0) << "element 12 on turns 11 off";
    Write(4, 0, 1, 0x51);
    EXPECT_EQ(Raw(4, 0, 1), 0x11) << "bit 64 needs bit 32";
    EXPECT_EQ(Raw(8, 0, 1), 1);
    Write(4, 0, 1, 0);
    for (uint32_t element : {5u, 6u, 10u, 14u, 17u})
        EXPECT_EQ(Raw(element, 0, 0), 1) << element;
    EXPECT_EQ(Raw(6, 0, 1), 1);
}

// ---- surround monitor ----

TEST_F(ConsoleRulesTest, SurroundMonitorFollowsItsFormat) {
    struct Case {
        int32_t format, written, stored;
    };
    for (const Case& c : {Case{0, 3, 2}, Case{1, 2, 2}, Case{1, 0, 1}, Case{2, 2, 2}, Case{2, 3, 0}, Case{3, 3, 3}}) {
        Put(28, 0, 0, c.format);
        Put(232, 0, 0, 9);
        Write(232, 0, 0, c.written);
        EXPECT_EQ(Raw(232, 0, 0), c.stored) << "format " << c.format << " value " << c.written;
    }
    Write(232, 0, 29, 3);
    for (auto [p, v] : {std::pair{31u, 1}, {33u, 1}, {34u, 3}, {35u, 1}, {36u, -3}, {37u, -3}, {38u, 10}})
        EXPECT_EQ(Raw(232, 0, p), v) << p;
    EXPECT_EQ(Write(232, 0, 43, 1), kRefused) << "nothing routed";
    Put(279, 0, 12, 4);
    Write(232, 0, 43, 1);
    EXPECT_EQ(Raw(232, 0, 44), 4);
    EXPECT_EQ(Raw(232, 0, 45), 1);

    Put(28, 0, 0, 1);  // four speakers
    Write(232, 0, 41, 1);
    for (uint32_t s = 0; s < 8; ++s)
        EXPECT_EQ(Raw(234, s, 3), s < 4 ? 1 : 0) << s;
    Write(234, 1, 3, 0);  // more than one on: solo speaker 2
    EXPECT_EQ(Raw(234, 1, 3), 1);
    EXPECT_EQ(Raw(234, 0, 3), 0);
    EXPECT_EQ(Raw(234, 2, 3), 0);
    Write(234, 1, 3, 0);  // the only one: every speaker back on
    EXPECT_EQ(Raw(234, 0, 3), 1);
    EXPECT_EQ(Raw(234, 3, 3), 1);
    EXPECT_EQ(Raw(234, 5, 3), 0) << "beyond the active speakers";
}

// ---- setup ----

constexpr int32_t Code(const char (&c)[5]) {
    return int32_t((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
                   uint8_t(c[3]));
}

TEST_F(ConsoleRulesTest, LeavingAPageEndsWhatItHadOn) {
    Write(298, 0, 0, Code("EFFA"));
    Write(224, 2, 0, 1);
    Write(298, 0, 0, Code("EFFL"));
    EXPECT_EQ(Raw(224, 2, 0), 1) << "between effect pages the cue stays";
    Write(298, 0, 0, Code("MDRM"));
    EXPECT_EQ(Raw(224, 2, 0), 0);
    Put(194, 2, 4, 1);
    Write(298, 0, 0, Code("IGRC"));
    EXPECT_EQ(Raw(194, 2, 4), 0);
    Put(360, 0, 3, 1);
    Write(298, 0, 0, Code("HOME"));
    EXPECT_EQ(Raw(360, 0, 3), 0);
}

TEST_F(ConsoleRulesTest, SendAllButOneInput) {
    Put(66, 5, 3 * 2 + 5, 100);
    Put(323, 0, 0, 5);
    Put(323, 0, 1, 2);
    EXPECT_EQ(Write(323, 0, 2, 1), kRefused) << "a command";
    EXPECT_EQ(Raw(323, 0, 2), 0);
    EXPECT_EQ(Raw(70, 2, 0), 1);
    EXPECT_EQ(Raw(66, 5, 3 * 2 + 5), 0) << "the excluded input";
    EXPECT_EQ(Raw(66, 5, 3 * 2 + 3), 1);
    EXPECT_EQ(Raw(66, 6, 3 * 2 + 5), 823) << "every other input at 0 dB";
    EXPECT_EQ(Raw(66, 6, 3 * 2 + 3), 1);
}

TEST_F(ConsoleRulesTest, SmallSetupRules) {
    // 113: a number held once; the holder takes the old number, the sends swap.
    Put(66, 0, 3 * 1 + 3, 1);
    Put(66, 0, 3 * 3 + 3, 0);
    Write(258, 1, 2, 3);  // channel 1 held 1, channel 3 held 3
    EXPECT_EQ(Raw(258, 3, 2), 1);
    EXPECT_EQ(Raw(66, 0, 3 * 3 + 3), 1);
    EXPECT_EQ(Raw(66, 0, 3 * 1 + 3), 0);
    // 79: a command clearing 355.
    Put(355, 40, 0, 7);
    EXPECT_EQ(Write(354, 0, 1, 1), kRefused);
    EXPECT_EQ(Raw(355, 40, 0), 0);
    // 13, 14: switches of 306 parameter 11.
    Write(359, 0, 0, 1);
    EXPECT_EQ(Raw(306, 0, 11), 1);
    Write(358, 0, 0, 1);
    EXPECT_EQ(Raw(306, 0, 11), 0);
    Write(358, 0, 0, 0);
    EXPECT_EQ(Raw(306, 0, 11), 1) << "switching back brings it on again";
    // 105: any parameter but 6 clears 6.
    Put(210, 0, 6, 1);
    Write(210, 0, 1, 5);
    EXPECT_EQ(Raw(210, 0, 6), 0);
    // 22: a backup title marks its library's status.
    Write(324, 3, 0, 0x41424344);
    EXPECT_EQ(Raw(336, 3, 3), 1);
    // 8: with the status display, a status bit adds to the others.
    Put(306, 0, 44, 1);
    Put(336, 2, 4, 1);
    Write(336, 2, 4, 4);
    EXPECT_EQ(Raw(336, 2, 4), 5);
}

TEST_F(ConsoleRulesTest, LinkGroupsSharePairedBusesAndPans) {
    Put(33, 4, 0, 1);
    Put(33, 5, 0, 1);
    Write(18, 0, 1, 16 << 4);
    EXPECT_EQ(Raw(18, 0, 1), (16 << 4) | (16 << 5)) << "a paired mix is shared with its partner";
    // Pan links: mixes 1-2 and matrices 3-4 paired and pan-linked.
    for (uint32_t m : {0u, 1u}) {
        Put(33, m, 0, 1);
        Put(35, m, 0, 1);
    }
    for (uint32_t m : {2u, 3u}) {
        Put(36, m, 0, 1);
        Put(38, m, 0, 1);
    }
    Write(69, 9, 1, -20);
    EXPECT_EQ(Raw(49, 9, 1), -20) << "the input's pan";
    EXPECT_EQ(Raw(67, 9, 0), -20) << "the pan to the linked mix pair";
    Write(69, 9, 0, 7);
    EXPECT_EQ(Raw(49, 9, 1), -20) << "a pair without pan link moves nothing";
    Write(67, 9, 0, 30);
    EXPECT_EQ(Raw(69, 9, 1), 30);
}

TEST_F(ConsoleRulesTest, LinkGroupFaderReferences) {
    for (uint32_t input : {2u, 3u, 7u}) {
        Put(133, input, 0, input == 7 ? 2 : 1);
        Put(50, input, 0, 600 + int32_t(input));
    }
    Write(19, 0, 0, 1);  // group 1's trigger
    EXPECT_EQ(Raw(129, 2, 0), 602);
    EXPECT_EQ(Raw(129, 3, 0), 603);
    EXPECT_EQ(Raw(129, 7, 0), 0) << "another group";
    Write(18, 4, 0, 0x20);  // sharing the fader reference: every group
    EXPECT_EQ(Raw(129, 7, 0), 607);
}

TEST_F(ConsoleRulesTest, SettingsThatBoundOthers) {
    // 19: the values of 206 are brought into the limits 345 gives them.
    Put(206, 1, 0, 9);
    Write(345, 0, 0, 1);
    EXPECT_GE(Raw(206, 1, 0), store.Element(206)->GetMin(0, 1));
    EXPECT_LE(Raw(206, 1, 0), store.Element(206)->GetMax(0, 1));
    // 6: a linked single GEQ rack passes its side to the linked rack.
    Write(125, 4, 0, 1);
    Put(126, 4, 1, 5);
    Write(307, 8, 0, 1);
    EXPECT_EQ(Raw(307, 10, 0), 1);
}

}  // namespace
