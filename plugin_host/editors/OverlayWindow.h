// The overlay beside a plug-in editor: numbered labels at the controls of
// the current knob page of eight encoder slots and frames around the
// selected control and the controls assigned to the slots, placed by the
// plug-in's layout row. The editor host keeps one per opened editor and
// passes its operations on.
//
// The picture is painted into an off-screen image of the bitmap size and
// stretched onto an image of the window size, which is what the window
// shows. Labels need the fonts of a running GUI application: without one
// there is nothing to paint with, so a redraw does nothing, succeeds and
// leaves the picture due (as a window without a device context would).
#pragma once

#include <cstdint>
#include <string>

#include <QImage>
#include <QRect>
#include <QString>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

// What the overlay paints with, one call per shape. Colours are the
// console's (0x00BBGGRR). A negative answer fails the step it belongs to.
class OverlayCanvas {
public:
    virtual ~OverlayCanvas() = default;
    // A solid fill of the rectangle.
    virtual int32_t fill(const QRect& rect, uint32_t colour) = 0;
    // A rounded frame (corners 16 x 16, a pen 3 wide), the inside untouched.
    virtual int32_t frame(const QRect& rect, uint32_t colour) = 0;
    // A white box framed in black with the text centred in black (bold
    // Arial 12), the text's rectangle moved 2 down.
    virtual int32_t label(const QRect& rect, const QString& text) = 0;
};

class CKestrelLayeredWindowImpl {
public:
    static constexpr int32_t kSlots = 8;
    // Bit 0 labels, bit 1 the selected control's frame, bit 2 the assigned controls' frames.
    static constexpr uint8_t kDrawAll = 7;

    // The frame colours of a control: the layout table gives none of its
    // own, so every control frames in these two.
    static constexpr uint32_t kSelectedFrame = 0x000080FF;
    static constexpr uint32_t kAssignedFrame = 0x00FF8000;

    // #4. A null name or window 0x80000001, a window width or height of 0
    // 0x80000002, either with the former set-up kept. The selection and the
    // slot entries are cleared; the filter key and the page stay; the
    // picture is made again at the next redraw, in the new sizes.
    int32_t setUp(const char* pluginName, int32_t editorMode, Kestrel::Word window, uint32_t background,
                  int32_t windowWidth, int32_t windowHeight, int32_t bitmapWidth, int32_t bitmapHeight,
                  int32_t verticalOffset, int32_t horizontalOffset, Kestrel::Word further1, Kestrel::Word further2);

    // #5 to #8. An editor mode above 2 answers 0 and changes nothing; a
    // side the mode does not show counts as no control (or no slot).
    int32_t selectControl(int32_t side, int32_t control, uint8_t drawFlags);
    int32_t selectSlot(int32_t side, int32_t page, int32_t slot, uint8_t drawFlags);
    int32_t assignControl(int32_t side, int32_t control, uint32_t assign, uint8_t drawFlags);
    int32_t assignSlot(int32_t side, int32_t page, int32_t slot, uint32_t assign, uint8_t drawFlags);
    // #9: a new filter key clears the slot, the selection and the entries.
    int32_t setFilterKey(int32_t key, uint8_t drawFlags);
    // #10.
    int32_t setDrawFlags(uint8_t drawFlags);
    // #11.
    int32_t getSelection(int32_t* control, int32_t* page, int32_t* slot) const;
    // #12: the entry of a slot of the current page.
    int32_t getSlotEntry(int32_t page, int32_t slot, int32_t* control, uint8_t* assigned) const;
    // #13: the first key of the control group with the given second key.
    int32_t findFirstKey(int32_t side, int32_t secondKey, int32_t* firstKey) const;
    // #14, #15, and the end of every change: paints the picture when it is
    // due and stretches it onto the window's image. A bitmap size of 0
    // (0x80000001 << 4) | 0x80000001; a failed paint (r << 4) | 0x80000002,
    // the picture staying due.
    int32_t redraw();
    // The picture in its order: the background, the selected control's
    // frame (flag bit 1), the assigned controls' frames (bit 2), the labels
    // of the current page (bit 0). A failed frame (r << 4) | 0x80000004; a
    // failed label (r << 4) | 0x80000003.
    int32_t paint(OverlayCanvas& canvas) const;
    // The painted bitmap and the window's stretched copy (null before the
    // first redraw that painted).
    const QImage& bitmap() const { return bitmap_; }
    const QImage& window() const { return shown_; }

    int32_t editorMode() const { return mode_; }
    uint8_t drawFlags() const { return drawFlags_; }
    bool isDirty() const { return dirty_; }
    int32_t filterKey() const { return filterKey_; }
    int32_t slotEntry(int32_t slot) const { return slot >= 0 && slot < kSlots ? entries_[slot] : -1; }

private:
    bool sideShown(int32_t side) const { return mode_ <= 1 ? side == 0 : side == 1; }
    // The control number a side's control stands for, or -1 when the
    // plug-in's layout has no frame for it within the editor's half.
    int32_t validControl(int32_t side, int32_t control) const;
    // The first knob page (and its slot) that holds a control.
    bool pageOf(int32_t control, int32_t* page, int32_t* slot) const;
    // What every change ends with.
    int32_t changed(uint8_t drawFlags);
    // A frame around a control, unless the filter's control group leaves it
    // out or the layout has no frame record for it.
    int32_t paintFrame(OverlayCanvas& canvas, int32_t control, uint32_t colour) const;
    int32_t paintLabels(OverlayCanvas& canvas) const;
    // Whether the control group of the filter key, when there is one, lists the control.
    bool passesFilter(int32_t control) const;

    std::string name_;
    int32_t mode_ = 0;
    Kestrel::Word window_ = 0;
    uint32_t background_ = 0;
    int32_t bitmapWidth_ = 0;
    int32_t bitmapHeight_ = 0;
    int32_t windowWidth_ = 0;
    int32_t windowHeight_ = 0;
    int32_t horizontalOffset_ = 0;
    int32_t verticalOffset_ = 0;
    // Given at set-up and kept; the picture does not use them.
    Kestrel::Word further_[2] = {0, 0};
    QImage bitmap_;
    QImage shown_;
    bool dirty_ = false;
    int32_t filterKey_ = -1;
    int32_t page_ = -1;
    int32_t slot_ = -1;
    int32_t selected_ = -1;
    int32_t entries_[kSlots] = {};
    uint8_t drawFlags_ = kDrawAll;
};

} // namespace KestrelHost
