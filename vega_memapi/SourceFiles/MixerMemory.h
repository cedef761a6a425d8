// CMixerMemory: the table-driven parameter memory of one console model. It owns
// every element, library and collection and the callback stacks, and carves
// all value storage out of fixed-size areas handed in by the model.
#pragma once

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CallbackStack.h"
#include "ConsoleModel.h"
#include "Element.h"
#include "MappedPages.h"
#include "MemCollectionInterface.h"
#include "MemRevision.h"

namespace vega {

// Sizes of the areas, indexed by AreaIndex(code). The model sizes them for
// this build: pointer tables hold 8-byte pointers.
struct MemAreaSizes {
    std::array<uint32_t, kAreaSlots> bytes{};
    uint32_t& operator[](uint32_t code) { return bytes[AreaIndex(code)]; }
    uint32_t operator[](uint32_t code) const { return bytes[AreaIndex(code)]; }
};

// The seven model-owned buffers, zero-filled by the model. Each holds its
// areas back to back, every area a u32 fill cursor followed by its bytes:
//   0 current block:  kAreaCurrent, kAreaAux1, kAreaAux2, kAreaAux3, kAreaOrder, kAreaOrder2
//   1 library store:  kAreaLibraryStore
//   2 scene store:    kAreaSceneStore
//   3 framework:      kAreaPointers, kAreaAux4, kAreaElementTable, kAreaLibraryTable,
//                     kAreaCollectionTable, kAreaWork, kAreaPlanesA, then a u32 overflow counter
//   4 status area:    kAreaStatus
//   5 model area C0:  kAreaModelC0
//   6 model area B8:  kAreaModelB8
// kAreaSetup, kAreaSystem and kAreaPlanesB are held by the memory itself.
struct MemAreaSet {
    struct Buffer {
        uint8_t* data = nullptr;
        size_t bytes = 0;
    };
    std::array<Buffer, 7> buffers{};
    MemAreaSizes sizes;

