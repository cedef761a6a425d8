// A task's handle on one shared parameter memory, made by the item registry
// (Broker.h) for one acquisition.
//
// A facade carries the parameter memory's operations (MMS::IField) without
// their task-id argument: it passes its client task id there, so the memory
// knows who changed what and whom to tell. A read-only facade refuses the
// write group (imports, writes, defaults) with 0x8000000a and changes
// nothing. Single reads and writes of linked parameters go through the
// unit's link framework first; array writes over linked parameters are split
// into single writes. A facade can also give its client a private local copy
// of the whole memory.
//
// Every operation answers 0x80000004 while the facade has no memory (null
// for getEventFlagTrigger and getMutex). A facade takes no lock of its own:
// the memory serialises its calls. Operation names, arguments and their
// meaning are MMS::IField's (Field.h), less the task id.
//
// IFieldWrapper turns a facade back into an MMS::IField for code written
// against that interface; what a facade does not carry (definitions, link
// plug-ins, root copies) answers 0x80000000 there.
#pragma once

#include <cstdint>
#include <memory>

#include "Field.h"
#include "NodeAddress.h"

class OVariant;
class OVariantArray;

namespace DeviceControl {

using MMS::Result;

// The parameter links of a unit as the facades use it (device control binds
// it to the unit's link framework; the registry knows no more of the links).
// A request names the facade's unit, its memory within the unit and the
// root. Each *WithLinks call
// answers 4 when no link handled the request, otherwise the link's result
// (the value, minimum or maximum then came from the link); a failure lets
// the facade do the request itself.
class IUnitLinks {
public:
    static constexpr uint32_t kNotHandled = 4;
    virtual ~IUnitLinks() = default;
    // A number that changes whenever a link may start or stop serving an
    // address (links made, started, cleared, memories registered); 0 when
    // the links keep none, and then nothing learned of them is kept.
    virtual uint64_t linkGeneration() const { return 0; }
    // False only when no link can serve a read at the address now.
    virtual bool mayServeRead(const char*, const char*, const char*, const uint32_t*, uint32_t) { return true; }
    virtual uint32_t setPrmWithLinks(const char* unitName, const char* memoryName, const char* rootName, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels, const OVariant& value,
                                     uint32_t option, uint32_t clientTask) = 0;
    virtual uint32_t getPrmWithLinks(const char* unitName, const char* memoryName, const char* rootName, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels, OVariant* value,
                                     uint32_t clientTask) = 0;
    // getPrmWithLinks for a reader that reads the address again and again:
    // the links may keep in route what they found of the way (the reader's
    // own, one per address) and rely on it while it holds.
    virtual uint32_t getPrmWithLinksKept(const char* unitName, const char* memoryName, const char* rootName,
                                         const uint32_t* ids, const uint32_t* indices, uint32_t levels, OVariant* value,
                                         uint32_t clientTask, std::shared_ptr<void>& route)
    {
        (void)route;
        return getPrmWithLinks(unitName, memoryName, rootName, ids, indices, levels, value, clientTask);
    }
    virtual uint32_t getPrmMinWithLinks(const char* unitName, const char* memoryName, const char* rootName, const uint32_t* ids,
                                        uint32_t levels, OVariant* value) = 0;
    virtual uint32_t getPrmMaxWithLinks(const char* unitName, const char* memoryName, const char* rootName, const uint32_t* ids,
                                        uint32_t levels, OVariant* value) = 0;
    // Nonzero when a write over the element range touches linked parameters.
    virtual uint32_t getArrayLinkCount(const char* unitName, const char* memoryName, const char* rootName, const uint32_t* ids,
                                       const uint32_t* from, const uint32_t* to, uint32_t levels) = 0;
};

// What a facade learned of the links at one address, kept by the reader that
// reads it again and again (one reader's own: it is not shared between
// threads). It holds only while the same facade and the same generation of
// the links hold; otherwise the read goes the whole way and learns anew.
struct KeptLinkAnswer {
    const void* facade = nullptr;
    uint64_t facadeSerial = 0;
    uint64_t generation = 0;
    bool unlinked = false;  // no link served a read at the address
    // The element the memory resolved for the address; the memory checks
    // it at every read, whatever the links.
    MMS::KeptElement element;
    // What the links keep of the way a read at the address goes through
    // them (IUnitLinks::getPrmWithLinksKept); they check it themselves.
    std::shared_ptr<void> linkRoute;
};

class IFacade {
public:
    virtual ~IFacade() = default;

