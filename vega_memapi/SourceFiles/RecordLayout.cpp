#include "RecordLayout.h"

namespace vega {

uint32_t ItemValueCount(const RecordLayoutItem& item, uint32_t elementChannels, uint32_t channelDivisor)
{
    if (ItemChannelMode(item.flags) != kChannelModeShare)
        return item.count;
    // A divisor of 0 in a table would divide by zero; it can only mean one share.
    return elementChannels / (channelDivisor == 0 ? 1 : channelDivisor);
}

uint32_t AlignRun(uint32_t cursor, uint8_t valueType)
{
    const uint32_t width = TypeWidth(valueType);
    if (width <= 1)
        return cursor;
    return (cursor + width - 1) & ~(width - 1);
}

uint32_t RunBytes(uint8_t valueType, uint32_t values)
{
    const uint32_t width = TypeWidth(valueType);
    return width == 0 ? (values + 7) / 8 : width * values;
}

namespace {

class NoVisit {
public:
    bool operator()(const LayoutRun&) const { return true; }
};

} // namespace

uint32_t CalcLayoutSize(const RecordLayout* layout, const IRecordShapes& shapes, uint32_t channelDivisor)
{
    if (layout == nullptr || (layout->itemCount != 0 && layout->items == nullptr))
        return 0;
    const uint32_t length = WalkRecordLayout(*layout, shapes, channelDivisor, NoVisit{});
    if (length == kLayoutInvalid)
        return 0;
    return (length + 1) & ~1u;
}


bool StoredValueInRange(uint8_t valueType, int32_t value, int32_t minimum, int32_t maximum, bool* above)
{
    bool isAbove;
    bool isBelow;
    if (TypeSigned(valueType)) {
        isAbove = value > maximum;
        isBelow = value < minimum;
    } else {
        isAbove = static_cast<uint32_t>(value) > static_cast<uint32_t>(maximum);
        isBelow = static_cast<uint32_t>(value) < static_cast<uint32_t>(minimum);
    }
    if (above)
        *above = isAbove;
    return !isAbove && !isBelow;
}

LayoutRunIndex IndexLayoutRuns(const RecordLayout& layout, const IRecordShapes& shapes, uint32_t channelDivisor)
{
    LayoutRunIndex index;
    index.layout = &layout;
    index.items = layout.items;
    index.itemCount = layout.itemCount;
    index.channelDivisor = channelDivisor;
    index.invalid = WalkRecordLayout(layout, shapes, channelDivisor, [&](const LayoutRun& run) {
                        index.runs[(uint64_t(run.item->element) << 32) | run.parameter].push_back(
                            {run.offset, run.values, run.item->flags, run.valueType});
                        index.walk.push_back(run);
                        return true;
                    }) == kLayoutInvalid;
    return index;
}

} // namespace vega
