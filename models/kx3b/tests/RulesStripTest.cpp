// The KX3B memory rules of channel strip values: EQ flat commands, DCA
// assign counts and fader offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../memory/tests/memory_fixture.h"
#include "FaderLaw.h"
#include "KX3BCodec.h"
#include "PairLink.h"
#include "KX3BModel.h"
#include "RuleSupport.h"
#include "Rules.h"
#include "RulesTestFixture.h"

namespace kx3b {
namespace {

using detail::RulesTest;
using rules::kFaderLaw;
using rules::Partner;

// The graphic EQ flat command flattens every channel of the link group and
// is itself never stored; channels outside the group keep their bands.
TEST_F(RulesTest, GraphicEqFlatFlattensTheLinkGroup)
{
    Set(26, 0, 2, 1 << 2);  // GEQ link group 3 on
    Raw(115, 2, 0, 3);
    Raw(115, 5, 0, 3);
    for (uint32_t ch : {2u, 5u, 7u}) {
        Raw(115, ch, 10, 50);
        Raw(115, ch, 34, -30);
    }
    EXPECT_EQ(Set(115, 2, 2, 1), kUnchanged);
    EXPECT_EQ(Get(115, 2, 2), 0);
    for (uint32_t ch : {2u, 5u}) {
        EXPECT_EQ(Get(115, ch, 10), 0) << ch;
        EXPECT_EQ(Get(115, ch, 34), 0) << ch;
    }
    EXPECT_EQ(Get(115, 7, 10), 50);
    // A narrower range brings the group's bands into it.
    Raw(115, 2, 12, 100);
    Raw(115, 5, 12, 100);
    Set(115, 2, 3, 2);
    EXPECT_EQ(Get(115, 2, 12), 60);
    EXPECT_EQ(Get(115, 5, 3), 2);
    EXPECT_EQ(Get(115, 5, 12), 60);
}

TEST_F(RulesTest, InputEqFlatClearsGainsAndIsNotStored)
{
    Set(48, 4, 5, 20);
    EXPECT_EQ(Get(48, 4, 5), 20);
    EXPECT_EQ(Set(48, 4, 0, 1), kUnchanged);
    EXPECT_EQ(Get(48, 4, 0), 0);
    EXPECT_EQ(Get(48, 4, 5), 0);
}

TEST_F(RulesTest, DcaAssignmentsAreCounted)
{
    Set(52, 0, 0, 0x05);
    Set(52, 1, 0, 0x01);
    EXPECT_EQ(Get(112, 0, 0), 2);
    EXPECT_EQ(Get(112, 2, 0), 1);
    Set(75, 3, 0, 0x02);
    EXPECT_EQ(Get(112, 1, 1), 1);
}

TEST(FaderOffset, DifferenceOfLevelsLimitedToFifteenDecibels)
{
    EXPECT_EQ(rules::FaderOffset(623, 823), -1000);
    EXPECT_EQ(rules::FaderOffset(1023, 823), 1000);
    EXPECT_EQ(rules::FaderOffset(1023, 423), 1500);
    EXPECT_EQ(rules::FaderOffset(1, 823), -1500);
    EXPECT_EQ(rules::FaderOffset(0, 823), -1500);
    EXPECT_EQ(rules::FaderOffset(0, 0), 0);
}

// Switching an offset on takes the fader's position as its reference; the
// offset then follows the fader from there.
TEST_F(RulesTest, FaderOffsetIsMeasuredFromThePositionItWasSwitchedOnAt)
{
    Set(39, 2, 0, 423);
    Set(260, 2, 0, 1);
    EXPECT_EQ(Get(361, 2, 0), 423);
    Set(39, 2, 0, 623);
    EXPECT_EQ(Get(260, 2, 1), 100);  // -10 dB over -20 dB, in 0.1 dB
}

// A recall-safe fader keeps the reference its offset was measured from; a
// recalled one is measured from its recalled position.
TEST_F(RulesTest, ARecallSafeFaderKeepsItsOffsetReference)
{
    Set(265, 0, 0, 1);
    SafeInput(6);
    for (uint32_t ch : {2u, 6u}) {
        Set(39, ch, 0, 423);
        Set(260, ch, 0, 1);
    }
    model.StoreCurrentSceneMemory(1);
    Set(39, 2, 0, 623);
    Set(39, 6, 0, 623);
    RecallScene(1);
    EXPECT_EQ(Get(39, 6, 0), 623);
    EXPECT_EQ(Get(361, 6, 0), 423);
    EXPECT_EQ(Get(361, 2, 0), 423);
}

// The five fader kinds with their offset, fader, reference and pair elements
// and a channel to test (an even one, the partner paired where the kind pairs).
struct OffsetRow {
    uint32_t offset, fader, reference, pair, channel, lastChannel;
};
constexpr OffsetRow kOffsetRows[] = {{260, 39, 361, 30, 2, 63},
                                     {261, 62, 362, 28, 22, 23},
                                     {262, 81, 363, 76, 6, 7},
                                     {263, 95, 364, 90, 0, 3},
                                     {264, 111, 365, 0, 6, 7}};

// Switching an offset on clears it and takes the fader (and a paired
// partner's) as the reference; moving the fader measures the offset; a
// recall puts the recalled fader that far from its stored position through
// the fader law, and with offsets switched off a recall clears them.
TEST_F(RulesTest, EveryFaderKindKeepsItsOffsetThroughASceneRecall)
{
    for (const OffsetRow& row : kOffsetRows) {
        SCOPED_TRACE(row.offset);
        model.ResetMixerMemory(nullptr);
        const uint32_t c = row.channel, p = Partner(c);
        std::vector<uint32_t> channels{c};
        if (row.pair != 0) {
            ASSERT_EQ(Set(row.pair, c, 0, 1), kOk);
            channels.push_back(p);
        }
        Set(265, 0, 0, 1);
        Set(row.fader, c, 0, 300);
        for (uint32_t ch : channels)
            Set(row.offset, ch, 1, 77);  // left over from earlier
        model.StoreCurrentSceneMemory(1);

        Set(row.fader, c, 0, 623);
        ASSERT_EQ(Set(row.offset, c, 0, 1), kOk);
        for (uint32_t ch : channels) {
            EXPECT_EQ(Get(row.offset, ch, 1), 0) << ch;
            EXPECT_EQ(Get(row.reference, ch, 0), 623) << ch;
        }
        if (row.pair != 0)
            Set(row.offset, p, 0, 1);
        Set(row.fader, c, 0, 423);
        for (uint32_t ch : channels)
            EXPECT_EQ(Get(row.offset, ch, 1), -100) << ch;  // 10 dB down, in 0.1 dB

        RecallScene(1);
        const int32_t moved = rules::FaderPositionForLevel(kFaderLaw[300] - 1000);
        ASSERT_EQ(moved, 211);
        for (uint32_t ch : channels) {
            EXPECT_EQ(Get(row.fader, ch, 0), moved) << ch;
            EXPECT_EQ(Get(row.reference, ch, 0), 300) << ch;
            EXPECT_EQ(Get(row.offset, ch, 1), -100) << ch;
        }

        Set(265, 0, 0, 0);
        RecallScene(1);
        for (uint32_t ch : channels) {
            EXPECT_EQ(Get(row.fader, ch, 0), 300) << ch;
            EXPECT_EQ(Get(row.offset, ch, 1), 0) << ch;
        }
    }
}

// A pair shares its offsets: linking a pair copies the first channel's to
// the second, resetting it clears both.
TEST_F(RulesTest, LinkingAPairCopiesItsFaderOffsetsAndResettingItClearsThem)
{
    for (const OffsetRow& row : kOffsetRows) {
        if (row.pair == 0)
            continue;
        SCOPED_TRACE(row.offset);
        const uint32_t c = row.channel, p = Partner(c);
        Set(row.offset, c, 0, 1);
        Set(row.offset, c, 1, -35);
        ASSERT_EQ(E(0).LinkPair(row.pair, c, p, false, kAllPlanes), kOk);
        EXPECT_EQ(Get(row.offset, p, 0), 1);
        EXPECT_EQ(Get(row.offset, p, 1), -35);
        ASSERT_EQ(E(0).LinkPair(row.pair, c, p, true, kAllPlanes), kOk);
        for (uint32_t ch : {c, p}) {
            EXPECT_EQ(Get(row.offset, ch, 0), 0) << ch;
            EXPECT_EQ(Get(row.offset, ch, 1), 0) << ch;
        }
    }
}

// The offsets are part of the setup record and so of a KX3B file; loading
// the record lets the faders measure offsets again.
TEST_F(RulesTest, FaderOffsetsTravelInTheSetupRecordOfAFile)
{
    int32_t sentinel = -41;
    for (const OffsetRow& row : kOffsetRows) {
        Set(row.offset, row.lastChannel, 0, 1);
        Set(row.offset, row.lastChannel, 1, sentinel--);
    }
    std::vector<uint8_t> setup(model.GetCollectionDataSize());
    unsigned size = unsigned(setup.size());
    ASSERT_TRUE(model.GetCollectionData(0, setup.data(), &size));
    IDataEncoder* encoder = model.CreateEncoder();
    ASSERT_TRUE(encoder->Start());
    encoder->AddCollectionData(0, 0, setup.data(), int(size));
    int length = 0;
    const auto* bytes = static_cast<const uint8_t*>(encoder->Finish(&length));
    const std::vector<uint8_t> file(bytes, bytes + length);
    encoder->Destroy();

    KX3BModel other;
    other.Memory().Element(265)->SetValueAndMark(0, 1, 1, kAllPlanes, CElement::kAutomatic);
    DataDecoder decoder;
    decoder.Start(file.data(), int(file.size()));
    std::uint16_t category = 0;
    std::int16_t index = 0;
    int recordSize = 0;
    const void* record = decoder.Next(&category, &index, &recordSize);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(other.AddCurrentData(category, index, unsigned(recordSize), record));
    EXPECT_EQ(other.Memory().Element(265)->GetValue(0, 1, CElement::kAutomatic), 0);  // offsets measured again
    sentinel = -41;
    for (const OffsetRow& row : kOffsetRows) {
        SCOPED_TRACE(row.offset);
        CElement& offset = *other.Memory().Element(row.offset);
        EXPECT_EQ(offset.GetValue(row.lastChannel, 0, CElement::kAutomatic), 1);
        EXPECT_EQ(offset.GetValue(row.lastChannel, 1, CElement::kAutomatic), sentinel--);
        EXPECT_EQ(offset.GetValue(row.lastChannel - 1, 0, CElement::kAutomatic), 0);
    }
}

} // namespace
} // namespace kx3b
