// A collection's records whole: their marks and checksum, and each record
// packed from the elements and unpacked into them.
#include "CollectionBase.h"

#include <algorithm>
#include <cstring>

#include "DefaultProcs.h"
#include "RecordChecksum.h"

namespace vega {

namespace {

constexpr uint32_t kRecordTypeOffset = 19;
constexpr uint16_t kNoEntry = 0xFFFF;

// Packs channels first.. of a run's parameter from the element's array in its
// current context into the run's bytes (all zero), each as GetRawValue reads
// it and WriteStoredValue stores it: the array holds them in the record's own
// form, so they are copied as they lie. Channels past the element's stay
// zero. A value with no storage to read is 0 and told to the memory, as that
// read tells it. False, with nothing written, for a type the array does not
// hold as the run does.
bool PackFromArray(const CElement& element, const LayoutRun& run, uint32_t first, uint8_t* out)
{
    const uint8_t* array = element.ParamArray(run.parameter);
    const ParamInfo* info = element.GetParamInfo(run.parameter);
    const uint32_t channels = element.GetChannelCount();
    const uint32_t count = first < channels ? std::min(run.values, channels - first) : 0;
    if (!array || !info) {
        if (const CMixerMemory* memory = element.GetMemory())
            for (uint32_t i = 0; i < count; ++i)
                memory->ReportStorageMiss(element.GetId(), first + i, run.parameter);
        return true;
    }
    if (info->valueType != run.valueType)
        return false;
    switch (run.valueType) {
    case kTypeU8:
    case kTypeS8:
    case kTypeU16:
    case kTypeS16:
    case kTypeU32:
    case kTypeS32: {
        const uint32_t width = TypeWidth(run.valueType);
        if (count != 0)
            std::memcpy(out, array + width * first, width * count);
        return true;
    }
    case kTypeBit:
        // The run's bytes are zero: only the set bits are written.
        if (first % 8 == 0) {
            std::memcpy(out, array + first / 8, count / 8);
            if (count % 8 != 0)
                out[count / 8] = uint8_t(array[(first + count) / 8] & ((1u << (count % 8)) - 1));
        } else {
            for (uint32_t i = 0; i < count; ++i)
                if (CElement::RawAt(array, kTypeBit, first + i) != 0)
                    out[i / 8] |= uint8_t(1u << (i % 8));
        }
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------- record marks

uint32_t CCollectionBase::GetRecordVariant(const uint8_t* record) const
{
    return record[kRecordTypeOffset];
}

uint16_t CCollectionBase::GetRecordVersion(const uint8_t* record) const
{
    return GetRecordLayoutVersion(record);
}

void CCollectionBase::UpdateChecksum(uint8_t* record)
{
    if (!record)
        return;
    const uint32_t size = CurrentRecordSize(GetRecordVariant(record));
    if (size == 0)
        return;
    WriteRecordChecksum(record, size);
    if (revision_.dualChecksumTypeWord >= 0 && typeWord_ == uint32_t(revision_.dualChecksumTypeWord))
        WriteRecordChecksum(record, CurrentRecordSize(0));
}

bool CCollectionBase::IsChecksumValid(const uint8_t* record, uint32_t bytes)
{
    return IsRecordChecksumValid(record, bytes);
}

bool CCollectionBase::VerifyChecksum(const uint8_t* record) const
{
    const uint32_t size = CurrentRecordSize(GetRecordVariant(record));
    return size != 0 && IsRecordChecksumValid(record, size);
}

const RecordLayout* CCollectionBase::RecordLayoutOf(const uint8_t* record, uint32_t rt, MemStatus* status) const
{
    const RecordTypeDesc* row = GetRow(rt);
    if (!row) {
        *status = kMemOutOfRange;
        return nullptr;
    }
    const RecordLayout* layout = GetLayout(rt, GetRecordVersion(record));
    *status = layout ? kMemOk : kMemUnknownLayout;
    return layout;
}

// ---------------------------------------------------------------- whole records

MemStatus CCollectionBase::GetData(uint32_t rt, uint32_t c, uint8_t* buffer, uint32_t bytes)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    if (!initialised_ || !buffer)
        return kMemNotSupported;
    // Records of every type of a slot are as long as record type 0's; a
    // longer type needs its own length as well.
    if (rt >= rowCount_ || bytes < CurrentRecordSize(0) || bytes < CurrentRecordSize(rt))
        return kMemOutOfRange;
    return ReadRecord(rt, c, buffer, true);
}

MemStatus CCollectionBase::ReadRecord(uint32_t rt, uint32_t c, uint8_t* record, bool fromMemory)
{
    if (!initialised_)
        return kMemNotSupported;
    RecordProcInfo info{uint16_t(rt), uint16_t(c), kNoEntry, 0, record};
    const uint32_t all = memory_->Revision().allPlanes;
    RunPreStoreProc(info, all);
    const MemStatus status = PackRecord(rt, c, record, fromMemory);
    RunPostStoreProc(info, all);
    // The marks say what the record is, whatever the header elements hold:
    // its current layout version and record type, then the checksum over them.
    if (status == kMemOk) {
        SetRecordLayoutVersion(record, GetCurrentVersion(rt));
        record[kRecordTypeOffset] = uint8_t(rt);
    }
    UpdateChecksum(record);
    return status;
}

MemStatus CCollectionBase::SetData(uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* record, uint32_t bytes,
                                   uint32_t procArgument, uint32_t kind)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    if (!initialised_)
        return kMemNotSupported;
    MemStatus status = ImportRecord(record, bytes, workRecord_, workRecordSize_);
    if (status != kMemOk)
        return status;
    {
        CElement* ctx = ContextElement();
        ScopedFlag bulk(ctx, &CElement::GetBulkWriteFlag, &CElement::SetBulkWriteFlag, true);
        ScopedFlag suspend(ctx, &CElement::GetCallbackSuspendFlag, &CElement::SetCallbackSuspendFlag, true);
        // The procs see the caller's record; they read it, the recall writes the imported copy.
        RecordProcInfo info{0, uint16_t(c), kNoEntry, 0, const_cast<uint8_t*>(record)};
        const uint32_t effective = GetRecallPlaneMask() & planes;
        RunPreRecallProc(info, effective, 0, procArgument);
        status = WriteRecord(kind, rt, c, effective, workRecord_, procArgument);
        RunPostRecallProc(info, effective, 0, procArgument);
    }
    NotifyRecalled(rt, c, planes);
    return status;
}

MemStatus CCollectionBase::WriteRecord(uint32_t kind, uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* record,
                                       uint32_t)
{
    if (!initialised_)
        return kMemNotSupported;
    ScopedFlag bulk(ContextElement(), &CElement::GetBulkWriteFlag, &CElement::SetBulkWriteFlag, true);
    return UnpackRecord(kind, rt, c, planes, record);
}

MemStatus CCollectionBase::LoadInitialData(uint32_t rt, uint32_t c, uint32_t planes)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    const RecordTypeDesc* row = GetRow(rt);
    if (!initialised_ || !row)
        return kMemNotSupported;
    const MemModelTable& model = memory_->Model();
    if (row->initialData == 0 || !model.initialDataTable || row->initialData >= model.initialDataCount ||
        !model.initialDataTable[row->initialData])
        return kMemNotSupported;
    const uint8_t* image = model.initialDataTable[row->initialData];
    const uint32_t imageSize =
        vega::CalcLayoutSize(GetLayout(rt, GetRecordVersion(image)), shapes_, Divisor(rt));
    if (imageSize == 0 || imageSize > workRecordSize_)
        return kMemUnknownLayout;
    // The procs may write into the record they are handed; the image itself
    // is model data and stays as it is.
    std::memcpy(workRecord_, image, imageSize);
    initialLoadBytes_ = imageSize;
    RecordProcInfo info{uint16_t(rt), uint16_t(c), kNoEntry, uint16_t(rt), workRecord_};
    RunPreRecallProc(info, planes, 0, 0);
    loadingInitialData_ = true;
    const MemStatus status = UnpackRecord(1, rt, c, planes, workRecord_);
    loadingInitialData_ = false;
    RunPostRecallProc(info, planes, 0, 0);
    return status;
}

void CCollectionBase::NotifyRecalled(uint32_t, uint32_t c, uint32_t planes)
{
    if (memory_ && memory_->IsActive())
        PostEvent(revision_.collectionRecalledEvent, typeWord_, 0, 0xFFFF, c, planes);
}

void CCollectionBase::PostEvent(uint32_t eventId, uint32_t value, uint32_t elementId, uint32_t prm, uint32_t ch,
                                uint32_t planes)
{
    CStackedCallback* stack = memory_->GetCallbackStack(eventId);
    if (!stack)
        return;
    MemEventRecord event;
    event.eventId = eventId;
    event.memory = memory_;
    event.element = memory_->GetElement(0);
    event.value = value;
    event.elementId = elementId;
    event.parameter = prm;
    event.channel = ch;
    stack->Dispatch(planes, event);
}

MemStatus CCollectionBase::PackRecord(uint32_t rt, uint32_t c, uint8_t* record, bool fromMemory)
{
    const RecordTypeDesc* row = GetRow(rt);
    const RecordLayout* layout = row ? GetLayout(rt, row->currentVersion) : nullptr;
    if (!layout)
        return kMemOutOfRange;
    if (!record)
        return kMemNotSupported;
    const uint32_t size = CurrentRecordSize(rt);
    if (size == 0)
        return kMemUnknownLayout;
    std::memset(record, 0, size);
    // The layout's runs as a walk of it visits them, worked out once.
    const LayoutRunIndex* index = nullptr;
    {
        const std::lock_guard<std::mutex> guard(runsLock_);
        index = &RunsOf(*layout, row->channelDivisor);
    }
    const auto pack = [&](const LayoutRun& run) {
        CElement* element = memory_->GetElement(run.item->element);
        const uint32_t channels = element->GetChannelCount();
        const bool useMemory = fromMemory || (run.item->flags & kItemFromMemory) != 0;
        const ChannelRange range = ItemChannels(*run.item, *element, c, *row, run.values);
        uint8_t* out = record + run.offset;
        const bool share = ItemChannelMode(run.item->flags) == kChannelModeShare;
        if (!share && range.first == 0 && run.values == channels) {
            if (useMemory) {
                element->CopyParamArrayOut(run.parameter, out, RunBytes(run.valueType, run.values));
            } else if (element->HasDefaultProc(run.parameter)) {
                for (uint32_t ch = 0; ch < channels; ++ch)
                    WriteStoredValue(out, run.valueType, ch, element->GetDefaultValue(ch, run.parameter));
            } else {
                const int32_t value = element->GetDefaultValue(0, run.parameter);
                for (uint32_t ch = 0; ch < channels; ++ch)
                    WriteStoredValue(out, run.valueType, ch, value);
            }
            return;
        }
        if (useMemory && PackFromArray(*element, run, range.first, out))
            return;
        for (uint32_t i = 0; i < run.values; ++i) {
            const uint32_t ch = range.first + i;
            if (ch >= channels)
                continue;
            WriteStoredValue(out, run.valueType, i,
                             useMemory ? element->GetRawValue(ch, run.parameter)
                                       : element->GetDefaultValue(ch, run.parameter));
        }
    };
    for (const LayoutRun& run : index->walk)
        pack(run);
    return kMemOk;
}

MemStatus CCollectionBase::UnpackRun(const LayoutRun& run, uint32_t kind, uint32_t c, uint32_t planes,
                                     const uint8_t* record, const RecordTypeDesc& row, bool raw)
{
    CElement* element = memory_->GetElement(run.item->element);
    const uint32_t channels = element->GetChannelCount();
    const uint32_t prm = run.parameter;
    const ChannelRange range = ItemChannels(*run.item, *element, c, row, run.values);
    const bool share = ItemChannelMode(run.item->flags) == kChannelModeShare;
    const bool wholeElement = !share && range.first == 0 && run.values == channels;
    const bool bitOneByOne = run.valueType == kTypeBit && !wholeElement;
    const uint8_t* in = record + run.offset;
    auto channelOf = [&](uint32_t i, uint32_t s) { return range.everyShare ? s * run.values + i : range.first + i; };

    // A run whose values all equal memory is passed over at once.
    if (TypeWidth(run.valueType) != 0) {
        // Nothing is written while comparing: the parameter's array is found once.
        const uint8_t* array = element->ParamArray(prm);
        const ParamInfo* info = element->GetParamInfo(prm);
        const auto stored = [&](uint32_t ch) {
            return array && info ? CElement::RawAt(array, info->valueType, ch) : element->GetRawValue(ch, prm);
        };
        bool equal = true;
        for (uint32_t s = 0; equal && s < range.shares; ++s)
            for (uint32_t i = 0; equal && i < run.values; ++i) {
                const uint32_t ch = channelOf(i, s);
                if (ch < channels && ReadStoredValue(in, run.valueType, i) != stored(ch))
                    equal = false;
            }
        if (equal)
            return kMemOk;
    }
    CElement* const* elements = memory_->GetElements();
    for (uint32_t s = 0; s < range.shares; ++s)
        for (uint32_t i = 0; i < run.values; ++i) {
            const uint32_t ch = channelOf(i, s);
            if (ch >= channels)
                continue;
            const int32_t value = ReadStoredValue(in, run.valueType, i);
            if (!bitOneByOne && value == element->GetRawValue(ch, prm))
                continue;
            if (recallFilter_ && !recallFilter_(elements, element->GetId(), prm, ch, 0))
                continue;
            if (raw && !bitOneByOne) {
                if (element->WriteRawValue(ch, prm, value, planes) == kMemOk) {
                    element->MarkChangedCore(ch, prm, planes, true, true);
                    element->MarkPending(ch, prm);
                }
            } else {
                element->SetValueCore(ch, prm, value, planes, true, kind, revision_.clampOnRecall);
            }
        }
    return kMemOk;
}

MemStatus CCollectionBase::UnpackRecord(uint32_t kind, uint32_t rt, uint32_t c, uint32_t planes,
                                        const uint8_t* record)
{
    if (!record)
        return kMemNotSupported;
    MemStatus status = kMemOk;
    const RecordLayout* layout = RecordLayoutOf(record, rt, &status);
    if (!layout)
        return status;
    const RecordTypeDesc& row = *GetRow(rt);
    const bool image = (row.flags & kRecordFlagSceneStore) != 0;
    const bool raw = image || memory_->IsInitialising();
    const uint32_t length = WalkRecordLayout(*layout, shapes_, row.channelDivisor, [](const LayoutRun&) { return true; });
    if (length == kLayoutInvalid)
        return kMemUnknownLayout;

    // Item starts, so that an image item can be compared with memory as one span.
    itemStarts_.assign(layout->itemCount + 1, length);
    WalkRecordLayout(*layout, shapes_, row.channelDivisor, [&](const LayoutRun& run) {
        itemStarts_[run.itemIndex] = run.itemStart;
        return true;
    });

    CElement* ctx = ContextElement();
    const bool procsEnabled = ctx ? ctx->GetProcsEnabled() : false;
    uint32_t currentItem = kLayoutInvalid;
    bool skipItem = false;
    bool procsCleared = false;
    auto endItem = [&] {
        if (procsCleared && ctx)
            ctx->SetProcsEnabled(procsEnabled, false);
        procsCleared = false;
    };
    WalkRecordLayout(*layout, shapes_, row.channelDivisor, [&](const LayoutRun& run) {
        if (run.itemIndex != currentItem) {
            endItem();
            currentItem = run.itemIndex;
            skipItem = (run.item->flags & kItemRecalled) == 0;
            CElement* element = memory_->GetElement(run.item->element);
            if (!skipItem && image && IsImageElement(&row, element))
                skipItem = ImageSpanEqual(*element, *run.item, row, record, itemStarts_[run.itemIndex],
                                          itemStarts_[run.itemIndex + 1]);
            if (!skipItem && image && ctx) {
                ctx->SetProcsEnabled(false, false);
                procsCleared = true;
            }
        }
        if (!skipItem)
            UnpackRun(run, kind, c, planes, record, row, raw);
        return true;
    });
    endItem();
    return kMemOk;
}

bool CCollectionBase::ImageSpanEqual(const CElement& element, const RecordLayoutItem& item, const RecordTypeDesc& row,
                                     const uint8_t* record, uint32_t start, uint32_t end) const
{
    // The span is compared only where this element's first value really sits
    // at the same place of the image; a table whose image does not mirror
    // the record is recalled value by value instead.
    uint32_t offset = 0;
    uint32_t width = 0;
    uint32_t bit = 0;
    const uint32_t firstChannel = ItemChannelMode(item.flags) == kChannelModeStatus ? row.statusChannel : 0;
    if (start < revision_.headerBytes || element.LocateValue(firstChannel, item.first, &offset, &width, &bit) != kMemOk ||
        offset != start - revision_.headerBytes)
        return false;
    const uint8_t* image = element.GetContextData();
    const uint32_t areaSize = memory_->GetAreaSize(kAreaCurrent);
    if (!image || end < start || offset + (end - start) > areaSize)
        return false;
    return std::memcmp(record + start, image + offset, end - start) == 0;
}

MemStatus CCollectionBase::MarkRecordItems(uint32_t rt, uint32_t c, uint32_t planes)
{
    if (planes == 0)
        return kMemOk;
    const RecordTypeDesc* row = GetRow(rt);
    const RecordLayout* layout = row ? GetLayout(rt, row->currentVersion) : nullptr;
    if (!layout)
        return kMemOutOfRange;
    WalkRecordLayout(*layout, shapes_, row->channelDivisor, [&](const LayoutRun& run) {
        if ((run.item->flags & kItemRecalled) == 0)
            return true;
        CElement* element = memory_->GetElement(run.item->element);
        const ChannelRange range = ItemChannels(*run.item, *element, c, *row, run.values);
        for (uint32_t s = 0; s < range.shares; ++s)
            for (uint32_t i = 0; i < run.values; ++i) {
                const uint32_t ch = range.everyShare ? s * run.values + i : range.first + i;
                if (ch < element->GetChannelCount())
                    element->MarkChangedCore(ch, run.parameter, planes, true, true);
            }
        return true;
    });
    return kMemOk;
}

} // namespace vega