    // Bytes buffer i needs for the given sizes.
    static size_t RequiredBytes(const MemAreaSizes& sizes, uint32_t buffer);
};


// Model buffers, each in pages of its own; convenient for models and tests.
struct MemAreaStorage {
    explicit MemAreaStorage(const MemAreaSizes& sizes);
    // Zeroed pages mapped in whole when the buffer is made (MapPages): a
    // memory reads and writes nearly every byte of its buffers.
    struct Unmap {
        size_t bytes;
        void operator()(uint8_t* p) const;
    };
    std::array<std::unique_ptr<uint8_t[], Unmap>, 7> storage;
    MemAreaSet set;
};

struct FixedValue {
    uint32_t elementId;
    uint32_t channel;
    uint32_t parameter;
    int32_t value;
};

struct TElementSuite {
    const ElementSuiteDesc* desc = nullptr;
    CElement** elements = nullptr;  // by element id
    uint32_t ownCount = 0;
    std::vector<uint16_t> ownIds;
    std::unique_ptr<ElementContextBlock> block;
    bool IsMain() const { return desc && desc->kind == 0; }
};

// Answers whether the access mode allows a write (the permission rules).
class IParamPermission {
public:
    virtual ~IParamPermission() = default;
    virtual bool IsAllowed(uint32_t mode, uint32_t operation, uint32_t elementId, uint32_t parameter,
                           uint32_t channel, int32_t value) = 0;
};

// Whether a channel is muted by the solo state of the model (kind 0 input,
// 1 mix, 2 matrix, 3 stereo).
class ISoloState {
public:
    virtual ~ISoloState() = default;
    virtual bool IsChannelMuted(uint32_t kind, uint32_t channel) = 0;
};

// Attributes of an I/O device model, by its eight-character name.
struct DeviceAttributes {
    bool remoteHeadAmp = false;
    bool compensationPair = false;
    uint8_t headAmpPorts = 255;  // 255: every port
    bool genericUnit = false;
    // What a device put in a rack slot keeps of the slot's port settings;
    // where absent the slot takes the neutral values.
    bool highPassFrequency = false;
    bool highPassSwitch = false;
    bool slotFlag = false;  // the slot's flag in element 478 (channel slot + 6)
};

// Model data and hooks the framework's value rules read besides the model table.
struct MemModelExtras {
    void (*runFactoryProcs)(CMixerMemory& memory) = nullptr;
    void (*runInitialProcs)(CMixerMemory& memory) = nullptr;
    // Objects the memory drives but other parts of the model build: the global
    // paste (started once the collections exist) and the patchers (bound to the
    // element table after Init and after every ClearAll).
    void (*initGlobalPaste)(CMixerMemory& memory) = nullptr;
    void (*bindPatchers)(CMixerMemory& memory) = nullptr;
    // Effect limit table: effectType x 32 + parameter.
    const int32_t* effectLimits = nullptr;
    uint32_t effectLimitCount = 0;
    // Default of one effect parameter (1 and the value, 2 for a type past the
    // table). parameter is the rack element's parameter (11-42), and the
    // model's table is indexed effectType x 32 + parameter like the limit table.
    int32_t (*effectDefault)(uint32_t effectType, uint32_t parameter, int32_t* out) = nullptr;
    const ResetValueRow* resetValues = nullptr;
    uint32_t resetValueCount = 0;
    bool (*lookupDevice)(const char* name8, DeviceAttributes* out) = nullptr;
    // Wireless receiver model index by eight-character name; -1 when unknown.
    int32_t (*receiverModelIndex)(const char* name8) = nullptr;
};

class CMemAPIFactory {
public:
    virtual ~CMemAPIFactory() = default;
    virtual CElement* CreateElement(const ElementDescView& desc, CMixerMemory* memory, uint32_t elementId,
                                    TElementSuite* suite, CMixerMemory* shared);
    // The memory core builds no libraries or collections itself: the record
    // layer's CCollectionFactory makes collections and CLibraryFactory
    // (library/LibraryFactory.h) libraries and rack wrappers as well.
    virtual IMemLibrary* CreateLibrary(CMixerMemory* memory, uint32_t number, IMemLibrary* shared);
    virtual IMemCollection* CreateCollection(CMixerMemory* memory);
    virtual TLock* CreateLock();
};

using ContextSelector = uint8_t (*)(const CMixerMemory& memory);

// An object another layer keeps per memory (the global paste, the patchers,
// the network port table); the memory owns it from then on.
class IMemAttachment {
public:
    virtual ~IMemAttachment() = default;
};
enum : uint32_t {
    kAttachGlobalPaste = 0,
    kAttachInputPatcher = 1,
    kAttachOutputPatcher = 2,
    kAttachInputDantePorts = 3,
    kAttachSlots = 8,
};

// One collection-wide record per memory: shared by all its collections and libraries.
struct CollectionShared {
    uint8_t contextCount = 1;
    uint16_t users = 0;
    uint32_t stamp = 0;  // recall planes kept as the one's complement of the excluded planes
};

// Gives a large copy (64 KB or more, or of any size from MappedFrom) pages
// of its own (MapPages), a smaller one the heap. Fresh heap pages fault one
// by one on their first touch, and a fault costs far more than the system
// filling the same page in a mapping.
template <class T, size_t MappedFrom = size_t(64) << 10>
struct LargeCopyAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = LargeCopyAllocator<U, MappedFrom>;
    };
    static constexpr size_t kMappedFrom = MappedFrom;
    LargeCopyAllocator() = default;
    template <class U>
    LargeCopyAllocator(const LargeCopyAllocator<U, MappedFrom>&) {}
    T* allocate(size_t n)
    {
        if (Heap(n)) return std::allocator<T>().allocate(n);
        if (void* pages = MapPages(n * sizeof(T))) return static_cast<T*>(pages);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t n)
    {
        if (Heap(n))
            std::allocator<T>().deallocate(p, n);
        else
            UnmapPages(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const LargeCopyAllocator<U, MappedFrom>&) const { return true; }

private:
    static bool Heap(size_t n) { return n == 0 || n * sizeof(T) < kMappedFrom; }
};
using MemBytes = std::vector<uint8_t, LargeCopyAllocator<uint8_t>>;
// Bytes in pages of their own whatever their size: for buffers filled in
// a conversion from end to end.
using MappedBytes = std::vector<uint8_t, LargeCopyAllocator<uint8_t, 1>>;
// One bit a byte of a buffer, the lowest bit of word 0 for byte 0.
using MemBits = std::vector<uint64_t, LargeCopyAllocator<uint64_t>>;

}  // namespace vega

// The three vectors are built once, with the memory library (MemoryImages.cpp)
// and its optimization: code built without it, as tests are, then copies and
// frees an image's megabytes through the library's code, not element by
// element through allocator calls of its own.
extern template class std::vector<uint8_t, vega::LargeCopyAllocator<uint8_t>>;
extern template class std::vector<uint8_t, vega::LargeCopyAllocator<uint8_t, 1>>;
extern template class std::vector<uint64_t, vega::LargeCopyAllocator<uint64_t>>;

