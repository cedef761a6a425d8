// Export data accessors: ranges of elements and flag buffers.
#include "ExportDataLayout.h"

#include <cstring>
#include <vector>

namespace MMS {

// ---- strategies -------------------------------------------------------------

const OVariant& GetArrayValueStrategyForDiffValue::next()
{
    static const OVariant empty;
    if (counter_ >= values_.getCount())
        return empty;
    if (values_.getAt(&scratch_, counter_++) != OVARIANT_OK)
        return empty;
    return scratch_;
}

namespace exportdata {
namespace {

// ---- ranges -----------------------------------------------------------------

// Steps the element position through a range in odometer order.
class RangeCursor {
public:
    Result init(const IGetTagVisitor& chain, const Nav& start, const uint32_t* from, const uint32_t* to,
                uint32_t levels)
    {
        if (chain.count() != levels + 1)
            return kErrNotFound;
        levels_ = levels;
        at_ = start.at;
        bitParameter_ = start.kind == 1 && start.bit;
        for (uint32_t k = 0; k < levels; ++k) {
            const uint8_t* record = chain.entry(k + 1).record;
            const bool parameter = chain.entry(k + 1).kind == 1;
            const uint32_t count = parameter ? prArraySize(record) : colArraySize(record);
            if (count == 0)
                return kErrNotFound;
            from_[k] = from[k];
            withinArrays_ = withinArrays_ && to[k] < count && to[k] >= from[k];
            last_[k] = to[k] < count - 1 ? to[k] : count - 1;
            cur_[k] = from[k];
            step_[k] = parameter ? prElementSize(record) : colStride(record);
        }
        return kOk;
    }
    const Position& at() const { return at_; }
    // False when a level's range is reversed or reaches past its array.
    bool withinArrays() const { return withinArrays_; }
    // 0 with the next combination ready, 0x80000008 after the last one.
    Result advance()
    {
        for (uint32_t k = levels_; k-- > 0;) {
            if (cur_[k] < from_[k])
                return kErrNotFound;
            const bool bits = bitParameter_ && k + 1 == levels_;
            if (cur_[k] < last_[k]) {
                ++cur_[k];
                if (bits) {
                    ++at_.bit;
                    at_.normalise();
                } else {
                    at_.byte += step_[k];
                }
                return kOk;
            }
            const uint64_t back = uint64_t(cur_[k] - from_[k]);
            cur_[k] = from_[k];
            if (bits) {
                const uint64_t absolute = at_.byte * 8 + at_.bit - back;
                at_.byte = absolute / 8;
                at_.bit = absolute % 8;
            } else {
                at_.byte -= back * step_[k];
            }
        }
        return kErrEnd;
    }

private:
    uint32_t levels_ = 0;
    Position at_;
    bool bitParameter_ = false;
    bool withinArrays_ = true;
    uint32_t from_[kMaxRangeLevels] = {};
    uint32_t last_[kMaxRangeLevels] = {};
    uint32_t cur_[kMaxRangeLevels] = {};
    uint64_t step_[kMaxRangeLevels] = {};
};

// Range reads and writes open the image, then find the first element and set up the cursor from it.
Result openRange(const void* data, uint32_t length, const char* rootId, const RangeAddress& a, const uint32_t* from,
                 const uint32_t* to, uint32_t levels, View* v, GetTagVisitorForArray* chain, Nav* start,
                 RangeCursor* cursor)
{
    Result r = openView(data, length, rootId, v);
    if (r != kOk)
        return r;
    if (levels > kMaxRangeLevels || !from || !to)
        return kErrArgument;
    r = a.byId ? navigateIds(*v, a.ids, from, levels, chain, start)
               : navigatePath(*v, a.path, a.pathLength, from, levels, chain, start);
    if (r != kOk)
        return r;
    return cursor->init(*chain, *start, from, to, levels);
}

Result readRange(OVariantArray* values, const void* data, uint32_t length, const char* rootId,
                 const RangeAddress& a, const uint32_t* from, const uint32_t* to, uint32_t levels)
{
    if (!values)
        return kErrArgument;
    View v;
    GetTagVisitorForArray chain;
    Nav start;
    RangeCursor cursor;
    Result r = openRange(data, length, rootId, a, from, to, levels, &v, &chain, &start, &cursor);
    if (r != kOk)
        return r;
    if (start.kind != 1)
        return kErrArgument;
    // A caller that asked for more elements than the stored arrays hold
    // would otherwise take the unfilled rest of its array as read values.
    if (!cursor.withinArrays())
        return kErrNotFound;
    uint32_t position = 0;
    for (;;) {
        OVariant value;
        if (readAt(v, start.record, cursor.at(), &value) == kOk) {
            if (values->setAt(position, value) != OVARIANT_OK)
                return kErrEnd;
            ++position;
        }
        r = cursor.advance();
        if (r == kErrEnd)
            return kOk;
        if (r != kOk)
            return r;
    }
}

Result writeRange(IGetArrayValueStrategy& strategy, void* data, uint32_t length, const char* rootId,
                  const RangeAddress& a, const uint32_t* from, const uint32_t* to, uint32_t levels, uint32_t mode)
{
    View v;
    GetTagVisitorForArray chain;
    Nav start;
    RangeCursor cursor;
    Result r = openRange(data, length, rootId, a, from, to, levels, &v, &chain, &start, &cursor);
    if (r != kOk)
        return r;
    for (;;) {
        const OVariant& value = strategy.next();
        if (!value.isValid())
            return kErrEnd;
        Nav element = start;
        element.at = cursor.at();
        writeAt(v, element, value, mode);  // a failed element does not stop the range
        r = cursor.advance();
        if (r == kErrEnd)
            return kOk;
        if (r != kOk)
            return r;
    }
}

Result writeRangeFrom(const OVariantArray& values, void* data, uint32_t length, const char* rootId,
                      const RangeAddress& a, const uint32_t* from, const uint32_t* to, uint32_t levels,
                      bool sameValue, uint32_t mode)
{
    if (sameValue) {
        OVariant first;
        if (values.getCount() == 0 || values.getAt(&first, 0) != OVARIANT_OK)
            return kErrEnd;
        GetArrayValueStrategyForSameValue strategy(first);
        return writeRange(strategy, data, length, rootId, a, from, to, levels, mode);
    }
    GetArrayValueStrategyForDiffValue strategy(values);
    return writeRange(strategy, data, length, rootId, a, from, to, levels, mode);
}

Result flagRange(void* data, uint32_t length, const char* rootId, const RangeAddress& a, const uint32_t* from,
                 const uint32_t* to, uint32_t levels, int flag)
{
    OVariant value;
    value.setInt(flag);
    GetArrayValueStrategyForSameValue strategy(value);
    return writeRange(strategy, data, length, rootId, a, from, to, levels, 2);
}

} // namespace
} // namespace exportdata
} // namespace MMS

