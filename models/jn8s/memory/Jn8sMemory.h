// The JN8S console memory: elements, collections and libraries carved out of
// three model buffers, built from the JN8S model table. It shares the record
// format, layout walk, checksum, descriptor parsers and callback stacks of
// the console memory core (vega); what differs from the TQ family (three
// buffers, 8 contexts, 11 change planes, the edit guard, 57 events) lives here.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "CallbackStack.h"
#include "DescParsers.h"
#include "MemTypes.h"
#include "ModelTable.h"
#include "RecordLayout.h"

namespace jn8s {

using vega::ChangeRecord;
using vega::LimitQuery;
using vega::MemStatus;
using vega::ParamInfo;
using vega::RecordTypeDesc;

class CMixerMemory;
class CElement;
class CCollectionBase;
class CLibraryBase;
class CPatcher;
class CGlobalPaste;
class CChannelLink;

// Status codes (16-bit, in a 32-bit result).
enum : MemStatus {
    kOk = 0,
    kBadRange = 0xFFFF,      // -1
    kNoData = 0xFFFE,        // -2: no data, bad checksum
    kNotPossible = 0xFFFD,   // -3
    kUnchanged = 0xFFFC,     // -4
    kPreset = 0xFFFB,        // -5
    kBadLength = 0xFFFA,     // -6
    kBadVariant = 0xFFF9,    // -7
    kNoLayout = 0xFFF7,      // -9
    kProtected = 0xFFF5,     // -11
    kRackRefused = 0xFFF4,   // -12
    kEffectRefused = 0xFFF3, // -13
    kTooSmall = 0xFFF0,      // -16
    kGuardRefused = 0xFFE9,  // -23
    kRefused = 0xFFEE,
    kAcceptNoWrite = 0xFFED,
};

// Area codes of the JN8S memory (top five bits).
enum : uint32_t {
    kArea0 = 0x00000000,       // current memory: kind-0 values, laid out like a scene record from byte 28
    kAreaWork = 0x08000000,    // collection and library work buffers
    kArea10 = 0x10000000,
    kAreaPlanes = 0x18000000,  // change planes
    kArea20 = 0x20000000,
    kArea30 = 0x30000000,
    kArea40 = 0x40000000,
    kArea50 = 0x50000000,
    kArea60 = 0x60000000,      // order tables
    kArea70 = 0x70000000,
    kAreaMirrorStore = 0x80000000,  // scene list entries
    kAreaLibStore = 0x90000000,
    kAreaRecords = 0xA0000000, // collection record buffers
    kAreaB0 = 0xB0000000,
    kAreaElements = 0xD0000000,
    kAreaLibraries = 0xE0000000,
    kAreaCollections = 0xF0000000,
    kAreaNoStorage = 0xF8000000,
    kOverflowCode = 1,
};

constexpr uint32_t kAllPlanes = 2047;
constexpr uint32_t kRelatedPlaneFilter = 2031;
constexpr uint32_t kRecallExcludedPlanes = 308;
constexpr uint32_t kEventCount = 57;
constexpr uint32_t kCallbackNodes = 2048;
constexpr uint32_t kContextCount = 8;
constexpr uint32_t kStatusElement = 336;  // library state, one channel per record tag
constexpr uint32_t kBufferBytes[3] = {252836, 4500004, 216656};

// Event record of the JN8S memory: the core record with the four words in
// value, elementId, parameter, channel and the JN8S memory beside it.
struct EventRecord : vega::MemEventRecord {
    CMixerMemory* jn8sMemory = nullptr;
};
using Callback = vega::MemCallback;  // receives the EventRecord as its base

// ---- procedures of the model table ----
using MinMaxProc = int32_t (*)(CElement* const* elements, const LimitQuery& query, uint32_t upper);
using DefaultProc = int32_t (*)(CElement* const* elements, CLibraryBase* const* libraries, uint32_t elementId,
                                uint32_t parameter, uint32_t channel);
using RelatedProc = bool (*)(CElement* const* elements, ChangeRecord& record, uint32_t planes);
using ExceptionProc = MemStatus (*)(CElement* const* elements, ChangeRecord& record, uint32_t planes);
using GetProc = MemStatus (*)(CElement* const* elements, ChangeRecord& record);
using WriteFilter = bool (*)(CElement* const* elements, uint32_t elementId, uint32_t parameter, uint32_t channel,
                             uint32_t reserved);

// Record handed to store and recall procedures.
struct ProcRecord {
    uint16_t variant;
    uint16_t channel;
    uint16_t entry;          // 0xFFFF for collections and buffers
    uint16_t storedVariant;
    uint8_t* record;
};
using StoreProc = void (*)(CElement* const* elements, ProcRecord& record, uint32_t planes);
using RecallProc = void (*)(CElement* const* elements, ProcRecord& record, uint32_t planes, uint32_t undo,
                            uint32_t applyRules);
using ElementProc = void (*)(CElement* const* elements);

// The sixteen tables of the JN8S model, plus the two lists of procedures the
// memory runs at initialisation. Slots another part of the model fills
// (related and get procedures, initial data setters, older record layouts
// with their upgrades, initial images) may stay empty.
struct MemModelTable {
    const uint32_t* elementDescTable = nullptr;
    const ParamInfo* paramInfoTable = nullptr;
    uint32_t paramInfoCount = 0;
    const uint32_t* collectionDescTable = nullptr;
    const uint32_t* libraryDescTable = nullptr;
    vega::ProcTable<MinMaxProc> minMaxProcs;
    vega::ProcTable<DefaultProc> defaultProcs;
    vega::ProcTable<RelatedProc> relatedProcs;
    vega::ProcTable<ExceptionProc> exceptionProcs;
    vega::ProcTable<GetProc> getProcs;
    vega::ProcTable<WriteFilter> writeFilters;
    const uint8_t* const* initialImages = nullptr;  // by image index; null entries allowed
    uint32_t initialImageCount = 0;
    const vega::RecordVersion* const* recordVersions = nullptr;  // by record type, then version
    uint32_t recordTypeCount = 0;
    vega::ProcTable<StoreProc> preStoreProcs;
    vega::ProcTable<StoreProc> postStoreProcs;
    vega::ProcTable<RecallProc> preRecallProcs;
    vega::ProcTable<RecallProc> postRecallProcs;
    // The initial data setters ClearAll runs (in order) and the
    // post-initialisation procedures Init and ClearAll end with.
    const ElementProc* initialDataProcs = nullptr;
    uint32_t initialDataCount = 0;
    const ElementProc* postInitProcs = nullptr;
    uint32_t postInitCount = 0;
};

// The edit guard: asked for writes of change source 1 or 2 while element 362
// selects an access mode; a false answer refuses the write.
class IEditGuard {
public:
    virtual ~IEditGuard() = default;
    virtual bool Allow(uint32_t mode, uint32_t kind, uint32_t key, uint32_t channel, int32_t value) = 0;
};

// Maxima of the effect parameters 11-42 by effect type (row t at 32 x t).
constexpr int32_t kUnknownEffectLimit = INT32_MIN;  // a row the console does not list
struct EffectLimits {
    const int32_t* rows = nullptr;
    uint32_t rowCount = 0;
};

// Per-memory state of a recall that the pre-recall procedures leave for the
// post-recall procedures (kept per memory, never process-wide).
struct RecallState {
    WriteFilter chainedFilter = nullptr;
    WriteFilter installedFilter = nullptr;
    uint8_t pairMasks[4] = {0, 0, 0, 0};  // mix pairs, pan-linked mix pairs, matrix pairs, pan-linked matrix pairs
    uint8_t plainRecall = 0;
};

struct ContextEntry {
    uint8_t* data = nullptr;
    uint8_t recordWrite = 0;
    uint8_t procsEnabled = 0;
    uint8_t bulk = 0;
    uint8_t guardInBulk = 0;
    uint8_t initialising = 1;
    uint8_t markOnSet = 0;
};

struct ContextBlock {
    std::vector<ContextEntry> contexts;
    std::array<std::pair<uint32_t, uint32_t>, 13> groupRanges{};
    uint32_t references = 0;
    const int16_t* lookupTable = nullptr;  // fader level table, 1024 levels
    uint8_t* base = nullptr;
    uint32_t relatedPlaneFilter = 0xFFFFFFFFu;
};

class CElement {
public:
    CElement(const vega::ElementDescView& desc, CMixerMemory* memory, uint32_t id);
    virtual ~CElement();
    CElement(const CElement&) = delete;
    CElement& operator=(const CElement&) = delete;