    // --- identity ----------------------------------------------------------
    virtual uint32_t clientTaskId() const = 0;
    virtual const char* unitName() const = 0;  // empty for the console's own memories
    virtual DeviceControl::IUnitLinks* linkFramework() const = 0;
    virtual bool isReadOnly() const = 0;

    // --- field, roots and change registration --------------------------------
    virtual MMS::IEventFlagTrigger* getEventFlagTrigger() = 0;
    virtual MMS::IMutex* getMutex() = 0;
    virtual Result getState(uint8_t* state) = 0;
    virtual Result getRootState(const char* rootId, uint8_t* state) = 0;
    virtual Result getRootNum(uint32_t* count) = 0;
    virtual Result getRootId(char* id24, uint32_t index) = 0;
    virtual Result getDepth(uint32_t* depth, const char* rootId) = 0;
    // The root's changed flag for the client (0 or 1), reset with clear.
    virtual Result getTaskFlag(const char* rootId, bool clear) = 0;
    virtual Result registerEventFlags(uint32_t taskMask, uint32_t bankCount, bool markAll) = 0;
    virtual Result unregisterEventFlags() = 0;
    // Start and end of a change round of a client with two banks.
    virtual Result selectTaskWriteBitmap() = 0;
    virtual Result selectTaskReadBitmap() = 0;
    virtual Result hasPendingChanges(uint8_t* pending, const char* rootId) = 0;

