// The related-parameter rules the JN8S model carries, written the way the
// engine writes values (IMixer::SetValue).

#include <gtest/gtest.h>

#include <memory>

#include "JN8SModelTable.h"
#include "ModelFixture.h"
#include "RelatedProcs.h"

namespace {

class RelatedTest : public JN8SModelFixture {
protected:
    void Set(const char* name, int index, int sub, int value) {
        std::unique_ptr<IParameter> p(model->CreateParameter(name));
        model->SetValue(p.get(), index, value, sub);
    }
    int Get(const char* name, int index, int sub) {
        std::unique_ptr<IParameter> p(model->CreateParameter(name));
        return model->GetValue(p.get(), index, sub);
    }
};

TEST_F(RelatedTest, EQParameterZeroIsAFlatCommandNeverStored) {
    for (const char* eq : {"kInputEQ", "kMixEQ", "kMatrixEQ", "kStereoEQ"}) {
        Set(eq, 1, 10, 7);
        Set(eq, 1, 0, 1);  // the set reports "unchanged": no error
        EXPECT_EQ(Get(eq, 1, 10), 0) << eq;
    }
    EXPECT_EQ(Raw(60, 1, 0), 0) << "the command itself is not stored";
    EXPECT_EQ(Get("kInputEQ", 1, 0), 1) << "it reads as 1 while marked";
}

TEST_F(RelatedTest, BusTypeTwoSetsTheSendsOfTheBusAndItsPartner) {
    Set("kMixBusType/kBusType", 3, 0, 2);
    for (int input : {0, 30, 55})
        for (int mix : {2, 3}) {
            EXPECT_EQ(Raw(66, input, 3 * mix + 3), 0);
            EXPECT_EQ(Raw(66, input, 3 * mix + 4), 0);
            EXPECT_EQ(Raw(66, input, 3 * mix + 5), 823);
        }
    EXPECT_EQ(Raw(66, 0, 3 * 4 + 5), 0) << "other buses keep their sends";
    EXPECT_EQ(Raw(34, 2, 0), 2) << "the partner takes the type";
    Set("kMixBusType/kBusType", 3, 0, 0);
    EXPECT_EQ(Raw(66, 7, 3 * 3 + 3), 1);
    EXPECT_EQ(Raw(66, 7, 3 * 3 + 5), 0);
}

// Each output kind reads its own pair flag: mixes 33, matrices 36, stereo 103.
TEST_F(RelatedTest, ABalanceMovesItsPairedNeighbourOpposite) {
    struct Kind {
        const char* name;
        uint32_t balance, pair;
        int first;  // an even channel
    };
    const Kind kinds[] = {{"kMixBalance", 76, 33, 4}, {"kMatrixBalance/1", 93, 36, 2}, {"kStereoBalance", 107, 103, 0}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(store.Element(k.balance)->SetValueForced(k.first, 0, 10, 2047, 0) & 0xFFFF, 0xFFFFu)
            << "an unpaired channel takes no balance";
        // Pairing another kind's channels pairs nothing here.
        for (const Kind& other : kinds)
            if (other.pair != k.pair)
                for (int c : {0, 1, 2, 3, 4, 5})
                    store.Element(other.pair)->SetValueForced(c, 0, 1, 0, 0);
        EXPECT_EQ(store.Element(k.balance)->SetValueForced(k.first, 0, 10, 2047, 0) & 0xFFFF, 0xFFFFu);
        for (const Kind& other : kinds)
            for (int c : {0, 1, 2, 3, 4, 5})
                store.Element(other.pair)->SetValueForced(c, 0, 0, 0, 0);
        store.Element(k.pair)->SetValueForced(k.first, 0, 1, 0, 0);
        store.Element(k.pair)->SetValueForced(k.first + 1, 0, 1, 0, 0);
        Set(k.name, k.first + 1, 0, -20);
        Set(k.name, k.first, 0, 15);
        EXPECT_EQ(Get(k.name, k.first, 0), 15);
        EXPECT_EQ(Get(k.name, k.first + 1, 0), -15) << "the paired neighbour moves the opposite way";
        for (const Kind& other : kinds)
            for (int c : {0, 1, 2, 3, 4, 5})
                store.Element(other.pair)->SetValueForced(c, 0, 0, 0, 0);
    }
}

TEST_F(RelatedTest, FaderCopiesAndExclusiveSwitches) {
    Set("kInputFader", 9, 0, 823);
    EXPECT_EQ(Raw(422, 9, 0), 823);
    Set("kDCAFader", 2, 0, 600);
    EXPECT_EQ(Raw(426, 2, 0), 600);
    store.Element(11)->SetValueForced(3, 0, 1, 2047, 0);
    store.Element(12)->SetValueForced(3, 0, 1, 2047, 0);
    EXPECT_EQ(Raw(11, 3, 0), 0) << "switching element 12 on turns element 11 off";
}

TEST_F(RelatedTest, AHeadAmpMirrorWritesEachParameterToItsOwnAddress) {
    // The HPF of the console's own head amps is a second-edition setting.
    store.Element(438)->WriteRawValue(0, 1, int32_t(jn8s::kSecondEditionCode), 0);
    store.Element(138)->SetValueForced(3, 0, 5, 0, 0);  // input 3 patched to internal port 5
    jn8s::CElement* mirror = store.Element(421);
    const int32_t phantom = Raw(41, 4, 0);
    for (uint32_t p : {1u, 2u, 3u}) {
        const int32_t value = store.Element(41)->GetMax(p, 4) > 1 ? 9 : 1;
        mirror->SetValueForced(3, p, value, 2047, 0);
        EXPECT_EQ(Raw(41, 4, p), value) << "parameter " << p;
    }
    EXPECT_EQ(Raw(41, 4, 0), phantom) << "the HPF writes leave the phantom power alone";
    store.Element(138)->SetValueForced(6, 0, 0, 0, 0);  // an input without a head amp
    EXPECT_EQ(mirror->SetValueForced(6, 1, 5, 2047, 0) & 0xFFFF, 0xFFFCu);
}

}  // namespace

