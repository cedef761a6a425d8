// Channel copy, paste and move.
#include <string>
#include <tuple>

#include "memory_fixture.h"

namespace kx3b::test {
namespace {

TEST_F(MemoryTest, CopyAndPasteRefuseWhatTheyCannotDo)
{
    CChCopy& copy = M().ChannelCopy();
    char a[5], b[5];
    copy.GetNames(a, b);
    EXPECT_STREQ(a, "    ");
    EXPECT_STREQ(b, "    ");
    EXPECT_EQ(copy.Paste(0, 3, kAllPlanes, true, false), kNotAvailable);
    EXPECT_EQ(copy.Copy(0, 64, false), kOutOfRange);
    EXPECT_EQ(copy.Copy(4, 0, false), kOutOfRange);
    ASSERT_EQ(copy.Copy(0, 2, false), kOk);
    E(39).SetValueCore(5, 0, 0, kAllPlanes, CElement::kAutomatic);
    EXPECT_EQ(copy.Paste(1, 5, kAllPlanes, true, false), kOtherBlock);
    EXPECT_EQ(E(39).GetValue(5, 0, CElement::kAutomatic), 0);
}

TEST_F(MemoryTest, PasteCarriesAnInputChannelsSettings)
{
    E(39).SetValueCore(2, 0, 640, kAllPlanes, CElement::kAutomatic);
    E(48).SetValueCore(2, 7, 33, kAllPlanes, CElement::kAutomatic);
    E(132).SetValueCore(2, 0, 0x4B69636B, kAllPlanes, CElement::kAutomatic);  // "Kick"
    E(44).SetValueCore(2, 0, 1, kAllPlanes, CElement::kAutomatic);             // excluded from pastes
    CChCopy& copy = M().ChannelCopy();
    ASSERT_EQ(copy.Copy(0, 2, false), kOk);
    CChCopy::CopyInfo info{};
    EXPECT_TRUE(copy.GetCopyInfo(&info));
    EXPECT_EQ(info.kind, 0);
    char a[5], b[5];
    copy.GetNames(a, b);
    EXPECT_STREQ(a, "Kick");
    ASSERT_EQ(copy.Paste(0, 9, kAllPlanes, true, false), kOk);
    EXPECT_EQ(E(39).GetValue(9, 0, CElement::kAutomatic), 640);
    EXPECT_EQ(E(48).GetValue(9, 7, CElement::kAutomatic), 33);
    EXPECT_EQ(E(132).GetValue(9, 0, CElement::kAutomatic), 0x4B69636B);
    EXPECT_EQ(E(44).GetValue(9, 0, CElement::kAutomatic), 0);
}

TEST_F(MemoryTest, MovingWithinALinkedPairIsRefused)
{
    CChCopy& copy = M().ChannelCopy();
    EXPECT_EQ(copy.CheckMove(5, 4), 1u);
    E(30).SetValueCore(4, 0, 1, kAllPlanes, CElement::kAutomatic);
    EXPECT_EQ(copy.CheckMove(5, 4), 0u);
    EXPECT_EQ(copy.CheckMove(2, 6), 2u);
    EXPECT_EQ(copy.CheckMove(64, 1), 0u);
    EXPECT_EQ(copy.Move(5, 4, kAllPlanes), kOutOfRange);
}

TEST_F(MemoryTest, MovingAChannelShiftsTheOthersAndItsReferences)
{
    for (uint32_t ch = 0; ch < 4; ++ch)
        E(39).SetValueCore(ch, 0, int32_t(100 + ch), kAllPlanes, CElement::kAutomatic);
    E(127).SetValueCore(5, 0, 93, kAllPlanes, CElement::kAutomatic);   // names input 0
    E(127).SetValueCore(6, 0, 94, kAllPlanes, CElement::kAutomatic);   // names input 1
    E(130).SetValueCore(2, 0, 1, kAllPlanes, CElement::kAutomatic);    // names input 0
    std::vector<StackedEvent> moved;
    M().Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
        if (ev.event == 55)
            moved.push_back(ev);
    });
    ASSERT_EQ(M().ChannelCopy().Move(0, 3, kAllPlanes), kOk);
    EXPECT_EQ(E(39).GetValue(0, 0, CElement::kAutomatic), 101);
    EXPECT_EQ(E(39).GetValue(1, 0, CElement::kAutomatic), 102);
    EXPECT_EQ(E(39).GetValue(2, 0, CElement::kAutomatic), 103);
    EXPECT_EQ(E(39).GetValue(3, 0, CElement::kAutomatic), 100);
    EXPECT_EQ(E(127).GetValue(5, 0, CElement::kAutomatic), 96);
    EXPECT_EQ(E(127).GetValue(6, 0, CElement::kAutomatic), 93);
    EXPECT_EQ(E(130).GetValue(2, 0, CElement::kAutomatic), 4);
    ASSERT_EQ(moved.size(), 1u);
    CChCopy::CopyInfo info{};
    EXPECT_FALSE(M().ChannelCopy().GetCopyInfo(&info));
}

