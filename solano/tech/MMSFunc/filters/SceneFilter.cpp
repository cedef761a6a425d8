#include "filters/SceneFilter.h"

namespace MMSFUNC {

uint32_t FilterBridgeCommand::check(uint32_t kind, uint32_t index, uint32_t subIndex, uint32_t fieldIndex,
                                    const FilterAddress& address)
{
    uint32_t r = 0;
    if (first_ != nullptr)
        r |= first_->check(kind, index, subIndex, fieldIndex, address);
    if (second_ != nullptr)
        r |= second_->check(kind, index, subIndex, fieldIndex, address);
    return r & 0x80000000u;
}

bool FilterBridgeCommand::needsCache()
{
    return (first_ != nullptr && first_->needsCache()) || (second_ != nullptr && second_->needsCache());
}

IFilterCheckCommand* FilterBridgeCommand::select(bool (*predicate)(IFilterCheckCommand*))
{
    const bool firstPasses = first_ != nullptr && predicate(first_);
    const bool secondPasses = second_ != nullptr && predicate(second_);
    if (firstPasses && secondPasses)
        return this;
    if (firstPasses)
        return first_;
    return secondPasses ? second_ : nullptr;
}

} // namespace MMSFUNC
