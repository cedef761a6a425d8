// One named parameter tree of a field: its layout (shared with roots copied
// or attached from it), its data memory, writer bytes, per-task change
// bitmaps, link plug-ins and channel linker, and every tree operation.
//
// Operations come in pairs where the console software has them: the form
// ending in ById takes node ids, its partner a path text (at most 5 levels)
// that is converted to node ids first. A root is used by one thread at a
// time: the field takes its lock around every call.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "LinkPlugin.h"
#include "MmsResult.h"
#include "NodeAddress.h"
#include "OrderedNotify.h"
#include "TaskItemList.h"
#include "TreeNode.h"

class OVariant;
class OVariantArray;

namespace MMS {

class SharedMemWrapper;

// Root states.
inline constexpr uint8_t kRootDefining = 1;
inline constexpr uint8_t kRootLaidOut = 2;
inline constexpr uint8_t kRootReady = 3;

// Root flags.
enum : uint8_t {
    kRootDataBorrowed = 0x01,
    kRootLinksBorrowed = 0x02,
    kRootTreeBorrowed = 0x04,
    kRootTasksBorrowed = 0x10,
    kRootReservedBlock = 0x80,
};

// Describes one root's memory so that another root can be built over it.
struct RootMemoryInfo {
    uint32_t recordSize = 96;
    std::shared_ptr<Tree> tree;  // node records, tag data and string memory
    const uint8_t* stringMemory = nullptr;
    uint32_t stringSize = 0;
    const uint8_t* tagData = nullptr;
    uint32_t tagSize = 0;
    uint8_t* dataMemory = nullptr;
    uint32_t dataSize = 0;
    TaskTableHeader* taskTable = nullptr;
    uint32_t changeBitmapSize = 0;
    uint8_t* writerBytes = nullptr;
    uint32_t writerSize = 0;
    ILinkPlugin** linkTable = nullptr;
    char functionName[kNameSize] = {};
    char version[kVersionSize] = {};
    uint32_t collectionBitmapSize = 0;
    // The root whose data memory, task table, writer bytes and link plug-in
    // table these are. A root attached over them holds it while it borrows
    // any of them, and the owner refuses to be removed while it is held.
    // Weak, so that an information record a caller keeps borrows nothing.
    std::weak_ptr<const void> owner;
};

// The parameter information record.
struct PrmInfo {
    uint32_t type = 0;
    OVariant* minimum = nullptr;  // each filled when given; left empty when absent
    OVariant* maximum = nullptr;
    OVariant* defaultValue = nullptr;
    OVariant* step = nullptr;
    OVariant* nominal = nullptr;
    uint32_t unitLength = 0;
    char unit[4] = {};
    uint32_t scaling = 0;
    uint32_t kind = 0;
    uint32_t nameFormatLength = 0;
    char nameFormat[4] = {};
};

// Given by callers of writes and imports.
class ISetChecker {
public:
    // true: the element (or collection element) is not to be written.
    virtual bool skipWrite(uint8_t currentWriter, uint8_t newWriter) = 0;
    // true: nothing of this export is imported.
    virtual bool skipImport(const char* storedTopName, const char* ownTopName) = 0;
    virtual ~ISetChecker() = default;
};

// One address a channel linker links a written address to.
class ILinkTarget {
public:
    virtual const uint32_t* nodeIds() const = 0;
    virtual const uint32_t* indices() const = 0;    // from-indices for ranges
    virtual const uint32_t* toIndices() const = 0;  // ranges only; may equal indices()
    virtual uint32_t levels() const = 0;
    // true when the value is to be converted for this target.
    virtual bool convertsValue() const = 0;
    virtual Result convert(const OVariant& in, OVariant& out) const = 0;
    virtual ~ILinkTarget() = default;
    // Asked of the first target: the value to store at the written address
    // itself (the leader's value as the linked channel limits it). By default
    // the target's conversion when it converts values, else the value as
    // requested.
    virtual Result limitLeaderValue(const OVariant& requested, OVariant& out) const;
};

// Set on a root with setChannelLinker; consulted by the write operations.
class IChannelLinker {
public:
    // The block test of a range write: true lets the root write the range as
    // one block and then each target's range; false makes it write the
    // elements one by one as single writes (each consulting firstTargetOf),
    // as it must when the range spans linked channels that need values of
    // their own.
    virtual bool isLinked(const uint32_t* ids, const uint32_t* from, const uint32_t* to,
                          uint32_t levels) = 0;
    // The first linked target of an address, or null; the targets are the
    // linker's (valid until the next call).
    virtual ILinkTarget* firstTarget(const uint32_t* ids, const uint32_t* indices, uint32_t levels) = 0;
    virtual ILinkTarget* nextTarget(ILinkTarget* current) = 0;
    virtual ~IChannelLinker() = default;
    // What a single write asks: firstTarget, and in uncovered 1 when no link
    // covers the address (its channel has no group, or no linked parameter
    // holds it), else 0. By default firstTarget with uncovered 0.
    virtual ILinkTarget* firstTargetOf(const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                       uint8_t* uncovered);
    // Given a written address that no link covers: writes the linked
    // parameters of its channel onto themselves so that the group follows.
    // 0 when the channel has no group (the default does nothing).
    virtual Result linkWholeChannel(const uint32_t* ids, const uint32_t* indices, uint32_t levels);
};

// Who is writing and whom to tell.
struct ChangeNotice {
    uint32_t changeKindMask = 0;  // tasks whose mask meets it are not marked
    uint32_t writerTask = 0;      // the writing task is not marked ...
    bool notifyWriter = false;    // ... unless this is set
};

// Byte order of export data.
enum ExportByteOrder : uint32_t { kOrderHost = 0, kOrderLittle = 1, kOrderBig = 2 };

// Import options.
enum : uint32_t { kImportNotifyLinks = 0x10 };

// loadMemoryImage options.
enum : uint32_t {
    kImageWithChanges = 0x1,
    kImageWriterBytes = 0x2,
    kImageChangeBitmap = 0x4,
};

class Root : private IPluginNodeAccess {
public:
    // The three allocators belong to the root list; null means the heap.
    Root(SharedMemWrapper* nodeAllocator, SharedMemWrapper* dataAllocator,
         SharedMemWrapper* flagAllocator);
    virtual ~Root();
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    // --- construction ---------------------------------------------------------
    Result constructDefine(const char* functionName, uint32_t collections, uint32_t parameters,
                           uint32_t stringSize);
    // Copy mode: the layout of info (shared, reference counted) with fresh
    // zero-filled values, task table and writer bytes of its own.
    Result buildFromMemoryInfo(const RootMemoryInfo& info);
    // Attach mode. The layout is shared as in copy mode. Mode bit 2 borrows
    // the data memory; else bit 0 borrows the data memory, the task table
    // and the writer bytes; without bits 1 and 2 the link plug-in table is
    // borrowed too. Borrowed memory stays the other root's: that root must
    // outlive this one, so it counts this root as a borrower until it goes
    // (a root list refuses to remove a root still borrowed from, and removes
    // later roots first when it goes as a whole).
    Result attachMemoryInfo(const RootMemoryInfo& info, uint32_t modeBits, bool reservedBlock);

