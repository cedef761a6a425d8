// CCollectionBase turns part of the console memory into a stored record and
// back: it packs current values into a record (store), unpacks a record into
// the current memory value by value through the element set path (recall),
// imports records written with other layout versions, checks and repairs
// records, reads and writes single values inside a record, and keeps each
// record's checksum. Around store and recall it runs the record type's
// pre/post store and recall procs. Libraries derive from it.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "MemCollectionInterface.h"
#include "MixerMemory.h"
#include "RecordLayout.h"

namespace vega {

// Where the revisions of the record format differ by constants and small policies.
struct RecordRevisionSettings {
    // Length of the record header; image records hold current memory after it.
    uint32_t headerBytes = 28;
    // Element whose values validation and repair leave alone.
    uint32_t uncheckedElement = 211;
    // Collection number whose records also carry a checksum over the size
    // of record type 0 (records of several sizes share one slot); -1 none.
    int32_t dualChecksumTypeWord = 4;
    // Whether an imported record of the current version gets its
    // out-of-range values repaired.
    bool repairOnImport = true;
    // Whether an imported record of the current version must be exactly as
    // long as its record (or its slot), any other length refused as a wrong
    // length; otherwise a shorter one is completed with zero bytes.
    bool exactCurrentLength = false;
    // Whether values recalled through the set path are clamped to their limits.
    bool clampOnRecall = false;
    uint32_t collectionRecalledEvent = kEventCollectionRecalled;
    uint32_t operationRefusedEvent = kEventChangeNotice;
};

// The settings of the TQ-family memory.
const RecordRevisionSettings& MainRecordRevision();

// Restores a context switch of the current context on every way out.
class ScopedFlag {
public:
    using Getter = bool (CElement::*)() const;
    using Setter = void (CElement::*)(bool);
    ScopedFlag(CElement* element, Getter get, Setter set, bool value) : element_(element), set_(set)
    {
        if (element_) {
            saved_ = (element_->*get)();
            (element_->*set_)(value);
        }
    }
    ~ScopedFlag()
    {
        if (element_)
            (element_->*set_)(saved_);
    }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    CElement* element_;
    Setter set_;
    bool saved_ = false;
};


class CCollectionBase : public IMemCollection {
public:
    explicit CCollectionBase(CMixerMemory* memory, const RecordRevisionSettings& revision = MainRecordRevision());
    ~CCollectionBase() override;
    CCollectionBase(const CCollectionBase&) = delete;
    CCollectionBase& operator=(const CCollectionBase&) = delete;

    // ---- set-up ----
    void Init(CMixerMemory* memory, const RecordTypeDesc* row, uint16_t typeWord) override;
    virtual uint32_t CalcLayoutSize(const RecordLayout* layout) const;
    virtual uint32_t CalcMaxRecordSize() const;
    virtual uint32_t CalcMaxExtraBufferSize() const;
    virtual bool AllocateBuffers();
    virtual uint16_t GetCurrentVersion(uint32_t rt) const;
    virtual uint32_t GetRecordTypeCount() const { return 1; }
    virtual uint32_t GetDataSize() const { return GetDataSizeOf(0); }
    virtual uint32_t GetDataSizeOf(uint32_t rt) const;

    // ---- whole records ----
    virtual MemStatus GetData(uint32_t rt, uint32_t c, uint8_t* buffer, uint32_t bytes);
    virtual MemStatus SetData(uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* record, uint32_t bytes,
                              uint32_t procArgument, uint32_t kind);
    MemStatus LoadInitialData(uint32_t rt, uint32_t c, uint32_t planes) override;
    virtual MemStatus ReadRecord(uint32_t rt, uint32_t c, uint8_t* record, bool fromMemory);
    virtual MemStatus WriteRecord(uint32_t kind, uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* record,
                                  uint32_t procArgument);
    virtual void NotifyRecalled(uint32_t rt, uint32_t c, uint32_t planes);
    virtual MemStatus PackRecord(uint32_t rt, uint32_t c, uint8_t* record, bool fromMemory);
    virtual MemStatus UnpackRecord(uint32_t kind, uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* record);
    virtual MemStatus MarkRecordItems(uint32_t rt, uint32_t c, uint32_t planes);

    // ---- import, conversion, validation, repair ----
    // Brings a stored record into target in the current layout of its
    // record type: copied (current version), upgraded by the version's
    // upgrade routine (older), or refused (newer, unless newer layouts are
    // read by their prefix). The target is untouched when the source is
    // refused before conversion starts.
    virtual MemStatus ImportRecord(const uint8_t* source, uint32_t sourceBytes, uint8_t* target,
                                   uint32_t targetBytes);
    virtual MemStatus ConvertRecordLayout(uint8_t* target, uint32_t targetBytes, const uint8_t* source,
                                          uint32_t sourceBytes);
    // Checks a record without changing it: 0 when it imports and every
    // checked value lies within its parameter's static limits.
    virtual MemStatus ValidateRecord(const uint8_t* record, uint32_t bytes);
    virtual MemStatus RepairRecord(uint8_t* record, uint32_t bytes, uint32_t rt);
    virtual MemStatus RepairValue(int32_t* out, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                                  bool above);

