// Single values and runs of values inside a record image, read and written
// through the elements.
#include "CollectionBase.h"

#include <algorithm>
#include <cstring>

#include "DefaultProcs.h"
#include "RecordChecksum.h"

namespace vega {

namespace {

constexpr MemStatus kMemRecallBlocked = 0xFFF8;

} // namespace

// ---------------------------------------------------------------- values inside a record

bool CCollectionBase::IsImageElement(const RecordTypeDesc* row, const CElement* element) const
{
    return row && element && (row->flags & kRecordFlagSceneStore) != 0 && element->GetArea() == kAreaCurrent;
}

const LayoutRunIndex& CCollectionBase::RunsOf(const RecordLayout& layout, uint32_t divisor)
{
    for (const auto& known : layoutRuns_)
        if (known->Indexes(layout, divisor))
            return *known;
    layoutRuns_.push_back(std::make_unique<LayoutRunIndex>(IndexLayoutRuns(layout, shapes_, divisor)));
    return *layoutRuns_.back();
}

MemStatus CCollectionBase::LocateInLayout(const RecordLayout* layout, uint32_t elementId, uint32_t prm, uint32_t ch,
                                          uint32_t* offset, uint32_t* bit, uint32_t* count)
{
    *offset = 0;
    if (bit)
        *bit = 0;
    if (count)
        *count = 0;
    if (!layout)
        return kMemUnknownLayout;
    // The first run of (element, prm) that holds channel ch, as a walk of the
    // layout meets it; a layout that cannot be laid out whole holds no value
    // the walk does not reach first.
    const std::lock_guard<std::mutex> guard(runsLock_);
    const LayoutRunIndex& index = RunsOf(*layout, Divisor(0));
    if (const auto* runs = index.Find(elementId, prm))
        for (const LayoutRunIndex::Run& run : *runs) {
            if (ch >= run.values)
                continue;
            const uint32_t width = TypeWidth(run.valueType);
            *offset = run.offset + (width == 0 ? ch / 8 : width * ch);
            if (bit)
                *bit = width == 0 ? ch % 8 : 0;
            if (count)
                *count = run.values;
            return kMemOk;
        }
    return index.invalid ? kMemUnknownLayout : kMemOutOfRange;
}

MemStatus CCollectionBase::LocateParamInRecord(const uint8_t* record, uint32_t elementId, uint32_t prm,
                                               uint32_t* offset, uint32_t* count)
{
    *offset = 0;
    *count = 0;
    if (!record || !initialised_)
        return kMemNotSupported;
    MemStatus status = kMemOk;
    const RecordLayout* layout = RecordLayoutOf(record, GetRecordVariant(record), &status);
    if (!layout)
        return status;
    return LocateInLayout(layout, elementId, prm, 0, offset, nullptr, count);
}

MemStatus CCollectionBase::ReadLayoutValue(uint32_t rt, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* out,
                                           const uint8_t* record)
{
    *out = 0;
    if (!record)
        return kMemNotSupported;
    MemStatus status = kMemOk;
    const RecordLayout* layout = RecordLayoutOf(record, rt, &status);
    if (!layout)
        return status;
    uint32_t offset = 0;
    uint32_t bit = 0;
    status = LocateInLayout(layout, elementId, prm, ch, &offset, &bit, nullptr);
    if (status != kMemOk)
        return status;
    const uint8_t type = memory_->GetElement(elementId)->GetValueType(prm);
    *out = ReadStoredValue(record + offset, type, type == kTypeBit ? bit : 0);
    return kMemOk;
}

MemStatus CCollectionBase::WriteLayoutValue(uint32_t elementId, uint32_t prm, uint32_t ch, int32_t value,
                                            uint8_t* record)
{
    if (!record)
        return kMemNotSupported;
    MemStatus status = kMemOk;
    const RecordLayout* layout = RecordLayoutOf(record, GetRecordVariant(record), &status);
    if (!layout)
        return status;
    uint32_t offset = 0;
    uint32_t bit = 0;
    status = LocateInLayout(layout, elementId, prm, ch, &offset, &bit, nullptr);
    if (status != kMemOk)
        return status;
    const uint8_t type = memory_->GetElement(elementId)->GetValueType(prm);
    const uint32_t index = type == kTypeBit ? bit : 0;
    // Compared in stored form: what the record would hold after the write.
    uint8_t stored[4] = {};
    WriteStoredValue(stored, type, 0, value);
    if (ReadStoredValue(stored, type, 0) == ReadStoredValue(record + offset, type, index))
        return kMemUnchanged;
    WriteStoredValue(record + offset, type, index, value);
    return kMemOk;
}

MemStatus CCollectionBase::GetLayoutValue(const uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t ch,
                                          int32_t* out)
{
    *out = 0;
    if (!record)
        return kMemNotSupported;
    return ReadLayoutValue(GetRecordVariant(record), elementId, prm, ch, out, record);
}

MemStatus CCollectionBase::SetLayoutValue(uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t ch,
                                          int32_t value)
{
    const MemStatus status = WriteLayoutValue(elementId, prm, ch, value, record);
    if (status == kMemOk)
        UpdateChecksum(record);
    return status;
}

namespace {

// Runs one element operation with the element's context pointed into an
// image record; the context goes back home afterwards unless asked to stay.
template <typename Op>
MemStatus InImageRecord(CElement& element, uint8_t* record, uint8_t* home, bool writes, bool stayInRecord, Op&& op)
{
    const MemStatus redirected = element.RedirectToRecord(record);
    if (redirected != kMemOk)
        return redirected;
    CMixerMemory* memory = element.GetMemory();
    const bool wasInRecord = element.GetInRecordFlag();
    const bool wasActive = memory->IsActive();
    element.SetInRecordFlag(true);
    if (writes)
        memory->SetActive(false);
    const MemStatus status = op();
    if (writes)
        memory->SetActive(wasActive);
    element.SetInRecordFlag(wasInRecord);
    if (!stayInRecord)
        element.SetContextData(home, false);
    return status;
}

} // namespace

MemStatus CCollectionBase::SetValueInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t prm,
                                            int32_t value, uint32_t planes, uint32_t kind)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    if (!initialised_ || !record)
        return kMemNotSupported;
    CElement* element = memory_->GetElement(elementId);
    if (!element)
        return kMemOutOfRange;
    MemStatus status;
    if (IsImageElement(GetRow(GetRecordVariant(record)), element)) {
        status = InImageRecord(*element, record, HomeData(), true, false,
                               [&] { return element->SetValueCore(ch, prm, value, planes, true, kind, true); });
    } else {
        status = WriteLayoutValue(elementId, prm, ch, value, record);
    }
    if (status == kMemOk)
        UpdateChecksum(record);
    return status;
}