    virtual MemStatus SetValue(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes, uint32_t source);
    virtual MemStatus WriteRawValue(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes);
    virtual bool IsAlternate() const { return false; }
    virtual MemStatus WriteRawValueIfChanged(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes);

    // ---- values ----
    int32_t GetRawValue(uint32_t ch, uint32_t prm) const;
    // Where the values of a parameter lie in the current context, or null
    // where GetRawValue reads 0 for every channel.
    const uint8_t* RawArray(uint32_t prm) const;
    // Where the values of a parameter lie in the memory's own context.
    const uint8_t* BaseArray(uint32_t prm) const { return HasStorage() && prm < GetParamCount() ? values_[prm] : nullptr; }
    int32_t GetValueNoLock(uint32_t ch, uint32_t prm, bool raw);
    int32_t GetCheckedValue(uint32_t ch, uint32_t prm);
    int32_t GetMin(uint32_t prm, uint32_t ch);
    int32_t GetMax(uint32_t prm, uint32_t ch);
    int32_t GetMinMax(int32_t* minimum, uint32_t prm, uint32_t ch);
    // Whether v lies within the limits of the parameter of row info (null:
    // only 0 does), and a stored value as a checked read answers it.
    bool InLimits(const ParamInfo* info, uint32_t prm, uint32_t ch, int32_t v);
    int32_t CheckedBy(const ParamInfo* info, uint32_t ch, uint32_t prm, int32_t stored);
    int32_t GetStaticMin(uint32_t prm) const;
    int32_t GetStaticMax(uint32_t prm) const;
    int32_t GetStaticDefault(uint32_t prm) const;
    int32_t GetDefaultValue(uint32_t ch, uint32_t prm);
    bool HasDefaultProc(uint32_t prm) const;
    uint8_t GetValueType(uint32_t prm) const;
    uint32_t GetValueSize(uint32_t prm) const { return GetValueType(prm) & 0x7Fu; }
    uint32_t GetParamFlags(uint32_t prm) const;
    uint32_t GetParamBytes(uint32_t prm, uint32_t n) const;
    uint32_t GetParamArrayBytes(uint32_t prm) const { return GetParamBytes(prm, GetChannelCount()); }
    uint32_t GetValueBytes() const { return valueBytes_; }
    const ParamInfo* GetInfo(uint32_t prm) const;

    // ---- writes ----
    MemStatus SetValueForced(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes, uint32_t source);
    MemStatus SetElementValue(uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes);
    MemStatus SetParamValuesFromBuffer(uint32_t prm, const void* buffer, uint32_t bytes, uint32_t planes);
    // Pairs {value, channel}; returns the number of values changed.
    uint32_t SetValueList(uint32_t prm, const int32_t* pairs, uint32_t count, uint32_t planes);
    MemStatus SetChannelParams(uint32_t ch, uint32_t first, uint32_t last, const uint8_t* bytes, uint32_t planes,
                               uint32_t source);
    MemStatus CopyParamArray(uint32_t fromElement, uint32_t fromPrm, uint32_t toElement, uint32_t toPrm);

    // ---- reads into buffers ----
    MemStatus GetParamValues(uint32_t prm, void* buffer, uint32_t bytes);
    MemStatus CopyParamArrayOut(uint32_t prm, void* buffer, uint32_t bytes) const;
    MemStatus GetChannelBytes(uint32_t ch, uint32_t first, uint32_t last, uint8_t* buffer) const;
    MemStatus GetValueLocation(uint32_t ch, uint32_t prm, uint32_t* offset, uint32_t* size, uint32_t* bit) const;

    // ---- change planes ----
    void MarkChanged(uint32_t ch, uint32_t prm, uint32_t planes);
    void MarkChangedChecked(uint32_t ch, uint32_t prm, uint32_t planes);
    void MarkAllChanged(uint32_t planes);
    void ClearChanged(uint32_t ch, uint32_t prm, uint32_t planes);
    bool TestAndClearChanged(uint32_t ch, uint32_t prm, uint32_t planes, bool clear);
    bool IsAnyChanged(uint32_t planes) const { return (summary_ & planes) != 0; }
    bool IsChanged(uint32_t ch, uint32_t prm, uint32_t plane) const;
    bool GetFlag(uint32_t ch, uint32_t prm) const;
    void SetFlag(uint32_t ch, uint32_t prm, bool on);
    // SetFlag(ch, prm, on) for every channel and every prm from first to last.
    void SetFlags(uint32_t first, uint32_t last, bool on);
    void FillFlagPlane(bool on);
    uint8_t* GetFlagPlane() const { return flagPlane_; }
    uint32_t GetPlaneBytes() const { return planeBytes_; }

