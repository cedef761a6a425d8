// The overlay beside a plug-in editor: set-up, which controls a side of an
// editor may select, knob pages and slot entries, and the control groups.
#include <gtest/gtest.h>

#include "editors/OverlayWindow.h"

using namespace KestrelHost;

namespace {

constexpr int32_t overlayCode(uint32_t v) { return int32_t(v); }
constexpr Kestrel::Word kWindow = 0x1234;
constexpr uint8_t kAll = CKestrelLayeredWindowImpl::kDrawAll;

CKestrelLayeredWindowImpl overlayFor(const char* name, int32_t mode)
{
    CKestrelLayeredWindowImpl o;
    EXPECT_EQ(o.setUp(name, mode, kWindow, 0x202020, 640, 400, 640, 400, 0, 0, 0, 0), 0);
    return o;
}

struct Selection {
    int32_t control, page, slot;
    bool operator==(const Selection&) const = default;
};

Selection selection(const CKestrelLayeredWindowImpl& o)
{
    Selection s{};
    EXPECT_EQ(o.getSelection(&s.control, &s.page, &s.slot), 0);
    return s;
}

} // namespace

TEST(OverlayWindow, SetUpNeedsANameAWindowAndASize)
{
    CKestrelLayeredWindowImpl o;
    EXPECT_EQ(o.slotEntry(0), 0);
    EXPECT_EQ(o.setUp(nullptr, 1, kWindow, 0, 640, 400, 640, 400, 0, 0, 0, 0), overlayCode(0x80000001));
    EXPECT_EQ(o.setUp("Sextant2610 Dual", 1, 0, 0, 640, 400, 640, 400, 0, 0, 0, 0), overlayCode(0x80000001));
    ASSERT_EQ(o.setUp("Sextant2610 Dual", 1, kWindow, 0, 640, 400, 640, 400, 0, 0, 0, 0), 0);
    EXPECT_TRUE(o.isDirty());
    EXPECT_EQ(o.slotEntry(0), -1);
    // A refused set-up keeps the one before.
    EXPECT_EQ(o.setUp("ACR7QS", 2, kWindow, 0, 0, 400, 640, 400, 0, 0, 0, 0), overlayCode(0x80000002));
    EXPECT_EQ(o.editorMode(), 1);
    EXPECT_EQ(o.selectControl(0, 18, kAll), 0);
    EXPECT_EQ(selection(o).control, 18);
}

// "Sextant2610 Dual": 38 controls, 19 a side; its pages 2 and 3 hold side
// R's controls (page 2: 20, 21, 22, 24, 26, 25, -1, -1).
TEST(OverlayWindow, ASideSelectsOnlyTheControlsOfItsHalf)
{
    const struct {
        const char* name;
        int32_t mode, side, control;
        Selection expected;
    } cases[] = {
        {"Sextant2610 Dual", 2, 1, 2, {21, 2, 1}},   // side R's control 2 is control 21
        {"Sextant2610 Dual", 2, 0, 2, {-1, -1, -1}}, // mode 2 shows side R only
        {"Sextant2610 Dual", 1, 0, 18, {18, -1, -1}}, // on no page
        {"Sextant2610 Dual", 1, 0, 1, {1, 0, 0}},
        {"Sextant2610 Dual", 1, 0, 19, {-1, -1, -1}}, // past the first half
        {"Sextant2610 Dual", 1, 1, 1, {-1, -1, -1}},  // mode 1 shows side L only
        {"Sextant2610 Dual", 0, 0, 37, {37, -1, -1}},
        {"Sextant2610 Dual", 0, 0, 38, {-1, -1, -1}},
        {"Sextant2610 Dual", 0, 0, 35, {35, 3, 7}},
        {"V9R", 0, 0, 12, {-1, -1, -1}}, // its controls have no frames
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.name) + " mode " + std::to_string(t.mode) + " side " + std::to_string(t.side) +
                     " control " + std::to_string(t.control));
        CKestrelLayeredWindowImpl o = overlayFor(t.name, t.mode);
        EXPECT_EQ(o.selectControl(t.side, t.control, 3), 0);
        EXPECT_EQ(selection(o), t.expected);
        EXPECT_EQ(o.drawFlags(), 3);
    }
    // Control 37 lies on no page: the page and slot stay where they were.
    CKestrelLayeredWindowImpl o = overlayFor("Sextant2610 Dual", 0);
    ASSERT_EQ(o.selectControl(0, 35, kAll), 0);
    ASSERT_EQ(o.selectControl(0, 37, kAll), 0);
    EXPECT_EQ(selection(o), (Selection{37, 3, 7}));
    // An editor mode above 2 changes nothing.
    CKestrelLayeredWindowImpl whole = overlayFor("Sextant2610 Dual", 3);
    EXPECT_EQ(whole.selectControl(0, 1, 0), 0);
    EXPECT_EQ(selection(whole), (Selection{-1, -1, -1}));
    EXPECT_EQ(whole.drawFlags(), kAll);
}