CElement* CCollectionBase::ImageElementAtHome(uint8_t* record, uint32_t elementId, uint8_t** image, bool* imageFound,
                                             std::vector<ImagePlace>* places)
{
    CElement* element = memory_->GetElement(elementId);
    if (!element || !IsImageElement(GetRow(GetRecordVariant(record)), element))
        return nullptr;
    // The write would point the element's context into the record and back
    // home afterwards: only an element already at home is left as it was.
    uint8_t* home = HomeData();
    if (element->GetContextData() != home)
        return nullptr;
    if (!*imageFound) {
        // Every element's image starts at the same place of the record.
        *imageFound = true;
        if (element->RedirectToRecord(record) == kMemOk)
            *image = element->GetContextData();
        element->SetContextData(home, false);
    }
    if (!*image)
        return nullptr;
    places->assign(element->GetParamCount(), ImagePlace{});
    for (uint32_t prm = 0; prm < places->size(); ++prm) {
        const ParamInfo* info = element->GetParamInfo(prm);
        const uint8_t* array = element->ParamArray(prm);
        if (info && array && !memory_->Model().minMaxProcs.At(info->minMaxProc))
            (*places)[prm] = ImagePlace{info, array - home};
    }
    return element;
}

void CCollectionBase::SetValuesInRecord(uint8_t* record, const RecordValue* values, size_t count, uint32_t planes,
                                        uint32_t kind)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    if (!initialised_ || !record)
        return;
    uint8_t* image = nullptr;
    bool imageFound = false;
    // The element at hand, looked up again after every write (which may
    // change what was found) and wherever the element changes.
    bool known = false;
    uint32_t elementId = 0;
    CElement* element = nullptr;
    std::vector<ImagePlace> places;
    for (size_t i = 0; i < count; ++i) {
        const RecordValue& v = values[i];
        if (!known || v.elementId != elementId) {
            known = true;
            elementId = v.elementId;
            element = ImageElementAtHome(record, elementId, &image, &imageFound, &places);
        }
        if (element && v.ch < element->GetChannelCount() && v.prm < places.size() && places[v.prm].info) {
            const ParamInfo& info = *places[v.prm].info;
            const int32_t value = CElement::ClampOf(&info, v.value, info.minimum, info.maximum);
            if (value == CElement::RawAt(image + places[v.prm].offset, info.valueType, v.ch)) {
                // As the write's entry would: a set that is not nested starts
                // its accumulated planes afresh.
                ElementContextBlock* block = element->GetContextBlock();
                if (block->setNesting == 0)
                    block->accumulatedPlanes = 0;
                continue;
            }
        }
        CCollectionBase::SetValueInRecord(record, v.elementId, v.ch, v.prm, v.value, planes, kind);
        known = false;
    }
}