    // ---- contexts ----
    void SetContextData(uint8_t* data, bool all);
    uint8_t* GetContextData() const;
    bool IsContextAtBase() const;
    MemStatus RedirectToSceneEntry(uint32_t entry);
    uint8_t* GetBase() const { return block_->base; }
    void SetBase(uint8_t* base) { block_->base = base; }
    void SetProcsEnabled(bool on, bool all);
    bool GetProcsEnabled() const { return Context().procsEnabled != 0; }
    void SetBulkWriteFlag(bool on) { Context().bulk = on; }
    bool GetBulkWriteFlag() const { return Context().bulk != 0; }
    void SetGuardInBulkFlag(bool on) { Context().guardInBulk = on; }
    bool GetGuardInBulkFlag() const { return Context().guardInBulk != 0; }
    void SetInitialisingFlag(bool on, bool all);
    bool GetInitialisingFlag() const { return Context().initialising != 0; }
    void SetWriteToRecordFlag(bool on) { Context().recordWrite = on; }
    bool GetWriteToRecordFlag() const { return Context().recordWrite != 0; }
    bool SetMarkOnSetFlag(bool on);
    bool GetMarkOnSetFlag() const { return Context().markOnSet != 0; }
    void SetLookupTable(const int16_t* table) { block_->lookupTable = table; }
    const int16_t* GetLookupTable() const { return block_->lookupTable; }
    void SetUnboundedMode(bool on) { unbounded_ = on; }
    bool IsUnbounded() const { return unbounded_; }
    void SetRelatedPlaneFilter(uint32_t mask) { block_->relatedPlaneFilter = mask; }
    ContextBlock* GetContextBlock() const { return block_; }

    // ---- memory ----
    CElement* const* GetElementTable() const;
    CLibraryBase* const* GetLibraryTable() const;
    CCollectionBase* const* GetCollectionTable() const;
    bool IsMemoryReady() const;
    bool IsMemoryRestoring() const;
    int32_t CallRelatedProc(uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes);
    CMixerMemory* GetMemory() const { return memory_; }

    // ---- description ----
    uint32_t GetId() const { return id_; }
    uint32_t GetKind() const { return desc_.Area(); }
    uint32_t GetChannelCount() const { return desc_.head.channelCount; }
    uint32_t GetParamCount() const { return desc_.head.paramCount; }
    uint32_t GetRelatedProcIndex() const { return desc_.head.relatedProc; }
    uint32_t GetPlaneMask() const { return desc_.Planes(); }
    bool HasStorage() const { return !values_.empty(); }

    // Posts an event on the memory's stacks when the memory is ready.
    void Post(uint32_t event, uint32_t planes, uint32_t w0, uint32_t w1 = 0, uint32_t w2 = 0, uint32_t w3 = 0) const;

private:
    ContextEntry& Context() const;
    uint8_t* ValueAddress(uint32_t ch, uint32_t prm) const;
    // GetRawValue with the parameter's row found already (info is GetInfo(prm)).
    int32_t RawValueBy(const ParamInfo* info, uint32_t ch, uint32_t prm) const;
    void StoreValue(uint32_t ch, uint32_t prm, int32_t value);
    void MarkAreaModified(uint32_t ch, uint32_t prm) const;
    bool GuardRefuses(uint32_t ch, uint32_t prm, int32_t value, uint32_t source) const;
    bool LimitsUnsigned(uint32_t prm) const { return GetValueType(prm) == vega::kTypeU32; }
    int32_t Clamp(uint32_t prm, uint32_t ch, int32_t value);
    int32_t ClampBy(const ParamInfo* info, uint32_t prm, uint32_t ch, int32_t value);
    // A limit of the parameter of row info; row 0 of the procedure table is
    // never a procedure, so a row naming it has its fixed limits.
    int32_t LimitOf(const ParamInfo& info, uint32_t ch, uint32_t prm, bool maximum)
    {
        if (info.minMaxProc == 0) return maximum ? info.maximum : info.minimum;
        return ProcLimitOf(info, ch, prm, maximum);
    }
    int32_t ProcLimitOf(const ParamInfo& info, uint32_t ch, uint32_t prm, bool maximum);
    uint32_t PlaneBit(uint32_t plane, uint32_t ch, uint32_t prm) const;

    CMixerMemory* memory_;
    uint32_t id_;
    vega::ElementDescView desc_;
    ContextBlock* block_ = nullptr;
    std::vector<uint8_t*> values_;  // one array per parameter, full-width pointers
    // Each parameter's row of the model's parameter table (null: none), found
    // once: every value access asks for it.
    std::vector<const ParamInfo*> info_;
    bool inArea0_ = false;
    uint32_t valueBytes_ = 0;
    uint32_t plane0Bytes_ = 0;
    uint32_t planeBytes_ = 0;
    bool unbounded_ = false;
    bool grouped_ = false;
    uint32_t summary_ = 0;
    std::array<uint8_t*, 11> planes_{};
    uint8_t* flagPlane_ = nullptr;
};

class CCollectionBase {
public:
    CCollectionBase() = default;
    virtual ~CCollectionBase() = default;
    CCollectionBase(const CCollectionBase&) = delete;
    CCollectionBase& operator=(const CCollectionBase&) = delete;

