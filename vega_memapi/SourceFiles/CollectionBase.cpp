#include "CollectionBase.h"

#include <algorithm>
#include <cstring>

#include "DefaultProcs.h"
#include "RecordChecksum.h"

namespace vega {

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
