#include "OverlayWindow.h"

#include <algorithm>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include "rules/LayoutTable.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;

constexpr int32_t kLabelWidth = 17;
constexpr int32_t kLabelHeight = 15;
// The widest and tallest window or bitmap an overlay is set up with.
constexpr int32_t kLargestSide = 16384;

QColor fromConsole(uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// Paints into an image through one painter; every shape puts pen, brush
// and font back as they were.
class ImageCanvas final : public OverlayCanvas {
public:
    explicit ImageCanvas(QImage& image) : painter_(&image) {}
    int32_t fill(const QRect& rect, uint32_t colour) override
    {
        painter_.fillRect(rect, fromConsole(colour));
        return 0;
    }
    int32_t frame(const QRect& rect, uint32_t colour) override
    {
        painter_.save();
        painter_.setPen(QPen(fromConsole(colour), 3));
        painter_.setBrush(Qt::NoBrush);
        painter_.setBackgroundMode(Qt::TransparentMode);
        painter_.drawRoundedRect(rect, 8, 8);
        painter_.restore();
        return 0;
    }
    int32_t label(const QRect& rect, const QString& text) override
    {
        painter_.save();
        painter_.setPen(QPen(Qt::black, 1));
        painter_.setBrush(Qt::white);
        painter_.drawRect(rect.adjusted(0, 0, -1, -1));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(12);
        font.setBold(true);
        painter_.setFont(font);
        painter_.setBackgroundMode(Qt::TransparentMode);
        painter_.drawText(rect.translated(0, 2), Qt::AlignCenter, text);
        painter_.restore();
        return 0;
    }

private:
    QPainter painter_;
};

} // namespace

int32_t CKestrelLayeredWindowImpl::setUp(const char* pluginName, int32_t editorMode, Kestrel::Word window,
                                         uint32_t background, int32_t windowWidth, int32_t windowHeight,
                                         int32_t bitmapWidth, int32_t bitmapHeight, int32_t verticalOffset,
                                         int32_t horizontalOffset, Kestrel::Word further1, Kestrel::Word further2)
{
    if (!pluginName || !window)
        return code(0x80000001);
    if (windowWidth == 0 || windowHeight == 0)
        return code(0x80000002);
    // A negative size draws nothing, and a huge one costs seconds and
    // gigabytes for each picture: both are refused like a missing size. A
    // bitmap of no size is taken here and refused when it is drawn.
    for (const int32_t side : {windowWidth, windowHeight, bitmapWidth, bitmapHeight})
        if (side < 0 || side > kLargestSide)
            return code(0x80000002);
    bitmap_ = QImage();
    shown_ = QImage();
    name_ = pluginName;
    mode_ = editorMode;
    window_ = window;
    background_ = background;
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    bitmapWidth_ = bitmapWidth;
    bitmapHeight_ = bitmapHeight;
    verticalOffset_ = verticalOffset;
    horizontalOffset_ = horizontalOffset;
    further_[0] = further1;
    further_[1] = further2;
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
    // Without a window there is nothing to show the picture on; without a
    // GUI application no fonts to paint labels with. Either way the picture
    // stays due.
    if (!window_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    if (bitmap_.isNull()) {
        if (bitmapWidth_ <= 0 || bitmapHeight_ <= 0)
            return compose(code(0x80000001), 0x80000001);
        bitmap_ = QImage(bitmapWidth_, bitmapHeight_, QImage::Format_RGB32);
    }
    if (dirty_) {
        ImageCanvas canvas(bitmap_);
        const int32_t r = paint(canvas);
        if (r < 0)
            return compose(r, 0x80000002);
        dirty_ = false;
    }
    shown_ = bitmap_.scaled(windowWidth_, windowHeight_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return 0;
}

int32_t CKestrelLayeredWindowImpl::paint(OverlayCanvas& canvas) const
{
    int32_t r = canvas.fill(QRect(0, 0, bitmapWidth_, bitmapHeight_), background_);
    if (r < 0)
        return r;
    if ((drawFlags_ & 2) && (r = paintFrame(canvas, selected_, kSelectedFrame)) < 0)
        return compose(r, 0x80000004);
    if (drawFlags_ & 4)
        for (const int32_t control : entries_)
            if (control != -1 && (r = paintFrame(canvas, control, kAssignedFrame)) < 0)
                return compose(r, 0x80000004);
    if (drawFlags_ & 1)
        return paintLabels(canvas);
    return 0;
}

bool CKestrelLayeredWindowImpl::passesFilter(int32_t control) const
{
    const LayoutParameterSet* group = nullptr;
    if (findLayoutParameterSetByFirstKey(name_.c_str(), filterKey_, &group) < 0 || !group)
        return true;
    return parameterSetContains(group, control);
}

int32_t CKestrelLayeredWindowImpl::paintFrame(OverlayCanvas& canvas, int32_t control, uint32_t colour) const
{
    if (!passesFilter(control))
        return 0;
    const LayoutControl* record = nullptr;
    if (getLayoutParameterControl(name_.c_str(), control, &record) < 0 || !record)
        return 0;
    const QRect rect(horizontalOffset_ + record->x, verticalOffset_ + record->y, record->width, record->height);
    return canvas.frame(rect, colour);
}

int32_t CKestrelLayeredWindowImpl::paintLabels(OverlayCanvas& canvas) const
{
    std::vector<const LayoutPage*> pages;
    int32_t r = getLayoutKnobPages(name_.c_str(), &pages);
    if (r < 0)
        return compose(r, 0x80000002);
    if (page_ < 0 || size_t(page_) >= pages.size())
        return 0;
    const LayoutControl* positions = nullptr;
    size_t count = 0;
    if ((r = getLayoutLabelPositions(name_.c_str(), &positions, &count)) < 0)
        return compose(r, 0x80000004);
    if (!positions)
        return code(0x80000005);
    for (int32_t i = 0; i < kSlots; ++i) {
        const int32_t control = pages[size_t(page_)]->knobs[i];
        // Compared unsigned: an empty knob (-1) has no label.
        if (uint32_t(control) >= count || !passesFilter(control))
            continue;
        const LayoutControl& at = positions[control];
        const QRect box(horizontalOffset_ + at.labelX, verticalOffset_ + at.labelY, kLabelWidth, kLabelHeight);
        if ((r = canvas.label(box, QString::number(i + 3))) < 0)
            return compose(r, 0x80000003);
    }
    return 0;
}

} // namespace KestrelHost
