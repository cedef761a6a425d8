// Records from outside a collection: imported into the current layout,
// validated and repaired value by value.
#include "CollectionBase.h"

#include <algorithm>
#include <cstring>

#include "DefaultProcs.h"
#include "RecordChecksum.h"

namespace vega {

namespace {

// Bytes 16-19 (version, attribute, record type) must be present to read a record.
constexpr uint32_t kRecordMarksBytes = 20;
constexpr MemStatus kMemNoRecord = 0xFFFA;
constexpr MemStatus kMemWrongLength = 0xFFFA;
constexpr MemStatus kMemReplaced = 0xFFE8;

} // namespace

// ---------------------------------------------------------------- import, validation, repair

MemStatus CCollectionBase::ImportRecord(const uint8_t* source, uint32_t sourceBytes, uint8_t* target,
                                        uint32_t targetBytes)
{
    if (!source || !target || !rows_)
        return kMemNotSupported;
    if (sourceBytes < kRecordMarksBytes)
        return kMemNoData;
    const uint32_t rt = GetRecordVariant(source);
    const RecordTypeDesc* row = GetRow(rt);
    // The record type comes from the record; one this collection does not
    // hold names no row of it.
    if (!row)
        return kMemOutOfRange;
    const uint16_t version = GetRecordVersion(source);
    if (!IsChecksumValid(source, sourceBytes))
        return kMemNoData;
    lastImportConverted_ = false;
    const uint32_t size = CurrentRecordSize(rt);

    if (version == row->currentVersion) {
        // Records of every type of a slot may come at the slot's length (that
        // of record type 0; the second checksum keeps such a record intact);
        // the bytes past the record's own layout are carried, not read. A
        // record longer than that is not one of this collection's.
        const uint32_t slot = std::max(size, CurrentRecordSize(0));
        if (size == 0)
            return kMemUnknownLayout;
        if (revision_.exactCurrentLength && sourceBytes != size && sourceBytes != slot)
            return kMemWrongLength;
        if (sourceBytes > slot)
            return kMemUnknownLayout;
        if (targetBytes < std::max(size, sourceBytes))
            return kMemBufferTooSmall;
        std::memcpy(target, source, sourceBytes);
        if (sourceBytes < size)
            std::memset(target + sourceBytes, 0, size - sourceBytes);
        const MemStatus status = revision_.repairOnImport ? RepairRecord(target, size, rt) : kMemOk;
        UpdateChecksum(target);
        return status;
    }
    if (version <= row->lastVersion) {
        const MemModelTable& model = memory_->Model();
        const RecordVersion* versions = model.recordVersionTable && row->recordType < model.recordVersionCount
                                            ? model.recordVersionTable[row->recordType]
                                            : nullptr;
        if (!versions || !versions[version].upgrade)
            return kMemUnknownLayout;
        std::memset(target, 0, targetBytes);
        const MemStatus status = versions[version].upgrade(source, sourceBytes, target, targetBytes);
        if (status != kMemOk)
            return status;
        lastImportConverted_ = true;
        return kMemOk;
    }
    // A newer layout than this memory knows cannot be read safely unless its
    // record type only ever appends.
    if (!newerByPrefix_ || size == 0 || sourceBytes < size)
        return kMemUnknownLayout;
    if (targetBytes < size)
        return kMemBufferTooSmall;
    std::memset(target, 0, targetBytes);
    MemStatus status = ConvertRecordLayout(target, size, source, sourceBytes);
    if (status != kMemOk)
        return status;
    lastImportConverted_ = true;
    status = revision_.repairOnImport ? RepairRecord(target, size, rt) : kMemOk;
    UpdateChecksum(target);
    return status;
}

MemStatus CCollectionBase::ConvertRecordLayout(uint8_t* target, uint32_t targetBytes, const uint8_t* source,
                                               uint32_t sourceBytes)
{
    if (!target || !source)
        return kMemNotSupported;
    if (sourceBytes < kRecordMarksBytes || targetBytes < kRecordMarksBytes)
        return kMemUnknownLayout;
    const RecordTypeDesc* row = GetRow(GetRecordVariant(source));
    if (!row)
        return kMemOutOfRange;
    if (GetRecordVersion(source) > row->currentVersion) {
        if (sourceBytes < targetBytes)
            return kMemUnknownLayout;
        std::memcpy(target, source, targetBytes);
    } else {
        if (sourceBytes > targetBytes)
            return kMemUnknownLayout;
        std::memcpy(target, source, sourceBytes);
    }
    SetRecordLayoutVersion(target, row->currentVersion);
    UpdateChecksum(target);
    return kMemOk;
}

MemStatus CCollectionBase::ValidateRecord(const uint8_t* record, uint32_t bytes)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    if (!initialised_)
        return kMemNotSupported;
    if (!record || bytes < kRecordMarksBytes || GetRecordVariant(record) >= rowCount_)
        return kMemOutOfRange;
    const MemStatus status = ImportRecord(record, bytes, workRecord_, workRecordSize_);
    if (status != kMemOk)
        return status;
    return CheckRecordValues(workRecord_, GetRecordVariant(workRecord_));
}