    virtual MemStatus Init(CMixerMemory* memory, const RecordTypeDesc* desc, uint32_t number);
    uint32_t CalcLayoutSize(const vega::RecordLayout* layout) const;
    uint32_t MaxRecordSize() const;
    virtual MemStatus AllocateBuffers();
    uint32_t GetUnitCount() const { return variantDesc_->channelDivisor ? variantDesc_->channelDivisor : 1; }
    uint32_t GetDataSize() const { return recordSize_; }
    uint8_t* ReadCurrent(uint32_t entry);
    MemStatus GetData(uint32_t source, uint32_t entry, uint8_t* buffer, uint32_t length);
    MemStatus SetData(uint32_t source, uint32_t entry, uint32_t planes, const uint8_t* record, uint32_t length,
                      uint32_t procArgument, uint32_t unpackSource);
    void NotifyRecalled(uint32_t source, uint32_t entry, uint32_t planes);
    // Without pack, the store procedures still run (they may change the
    // memory) but the record is not packed unless a procedure reads it.
    MemStatus ReadRecord(uint32_t source, uint32_t entry, uint8_t* buffer, bool raw, bool pack = true);
    MemStatus WriteRecord(uint32_t source, uint32_t variant, uint32_t entry, uint32_t planes, const uint8_t* record);
    void SetWriteFilter(WriteFilter filter) { writeFilter_ = filter; }
    WriteFilter GetWriteFilter() const { return writeFilter_; }
    bool IsBusy() const { return busy_ != 0; }
    virtual MemStatus SelectVariant(uint32_t) { return kOk; }
    virtual uint32_t GetVariantCount() const { return 1; }
    MemStatus ValidateRecord(uint8_t* record, uint32_t length);
    MemStatus SetValueInRecord(uint32_t elementId, uint32_t prm, uint32_t ch, int32_t value, uint8_t* record);
    virtual MemStatus GetValueInRecord(uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* value,
                                       const uint8_t* record);
    uint32_t GetWorkBufferLength() const { return workLength_; }
    uint8_t* GetWorkBuffer() const { return workBuffer_; }
    bool AddCallback(uint32_t event, uint32_t planes, Callback callback);
    bool RemoveCallback(uint32_t event, Callback callback);
    uint32_t RecallPlaneWord() const;
    uint32_t RecordTag() const { return variantDesc_->statusChannel; }
    // Checks and copies (or upgrades) a stored record into dest.
    MemStatus ImportStoredRecord(const uint8_t* record, uint32_t length, uint8_t* dest, uint32_t destLength);
    MemStatus Pack(uint32_t entry, uint8_t* buffer, bool raw);
    MemStatus Unpack(uint32_t source, uint32_t entry, uint32_t planes, bool write, const uint8_t* record);
    MemStatus MarkRecordChanged(uint32_t entry, uint32_t planes);
    MemStatus PackWithChecksum(uint32_t entry);
    MemStatus RecallBuffer(uint32_t source, uint32_t entry, uint32_t planes);
    MemStatus UnpackBuffer(uint32_t source, uint32_t entry, uint32_t planes, bool write);
    // Copies n values of a parameter from an image laid out like the current
    // memory where they differ and the write filter allows, marking them.
    MemStatus CopyIntoCurrent(uint32_t elementId, uint32_t prm, uint32_t n, uint32_t planes, const uint8_t* image);
    void ExcludeRecallPlanes(uint32_t planes);
    uint32_t ExcludedRecallPlanes() const { return ~RecallPlaneWord(); }
    MemStatus LocateValue(const vega::RecordLayout* layout, uint32_t elementId, uint32_t prm, uint32_t ch,
                          uint32_t* offset, uint32_t* bit, uint32_t* rowChannels) const;
    MemStatus LoadInitialImage(uint32_t entry, uint32_t planes);
    bool IsGuardRefusing(uint32_t kind) const;
    bool CheckGuard(uint32_t kind, uint32_t forCollection0, uint32_t otherwise) const;
    bool WasUpgraded() const { return upgraded_ != 0; }
    // Whether the collection is being reset to its initial image.
    bool IsLoadingImage() const { return loadingImage_ != 0; }
    uint32_t GetNumber() const { return number_; }
    uint8_t* GetRecordBuffer() const { return recordBuffer_; }
    const vega::RecordLayout* CurrentLayout() const;
    const vega::RecordLayout* LayoutOf(uint32_t version) const;
    CMixerMemory* GetMemory() const { return memory_; }

protected:
    struct Shapes;
    // The recall of a record with the bulk and guard flags set, between the
    // variant's pre- and post-recall procedures.
    MemStatus RunRecall(ProcRecord& pr, uint32_t planes, uint32_t procArgument, uint32_t source, uint32_t entry,
                        const uint8_t* record);
    const RecordTypeDesc* variantDesc_ = nullptr;
    CMixerMemory* memory_ = nullptr;
    uint8_t* recordBuffer_ = nullptr;
    uint8_t* workBuffer_ = nullptr;
    uint32_t workLength_ = 0;
    uint32_t recordSize_ = 0;
    uint32_t largestSize_ = 0;
    uint8_t upgraded_ = 0;
    uint8_t initialised_ = 0;
    uint8_t busy_ = 0;
    uint8_t loadingImage_ = 0;
    WriteFilter writeFilter_ = nullptr;
    uint32_t number_ = 0;

private:
    // One parameter run of a layout as a walk meets it.
    struct Run {
        uint32_t element;
        uint32_t parameter;
        uint32_t offset;
        uint32_t values;
        uint16_t itemFlags;
        uint8_t valueType;
    };
    // Consecutive runs of fixed channels whose stored bytes lie back to back
    // both in the record and in the memory's own context: one copy or one
    // comparison stands for all of them.
    struct Span {
        uint32_t firstRun;
        uint32_t runCount;
        uint32_t offset;
        uint32_t bytes;
        const uint8_t* memory;
    };
    // Every run a walk of a layout visits, in walk order, taken once: packing
    // and unpacking go through them without walking the layout again.
    struct RunList {
        const vega::RecordLayout* layout;
        const vega::RecordLayoutItem* items;
        uint32_t itemCount;
        uint32_t channelDivisor;
        std::vector<Run> runs;
        std::vector<Span> packSpans;    // of any runs
        std::vector<Span> recallSpans;  // of recalled runs whose channels are never swapped
    };
    const vega::LayoutRunIndex& RunsOf(const vega::RecordLayout& layout) const;
    const RunList& RunListOf(const vega::RecordLayout& layout) const;
    void AddSpans(RunList& list) const;
    // How many of a run's leading values the record and the current memory
    // already hold alike (all, when none differs).
    uint32_t EqualPrefix(const Run& run, CElement* e, uint32_t first, const uint8_t* record) const;
    mutable std::mutex runsLock_;
    mutable std::vector<std::unique_ptr<vega::LayoutRunIndex>> layoutRuns_;
    mutable std::vector<std::unique_ptr<RunList>> runLists_;
};

class CLibraryBase : public CCollectionBase {
public:
    ~CLibraryBase() override = default;
    MemStatus InitLibrary(CMixerMemory* memory, const vega::LibraryDescHead* head, const RecordTypeDesc* variants,
                          uint32_t number);
    MemStatus AllocateBuffers() override;
    MemStatus SelectVariant(uint32_t variant) override;
    uint32_t GetVariantCount() const override { return head_ ? head_->recordTypeCount : 0; }
    MemStatus GetValueInRecord(uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* value,
                               const uint8_t* record) override;