    // --- addresses and shape -----------------------------------------------------
    virtual Result getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId,
                              const char* path, uint32_t pathLength) = 0;
    virtual Result getPathText(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                               uint32_t levels, bool absolute) = 0;
    virtual Result getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids,
                                     uint32_t levels) = 0;
    virtual Result getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength) = 0;
    virtual Result getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual Result getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength,
                                uint32_t child) = 0;
    virtual Result getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual Result getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength) = 0;
    virtual Result isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids,
                                   uint32_t levels) = 0;
    virtual Result isParameter(uint8_t* isParameter, const char* rootId, const char* path,
                               uint32_t pathLength) = 0;
    virtual Result getNodeInfoById(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize,
                                   uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut,
                                   const char* rootId, uint32_t levels, const uint32_t* ids) = 0;
    virtual Result getNodeInfo(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize,
                               uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut,
                               const char* rootId, const char* path, uint32_t pathLength) = 0;

    // --- attributes (minimum and maximum go through the links first) ------------
    virtual Result getPrmInfoById(MMS::PrmInfo* info, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual Result getPrmInfo(MMS::PrmInfo* info, const char* rootId, const char* path, uint32_t pathLength) = 0;
    virtual Result getPrmTypeById(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual Result getPrmType(uint32_t* type, const char* rootId, const char* path, uint32_t pathLength) = 0;
    virtual Result getPrmMinById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual Result getPrmMin(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) = 0;
    virtual Result getPrmMaxById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual Result getPrmMax(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) = 0;
    virtual Result getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels) = 0;
    virtual Result getPrmDefault(OVariant* value, const char* rootId, const char* path, uint32_t pathLength,
                                 const uint32_t* indices, uint32_t indexCount) = 0;
    // The default with every index 0.
    Result getPrmDefaultFirstById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels);
    Result getPrmDefaultFirst(OVariant* value, const char* rootId, const char* path, uint32_t pathLength);
    virtual Result getPrmStepById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual Result getPrmNominalById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual Result getPrmScalingById(uint32_t* scaling, const char* rootId, const uint32_t* ids,
                                     uint32_t levels) = 0;
    virtual Result getPrmScaling(uint32_t* scaling, const char* rootId, const char* path, uint32_t pathLength) = 0;
    virtual Result getPrmUnitById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                                  uint32_t levels) = 0;
    virtual Result getPrmKindById(uint32_t* kind, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;

    // --- reads (single reads go through the links first) ----------------------
    // A plain read (no writer byte, no clearing) of an address read again
    // and again: as getPrmById, with what the facade learned of the
    // address's links kept in kept.
    virtual Result getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                  uint32_t levels, KeptLinkAnswer& kept);
    // The next read of an address getPrmByIdKept read before and found no
    // link could serve: true with the value while the facade, its links'
    // generation and the memory's kept element all still hold; false (value
    // undefined) otherwise, and the caller reads with getPrmByIdKept.
    virtual bool readKeptUnlinked(OVariant* value, KeptLinkAnswer& kept)
    {
        (void)value;
        (void)kept;
        return false;
    }
    virtual Result getPrmById(OVariant* value, uint8_t* writerByte, const char* rootId, const uint32_t* ids,
                              const uint32_t* indices, uint32_t levels, bool clear) = 0;
    virtual Result getPrm(OVariant* value, uint8_t* writerByte, const char* rootId, const char* path,
                          uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear) = 0;
    virtual Result getPrmArrayById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes,
                                   const char* rootId, const uint32_t* ids, const uint32_t* from,
                                   const uint32_t* to, uint32_t levels, bool clear) = 0;
    virtual Result getPrmArray(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes,
                               const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from,
                               const uint32_t* to, uint32_t levels, bool clear) = 0;

    // --- change queries ------------------------------------------------------------
    virtual Result isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                 const uint32_t* indices, uint32_t levels, bool clear) = 0;
    virtual Result isChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength,
                             const uint32_t* indices, uint32_t indexCount, bool clear) = 0;
    virtual Result isCollectionChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                           const uint32_t* indices, uint32_t levels, bool clear) = 0;
    virtual Result checkChangedFlags(uint8_t* flag, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels, uint32_t reset) = 0;
    virtual Result checkChangedFlagsOfPath(uint8_t* flag, const char* rootId, const char* path,
                                           uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                                           uint32_t reset) = 0;
    virtual Result getNextChangedRangeById(uint32_t* from, uint32_t* to, uint32_t* levelsOut, uint32_t capacity,
                                           const char* rootId, const uint32_t* ids, const uint32_t* start,
                                           uint32_t levels, bool clear) = 0;
    virtual Result getNextChangedAddressById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                             const char* rootId, bool clear) = 0;
    virtual Result getNextChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* ids, uint32_t* indices,
                                         uint32_t* levels, uint32_t capacity, const char* rootId, bool clear) = 0;
    virtual Result getNextChangedPrm(OVariant* value, uint8_t* writerByte, char* path, uint32_t pathSize,
                                     uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId,
                                     bool clear) = 0;
    virtual Result findChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut,
                                      uint32_t capacity, const char* rootId, const uint32_t* ids,
                                      const uint32_t* startIndices, uint32_t levels, bool clear) = 0;

    // --- export ----------------------------------------------------------------------
    virtual Result getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels,
                                         bool wholeLastLevel) = 0;
    virtual Result getExportDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength,
                                     bool wholeLastLevel) = 0;
    virtual Result exportDataFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                                  const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                  bool wholeLastLevel, uint32_t byteOrder, bool clearChangeBits,
                                  bool clearCollectionBits) = 0;
    virtual Result exportData(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                              const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                              bool wholeLastLevel, uint32_t byteOrder, bool clearChangeBits,
                              bool clearCollectionBits) = 0;
    virtual Result getDumpSizeFast(uint32_t* size) = 0;
    virtual Result exportDumpFast(void* buffer, uint32_t* written, uint32_t bufferSize, uint32_t option,
                                  uint32_t byteOrder) = 0;

    // --- local copy --------------------------------------------------------------------
    // With onlyBack set and no swap in force: 4, nothing changed.
    virtual Result swapLocalCopy(bool onlyBack) = 0;
    virtual Result syncLocalCopy(uint32_t flag) = 0;
    virtual Result createLocalCopy() = 0;
    virtual Result deleteLocalCopy() = 0;

    // --- write group (a read-only facade answers 0x8000000a) ------------------------
    virtual Result importDataById(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                                  const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter,
                                  uint32_t option, uint32_t option2, MMS::ISetChecker* checker) = 0;
    virtual Result importData(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                              const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                              bool notifyWriter, uint32_t option, uint32_t option2,
                              MMS::ISetChecker* checker) = 0;
    virtual Result importDump(void* dump, uint32_t size, void* mask, uint32_t maskSize, bool notifyWriter,
                              uint32_t option, uint32_t option2, MMS::ISetChecker* checker) = 0;
    virtual Result setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids,
                              const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option,
                              uint32_t option2, MMS::ISetChecker* checker) = 0;
    virtual Result setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                          const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option,
                          uint32_t option2, MMS::ISetChecker* checker) = 0;
    // indices of 0xFFFFFFFF stand for every element of that level.
    virtual Result setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                   const uint32_t* indices, uint32_t levels, bool sameValue, bool notifyWriter,
                                   uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                                   MMS::ISetChecker* checker) = 0;
    virtual Result setPrmArray(const OVariantArray& values, const char* rootId, const char* path,
                               uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool sameValue,
                               bool notifyWriter, uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                               MMS::ISetChecker* checker) = 0;
    virtual Result setPrmArrayRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                        const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                                        bool notifyWriter, uint32_t option, uint32_t option2,
                                        const uint8_t* writerBytes, MMS::ISetChecker* checker) = 0;
    virtual Result setPrmArrayRange(const OVariantArray& values, const char* rootId, const char* path,
                                    uint32_t pathLength, const uint32_t* from, const uint32_t* to,
                                    uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option,
                                    uint32_t option2, const uint8_t* writerBytes, MMS::ISetChecker* checker) = 0;
    virtual Result setDefaultPrmsById(const char* rootId, const uint32_t* ids, uint32_t levels,
                                      const uint32_t* indices, bool everyElement, uint32_t option,
                                      bool notifyWriter) = 0;
    virtual Result setDefaultPrmsOfPath(const char* rootId, const char* path, uint32_t pathLength,
                                        const uint32_t* indices, bool everyElement, uint32_t option,
                                        bool notifyWriter) = 0;
    virtual Result setDefaultPrms(const char* rootId, uint32_t option, bool notifyWriter) = 0;

    // --- searches over the tree's shape (FacadeSearch.cpp) ------------------------
    // Tree order: a collection before its children, children in child-number
    // order; nodes deeper than capacity levels are passed over. Each search
    // continues from the node at fromIds and gives the node ids it found;
    // 0x80000007 when nothing more is found, 0x80000002 for a start that is
    // no node or does not fit.
    // The next parameter; fromLevels 0 starts at the root.
    Result searchParameter(uint32_t* ids, uint32_t* levels, uint32_t capacity, const char* rootId,
                           const uint32_t* fromIds, uint32_t fromLevels);
    // The next node as deep as the start (the next channel of a level).
    Result searchChannel(uint32_t* ids, uint32_t* levels, uint32_t capacity, const char* rootId,
                         const uint32_t* fromIds, uint32_t fromLevels);
};

