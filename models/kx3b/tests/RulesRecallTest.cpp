// The KX3B memory rules as scenes and library entries are stored and
// recalled: linked libraries, channel and patch entries, recall-safe and
// focused channels, effect entries and the store undo.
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

TEST_F(RulesTest, ASceneBringsBackTheInputPatchItLinks)
{
    model.ResetMixerMemory(nullptr);
    Set(302, 1, 13, 1);  // the input patch is marked edited
    Set(132, 3, 0, 0x4B49434B);
    model.StoreCurrentSceneMemory(1);
    ASSERT_EQ(Get(15, 0, 0), 1);
    Set(132, 3, 0, 0x20202020);
    RecallScene(1);
    EXPECT_EQ(Get(132, 3, 0), 0x4B49434B);
    // Element 302 parameter 13 is the patch library's edited mark: every store
    // and recall of the patch clears it, and the link switch itself marks
    // nothing. A scene stored with the patch unedited stores no patch entry
    // and keeps the link as it stands, so a link switched off stays off.
    ASSERT_EQ(Get(302, 1, 13), 0);
    ASSERT_EQ(Set(15, 0, 0, 0), kOk);
    EXPECT_EQ(Get(15, 0, 0), 0);
    model.StoreCurrentSceneMemory(2);
    ASSERT_EQ(Get(15, 0, 0), 0);
    ASSERT_EQ(Get(15, 0, 1), 2);
    // With the link off the patch goes back to its current entry (1, stored
    // with scene 1), dropping what was edited since ...
    ASSERT_EQ(Get(302, 1, 1), 1);
    Set(132, 3, 0, 0x41414141);
    RecallScene(2);
    EXPECT_EQ(Get(132, 3, 0), 0x4B49434B);
    EXPECT_EQ(Get(15, 0, 0), 0);
    // ... but a recall for a conversion leaves the patch and the scene's link
    // as they are, whatever the current entry.
    Set(132, 3, 0, 0x41414141);
    Raw(302, 1, 1, 0);
    model.SetCurrentSceneMemory(2);
    EXPECT_EQ(Get(132, 3, 0), 0x41414141);
    EXPECT_EQ(Get(15, 0, 1), 2);
}

// An edit of the patch marks it, and the next scene store keeps the edit in
// the first free patch entry and links it, even where the link was off.
TEST_F(RulesTest, AnEditedPatchIsStoredAndLinkedWithTheScene)
{
    model.ResetMixerMemory(nullptr);
    Set(302, 1, 13, 1);
    model.StoreCurrentSceneMemory(1);
    ASSERT_EQ(Get(15, 0, 1), 2);
    Set(15, 0, 0, 0);
    ASSERT_EQ(Get(302, 1, 13), 0);
    Set(132, 3, 0, 0x41414141);
    ASSERT_EQ(Set(125, 3, 0, 1), kOk);  // an input takes another port
    EXPECT_EQ(Get(302, 1, 13), 1);
    const uint32_t free = m.Library(1)->FindFirstFreeEntry();
    ASSERT_FALSE(m.Library(1)->HasData(free, false));
    model.StoreCurrentSceneMemory(2);
    EXPECT_EQ(Get(15, 0, 0), 1);
    EXPECT_EQ(Get(15, 0, 1), int32_t(free) + 1);
    EXPECT_TRUE(m.Library(1)->HasData(free, false));
    EXPECT_EQ(Get(302, 1, 13), 0);
    Set(132, 3, 0, 0x20202020);
    RecallScene(2);
    EXPECT_EQ(Get(132, 3, 0), 0x41414141);
}

// A scene recall recalls the libraries it links without their own events;
// only the scene's event for each linked recall is posted, and the switch
// is as it was afterwards.
TEST_F(RulesTest, LinkedLibrariesAreRecalledWithoutTheirOwnEvents)
{
    model.ResetMixerMemory(nullptr);
    Set(302, 1, 13, 1);
    model.StoreCurrentSceneMemory(1);
    ASSERT_EQ(Get(15, 0, 0), 1);
    m.SetCallbacksOn(true);
    CLibraryBase& patch = *m.Library(1);
    for (bool eventsBefore : {true, false}) {
        SCOPED_TRACE(eventsBefore);
        patch.SetLibraryEventsOn(eventsBefore);
        std::vector<uint32_t> patchEvents, sceneEvents, linked;
        bool eventsAtLink = true;
        m.Callbacks().Clear();
        m.Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
            if (ev.event == 42) {
                linked.push_back(ev.words[0]);
                eventsAtLink = patch.AreLibraryEventsOn();
            } else if (ev.event == 29 || ev.event == 1) {  // a library's recall begins, ends
                (ev.words[0] == 0 ? sceneEvents : patchEvents).push_back(ev.words[0]);
            }
        });
        RecallScene(1);
        EXPECT_EQ(linked, std::vector<uint32_t>({1, 2, 11}));
        EXPECT_FALSE(eventsAtLink);
        EXPECT_TRUE(patchEvents.empty());
        EXPECT_EQ(patch.AreLibraryEventsOn(), eventsBefore);
        EXPECT_EQ(!sceneEvents.empty(), eventsBefore);
    }
}

