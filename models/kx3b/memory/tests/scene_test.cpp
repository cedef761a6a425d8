// Scene attributes kept inside stored scenes, partial recalls of DCA and
// mute-master settings from a stored scene, and the record-image forms.
#include "memory_fixture.h"

namespace kx3b::test {
namespace {

using Record = std::vector<uint8_t>;

class SceneTest : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        ASSERT_EQ(L(0).StoreEntry(0, 0, 5, kAllPlanes, 0, false), kOk);
    }
    int32_t V(uint32_t element, uint32_t channel, uint32_t word)
    {
        return E(element).GetValue(channel, word, CElement::kAutomatic);
    }
    void Put(uint32_t element, uint32_t channel, uint32_t word, int32_t v)
    {
        ASSERT_EQ(E(element).WriteRawValue(channel, word, v, CElement::kAutomatic), kOk);
    }
};

TEST_F(SceneTest, AttributesOfAStoredSceneLiveInItsRecord)
{
    uint16_t masks[20], back[20];
    for (uint16_t i = 0; i < 20; ++i)
        masks[i] = uint16_t(0x100 + i);
    bool flag = false;
    ASSERT_EQ(L(0).SetSceneChannelMasks(5, masks, true, kAllPlanes), kOk);
    ASSERT_EQ(L(0).GetSceneChannelMasks(5, back, &flag), kOk);
    EXPECT_TRUE(std::equal(masks, masks + 20, back));
    EXPECT_TRUE(flag);
    // The current memory is not touched, and the stored record still checks.
    EXPECT_EQ(V(20, 3, 0), 258);
    EXPECT_EQ(L(0).GetSceneChannelMasks(CLibraryBase::kCurrentMemory, back, &flag), kOk);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(L(0).HasData(5, true));

    EXPECT_EQ(L(0).SetSceneByteValue(5, 11, 200, kAllPlanes), kOk);
    int32_t a = 0, b = 0;
    EXPECT_EQ(L(0).GetSceneByteValue(5, 11, &a), kOk);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(L(0).SetSceneByteValue(5, 12, 1, kAllPlanes), kOutOfRange);
    EXPECT_EQ(L(0).SetSceneByteValue(5, 0, 256, kAllPlanes), kOutOfRange);

    EXPECT_EQ(L(0).SetScenePairValues(5, 7, 9, kAllPlanes), kOk);
    EXPECT_EQ(L(0).GetScenePairValues(5, &a, &b), kOk);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(L(0).SetScenePairValues(5, 300, 0, kAllPlanes), kOutOfRange);

    bool f0 = false, f1 = true;
    EXPECT_EQ(L(0).SetSceneFlag(5, true, kAllPlanes), kOk);
    EXPECT_EQ(L(0).GetSceneFlags(5, &f0, &f1), kOk);
    EXPECT_TRUE(f0);
    EXPECT_FALSE(f1);
    EXPECT_EQ(L(0).SetSceneValues(5, 4, 1, kAllPlanes), kOk);
    EXPECT_EQ(L(0).GetSceneValues(5, &a, &f0), kOk);
    EXPECT_EQ(a, 4);
    EXPECT_TRUE(f0);
    EXPECT_TRUE(L(0).HasData(5, true));

    // The preset scene refuses writes; scenes without data and other
    // libraries have none of these attributes.
    EXPECT_EQ(L(0).SetSceneFlag(0, true, kAllPlanes), kOutOfRange);
    EXPECT_EQ(L(0).SetSceneChannelMasks(0, masks, true, kAllPlanes), kOutOfRange);
    EXPECT_EQ(L(0).SetSceneFlag(6, true, kAllPlanes), kNotAvailable);
    EXPECT_EQ(L(0).SetSceneFlag(501, true, kAllPlanes), kOutOfRange);
    EXPECT_EQ(L(1).SetSceneFlag(5, true, kAllPlanes), kNotAvailable);
    EXPECT_EQ(L(0).GetSceneFlags(0, &f0, &f1), kOk);
    EXPECT_FALSE(f0);
}

