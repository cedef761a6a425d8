// The overlay beside a plug-in editor: numbered labels at the controls of
// the current knob page of eight encoder slots and frames around the
// selected control and the controls assigned to the slots, placed by the
// plug-in's layout row. The editor host keeps one per opened editor and
// passes its operations on.
//
// This program has no window system: the window is a handle the caller
// passes, and a redraw finds no device context to paint into, so it does
// nothing and succeeds. What is selected and assigned is kept all the same.
#pragma once

#include <cstdint>
#include <string>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

class CKestrelLayeredWindowImpl {
public:
    static constexpr int32_t kSlots = 8;
    // Bit 0 labels, bit 1 the selected control's frame, bit 2 the assigned controls' frames.
    static constexpr uint8_t kDrawAll = 7;

    // #4. A null name or window 0x80000001, a window width or height of 0
    // 0x80000002, either with the former set-up kept. The selection and the
    // slot entries are cleared; the filter key and the page stay. Colour,
    // sizes and offsets only place the picture, which is never painted here.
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
    // #14, #15.
    int32_t redraw();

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

    std::string name_;
    int32_t mode_ = 0;
    Kestrel::Word window_ = 0;
    bool dirty_ = false;
    int32_t filterKey_ = -1;
    int32_t page_ = -1;
    int32_t slot_ = -1;
    int32_t selected_ = -1;
    int32_t entries_[kSlots] = {};
    uint8_t drawFlags_ = kDrawAll;
};

} // namespace KestrelHost