// The scene library's status keeps the entry its recall undo is for, past
// entry 0.
TEST_F(RulesTest, ASceneRecallKeepsItsUndoEntry)
{
    model.StoreCurrentSceneMemory(9);
    model.SetCurrentSceneMemory(9);
    EXPECT_EQ(Get(302, 0, 1), 9);
    EXPECT_EQ(Get(302, 0, 6), 9);
}

TEST_F(RulesTest, SceneZeroWithTheUnitySwitchPutsInputFadersAtUnity)
{
    Set(146, 20, 0, 1);
    Set(39, 7, 0, 100);
    RecallScene(0);
    EXPECT_EQ(Get(39, 7, 0), 823);
}

TEST_F(RulesTest, APairedInputRecalledFromTheInitialChannelEntryIsSpreadHardLeftAndRight)
{
    Set(30, 4, 0, 1);
    Set(38, 4, 0, 1);  // the pair's pan mode, which the entry does not bring
    Set(38, 4, 1, 10);
    Set(38, 5, 1, 10);
    ASSERT_EQ(m.Library(3)->RecallEntry(0, 4, 0, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(38, 4, 1), E(38).GetMin(1, 4));
    EXPECT_EQ(Get(38, 5, 1), E(38).GetMax(1, 5));
    EXPECT_EQ(Get(38, 4, 0), 1);
    EXPECT_EQ(Get(38, 5, 0), 1);
}

// The pan mode and the attenuator and delay gang modes belong to the
// channel: a channel library entry brings the rest of the strip but not them.
TEST_F(RulesTest, AChannelEntryLeavesTheChannelItsPanAndGangModes)
{
    struct Case {
        uint32_t element, parameter;
        int32_t stored, own;
    };
    const Case cases[] = {{38, 0, 2, 1}, {40, 0, 1, 0}, {49, 1, 0, 1}};
    for (const Case& c : cases)
        rules::W(m.Elements(), c.element, 2, c.parameter, c.stored, kAllPlanes);
    Set(39, 2, 0, 500);
    CLibraryBase& lib = *m.Library(3);
    ASSERT_EQ(lib.StoreEntry(0, 2, 5, kAllPlanes, 0, false), kOk);
    for (const Case& c : cases)
        rules::W(m.Elements(), c.element, 6, c.parameter, c.own, kAllPlanes);
    ASSERT_EQ(lib.RecallEntry(0, 6, 5, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(39, 6, 0), 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.element << "/" << c.parameter);
        EXPECT_EQ(Get(c.element, 6, c.parameter), c.own);
        int32_t inEntry = -1;
        EXPECT_EQ(lib.GetValueFromEntry(5, c.element, c.parameter, 0, &inEntry), kOk);
        EXPECT_EQ(inEntry, c.stored);
    }
}

// An entry whose dynamics link the channel does not share is unpacked with
// the channel outside the group, then joins it: the group keeps its own
// settings, and the entry keeps its link number. A record handed in is
// recalled the same way and is only read.
TEST_F(RulesTest, AChannelEntryJoinsItsDynamicsGroupAfterItIsUnpacked)
{
    Set(44, 2, 0, 1);
    Set(45, 2, 2, 50);
    Set(44, 9, 0, 1);
    Set(45, 9, 2, 33);
    CLibraryBase& lib = *m.Library(3);
    ASSERT_EQ(lib.StoreEntry(0, 2, 5, kAllPlanes, 0, false), kOk);
    std::vector<uint8_t> record(lib.GetEntrySize());
    ASSERT_EQ(lib.GetEntryDataAsStored(5, record.data(), uint32_t(record.size())), kOk);
    const std::vector<uint8_t> handedIn = record;
    Set(44, 2, 0, 0);
    Set(25, 0, 0, 0x01);  // input dynamics group 1 on
    for (const bool fromEntry : {true, false}) {
        SCOPED_TRACE(fromEntry ? "entry" : "record");
        const uint32_t c = fromEntry ? 6 : 7;
        ASSERT_EQ(fromEntry ? lib.RecallEntry(0, c, 5, kAllPlanes, false)
                            : lib.SetCurrentImage(c, kAllPlanes, record.data(), uint32_t(record.size()), 0),
                  kOk);
        EXPECT_EQ(Get(44, c, 0), 1);
        EXPECT_EQ(Get(45, c, 2), 33);
        EXPECT_EQ(Get(45, 9, 2), 33);
    }
    int32_t link = -1;
    EXPECT_EQ(lib.GetValueFromEntry(5, 44, 0, 0, &link), kOk);
    EXPECT_EQ(link, 1);
    EXPECT_TRUE(lib.HasData(5, true));
    EXPECT_EQ(record, handedIn);
}

// A mix entry keeps the mix's delay gang mode; the initial entry sends a
// paired mix to stereo hard left and right.
TEST_F(RulesTest, APairedMixRecalledFromTheInitialOutputEntryIsSentHardLeftAndRight)
{
    Set(28, 4, 0, 1);
    Set(68, 5, 1, 1);
    ASSERT_EQ(m.Library(4)->RecallEntry(0, 5, 0, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(73, 4, 2), -63);
    EXPECT_EQ(Get(73, 5, 2), 63);
    EXPECT_EQ(Get(68, 5, 1), 1);
    // An unpaired mix takes the entry's send pan.
    Set(73, 8, 2, 20);
    ASSERT_EQ(m.Library(4)->RecallEntry(0, 8, 0, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(73, 8, 2), 0);
}

TEST_F(RulesTest, ARecallSafeInputAndItsPairedPartnerKeepTheirValues)
{
    Set(251, 4, 1, 1);  // input 4 recall-safe for everything
    Set(251, 4, 0, 1);
    Set(30, 4, 0, 1);   // then paired with input 5
    Set(39, 4, 0, 100);
    ASSERT_EQ(Get(39, 5, 0), 100);
    Set(39, 9, 0, 100);
    model.StoreCurrentSceneMemory(1);
    Set(39, 4, 0, 600);
    Set(39, 9, 0, 600);
    RecallScene(1);
    EXPECT_EQ(Get(39, 4, 0), 600);
    EXPECT_EQ(Get(39, 5, 0), 600);
    EXPECT_EQ(Get(39, 9, 0), 100);
    // The marks end with the recall: without the safe setting the scene's values return.
    Set(251, 4, 0, 0);
    RecallScene(1);
    EXPECT_EQ(Get(39, 4, 0), 100);
    EXPECT_EQ(Get(39, 5, 0), 100);
}

TEST_F(RulesTest, TimeCodesFollowTheFrameRate)
{
    Set(242, 0, 5, 0);
    Set(242, 0, 6, 0x0102031B);  // 01:02:03 frame 27
    Set(242, 0, 7, 0x01020319);  // frame 25
    Set(242, 0, 5, 4);           // 25 frames per second
    EXPECT_EQ(Get(242, 0, 6), 0x01020318);
    EXPECT_EQ(Get(242, 0, 7), 0x01020318);
    EXPECT_EQ(E(242).GetMax(6, 0), 0x173B3AFF + 25);  // 23:59:59:24
    EXPECT_EQ(E(242).GetMax(4, 0), 1);
}

// Sends kept by a safe mix: with bit 0x40 in its safe flags a mix keeps every
// input's send to it and the send pan of its pair; other flags leave them to
// the recall.
TEST_F(RulesTest, ASafeMixKeepsItsSendsOnlyWithTheSendBit)
{
    struct Case {
        int32_t flags;
        bool kept;
    };
    for (const Case c : {Case{0x40, true}, Case{0x01, false}, Case{0x00, false}}) {
        SCOPED_TRACE(c.flags);
        Set(252, 2, 0, 0);
        Set(54, 5, 11, 100);  // input 5, send level to mix 2
        Set(54, 5, 14, 100);  // and to mix 3
        Set(55, 5, 1, 10);    // send pan to mixes 2/3
        model.StoreCurrentSceneMemory(1);
        Set(54, 5, 11, 600);
        Set(54, 5, 14, 600);
        Set(55, 5, 1, -10);
        Set(252, 2, 1, c.flags);
        Set(252, 2, 0, 1);
        RecallScene(1);
        EXPECT_EQ(Get(54, 5, 11), c.kept ? 600 : 100);
        EXPECT_EQ(Get(55, 5, 1), c.kept ? -10 : 10);
        EXPECT_EQ(Get(54, 5, 14), 100);  // mix 3 is not safe
    }
}

// A pair whose one half is safe: dynamics links part, the safe half takes
// the attenuator gang mode the entry gives its partner.
TEST_F(RulesTest, APairSplitBySafetyUnlinksDynamicsAndFollowsTheEntrysGangMode)
{
    Set(41, 4, 0, 1);
    Set(41, 5, 0, 1);
    Set(40, 5, 0, 1);
    ASSERT_EQ(Get(40, 5, 0), 1);
    model.StoreCurrentSceneMemory(1);
    Set(40, 4, 0, 0);
    Set(40, 5, 0, 0);
    SafeInput(4);
    RecallScene(1);
    EXPECT_EQ(Get(41, 4, 0), 0);
    EXPECT_EQ(Get(41, 5, 0), 0);
    EXPECT_EQ(Get(40, 4, 0), 1);
    EXPECT_EQ(Get(40, 5, 0), 1);
}

// The pan mode of a pair whose one half (input 4) is safe, by the free
// half's mode in the entry (g) and now (m).
TEST_F(RulesTest, APairSplitBySafetySettlesThePanModes)
{
    struct Case {
        int32_t g, m;
        int32_t safeAfter, freeAfter;  // parameter 0 of inputs 4 and 5
    };
    const Case cases[] = {
        {1, 1, 1, 1},  // same, not 3: the safe half takes it
        {1, 2, 1, 1},  // differ, neither 3: the safe half is recalled too
        {3, 1, 2, 1},  // differ, one is 3: the free half keeps its mode
    };
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.g << "/" << c.m);
        // Raw writes: the pan mode rule would keep the two halves alike.
        auto raw = [&](uint32_t ch, int32_t v) { Raw(38, ch, 0, v); };
        Set(251, 4, 0, 0);
        raw(4, 1);
        raw(5, c.g);
        model.StoreCurrentSceneMemory(1);
        raw(4, 2);
        raw(5, c.m);
        SafeInput(4);
        RecallScene(1);
        EXPECT_EQ(Get(38, 4, 0), c.safeAfter);
        EXPECT_EQ(Get(38, 5, 0), c.freeAfter);
    }
}

// A pair switch comes back with a scene only where the recall may change both
// channels: a safe setting covering the whole of input 5 keeps the pair of
// inputs 4 and 5 as it is; one covering only the EQ does not.
TEST_F(RulesTest, APairSwitchIsRecalledOnlyWhereBothChannelsMayChange)
{
    struct Case {
        int32_t safeFlags;  // input 5's safe setting (0: not safe)
        int32_t pairAfter;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{4, 1}}) {
        SCOPED_TRACE(c.safeFlags);
        Set(251, 5, 0, 0);
        Set(30, 4, 0, 1);
        model.StoreCurrentSceneMemory(1);
        Set(30, 4, 0, 0);
        ASSERT_EQ(Get(30, 5, 0), 0);
        if (c.safeFlags != 0) {
            Set(251, 5, 1, c.safeFlags);
            Set(251, 5, 0, 1);
        }
        RecallScene(1);
        EXPECT_EQ(Get(30, 4, 0), c.pairAfter);
        EXPECT_EQ(Get(30, 5, 0), c.pairAfter);
    }
}

