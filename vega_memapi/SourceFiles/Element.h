// CElement: one group of parameters held for every channel of one channel
// kind. Stores values in their stored type inside the memory's areas, reads
// them through get procs and limits, writes them through the set path (clamp,
// write constraint, permission, related proc, raw write, change marks, events)
// and keeps up to thirteen change planes of marks.
#pragma once

#include <array>
#include <vector>

#include "DescParsers.h"
#include "MemLock.h"

namespace vega {

class IMemLibrary;
class IMemCollection;
struct TElementSuite;

// Per-context switches that collections and libraries flip while they move
// whole records in and out of memory.
struct ElementContext {
    uint8_t* data = nullptr;  // image that kAreaCurrent elements read and write
    uint8_t inRecord = 0;
    uint8_t procsEnabled = 0;
    uint8_t bulkWrite = 0;
    uint8_t callbackSuspend = 0;
    uint8_t editMarkSuppressed = 1;
    int32_t dispatchNesting = 0;  // -1: not counted
};

// Shared by all elements of one suite.
struct ElementContextBlock {
    explicit ElementContextBlock(uint8_t count);

    struct EventRange {
        uint32_t lowest = 0xFFFFFFFFu;
        uint32_t highest = 0;
    };

    std::vector<ElementContext> contexts;
    std::array<EventRange, kPlaneCount> eventRanges{};
    uint32_t referenceCount = 0;
    const int16_t* scaleTable = nullptr;
    uint32_t scaleCount = 0;
    uint8_t* homeData = nullptr;
    int32_t relatedPlaneMask = -1;
    TLock* lock = nullptr;
    uint32_t accumulatedPlanes = 0;
    int32_t setNesting = 0;
    uint8_t notify = 0;
    uint8_t contextCount = 1;
};

class CElement {
public:
    CElement(const ElementDescView& desc, CMixerMemory* memory, uint32_t elementId, TElementSuite* suite);
    virtual ~CElement();
    CElement(const CElement&) = delete;
    CElement& operator=(const CElement&) = delete;

    // False when an area could not give the element its storage.
    bool IsBuilt() const { return built_; }

    // ---- virtual operations ----
    virtual MemStatus SetValue(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes, uint32_t kind);
    virtual int32_t GetValue(uint32_t ch, uint32_t prm, bool raw);
    virtual MemStatus SetValueAndMark(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes, uint32_t kind);
    virtual MemStatus SetOtherElementValue(uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                                           uint32_t planes);
    virtual MemStatus SetValueAndMarkAlways(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes);
    virtual MemStatus IncrementValue(uint32_t ch, uint32_t prm, int32_t step, uint32_t planes);
    virtual MemStatus GetParamValues(uint32_t prm, uint32_t bytes, void* buffer);
    virtual MemStatus SetParamValuesRaw(uint32_t prm, uint32_t bytes, const void* buffer, uint32_t planes);
    virtual MemStatus SetParamValues(uint32_t prm, uint32_t bytes, const void* buffer, uint32_t planes);
    virtual MemStatus GetGroupValues(uint32_t group, uint32_t ch, uint32_t* firstParam, int32_t* values);
    virtual int32_t CallRelatedProc(uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes);
    virtual MemStatus GetChannelValues(uint32_t ch, uint32_t first, uint32_t last, uint8_t* buffer);
    virtual MemStatus SetChannelValues(uint32_t ch, uint32_t first, uint32_t last, const uint8_t* buffer,
                                       uint32_t planes, uint32_t kind);
    virtual MemStatus MarkChanged(uint32_t ch, uint32_t prm, uint32_t planes, bool post);
    virtual bool IsChanged(uint32_t ch, uint32_t prm, uint32_t planes);
    virtual bool TestAndClearChanged(uint32_t ch, uint32_t prm, uint32_t planes, bool clear);
    virtual MemStatus ClearChanged(uint32_t ch, uint32_t prm, uint32_t planes);
    virtual MemStatus ClearAllChanged(uint32_t planes);
    virtual bool IsAnyChanged(uint32_t planes);
    virtual void MarkAllChanged(uint32_t planes);
    virtual bool IsParamChanged(uint32_t prm, uint32_t planes);
    virtual MemStatus WriteRawValue(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes);
    virtual MemStatus WriteRawValueIfChanged(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes);
    virtual MemStatus MarkPending(uint32_t ch, uint32_t prm);
    virtual MemStatus AddPending(uint32_t ch, uint32_t prm, uint32_t planes);

