// Reading and patching stored export data and field dumps without a live
// tree: single values, ranges, tag information, sub-exports, copies between
// layouts, renaming and recall-filter (flag) buffers. The functions work on
// caller memory only and take no lock.
//
// Stored buffers are outside input: every record, length and element is
// checked against the buffer before it is read or written; damaged data is
// refused with a result code and never read out of bounds.
#pragma once
#include <cstdint>

#include "MmsResult.h"
#include "olib_OVariant.h"

namespace MMS {

// One record reached by navigation: kind 0 collection ("COL"), 1 parameter ("PR").
struct TagEntry {
    uint32_t kind = 0;
    const uint8_t* record = nullptr;
};

// Told of every collection passed (the top one first) and of the parameter
// navigation stops at.
class IGetTagVisitor {
public:
    virtual ~IGetTagVisitor() = default;
    virtual Result visitParameter(const uint8_t* record) = 0;
    virtual Result visitCollection(const uint8_t* record) = 0;
    virtual const TagEntry& entry(uint32_t index) const = 0;
    virtual uint32_t count() const = 0;
};

// Keeps only the last record visited.
class GetTagVisitorFor1Param : public IGetTagVisitor {
public:
    Result visitParameter(const uint8_t* record) override;
    Result visitCollection(const uint8_t* record) override;
    const TagEntry& entry(uint32_t) const override { return last_; }
    uint32_t count() const override { return found_ ? 1 : 0; }

private:
    TagEntry last_;
    bool found_ = false;
};

// Keeps the chain: the top collection and up to five levels.
class GetTagVisitorForArray : public IGetTagVisitor {
public:
    static constexpr uint32_t kCapacity = 6;
    Result visitParameter(const uint8_t* record) override;
    Result visitCollection(const uint8_t* record) override;
    const TagEntry& entry(uint32_t index) const override;
    uint32_t count() const override { return count_; }

private:
    Result add(uint32_t kind, const uint8_t* record);
    TagEntry entries_[kCapacity];
    uint32_t count_ = 0;
};

// Source bytes of a value written into a byte-string or string element.
class ISetOVariantStrategy {
public:
    virtual ~ISetOVariantStrategy() = default;
    virtual const uint8_t* bytes(const OVariant& value) const = 0;
    virtual uint32_t length(const OVariant& value) const = 0;
};
class StringSetOVariantStrategy : public ISetOVariantStrategy {
public:
    const uint8_t* bytes(const OVariant& value) const override;
    uint32_t length(const OVariant& value) const override;
};
class BinarySetOVariantStrategy : public ISetOVariantStrategy {
public:
    const uint8_t* bytes(const OVariant& value) const override;
    uint32_t length(const OVariant& value) const override;
};

// Values of a range write, one per element.
class IGetArrayValueStrategy {
public:
    virtual ~IGetArrayValueStrategy() = default;
    virtual const OVariant& next() = 0;
};
class GetArrayValueStrategyForSameValue : public IGetArrayValueStrategy {
public:
    explicit GetArrayValueStrategyForSameValue(const OVariant& value) : value_(value) {}
    const OVariant& next() override { return value_; }

private:
    OVariant value_;
};
class GetArrayValueStrategyForDiffValue : public IGetArrayValueStrategy {
public:
    explicit GetArrayValueStrategyForDiffValue(const OVariantArray& values) : values_(values) {}
    const OVariant& next() override;

private:
    const OVariantArray& values_;
    uint32_t counter_ = 0;
    OVariant scratch_;
};

} // namespace MMS

// ---- root blocks ------------------------------------------------------------
// A buffer is a field dump ("MDF" header and root blocks) or bare export data
// ("MMS"), which counts as one block without root id that every id selects.

uint32_t mms_getRootBlockCount(const void* data, uint32_t length);  // a count, not a code
uint32_t mms_getRootBlock(uint8_t** blockData, uint32_t* blockLength, const char** rootId,
                          const void* data, uint32_t length, uint32_t index);
uint32_t mms_getRootBlockId(const char** rootId, const void* data, uint32_t length, uint32_t index);
uint32_t mms_findRootBlock(uint8_t** blockData, uint32_t* blockLength, const void* data, uint32_t length,
                           const char* rootId);
uint32_t mms_findExportedRoot(uint8_t** valueData, uint8_t** topRecord, const void* data, uint32_t length,
                              const char* rootId);
uint32_t mms_getExportedRootName(const char** name, const void* data, uint32_t length, const char* rootId);
// The 88-byte header brought to host order; byteOrder receives 1 for "LIT", 2 for "BIG".
uint32_t mms_readExportHeader(uint8_t* header88, uint32_t* byteOrder, const void* data, uint32_t length);

// ---- single values ----------------------------------------------------------

uint32_t mms_getExportedPrm(OVariant* value, const void* data, uint32_t length, const char* rootId,
                            const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount);
uint32_t mms_getExportedPrmById(OVariant* value, const void* data, uint32_t length, const char* rootId,
                                const uint32_t* ids, const uint32_t* indices, uint32_t levels);