    // ---- numbering and storage ----
    uint32_t GetEntrySize() const { return entrySize_; }
    uint32_t GetFirstEntry() const { return head_->firstEntry; }
    uint32_t GetLastEntry() const { return head_->lastEntry; }
    uint32_t GetLastPresetEntry() const { return head_->lastPresetEntry; }
    uint32_t GetPresetCount() const { return GetLastPresetEntry() - GetFirstEntry() + 1; }
    uint32_t GetEntryCount() const { return GetLastEntry() - GetFirstEntry() + 1; }
    uint32_t GetCurrentVariant() const { return variant_; }
    uint32_t GetVariantSize(uint32_t variant) const { return variant < sizes_.size() ? sizes_[variant] : 0; }
    bool IsPresetEntry(uint32_t n) const { return n <= GetLastPresetEntry(); }
    bool IsPresetStorage(uint32_t s) const { return (s & 0xFFF) <= GetLastPresetEntry(); }
    uint32_t GetStorageIndex(uint32_t s) const;
    uint32_t MapEntryToStorage(uint32_t n) const;
    MemStatus GetStoragePointer(uint32_t slot, uint8_t** out) const;
    MemStatus GetEntryPointer(uint32_t n, uint8_t** out) const;
    uint8_t* GetEntryAddress(uint32_t n) const;
    bool GetValidFlag(uint32_t n) const;
    void SetValidFlag(uint32_t n, bool on);
    bool HasData(uint32_t n, bool verify) const;
    void ResetValidFlags();
    void RebuildValidFlags();
    uint32_t FindFirstFreeEntry() const;
    MemStatus ClearEntryStorage(uint32_t n);
    MemStatus ClearStorage(uint32_t slot);
    MemStatus CopyStorage(uint32_t from, uint32_t to);
    MemStatus ClearUserEntries();
    MemStatus GetStoredVariant(uint32_t n, uint32_t* variant) const;

    // ---- checksums ----
    uint32_t CalcStorageChecksum(uint32_t slot, uint32_t size) const;
    MemStatus WriteStorageChecksum(uint32_t slot, uint32_t checksum, uint32_t size);
    bool VerifyStorageChecksum(uint32_t slot, uint32_t size) const;
    MemStatus UpdateEntryChecksum(uint32_t n);
    MemStatus UpdateRecordChecksum(uint8_t* record) const;
    bool IsRecordChecksumValid(const uint8_t* record) const;

    // ---- store and recall ----
    MemStatus PackToStorage(uint32_t variant, uint32_t channel, uint32_t slot);
    MemStatus UnpackStorageChecked(uint32_t source, uint32_t channel, uint32_t slot, uint32_t planes, bool write);
    MemStatus StoreEntry(uint32_t variant, uint32_t channel, uint32_t word, uint32_t planes, uint32_t access);
    MemStatus StoreEntryWithTitle(uint32_t variant, uint32_t channel, uint32_t word, uint32_t planes,
                                  uint32_t access, const uint8_t* title);
    MemStatus RecallEntry(uint32_t variant, uint32_t channel, uint32_t word, uint32_t planes, bool writeToRecord,
                          uint32_t access);
    MemStatus ClearEntry(uint32_t n, uint32_t planes, uint32_t access);
    MemStatus GetEntryData(uint32_t variant, uint32_t n, uint8_t* buffer, uint32_t* size, bool setSize);
    MemStatus GetEntryDataAsStored(uint32_t n, uint8_t* buffer, uint32_t* size);
    MemStatus SetEntryData(uint32_t n, const uint8_t* record, uint32_t size, uint32_t planes, bool ignoreProtect,
                           uint32_t access);
    MemStatus GetCurrentData(uint32_t variant, uint32_t channel, uint8_t* buffer, uint32_t size);
    MemStatus SetCurrentData(uint32_t variant, uint32_t channel, uint32_t planes, const uint8_t* record,
                             uint32_t size, bool keepFilter, uint32_t access);
    MemStatus RunRecallFollowUp(uint32_t variant, uint32_t channel, uint32_t entry, uint32_t planes);
    bool ReadRecallState(uint16_t* word) const;

    // ---- values inside stored entries ----
    MemStatus GetValueFromEntry(uint32_t n, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* out);
    MemStatus SetValueInEntry(uint32_t n, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t value);
    MemStatus SetEntryValue(uint32_t n, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                            uint32_t planes, bool ignoreProtect, uint32_t access);
    MemStatus GetEntryValue(uint32_t n, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t* out);
    MemStatus GetEntryValues(uint32_t n, uint32_t elementId, uint32_t prm, uint32_t bytes, void* out);
    MemStatus SetEntryValues(uint32_t n, uint32_t elementId, uint32_t prm, uint32_t bytes, const void* values,
                             bool ignoreProtect);
    // Address of the channel-0 value of a parameter inside stored entry n.
    MemStatus LocateValueInStorage(uint32_t n, uint32_t elementId, uint32_t prm, uint8_t** address,
                                   uint32_t* channels);
    MemStatus SetEntryValueRange(uint32_t n, uint32_t elementId, uint32_t ch, uint32_t first, uint32_t last,
                                 const uint8_t* values, uint32_t planes, bool ignoreProtect, uint32_t access);
    MemStatus GetEntryValueRange(uint32_t n, uint32_t elementId, uint32_t ch, uint32_t first, uint32_t last,
                                 uint8_t* out);