    // --- state and definition ------------------------------------------------
    uint8_t getRootState() const { return state_; }
    uint8_t getFlags() const { return flags_; }
    // true while a root attached over this root's memory borrows part of it.
    bool isBorrowedFrom() const { return borrowers_.use_count() > 1; }
    Result finishDefinition(bool applyDefaults);
    Result endDefinition(bool applyDefaults);
    Result setOrderNotify(OrderedNotify::ISetOrderedNotify* receiver);
    Result setFunctionName(const char* name);
    Result getFunctionName(char* name24) const;
    Result setVersion(const char* version);
    Result getVersion(char* version12) const;

    Result defineCollectionById(uint32_t* childNumber, const uint32_t* parentIds, uint32_t levels,
                                const char* name, uint32_t arraySize);
    Result defineCollection(uint32_t* childNumber, const char* parentPath, uint32_t pathLength,
                            const char* name, uint32_t arraySize);
    Result defineParameterById(uint32_t* childNumber, const uint32_t* parentIds, uint32_t levels,
                               const ParameterSpec& spec);
    Result defineParameter(uint32_t* childNumber, const char* parentPath, uint32_t pathLength,
                           const ParameterSpec& spec);
    Result removeNode() const { return state_ == kRootDefining ? kErrUnsupported : kErrState; }