// Within a safe or focused channel the flag bits choose what is kept: an
// EQ-only safe input keeps its EQ and takes the scene's fader. Focus comes
// with the scene: focus on and covering every channel but input 7 recalls
// input 8 and leaves input 7 as it is.
TEST_F(RulesTest, SafeAndFocusSettingsKeepOnlyWhatTheyCover)
{
    const int32_t eqLow = E(48).GetMin(5, 5), eqHigh = E(48).GetMax(5, 5);
    auto strips = [&](int32_t fader, int32_t eq) {
        for (uint32_t ch : {5u, 7u, 8u})
            Set(39, ch, 0, fader);
        Set(48, 5, 5, eq);
    };
    strips(100, eqLow);
    Set(5, 0, 1, 1);
    Set(6, 7, 0, 0);
    Set(5, 0, 0, 1);
    model.StoreCurrentSceneMemory(1);
    strips(600, eqHigh);
    Set(251, 5, 1, 4);
    Set(251, 5, 0, 1);
    RecallScene(1);
    EXPECT_EQ(Get(39, 5, 0), 100);
    EXPECT_EQ(Get(48, 5, 5), eqHigh);
    EXPECT_EQ(Get(39, 7, 0), 600);
    EXPECT_EQ(Get(39, 8, 0), 100);
}

