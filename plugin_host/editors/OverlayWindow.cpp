#include "OverlayWindow.h"

#include <algorithm>
#include <vector>

#include "rules/LayoutTable.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
} // namespace

int32_t CKestrelLayeredWindowImpl::setUp(const char* pluginName, int32_t editorMode, Kestrel::Word window,
                                         uint32_t, int32_t windowWidth, int32_t windowHeight, int32_t, int32_t,
                                         int32_t, int32_t, Kestrel::Word, Kestrel::Word)
{
    if (!pluginName || !window)
        return code(0x80000001);
    if (windowWidth == 0 || windowHeight == 0)
        return code(0x80000002);
    name_ = pluginName;
    mode_ = editorMode;
    window_ = window;
    selected_ = -1;
    slot_ = -1;
    std::fill(std::begin(entries_), std::end(entries_), -1);
    dirty_ = true;
    return 0;
}

int32_t CKestrelLayeredWindowImpl::validControl(int32_t side, int32_t control) const
{
    if (!sideShown(side))
        return -1;
    const LayoutControl* frames = nullptr;
    size_t count = 0;
    getLayoutLabelPositions(name_.c_str(), &frames, &count);
    const int64_t n = int64_t(count);
    const int64_t number = int64_t(control) + (side == 1 ? n / 2 : 0);
    int64_t first = 0, last = n - 1;
    if (mode_ == 1)
        last = n / 2 - 1;
    else if (mode_ == 2)
        first = n / 2;
    if (number < first || number > last)
        return -1;
    const LayoutControl& frame = frames[number];
    return frame.width > 0 && frame.height > 0 ? int32_t(number) : -1;
}

bool CKestrelLayeredWindowImpl::pageOf(int32_t control, int32_t* page, int32_t* slot) const
{
    // An empty knob holds -1: no control stands for it.
    if (control < 0)
        return false;
    std::vector<const LayoutPage*> pages;
    getLayoutKnobPages(name_.c_str(), &pages);
    for (size_t p = 0; p < pages.size(); ++p)
        for (int32_t k = 0; k < kSlots; ++k)
            if (pages[p]->knobs[k] == control) {
                *page = int32_t(p);
                *slot = k;
                return true;
            }
    return false;
}

int32_t CKestrelLayeredWindowImpl::changed(uint8_t drawFlags)
{
    drawFlags_ = drawFlags;
    dirty_ = true;
    const int32_t r = redraw();
    return r < 0 ? compose(r, 0x80000003) : 0;
}

int32_t CKestrelLayeredWindowImpl::selectControl(int32_t side, int32_t control, uint8_t drawFlags)
{
    if (mode_ > 2)
        return 0;
    selected_ = validControl(side, control);
    int32_t page = 0, slot = 0;
    if (pageOf(selected_, &page, &slot)) {
        page_ = page;
        slot_ = slot;
    }
    return changed(drawFlags);
}

int32_t CKestrelLayeredWindowImpl::selectSlot(int32_t side, int32_t page, int32_t slot, uint8_t drawFlags)
{
    if (mode_ > 2)
        return 0;
    if (sideShown(side) && slot != -1) {
        int32_t control = -1;
        const int32_t r = getLayoutKnobParameter(name_.c_str(), page, slot, &control);
        if (r < 0)
            return compose(r, 0x80000001);
        selected_ = control;
        slot_ = slot;
    } else {
        slot_ = -1;
        selected_ = -1;
    }
    page_ = page;
    return changed(drawFlags);
}

int32_t CKestrelLayeredWindowImpl::assignControl(int32_t side, int32_t control, uint32_t assign, uint8_t drawFlags)
{
    if (mode_ > 2)
        return 0;
    const int32_t number = validControl(side, control);
    int32_t page = 0, slot = 0;
    if (pageOf(number, &page, &slot)) {
        page_ = page;
        entries_[slot] = (assign & 1u) ? number : -1;
    }
    return changed(drawFlags);
}

int32_t CKestrelLayeredWindowImpl::assignSlot(int32_t side, int32_t page, int32_t slot, uint32_t assign,
                                              uint8_t drawFlags)
{
    if (mode_ > 2)
        return 0;
    if (page != page_)
        return code(0x80000001);
    if (sideShown(side) && slot != -1) {
        int32_t control = -1;
        const int32_t r = getLayoutKnobParameter(name_.c_str(), page, slot, &control);
        if (r < 0)
            return compose(r, 0x80000002);
        if (slot >= 0 && slot < kSlots)
            entries_[slot] = (assign & 1u) && control != -1 ? control : -1;
    }
    return changed(drawFlags);
}

int32_t CKestrelLayeredWindowImpl::setFilterKey(int32_t key, uint8_t drawFlags)
{
    filterKey_ = key;
    slot_ = -1;
    selected_ = -1;
    std::fill(std::begin(entries_), std::end(entries_), -1);
    return changed(drawFlags);
}

int32_t CKestrelLayeredWindowImpl::setDrawFlags(uint8_t drawFlags) { return changed(drawFlags); }

int32_t CKestrelLayeredWindowImpl::getSelection(int32_t* control, int32_t* page, int32_t* slot) const
{
    if (!control || !page || !slot)
        return code(0x80000001);
    *control = selected_;
    *page = page_;
    *slot = slot_;
    return 0;
}

int32_t CKestrelLayeredWindowImpl::getSlotEntry(int32_t page, int32_t slot, int32_t* control, uint8_t* assigned) const
{
    if (page != page_)
        return code(0x80000001);
    // Compared unsigned: a negative slot lies past the entries too.
    if (uint32_t(slot) >= uint32_t(kSlots))
        return code(0x80000002);
    if (!control || !assigned)
        return code(0x80000003);
    *control = entries_[slot];
    *assigned = entries_[slot] != -1 ? 1 : 0;
    return 0;
}

int32_t CKestrelLayeredWindowImpl::findFirstKey(int32_t side, int32_t secondKey, int32_t* firstKey) const
{
    if (!firstKey)
        return code(0x80000001);
    *firstKey = -1;
    if (mode_ > 3)
        return code(0x80000003);
    if (mode_ == 3)
        return code(0x80000002);
    if (!sideShown(side))
        return code(0x80000004);
    const LayoutParameterSet* set = nullptr;
    const int32_t r = findLayoutParameterSetBySecondKey(name_.c_str(), secondKey, &set);
    if (r >= 0 && set)
        *firstKey = set->firstKey;
    return r;
}

int32_t CKestrelLayeredWindowImpl::redraw()
{
    // Without a window there is nothing to draw on; with one, this system
    // gives no device context to paint into. Either way the picture stays
    // due (dirty) and the redraw succeeds.
    (void)window_;
    return 0;
}

} // namespace KestrelHost