    // ---- reading ----
    int32_t GetValueNoLock(uint32_t ch, uint32_t prm, bool raw, bool checkBounds);
    int32_t GetRawValue(uint32_t ch, uint32_t prm) const;
    int32_t GetCheckedValue(uint32_t ch, uint32_t prm, bool raw);
    // A value read as GetCheckedValue reads it when the parameter's read rule
    // is `checkedGetProc`, otherwise as this class's GetValue(ch, prm, false):
    // the parameter is looked up once for both.
    int32_t GetValueOrChecked(uint32_t ch, uint32_t prm, uint8_t checkedGetProc);
    int32_t GetMin(uint32_t prm, uint32_t ch);
    int32_t GetMax(uint32_t prm, uint32_t ch);
    int32_t GetMinMax(int32_t* minimum, uint32_t prm, uint32_t ch);
    int32_t GetStaticMin(uint32_t prm) const;
    int32_t GetStaticMax(uint32_t prm) const;
    int32_t GetStaticDefault(uint32_t prm) const;
    int32_t GetDefaultValue(uint32_t ch, uint32_t prm);
    // Writes a parameter's default on every channel at once, as SetValue
    // would channel by channel, where nothing can tell the two apart: the
    // memory is initialising, the element's rules and events are off and its
    // limits are fixed. Answers false, writing nothing, otherwise.
    bool FillStaticDefault(uint32_t prm);
    MemStatus CopyParamArrayOut(uint32_t prm, void* buffer, uint32_t bytes) const;
    uint32_t GetValueSize(uint32_t prm) const;  // width in bytes, 0 for bits
    uint8_t GetValueType(uint32_t prm) const;
    uint32_t GetByteSize(uint32_t prm, uint32_t n) const;
    uint32_t GetParamGroup(uint32_t prm) const;
    uint32_t GetEventIndex(uint32_t prm) const;
    bool HasDefaultProc(uint32_t prm) const;
    uint32_t GetMaxGroupSize() const;
    MemStatus LocateValue(uint32_t ch, uint32_t prm, uint32_t* offset, uint32_t* width, uint32_t* bit) const;

    // ---- writing ----
    // With limits (minimum, maximum) given, a clamp uses them instead of
    // asking GetMinMax again.
    MemStatus SetValueCore(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes, bool mark, uint32_t kind,
                           bool clamp, const int32_t* limits = nullptr)
    {
        return SetValueCoreOf(GetParamInfo(prm), ch, prm, value, planes, mark, kind, clamp, limits);
    }
    // SetValueAndMark for a caller that has just read the parameter's limits
    // with GetMinMax and nothing has been written since: the value is clamped
    // to those limits rather than to limits read a second time.
    MemStatus SetValueAndMarkWithin(uint32_t ch, uint32_t prm, int32_t value, int32_t minimum, int32_t maximum,
                                    uint32_t planes, uint32_t kind);
    // For a caller that refuses a value outside the parameter's limits: the
    // limits are read as GetMinMax reads them and a value outside them
    // (compared unsigned where the maximum lies below the minimum) sets
    // *outside and writes nothing; a value within them is set as
    // SetValueAndMarkWithin sets it. The parameter is looked up once for both.
    MemStatus SetValueAndMarkInLimits(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes, uint32_t kind,
                                      bool* outside);
    MemStatus SetElementValue(uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes);
    // Pairs of 32-bit words {value, channel}; returns the number of pairs written or 0xFFFF.
    uint32_t WriteChannelList(uint32_t prm, const uint32_t* first, const uint32_t* end, uint32_t planes);
    static MemStatus CopyParamArray(CElement* a, uint32_t prmA, CElement* b, uint32_t prmB);
    bool CheckUserPermission(uint32_t kind, uint32_t ch, uint32_t prm, int32_t value);
    void MarkEdited(uint32_t ch, uint32_t prm);

