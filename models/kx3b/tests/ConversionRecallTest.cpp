// The model's recalls, which a conversion reads through: a scene brings back
// every value it holds whatever the recall-safe, focus and DCA settings, and
// a channel or head amp entry brings back its own modes, links and types.
#include <gtest/gtest.h>

#include "KX3BModel.h"
#include "RuleSupport.h"

namespace kx3b {
namespace {

struct ConversionRecallTest : ::testing::Test {
    KX3BModel model;
    CMixerMemory& m = model.Memory();
    CElement& E(uint32_t id) { return *m.Element(id); }
    Status Set(uint32_t el, uint32_t ch, uint32_t p, int32_t v)
    {
        return E(el).SetValueAndMark(ch, p, v, kAllPlanes, CElement::kAutomatic);
    }
    // A raw write: no limits, no rules.
    void Raw(uint32_t el, uint32_t ch, uint32_t p, int32_t v) { rules::W(m.Elements(), el, ch, p, v, kAllPlanes); }
    int32_t Get(uint32_t el, uint32_t ch, uint32_t p) { return E(el).GetValue(ch, p, CElement::kAutomatic); }
    // The first entry of a library after its presets.
    int FirstUserEntry(int category)
    {
        return model.GetLibraryMin(KX3BModel::CategoryIdToLibraryIndex(category)) + model.GetLibraryPreset(category);
    }
};

// What a console's scene recall would keep: a recall-safe input (4), an
// input out of focus (7), a DCA fader kept in the cue-disabled mode (2) and
// the pair switch of a pair with a safe half (inputs 10 and 11).
TEST_F(ConversionRecallTest, ASceneBringsBackWhatSafeFocusAndDcaSettingsWouldKeep)
{
    Set(5, 0, 1, 1);  // focus on every channel but input 7
    Set(6, 7, 0, 0);
    Set(5, 0, 0, 1);
    for (uint32_t ch : {4u, 7u})
        Set(39, ch, 0, 100);
    Set(111, 2, 0, 100);
    Set(30, 10, 0, 1);
    model.StoreCurrentSceneMemory(1);

    for (uint32_t ch : {4u, 7u})
        Set(39, ch, 0, 600);
    Set(111, 2, 0, 600);
    Set(30, 10, 0, 0);
    for (uint32_t ch : {4u, 11u}) {
        Set(251, ch, 1, 1);
        Set(251, ch, 0, 1);
    }
    Raw(197, 0, 6, 1);
    Raw(197, 0, 7, 0);
    Raw(196, 0, 12 + 2, 1);
    model.SetCurrentSceneMemory(1);
    EXPECT_EQ(Get(39, 4, 0), 100);
    EXPECT_EQ(Get(39, 7, 0), 100);
    EXPECT_EQ(Get(111, 2, 0), 100);
    EXPECT_EQ(Get(30, 10, 0), 1);
    EXPECT_EQ(Get(30, 11, 0), 1);
    // The mode ends with the recall: the console's own recall keeps them again.
    Set(39, 4, 0, 600);
    ASSERT_EQ(m.Library(0)->RecallEntry(0, 0, 1, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(39, 4, 0), 600);
}

// An input channel entry recalled for a conversion: its pan and gang modes
// and its link numbers, not the channel's; joining its stored link group
// does not bring another channel's dynamics over the entry's.
TEST_F(ConversionRecallTest, AnInputChannelEntryBringsItsOwnModesAndLinks)
{
    struct Stored {
        uint32_t element, parameter;
        int32_t stored, current;
    };
    const Stored values[] = {
        {38, 0, 2, 0},    // pan mode
        {40, 0, 1, 0},    // attenuator gang mode
        {49, 1, 1, 0},    // delay gang mode
        {44, 0, 1, 0},    // dynamics link
        {46, 0, 1, 0},    // EQ link
        {45, 9, -300, 0}, // compressor threshold
    };
    for (const Stored& v : values)
        Raw(v.element, 0, v.parameter, v.stored);
    const int entry = FirstUserEntry(53);
    model.StoreCurrentLibraryMemory("", 53, entry, 0);
    for (const Stored& v : values)
        Raw(v.element, 0, v.parameter, v.current);
    // Input 5 alone in dynamics group 1, with another threshold.
    Raw(44, 5, 0, 1);
    Raw(45, 5, 9, -100);

    int variant = -1;
    model.SetCurrentLibraryMemory("JN8S", 53, entry, 53, &variant);
    for (const Stored& v : values)
        EXPECT_EQ(Get(v.element, 0, v.parameter), v.stored) << v.element << "/" << v.parameter;
    EXPECT_EQ(Get(45, 5, 9), -100);
}

// Output channel entries by kind (mix, matrix, stereo): the delay gang mode.
TEST_F(ConversionRecallTest, AnOutputChannelEntryBringsItsOwnDelayGangMode)
{
    struct Kind {
        uint32_t delay;
        int variant;
    };
    for (const Kind k : {Kind{68, 0}, Kind{87, 1}, Kind{101, 2}}) {
        SCOPED_TRACE(k.delay);
        const int entry = FirstUserEntry(61) + k.variant;
        Raw(k.delay, 0, 1, 1);
        model.StoreCurrentLibraryMemory("", 61, entry, k.variant);
        Raw(k.delay, 0, 1, 0);
        model.SetCurrentLibraryMemory("JN8S", 61, entry, 61, nullptr);
        EXPECT_EQ(Get(k.delay, 0, 1), 1);
    }
}

// A head amp entry recalled for a conversion brings its head amp types.
TEST_F(ConversionRecallTest, AHeadAmpEntryBringsItsOwnTypes)
{
    Raw(145, 3, 0, 1);
    const int entry = FirstUserEntry(59);
    ASSERT_EQ(m.Library(11)->StoreEntry(0, 0, uint32_t(entry), kAllPlanes, 0, false), kOk);
    Raw(145, 3, 0, 0);
    model.SetCurrentLibraryMemory("JN8S", 59, entry, 59, nullptr);
    EXPECT_EQ(Get(145, 3, 0), 1);
}

// A scene linked to an input patch entry brings the patch (and the input
// names it holds) even while the console's edit locks would refuse it, and
// the locks are the console's again after the recall.
TEST_F(ConversionRecallTest, ALinkedPatchComesBackThroughTheEditLocks)
{
    const int entry = FirstUserEntry(55);
    Raw(132, 3, 0, 0x41424344);
    ASSERT_EQ(m.Library(1)->StoreEntry(0, 0, uint32_t(entry), kAllPlanes, 0, false), kOk);
    Set(15, 0, 0, 1);
    Set(15, 0, 1, entry + 1);
    model.StoreCurrentSceneMemory(1);

    Raw(132, 3, 0, 0x20202020);
    for (uint32_t word : {4u, 17u, 8u})
        Raw(328, 0, word, 1);
    Raw(274, 0, 0, 1);
    model.SetCurrentSceneMemory(1);
    EXPECT_EQ(Get(132, 3, 0), 0x41424344);
    EXPECT_EQ(Get(328, 0, 4), 1);
    EXPECT_EQ(Get(274, 0, 0), 1);
}

} // namespace
} // namespace kx3b