    // ---- metadata ----
    MemStatus SetTitle(uint32_t n, const uint8_t* title, uint32_t planes, uint32_t access);
    MemStatus GetTitle(uint32_t n, uint8_t* out17);
    MemStatus SetProtect(uint32_t n, bool on, uint32_t planes, uint32_t access);
    bool IsProtected(uint32_t n) const;
    MemStatus GetNumberText(uint32_t n, char* out5) const;
    MemStatus SetComment(uint32_t n, const char* text, uint32_t length, uint32_t planes, uint32_t access);
    MemStatus GetComment(uint32_t n, char* out33);
    MemStatus SetDateTime(uint32_t n, const uint8_t* six, uint32_t planes);
    MemStatus GetDateTime(uint32_t n, uint8_t* six);
    MemStatus SetLink(uint32_t kind, uint32_t n, uint32_t entry, uint32_t on, uint32_t planes);
    MemStatus GetLink(uint32_t kind, uint32_t n, uint16_t* entry, uint8_t* on);
    MemStatus GetBackupTitle(uint8_t* out17);
    MemStatus SetBackupTitle(const uint8_t* title, uint32_t planes, uint32_t access);
    MemStatus SetTitleInRecord(uint8_t* record, const uint8_t* title) const;
    MemStatus GetTitleInRecord(const uint8_t* record, uint8_t* out17) const;
    MemStatus SetProtectInRecord(uint8_t* record, bool on) const;
    bool GetProtectInRecord(const uint8_t* record) const;
    static uint32_t ReadRecordVariant(const uint8_t* record) { return record[19]; }
    MemStatus WriteEntryStoreTitle(const uint8_t* title, uint32_t planes);
    MemStatus SetSceneChannelMasks(uint32_t n, const uint16_t* values20, uint32_t flag, uint32_t planes);
    MemStatus GetSceneChannelMasks(uint32_t n, uint16_t* values20, uint8_t* flag);
    MemStatus SetSceneByteValue(uint32_t n, uint32_t channel, uint32_t value, uint32_t planes);
    MemStatus GetSceneByteValue(uint32_t n, uint32_t channel, uint8_t* value);
    MemStatus SetScenePairValues(uint32_t n, uint32_t first, uint32_t second, uint32_t planes);
    MemStatus GetScenePairValues(uint32_t n, uint8_t* first, uint8_t* second);
    // Scene items of a free-standing record (on its way to or from a file);
    // setters finish with the record's checksum.
    MemStatus SetLinkInRecord(uint32_t kind, uint8_t* record, uint32_t entry, uint32_t on);
    MemStatus GetLinkInRecord(uint32_t kind, uint8_t* record, uint16_t* entry, uint8_t* on);
    MemStatus SetCommentInRecord(uint8_t* record, const char* text, uint32_t length);
    MemStatus GetCommentInRecord(uint8_t* record, char* out33);
    MemStatus SetDateTimeInRecord(uint8_t* record, const uint8_t* six);
    MemStatus GetDateTimeInRecord(uint8_t* record, uint8_t* six);
    MemStatus SetSceneChannelMasksInRecord(uint8_t* record, const uint16_t* values20, uint32_t flag);
    MemStatus GetSceneChannelMasksInRecord(uint8_t* record, uint16_t* values20, uint8_t* flag);
    MemStatus SetSceneByteValueInRecord(uint8_t* record, uint32_t channel, uint32_t value);
    MemStatus GetSceneByteValueInRecord(uint8_t* record, uint32_t channel, uint8_t* value);
    MemStatus SetScenePairValuesInRecord(uint8_t* record, uint32_t first, uint32_t second);
    MemStatus GetScenePairValuesInRecord(uint8_t* record, uint8_t* first, uint8_t* second);

    // ---- undo and entry order ----
    uint32_t GetUndoKinds() const;
    uint32_t GetUndoAvailable() const;
    MemStatus UndoStore(uint32_t planes, uint32_t access);
    MemStatus UndoRecall(uint32_t planes, bool writeToRecord, uint32_t access);
    void DropStoreUndo();
    void DropRecallUndo();
    // A memory that only converts never undoes a recall: packing the current
    // memory into the recall undo buffer on every recall is then work nobody
    // reads, and leaving it out makes recall undo unavailable.
    void SetRecallUndoKept(bool kept) { keepRecallUndo_ = kept; }
    void DropEditUndo();
    void DropStoreUndoFor(uint32_t n);
    void DropEditUndoFor(uint32_t n);
    MemStatus InitOrderTable();
    uint32_t GetOrderTableSize() const;
    MemStatus CopyOrderTable(uint8_t* dest, uint32_t size) const;
    MemStatus SetOrderTable(const uint8_t* source, uint32_t size);
    uint32_t GetOrderedEntry(uint32_t n) const;
    MemStatus CopyToClipboard(uint32_t n, uint32_t planes, uint32_t access);
    MemStatus PasteFromClipboard(uint32_t n, uint32_t planes, uint32_t access);
    MemStatus DeleteEntry(uint32_t n, bool force, uint32_t planes, uint32_t access);
    MemStatus CutEntry(uint32_t n, bool force, uint32_t planes, uint32_t access);
    MemStatus InsertFromClipboard(uint32_t n, uint32_t planes, uint32_t access);
    MemStatus UndoEdit(uint32_t planes, uint32_t access);
    MemStatus UndoClear(uint32_t planes, uint32_t access);
    MemStatus SaveRecallUndo(uint32_t variant, uint32_t channel, bool undoInstead, uint32_t planes);
    MemStatus GetUndoBuffer(uint32_t kind, uint8_t* destination, uint32_t size) const;
    MemStatus SetUndoBuffer(uint32_t kind, const uint8_t* source, uint32_t size);
    // Hook around order-table changes (phase 0 before, 1 after); nothing here.
    virtual void OnOrderChange(uint32_t, uint32_t, uint32_t) {}

    // Output channel library: converts a record between its three variants.
    static void ConvertOutputVariant(CElement* const* elements, const uint8_t* source, uint32_t sourceVariant,
                                     uint8_t* target, uint32_t targetVariant);

    bool IsMirror() const { return (variantDesc_->flags & 0x04) != 0; }

private:
    MemStatus CheckAccess(uint32_t access, uint32_t own0, uint32_t ownOther) const;
    int32_t State(uint32_t prm) const;
    void SetState(uint32_t prm, int32_t value, uint32_t planes);
    void SetStateForced(uint32_t prm, int32_t value, uint32_t planes);
    void PostLib(uint32_t event, uint32_t w1 = 0, uint32_t w2 = 0, uint32_t w3 = 0) const;
    MemStatus CheckedEntrySlot(uint32_t n, uint8_t** out) const;
    MemStatus CheckEditTarget(uint32_t n, bool force, uint32_t access) const;
    // Where a parameter's values of all channels sit in stored entry n, and their byte count.
    MemStatus StoredValues(uint32_t n, CElement* e, uint32_t prm, uint32_t bytes, uint8_t** address, uint32_t* size);
    void MoveOrder(uint32_t from, uint32_t to);
    bool HasEditHolder() const { return clipboard_ && editUndo_ && orderTable_; }
    uint8_t* UndoBufferOf(uint32_t kind) const;
    template <typename F> MemStatus InSceneContext(uint32_t n, F&& f);
    template <typename F> MemStatus InRecordContext(uint8_t* record, bool write, F&& f);
    MemStatus SceneItemTarget(uint32_t n, bool write) const;