using namespace MMS;
using namespace MMS::exportdata;

// ---- ranges -----------------------------------------------------------------

uint32_t mms_getExportedArrayValues(OVariantArray* values, const void* data, uint32_t length, const char* rootId,
                                    const char* path, uint32_t pathLength, const uint32_t* from,
                                    const uint32_t* to, uint32_t levels)
{
    return readRange(values, data, length, rootId, byPath(path, pathLength), from, to, levels);
}

uint32_t mms_getExportedArrayValuesById(OVariantArray* values, const void* data, uint32_t length,
                                        const char* rootId, const uint32_t* ids, const uint32_t* from,
                                        const uint32_t* to, uint32_t levels)
{
    return readRange(values, data, length, rootId, byIds(ids), from, to, levels);
}

uint32_t mms_setExportedArrayValues(const OVariantArray& values, void* data, uint32_t length, const char* rootId,
                                    const char* path, uint32_t pathLength, const uint32_t* from,
                                    const uint32_t* to, uint32_t levels, bool sameValue, uint32_t mode)
{
    return writeRangeFrom(values, data, length, rootId, byPath(path, pathLength), from, to, levels, sameValue,
                          mode);
}

uint32_t mms_setExportedArrayValuesById(const OVariantArray& values, void* data, uint32_t length,
                                        const char* rootId, const uint32_t* ids, const uint32_t* from,
                                        const uint32_t* to, uint32_t levels, bool sameValue, uint32_t mode)
{
    return writeRangeFrom(values, data, length, rootId, byIds(ids), from, to, levels, sameValue, mode);
}

uint32_t mms_nextIndex(uint32_t* current, const uint32_t* from, const uint32_t* to, uint32_t levels)
{
    if (!current || !from || !to)
        return kErrArgument;
    for (uint32_t k = levels; k-- > 0;) {
        if (to[k] < from[k])
            return kErrArgument;
        if (current[k] < from[k] || current[k] > to[k])
            return kErrNotFound;
        if (current[k] < to[k]) {
            ++current[k];
            return kOk;
        }
        current[k] = from[k];
    }
    return kErrEnd;
}

// ---- flag buffers -----------------------------------------------------------

uint32_t mms_setExportedFlag(void* data, uint32_t length, const char* rootId)
{
    return mms_setExportedPrm(OVariant(1), data, length, rootId, nullptr, 0, nullptr, 0, 2);
}

uint32_t mms_clearExportedFlag(void* data, uint32_t length, const char* rootId)
{
    return mms_setExportedPrm(OVariant(0), data, length, rootId, nullptr, 0, nullptr, 0, 2);
}

uint32_t mms_setExportedFlagAt(void* data, uint32_t length, const char* path, uint32_t pathLength,
                               const uint32_t* indices, uint32_t indexCount, const char* rootId)
{
    return mms_setExportedPrm(OVariant(1), data, length, rootId, path, pathLength, indices, indexCount, 2);
}

uint32_t mms_setExportedFlagById(void* data, uint32_t length, const uint32_t* ids, const uint32_t* indices,
                                 uint32_t levels, const char* rootId)
{
    return mms_setExportedPrmById(OVariant(1), data, length, rootId, ids, indices, levels, 2);
}

uint32_t mms_setExportedFlagRange(void* data, uint32_t length, const char* path, uint32_t pathLength,
                                  const uint32_t* from, const uint32_t* to, uint32_t levels, const char* rootId)
{
    return flagRange(data, length, rootId, byPath(path, pathLength), from, to, levels, 1);
}

uint32_t mms_setExportedFlagRangeById(void* data, uint32_t length, const uint32_t* ids, const uint32_t* from,
                                      const uint32_t* to, uint32_t levels, const char* rootId)
{
    return flagRange(data, length, rootId, byIds(ids), from, to, levels, 1);
}

uint32_t mms_clearExportedFlagRangeById(void* data, uint32_t length, const uint32_t* ids, const uint32_t* from,
                                        const uint32_t* to, uint32_t levels, const char* rootId)
{
    return flagRange(data, length, rootId, byIds(ids), from, to, levels, 0);
}

