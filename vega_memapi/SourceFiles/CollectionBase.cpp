#include "CollectionBase.h"

#include <algorithm>
#include <cstring>

#include "DefaultProcs.h"
#include "RecordChecksum.h"

namespace vega {

namespace {

// Bytes 16-19 (version, attribute, record type) must be present to read a record.
constexpr uint32_t kRecordMarksBytes = 20;
constexpr uint32_t kRecordTypeOffset = 19;
constexpr uint16_t kNoEntry = 0xFFFF;
constexpr MemStatus kMemRecallBlocked = 0xFFF8;
constexpr MemStatus kMemNoRecord = 0xFFFA;
constexpr MemStatus kMemWrongLength = 0xFFFA;
constexpr MemStatus kMemReplaced = 0xFFE8;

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

const RecordRevisionSettings& MainRecordRevision()
{
    static const RecordRevisionSettings settings{};
    return settings;
}

// ---------------------------------------------------------------- set-up

bool CCollectionBase::Shapes::GetShape(uint32_t elementId, uint32_t* channelCount, uint32_t* paramCount) const
{
    const CElement* element = owner_.memory_ ? owner_.memory_->GetElement(elementId) : nullptr;
    if (!element)
        return false;
    *channelCount = element->GetChannelCount();
    *paramCount = element->GetParamCount();
    return true;
}

uint8_t CCollectionBase::Shapes::GetValueType(uint32_t elementId, uint32_t parameter) const
{
    return owner_.memory_->GetElement(elementId)->GetValueType(parameter);
}

CCollectionBase::CCollectionBase(CMixerMemory* memory, const RecordRevisionSettings& revision)
    : revision_(revision), memory_(memory), shapes_(*this)
{
    if (memory_) {
        CollectionShared& shared = memory_->GetCollectionShared();
        if (shared.users++ == 0)
            shared.contextCount = memory_->GetContextCount();
    }
}

CCollectionBase::~CCollectionBase()
{
    // Area space is never given back; only the shared record's user count goes.
    if (memory_) {
        CollectionShared& shared = memory_->GetCollectionShared();
        if (shared.users != 0)
            --shared.users;
    }
}

void CCollectionBase::Init(CMixerMemory* memory, const RecordTypeDesc* row, uint16_t typeWord)
{
    memory_ = memory;
    rows_ = row;
    typeWord_ = typeWord;
    initialised_ = false;
    rowCount_ = row ? GetRecordTypeCount() : 0;
    if (!memory_ || !rows_)
        return;
    recallFilter_ = memory_->Model().recallFilters.At(rows_[0].recallFilter);
    recordSizes_.assign(rowCount_, 0);
    for (uint32_t rt = 0; rt < rowCount_; ++rt)
        recordSizes_[rt] = vega::CalcLayoutSize(GetLayout(rt, rows_[rt].currentVersion), shapes_, Divisor(rt));
    workRecordSize_ = CalcMaxRecordSize();
    extraBufferSize_ = CalcMaxExtraBufferSize();
    // Recalls note where each item starts; the room is made here, not per recall.
    uint32_t mostItems = 0;
    for (uint32_t rt = 0; rt < rowCount_; ++rt)
        for (uint32_t v = 0; v <= rows_[rt].lastVersion; ++v)
            if (const RecordLayout* layout = GetLayout(rt, v))
                mostItems = std::max(mostItems, layout->itemCount);
    itemStarts_.reserve(mostItems + 1);
    if (!AllocateBuffers())
        return;
    initialised_ = true;
}

uint32_t CCollectionBase::Divisor(uint32_t rt) const
{
    const RecordTypeDesc* row = GetRow(rt);
    return row ? row->channelDivisor : 1;
}

const RecordTypeDesc* CCollectionBase::GetRow(uint32_t rt) const
{
    return rows_ && rt < rowCount_ ? rows_ + rt : nullptr;
}

const RecordLayout* CCollectionBase::GetLayout(uint32_t rt, uint32_t version) const
{
    const RecordTypeDesc* row = GetRow(rt);
    if (!row || !memory_ || version > row->lastVersion)
        return nullptr;
    const MemModelTable& model = memory_->Model();
    if (!model.recordVersionTable || row->recordType >= model.recordVersionCount)
        return nullptr;
    const RecordVersion* versions = model.recordVersionTable[row->recordType];
    return versions ? versions[version].layout : nullptr;
}

uint32_t CCollectionBase::CalcLayoutSize(const RecordLayout* layout) const
{
    return vega::CalcLayoutSize(layout, shapes_, Divisor(0));
}

uint32_t CCollectionBase::CalcMaxRecordSize() const
{
    uint32_t largest = 0;
    for (uint32_t rt = 0; rt < rowCount_; ++rt) {
        largest = std::max(largest, recordSizes_[rt]);
        for (uint32_t v = 0; v <= rows_[rt].lastVersion; ++v)
            largest = std::max(largest, vega::CalcLayoutSize(GetLayout(rt, v), shapes_, Divisor(rt)));
    }
    return largest;
}

uint32_t CCollectionBase::CalcMaxExtraBufferSize() const
{
    uint32_t largest = 0;
    for (uint32_t rt = 0; rt < rowCount_; ++rt)
        largest = std::max<uint32_t>(largest, rows_[rt].extraBufferSize);
    return largest;
}

bool CCollectionBase::AllocateBuffers()
{
    workRecord_ = nullptr;
    extraBuffer_ = nullptr;
    if (workRecordSize_ != 0) {
        workRecord_ = static_cast<uint8_t*>(
            memory_->AllocateInArea((workRecordSize_ + 3) / 4, 4, kAreaPointers, nullptr));
        if (!workRecord_)
            return false;
        std::memset(workRecord_, 0, workRecordSize_);
    }
    if (extraBufferSize_ != 0) {
        extraBuffer_ = static_cast<uint8_t*>(memory_->AllocateInArea(extraBufferSize_, 1, kAreaWork, nullptr));
        if (!extraBuffer_)
            return false;
        std::memset(extraBuffer_, 0, extraBufferSize_);
    }
    return true;
}

uint16_t CCollectionBase::GetCurrentVersion(uint32_t rt) const
{
    const RecordTypeDesc* row = GetRow(rt);
    return row ? row->currentVersion : 0;
}

uint32_t CCollectionBase::GetDataSizeOf(uint32_t rt) const
{
    return rt < recordSizes_.size() ? recordSizes_[rt] : 0;
}

uint32_t CCollectionBase::CurrentRecordSize(uint32_t rt) const
{
    return GetDataSizeOf(rt);
}

CElement* CCollectionBase::ContextElement() const
{
    return memory_ ? memory_->GetElement(0) : nullptr;
}

uint8_t* CCollectionBase::HomeData() const
{
    TElementSuite* main = memory_->GetMainSuite();
    if (main && main->block && main->block->homeData)
        return main->block->homeData;
    return memory_->GetAreaData(kAreaCurrent);
}

CCollectionBase::ChannelRange CCollectionBase::ItemChannels(const RecordLayoutItem& item, const CElement& element,
                                                           uint32_t c, const RecordTypeDesc& row,
                                                           uint32_t values) const
{
    switch (ItemChannelMode(item.flags)) {
    case kChannelModeArgument:
        return {c, false, 1};
    case kChannelModeStatus:
        return {row.statusChannel, false, 1};
    case kChannelModeShare:
        if (c == kEveryShare)
            return {0, true, values == 0 ? 0 : element.GetChannelCount() / values};
        return {c * values, false, 1};
    default:
        return {0, false, 1};
    }
}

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

// ---------------------------------------------------------------- procs

uint32_t CCollectionBase::RunPreStoreProc(RecordProcInfo& info, uint32_t planes)
{
    const RecordTypeDesc* row = GetRow(info.recordType);
    StoreProc proc = row ? memory_->Model().preStoreProcs.At(row->preStore) : nullptr;
    return proc ? proc(memory_->GetElements(), info, planes) : 0;
}

uint32_t CCollectionBase::RunPostStoreProc(RecordProcInfo& info, uint32_t planes)
{
    const RecordTypeDesc* row = GetRow(info.recordType);
    StoreProc proc = row ? memory_->Model().postStoreProcs.At(row->postStore) : nullptr;
    return proc ? proc(memory_->GetElements(), info, planes) : 0;
}

uint32_t CCollectionBase::RunPreRecallProc(RecordProcInfo& info, uint32_t planes, uint32_t reserved,
                                           uint32_t argument)
{
    const RecordTypeDesc* row = GetRow(info.recordType);
    RecallProc proc = row ? memory_->Model().preRecallProcs.At(row->preRecall) : nullptr;
    return proc ? proc(memory_->GetElements(), info, planes, reserved, argument) : 0;
}

uint32_t CCollectionBase::RunPostRecallProc(RecordProcInfo& info, uint32_t planes, uint32_t reserved,
                                            uint32_t argument)
{
    const RecordTypeDesc* row = GetRow(info.recordType);
    RecallProc proc = row ? memory_->Model().postRecallProcs.At(row->postRecall) : nullptr;
    return proc ? proc(memory_->GetElements(), info, planes, reserved, argument) : 0;
}

// ---------------------------------------------------------------- callbacks and switches

void CCollectionBase::SetRecallExcludedPlanes(uint32_t planes)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    memory_->GetCollectionShared().stamp = ~planes;
}

uint32_t CCollectionBase::GetRecallExcludedPlanes() const
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    return ~memory_->GetCollectionShared().stamp;
}