    // --- tasks ---------------------------------------------------------------
    Result registerTask(uint32_t taskMask, uint32_t taskId, uint32_t bankCount, uint32_t writeIndex,
                        uint32_t readIndex);
    Result unregisterTask(uint32_t taskId);
    Result setTaskFlag(uint8_t flag, uint32_t taskId) { return tasks_.setTaskFlag(flag, taskId); }
    Result getTaskFlag(uint32_t taskId) const { return tasks_.getTaskFlag(taskId); }
    Result selectTaskWriteBitmap(uint32_t taskId, uint32_t index) { return tasks_.selectWriteBitmap(taskId, index); }
    Result selectTaskReadBitmap(uint32_t taskId, uint32_t index) { return tasks_.selectReadBitmap(taskId, index); }
    Result getTaskTableInfo(TaskTableHeader** table, int64_t* firstRecord) const;
    TaskChain getTaskChain() const { return tasks_.getTaskChain(); }
    uint8_t* getTaskChangeBitmap(uint32_t taskId) const { return tasks_.getTaskDirtyMem(taskId); }
    Result setAllChanged(uint32_t taskId) { return tasks_.setAllChanged(taskId); }
    Result clearAllChanged(uint32_t taskId) { return tasks_.clearAllChanged(taskId); }
    Result hasPendingChanges(uint8_t* pending, uint32_t taskId) const;

    // --- memory images -------------------------------------------------------
    Result getMemoryInfo(RootMemoryInfo* info) const;
    // Memory information of the subtree at a collection address: a root
    // built over it (copy or attach mode) has that collection as its top.
    // The data, writer-byte and task-table entries are left empty.
    Result getMemoryInfoById(RootMemoryInfo* info, const uint32_t* ids, uint32_t levels) const;
    Result loadMemoryImage(const RootMemoryInfo& other, uint32_t options, uint32_t changeKindMask,
                           const uint8_t* bitmap);
    Result setChannelLinker(IChannelLinker* linker);

    // --- addresses (ready) ----------------------------------------------------
    Result getNodeIds(const char* path, uint32_t length, uint32_t* ids, uint32_t capacity,
                      uint32_t* levels) const;
    Result getPathText(const uint32_t* ids, uint32_t levels, char* buffer, uint32_t size,
                       bool absolute) const;
    Result getNodeNumber(const uint32_t* ids, uint32_t levels, uint32_t* number) const;
    Result getNodeIdsByNumber(uint32_t number, uint32_t* ids, uint32_t capacity, uint32_t* levels) const;
    Result getAddressByElementNumber(uint32_t number, uint32_t* ids, uint32_t* indices,
                                     uint32_t capacity, uint32_t* levels) const;
    Result getPathTextByElementNumber(uint32_t number, char* buffer, uint32_t size, bool absolute) const;
    Result getMaxPathTextLength(bool absolute, uint32_t* length) const;
    Result getPathTextLength(const uint32_t* ids, uint32_t levels, bool absolute, uint32_t* length) const;