MemStatus CCollectionBase::GetValueInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t prm,
                                            int32_t* out)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    *out = 0;
    if (!initialised_ || !record)
        return kMemNotSupported;
    CElement* element = memory_->GetElement(elementId);
    if (!element)
        return kMemOutOfRange;
    if (IsImageElement(GetRow(GetRecordVariant(record)), element)) {
        if (ch >= element->GetChannelCount() || prm >= element->GetParamCount())
            return kMemOutOfRange;
        return InImageRecord(*element, record, HomeData(), false, keepRecordContext_, [&] {
            *out = element->GetRawValue(ch, prm);
            return kMemOk;
        });
    }
    return ReadLayoutValue(GetRecordVariant(record), elementId, prm, ch, out, record);
}

MemStatus CCollectionBase::SetParamValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t bytes,
                                                  const void* buffer, uint32_t planes)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    if (!initialised_ || !record || !buffer)
        return kMemNotSupported;
    CElement* element = memory_->GetElement(elementId);
    if (!element || prm >= element->GetParamCount())
        return kMemOutOfRange;
    if (IsImageElement(GetRow(GetRecordVariant(record)), element)) {
        const MemStatus status = InImageRecord(*element, record, HomeData(), true, false, [&] {
            return element->SetParamValuesRaw(prm, bytes, buffer, planes);
        });
        if (status == kMemOk)
            UpdateChecksum(record);
        return status;
    }
    uint32_t offset = 0;
    uint32_t count = 0;
    MemStatus status = LocateParamInRecord(record, elementId, prm, &offset, &count);
    if (status != kMemOk)
        return status;
    const uint8_t type = element->GetValueType(prm);
    const uint32_t need = RunBytes(type, count);
    if (bytes < need)
        return kMemBufferTooSmall;
    const auto* in = static_cast<const uint8_t*>(buffer);
    const uint32_t width = TypeWidth(type);
    if (width <= 1) {
        std::memcpy(record + offset, in, need);
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            if (width == 2) {
                uint16_t v;
                std::memcpy(&v, in + 2 * i, 2);
                StoreBE16(record + offset + 2 * i, v);
            } else {
                uint32_t v;
                std::memcpy(&v, in + 4 * i, 4);
                StoreBE32(record + offset + 4 * i, v);
            }
        }
    }
    UpdateChecksum(record);
    return kMemOk;
}