// The facade of a task that may only read the memory.
class ReadonlyFacade : public IFacade {
public:
    // unitName and memoryName (the memory's name within its unit) are taken
    // only when they have fewer than 24 characters.
    ReadonlyFacade(MMS::IField* field, uint32_t clientTask, DeviceControl::IUnitLinks* framework,
                   const char* unitName, uint32_t unitNameLength, const char* memoryName = nullptr);
    // The short form: no link framework, no unit name.
    ReadonlyFacade(MMS::IField* field, uint32_t clientTask);
    // Drops a local copy (swapping back first) and unregisters the client's
    // event flags; the shared memory is never deleted.
    ~ReadonlyFacade() override;
    ReadonlyFacade(const ReadonlyFacade&) = delete;
    ReadonlyFacade& operator=(const ReadonlyFacade&) = delete;

    uint32_t clientTaskId() const override { return client_; }
    const char* unitName() const override { return unit_; }
    const char* memoryName() const { return memory_; }
    DeviceControl::IUnitLinks* linkFramework() const override { return framework_; }
    bool isReadOnly() const override { return true; }
    // The memory calls go to (the shared memory, or the local copy while in force).
    MMS::IField* currentField() const { return current_; }
    bool isSwapped() const { return swapped_ != 0; }
    bool isRegistered() const { return registered_ != 0; }