TEST_F(SceneTest, DcaAndMuteMasterComeBackFromAStoredScene)
{
    Put(111, 2, 0, 500);
    Put(109, 2, 0, 1);
    Put(27, 3, 0, 1);
    ASSERT_EQ(L(0).StoreEntry(0, 0, 5, kAllPlanes, 0, false), kOk);
    Put(111, 2, 0, 0);
    Put(109, 2, 0, 0);
    Put(27, 3, 0, 0);
    Put(302, 0, 2, 1);

    EXPECT_EQ(L(0).RecallDcaFromScene(5, 8, kAllPlanes), kOutOfRange);
    Put(257, 2, 0, 1);  // the DCA is recall-safe
    EXPECT_EQ(L(0).RecallDcaFromScene(5, 2, kAllPlanes), kOk);
    EXPECT_EQ(V(111, 2, 0), 0);
    Put(257, 2, 0, 0);
    // The fader lock keeps the DCA switch.
    for (uint32_t p : {4u, 13u, 17u})
        Put(328, 0, p, 1);
    EXPECT_EQ(L(0).RecallDcaFromScene(5, 2, kAllPlanes), kOk);
    EXPECT_EQ(V(111, 2, 0), 500);
    EXPECT_EQ(V(109, 2, 0), 0);
    EXPECT_EQ(V(302, 0, 2), 1);

    EXPECT_EQ(L(0).RecallMuteMasterFromScene(5, 8, kAllPlanes), kOutOfRange);
    Put(258, 0, 0, 1);
    EXPECT_EQ(L(0).RecallMuteMasterFromScene(5, 3, kAllPlanes), kOk);
    EXPECT_EQ(V(27, 3, 0), 0);
    Put(258, 0, 0, 0);
    EXPECT_EQ(L(0).RecallMuteMasterFromScene(5, 3, kAllPlanes), kOk);
    EXPECT_EQ(V(27, 3, 0), 1);
}