uint32_t CCollectionBase::GetRecallPlaneMask() const
{
    return memory_->GetCollectionShared().stamp;
}

bool CCollectionBase::AddEventCallback(uint32_t event, uint32_t planes, MemCallback callback)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    CStackedCallback* stack = memory_ ? memory_->GetCallbackStack(event) : nullptr;
    return stack && stack->Add(planes, callback);
}

bool CCollectionBase::AddCallbackToAll(uint32_t planes, MemCallback callback)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    return memory_ && memory_->AddCallbackToAll(planes, callback);
}

bool CCollectionBase::RemoveEventCallback(uint32_t event, uint32_t, MemCallback callback)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    CStackedCallback* stack = memory_ ? memory_->GetCallbackStack(event) : nullptr;
    return stack && stack->Remove(callback);
}

void CCollectionBase::SetMemoryActive(bool on)
{
    memory_->SetActive(on);
}

bool CCollectionBase::IsMemoryActive() const
{
    return memory_->IsActive();
}

void CCollectionBase::SetKeepRecordContext(bool on)
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    keepRecordContext_ = on;
}

bool CCollectionBase::IsKeepRecordContext() const
{
    MemLockGuard lock(memory_ ? memory_->GetLock() : nullptr);
    return keepRecordContext_;
}

// ---------------------------------------------------------------- permission checks