    // ---- values inside a record ----
    virtual MemStatus SetValueInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                                       uint32_t planes, uint32_t kind);
    virtual MemStatus GetValueInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t* out);
    // One value for SetValuesInRecord.
    struct RecordValue {
        uint32_t elementId;
        uint32_t ch;
        uint32_t prm;
        int32_t value;
    };
    // Sets the values in the record one after another, each as
    // SetValueInRecord(record, elementId, ch, prm, value, planes, kind) sets
    // it. A value that the record already holds, as the write would clamp it,
    // is passed over without the write's set-up where nothing can tell the
    // two apart: an element the record holds as an image, at home in its
    // context, whose limits are fixed. A class that places values otherwise
    // than SetValueInRecord does overrides this as well.
    virtual void SetValuesInRecord(uint8_t* record, const RecordValue* values, size_t count, uint32_t planes,
                                   uint32_t kind);
    // Buffers hold every value of the parameter in the record: bits packed
    // lowest first, bytes, or host-order 16- and 32-bit words.
    virtual MemStatus SetParamValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t bytes,
                                             const void* buffer, uint32_t planes);
    virtual MemStatus GetParamValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t bytes,
                                             void* buffer);
    // Buffers hold parameters first..last of one channel, each in its stored
    // width and byte order (a bit as one byte); a read ends with a zero byte.
    virtual MemStatus SetChannelValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t first,
                                               uint32_t last, const uint8_t* values, uint32_t planes, uint32_t kind);
    virtual MemStatus GetChannelValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t first,
                                               uint32_t last, uint8_t* out);
    MemStatus SetValueInRecordAt(uint32_t elementId, uint32_t prm, uint32_t ch, int32_t value, uint8_t* record)
    {
        return SetValueInRecord(record, elementId, ch, prm, value, 0, 0);
    }
    MemStatus GetValueInRecordAt(uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* out, uint8_t* record)
    {
        return GetValueInRecord(record, elementId, ch, prm, out);
    }
    virtual MemStatus GetLayoutValue(const uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t ch,
                                     int32_t* out);
    virtual MemStatus SetLayoutValue(uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t value);
    virtual MemStatus ReadLayoutValue(uint32_t rt, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* out,
                                      const uint8_t* record);
    virtual MemStatus WriteLayoutValue(uint32_t elementId, uint32_t prm, uint32_t ch, int32_t value, uint8_t* record);
    // Byte offset (and bit for bit values) of channel ch of the item that
    // holds (element, prm); ch counts from the item's first channel.
    virtual MemStatus LocateInLayout(const RecordLayout* layout, uint32_t elementId, uint32_t prm, uint32_t ch,
                                     uint32_t* offset, uint32_t* bit, uint32_t* count);
    virtual MemStatus LocateParamInRecord(const uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t* offset,
                                          uint32_t* count);

    // ---- record marks ----
    virtual uint32_t GetRecordVariant(const uint8_t* record) const;
    virtual uint16_t GetRecordVersion(const uint8_t* record) const;
    virtual void UpdateChecksum(uint8_t* record);
    static bool IsChecksumValid(const uint8_t* record, uint32_t bytes);
    virtual bool VerifyChecksum(const uint8_t* record) const;

    // ---- procs ----
    virtual uint32_t RunPreStoreProc(RecordProcInfo& info, uint32_t planes);
    virtual uint32_t RunPostStoreProc(RecordProcInfo& info, uint32_t planes);
    virtual uint32_t RunPreRecallProc(RecordProcInfo& info, uint32_t planes, uint32_t reserved, uint32_t argument);
    virtual uint32_t RunPostRecallProc(RecordProcInfo& info, uint32_t planes, uint32_t reserved, uint32_t argument);

    // ---- callbacks and switches ----
    void SetRecallExcludedPlanes(uint32_t planes) override;
    const uint8_t* GetInitialLoadRecord(uint32_t* bytes) const override
    {
        *bytes = initialLoadBytes_;
        return initialLoadBytes_ ? workRecord_ : nullptr;
    }
    virtual uint32_t GetRecallExcludedPlanes() const;
    virtual uint32_t GetRecallPlaneMask() const;
    virtual bool AddEventCallback(uint32_t event, uint32_t planes, MemCallback callback);
    virtual bool AddCallbackToAll(uint32_t planes, MemCallback callback);
    virtual bool RemoveEventCallback(uint32_t event, uint32_t planes, MemCallback callback);
    virtual void SetMemoryActive(bool on);
    virtual bool IsMemoryActive() const;
    virtual void SetRecallFilter(RecallFilter filter) { recallFilter_ = filter; }
    virtual RecallFilter GetRecallFilter() const { return recallFilter_; }
    virtual uint32_t GetExtraBufferSize() const { return extraBufferSize_; }
    virtual uint8_t* GetExtraBuffer() const { return extraBuffer_; }
    void SetKeepRecordContext(bool on);
    bool IsKeepRecordContext() const;

    // ---- permission checks of libraries and the global paste ----
    bool IsOperationRefused(uint32_t operation);
    bool CheckOperation(uint32_t operation, uint32_t sceneCode, uint32_t otherCode);

    // ---- state ----
    bool IsInitialised() const { return initialised_; }
    bool WasLastImportConverted() const { return lastImportConverted_; }
    // Set while an initial record image is being loaded (procs may ask).
    bool IsLoadingInitialData() const { return loadingInitialData_; }
    uint16_t GetTypeWord() const { return typeWord_; }
    const RecordTypeDesc* GetRow(uint32_t rt) const;
    // The layout of a record type in one version; null when the table has none.
    const RecordLayout* GetLayout(uint32_t rt, uint32_t version) const;
    uint8_t* GetWorkRecord() const { return workRecord_; }
    uint32_t GetWorkRecordSize() const { return workRecordSize_; }
    CMixerMemory* GetMemory() const { return memory_; }
    // Reads records of a newer layout by their prefix, cut to the current
    // size, for record types whose newer versions only append. Off by
    // default: such records are refused as of an unknown layout.
    void SetNewerLayoutsByPrefix(bool on) { newerByPrefix_ = on; }