TEST_F(SceneTest, RecordImagesCarryTitleProtectAndAttributes)
{
    Record r(L(0).GetEntrySize() + 4);
    ASSERT_EQ(L(0).GetEntryData(0, 5, r.data(), L(0).GetEntrySize()), kOk);
    char title[17];
    EXPECT_EQ(L(0).SetTitleInRecord(r.data(), "Stage Left      "), kOk);
    EXPECT_EQ(L(0).GetTitleInRecord(r.data(), title), kOk);
    EXPECT_STREQ(title, "Stage Left      ");
    EXPECT_EQ(L(0).SetProtectInRecord(r.data(), true), kOk);
    EXPECT_TRUE(L(0).GetProtectInRecord(r.data()));

    uint16_t masks[20] = {1, 2, 3}, back[20];
    bool flag = false;
    EXPECT_EQ(L(0).SetSceneChannelMasksInRecord(r.data(), masks, true, 0), kOk);
    EXPECT_EQ(L(0).GetSceneChannelMasksInRecord(r.data(), back, &flag), kOk);
    EXPECT_EQ(back[2], 3);
    EXPECT_TRUE(flag);
    EXPECT_EQ(V(20, 2, 0), 258);  // the current memory keeps its own
    EXPECT_EQ(L(0).SetSceneValuesInRecord(r.data(), 1000, 0), kOutOfRange);
    EXPECT_EQ(L(0).GetTitleInRecord(r.data(), title), kOk);  // checksum kept up to date

    // Links, comment, time stamp and the further scene values go into the
    // image, where a stored entry made of it holds them.
    EXPECT_EQ(L(0).SetInputPatchLinkInRecord(r.data(), 7, true), kOk);
    EXPECT_EQ(L(0).SetOutputPatchLinkInRecord(r.data(), 100, false), kOk);
    EXPECT_EQ(L(0).SetHeadAmpLinkInRecord(r.data(), 200, true), kOk);
    EXPECT_EQ(L(0).SetInputPatchLinkInRecord(r.data(), 101, true), kOutOfRange) << "past the input patch library";
    EXPECT_EQ(L(0).SetCommentInRecord(r.data(), "Band on", 7), kOk);
    EXPECT_EQ(L(0).SetCommentInRecord(r.data(), "0123456789012345678901234567890123", 33), kOutOfRange);
    const uint8_t when[6] = {26, 3, 14, 20, 15, 9};
    EXPECT_EQ(L(0).SetDateTimeInRecord(r.data(), when), kOk);
    EXPECT_EQ(L(0).SetSceneByteValueInRecord(r.data(), 11, 200), kOk);
    EXPECT_EQ(L(0).SetSceneByteValueInRecord(r.data(), 12, 1), kOutOfRange);
    EXPECT_EQ(L(0).SetScenePairValuesInRecord(r.data(), 7, 9), kOk);
    EXPECT_EQ(L(0).SetScenePairValuesInRecord(r.data(), 300, 0), kOutOfRange);
    EXPECT_EQ(L(0).SetSceneFlagInRecord(r.data(), true), kOk);

    uint32_t entry = 0;
    bool on = false;
    EXPECT_EQ(L(0).GetOutputPatchLinkInRecord(r.data(), &entry, &on), kOk);
    EXPECT_EQ(entry, 100u);
    EXPECT_FALSE(on);
    char comment[33];
    EXPECT_EQ(L(0).GetCommentInRecord(r.data(), comment), kOk);
    EXPECT_STREQ(comment, "Band on                         ");
    uint8_t stamp[6];
    EXPECT_EQ(L(0).GetDateTimeInRecord(r.data(), stamp), kOk);
    EXPECT_TRUE(std::equal(when, when + 6, stamp));
    int32_t a = 0, b = 0;
    EXPECT_EQ(L(0).GetSceneByteValueInRecord(r.data(), 11, &a), kOk);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(L(0).GetScenePairValuesInRecord(r.data(), &a, &b), kOk);
    EXPECT_EQ(b, 9);
    bool f0 = false;
    EXPECT_EQ(L(0).GetSceneFlagInRecord(r.data(), &f0), kOk);
    EXPECT_TRUE(f0);
    EXPECT_EQ(V(15, 0, 1), 0) << "the current memory keeps its own links";
    EXPECT_EQ(V(2, 0, 0), 0);

    ASSERT_EQ(L(0).SetEntryData(6, r.data(), L(0).GetEntrySize(), kAllPlanes, false, false), kOk);
    ASSERT_TRUE(L(0).HasData(6, true)) << "every setter kept the checksum";
    for (uint32_t library : {1u, 2u, 11u}) {
        ASSERT_EQ(L(0).GetSceneLink(library, 6, &entry, &on), kOk);
        EXPECT_EQ(entry, library == 1 ? 7u : library == 2 ? 100u : 200u) << library;
        EXPECT_EQ(on, library != 2) << library;
    }
    EXPECT_EQ(L(0).GetComment(6, comment), kOk);
    EXPECT_STREQ(comment, "Band on                         ");
    EXPECT_EQ(L(0).GetDateTime(6, stamp), kOk);
    EXPECT_TRUE(std::equal(when, when + 6, stamp));
    EXPECT_EQ(L(0).GetScenePairValues(6, &a, &b), kOk);
    EXPECT_EQ(a, 7);
    // Libraries other than the scene library keep none of these.
    EXPECT_EQ(L(3).SetCommentInRecord(r.data(), "x", 1), kNotAvailable);
    EXPECT_EQ(L(3).GetDateTimeInRecord(r.data(), stamp), kNotAvailable);

    r[30] ^= 1;
    EXPECT_EQ(L(0).GetTitleInRecord(r.data(), title), kNoData);
    EXPECT_FALSE(L(0).GetProtectInRecord(r.data()));
    EXPECT_EQ(L(0).SetTitleInRecord(r.data() + 2, "misaligned      "), kNotAvailable);
}

TEST_F(SceneTest, CurrentImageCarriesTheSceneNumbersInItsTitle)
{
    Record r(L(0).GetEntrySize());
    struct {
        bool numbers;
        int32_t w0, w1;
        int32_t selected, current, title2;
    } const cases[] = {
        {true, 0x20202020, 0x20202020, 7, 9, 0x20202020},
        {true, 0x496E6974, 0x69616C20, 7, 9, 0x44617461},  // "Initial " -> "Data"
        {false, 0x20202020, 0x20202020, 5, 5, 0x20202020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numbers);
        const int32_t words[4] = {c.w0, c.w1, 0x20202020, 0x20202020};
        for (uint32_t p = 0; p < 4; ++p)
            Put(291, 0, p, words[p]);
        Put(302, 0, 0, 7);
        Put(302, 0, 1, 9);
        ASSERT_EQ(L(0).GetCurrentImage(0, 0, r.data(), uint32_t(r.size()), c.numbers), kOk);
        EXPECT_EQ(V(291, 0, 2), 0x20202020);
        Put(302, 0, 0, 5);
        Put(302, 0, 1, 5);
        ASSERT_EQ(L(0).SetCurrentImage(0, kAllPlanes, r.data(), uint32_t(r.size()), 0), kOk);
        EXPECT_EQ(V(302, 0, 0), c.selected);
        EXPECT_EQ(V(302, 0, 1), c.current);
        EXPECT_EQ(V(291, 0, 2), c.title2);
        EXPECT_EQ(V(291, 0, 3), 0x20202020);
    }
}