namespace {

// Writes as the engine does: every change plane, rules run.
class RuleTest : public RelatedTest {
protected:
    void Pair(uint32_t pairElement, uint32_t even) {
        Write(pairElement, even, 0, 1);
        Write(pairElement, even + 1, 0, 1);
    }
};

TEST_F(RuleTest, RecallSafeMasksKeepAllApartFromSingleBits) {
    struct Case {
        int32_t before, written, stored;
    };
    // Element 6 keeps no bit 10 of its own (its write check clears it).
    for (const Case& c : {Case{0x2, 0x3, 0x1}, Case{0x1, 0x5, 0x4}, Case{0x1, 0x401, 0x401}, Case{0x4, 0x6, 0x6}})
        for (uint32_t element : {6u, 7u, 261u}) {
            if (element == 6 && (c.written & 0x400))
                continue;
            store.Element(element)->WriteRawValue(2, 1, c.before, 0);
            Write(element, 2, 1, c.written);
            EXPECT_EQ(Raw(element, 2, 1), c.stored) << element << ": " << c.written << " over " << c.before;
        }
}

TEST_F(RuleTest, PairedOutputsShareTheirStripSettings) {
    Pair(33, 2);
    Pair(36, 4);
    struct Case {
        uint32_t element, channel, parameter;
        int32_t value;
        uint32_t copy;  // mirror or copy element written for both sides, 0 for none
    };
    const Case cases[] = {
        {77, 3, 0, 700, 423},  // mix fader and its copy
        {94, 4, 0, 650, 424},  // matrix fader and its copy
        {75, 2, 0, 0, 429},    // mix on and its on-state mirror
        {81, 3, 1, 2, 0},      // mix dynamics type
        {86, 2, 0, 1, 0},      // mix to stereo
        {71, 3, 0, 1, 0},      // further mix settings
        {92, 5, 0, 0, 430},    // matrix on and its mirror
    };
    for (Case c : cases) {
        if (Raw(c.element, c.channel, c.parameter) == c.value)
            c.value = c.value ? 0 : 1;
        EXPECT_EQ(Write(c.element, c.channel, c.parameter, c.value), 0u) << c.element;
        EXPECT_EQ(Raw(c.element, c.channel ^ 1u, c.parameter), c.value) << c.element << " partner";
        if (c.copy) {
            const int32_t expected = c.copy >= 428 ? (c.value != 0) : c.value;
            EXPECT_EQ(Raw(c.copy, c.channel, 0), expected) << c.copy;
            EXPECT_EQ(Raw(c.copy, c.channel ^ 1u, 0), expected) << c.copy << " partner";
        }
    }
    Write(77, 6, 0, 500);
    EXPECT_NE(Raw(77, 7, 0), 500) << "an unpaired mix keeps its own fader";
    Write(86, 2, 2, 5);
    EXPECT_NE(Raw(86, 3, 2), 5) << "the stereo pan of a pair stays per side";
}

TEST_F(RuleTest, PairingAMixGivesThePartnerTheWrittenStrip) {
    store.Element(77)->WriteRawValue(6, 0, 600, 0);
    store.Element(219)->WriteRawValue(6, 0, 1, 0);  // the written channel's cue
    store.Element(88)->WriteRawValue(6, 2, 1, 0);
    store.Element(66)->WriteRawValue(3, 3 * 6 + 5, 500, 0);
    EXPECT_EQ(Write(33, 6, 0, 1), 0u);
    EXPECT_EQ(Raw(33, 7, 0), 1);
    EXPECT_EQ(Raw(77, 7, 0), 600);
    EXPECT_EQ(Raw(219, 7, 0), 1);
    EXPECT_EQ(Raw(88, 7, 2), 1);
    EXPECT_EQ(Raw(66, 3, 3 * 7 + 5), 500) << "the odd mix takes the even mix's sends";
    EXPECT_EQ(Raw(86, 6, 2), store.Element(86)->GetMin(2, 6)) << "left";
    EXPECT_EQ(Raw(86, 7, 2), store.Element(86)->GetMax(2, 7)) << "right";
    EXPECT_EQ(Raw(78, 6, 0), 1);
    EXPECT_EQ(Write(33, 7, 0, 0), 0u);
    EXPECT_EQ(Raw(33, 6, 0), 0);
    EXPECT_EQ(Raw(86, 6, 2), 0);
    EXPECT_EQ(Raw(86, 7, 2), 0);
    EXPECT_EQ(Raw(78, 7, 0), 0);
}

TEST_F(RuleTest, DcaAssignsAreCounted) {
    Write(63, 0, 3, 1);
    Write(63, 9, 3, 1);
    Write(63, 9, 2, 1);
    EXPECT_EQ(Raw(122, 3, 0), 2);
    EXPECT_EQ(Raw(122, 2, 0), 1);
    Write(63, 0, 3, 0);
    EXPECT_EQ(Raw(122, 3, 0), 1);
    Write(89, 4, 3, 1);
    Write(118, 0, 3, 1);
    EXPECT_EQ(Raw(122, 3, 1), 2) << "outputs count apart from inputs";
}

TEST_F(RuleTest, HeadAmpsAreMirroredToThePatchedInputs) {
    store.Element(438)->WriteRawValue(0, 1, int32_t(jn8s::kSecondEditionCode), 0);
    Write(138, 7, 0, 5);
    EXPECT_EQ(Raw(421, 7, 4), 1) << "the input now has a head amp";
    for (uint32_t p = 0; p < 4; ++p) {
        const int32_t value = store.Element(41)->GetMax(p, 4) > 1 ? 7 : 1;
        Write(41, 4, p, value);
        EXPECT_EQ(Raw(421, 7, p), value) << "head amp 4 parameter " << p;
    }
    Write(41, 5, 1, 9);
    EXPECT_NE(Raw(421, 7, 1), 9) << "another head amp is not followed";
    Write(138, 7, 0, 0);
    EXPECT_EQ(Raw(421, 7, 4), 0) << "an unpatched input has none";
}

TEST_F(RuleTest, CalendarDaysStayInTheirMonth) {
    struct Case {
        int32_t year, month, day, kept;
    };
    for (const Case& c : {Case{23, 1, 30, 27}, Case{24, 1, 30, 28}, Case{0, 1, 30, 27}, Case{23, 3, 30, 29},
                          Case{23, 0, 30, 30}}) {
        store.Element(2)->WriteRawValue(2, 0, c.day, 0);
        store.Element(2)->WriteRawValue(0, 0, c.year == 0 ? 1 : 0, 0);
        Write(2, 1, 0, c.month);
        Write(2, 0, 0, c.year);
        EXPECT_EQ(Raw(2, 2, 0), c.kept) << "20" << c.year << " month " << c.month;
        store.Element(2)->WriteRawValue(1, 0, 11, 0);
    }
}

TEST_F(RuleTest, TimeCodeFramesStayBelowTheRate) {
    struct Case {
        int32_t rate, frame, kept;
    };
    for (const Case& c : {Case{4, 29, 24}, Case{0, 29, 29}, Case{5, 24, 24}, Case{5, 25, 23}}) {
        store.Element(253)->WriteRawValue(0, 5, c.rate == 0 ? 1 : 0, 0);
        store.Element(253)->WriteRawValue(0, 6, 0x0300 | c.frame, 0);
        Write(253, 0, 5, c.rate);
        EXPECT_EQ(Raw(253, 0, 6), 0x0300 | c.kept) << "rate " << c.rate << " frame " << c.frame;
    }
}

TEST_F(RuleTest, AnEffectRackLeavingItsTypeIsResetAndUnpatched) {
    Write(125, 5, 0, 3);
    Write(127, 1, 11, 5);
    Write(139, 2, 0, 115);
    Write(140, 0, 0, 116);
    Write(125, 5, 0, 1);
    EXPECT_EQ(Raw(127, 1, 11), store.Element(127)->GetDefaultValue(1, 11)) << "effect 1 back to its default";
    EXPECT_EQ(Raw(139, 2, 0), 0) << "port 115 unpatched";
    EXPECT_EQ(Raw(140, 0, 0), 0) << "port 116 unpatched";
    EXPECT_EQ(Raw(45, 2, 0), 0) << "the insert is off";
}

TEST_F(RuleTest, SelectingAChannelFollowsItsLayer) {
    Write(162, 43, 0, 1);  // the layer follows the selection
    Write(306, 0, 18, 50);
    EXPECT_EQ(Raw(306, 0, 19), 50);
    EXPECT_EQ(Raw(306, 0, 25), 0) << "left side of the stereo input pair 50/51";
    EXPECT_EQ(Raw(319, 6, 0), 50) << "layer 6 keeps its last code";
    EXPECT_EQ(Raw(306, 0, 50), 6);
    for (uint32_t c = 0; c < 8; ++c)
        EXPECT_EQ(Raw(320, c, 1), int32_t(48 + c)) << c;
    EXPECT_EQ(Raw(320, 0, 0), 0) << "the first row keeps showing layer 0";
    Write(306, 0, 18, 81);
    EXPECT_EQ(Raw(306, 0, 23), 1);
    EXPECT_EQ(Raw(306, 0, 32), 1);
    EXPECT_EQ(Raw(306, 0, 50), 10);
    EXPECT_EQ(Raw(320, 2, 1), 82);
    EXPECT_EQ(Raw(320, 3, 1), -1) << "the stereo layer has three faders";
    Write(306, 0, 51, 9);
    EXPECT_EQ(Raw(320, 0, 0), 72) << "the first row shows the matrices";
}

TEST_F(RuleTest, AGeqRackSideInsertsOneChannelAtATime) {
    Write(125, 0, 0, 1);
    Write(139, 4, 0, 105);
    EXPECT_EQ(Raw(151, 0, 0), 79 + 4) << "rack 0 side A names input 5";
    EXPECT_EQ(Raw(45, 4, 0), 1);
    Write(140, 2, 0, 105);
    EXPECT_EQ(Raw(139, 4, 0), 0) << "the input lost the port to the mix";
    EXPECT_EQ(Raw(45, 4, 0), 0);
    EXPECT_EQ(Raw(151, 0, 0), 127 + 2);
    EXPECT_EQ(Raw(74, 2, 0), 1);
    Write(151, 0, 1, 80);
    EXPECT_EQ(Raw(139, 1, 0), 106) << "side B patched to input 2";
    EXPECT_EQ(Raw(45, 1, 0), 1);
    Write(151, 0, 1, 0);
    EXPECT_EQ(Raw(139, 1, 0), 0);
    EXPECT_EQ(Raw(45, 1, 0), 0);
    Write(139, 9, 0, 115);  // rack 5 holds no GEQ: no insert rule
    EXPECT_EQ(Raw(151, 5, 0), 0);
}

TEST_F(RuleTest, AccessLevelsKeepTheirOwnSettings) {
    Write(362, 0, 0, 0);
    Write(162, 5, 0, 1);
    EXPECT_EQ(Raw(451, 5, 0), 1) << "level 0 keeps the setting";
    store.Element(451)->WriteRawValue(6, 0, 1, 0);
    Write(362, 0, 0, 1);
    EXPECT_EQ(Raw(162, 6, 0), 0) << "level 1 is not taken in while 386 is 0";
    Write(362, 0, 0, 0);
    EXPECT_EQ(Raw(162, 6, 0), 1) << "back at level 0 its settings come in";
}

}  // namespace
namespace {

// What a parameter reads as: copies read their source, paired sends their
// partner's, edition-limited values 0.
TEST_F(RelatedTest, ParametersReadThroughTheirGetRules) {
    jn8s::CElement* edition = store.Element(438);
    auto read = [&](uint32_t e, uint32_t c, uint32_t p) { return store.Element(e)->GetValueNoLock(c, p, false); };
    store.Element(121)->WriteRawValue(2, 0, 600, 0);
    EXPECT_EQ(read(426, 2, 0), 600) << "the DCA fader copy reads the fader";
    store.Element(77)->WriteRawValue(3, 0, 700, 0);
    EXPECT_EQ(read(423, 3, 0), 700);

    store.Element(68)->WriteRawValue(4, 3, 1, 0);
    store.Element(68)->WriteRawValue(4, 6, 0, 0);
    EXPECT_EQ(read(68, 4, 6), 0) << "matrix 2 unpaired reads its own send";
    store.Element(36)->WriteRawValue(1, 0, 1, 0);
    EXPECT_EQ(read(68, 4, 6), 1) << "matrix 2 paired reads matrix 1's send";
    store.Element(66)->WriteRawValue(5, 5 + 3 * 14, 823, 0);
    store.Element(33)->WriteRawValue(15, 0, 1, 0);
    EXPECT_EQ(read(66, 5, 5 + 3 * 15), 823) << "mix 16 paired reads mix 15's level";

    struct Case {
        uint32_t editionCode, element, parameter;
        int32_t stored, reads;
    };
    for (const Case& c : {Case{jn8s::kFirstEditionCode, 279, 15, 67, 0}, Case{jn8s::kFirstEditionCode, 279, 15, 66, 66},
                          Case{jn8s::kSecondEditionCode, 279, 15, 67, 67}, Case{jn8s::kFirstEditionCode, 139, 0, 56, 0},
                          Case{jn8s::kSecondEditionCode, 139, 0, 56, 56}, Case{jn8s::kFirstEditionCode, 139, 0, 57, 57}}) {
        edition->WriteRawValue(0, 1, int32_t(c.editionCode), 0);
        store.Element(c.element)->WriteRawValue(0, c.parameter, c.stored, 0);
        EXPECT_EQ(read(c.element, 0, c.parameter), c.reads) << c.element << " storing " << c.stored;
    }
}

}  // namespace

namespace {

// Every element the memory's data gives a related procedure finds one.
TEST_F(RelatedTest, EveryRelatedIndexInUseHasAProcedure) {
    const jn8s::RelatedProc* procs = jn8s::RelatedProcs();
    for (uint32_t id = 0; id < 532; ++id) {
        jn8s::CElement* e = store.Element(id);
        const uint32_t index = e ? e->GetRelatedProcIndex() : 0;
        if (index != 0) {
            ASSERT_LT(index, jn8s::kRelatedProcCount) << "element " << id;
            EXPECT_NE(procs[index], nullptr) << "element " << id << " index " << index;
        }
    }
}

}  // namespace
