// Global paste of captured settings into stored scenes.
#include "memory_fixture.h"

namespace kx3b::test {
namespace {

TEST_F(MemoryTest, GlobalPasteWritesTheCapturedSelectedValues)
{
    CGlobalPaste& paste = M().GlobalPaste();
    EXPECT_EQ(paste.Paste(0, 5, kAllPlanes), kNotAvailable);
    E(39).SetValueCore(2, 0, 300, kAllPlanes, CElement::kAutomatic);
    E(48).SetValueCore(2, 3, 9, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(L(0).StoreEntry(0, 0, 5, kAllPlanes, 0, false), kOk);  // holds 300 and 9
    E(39).SetValueCore(2, 0, 600, kAllPlanes, CElement::kAutomatic);
    E(48).SetValueCore(2, 3, 11, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(paste.Prepare(), kOk);
    E(39).SetValueCore(2, 0, 700, kAllPlanes, CElement::kAutomatic);  // after the capture
    E(154).SetValueCore(2, 0, 1, kAllPlanes, CElement::kAutomatic);   // input 2 selected
    E(152).SetValueCore(0, 0, 0, kAllPlanes, CElement::kAutomatic);   // not everything (the reset selects it)...
    E(152).SetValueCore(6, 0, 1, kAllPlanes, CElement::kAutomatic);   // ...faders, and not the EQ

    EXPECT_EQ(paste.Paste(0, 0, kAllPlanes), kReadOnly);
    EXPECT_EQ(paste.Paste(3, 5, kAllPlanes), kOutOfRange);
    EXPECT_EQ(paste.Paste(0, 6, kAllPlanes), kNotAvailable);  // no data
    ASSERT_EQ(paste.Paste(0, 5, kAllPlanes), kOk);
    int32_t v = 0;
    ASSERT_EQ(L(0).GetValueFromEntry(5, 39, 0, 2, &v), kOk);
    EXPECT_EQ(v, 600);
    ASSERT_EQ(L(0).GetValueFromEntry(5, 48, 3, 2, &v), kOk);
    EXPECT_EQ(v, 9);
    uint8_t* stored = nullptr;
    ASSERT_EQ(L(0).GetEntryPointer(5, &stored), kOk);
    EXPECT_TRUE(vega::IsRecordChecksumValid(stored, L(0).GetEntrySize()));
    EXPECT_EQ(E(39).GetValue(2, 0, CElement::kAutomatic), 700);  // the current memory is untouched

    L(0).SetProtect(5, true, kAllPlanes);
    E(146).SetValueCore(14, 0, 1, kAllPlanes, CElement::kAutomatic);
    EXPECT_EQ(paste.Paste(0, 5, kAllPlanes), kProtected);
}

TEST_F(MemoryTest, GlobalPasteComparesTheLivePanModeOfASingleInputOfAPair)
{
    struct {
        int32_t scene, live;
        int32_t pan, partnerPan;
    } const cases[] = {
        {3, 0, 10, 0},   // only the scene is in mode 3: the pan is kept
        {0, 3, 10, 0},   // only the live one
        {0, 1, 20, 0},   // neither: pasted
        {3, 3, 20, 20},  // both: pasted, and the partner follows
    };
    CGlobalPaste& paste = M().GlobalPaste();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene * 10 + c.live);
        E(38).SetValueCore(2, 0, c.scene, kAllPlanes, CElement::kAutomatic);
        E(38).SetValueCore(2, 1, 10, kAllPlanes, CElement::kAutomatic);
        E(38).SetValueCore(3, 1, 0, kAllPlanes, CElement::kAutomatic);
        ASSERT_EQ(L(0).StoreEntry(0, 0, 5, kAllPlanes, 0, false), kOk);
        E(38).SetValueCore(2, 0, c.live, kAllPlanes, CElement::kAutomatic);
        E(38).SetValueCore(2, 1, 20, kAllPlanes, CElement::kAutomatic);
        ASSERT_EQ(paste.Prepare(), kOk);
        E(154).SetValueCore(2, 0, 1, kAllPlanes, CElement::kAutomatic);
        E(154).SetValueCore(3, 0, 0, kAllPlanes, CElement::kAutomatic);
        ASSERT_EQ(paste.Paste(0, 5, kAllPlanes), kOk);
        int32_t v = 0;
        ASSERT_EQ(L(0).GetValueFromEntry(5, 38, 1, 2, &v), kOk);
        EXPECT_EQ(v, c.pan);
        ASSERT_EQ(L(0).GetValueFromEntry(5, 38, 1, 3, &v), kOk);
        EXPECT_EQ(v, c.partnerPan);
    }
}

// The preset scene is the last one a paste refuses; the scenes above it up
// to the last one take it.
TEST_F(MemoryTest, GlobalPasteAtTheEdgesOfTheSceneLibrary)
{
    CGlobalPaste& paste = M().GlobalPaste();
    const uint32_t last = L(0).GetLastEntry();
    ASSERT_EQ(L(0).GetLastPresetEntry(), 0u);
    for (uint32_t n : {1u, last})
        ASSERT_EQ(L(0).StoreEntry(0, 0, n, kAllPlanes, 0, false), kOk);
    E(39).SetValueCore(2, 0, 600, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(paste.Prepare(), kOk);
    E(154).SetValueCore(2, 0, 1, kAllPlanes, CElement::kAutomatic);
    E(152).SetValueCore(0, 0, 0, kAllPlanes, CElement::kAutomatic);
    E(152).SetValueCore(6, 0, 1, kAllPlanes, CElement::kAutomatic);
    struct Case {
        uint32_t scene;
        Status status;
        int32_t fader;  // input 2's fader in the scene afterwards
    };
    const Case cases[] = {{0, kReadOnly, -1}, {1, kOk, 600}, {last, kOk, 600}, {last + 1, kOutOfRange, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        std::vector<uint8_t> before(L(0).GetEntrySize());
        uint8_t* stored = nullptr;
        if (c.scene <= last) {
            ASSERT_EQ(L(0).GetEntryPointer(c.scene, &stored), kOk);
            std::memcpy(before.data(), stored, before.size());
        }
        EXPECT_EQ(paste.Paste(0, c.scene, kAllPlanes), c.status);
        if (c.fader >= 0) {
            int32_t v = 0;
            ASSERT_EQ(L(0).GetValueFromEntry(c.scene, 39, 0, 2, &v), kOk);
            EXPECT_EQ(v, c.fader);
        } else if (stored != nullptr) {
            EXPECT_EQ(std::memcmp(before.data(), stored, before.size()), 0);
        }
    }
}

} // namespace
} // namespace kx3b::test