MemStatus CCollectionBase::CheckRecordValues(const uint8_t* record, uint32_t rt)
{
    MemStatus status = kMemOk;
    const RecordLayout* layout = RecordLayoutOf(record, rt, &status);
    if (!layout)
        return status;
    MemStatus result = kMemOk;
    WalkRecordLayout(*layout, shapes_, Divisor(rt), [&](const LayoutRun& run) {
        if (run.valueType == kTypeBit || run.valueType == kTypeS32 || run.item->element == revision_.uncheckedElement)
            return true;
        CElement* element = memory_->GetElement(run.item->element);
        const int32_t minimum = element->GetStaticMin(run.parameter);
        const int32_t maximum = element->GetStaticMax(run.parameter);
        for (uint32_t i = 0; i < run.values; ++i) {
            const int32_t value = ReadStoredValue(record + run.offset, run.valueType, i);
            // Element 0 parameter 0 out of range is set to its maximum when
            // the record is imported, so it does not make the record invalid.
            if (!StoredValueInRange(run.valueType, value, minimum, maximum, nullptr) &&
                !(run.item->element == 0 && run.parameter == 0)) {
                result = kMemOutOfRange;
                return false;
            }
        }
        return true;
    });
    return result;
}

MemStatus CCollectionBase::RepairRecord(uint8_t* record, uint32_t bytes, uint32_t rt)
{
    if (!record)
        return kMemNoRecord;
    MemStatus status = kMemOk;
    const RecordLayout* layout = RecordLayoutOf(record, rt, &status);
    if (!layout)
        return status;
    const RecordTypeDesc& row = *GetRow(rt);
    MemStatus result = kMemOk;
    WalkRecordLayout(*layout, shapes_, row.channelDivisor, [&](const LayoutRun& run) {
        if (run.valueType == kTypeBit || run.item->element == revision_.uncheckedElement)
            return true;
        CElement* element = memory_->GetElement(run.item->element);
        const int32_t minimum = element->GetStaticMin(run.parameter);
        const int32_t maximum = element->GetStaticMax(run.parameter);
        const ChannelRange range = ItemChannels(*run.item, *element, 0, row, run.values);
        uint8_t* values = record + run.offset;
        for (uint32_t i = 0; i < run.values; ++i) {
            const int32_t value = ReadStoredValue(values, run.valueType, i);
            bool above = false;
            if (StoredValueInRange(run.valueType, value, minimum, maximum, &above))
                continue;
            int32_t replacement = 0;
            if (RepairValue(&replacement, run.item->element, range.first + i, run.parameter, value, above) ==
                kMemReplaced) {
                WriteStoredValue(values, run.valueType, i, replacement);
            } else if (run.valueType == kTypeU16) {
                if (run.item->element == 0 && run.parameter == 0) {
                    WriteStoredValue(values, run.valueType, i, maximum);
                    WriteRecordChecksum(record, bytes);
                } else {
                    result = kMemOutOfRange;
                }
            }
        }
        return true;
    });
    return result;
}

MemStatus CCollectionBase::RepairValue(int32_t* out, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                                       bool above)
{
    *out = 0;
    if (!memory_ || !memory_->GetElement(elementId))
        return kMemOutOfRange;
    // The element's reset rule on this memory; the value being replaced is
    // the rule's option word.
    tq::GetResetValue(*memory_, out, static_cast<uint32_t>(value), elementId, ch, prm, above ? 1 : 0);
    return kMemReplaced;
}

} // namespace vega