    MMS::IEventFlagTrigger* getEventFlagTrigger() override;
    MMS::IMutex* getMutex() override;
    Result getState(uint8_t* state) override;
    Result getRootState(const char* rootId, uint8_t* state) override;
    Result getRootNum(uint32_t* count) override;
    Result getRootId(char* id24, uint32_t index) override;
    Result getDepth(uint32_t* depth, const char* rootId) override;
    Result getTaskFlag(const char* rootId, bool clear) override;
    Result registerEventFlags(uint32_t taskMask, uint32_t bankCount, bool markAll) override;
    Result unregisterEventFlags() override;
    Result selectTaskWriteBitmap() override;
    Result selectTaskReadBitmap() override;
    Result hasPendingChanges(uint8_t* pending, const char* rootId) override;
    Result getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId, const char* path,
                      uint32_t pathLength) override;
    Result getPathText(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids, uint32_t levels,
                       bool absolute) override;
    Result getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength) override;
    Result getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength,
                        uint32_t child) override;
    Result getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength) override;
    Result isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result isParameter(uint8_t* isParameter, const char* rootId, const char* path, uint32_t pathLength) override;
    Result getNodeInfoById(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize,
                           uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, uint32_t levels,
                           const uint32_t* ids) override;
    Result getNodeInfo(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize,
                       uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, const char* path,
                       uint32_t pathLength) override;
    Result getPrmInfoById(MMS::PrmInfo* info, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getPrmInfo(MMS::PrmInfo* info, const char* rootId, const char* path, uint32_t pathLength) override;
    Result getPrmTypeById(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getPrmType(uint32_t* type, const char* rootId, const char* path, uint32_t pathLength) override;
    Result getPrmMinById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getPrmMin(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) override;
    Result getPrmMaxById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getPrmMax(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) override;
    Result getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                             uint32_t levels) override;
    Result getPrmDefault(OVariant* value, const char* rootId, const char* path, uint32_t pathLength,
                         const uint32_t* indices, uint32_t indexCount) override;
    Result getPrmStepById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getPrmNominalById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getPrmScalingById(uint32_t* scaling, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getPrmScaling(uint32_t* scaling, const char* rootId, const char* path, uint32_t pathLength) override;
    Result getPrmUnitById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                          uint32_t levels) override;
    Result getPrmKindById(uint32_t* kind, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    Result getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                          uint32_t levels, KeptLinkAnswer& kept) override;
    bool readKeptUnlinked(OVariant* value, KeptLinkAnswer& kept) override;
    Result getPrmById(OVariant* value, uint8_t* writerByte, const char* rootId, const uint32_t* ids,
                      const uint32_t* indices, uint32_t levels, bool clear) override;
    Result getPrm(OVariant* value, uint8_t* writerByte, const char* rootId, const char* path, uint32_t pathLength,
                  const uint32_t* indices, uint32_t indexCount, bool clear) override;
    Result getPrmArrayById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId,
                           const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels,
                           bool clear) override;
    Result getPrmArray(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId,
                       const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to,
                       uint32_t levels, bool clear) override;
    Result isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                         uint32_t levels, bool clear) override;
    Result isChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength,
                     const uint32_t* indices, uint32_t indexCount, bool clear) override;
    Result isCollectionChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                   const uint32_t* indices, uint32_t levels, bool clear) override;
    Result checkChangedFlags(uint8_t* flag, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                             uint32_t levels, uint32_t reset) override;
    Result checkChangedFlagsOfPath(uint8_t* flag, const char* rootId, const char* path, uint32_t pathLength,
                                   const uint32_t* indices, uint32_t indexCount, uint32_t reset) override;
    Result getNextChangedRangeById(uint32_t* from, uint32_t* to, uint32_t* levelsOut, uint32_t capacity,
                                   const char* rootId, const uint32_t* ids, const uint32_t* start, uint32_t levels,
                                   bool clear) override;
    Result getNextChangedAddressById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                     const char* rootId, bool clear) override;
    Result getNextChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* ids, uint32_t* indices,
                                 uint32_t* levels, uint32_t capacity, const char* rootId, bool clear) override;
    Result getNextChangedPrm(OVariant* value, uint8_t* writerByte, char* path, uint32_t pathSize,
                             uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId,
                             bool clear) override;
    Result findChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut,
                              uint32_t capacity, const char* rootId, const uint32_t* ids,
                              const uint32_t* startIndices, uint32_t levels, bool clear) override;
    Result getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels,
                                 bool wholeLastLevel) override;
    Result getExportDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength,
                             bool wholeLastLevel) override;
    Result exportDataFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                          const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool wholeLastLevel,
                          uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits) override;
    Result exportData(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const char* path,
                      uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool wholeLastLevel,
                      uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits) override;
    Result getDumpSizeFast(uint32_t* size) override;
    Result exportDumpFast(void* buffer, uint32_t* written, uint32_t bufferSize, uint32_t option,
                          uint32_t byteOrder) override;
    Result swapLocalCopy(bool onlyBack) override;
    Result syncLocalCopy(uint32_t flag) override;
    Result createLocalCopy() override;
    Result deleteLocalCopy() override;

    // The write group: refused here.
    Result importDataById(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                          const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter,
                          uint32_t option, uint32_t option2, MMS::ISetChecker* checker) override;
    Result importData(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                      const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                      bool notifyWriter, uint32_t option, uint32_t option2, MMS::ISetChecker* checker) override;
    Result importDump(void* dump, uint32_t size, void* mask, uint32_t maskSize, bool notifyWriter, uint32_t option,
                      uint32_t option2, MMS::ISetChecker* checker) override;
    Result setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                      uint32_t levels, bool notifyWriter, uint32_t option, uint32_t option2,
                      MMS::ISetChecker* checker) override;
    Result setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                  const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option,
                  uint32_t option2, MMS::ISetChecker* checker) override;
    Result setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                           const uint32_t* indices, uint32_t levels, bool sameValue, bool notifyWriter,
                           uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                           MMS::ISetChecker* checker) override;
    Result setPrmArray(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength,
                       const uint32_t* indices, uint32_t indexCount, bool sameValue, bool notifyWriter,
                       uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                       MMS::ISetChecker* checker) override;
    Result setPrmArrayRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                                bool notifyWriter, uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                                MMS::ISetChecker* checker) override;
    Result setPrmArrayRange(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength,
                            const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                            bool notifyWriter, uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                            MMS::ISetChecker* checker) override;
    Result setDefaultPrmsById(const char* rootId, const uint32_t* ids, uint32_t levels, const uint32_t* indices,
                              bool everyElement, uint32_t option, bool notifyWriter) override;
    Result setDefaultPrmsOfPath(const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices,
                                bool everyElement, uint32_t option, bool notifyWriter) override;
    Result setDefaultPrms(const char* rootId, uint32_t option, bool notifyWriter) override;