namespace vega {

// Every byte of a memory's areas with their fill cursors, and the words its
// elements and suites hold beside them: enough to put the memory's state back
// exactly or to tell two states apart.
struct MemImage {
    std::array<MemBytes, 7> buffers;
    MemBytes own;
    std::vector<uint32_t> words;
};

// What one clear of a memory wrote, to be written again: the runs of bytes
// in which two images differ, the whole of what a clear writes whole, and
// the suites' words as they were after (the elements' words follow their
// copies in the areas). The runs' bytes lie one after another in bytes.
struct MemPatch {
    struct Run {
        uint32_t buffer;  // 0-6 the model's buffers, 7 the memory's own areas
        size_t offset;
        size_t at;        // where its bytes start in bytes
        size_t size;
    };
    std::vector<Run> runs;
    MemBytes bytes;
    std::vector<uint32_t> words;
    const uint8_t* BytesOf(const Run& run) const { return bytes.data() + run.at; }
    // The runs as they are written: a clear leaves most of what it writes
    // zero, and a piece of zeros is filled rather than copied.
    struct Piece {
        static constexpr size_t kZeros = ~size_t(0);
        uint32_t buffer;
        size_t offset;
        size_t size;
        size_t at;  // where its bytes start in bytes; kZeros when all are zero
    };
    std::vector<Piece> pieces;
};

// What some full clears of a memory wrote: the image after the first, and
// the bytes any of them changed or that a clear writes whole (one bit a
// byte, the lowest bit of word 0 for byte 0). Consistent while every such
// byte came out the same after each clear; a byte that did not depends on
// what was there before, and no patch can stand for a clear.
struct MemClearLearning {
    MemImage first;
    std::array<MemBits, 8> taken;
    uint32_t clears = 0;
    bool consistent = true;
};

// The memory before a clear, as far as learning the clear needs it. Before
// the first clear learnt, the whole image (it becomes the first clear's image
// after); before a later one, only the blocks in which the memory then
// differed from the first clear's image, the others being alike.
struct MemClearBefore {
    struct Block {
        uint32_t buffer;  // 0-6 the model's buffers, 7 the memory's own areas
        size_t offset;
        size_t at;        // where its bytes start in bytes
    };
    static constexpr size_t kBlockBytes = 256;
    MemImage image;
    std::array<size_t, 8> sizes{};
    std::vector<Block> blocks;     // in the order of buffer and offset
    MemBytes bytes;                // the blocks' bytes, one after another
};

class CMixerMemory {
public:
    explicit CMixerMemory(uint32_t tag = 0, const MemRevisionSettings& revision = MainRevision());
    virtual ~CMixerMemory();
    CMixerMemory(const CMixerMemory&) = delete;
    CMixerMemory& operator=(const CMixerMemory&) = delete;

    virtual int32_t InitShared(const MemModelTable& table, const MemAreaSet& buffers, uint8_t contextCount,
                               ContextSelector selector, CMemAPIFactory* factory, CMixerMemory* shared);
    // Builds the whole memory from the table. 0 on success; a negative code
    // (kMemInit*) with GetInitError() when the buffers, areas or factory
    // cannot hold what the table asks; the memory is then not in service.
    virtual int32_t Init(const MemModelTable& table, const MemAreaSet& buffers, uint8_t contextCount,
                         ContextSelector selector, CMemAPIFactory* factory);
    virtual void ClearAll(bool resetLibraries);
    virtual void ResetLibraries();
    virtual uint32_t AddFixedValue(uint32_t elementId, uint32_t parameter, uint32_t channel, int32_t value);
    // Space for count units of 1, 2 or 4 bytes. A request that does not fit
    // strictly below the area's end gives null and adds its bytes to the
    // overflow counter; there is no heap fallback.
    virtual void* AllocateInArea(uint32_t count, uint32_t unitBytes, uint32_t area, uint32_t* used);
    virtual void AlignArea(uint32_t area, uint32_t pattern);
    virtual uint32_t ReleaseInArea(void* pointer);
    virtual uint32_t GetAreaUsed(uint32_t area) const;
    virtual uint8_t* GetAreaData(uint32_t area) const;
    virtual void RebindSuites();

    void ApplyFixedValues(uint32_t planes);

