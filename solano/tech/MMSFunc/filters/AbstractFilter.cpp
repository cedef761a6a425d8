#include "AbstractFilter.h"

#include "contents/Results.h"

#include <cstring>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldCollection.h"
#include "FilterMerge.h"
#include "address/MMSAddress.h"

namespace MMSFUNC {

uint32_t AbstractFilter::create(FieldCollection* source, uint32_t fieldIndex, bool initialBit)
{
    if (!source || !bitmap_.empty())
        return kResultFailed;
    MMS::IField* field = source->getField(fieldIndex);
    if (!field)
        return kResultFailed;
    uint32_t size = 0;
    if (MMS::isFailure(field->getExportDataSizeFast(&size, nullptr, nullptr, 0, false)) || size == 0)
        return kResultFailed;
    std::vector<uint8_t> bitmap(size);
    uint32_t written = 0;
    if (MMS::isFailure(field->exportDataFast(bitmap.data(), size, &written, nullptr, nullptr, nullptr, 0, false,
                                             MMS::kOrderHost, false, false, 0, nullptr, 0))
        || written != size)
        return kResultFailed;
    const uint32_t r = initialBit ? mms_setExportedFlag(bitmap.data(), size, nullptr)
                                  : mms_clearExportedFlag(bitmap.data(), size, nullptr);
    if (MMS::isFailure(r))
        return kResultFailed;
    bitmap_ = std::move(bitmap);
    return 0;
}

uint32_t AbstractFilter::setAll()
{
    if (bitmap_.empty() || MMS::isFailure(mms_setExportedFlag(bitmap_.data(), getSize(), nullptr)))
        return kResultFailed;
    active_ = true;
    return 0;
}

uint32_t AbstractFilter::clearAll()
{
    if (bitmap_.empty() || MMS::isFailure(mms_clearExportedFlag(bitmap_.data(), getSize(), nullptr)))
        return kResultFailed;
    active_ = false;
    return 0;
}

uint32_t AbstractFilter::flagAddress(const MMSAddress& address, bool set)
{
    if (bitmap_.empty() || address.levelCount() == 0)
        return kResultFailed;
    uint32_t from[MMSAddress::kMaxLevels] = {};
    uint32_t to[MMSAddress::kMaxLevels] = {};
    for (uint32_t level = 0; level < address.levelCount(); ++level) {
        if (address.isIndexWildcard(level)) {
            from[level] = 0;
            to[level] = address.getMaxIndex(level);
        } else {
            from[level] = to[level] = uint32_t(address.getIndex(level));
        }
    }
    return set ? mms_setExportedFlagRangeById(bitmap_.data(), getSize(), address.nodeIds(), from, to,
                                              address.levelCount(), nullptr)
               : mms_clearExportedFlagRangeById(bitmap_.data(), getSize(), address.nodeIds(), from, to,
                                                address.levelCount(), nullptr);
}

uint32_t AbstractFilter::setAddress(const MMSAddress& address)
{
    const uint32_t r = flagAddress(address, true);
    if (MMS::isFailure(r))
        return r;
    active_ = true;
    return 0;
}

uint32_t AbstractFilter::clearAddress(const MMSAddress& address)
{
    const uint32_t r = flagAddress(address, false);
    return MMS::isFailure(r) ? r : 0;
}

uint32_t AbstractFilter::merge(const AbstractFilter& other)
{
    if (other.getData() && !bitmap_.empty()) {
        const uint32_t r =
            MMS::FilterDataModifier::orFilters(bitmap_.data(), getSize(), other.getData(), other.getSize());
        if (MMS::isFailure(r))
            return kResultFailed;
    }
    active_ = active_ || other.isActive();
    return 0;
}

uint32_t AbstractFilter::assign(const AbstractFilter& other)
{
    const uint8_t* data = other.getData();
    bitmap_.assign(data, data + other.getSize());
    active_ = other.isActive();
    return 0;
}

uint32_t AbstractFilter::setData(const uint8_t* bytes, uint32_t length)
{
    if (!bytes || length == 0)
        return kResultFailed;
    const uint32_t n = length < getSize() ? length : getSize();
    if (n)
        std::memcpy(bitmap_.data(), bytes, n);
    if (n < getSize())
        std::memset(bitmap_.data() + n, 0, getSize() - n);
    active_ = true;
    return 0;
}

NullFilter& NullFilter::instance()
{
    static NullFilter filter;
    return filter;
}

} // namespace MMSFUNC