protected:
    static constexpr Result kRefused = 0x8000000A;
    static constexpr Result kNoField = 0x80000004;

    // The root name a linked request names: the given root, else the first root.
    bool rootNameOf(const char* rootId, char* name24);

    MMS::IField* current_ = nullptr;
    MMS::IField* kept_ = nullptr;
    uint8_t swapped_ = 0;
    uint32_t client_ = 0;
    uint8_t registered_ = 0;
    DeviceControl::IUnitLinks* framework_ = nullptr;
    char unit_[24] = {};
    const uint64_t serial_ = nextSerial();
    static uint64_t nextSerial();
    char memory_[24] = {};
};

// The facade of a task that may write: forwards the write group.
class ReadwriteFacade : public ReadonlyFacade {
public:
    using ReadonlyFacade::ReadonlyFacade;
    ~ReadwriteFacade() override = default;

    bool isReadOnly() const override { return false; }

    Result importDataById(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                          const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter,
                          uint32_t option, uint32_t option2, MMS::ISetChecker* checker) override;
    Result importData(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                      const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                      bool notifyWriter, uint32_t option, uint32_t option2, MMS::ISetChecker* checker) override;
    Result importDump(void* dump, uint32_t size, void* mask, uint32_t maskSize, bool notifyWriter, uint32_t option,
                      uint32_t option2, MMS::ISetChecker* checker) override;
    Result setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                      uint32_t levels, bool notifyWriter, uint32_t option, uint32_t option2,
                      MMS::ISetChecker* checker) override;
    Result setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                  const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option,
                  uint32_t option2, MMS::ISetChecker* checker) override;
    Result setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                           const uint32_t* indices, uint32_t levels, bool sameValue, bool notifyWriter,
                           uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                           MMS::ISetChecker* checker) override;
    Result setPrmArray(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength,
                       const uint32_t* indices, uint32_t indexCount, bool sameValue, bool notifyWriter,
                       uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                       MMS::ISetChecker* checker) override;
    Result setPrmArrayRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                                bool notifyWriter, uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                                MMS::ISetChecker* checker) override;
    Result setPrmArrayRange(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength,
                            const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                            bool notifyWriter, uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                            MMS::ISetChecker* checker) override;
    Result setDefaultPrmsById(const char* rootId, const uint32_t* ids, uint32_t levels, const uint32_t* indices,
                              bool everyElement, uint32_t option, bool notifyWriter) override;
    Result setDefaultPrmsOfPath(const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices,
                                bool everyElement, uint32_t option, bool notifyWriter) override;
    Result setDefaultPrms(const char* rootId, uint32_t option, bool notifyWriter) override;

private:
    // Element by element through setPrmById, so that every element passes the links.
    Result writeElementwise(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                            const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                            bool notifyWriter, uint32_t option, uint32_t option2, MMS::ISetChecker* checker);
    // True when a link framework says the range touches linked parameters.
    bool rangeIsLinked(const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to,
                       uint32_t levels);
};

// An MMS::IField over a facade (not owned). The facade's client task replaces
// every task-id argument.
class IFieldWrapper;

} // namespace DeviceControl