    // ---- images ----
    void CaptureImage(MemImage& image) const;
    // Puts back an image this memory captured.
    void RestoreImage(const MemImage& image);
    // Where two images of this memory differ: "area 0x18000000: 12 bytes
    // from offset 40", one line per area, or empty when they are equal.
    std::string DescribeDifferences(const MemImage& a, const MemImage& b) const;
    // Adds one full ClearAll(false), from the image before it to the one
    // after, to what is learnt of such clears; the patch then writes what
    // they wrote.
    void LearnClear(MemClearLearning& learning, const MemImage& before, const MemImage& after) const;
    // Keeps what learning the next clear needs of the memory as it is now.
    void CaptureBeforeClear(const MemClearLearning& learning, MemClearBefore& before) const;
    // LearnClear from what CaptureBeforeClear kept before the clear to this
    // memory as it is now: learns what CaptureImage and LearnClear would,
    // copying only the bytes the first clear learnt changed into the image
    // the before kept (which then is the learning's first image).
    void LearnClearFromMemory(MemClearLearning& learning, MemClearBefore& before) const;
    MemPatch PatchFromLearning(const MemClearLearning& learning) const;
    void ApplyPatch(const MemPatch& patch);
    bool AddCallbackToAll(uint32_t planes, MemCallback callback);
    // Pointer tables of this build: count pointers, 8-aligned.
    void** AllocatePointers(uint32_t count, uint32_t area);
    uint32_t GetAreaSize(uint32_t area) const;

    // ---- state ----
    bool IsActive() const { return active_ != 0; }
    void SetActive(bool on) { active_ = on ? 1 : 0; }
    bool IsInitialising() const { return initialising_ != 0; }
    uint32_t GetTag() const { return tag_; }
    const std::string& GetInitError() const { return initError_; }
    const MemRevisionSettings& Revision() const { return *revision_; }
    const MemModelTable& Model() const { return model_; }

    // ---- objects ----
    CElement* const* GetElements() const { return elements_; }
    CElement* GetElement(uint32_t id) const { return id < elementCount_ ? elements_[id] : nullptr; }
    uint32_t GetElementCount() const { return elementCount_; }
    IMemLibrary* const* GetLibraries() const { return libraries_; }
    IMemLibrary* GetLibrary(uint32_t n) const { return n < libraryCount_ ? libraries_[n] : nullptr; }
    uint32_t GetLibraryCount() const { return libraryCount_; }
    IMemCollection* const* GetCollections() const { return collections_; }
    IMemCollection* GetCollection(uint32_t n) const { return n < collectionCount_ ? collections_[n] : nullptr; }
    uint32_t GetCollectionCount() const { return collectionCount_; }
    CStackedCallback* GetCallbackStack(uint32_t event) const;
    CListNodeRepository* GetCallbackNodes() const { return callbackNodes_.get(); }
    TElementSuite* GetMainSuite() const { return suites_.empty() ? nullptr : suites_.front().get(); }
    uint32_t GetSuiteCount() const { return uint32_t(suites_.size()); }
    TElementSuite* GetSuite(uint32_t i) const { return i < suites_.size() ? suites_[i].get() : nullptr; }
    TLock* GetLock() const { return lock_; }
    uint8_t GetContextCount() const { return contextCount_; }
    uint8_t SelectContext() const { return contextSelector_ ? contextSelector_(*this) : 0; }
    CollectionShared& GetCollectionShared() { return collectionShared_; }
    const MemAreaSet& GetBuffers() const { return areas_; }

    // ---- per-memory model state ----
    CConsoleModel& ConsoleModel() { return consoleModel_; }
    const CConsoleModel& ConsoleModel() const { return consoleModel_; }
    void SetModelExtras(const MemModelExtras& extras) { extras_ = extras; }
    const MemModelExtras& ModelExtras() const { return extras_; }
    void SetPermission(IParamPermission* permission) { permission_ = permission; }
    IParamPermission* GetPermission() const { return permission_; }
    void SetSoloState(ISoloState* solo) { solo_ = solo; }
    void SetAttachment(uint32_t slot, std::unique_ptr<IMemAttachment> object)
    {
        if (slot < kAttachSlots) attachments_[slot] = std::move(object);
    }
    IMemAttachment* GetAttachment(uint32_t slot) const { return slot < kAttachSlots ? attachments_[slot].get() : nullptr; }
    ISoloState* GetSoloState() const { return solo_; }