TEST(OverlayWindow, PagesSlotsAndTheirEntries)
{
    CKestrelLayeredWindowImpl o = overlayFor("Sextant2610 Dual", 0);
    EXPECT_EQ(o.selectSlot(0, 1, 2, kAll), 0);
    EXPECT_EQ(selection(o), (Selection{10, 1, 2}));
    EXPECT_EQ(o.selectSlot(0, 9, 2, kAll), overlayCode((0x80000005u << 4) | 0x80000001u));
    EXPECT_EQ(o.selectSlot(0, 0, -1, kAll), 0);
    EXPECT_EQ(selection(o), (Selection{-1, 0, -1}));

    // Assigning a control moves to its page and fills the slot it lies in.
    EXPECT_EQ(o.assignControl(0, 13, 1, kAll), 0);
    EXPECT_EQ(selection(o).page, 1);
    int32_t control = 0;
    uint8_t assigned = 9;
    EXPECT_EQ(o.getSlotEntry(1, 3, &control, &assigned), 0);
    EXPECT_EQ(control, 13);
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(o.assignControl(0, 13, 0, kAll), 0);
    EXPECT_EQ(o.slotEntry(3), -1);

    EXPECT_EQ(o.assignSlot(0, 0, 2, 1, kAll), overlayCode(0x80000001)); // not the current page
    EXPECT_EQ(o.assignSlot(0, 1, 5, 1, kAll), 0);
    EXPECT_EQ(o.slotEntry(5), 14);
    EXPECT_EQ(o.assignSlot(0, 1, 9, 1, kAll), overlayCode((0x80000005u << 4) | 0x80000002u));
    EXPECT_EQ(o.getSlotEntry(0, 5, &control, &assigned), overlayCode(0x80000001));
    EXPECT_EQ(o.getSlotEntry(1, 8, &control, &assigned), overlayCode(0x80000002));
    EXPECT_EQ(o.getSlotEntry(1, -1, &control, &assigned), overlayCode(0x80000002));
    EXPECT_EQ(o.getSlotEntry(1, 5, nullptr, &assigned), overlayCode(0x80000003));
    EXPECT_EQ(o.getSelection(nullptr, &control, &control), overlayCode(0x80000001));

    // A new filter key lets go of the selection and every entry, not the page.
    ASSERT_EQ(o.selectSlot(0, 1, 0, kAll), 0);
    EXPECT_EQ(o.setFilterKey(1001, 0), 0);
    EXPECT_EQ(o.filterKey(), 1001);
    EXPECT_EQ(selection(o), (Selection{-1, 1, -1}));
    EXPECT_EQ(o.slotEntry(5), -1);
    EXPECT_EQ(o.drawFlags(), 0);
}

TEST(OverlayWindow, ControlGroupsByTheirSecondKey)
{
    int32_t first = 5;
    CKestrelLayeredWindowImpl acr = overlayFor("ACR7QS", 0);
    EXPECT_EQ(acr.findFirstKey(0, 1001, &first), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(acr.findFirstKey(1, 1001, &first), overlayCode(0x80000004));
    EXPECT_EQ(first, -1);
    EXPECT_LT(acr.findFirstKey(0, 77, &first), 0);
    EXPECT_EQ(overlayFor("ACR7QS", 3).findFirstKey(0, 1001, &first), overlayCode(0x80000002));
    EXPECT_EQ(overlayFor("ACR7QS", 4).findFirstKey(0, 1001, &first), overlayCode(0x80000003));
    EXPECT_EQ(acr.findFirstKey(0, 1001, nullptr), overlayCode(0x80000001));
    EXPECT_EQ(acr.redraw(), 0);
}
