// A recall filter over one MMS field: a buffer of the field's export data in
// which every element's bytes are its flag (set: the element is kept out of
// a recall or paste; clear: it passes). Two filters of one field have the
// same layout. NullFilter is the inert filter handed out where a field has
// none.
#pragma once
#include <cstdint>
#include <vector>

namespace MMSFUNC {

class FieldCollection;
class MMSAddress;

class AbstractFilter {
public:
    AbstractFilter() = default;
    AbstractFilter(const AbstractFilter& other) { assign(other); }
    AbstractFilter& operator=(const AbstractFilter& other)
    {
        if (this != &other)
            assign(other);
        return *this;
    }
    virtual ~AbstractFilter() = default;

    // Builds the buffer from the collection's field (whole first root), every
    // flag set when initialBit is true. Refused when a buffer exists.
    virtual uint32_t create(FieldCollection* source, uint32_t fieldIndex, bool initialBit);
    virtual uint32_t setAll();
    virtual uint32_t clearAll();
    // The flags of every element the address covers (-1 levels whole).
    virtual uint32_t setAddress(const MMSAddress& address);
    virtual uint32_t clearAddress(const MMSAddress& address);
    virtual uint32_t merge(const AbstractFilter& other);
    virtual uint32_t assign(const AbstractFilter& other);
    virtual uint32_t setData(const uint8_t* bytes, uint32_t length);
    virtual const uint8_t* getData() const { return bitmap_.empty() ? nullptr : bitmap_.data(); }
    virtual uint32_t getSize() const { return uint32_t(bitmap_.size()); }
    virtual bool isActive() const { return active_; }

private:
    uint32_t flagAddress(const MMSAddress& address, bool set);

    std::vector<uint8_t> bitmap_;
    bool active_ = false;
};

class NullFilter : public AbstractFilter {
public:
    static NullFilter& instance();
    uint32_t create(FieldCollection*, uint32_t, bool) override { return 0; }
    uint32_t setAll() override { return 0; }
    uint32_t clearAll() override { return 0; }
    uint32_t setAddress(const MMSAddress&) override { return 0; }
    uint32_t clearAddress(const MMSAddress&) override { return 0; }
    uint32_t merge(const AbstractFilter&) override { return 0; }
    uint32_t assign(const AbstractFilter&) override { return 0; }
    uint32_t setData(const uint8_t*, uint32_t) override { return 0; }
    const uint8_t* getData() const override { return nullptr; }
    uint32_t getSize() const override { return 0; }
    bool isActive() const override { return false; }
};

} // namespace MMSFUNC