protected:
    // Whether element writes inside a record go through the element's own
    // operations on a context pointed into the record.
    bool IsImageElement(const RecordTypeDesc* row, const CElement* element) const;

    const RecordRevisionSettings& revision_;

private:
    class Shapes final : public IRecordShapes {
    public:
        explicit Shapes(const CCollectionBase& owner) : owner_(owner) {}
        bool GetShape(uint32_t elementId, uint32_t* channelCount, uint32_t* paramCount) const override;
        uint8_t GetValueType(uint32_t elementId, uint32_t parameter) const override;

    private:
        const CCollectionBase& owner_;
    };

    struct ChannelRange {
        uint32_t first;
        bool everyShare;
        uint32_t shares;
    };
    ChannelRange ItemChannels(const RecordLayoutItem& item, const CElement& element, uint32_t c,
                              const RecordTypeDesc& row, uint32_t values) const;
    const RecordLayout* RecordLayoutOf(const uint8_t* record, uint32_t rt, MemStatus* status) const;
    uint32_t CurrentRecordSize(uint32_t rt) const;
    uint32_t Divisor(uint32_t rt) const;
    CElement* ContextElement() const;
    uint8_t* HomeData() const;
    MemStatus CheckRecordValues(const uint8_t* record, uint32_t rt);
    // Where SetValuesInRecord finds one parameter's array in a record's
    // image of current memory; no info where the write alone can tell.
    struct ImagePlace {
        const ParamInfo* info = nullptr;
        ptrdiff_t offset = 0;
    };
    // The element when the record holds it as an image and its context is
    // at home, with the places of its parameters; null otherwise. *image is
    // the record's image, found at the first call (null, with *imageFound
    // set, when the record cannot hold one).
    CElement* ImageElementAtHome(uint8_t* record, uint32_t elementId, uint8_t** image, bool* imageFound,
                                 std::vector<ImagePlace>* places);
    bool ImageSpanEqual(const CElement& element, const RecordLayoutItem& item, const RecordTypeDesc& row,
                        const uint8_t* record, uint32_t start, uint32_t end) const;
    MemStatus UnpackRun(const LayoutRun& run, uint32_t kind, uint32_t c, uint32_t planes, const uint8_t* record,
                        const RecordTypeDesc& row, bool raw);
    void PostEvent(uint32_t eventId, uint32_t value, uint32_t elementId, uint32_t prm, uint32_t ch, uint32_t planes);

    CMixerMemory* memory_;
    Shapes shapes_;
    uint8_t* workRecord_ = nullptr;
    std::vector<uint32_t> recordSizes_;
    uint32_t workRecordSize_ = 0;
    uint32_t extraBufferSize_ = 0;
    bool lastImportConverted_ = false;
    bool initialised_ = false;
    bool loadingInitialData_ = false;
    uint32_t initialLoadBytes_ = 0;
    RecallFilter recallFilter_ = nullptr;
    const RecordTypeDesc* rows_ = nullptr;
    uint32_t rowCount_ = 0;
    uint16_t typeWord_ = 0;
    uint8_t* extraBuffer_ = nullptr;
    bool keepRecordContext_ = false;
    bool newerByPrefix_ = false;
    std::vector<uint32_t> itemStarts_;

    const LayoutRunIndex& RunsOf(const RecordLayout& layout, uint32_t divisor);
    std::mutex runsLock_;
    std::vector<std::unique_ptr<LayoutRunIndex>> layoutRuns_;
};

// Makes the memory's collections; every other object as the base factory.
class CCollectionFactory : public CMemAPIFactory {
public:
    explicit CCollectionFactory(const RecordRevisionSettings& revision = MainRecordRevision()) : revision_(revision) {}
    IMemCollection* CreateCollection(CMixerMemory* memory) override;

private:
    const RecordRevisionSettings& revision_;
};

} // namespace vega