TEST_F(SceneTest, FaderFollowUpAfterASceneRecall)
{
    for (int32_t follow : {0, 1}) {
        SCOPED_TRACE(follow);
        Put(265, 0, 0, follow);
        Put(260, 3, 0, 1);
        Put(39, 3, 0, 100);  // differs from the stored scene: the recall marks it
        E(39).ClearAllChanged(kAllPlanes);
        E(260).ClearAllChanged(kAllPlanes);
        E(39).MarkChanged(3, 0, 32);
        ASSERT_EQ(L(0).RecallEntry(0, 0, 5, kAllPlanes, false), kOk);
        EXPECT_EQ(V(39, 3, 0), 0);
        EXPECT_EQ(E(39).IsPlaneBitSet(3, 0, 5), follow == 0);
        EXPECT_EQ(E(260).IsPlaneBitSet(3, 1, 5), follow == 1);
        EXPECT_TRUE(E(39).IsPlaneBitSet(3, 0, 0));
    }
}

TEST(ClearUndo, AClearedEntryComesBackAndItsBufferSavesAndLoads)
{
    // No KX3B library keeps a clear undo; give the input channel library one.
    TestTable t;
    const uint32_t* d = data::kLibraryDescriptors;
    uint32_t at = 1, block3 = 0;
    for (uint32_t n = 0; n < d[0]; ++n) {
        if (n == 3)
            block3 = at + 2;
        at += 2 + 7 * (d[at + 1] & 0xFFFF);
    }
    std::vector<uint32_t> libraries(d, d + at);
    reinterpret_cast<data::RecordDescriptor*>(&libraries[block3])->flags |= 0x20;
    t.table.libraries = libraries.data();
    MemoryStore store(&t.table);
    ASSERT_EQ(store.InitStatus(), 0);
    CLibraryBase& lib = *store.Memory().Library(3);
    EXPECT_EQ(lib.UndoClear(kAllPlanes), kNotAvailable);
    ASSERT_EQ(lib.StoreEntry(0, 0, 7, kAllPlanes, 0, false), kOk);
    Record stored(lib.GetEntrySize());
    ASSERT_EQ(lib.GetEntryDataAsStored(7, stored.data(), uint32_t(stored.size())), kOk);
    ASSERT_EQ(lib.ClearEntry(7, kAllPlanes), kOk);
    EXPECT_FALSE(lib.HasData(7, false));
    EXPECT_EQ(lib.GetUndoAvailable() & 4, 4u);

    Record saved(lib.GetEntrySize());
    EXPECT_EQ(lib.GetUndoBuffer(4, saved.data(), uint32_t(saved.size())), kOk);
    EXPECT_EQ(saved, stored);
    EXPECT_EQ(lib.SetUndoBuffer(4, saved.data(), uint32_t(saved.size()) - 1), kBufferTooSmall);
    EXPECT_EQ(lib.SetUndoBuffer(4, saved.data(), uint32_t(saved.size())), kOk);

    EXPECT_EQ(lib.UndoClear(kAllPlanes), kOk);
    EXPECT_TRUE(lib.HasData(7, false));
    EXPECT_TRUE(lib.HasData(7, true));
    Record back(lib.GetEntrySize());
    ASSERT_EQ(lib.GetEntryDataAsStored(7, back.data(), uint32_t(back.size())), kOk);
    EXPECT_EQ(back, stored);
    // Libraries without the kind have no buffer for it.
    EXPECT_EQ(store.Memory().Library(0)->GetUndoBuffer(4, saved.data(), uint32_t(saved.size())), kNotAvailable);
}

} // namespace
} // namespace kx3b::test