    // Told of each read or write that finds no storage: an element without
    // storage, a channel or parameter past an element's shape, or an element
    // id past the table. Such a read answers 0 or a default and such a write
    // is dropped, so a rule aimed at storage the model table does not give
    // fails silently; the model table's tests listen here to find them.
    using StorageMissHook = void (*)(void* context, uint32_t elementId, uint32_t channel, uint32_t parameter);
    void SetStorageMissHook(StorageMissHook hook, void* context)
    {
        missHook_ = hook;
        missContext_ = context;
    }
    void ReportStorageMiss(uint32_t elementId, uint32_t channel, uint32_t parameter) const
    {
        if (missHook_) missHook_(missContext_, elementId, channel, parameter);
    }

private:
    struct AreaSlot {
        uint8_t* cursor = nullptr;  // u32 fill cursor, host order
        uint8_t* data = nullptr;
        uint32_t size = 0;
    };
    int32_t Build(const MemModelTable& table, const MemAreaSet& buffers, uint8_t contextCount,
                  ContextSelector selector, CMemAPIFactory* factory, CMixerMemory* shared);
    int32_t Fail(int32_t code, std::string text);
    bool MapAreas(const MemAreaSet& buffers, bool resetStores);
    uint32_t Cursor(const AreaSlot& slot) const;
    void SetCursor(AreaSlot& slot, uint32_t value);
    void AddOverflow(uint32_t bytes);
    const AreaSlot* Slot(uint32_t area) const;
    AreaSlot* Slot(uint32_t area);
    int32_t BuildSuites(CMemAPIFactory& factory, CMixerMemory* shared);
    void DestroyObjects();
    void PutBackWords(const std::vector<uint32_t>& words);
    void CaptureWords(std::vector<uint32_t>& words) const;
    // LearnClear over the images before and after the clear given as their
    // eight buffers (the model's seven, then the memory's own areas) and the
    // words after. beforeBlock(buffer, offset) gives the bytes before the
    // clear of a block of MemClearBefore::kBlockBytes (fewer at a buffer's
    // end); the first clear's image is after itself when first.
    using BeforeBlock = std::function<const uint8_t*(uint32_t buffer, size_t offset)>;
    void LearnClearOf(MemClearLearning& learning, const std::array<size_t, 8>& beforeSizes,
                      const BeforeBlock& beforeBlock, const std::array<const uint8_t*, 8>& after,
                      const std::array<size_t, 8>& afterSizes, const std::vector<uint32_t>& afterWords,
                      bool first) const;
    // The memory's eight buffers as they are now.
    std::array<const uint8_t*, 8> LiveStarts() const;
    std::array<size_t, 8> LiveSizes() const;
    void PutBackSuiteWords(const std::vector<uint32_t>& words);
    static int32_t AccumulateChangedPlanes(MemEventRecord* event);

    const MemRevisionSettings* revision_;
    CElement** elements_ = nullptr;
    IMemLibrary** libraries_ = nullptr;
    IMemCollection** collections_ = nullptr;
    std::vector<std::unique_ptr<CStackedCallback>> callbackStacks_;
    std::unique_ptr<CListNodeRepository> callbackNodes_;
    uint8_t active_ = 0;
    uint8_t initialising_ = 1;
    uint32_t elementCount_ = 0;
    uint32_t libraryCount_ = 0;
    uint32_t collectionCount_ = 0;
    IParamPermission* permission_ = nullptr;
    ISoloState* solo_ = nullptr;
    MemAreaSet areas_;
    std::array<AreaSlot, kAreaSlots> slots_{};
    uint8_t* overflowCounter_ = nullptr;
    MemBytes ownAreas_;  // kAreaSetup, kAreaSystem, kAreaPlanesB
    CollectionShared collectionShared_;
    MemModelTable model_;
    MemModelExtras extras_;
    ContextSelector contextSelector_ = nullptr;
    uint8_t contextCount_ = 1;
    TLock* lock_ = nullptr;
    bool ownsLock_ = false;
    std::vector<FixedValue> fixedValues_;
    std::vector<std::unique_ptr<TElementSuite>> suites_;
    std::vector<CElement*> secondaryElements_;  // elements owned by secondary suites
    uint32_t tag_;
    CConsoleModel consoleModel_;
    std::string initError_;
    uint32_t firstOverflowArea_ = 0;
    bool overflowed_ = false;
    bool built_ = false;
    std::array<std::unique_ptr<IMemAttachment>, kAttachSlots> attachments_;
    StorageMissHook missHook_ = nullptr;
    void* missContext_ = nullptr;
};

}  // namespace vega
