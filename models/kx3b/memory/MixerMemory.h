// The KX3B console memory: four buffers carved into 18 areas, the elements,
// libraries and collections built from a model table, the context record
// the elements read, and the initial images unpacked per memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ChCopy.h"
#include "GlobalPaste.h"
#include "Kx3bTypes.h"
#include "StackedCallback.h"

namespace kx3b {

class CCollectionBase;
class CLibraryBase;

struct ContextRecord {
    uint8_t* dataBase = nullptr;
    uint8_t* altBase = nullptr;
    uint32_t planes = kAllPlanes;
    uint32_t altPlaneMask = kAllPlanes;
    uint32_t flags = 1u << 4;
};

class CMixerMemory {
public:
    static constexpr size_t kBufferASize = 68096;
    static constexpr size_t kBufferBSize = 8215304;
    static constexpr size_t kBufferCSize = 249476;
    static constexpr size_t kCountersSize = 72;

    // Init results other than 0 (besides a non-zero reserved word, returned as given).
    static constexpr int32_t kInitBadBuffers = -4;
    static constexpr int32_t kInitBadImage = -8;  // an initial image does not unpack to its size

    CMixerMemory();
    virtual ~CMixerMemory();
    CMixerMemory(const CMixerMemory&) = delete;
    CMixerMemory& operator=(const CMixerMemory&) = delete;

    // table null: the built-in table. Buffers of the sizes above.
    virtual int32_t Init(const ModelTable* table, uint8_t* bufferA, uint8_t* bufferB, uint8_t* bufferC,
                         uint8_t* counters, uint8_t contextCount, uint32_t userWord, uint32_t reserved);
    virtual void ClearAll(bool resetLibraries);
    virtual uint8_t* AllocateInArea(uint32_t count, uint32_t unit, uint32_t areaCode);
    virtual Status FreeInArea(void*) { return 0; }
    virtual uint32_t GetAreaUsed(uint32_t areaCode) const;
    virtual uint8_t* GetAreaData(uint32_t areaCode) const;
    // Set before Init when buffer B is handed over all zero (freshly
    // allocated zeroed): the library entries it holds are then not cleared
    // again, so that its pages stay untouched until an entry is used.
    void SetEntryBufferZeroed(bool on) { m_entryBufferZeroed = on; }
    bool EntryBufferZeroed() const { return m_entryBufferZeroed; }

    void SetContextData(uint8_t* base) { m_context.dataBase = base; }
    uint8_t* GetContextData() const { return m_context.dataBase; }
    void SetContextAlternateData(uint8_t* base) { m_context.altBase = base; }
    void SetRelatedProcsAll(bool on) { SetFlagAll(kCtxRelatedOn, on); }
    void SetQuiet(bool on) { SetFlag(m_context, kCtxQuiet, on); }
    void SetQuietAll(bool on) { SetFlagAll(kCtxQuiet, on); }
    bool IsQuiet() const { return m_context.flags & kCtxQuiet; }
    void SetNoDirtyNotify(bool on) { SetFlag(m_context, kCtxNoDirty, on); }
    void SetNoDirtyNotifyAll(bool on) { SetFlagAll(kCtxNoDirty, on); }
    bool IsNoDirtyNotify() const { return m_context.flags & kCtxNoDirty; }

    Status SetSelectionIndex(uint32_t kind, uint32_t value, uint32_t planes);

    // Tables and switches the children read.
    const ModelTable& Table() const { return m_table; }
    ContextRecord& Context() { return m_context; }
    uint32_t ContextCount() const { return 1 + uint32_t(m_otherContexts.size()); }
    ElementTable Elements() const { return m_elements.data(); }
    CElement* Element(uint32_t id) const { return id < m_elements.size() ? m_elements[id] : nullptr; }
    uint32_t ElementCount() const { return uint32_t(m_elements.size()); }
    CLibraryBase* const* Libraries() const { return m_libraries.data(); }
    CLibraryBase* Library(uint32_t n) const { return n < m_libraries.size() ? m_libraries[n] : nullptr; }
    uint32_t LibraryCount() const { return uint32_t(m_libraries.size()); }
    CCollectionBase* Collection(uint32_t n) const { return n < m_collections.size() ? m_collections[n] : nullptr; }
    uint32_t CollectionCount() const { return uint32_t(m_collections.size()); }
    CStackedCallback& Callbacks() { return m_callbacks; }
    // Channel copy A serves callers; B is the copy A uses while moving.
    CChCopy& ChannelCopy() { return m_copyA; }
    CGlobalPaste& GlobalPaste() { return m_globalPaste; }
    // The unpacked records of an initial image (this memory's own copy).
    const uint8_t* Image(uint32_t index) const;

