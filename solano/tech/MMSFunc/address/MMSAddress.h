// The handle through which the console software names one parameter, or a
// set of elements of one parameter, inside one MMS field: a field, a root of
// it and a node path of at most five levels with one element index per level
// (-1 = every element of that level), plus what the field said about the
// node when it was bound. A plain value: copied and kept in containers
// freely; it owns nothing but its cached values.
#pragma once
#include <cstdint>
#include <vector>

#include "olib_OVariant.h"

namespace MMS {
class IField;
}

namespace MMSFUNC {

class FieldCollection;
struct FilterAddress;

class MMSAddress {
public:
    static constexpr uint32_t kMaxLevels = 5;
    static constexpr int32_t kEvery = -1;
    static constexpr uint32_t kFailed = 0x80000000u;

    // What readPrmByAddress and getValues read of an element.
    enum Selector : uint32_t { kValue = 0, kDefault = 1, kMinimum = 2, kMaximum = 3 };

    MMSAddress() = default;
    // The root id is kept as a pointer: the text must outlive the address.
    MMSAddress(MMS::IField* field, const char* rootId, const char* path);
    MMSAddress(MMS::IField* field, const char* rootId, const uint32_t* ids, uint32_t count);
    MMSAddress(FieldCollection* collection, uint32_t fieldIndex, const char* rootId, const char* path);
    MMSAddress(const MMSAddress&) = default;
    MMSAddress& operator=(const MMSAddress&) = default;
    virtual ~MMSAddress() = default;

    // --- binding --------------------------------------------------------------
    uint32_t setAddress(MMS::IField* field, const char* rootId, const char* path);
    uint32_t setAddressById(MMS::IField* field, const char* rootId, const uint32_t* ids, uint32_t count);
    uint32_t setAddressInCollection(FieldCollection* collection, uint32_t fieldIndex, const char* rootId,
                                    const char* path);
    uint32_t clear();
    uint32_t refresh();
    bool isBound() const { return field_ != nullptr && levels_ != 0; }

    // --- indices --------------------------------------------------------------
    int32_t getIndex(uint32_t level) const;
    uint32_t setIndex(uint32_t level, int32_t index);
    // Levels below both the level count and n take the array's entries; the
    // rest of the used levels take 0. A null array sets every level to 0.
    uint32_t setIndices(const int32_t* indices, uint32_t n);
    uint32_t setIndices(const uint32_t* indices, uint32_t n);
    uint32_t setIndices(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3, uint32_t i4);
    uint32_t setIndexWildcard(uint32_t level);
    uint32_t setAllIndexWildcard();
    bool isIndexWildcard(uint32_t level) const;
    bool hasWildcard() const;
    bool isValidIndex(uint32_t level, int32_t index) const;
    uint32_t getMinIndex(uint32_t) const { return 0; }
    uint32_t getMaxIndex(uint32_t level) const;
    uint32_t getArraySize(uint32_t level) const;

    // --- tree -----------------------------------------------------------------
    uint32_t getChildCount() const;
    // A copy extended by one level (index 0), refreshed; unbound when the
    // child does not exist or five levels are in use.
    MMSAddress getChild(uint32_t childId) const;
    uint32_t getAddressString(char* buffer, uint32_t length) const;
    uint32_t getAddressStringLength() const;
    uint32_t getType(uint32_t* type) const;

    // --- values and limits ----------------------------------------------------
    uint32_t getMin(OVariant* value) const;
    uint32_t getMax(OVariant* value) const;
    uint32_t getDefault(OVariant* value) const;
    uint32_t getNominal(OVariant* value) const;
    uint32_t getScaling(int32_t* scaling) const;
    uint32_t getStep(OVariant* value) const;
    uint32_t getKind(int32_t* kind) const;
    // clear and taskId go to the field's read unchanged.
    uint32_t getValue(OVariant* value, bool clear = false, uint32_t taskId = 0) const;
    OVariant getValue(uint32_t* result) const;
    OVariant getMax(uint32_t* result) const;
    OVariant getDefault(uint32_t* result) const;
    uint32_t getValues(uint32_t selector, std::vector<OVariant>* values, bool clear = false,
                       uint32_t taskId = 0) const;
    // The pass-through words go to the field's write unchanged.
    uint32_t setValue(const OVariant& value, bool notifyWriter = false, uint32_t option = 0, uint32_t writerTask = 0,
                      uint32_t option2 = 0) const;
    uint32_t setString(const char* text, bool notifyWriter = false, uint32_t option = 0, uint32_t writerTask = 0,
                       uint32_t option2 = 0) const;
    uint32_t setValues(const std::vector<OVariant>& values, bool notifyWriter = false, uint32_t option = 0,
                       uint32_t writerTask = 0, uint32_t option2 = 0) const;

    // --- raw state ------------------------------------------------------------
    MMS::IField* field() const { return field_; }
    const char* rootId() const { return rootId_; }
    uint32_t levelCount() const { return levels_; }
    const uint32_t* nodeIds() const { return ids_; }
    const int32_t* indices() const { return indices_; }
    // The element indices as the field takes them (every-element levels as 0).
    void elementIndices(uint32_t* out) const;

private:
    void reset();
    // Visits every matched element from level `from` on, outer level slowest.
    template <class F>
    uint32_t walk(const MMSAddress& at, uint32_t from, F&& element) const;

    MMS::IField* field_ = nullptr;
    const char* rootId_ = nullptr;
    uint32_t levels_ = 0;
    uint32_t ids_[kMaxLevels] = {};
    int32_t indices_[kMaxLevels] = {};
    uint32_t sizes_[kMaxLevels] = {};
    uint32_t type_ = 0;
    OVariant minimum_;
    OVariant maximum_;
    OVariant step_;
    OVariant nominal_;
    int32_t scaling_ = 0;
    int32_t kind_ = 0;
};

// Reads one attribute of the addressed element (selector as MMSAddress);
// the field's result is passed through.
uint32_t readPrmByAddress(uint32_t selector, OVariant* value, const MMSAddress& address, bool clear = false,
                          uint32_t taskId = 0);

// The address in the form the recall filters mark: same field, root, node
// ids and indices. An unbound address gives an empty one, which every
// filter refuses.
FilterAddress toFilterAddress(const MMSAddress& address);

} // namespace MMSFUNC
