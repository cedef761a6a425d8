#include "filters/AbstractFilter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldCollection.h"
#include "FilterMerge.h"

namespace MMSFUNC {

uint64_t AbstractFilter::newVersion()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void AbstractFilter::changed()
{
    cleared_ = false;
    version_ = newVersion();
}

AbstractFilter::AbstractFilter(const AbstractFilter& other) { assign(other); }

AbstractFilter::AbstractFilter(AbstractFilter&& other) noexcept
    : bitmap_(std::move(other.bitmap_)), active_(other.active_), cleared_(other.cleared_), version_(other.version_)
{
    other.bitmap_.clear();
    other.changed();
}

AbstractFilter& AbstractFilter::operator=(AbstractFilter&& other) noexcept
{
    if (this != &other) {
        bitmap_ = std::move(other.bitmap_);
        active_ = other.active_;
        cleared_ = other.cleared_;
        version_ = other.version_;
        other.bitmap_.clear();
        other.changed();
    }
    return *this;
}

AbstractFilter& AbstractFilter::operator=(const AbstractFilter& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

uint32_t AbstractFilter::create(FieldCollection* source, uint32_t fieldIndex, bool initialBit)
{
    if (source == nullptr || !bitmap_.empty())
        return 0x80000000u;
    MMS::IField* field = source->getField(fieldIndex);
    if (field == nullptr)
        return 0x80000000u;
    uint32_t size = 0;
    if (MMS::isFailure(field->getExportDataSizeFast(&size, nullptr, nullptr, 0, false)) || size == 0)
        return 0x80000000u;
    std::vector<uint8_t> bitmap(size);
    uint32_t written = 0;
    if (MMS::isFailure(field->exportDataFast(bitmap.data(), size, &written, nullptr, nullptr, nullptr, 0, false, 0,
                                             false, false, 0, nullptr, 0)) ||
        written != size)
        return 0x80000000u;
    const uint32_t r = initialBit ? mms_setExportedFlag(bitmap.data(), size, nullptr)
                                  : mms_clearExportedFlag(bitmap.data(), size, nullptr);
    // A bitmap whose flags could not be put in a known state would keep out
    // (or let through) whatever the exported values happened to be.
    if (MMS::isFailure(r))
        return 0x80000000u;
    bitmap_ = std::move(bitmap);
    changed();
    cleared_ = !initialBit;
    return 0;
}

uint32_t AbstractFilter::createWithData(FieldCollection* source, uint32_t fieldIndex, const void* bytes,
                                       uint32_t length)
{
    MMS::IField* field = source != nullptr && bitmap_.empty() && bytes != nullptr ? source->getField(fieldIndex)
                                                                                   : nullptr;
    uint32_t size = 0;
    if (field == nullptr || MMS::isFailure(field->getExportDataSizeFast(&size, nullptr, nullptr, 0, false)) ||
        size == 0 || length < size) {
        create(source, fieldIndex, false);
        return setData(bytes, length);
    }
    const auto* data = static_cast<const uint8_t*>(bytes);
    bitmap_.assign(data, data + size);
    active_ = true;
    changed();
    return 0;
}

uint32_t AbstractFilter::createWithData(FieldCollection* source, uint32_t fieldIndex, std::vector<uint8_t>&& bytes)
{
    MMS::IField* field = source != nullptr && bitmap_.empty() && !bytes.empty() ? source->getField(fieldIndex)
                                                                                : nullptr;
    uint32_t size = 0;
    if (field == nullptr || MMS::isFailure(field->getExportDataSizeFast(&size, nullptr, nullptr, 0, false)) ||
        size == 0 || bytes.size() < size)
        return createWithData(source, fieldIndex, bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()));
    // The first size bytes, as the copying form takes them.
    bytes.resize(size);
    bitmap_ = std::move(bytes);
    active_ = true;
    changed();
    return 0;
}

uint32_t AbstractFilter::setAll()
{
    if (bitmap_.empty())
        return 0x80000000u;
    changed();
    if (MMS::isFailure(mms_setExportedFlag(bitmap_.data(), uint32_t(bitmap_.size()), nullptr)))
        return 0x80000000u;
    active_ = true;
    return 0;
}

uint32_t AbstractFilter::clearAll()
{
    if (bitmap_.empty())
        return 0x80000000u;
    // Cleared and not changed since: clearing again gives the same bytes.
    if (cleared_ && !active_)
        return 0;
    changed();
    if (MMS::isFailure(mms_clearExportedFlag(bitmap_.data(), uint32_t(bitmap_.size()), nullptr)))
        return 0x80000000u;
    active_ = false;
    cleared_ = true;
    return 0;
}

uint32_t AbstractFilter::markAddress(const FilterAddress& address, bool set)
{
    if (bitmap_.empty() || address.isEmpty() || address.levels > FilterAddress::kMaxLevels)
        return 0x80000000u;
    uint32_t from[FilterAddress::kMaxLevels] = {}, to[FilterAddress::kMaxLevels] = {};
    for (uint32_t level = 0; level < address.levels; ++level) {
        if (address.indices[level] >= 0) {
            from[level] = to[level] = uint32_t(address.indices[level]);
            continue;
        }
        uint32_t count = 0;
        if (address.field == nullptr ||
            MMS::isFailure(address.field->getArraySizeById(&count, address.rootId, address.ids, level + 1)) ||
            count == 0)
            return 0x80000000u;
        to[level] = count - 1;
    }
    const uint32_t size = uint32_t(bitmap_.size());
    changed();
    return set ? mms_setExportedFlagRangeById(bitmap_.data(), size, address.ids, from, to, address.levels,
                                              address.rootId)
               : mms_clearExportedFlagRangeById(bitmap_.data(), size, address.ids, from, to, address.levels,
                                                address.rootId);
}

uint32_t AbstractFilter::setAddress(const FilterAddress& address)
{
    const uint32_t r = markAddress(address, true);
    if (!MMS::isFailure(r))
        active_ = true;
    return r;
}

uint32_t AbstractFilter::clearAddress(const FilterAddress& address) { return markAddress(address, false); }

uint32_t AbstractFilter::merge(const AbstractFilter& other)
{
    changed();
    if (other.getSize() != 0) {
        if (bitmap_.empty())
            return 0x80000000u;
        const uint32_t r = MMS::FilterDataModifier::orFilters(bitmap_.data(), uint32_t(bitmap_.size()),
                                                              other.getData(), other.getSize());
        if (MMS::isFailure(r))
            return 0x80000000u;
    }
    active_ = active_ || other.isActive();
    return 0;
}

uint32_t AbstractFilter::assign(const AbstractFilter& other)
{
    if (&other == this || other.version_ == version_)
        return 0;  // the same bitmap and switch already
    const uint8_t* data = other.getData();
    const uint32_t size = other.getSize();
    bitmap_.assign(data, data + (data != nullptr ? size : 0));
    active_ = other.isActive();
    cleared_ = other.cleared_;
    version_ = other.version_;
    return 0;
}

uint32_t AbstractFilter::setData(const void* bytes, uint32_t length)
{
    if (bytes == nullptr || length == 0)
        return 0x80000000u;
    changed();
    const uint32_t copied = std::min<uint32_t>(length, uint32_t(bitmap_.size()));
    if (copied != 0)
        std::memcpy(bitmap_.data(), bytes, copied);
    std::fill(bitmap_.begin() + copied, bitmap_.end(), uint8_t(0));
    active_ = true;
    return 0;
}

const uint8_t* AbstractFilter::getData() const { return bitmap_.empty() ? nullptr : bitmap_.data(); }

uint32_t AbstractFilter::getSize() const { return uint32_t(bitmap_.size()); }

NullFilter& NullFilter::instance()
{
    static NullFilter shared;
    return shared;
}

uint32_t SceneFieldFilterSet::fieldIndexAt(uint32_t n)
{
    if (n < 3)
        return n == 0 ? 0 : n + 1;  // 0, 2, 3
    if (n < 3 + kTarnFields)
        return 19 + (n - 3);
    return n < kFilterCount ? 139 + (n - 3 - kTarnFields) : 166;
}

AbstractFilter* SceneFieldFilterSet::fieldFilter(uint32_t fieldIndex)
{
    return const_cast<AbstractFilter*>(static_cast<const SceneFieldFilterSet*>(this)->fieldFilter(fieldIndex));
}

const AbstractFilter* SceneFieldFilterSet::fieldFilter(uint32_t fieldIndex) const
{
    switch (fieldIndex) {
    case 0:
        return &mixing_;
    case 2:
        return &coralRack_;
    case 3:
        return &processing_;
    case 139:
    case 140:
        return &csio_[fieldIndex - 139];
    default:
        if (fieldIndex >= 19 && fieldIndex <= 42)
            return &tarn_[(fieldIndex - 19) / 12 * 12 + (fieldIndex - 19) % 12];
        return nullptr;
    }
}

uint32_t SceneFieldFilterSet::createAll(FieldCollection* source, bool initialBit)
{
    if (source == nullptr)
        return 0x80000000u;
    for (uint32_t n = 0; n < kFilterCount; ++n) {
        const uint32_t field = fieldIndexAt(n);
        fieldFilter(field)->create(source, field, initialBit);
    }
    return 0;
}

void SceneFieldFilterSet::setAll()
{
    for (uint32_t n = 0; n < kFilterCount; ++n)
        fieldFilter(fieldIndexAt(n))->setAll();
}

void SceneFieldFilterSet::clearAll()
{
    for (uint32_t n = 0; n < kFilterCount; ++n)
        fieldFilter(fieldIndexAt(n))->clearAll();
}

void SceneFieldFilterSet::copyFrom(const SceneFieldFilterSet& other)
{
    active = other.active;
    for (uint32_t n = 0; n < kFilterCount; ++n) {
        const uint32_t field = fieldIndexAt(n);
        fieldFilter(field)->assign(*other.fieldFilter(field));
    }
}

} // namespace MMSFUNC