bool CCollectionBase::IsOperationRefused(uint32_t operation)
{
    if (operation == 0 || !memory_)
        return false;
    IParamPermission* permission = memory_->GetPermission();
    CElement* ctx = ContextElement();
    // The rules are not consulted while the memory is built, nor during a
    // raw whole-record write.
    if (!permission || memory_->IsInitialising() ||
        (ctx && ctx->GetBulkWriteFlag() && !ctx->GetCallbackSuspendFlag()))
        return false;
    CElement* modeElement = memory_->GetElement(memory_->Revision().permissionModeElement);
    if (!modeElement || !modeElement->HasStorage())
        return false;
    const int32_t mode = modeElement->GetRawValue(0, 0);
    if (mode < 1 || mode > 3)
        return false;
    return !permission->IsAllowed(uint32_t(mode), operation, 0, 0, 0, 0);
}

bool CCollectionBase::CheckOperation(uint32_t operation, uint32_t sceneCode, uint32_t otherCode)
{
    if (operation == 1)
        operation = typeWord_ == 0 ? sceneCode : otherCode;
    if (operation != 0 && operation != sceneCode && operation != otherCode)
        operation = 9;
    if (!IsOperationRefused(operation))
        return false;
    if (memory_->IsActive())
        PostEvent(revision_.operationRefusedEvent, operation, 0, 0, 0, memory_->Revision().allPlanes);
    return true;
}

IMemCollection* CCollectionFactory::CreateCollection(CMixerMemory* memory)
{
    return new CCollectionBase(memory, revision_);
}

} // namespace vega