    uint8_t* PrimaryBase() const { return m_primaryBase; }
    uint8_t* AlternateBase() const { return m_alternateBase; }
    uint8_t* ThirdBase() const { return m_thirdBase; }
    void SetPrimaryBase(uint8_t* base) { m_primaryBase = base; }
    void SetAlternateBase(uint8_t* base) { m_alternateBase = base; }
    void SetThirdBase(uint8_t* base) { m_thirdBase = base; }
    uint8_t* GetContextAlternateData() const { return m_context.altBase; }
    // A word the elements keep for their users.
    uint32_t ElementWord() const { return m_elementWord; }
    void SetElementWord(uint32_t word) { m_elementWord = word; }
    CCollectionBase* const* Collections() const { return m_collections.data(); }
    bool RawMode() const { return m_rawMode; }
    void SetRawMode(bool on) { m_rawMode = on; }
    bool CallbacksOn() const { return m_callbacksOn; }
    void SetCallbacksOn(bool on) { m_callbacksOn = on; }
    bool RecallEvent() const { return m_recallEvent; }
    void SetRecallEvent(bool on) { m_recallEvent = on; }
    uint32_t StorePlaneMask() const { return m_storePlaneMask; }
    void SetStorePlaneMask(uint32_t mask) { m_storePlaneMask = mask; }
    bool SwapPairs() const { return m_swapPairs; }
    // The alternate switch (element 287, word 42): found once the elements
    // are built, the storage of an element being fixed from then on.
    const ValuePlace& AlternateSwitchPlace() const { return m_switchPlace; }
    void SetSwapPairs(bool on) { m_swapPairs = on; }
    bool LibraryEventsOn() const { return m_recallEvent; }
    bool LibraryFlag() const { return m_libraryFlag; }
    void SetLibraryFlag(bool on) { m_libraryFlag = on; }
    void WidenPairClass(uint32_t pairClass, uint32_t elementId);
    void GetPairClassRange(uint32_t pairClass, int32_t* first, int32_t* last) const;

    // Foreign records refused because their size does not fit the layout
    // of their type and version; CountRefused counts one and returns status.
    Status CountRefused(Status status);
    uint32_t RefusedRecordCount() const { return m_refusedRecords; }

    // Posts an event when callbacks are on.
    void Post(uint32_t planes, uint32_t event, std::initializer_list<uint32_t> args = {});

private:
    struct Area {
        uint32_t* cursor = nullptr;
        uint8_t* data = nullptr;
        uint32_t size = 0;
        uint32_t* counter = nullptr;
    };

    void SetFlag(ContextRecord& c, uint32_t bit, bool on) { c.flags = on ? (c.flags | bit) : (c.flags & ~bit); }
    void SetFlagAll(uint32_t bit, bool on)
    {
        SetFlag(m_context, bit, on);
        for (ContextRecord& c : m_otherContexts)
            SetFlag(c, bit, on);
    }
    int32_t UnpackImages();
    void RunUpdateProcs();

    // What every checked read of an element looks at, on one cache line:
    // the current context, the primary base, the alternate switch and the
    // raw mode.
    alignas(64) ContextRecord m_context;
    uint8_t* m_primaryBase = nullptr;
    ValuePlace m_switchPlace;
    bool m_rawMode = false;
    uint8_t* m_alternateBase = nullptr;
    ModelTable m_table;
    int32_t m_pairRanges[13][2] = {};
    uint8_t* m_thirdBase = nullptr;
    bool m_entryBufferZeroed = false;
    uint32_t m_storePlaneMask = 0;
    bool m_recallEvent = false;
    bool m_libraryFlag = false;
    bool m_swapPairs = false;
    bool m_callbacksOn = false;
    uint32_t m_userWord = 0;
    uint32_t m_elementWord = 0;
    std::vector<CElement*> m_elements;
    std::vector<CLibraryBase*> m_libraries;
    std::vector<CCollectionBase*> m_collections;
    CStackedCallback m_callbacks;
    CChCopy m_copyA;
    CChCopy m_copyB;
    CGlobalPaste m_globalPaste;
    // The contexts past the first.
    std::vector<ContextRecord> m_otherContexts;
    Area m_areas[kAreaCount];
    uint32_t* m_heapTotal = nullptr;
    std::vector<std::unique_ptr<uint8_t[]>> m_heapBlocks;
    std::vector<std::vector<uint8_t>> m_images;  // per memory, by image index
    uint32_t m_selection = 0;
    uint32_t m_refusedRecords = 0;
};

// The model's store: the four buffers and the memory built in them.
class MemoryStore {
public:
    // Builds the memory with the given table (null: the built-in one) and
    // resets it; Status() is Init's result.
    explicit MemoryStore(const ModelTable* table = nullptr);
    ~MemoryStore();
    CMixerMemory& Memory() { return *m_memory; }
    int32_t InitStatus() const { return m_status; }

private:
    struct Unmap {
        void operator()(uint8_t* p) const;
    };
    std::vector<uint8_t> m_a, m_c, m_counters;
    // The library entries: zeroed pages mapped in whole when the store is
    // made (large ones where the system gives them), as a show fills most of
    // them and one fault a page costs more than its zeroing.
    std::unique_ptr<uint8_t, Unmap> m_b;
    std::unique_ptr<CMixerMemory> m_memory;
    int32_t m_status = 0;
};

} // namespace kx3b
