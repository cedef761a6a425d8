// One recall filter bitmap over one parameter field: the field's export data
// in flag form, one flag per parameter element. A set flag keeps the element
// out of a recall or paste; a clear flag lets it through. An inactive filter
// is ignored by the recall.
#pragma once
#include <cstdint>
#include <vector>

#include "filters/FilterAddress.h"

namespace MMSFUNC {

class FieldCollection;

class AbstractFilter {
public:
    AbstractFilter() = default;
    AbstractFilter(const AbstractFilter& other);
    AbstractFilter& operator=(const AbstractFilter& other);
    // Moving hands the bitmap over; a vector of filters then grows without
    // copying every bitmap. The filter moved from is left empty.
    AbstractFilter(AbstractFilter&& other) noexcept;
    AbstractFilter& operator=(AbstractFilter&& other) noexcept;
    virtual ~AbstractFilter() = default;

    virtual uint32_t create(FieldCollection* source, uint32_t fieldIndex, bool initialBit);
    // create(source, fieldIndex, false) followed by setData(bytes, length),
    // with the same outcome; data that covers the whole bitmap leaves
    // nothing of the export, so the field is then not exported at all.
    uint32_t createWithData(FieldCollection* source, uint32_t fieldIndex, const void* bytes, uint32_t length);
    // The same, taking the bytes' storage where they cover the bitmap.
    uint32_t createWithData(FieldCollection* source, uint32_t fieldIndex, std::vector<uint8_t>&& bytes);
    virtual uint32_t setAll();
    virtual uint32_t clearAll();
    virtual uint32_t setAddress(const FilterAddress& address);
    virtual uint32_t clearAddress(const FilterAddress& address);
    virtual uint32_t merge(const AbstractFilter& other);
    virtual uint32_t assign(const AbstractFilter& other);
    virtual uint32_t setData(const void* bytes, uint32_t length);
    virtual const uint8_t* getData() const;
    virtual uint32_t getSize() const;
    virtual uint32_t reserved() { return 0; }
    virtual bool isActive() const { return active_; }

private:
    uint32_t markAddress(const FilterAddress& address, bool set);
    // Every change of the bitmap or of the active switch takes a new version.
    void changed();
    static uint64_t newVersion();

    std::vector<uint8_t> bitmap_;
    bool active_ = false;
    // The bitmap is what clearing it gives (clearing is idempotent): a
    // further clearAll has nothing to do.
    bool cleared_ = false;
    // Filters of the same version hold the same bitmap and switch: a copy
    // takes the version of its source, any change a version of its own.
    // A recall copies and clears whole sets of filters of which only a few
    // changed since the last recall; the others are left as they are.
    uint64_t version_ = newVersion();
};

// The inert filter handed out for a field without a filter: accepts every
// write and changes nothing.
class NullFilter final : public AbstractFilter {
public:
    uint32_t create(FieldCollection*, uint32_t, bool) override { return 0; }
    uint32_t setAll() override { return 0; }
    uint32_t clearAll() override { return 0; }
    uint32_t setAddress(const FilterAddress&) override { return 0; }
    uint32_t clearAddress(const FilterAddress&) override { return 0; }
    uint32_t merge(const AbstractFilter&) override { return 0; }
    uint32_t assign(const AbstractFilter&) override { return 0; }
    uint32_t setData(const void*, uint32_t) override { return 0; }
    const uint8_t* getData() const override { return nullptr; }
    uint32_t getSize() const override { return 0; }
    bool isActive() const override { return false; }

    // The one shared instance; never changed.
    static NullFilter& instance();
};

// The filters of the 29 scene fields: fields 0, 2, 3, the CSIO processing
// fields 139-140 and the I/O rack processing fields 19-42.
class SceneFieldFilterSet {
public:
    static constexpr uint32_t kTarnFields = 24;
    static constexpr uint32_t kFilterCount = 29;

    bool active = false;

    uint32_t createAll(FieldCollection* source, bool initialBit);
    void setAll();
    void clearAll();
    void copyFrom(const SceneFieldFilterSet& other);
    // The filter of a scene field; null for any other index.
    AbstractFilter* fieldFilter(uint32_t fieldIndex);
    const AbstractFilter* fieldFilter(uint32_t fieldIndex) const;
    // Field index of the n-th filter (0..28), in field-index order.
    static uint32_t fieldIndexAt(uint32_t n);

private:
    AbstractFilter mixing_, coralRack_, processing_;
    AbstractFilter csio_[2];
    AbstractFilter tarn_[kTarnFields];
};

} // namespace MMSFUNC
