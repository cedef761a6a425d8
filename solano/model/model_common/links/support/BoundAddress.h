// One parameter of a root, bound by its path: the links' handle on a
// parameter of another root than the one they watch. Writes go through the
// field and so pass that root's link plug-in.
#pragma once
#include <cstdint>

#include "olib_OVariant.h"

namespace MMS {
class IField;
}
namespace MMSFUNC {
class FieldCollection;
}

namespace ParameterLink {

class BoundAddress {
public:
    BoundAddress() = default;

    // 0, or a failure when the field is missing or the path does not resolve.
    uint32_t setAddress(MMS::IField* field, const char* rootId, const char* path);
    uint32_t setAddressInCollection(MMSFUNC::FieldCollection* collection, uint32_t fieldNumber, const char* rootId,
                                    const char* path);
    bool isBound() const { return field_ != nullptr; }
    const char* path() const { return path_; }
    uint32_t levels() const { return levels_; }
    const uint32_t* nodeIds() const { return ids_; }
    MMS::IField* field() const { return field_; }
    const char* rootId() const { return rootId_; }

    void setIndex(uint32_t level, uint32_t index)
    {
        if (level < 5)
            indices_[level] = index;
    }
    void setIndices(uint32_t i0, uint32_t i1 = 0, uint32_t i2 = 0, uint32_t i3 = 0, uint32_t i4 = 0);
    // The element count of one level of the parameter (level 0: the first).
    uint32_t getArraySize(uint32_t level, uint32_t* count) const;
    // The addressed element; empty when it cannot be read.
    OVariant getValue() const;
    uint32_t getValue(OVariant* value) const;
    // Written with the field's write, the option word passed on.
    uint32_t setValue(const OVariant& value, uint32_t option = 0) const;

private:
    MMS::IField* field_ = nullptr;
    const char* rootId_ = nullptr;
    const char* path_ = nullptr;
    uint32_t ids_[5] = {};
    uint32_t levels_ = 0;
    uint32_t indices_[5] = {};
};

} // namespace ParameterLink