    // ---- change planes ----
    MemStatus MarkChangedCore(uint32_t ch, uint32_t prm, uint32_t planes, bool notify, bool post);
    bool IsAnyChangedNoLock(uint32_t planes) const;
    MemStatus MarkAllIfKept(uint32_t planes);
    void MergeChanges(CElement* other, uint32_t planes, bool clearSource, bool copy);
    void CopyValueBlock(CElement* other) const;
    bool TestPending(uint32_t planes, bool clear);
    // The copies in the planes area are authoritative, so clearing that area clears the words too.
    uint32_t GetChangedPlanesWord() const { return ReadWordCopy(changedPlanesCopy_, changedPlanes_); }
    uint32_t GetPendingPlanesWord() const { return ReadWordCopy(pendingPlanesCopy_, pendingPlanes_); }
    // The words as held beside their copies; a memory that puts back a copy
    // of its areas puts these back with them.
    uint32_t GetHeldChangedWord() const { return changedPlanes_; }
    uint32_t GetHeldPendingWord() const { return pendingPlanes_; }
    void PutBackPlaneWords(uint32_t changed, uint32_t pending)
    {
        changedPlanes_ = changed;
        pendingPlanes_ = pending;
    }
    // Takes the words from their copies, after the copies' area was emptied
    // or written as a whole.
    void ReloadPlaneWords()
    {
        changedPlanes_ = GetChangedPlanesWord();
        pendingPlanes_ = GetPendingPlanesWord();
    }
    // The element's values as one block (the arrays of all its parameters),
    // or null.
    const uint8_t* GetValueBlock() const { return values_ ? values_[0] : nullptr; }

    // ---- contexts and switches ----
    void SetContextData(uint8_t* data, bool every);
    uint8_t* GetContextData() const;
    bool IsHomeContext() const;
    void SetHomeData(uint8_t* data);
    MemStatus RedirectToRecord(uint8_t* record);
    MemStatus RedirectToSceneEntry(uint32_t entry);
    void SetInRecordFlag(bool on);
    bool GetInRecordFlag() const;
    void SetBulkWriteFlag(bool on);
    bool GetBulkWriteFlag() const;
    void SetCallbackSuspendFlag(bool on);
    bool GetCallbackSuspendFlag() const;
    void SetEditMarkSuppressed(bool on, bool every);
    bool GetEditMarkSuppressed() const;
    bool GetProcsEnabled() const;
    void SetProcsEnabled(bool on, bool every);
    void SetNotifyEnabled(bool on);
    void SetMemoryActive(bool on);
    bool IsNotifyOn() const;
    bool IsInitialising() const;
    void EnterDispatch();
    int32_t LeaveDispatch();
    void NotifyChange(uint32_t kind);
    void SetScaleTable(const int16_t* table, uint32_t count);
    const int16_t* GetScaleTable(uint32_t* count = nullptr) const;
    CElement* const* GetElementTable() const;
    IMemLibrary* const* GetLibraryTable() const;
    IMemCollection* const* GetCollectionTable() const;

    // ---- safe bits (kAreaCurrent elements only) ----
    bool IsSafe(uint32_t ch, uint32_t prm) const;
    void SetSafe(uint32_t ch, uint32_t prm, bool on);
    MemStatus SetChannelSafe(uint32_t ch, bool on);
    void SetAllSafe(bool on);