// mode 0 value, 1 fill every byte with the integer's low byte, 2 flag.
uint32_t mms_setExportedPrm(const OVariant& value, void* data, uint32_t length, const char* rootId,
                            const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                            uint32_t mode);
uint32_t mms_setExportedPrmById(const OVariant& value, void* data, uint32_t length, const char* rootId,
                                const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t mode);

uint32_t mms_getExportedTagInfo(uint32_t* kind, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize,
                                uint32_t* lastIndices, uint32_t* depth, uint32_t capacity, const void* data,
                                uint32_t length, const char* rootId, const char* path, uint32_t pathLength);
uint32_t mms_getExportedPrmType(uint32_t* typeCode, const void* data, uint32_t length, const char* rootId,
                                const char* path, uint32_t pathLength);
uint32_t mms_getExportedElementSize(uint32_t* size, const void* data, uint32_t length, const char* rootId,
                                    const char* path, uint32_t pathLength);
uint32_t mms_getExportedArraySize(uint32_t* arraySize, const void* data, uint32_t length, const char* rootId,
                                  const char* path, uint32_t pathLength);
uint32_t mms_renameExportedTag(const char* newName, void* data, uint32_t length, const char* rootId,
                               const char* path, uint32_t pathLength);

// ---- ranges -----------------------------------------------------------------

uint32_t mms_getExportedArrayValues(OVariantArray* values, const void* data, uint32_t length, const char* rootId,
                                    const char* path, uint32_t pathLength, const uint32_t* from,
                                    const uint32_t* to, uint32_t levels);
uint32_t mms_getExportedArrayValuesById(OVariantArray* values, const void* data, uint32_t length,
                                        const char* rootId, const uint32_t* ids, const uint32_t* from,
                                        const uint32_t* to, uint32_t levels);
uint32_t mms_setExportedArrayValues(const OVariantArray& values, void* data, uint32_t length, const char* rootId,
                                    const char* path, uint32_t pathLength, const uint32_t* from,
                                    const uint32_t* to, uint32_t levels, bool sameValue, uint32_t mode);
uint32_t mms_setExportedArrayValuesById(const OVariantArray& values, void* data, uint32_t length,
                                        const char* rootId, const uint32_t* ids, const uint32_t* from,
                                        const uint32_t* to, uint32_t levels, bool sameValue, uint32_t mode);
// Advances a multi-level index within from..to, the last level fastest.
uint32_t mms_nextIndex(uint32_t* current, const uint32_t* from, const uint32_t* to, uint32_t levels);

// ---- flag buffers -----------------------------------------------------------

uint32_t mms_setExportedFlag(void* data, uint32_t length, const char* rootId);
uint32_t mms_clearExportedFlag(void* data, uint32_t length, const char* rootId);
uint32_t mms_setExportedFlagAt(void* data, uint32_t length, const char* path, uint32_t pathLength,
                               const uint32_t* indices, uint32_t indexCount, const char* rootId);
uint32_t mms_setExportedFlagById(void* data, uint32_t length, const uint32_t* ids, const uint32_t* indices,
                                 uint32_t levels, const char* rootId);
uint32_t mms_setExportedFlagRange(void* data, uint32_t length, const char* path, uint32_t pathLength,
                                  const uint32_t* from, const uint32_t* to, uint32_t levels, const char* rootId);
uint32_t mms_setExportedFlagRangeById(void* data, uint32_t length, const uint32_t* ids, const uint32_t* from,
                                      const uint32_t* to, uint32_t levels, const char* rootId);
uint32_t mms_clearExportedFlagRangeById(void* data, uint32_t length, const uint32_t* ids, const uint32_t* from,
                                        const uint32_t* to, uint32_t levels, const char* rootId);

// ---- sub-exports and copies -------------------------------------------------

uint32_t mms_getSubExportSize(uint32_t* size, const void* data, uint32_t length, const char* rootId,
                              const char* path, uint32_t pathLength, const uint32_t* indices,
                              uint32_t indexCount, bool wholeArray, bool withParents);
uint32_t mms_getSubExportSizeById(uint32_t* size, const void* data, uint32_t length, const char* rootId,
                                  const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                  bool wholeArray, bool withParents);
uint32_t mms_extractSubExport(void* out, uint32_t* outSize, uint32_t capacity, const void* data,
                              uint32_t length, const char* rootId, const char* path, uint32_t pathLength,
                              const uint32_t* indices, uint32_t indexCount, bool wholeArray, bool withParents);
uint32_t mms_extractSubExportById(void* out, uint32_t* outSize, uint32_t capacity, const void* data,
                                  uint32_t length, const char* rootId, const uint32_t* ids,
                                  const uint32_t* indices, uint32_t levels, bool wholeArray, bool withParents);
uint32_t mms_copyExportedCollection(void* target, uint32_t targetLength, const void* source,
                                    uint32_t sourceLength, const char* rootId, const char* path,
                                    uint32_t pathLength, const uint32_t* indices, uint32_t indexCount);
uint32_t mms_copyExportedCollectionById(void* target, uint32_t targetLength, const void* source,
                                        uint32_t sourceLength, const char* rootId, const uint32_t* ids,
                                        const uint32_t* indices, uint32_t levels);
