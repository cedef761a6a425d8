// The overlay beside a plug-in editor: set-up, which controls a side of an
// editor may select, knob pages and slot entries, the control groups, and
// what the picture is painted of, in which order and where.
#include <gtest/gtest.h>

#include <vector>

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
    // So is a negative side or one above 16384, of the window or the bitmap.
    const struct {
        int32_t windowWidth, windowHeight, bitmapWidth, bitmapHeight;
    } refused[] = {
        {-640, 400, 640, 400}, {640, -1, 640, 400}, {640, 400, -1, 400}, {640, 400, 640, -400},
        {16385, 400, 640, 400}, {640, 16385, 640, 400}, {640, 400, 16385, 400}, {640, 400, 640, 60000},
    };
    for (const auto& r : refused)
        EXPECT_EQ(o.setUp("ACR7QS", 2, kWindow, 0, r.windowWidth, r.windowHeight, r.bitmapWidth, r.bitmapHeight, 0, 0,
                          0, 0),
                  overlayCode(0x80000002))
            << r.windowWidth << "x" << r.windowHeight << " " << r.bitmapWidth << "x" << r.bitmapHeight;
    EXPECT_EQ(o.editorMode(), 1);
    EXPECT_EQ(o.selectControl(0, 18, kAll), 0);
    EXPECT_EQ(selection(o).control, 18);
    // The largest side is taken.
    EXPECT_EQ(o.setUp("ACR7QS", 2, kWindow, 0, 16384, 16384, 16384, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(o.editorMode(), 2);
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
}

namespace {

// The shapes the overlay asks for, in order; a shape kind can be refused.
struct RecordingCanvas : OverlayCanvas {
    struct Shape {
        char kind; // 'f' fill, 'r' frame, 'l' label
        QRect rect;
        uint32_t colour;
        QString text;
        bool operator==(const Shape&) const = default;
    };
    std::vector<Shape> shapes;
    char refuse = 0;
    int32_t fill(const QRect& rect, uint32_t colour) override { return add({'f', rect, colour, {}}); }
    int32_t frame(const QRect& rect, uint32_t colour) override { return add({'r', rect, colour, {}}); }
    int32_t label(const QRect& rect, const QString& text) override { return add({'l', rect, 0, text}); }
    int32_t add(const Shape& s)
    {
        shapes.push_back(s);
        return s.kind == refuse ? overlayCode(0x80000009) : 0;
    }
};

using Shape = RecordingCanvas::Shape;
constexpr uint32_t kBackground = 0x00203040;
constexpr uint32_t kSelected = CKestrelLayeredWindowImpl::kSelectedFrame;
constexpr uint32_t kAssigned = CKestrelLayeredWindowImpl::kAssignedFrame;

// Offsets 5 across and 7 down on a 640 x 400 bitmap.
CKestrelLayeredWindowImpl placedOverlay(const char* name)
{
    CKestrelLayeredWindowImpl o;
    EXPECT_EQ(o.setUp(name, 0, kWindow, kBackground, 320, 200, 640, 400, 7, 5, 0, 0), 0);
    return o;
}

std::vector<Shape> painted(const CKestrelLayeredWindowImpl& o, char refuse = 0, int32_t* answer = nullptr)
{
    RecordingCanvas canvas;
    canvas.refuse = refuse;
    const int32_t r = o.paint(canvas);
    if (answer)
        *answer = r;
    else
        EXPECT_EQ(r, 0);
    return canvas.shapes;
}

} // namespace

// "Sextant2610 Dual" page 0 holds controls 1, 2, 3, 5, 7, 6 in its first six
// slots; its controls sit on a grid of 76 across from x 20 (frames from y
// 40, labels from y 24).
TEST(OverlayWindow, ThePictureIsTheBackgroundThenFramesThenLabels)
{
    CKestrelLayeredWindowImpl o = placedOverlay("Sextant2610 Dual");
    ASSERT_EQ(o.selectSlot(0, 0, 0, kAll), 0);   // control 1
    ASSERT_EQ(o.assignSlot(0, 0, 4, 1, kAll), 0); // control 7
    ASSERT_EQ(o.assignSlot(0, 0, 2, 1, kAll), 0); // control 3
    const Shape fill{'f', QRect(0, 0, 640, 400), kBackground, {}};
    const std::vector<Shape> everything = {
        fill,
        {'r', QRect(5 + 96, 7 + 40, 64, 48), kSelected, {}},
        {'r', QRect(5 + 248, 7 + 40, 64, 48), kAssigned, {}}, // slot 2 before slot 4
        {'r', QRect(5 + 552, 7 + 40, 64, 48), kAssigned, {}},
        {'l', QRect(5 + 96, 7 + 24, 17, 15), 0, "3"},
        {'l', QRect(5 + 172, 7 + 24, 17, 15), 0, "4"},
        {'l', QRect(5 + 248, 7 + 24, 17, 15), 0, "5"},
        {'l', QRect(5 + 400, 7 + 24, 17, 15), 0, "6"},
        {'l', QRect(5 + 552, 7 + 24, 17, 15), 0, "7"},
        {'l', QRect(5 + 476, 7 + 24, 17, 15), 0, "8"},
    };
    EXPECT_EQ(painted(o), everything);
    const struct {
        uint8_t flags;
        std::vector<Shape> expected;
    } byFlags[] = {
        {0, {fill}},
        {1, {fill, everything[4], everything[5], everything[6], everything[7], everything[8], everything[9]}},
        {2, {fill, everything[1]}},
        {4, {fill, everything[2], everything[3]}},
    };
    for (const auto& k : byFlags) {
        ASSERT_EQ(o.setDrawFlags(k.flags), 0);
        EXPECT_EQ(painted(o), k.expected) << int(k.flags);
    }

    // A refused shape ends the picture with the code of its step.
    ASSERT_EQ(o.setDrawFlags(kAll), 0);
    int32_t r = 0;
    EXPECT_EQ(painted(o, 'r', &r).size(), 2u);
    EXPECT_EQ(r, overlayCode((0x80000009u << 4) | 0x80000004u));
    EXPECT_EQ(painted(o, 'l', &r).size(), 5u);
    EXPECT_EQ(r, overlayCode((0x80000009u << 4) | 0x80000003u));
}

// ACR7QS page 0 holds controls 0, 1, 24, 3, 20: all in the group with first
// key 0, none in the group with first key 1.
TEST(OverlayWindow, TheFilterKeysGroupChoosesWhatIsFramedAndLabelled)
{
    CKestrelLayeredWindowImpl o = placedOverlay("ACR7QS");
    ASSERT_EQ(o.selectSlot(0, 0, 1, kAll), 0);
    ASSERT_EQ(o.setFilterKey(1, kAll), 0);
    ASSERT_EQ(o.assignSlot(0, 0, 0, 1, kAll), 0); // control 0
    ASSERT_EQ(o.slotEntry(0), 0);
    EXPECT_EQ(painted(o).size(), 1u);
    ASSERT_EQ(o.setFilterKey(0, kAll), 0);
    ASSERT_EQ(o.assignSlot(0, 0, 0, 1, kAll), 0);
    const std::vector<Shape> shapes = painted(o);
    ASSERT_EQ(shapes.size(), 1u + 1u + 5u);
    EXPECT_EQ(shapes[1].kind, 'r');
    EXPECT_EQ(shapes.back().text, "7");
    // No page chosen: no labels.
    CKestrelLayeredWindowImpl none = placedOverlay("ACR7QS");
    EXPECT_EQ(painted(none).size(), 1u);
}

// Without a GUI application there are no fonts to paint with: nothing is
// painted and the picture stays due.
TEST(OverlayWindow, WithoutAGuiApplicationNothingIsPainted)
{
    CKestrelLayeredWindowImpl o = placedOverlay("ACR7QS");
    EXPECT_EQ(o.redraw(), 0);
    EXPECT_TRUE(o.bitmap().isNull());
    EXPECT_TRUE(o.isDirty());
}