    const vega::LibraryDescHead* head_ = nullptr;
    const RecordTypeDesc* variants_ = nullptr;
    std::vector<uint32_t> sizes_;
    uint32_t variant_ = 0;
    uint32_t entrySize_ = 0;
    uint8_t* store_ = nullptr;
    uint8_t* storeUndo_ = nullptr;
    uint8_t* recallUndo_[2] = {nullptr, nullptr};
    uint8_t recallUndoActive_ = 0;
    bool keepRecallUndo_ = true;
    uint8_t* clearUndo_ = nullptr;
    uint8_t* clipboard_ = nullptr;
    uint8_t* editUndo_ = nullptr;
    uint8_t* orderTable_ = nullptr;
    uint8_t* validFlags_ = nullptr;
    uint8_t* recordWork_ = nullptr;
    uint8_t recallInProgress_ = 0;
    uint8_t skipChecksum_ = 0;
    uint16_t recallWord_ = 0;
};

// Makes the objects of a memory, so that a model can substitute its own
// classes; every product is owned by the memory.
class CMemAPIFactory {
public:
    virtual ~CMemAPIFactory() = default;
    virtual CElement* CreateElement(const vega::ElementDescView& desc, CMixerMemory* memory, uint32_t id);
    virtual CLibraryBase* CreateLibrary(CMixerMemory* memory);
    virtual CCollectionBase* CreateCollection(CMixerMemory* memory);
    virtual CGlobalPaste* CreateGlobalPaste(CMixerMemory* memory);
};

// The index of the calling context; null: context 0 for every caller.
using ContextSelector = uint32_t (*)();

class CMixerMemory {
public:
    CMixerMemory();
    virtual ~CMixerMemory();
    CMixerMemory(const CMixerMemory&) = delete;
    CMixerMemory& operator=(const CMixerMemory&) = delete;

    // Builds the memory in the three buffers (252836, 4500004 and 216656
    // bytes). A table whose first pointer is null gives the built-in JN8S table.
    virtual MemStatus Init(const MemModelTable& table, uint8_t* const buffers[3], uint8_t contextCount,
                           ContextSelector selector = nullptr, CMemAPIFactory* factory = nullptr);
    // Every value access asks for its context: kept inline.
    uint32_t SelectContext() const
    {
        const uint32_t i = contextSelector_ ? contextSelector_() : 0;
        return i < contextBlock_.contexts.size() ? i : 0;
    }
    virtual void ClearAll(bool reinitLibraries);
    // unit code 0 bytes, 1 16-bit, 2 32-bit, 3 pointer units of 8 bytes.
    virtual void* AllocateInArea(uint32_t count, uint32_t unit, uint32_t area);
    virtual uint32_t FreeInArea(void*) { return 0; }
    virtual uint32_t GetAreaSize(uint32_t area) const;
    virtual uint8_t* GetAreaData(uint32_t area) const;
    bool InstallCallback(uint32_t planes, Callback callback);

    // ---- state ----
    bool IsReady() const { return ready_ != 0; }
    void SetReady(bool on) { ready_ = on; }
    bool IsRestoring() const { return restoring_ != 0; }
    const MemModelTable& Model() const { return model_; }
    CElement* const* GetElements() const { return elements_; }
    CElement* GetElement(uint32_t id) const { return id < elementCount_ ? elements_[id] : nullptr; }
    uint32_t GetElementCount() const { return elementCount_; }
    CLibraryBase* const* GetLibraries() const { return libraries_; }
    CLibraryBase* GetLibrary(uint32_t n) const { return n < libraryCount_ ? libraries_[n] : nullptr; }
    uint32_t GetLibraryCount() const { return libraryCount_; }
    CCollectionBase* const* GetCollections() const { return collections_; }
    CCollectionBase* GetCollection(uint32_t n) const { return n < collectionCount_ ? collections_[n] : nullptr; }
    uint32_t GetCollectionCount() const { return collectionCount_; }
    vega::CStackedCallback* GetCallbackStack(uint32_t event) const;
    uint8_t GetContextCount() const { return contextCount_; }
    uint32_t& RecallPlanes() { return recallPlaneWord_; }
    // The channel swap of signed 16-bit values of elements 93 and 107 on recall.
    void SetSwapFlag(bool on) { swapFlag_ = on; }
    bool GetSwapFlag() const { return swapFlag_ != 0; }
    RecallState& GetRecallState() { return recallState_; }
    void SetEditGuard(IEditGuard* guard) { guard_ = guard; }
    IEditGuard* GetEditGuard() const { return guard_; }
    CPatcher* GetPatcher(uint32_t i) const { return i < 4 ? patchers_[i].get() : nullptr; }
    CGlobalPaste* GetGlobalPaste() const { return globalPaste_.get(); }
    CChannelLink* GetChannelLink() const { return channelLink_.get(); }
    void RebindPatchers();
    ContextBlock* GetContextBlock() { return &contextBlock_; }
    // The console variant codes the model defines (only their order and
    // equality matter); element 438 parameter 1 holds the console's.
    void SetEditionCodes(uint32_t first, uint32_t second, uint32_t third);
    uint32_t EditionCode(uint32_t i) const { return i < 3 ? editionCodes_[i] : 0; }
    bool IsSecondEdition() const;
    const EffectLimits& GetEffectLimits() const { return effectLimits_; }
    void SetEffectLimits(const EffectLimits& limits) { effectLimits_ = limits; }
    // Bits of an element's flag plane.
    struct FlagMask {
        uint32_t element;
        std::vector<uint8_t> bits;
    };
    // The flag bits the scene recall's rule lists cover, taken once by build
    // (they follow from the element shapes alone).
    template <typename Build>
    const std::vector<FlagMask>& RuleFlagMasks(Build&& build)
    {
        std::call_once(ruleFlagMasksTaken_, [&] { ruleFlagMasks_ = build(); });
        return ruleFlagMasks_;
    }

private:
    struct Area {
        uint8_t* used = nullptr;
        uint8_t* data = nullptr;
        uint32_t capacity = 0;
    };
    const Area* FindArea(uint32_t code) const;
    void RunPostInit();
    void DestroyObjects();