    // ---- description ----
    CMixerMemory* GetMemory() const { return memory_; }
    TElementSuite* GetSuite() const { return suite_; }
    ElementContextBlock* GetContextBlock() const { return block_; }
    uint32_t GetId() const { return id_; }
    uint32_t GetChannelCount() const { return desc_.head.channelCount; }
    uint32_t GetParamCount() const { return desc_.head.paramCount; }
    uint32_t GetGroupBitCount() const { return desc_.head.groupBitCount; }
    uint32_t GetArea() const { return desc_.Area(); }
    uint32_t GetPlanes() const { return keptPlanes_; }
    uint32_t GetRelatedProcIndex() const { return desc_.head.relatedProc; }
    uint32_t GetValueBytes() const { return valueBytes_; }
    bool HasStorage() const { return values_ != nullptr; }
    bool IsMainSuiteElement() const { return mainSuite_; }
    bool HasEventIndex() const { return hasEventIndex_; }
    const ParamInfo* GetParamInfo(uint32_t prm) const;
    const ElementDescView& GetDesc() const { return desc_; }
    // Address of the array of one parameter in the current context.
    uint8_t* ParamArray(uint32_t prm) const;
    // One channel's value in such an array, read as GetRawValue reads it: a
    // caller reading many channels of one parameter finds the array once.
    static int32_t RawAt(const uint8_t* array, uint8_t valueType, uint32_t ch)
    {
        switch (valueType) {
        case kTypeBit: return (array[ch >> 3] >> (ch & 7)) & 1;
        case kTypeU8: return array[ch];
        case kTypeS8: return int8_t(array[ch]);
        case kTypeU16: return LoadBE16(array + 2 * ch);
        case kTypeS16: return int16_t(LoadBE16(array + 2 * ch));
        case kTypeU32:
        case kTypeS32: return int32_t(LoadBE32(array + 4 * ch));
        default: return 0;
        }
    }
    // A value clamped to limits as the parameter's type compares them (32-bit
    // unsigned values unsigned); info null when the parameter has no row.
    static int32_t ClampOf(const ParamInfo* info, int32_t value, int32_t minimum, int32_t maximum);

private:
    // A read or write that found no storage, for the memory's diagnostics.
    void Miss(uint32_t ch, uint32_t prm) const;
    static uint32_t ReadWordCopy(const uint8_t* copy, uint32_t fallback)
    {
        if (!copy) return fallback;
        uint32_t v;
        std::memcpy(&v, copy, 4);
        return v;
    }
    ElementContext& Context() const;
    TLock* Lock() const { return block_->lock; }
    bool IsActiveForEvents() const;
    void PostEvent(uint32_t eventId, uint32_t value, uint32_t prm, uint32_t ch, uint32_t mask);
    bool BuildValueArrays(uint32_t area);
    void FillInitial(uint32_t prm);
    bool BuildPlanes();
    void StoreRaw(uint32_t ch, uint32_t prm, int32_t value);
    bool RawEquals(uint32_t ch, uint32_t prm, int32_t value) const;
    // Whether a stored value (as RawAt reads it) already holds value at the type's width.
    static bool SameRaw(uint8_t valueType, uint32_t stored, int32_t value);
    // StoreRaw into an array already found.
    static void StoreAt(uint8_t* array, uint8_t valueType, uint32_t ch, int32_t value);
    bool LimitsUnsigned(uint32_t prm) const;
    int32_t AddStep(uint32_t prm, int32_t current, int32_t step) const;
    int32_t Clamp(uint32_t prm, uint32_t ch, int32_t value);
    int32_t ClampTo(uint32_t prm, int32_t value, int32_t minimum, int32_t maximum) const;
    // SetValueCore with the parameter's row already found (null when it has none).
    MemStatus SetValueCoreOf(const ParamInfo* info, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes,
                             bool mark, uint32_t kind, bool clamp, const int32_t* limits);
    // ParamArray in the given context (that of this element's current context).
    uint8_t* ArrayIn(const ElementContext& ctx, uint32_t prm) const;
    bool OutOfRange(uint32_t prm, uint32_t ch, int32_t value, bool allowUnsigned);
    // GetValueNoLock past its bounds checks, the parameter's row found.
    int32_t ReadStored(uint32_t ch, uint32_t prm, const ParamInfo* info, bool raw, bool checkBounds);
    // The same with the parameter's row already found (null when it has none).
    bool OutOfRangeOf(const ParamInfo* info, uint32_t prm, uint32_t ch, int32_t value, bool allowUnsigned);
    int32_t MinMaxOf(const ParamInfo* info, int32_t* minimum, uint32_t prm, uint32_t ch);
    uint32_t PlaneBitCount(uint32_t plane) const;
    uint32_t PlaneBit(uint32_t plane, uint32_t ch, uint32_t prm) const;
    uint32_t SummaryBit(uint32_t plane, uint32_t prm) const;
    void ClearPlaneBit(uint32_t plane, uint32_t ch, uint32_t prm);
    void SetChangedWord(uint32_t word);
    void SetPendingWord(uint32_t word);
    uint32_t FirstKeptPlane(uint32_t planes) const;
    int32_t ReadHostValue(const uint8_t* buffer, uint32_t prm, uint32_t ch) const;
    bool IsGridProc(uint32_t prm) const;

    CMixerMemory* memory_;
    TElementSuite* suite_;
    uint32_t id_;
    uint8_t** values_ = nullptr;  // one array per parameter, in kAreaPointers
    ElementContextBlock* block_ = nullptr;
    ElementDescView desc_;
    uint32_t valueBytes_ = 0;
    uint32_t plane0Bytes_ = 0;
    uint32_t planeBytes_ = 0;
    bool mainSuite_ = false;
    bool hasEventIndex_ = false;
    bool built_ = true;
    uint32_t keptPlanes_ = 0;
    uint32_t changedPlanes_ = 0;
    uint8_t* changedPlanesCopy_ = nullptr;
    uint32_t pendingPlanes_ = 0;
    uint8_t* pendingPlanesCopy_ = nullptr;
    std::array<uint8_t*, kPlaneCount> planes_{};
    uint8_t* safeBits_ = nullptr;
    std::array<uint8_t*, kPlaneCount> summaries_{};  // none for one-channel elements
};

}  // namespace vega