MemStatus CCollectionBase::GetParamValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t bytes,
                                                  void* buffer)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    if (!initialised_ || !record || !buffer)
        return kMemNotSupported;
    CElement* element = memory_->GetElement(elementId);
    if (!element || prm >= element->GetParamCount())
        return kMemOutOfRange;
    if (IsImageElement(GetRow(GetRecordVariant(record)), element))
        return InImageRecord(*element, record, HomeData(), false, false,
                             [&] { return element->GetParamValues(prm, bytes, buffer); });
    uint32_t offset = 0;
    uint32_t count = 0;
    MemStatus status = LocateParamInRecord(record, elementId, prm, &offset, &count);
    if (status != kMemOk)
        return status;
    const uint8_t type = element->GetValueType(prm);
    const uint32_t need = RunBytes(type, count);
    if (bytes < need)
        return kMemBufferTooSmall;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t width = TypeWidth(type);
    if (width <= 1) {
        std::memcpy(out, record + offset, need);
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            if (width == 2) {
                const uint16_t v = LoadBE16(record + offset + 2 * i);
                std::memcpy(out + 2 * i, &v, 2);
            } else {
                const uint32_t v = LoadBE32(record + offset + 4 * i);
                std::memcpy(out + 4 * i, &v, 4);
            }
        }
    }
    return kMemOk;
}

MemStatus CCollectionBase::SetChannelValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t first,
                                                    uint32_t last, const uint8_t* values, uint32_t planes,
                                                    uint32_t kind)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    if (!initialised_ || !record || !values)
        return kMemNotSupported;
    CElement* element = memory_->GetElement(elementId);
    if (!element || first > last || last >= element->GetParamCount())
        return kMemOutOfRange;
    if (IsImageElement(GetRow(GetRecordVariant(record)), element)) {
        const MemStatus status = InImageRecord(*element, record, HomeData(), true, false, [&] {
            return element->SetChannelValues(ch, first, last, values, planes, kind);
        });
        if (status == kMemOk)
            UpdateChecksum(record);
        return status;
    }
    MemStatus status = kMemOk;
    const RecordLayout* layout = RecordLayoutOf(record, GetRecordVariant(record), &status);
    if (!layout)
        return status;
    // Every parameter is located before anything is written, so a missing
    // one leaves the record as it was.
    for (uint32_t prm = first; prm <= last; ++prm) {
        uint32_t offset = 0;
        status = LocateInLayout(layout, elementId, prm, ch, &offset, nullptr, nullptr);
        if (status != kMemOk)
            return status;
    }
    uint32_t position = 0;
    for (uint32_t prm = first; prm <= last; ++prm) {
        uint32_t offset = 0;
        uint32_t bit = 0;
        LocateInLayout(layout, elementId, prm, ch, &offset, &bit, nullptr);
        const uint8_t type = element->GetValueType(prm);
        const uint32_t width = TypeWidth(type);
        if (width == 0) {
            WriteStoredValue(record + offset, type, bit, values[position]);
            position += 1;
        } else {
            std::memcpy(record + offset, values + position, width);
            position += width;
        }
    }
    UpdateChecksum(record);
    return kMemOk;
}

MemStatus CCollectionBase::GetChannelValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t first,
                                                    uint32_t last, uint8_t* out)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    if (!initialised_ || !record || !out)
        return kMemNotSupported;
    CElement* element = memory_->GetElement(elementId);
    if (!element || first > last || last >= element->GetParamCount())
        return kMemOutOfRange;
    if (IsImageElement(GetRow(GetRecordVariant(record)), element))
        return InImageRecord(*element, record, HomeData(), false, false,
                             [&] { return element->GetChannelValues(ch, first, last, out); });
    if (keepRecordContext_) {
        out[0] = 0;
        return kMemRecallBlocked;
    }
    MemStatus status = kMemOk;
    const RecordLayout* layout = RecordLayoutOf(record, GetRecordVariant(record), &status);
    if (!layout)
        return status;
    uint32_t position = 0;
    for (uint32_t prm = first; prm <= last; ++prm) {
        uint32_t offset = 0;
        uint32_t bit = 0;
        status = LocateInLayout(layout, elementId, prm, ch, &offset, &bit, nullptr);
        if (status != kMemOk) {
            out[position] = 0;
            return status;
        }
        const uint8_t type = element->GetValueType(prm);
        const uint32_t width = TypeWidth(type);
        if (width == 0) {
            out[position++] = static_cast<uint8_t>(ReadStoredValue(record + offset, type, bit));
        } else {
            std::memcpy(out + position, record + offset, width);
            position += width;
        }
    }
    out[position] = 0;
    return kMemOk;
}

} // namespace vega