    Result getChildCountById(const uint32_t* ids, uint32_t levels, uint32_t* count) const;
    Result getNodeName(const uint32_t* ids, uint32_t levels, char* name24) const;
    Result getChildNameById(const uint32_t* ids, uint32_t levels, uint32_t child, char* name24) const;
    // Any output may be null; maxIndices receives one entry per level.
    Result getNodeInfoById(const uint32_t* ids, uint32_t levels, uint8_t* isParameter, uint32_t* type,
                           uint32_t* elementSize, uint32_t* arraySize, uint32_t* maxIndices) const;
    Result getElementNumberStrideById(const uint32_t* ids, uint32_t levels, uint32_t* stride) const;
    Result getChangeBitStrideById(const uint32_t* ids, uint32_t levels, uint32_t* stride) const;
    Result getDepth(uint32_t* depth) const;
    Result getElementCount(uint32_t* count) const;
    Result countTagRecords(uint32_t* collections, uint32_t* parameters) const;
    Result getLayoutDigest(char* digest36) const;

    // --- values (ready) -------------------------------------------------------
    Result getPrmById(OVariant* value, uint8_t* writer, const uint32_t* ids, const uint32_t* indices,
                      uint32_t levels, bool clear, uint32_t taskId);
    Result getPrm(OVariant* value, uint8_t* writer, const char* path, uint32_t pathLength,
                  const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId);
    // A plain read (no writer byte, no clearing) of a parameter element
    // read again and again: the element resolved by an earlier read is
    // taken from kept while it holds (see KeptElement), and kept otherwise.
    Result getPrmByIdKept(OVariant* value, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                          KeptElement& kept);
    // The element kept by getPrmByIdKept read again, without its address:
    // true with the value only while kept was resolved in this root under
    // its present layout and the read succeeds.
    bool readKeptElement(OVariant* value, const KeptElement& kept) const;
    // Moves whenever the layout of the root may change (definition, laying
    // out, readiness, release): an element resolved under another stamp is
    // resolved again. Unique over all roots of the process.
    uint64_t layoutStamp() const { return layoutStamp_; }
    Result setPrmById(const OVariant& value, const uint32_t* ids, const uint32_t* indices,
                      uint32_t levels, uint8_t writerId, uint32_t rangeFlags, ISetChecker* checker,
                      const ChangeNotice& notice);
    Result setPrm(const OVariant& value, const char* path, uint32_t pathLength, const uint32_t* indices,
                  uint32_t indexCount, uint8_t writerId, uint32_t rangeFlags, ISetChecker* checker,
                  const ChangeNotice& notice);
    // expectedCount 0: not checked. changeBits (optional) gets the range's
    // change bits of the task, most significant bit first.
    Result getPrmArrayExById(OVariantArray* values, uint8_t* changeBits, uint8_t* writers,
                             uint32_t expectedCount, const uint32_t* ids, const uint32_t* from,
                             const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId);
    Result setPrmArrayById(OVariantArray* values, const uint32_t* ids, const uint32_t* from,
                           const uint32_t* to, uint32_t levels, bool sameValue, uint8_t writerId,
                           const uint8_t* writerBytesIn, uint32_t rangeFlags, ISetChecker* checker,
                           const ChangeNotice& notice, bool noLink);
    Result setPrmArrayEach(OVariantArray* values, const uint32_t* ids, const uint32_t* from,
                           const uint32_t* to, uint32_t levels, bool sameValue, uint8_t writerId,
                           const uint8_t* writerBytesIn, uint32_t rangeFlags, ISetChecker* checker,
                           const ChangeNotice& notice);
    // ids null: the whole tree.
    Result setDefaultPrmsById(const uint32_t* ids, uint32_t levels, bool enable, uint8_t writerId,
                              const ChangeNotice& notice);
    Result checkPrmValueById(const OVariant& value, const uint32_t* ids, uint32_t levels,
                             uint32_t rangeFlags) const;