    CElement** elements_ = nullptr;
    CLibraryBase** libraries_ = nullptr;
    CCollectionBase** collections_ = nullptr;
    std::unique_ptr<vega::CListNodeRepository> nodes_;
    std::vector<std::unique_ptr<vega::CStackedCallback>> stacks_;
    uint8_t ready_ = 0;
    uint8_t restoring_ = 1;
    uint32_t elementCount_ = 0;
    uint32_t libraryCount_ = 0;
    uint32_t collectionCount_ = 0;
    IEditGuard* guard_ = nullptr;
    std::unique_ptr<CGlobalPaste> globalPaste_;
    std::array<std::unique_ptr<CPatcher>, 4> patchers_;
    std::unique_ptr<CChannelLink> channelLink_;
    uint8_t* buffers_[3] = {nullptr, nullptr, nullptr};
    std::array<Area, 17> areas_{};
    uint8_t* overflow_ = nullptr;
    uint8_t contextCount_ = 1;
    ContextSelector contextSelector_ = nullptr;
    ContextBlock contextBlock_;
    uint32_t recallPlaneWord_ = 0xFFFFFFFFu;
    RecallState recallState_;
    uint32_t editionCodes_[3] = {0x45443031, 0x45443032, 0x45443033};  // "ED01".."ED03" until the model sets them
    MemModelTable model_;
    EffectLimits effectLimits_;
    std::once_flag ruleFlagMasksTaken_;
    std::vector<FlagMask> ruleFlagMasks_;
    std::vector<std::unique_ptr<CElement>> ownedElements_;
    std::vector<std::unique_ptr<CLibraryBase>> ownedLibraries_;
    std::vector<std::unique_ptr<CCollectionBase>> ownedCollections_;
    uint8_t swapFlag_ = 0;
    std::vector<std::unique_ptr<uint8_t[]>> heapBlocks_;  // area overflow
    // Set by MemoryStore across Init and its first ClearAll: the buffers hold
    // zeros only, so the library stores hold no entry and need no clearing.
    bool zeroedBuffers_ = false;
    friend class CElement;
    friend class MemoryStore;
};

// Record layouts by record type and version for the model table; it starts
// with the 56 current layouts. The model adds older versions with their
// upgrade routines.
class RecordVersionTable {
public:
    static constexpr uint32_t kMaxVersions = 5;
    RecordVersionTable();
    void Set(uint32_t type, uint32_t version, const vega::RecordLayout* layout, vega::RecordUpgradeProc upgrade);
    const vega::RecordVersion* const* Table() const { return pointers_.data(); }

private:
    std::array<std::array<vega::RecordVersion, kMaxVersions>, 56> rows_{};
    std::array<const vega::RecordVersion*, 56> pointers_{};
};

// The current layout of a record type, with its version and size.
const vega::RecordLayout* CurrentRecordLayout(uint32_t recordType, uint32_t* version, uint32_t* bytes);

// The JN8S model table over the given layouts: generated descriptor tables
// and the memory procedures of this library. The slots other parts of the
// model fill (related and get procedures, initial data setters, initial
// images) stay empty; the table must not outlive versions.
MemModelTable MakeModelTable(const RecordVersionTable& versions);

// MakeModelTable over the current layouts only.
const MemModelTable& BuiltinModelTable();

// A JN8S memory in buffers of its own: what the JN8S model object holds.
class MemoryStore {
public:
    // Builds with the given table (the built-in one when null) and clears with
    // library re-initialisation, as the model does after construction.
    explicit MemoryStore(const MemModelTable* table = nullptr);
    // Takes other initial images into the memory's table and clears with
    // library re-initialisation again, as a new store under that table is
    // cleared. Only for a store no library entry was written to since it was
    // made (as the build of the initial images writes none): its library
    // stores still hold the zeros of the fresh buffers and are left so.
    void ClearWithImages(const uint8_t* const* images, uint32_t count);
    CMixerMemory& Memory() { return *memory_; }
    CElement* Element(uint32_t id) const { return memory_->GetElement(id); }
    CLibraryBase* Library(uint32_t n) const { return memory_->GetLibrary(n); }
    CCollectionBase* Collection(uint32_t n) const { return memory_->GetCollection(n); }

private:
    // Zeroed pages mapped in whole when the store is made (large ones where
    // the system gives them): a conversion reads and writes nearly every
    // page of the buffers, and one fault a page costs more than its zeroing.
    struct Unmap {
        size_t bytes;
        void operator()(uint8_t* p) const;
    };
    std::array<std::unique_ptr<uint8_t[], Unmap>, 3> buffers_;
    std::unique_ptr<CMixerMemory> memory_;
};

// ---- the element's value accessors, asked for every value: kept inline ----

inline ContextEntry& CElement::Context() const { return block_->contexts[memory_->SelectContext()]; }

inline const ParamInfo* CElement::GetInfo(uint32_t prm) const { return prm < info_.size() ? info_[prm] : nullptr; }

inline uint8_t CElement::GetValueType(uint32_t prm) const
{
    const ParamInfo* info = GetInfo(prm);
    return info ? info->valueType : 0;
}

inline uint8_t* CElement::ValueAddress(uint32_t, uint32_t prm) const
{
    uint8_t* array = values_[prm];
    if (!array) return nullptr;
    if (inArea0_) {
        const ContextEntry& context = Context();
        if (context.data) array += context.data - block_->base;
    }
    return array;
}

inline int32_t CElement::GetRawValue(uint32_t ch, uint32_t prm) const
{
    // A channel past the element reads 0 rather than a neighbour's bytes.
    if (!HasStorage() || prm >= GetParamCount() || ch >= GetChannelCount()) return 0;
    const uint8_t* a = ValueAddress(ch, prm);
    if (!a) return 0;
    return vega::ReadStoredValue(a, GetValueType(prm), ch);
}

inline int32_t CElement::RawValueBy(const ParamInfo* info, uint32_t ch, uint32_t prm) const
{
    if (!HasStorage() || prm >= GetParamCount() || ch >= GetChannelCount()) return 0;
    const uint8_t* a = ValueAddress(ch, prm);
    if (!a) return 0;
    return vega::ReadStoredValue(a, info ? info->valueType : 0, ch);
}

inline bool CElement::IsContextAtBase() const { return Context().data == block_->base; }

inline bool CElement::SetMarkOnSetFlag(bool on)
{
    ContextEntry& context = Context();
    const bool was = context.markOnSet != 0;
    context.markOnSet = on;
    return was;
}

}  // namespace jn8s
