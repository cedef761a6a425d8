#include "geq_range.h"

namespace {

struct GeqRange {
    const char* name;
    int32_t minimum;
    int32_t maximum;
};

const GeqRange kRanges[GEQ_RANGE_COUNT] = {
    {"+15dB_-15dB", -1500, 1500},
    {"+12dB_-12dB", -1200, 1200},
    {"+6dB_-6dB", -600, 600},
    {"0dB_-24dB", -2400, 0},
};

} // namespace

const char* geqRange_getName(uint32_t index)
{
    return index < GEQ_RANGE_COUNT ? kRanges[index].name : nullptr;
}

int32_t geqRange_getMin(uint32_t index)
{
    return index < GEQ_RANGE_COUNT ? kRanges[index].minimum : 0;
}

int32_t geqRange_getMax(uint32_t index)
{
    return index < GEQ_RANGE_COUNT ? kRanges[index].maximum : 0;
}