    // --- attributes (ready) ------------------------------------------------------
    Result getPrmInfoById(PrmInfo* info, const uint32_t* ids, uint32_t levels) const;
    Result getPrmTypeById(uint32_t* type, const uint32_t* ids, uint32_t levels) const;
    Result getPrmMinById(OVariant* value, const uint32_t* ids, uint32_t levels) const;
    Result getPrmMaxById(OVariant* value, const uint32_t* ids, uint32_t levels) const;
    // Asks the link plug-in of the path for the default first.
    Result getPrmDefaultById(OVariant* value, const uint32_t* ids, const uint32_t* indices,
                             uint32_t levels);
    Result getPrmStepById(OVariant* value, const uint32_t* ids, uint32_t levels) const;
    Result getPrmNominalById(OVariant* value, const uint32_t* ids, uint32_t levels) const;
    Result getPrmUnitLengthById(uint32_t* length, const uint32_t* ids, uint32_t levels) const;
    Result getPrmUnitById(char* buffer, uint32_t size, const uint32_t* ids, uint32_t levels) const;
    Result getPrmScalingById(uint32_t* scaling, const uint32_t* ids, uint32_t levels) const;
    Result getPrmKindById(uint32_t* kind, const uint32_t* ids, uint32_t levels) const;
    Result getPrmNameFormatLengthById(uint32_t* length, const uint32_t* ids, uint32_t levels) const;
    Result getPrmNameFormatById(char* buffer, uint32_t size, const uint32_t* ids, uint32_t levels) const;

    // --- change queries (ready) ----------------------------------------------------
    Result isChangedById(uint8_t* changed, const uint32_t* ids, const uint32_t* indices,
                         uint32_t levels, bool clear, uint32_t taskId);
    Result isCollectionChangedById(uint8_t* changed, const uint32_t* ids, const uint32_t* indices,
                                   uint32_t levels, bool clear, uint32_t taskId);
    // start null (levels 0): from the top. ids, indices and levels are in/out.
    Result getNextChangedPrmById(uint32_t* ids, uint32_t* indices, uint32_t* levels, bool fromStart,
                                 uint32_t capacity, bool clear, uint32_t taskId, OVariant* value,
                                 uint8_t* writer);
    Result findChangedPrmById(uint32_t* ids, uint32_t* indices, uint32_t levels, bool clear,
                              uint32_t taskId, OVariant* value, uint8_t* writer);
    // Clears the task's change bits of the collection element at the address
    // and below it in one pass. The result is that of clearing each marked
    // parameter element below it in turn, as a walk over the changed
    // parameters finds them, and then the element itself, each with upward
    // clearing. An address ending at a parameter is kErrArgument.
    Result clearElementChanges(const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t taskId);
    Result getNextChangedCollectionById(uint32_t* ids, uint32_t* indices, uint32_t* levels,
                                        bool fromStart, uint32_t capacity, bool clear, uint32_t taskId);

    // --- link plug-ins (laid out) -------------------------------------------------
    Result attachLinkPluginById(ILinkPlugin* plugin, const uint32_t* ids, uint32_t levels);
    Result detachLinkPluginById(const uint32_t* ids, uint32_t levels);
    Result getLinkPluginById(ILinkPlugin** plugin, const uint32_t* ids, uint32_t levels) const;
    uint32_t attachedPluginCount() const { return attachedPlugins_; }