// With the word clock substitution on, an input patch entry is stored from
// the sources themselves and recalled into them; the substituted view is
// rebuilt afterwards.
TEST_F(RulesTest, PatchEntriesHoldTheSourcesNotTheirSubstitutes)
{
    auto raw = [&](uint32_t el, uint32_t ch, int32_t v) { rules::W(m.Elements(), el, ch, 0, v, kAllPlanes); };
    raw(125, 0, 5);
    raw(272, 5, 9);
    raw(272, 7, 7);
    Set(271, 0, 0, 1);
    ASSERT_EQ(Get(125, 0, 0), 9);
    CLibraryBase* patches = m.Library(1);
    const uint32_t n = patches->GetLastPresetEntry() + 1;
    ASSERT_EQ(patches->StoreEntry(0, 0, n, kAllPlanes, 0, false), kOk);
    int32_t stored = 0;
    ASSERT_EQ(patches->GetValueFromEntry(n, 125, 0, 0, &stored), kOk);
    EXPECT_EQ(stored, 5);
    EXPECT_EQ(Get(125, 0, 0), 9);
    Set(271, 0, 0, 0);
    raw(125, 0, 7);
    Set(271, 0, 0, 1);
    ASSERT_EQ(Get(125, 0, 0), 7);
    ASSERT_EQ(patches->RecallEntry(0, 0, n, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(125, 0, 0), 9);
    Set(271, 0, 0, 0);
    EXPECT_EQ(Get(125, 0, 0), 5);
}

// A patch recall rebuilds the insert slot map from the recalled sources.
TEST_F(RulesTest, APatchRecallRebuildsTheInsertSlotMap)
{
    auto raw = [&](uint32_t el, uint32_t ch, uint32_t q, int32_t v) {
        rules::W(m.Elements(), el, ch, q, v, kAllPlanes);
    };
    raw(125, 3, 0, 121);  // input 4 takes insert send port 121
    CLibraryBase* patches = m.Library(1);
    const uint32_t n = patches->GetLastPresetEntry() + 1;
    ASSERT_EQ(patches->StoreEntry(0, 0, n, kAllPlanes, 0, false), kOk);
    raw(125, 3, 0, 0);
    raw(368, 0, 0, 0);
    raw(368, 0, 1, 7);
    ASSERT_EQ(patches->RecallEntry(0, 0, n, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(368, 0, 0), 4);
    EXPECT_EQ(Get(368, 0, 1), 0);
}

// An effect entry takes the rack's title, which the entry's parameters leave
// out, and a recall names the rack it goes to after the entry.
TEST_F(RulesTest, AnEffectEntryCarriesTheRacksTitle)
{
    const int32_t words[4] = {0x48616C6C, 0x20526576, 0x2053656E, 0x74696E6C};  // "Hall Rev Sentinl"
    for (uint32_t q = 0; q < 4; ++q)
        Set(118, 2, q, words[q]);
    CLibraryBase* effects = m.Library(10);
    const uint32_t n = effects->GetLastPresetEntry() + 1;
    ASSERT_EQ(effects->StoreEntry(0, 2, n, kAllPlanes, 0, false), kOk);
    char title[17] = {};
    ASSERT_EQ(effects->GetTitle(n, title), kOk);
    EXPECT_EQ(std::string(title, 16), "Hall Rev Sentinl");
    ASSERT_EQ(effects->RecallEntry(0, 5, n, kAllPlanes, false), kOk);
    for (uint32_t q = 0; q < 4; ++q)
        EXPECT_EQ(Get(118, 5, q), words[q]) << q;
}

// Leaving edit mode keeps the scene store undo only when no scene was stored
// over and no store undone while editing; a store before editing counts not.
TEST(EditMode, AStoreUndoOutlivesEditingOnlyWhenEditingLeftTheStoresAlone)
{
    struct Case {
        const char* what;
        bool storeOverBefore, storeOverWhile, undoWhile;
        int32_t undoBit;  // bit 0 of element 302 parameter 4 once editing ends
    };
    const Case cases[] = {
        {"stored over before editing", true, false, false, 1},
        {"stored over while editing", false, true, false, 0},
        {"store undone while editing", true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KX3BModel model;
        CMixerMemory& m = model.Memory();
        CLibraryBase& scenes = *m.Library(0);
        auto set = [&](uint32_t el, uint32_t p, int32_t v) {
            m.Element(el)->SetValueAndMark(0, p, v, kAllPlanes, CElement::kAutomatic);
        };
        ASSERT_EQ(scenes.StoreEntry(0, 0, 10, kAllPlanes, 0, false), kOk);
        if (c.storeOverBefore)
            ASSERT_EQ(scenes.StoreEntry(0, 0, 10, kAllPlanes, 0, false), kOk);
        scenes.SetEdited(true);
        set(287, 42, 1);
        EXPECT_FALSE(scenes.GetStoredOverData());
        EXPECT_FALSE(scenes.GetStoreUndone());
        EXPECT_FALSE(scenes.GetEdited());
        if (c.storeOverWhile)
            ASSERT_EQ(scenes.StoreEntry(0, 0, 10, kAllPlanes, 0, false), kOk);
        if (c.undoWhile)
            ASSERT_EQ(scenes.UndoStore(kAllPlanes), kOk);
        EXPECT_EQ(m.Element(302)->GetValue(0, 4, CElement::kAutomatic) & 1, 1);
        set(287, 42, 0);
        EXPECT_EQ(m.Element(302)->GetValue(0, 4, CElement::kAutomatic) & 1, c.undoBit);
    }
}

// A fresh memory links the output patch's entry 0, as the console's update
// of the output patch gives it.
TEST_F(RulesTest, AFreshMemoryLinksTheFirstOutputPatchEntry)
{
    EXPECT_EQ(Get(16, 0, 1), 1);
    Raw(16, 0, 1, 0);
    m.ClearAll(false);
    EXPECT_EQ(Get(16, 0, 1), 1);
}

// An automatic store that fails links nothing new: the scene keeps the patch
// entry it linked.
TEST_F(RulesTest, AFailedAutomaticStoreKeepsTheLink)
{
    model.ResetMixerMemory(nullptr);
    CLibraryBase& patches = *m.Library(1);
    Set(302, 1, 13, 1);
    model.StoreCurrentSceneMemory(1);
    const int32_t linked = Get(15, 0, 1);
    ASSERT_GT(linked, 0);
    // Every patch entry taken and the current one protected: nowhere to store.
    for (uint32_t n = patches.GetLastPresetEntry() + 1; n <= patches.GetLastEntry(); ++n)
        if (!patches.HasData(n, false))
            ASSERT_EQ(patches.StoreEntry(0, 0, n, kAllPlanes, 0, false), kOk);
    const uint32_t current = uint32_t(Get(302, 1, 1));
    ASSERT_EQ(patches.SetProtect(current, true, kAllPlanes), kOk);
    Set(15, 0, 1, linked);
    Set(15, 0, 0, 0);
    Set(302, 1, 13, 1);
    Set(132, 3, 0, 0x41414141);
    model.StoreCurrentSceneMemory(2);
    EXPECT_EQ(Get(15, 0, 1), linked);
    EXPECT_EQ(Get(15, 0, 0), 0);
}

// A head-amp entry recalled over units whose kind now differs reports each
// such unit, all sixteen of them.
TEST_F(RulesTest, AHeadAmpRecallNamesEveryUnitWhoseKindChanged)
{
    std::vector<uint32_t> bits;
    CLibraryBase& headAmps = *m.Library(11);
    const uint32_t entry = headAmps.GetLastPresetEntry() + 1;
    Raw(167, 15, 0, 2);
    Raw(167, 3, 0, 1);
    ASSERT_EQ(headAmps.StoreEntry(0, 0, entry, kAllPlanes, 0, false), kOk);
    EXPECT_EQ(Get(144, 15, 0), 2);
    Raw(167, 15, 0, 0);
    Raw(167, 3, 0, 0);
    m.Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
        if (ev.event == 43)
            bits.push_back(ev.words[2]);
    });
    m.SetCallbacksOn(true);
    ASSERT_EQ(headAmps.RecallEntry(0, 0, entry, kAllPlanes, false), kOk);
    ASSERT_EQ(bits.size(), 1u);
    EXPECT_EQ(bits[0], (1u << 15) | (1u << 3));
    EXPECT_EQ(Get(144, 15, 0), 0);
}

} // namespace
} // namespace kx3b