// A moved input takes its head-amp settings to the unit input that feeds it
// after the move; the unit's status word comes out as it was.
TEST_F(MemoryTest, PasteWhileMovingRestoresTheHeadAmpAtTheNewPort)
{
    auto set = [&](uint32_t el, uint32_t ch, uint32_t w, int32_t v) {
        E(0).SetElementValue(el, ch, w, v, kAllPlanes);
    };
    set(143, 0, 0, 1);       // ports 1-56 are fed by units 9-15
    set(125, 0, 0, 9);       // input 0 from port 9: unit 10, input 0
    set(125, 1, 0, 60);      // input 1 from a slot port no unit feeds
    set(145, 10, 0, 7);      // unit status
    set(145, 10, 5, 44);     // gain
    set(145, 10, 21, 12);    // filter frequency
    set(145, 10, 13, 1);     // filter on
    set(145, 10, 29, 1);     // phantom power
    CChCopy& copy = M().ChannelCopy();
    copy.SetMoving(true);
    ASSERT_EQ(copy.Copy(0, 0, false), kOk);
    for (uint32_t w : {5u, 21u, 13u, 29u})
        set(145, 10, w, 0);
    ASSERT_EQ(copy.Paste(0, 6, kAllPlanes, true, false), kOk);
    EXPECT_EQ(E(125).GetValue(6, 0, CElement::kAutomatic), 9);
    const int32_t expected[][2] = {{0, 7}, {5, 44}, {21, 12}, {13, 1}, {29, 1}};
    for (const auto& [w, v] : expected)
        EXPECT_EQ(E(145).GetValue(10, uint32_t(w), CElement::kAutomatic), v) << "word " << w;

    // A snapshot from a port no unit feeds holds only defaults: with the
    // port itself kept out of the paste, the unit input now feeding the
    // channel keeps its settings.
    set(145, 10, 5, 30);
    ASSERT_EQ(copy.Copy(0, 1, false), kOk);
    set(125, 7, 0, 9);
    set(150, 16, 0, 1);      // paste head amps
    set(150, 17, 0, 0);      // but not the port
    ASSERT_EQ(copy.Paste(0, 7, kAllPlanes, false, false), kOk);
    EXPECT_EQ(E(125).GetValue(7, 0, CElement::kAutomatic), 9);
    EXPECT_EQ(E(145).GetValue(10, 5, CElement::kAutomatic), 30);
    copy.SetMoving(false);
}

TEST_F(MemoryTest, CopyFromTakesTheSnapshotDescription)
{
    CChCopy& a = M().ChannelCopy();
    E(132).SetValueCore(2, 0, 0x4B69636B, kAllPlanes, CElement::kAutomatic);  // "Kick"
    ASSERT_EQ(a.Copy(0, 2, false), kOk);
    CChCopy b;
    b.CopyFrom(a);
    CChCopy::CopyInfo ia{}, ib{};
    EXPECT_TRUE(b.GetCopyInfo(&ib));
    a.GetCopyInfo(&ia);
    EXPECT_EQ(std::tie(ia.kind, ia.firstChannel, ia.secondChannel, ia.mode, ia.paired),
              std::tie(ib.kind, ib.firstChannel, ib.secondChannel, ib.mode, ib.paired));
    char a1[5], a2[5], b1[5], b2[5];
    a.GetNames(a1, a2);
    b.GetNames(b1, b2);
    EXPECT_STREQ(b1, a1);
    EXPECT_STREQ(b2, a2);
    EXPECT_TRUE(std::string(b1) == "Kick" || std::string(b2) == "Kick");
}

} // namespace
} // namespace kx3b::test