    // --- export and import (ready) -----------------------------------------------
    Result getExportDataSizeOfElementsFast(uint32_t* size, const uint32_t* ids, const uint32_t* from,
                                           const uint32_t* to, uint32_t levels, bool includePath) const;
    Result getExportDataSizeFast(uint32_t* size, const uint32_t* ids, uint32_t levels,
                                 bool wholeLastLevel) const;
    // writers (optional) receives the writer bytes of the first exported
    // elements, up to writerCapacity.
    Result exportElementsFast(uint8_t* buffer, uint32_t bufferSize, uint32_t* written,
                              const uint32_t* ids, const uint32_t* from, const uint32_t* to,
                              uint32_t levels, bool includePath, bool clearChangeBits,
                              bool clearCollectionBits, uint32_t byteOrder, uint32_t taskId,
                              uint8_t* writers, uint32_t writerCapacity);
    Result exportDataFast(uint8_t* buffer, uint32_t bufferSize, uint32_t* written, const uint32_t* ids,
                          const uint32_t* indices, uint32_t levels, bool wholeLastLevel,
                          uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits,
                          uint32_t taskId);
    // Converts the caller's buffer to host order in place when needed.
    Result importDataById(uint8_t* data, uint32_t length, const uint8_t* mask, uint32_t maskLength,
                          const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                          uint8_t writerId, uint32_t options, const ChangeNotice& notice,
                          ISetChecker* checker);
    // The same on a private copy: the caller's buffers stay as they are.
    Result importDataCopyById(const uint8_t* data, uint32_t length, const uint8_t* mask,
                              uint32_t maskLength, const uint32_t* ids, const uint32_t* indices,
                              uint32_t levels, uint8_t writerId, uint32_t options,
                              const ChangeNotice& notice, ISetChecker* checker);
    // 1 when the export's digest equals this root's layout digest, else 0.
    Result isSameLayout(const uint8_t* data, uint32_t length) const;

    // --- access for the field implementation ---------------------------------------
    const Tree* tree() const { return tree_.get(); }
    const uint8_t* dataMemory() const { return data_; }
    uint32_t dataSize() const { return dataSize_; }
    const uint8_t* writerBytes() const { return writerBytes_; }
    TaskItemList& taskItemList() { return tasks_; }

private:
    struct ImportContext;
    struct Walk;
    struct ParsedLayout;

    // The stored layout the last import parsed, with its own copy of the
    // record bytes: the scenes and entries of a show bring the same layout
    // import after import. Imports may come from several tasks, so the
    // kept layout is taken and replaced under its own lock and held by
    // each import while it runs.
    std::shared_ptr<const ParsedLayout> parsedLayout_;
    std::mutex parsedLayoutMutex_;
    Result parseImportLayout(const uint8_t* tags, uint32_t length, std::shared_ptr<const ParsedLayout>* out);

    Result requireReady() const { return state_ == kRootReady ? kOk : kErrState; }
    Result pathIds(const char* path, uint32_t length, uint32_t* ids, uint32_t* levels) const;
    // Queries answer only once the root is ready (kErrState before).
    Result resolveReadyNode(const uint32_t* ids, uint32_t levels, NodeRef* ref) const;
    Result resolveReadyAddress(const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                               ResolvedAddress* a) const;
    Result resolveParameter(const uint32_t* ids, uint32_t levels, const ParameterNode** prm) const;
    // Links and definitions hang only on collections: a parameter there is kErrNotFound.
    Result resolveCollection(const uint32_t* ids, uint32_t levels, const CollectionNode** collection) const;
    Result fixLayout(bool applyDefaults);
    void releaseAll();

    // Marks the enclosing collection elements of a changed element.
    void markPath(const ResolvedAddress& a, uint32_t upTo, IDirtyFlagHolder& marker, uint8_t writerId);
    // Clears a change bit of the task's read bank with upward clearing.
    void clearChangeBit(uint8_t* bitmap, const ResolvedAddress& a, uint32_t bit);
    void clearCollectionBit(uint8_t* import, uint8_t* search, const ResolvedAddress& a, uint32_t bit);
    // Clears the marked parameter elements below the collection element of c
    // at p and the elements of its child collections left with nothing marked
    // below them; true when anything cleared reaches p's own level.
    bool clearMarksBelow(uint8_t* bitmap, const CollectionNode& c, const ElementPosition& p);

    // One element write with link plug-in hooks; a is resolved already.
    Result writeOne(const ResolvedAddress& a, const OVariant& value, uint8_t writerId,
                    uint32_t rangeFlags, ISetChecker* checker, DirtyFlagHolder& marker);
    Result callChangeHook(const ResolvedAddress& a, const OVariant& newValue, const OVariant* oldValue,
                          const ChangeNotice& notice);
    // The range flags the plug-ins on a's path ask for.
    uint32_t pluginRangeFlags(const ResolvedAddress& a);
    Result setPrmResolved(const OVariant& value, const uint32_t* ids, const uint32_t* indices,
                          uint32_t levels, uint8_t writerId, uint32_t rangeFlags, ISetChecker* checker,
                          const ChangeNotice& notice);
    Result setRange(OVariantArray* values, const uint32_t* ids, const uint32_t* from,
                    const uint32_t* to, uint32_t levels, bool sameValue, uint8_t writerId,
                    const uint8_t* writerBytesIn, uint32_t rangeFlags, ISetChecker* checker,
                    const ChangeNotice& notice);

    Result importResolved(uint8_t* data, uint32_t length, const uint8_t* mask, uint32_t maskLength,
                          const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                          uint8_t writerId, uint32_t options, const ChangeNotice& notice,
                          ISetChecker* checker);

    // IPluginNodeAccess: writes and reads below a plug-in's collection while
    // its hook runs.
    Result setPrm(const OVariant& value, uint32_t element, const uint32_t* ids, const uint32_t* indices,
                  uint32_t levels, MMS_PLUGIN_STRUCT* context) override;
    Result setPrmArray(const OVariantArray& values, uint32_t element, const uint32_t* ids,
                       const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                       MMS_PLUGIN_STRUCT* context) override;
    Result getPrm(OVariant* value, uint32_t element, const uint32_t* ids, const uint32_t* indices,
                  uint32_t levels, MMS_PLUGIN_STRUCT* context) override;
    Result getPrmArray(OVariantArray* values, uint32_t element, const uint32_t* ids,
                       const uint32_t* from, const uint32_t* to, uint32_t levels,
                       MMS_PLUGIN_STRUCT* context) override;
    Result getPrmDefault(OVariant* value, const uint32_t* ids, const uint32_t* indices,
                         uint32_t levels, MMS_PLUGIN_STRUCT* context) override;

    static uint64_t nextLayoutStamp();
    void setState(uint8_t state)
    {
        state_ = state;
        layoutStamp_ = nextLayoutStamp();
    }

    uint8_t flags_ = 0;
    uint8_t state_ = 0;
    uint64_t layoutStamp_ = nextLayoutStamp();
    SharedMemWrapper* nodeAlloc_;
    SharedMemWrapper* dataAlloc_;
    SharedMemWrapper* flagAlloc_;
    std::unique_ptr<SharedMemWrapper> heap_;  // when the list gave no allocator
    std::shared_ptr<Tree> tree_;
    char functionName_[kNameSize] = {};
    char version_[kVersionSize] = {};
    SetOrderNotifyWrapper notify_;
    uint8_t* data_ = nullptr;
    uint32_t dataSize_ = 0;
    TaskItemList tasks_;
    uint8_t* writerBytes_ = nullptr;
    uint32_t writerSize_ = 0;
    ILinkPlugin** links_ = nullptr;
    std::vector<ILinkPlugin*> ownLinks_;
    uint32_t attachedPlugins_ = 0;
    IChannelLinker* linker_ = nullptr;
    // The change notice of the hook in progress, for writes made through a
    // plug-in's wrapper.
    const ChangeNotice* hookNotice_ = nullptr;
    uint8_t hookWriter_ = 0;
    // Every root borrowing this root's memory holds a copy of borrowers_;
    // lender_ is the one of the root this root borrows from.
    std::shared_ptr<const void> borrowers_ = std::make_shared<const uint8_t>(0);
    std::shared_ptr<const void> lender_;
};

} // namespace MMS
