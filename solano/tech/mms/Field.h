// The one interface through which the console software reaches its parameter
// memory: a field is a set of named roots, each holding one parameter tree.
// Users always hold an MMS::IField*. MMS::Base implements it; MMS::Field wraps
// a Base and takes the field's mutex around every call (FieldImpl.h).
//
// Conventions: a null root id means the first root; ById forms take node ids,
// their partners a path text and its length. Every operation answers a Result:
// bit 31 clear is success (0, a count or flags), bit 31 set a failure.
#pragma once
#include <cstdint>

#include "MmsResult.h"
#include "TaskItemList.h"

class OVariant;
class OVariantArray;

namespace OrderedNotify {
class ISetOrderedNotify;
}

namespace MMS {

struct RootMemoryInfo;
struct PrmInfo;
struct KeptElement;
class ISetChecker;
class IChannelLinker;
class ILinkPlugin;

inline constexpr uint8_t kFieldDefining = 1;
inline constexpr uint8_t kFieldReady = 2;
inline constexpr uint8_t kFieldFailed = 3;

// The lock a field serialises its operations on. One recursive mutex behind
// all three kinds is a correct implementation.
class IMutex {
public:
    virtual Result lockRead() = 0;
    virtual Result unlockRead() = 0;
    virtual Result reserved2() { return kOk; }
    virtual Result lockWrite() = 0;
    virtual Result unlockWrite() = 0;
    virtual Result reserved5() { return kOk; }
    virtual Result lock() = 0;
    virtual Result unlock() = 0;
    virtual Result reserved8() { return kOk; }
    virtual ~IMutex() = default;
    // The two holds of a value read, access then shared read, in one call;
    // a failed shared read gives the access hold back. The token answered
    // goes back to unlockAccessRead, which gives both back in reverse order.
    // A lock may answer in it whatever saves it work at the release.
    virtual Result lockAccessRead(int32_t* token)
    {
        *token = 0;
        if (Result r = lock(); isFailure(r))
            return r;
        if (Result r = lockRead(); isFailure(r)) {
            unlock();
            return r;
        }
        return kOk;
    }
    virtual Result unlockAccessRead(int32_t)
    {
        const Result r = unlockRead();
        const Result a = unlock();
        return isFailure(r) ? r : a;
    }
};

// Raised after a change. Answers the number of task records walked or a
// failure. A writer id of 0 stands for the calling task.
class IEventFlagTrigger {
public:
    virtual Result raise(uint8_t notifyWriter, uint32_t writerTaskId, const TaskChain& chain) = 0;
    virtual ~IEventFlagTrigger() = default;
};

class IField {
public:
    // --- field and roots -------------------------------------------------
    virtual IEventFlagTrigger* getEventFlagTrigger() = 0;                                  // 0
    virtual IMutex* getMutex() = 0;                                                        // 1
    virtual Result getState(uint8_t* state) = 0;                                           // 2
    virtual Result getRootState(const char* rootId, uint8_t* state) = 0;                   // 3
    virtual Result beginDefinition() = 0;                                                  // 4
    virtual Result finishDefinition(bool applyDefaults) = 0;                               // 5
    virtual Result endDefinition(bool applyDefaults) = 0;                                  // 6
    virtual Result defineRoot(const char* rootId, const char* name, uint32_t collections,
                              uint32_t parameters, uint32_t stringSize) = 0;               // 7
    virtual Result defineRootByCopy(const char* rootId, const RootMemoryInfo* info) = 0;   // 8
    virtual Result defineRootAttached(const char* rootId, const RootMemoryInfo* info,
                                      uint32_t mode) = 0;                                  // 9
    virtual Result defineRootAttachedBlock(const char* rootId, const RootMemoryInfo* info,
                                           uint32_t mode) = 0;                             // 10
    virtual Result removeRoot(const char* rootId) = 0;                                     // 11
    virtual uint32_t getDefinitionCount() = 0;                                             // 12
    virtual Result getTaskFlag(const char* rootId, uint32_t taskId, bool clear) = 0;       // 13
    virtual Result registerEventFlags(uint32_t taskMask, uint32_t taskId, uint32_t bankCount,
                                      bool markAll) = 0;                                   // 14
    virtual Result unregisterEventFlags(uint32_t taskId) = 0;                              // 15
    virtual Result setOrderNotify(const char* rootId, OrderedNotify::ISetOrderedNotify* n) = 0; // 16
    virtual Result setFunctionName(const char* rootId, const char* text) = 0;              // 17
    virtual Result setVersion(const char* rootId, const char* text) = 0;                   // 18

    // --- definition ------------------------------------------------------
    virtual Result defineCollectionById(uint32_t* nodeId, const char* rootId, const uint32_t* parentIds,
                                        uint32_t parentLevels, const char* name, uint32_t arraySize) = 0; // 19
    virtual Result defineCollection(uint32_t* nodeId, const char* rootId, const char* parentPath,
                                    uint32_t pathLength, const char* name, uint32_t arraySize) = 0;     // 20
    virtual Result defineParameterById(uint32_t* nodeId, const char* rootId, const uint32_t* parentIds,
                                       uint32_t parentLevels, const char* name, uint32_t arraySize,
                                       uint32_t typeCode, const OVariant* minimum, const OVariant* maximum,
                                       const OVariant* defaultValue, const OVariant* step,
                                       const OVariant* nominal, const char* unit, uint32_t unitLength,
                                       uint32_t scaling, uint32_t kind, const char* nameFormat,
                                       uint32_t nameFormatLength) = 0;                                   // 21
    virtual Result defineParameter(uint32_t* nodeId, const char* rootId, const char* parentPath,
                                   uint32_t pathLength, const char* name, uint32_t arraySize,
                                   uint32_t typeCode, const OVariant* minimum, const OVariant* maximum,
                                   const OVariant* defaultValue, const OVariant* step,
                                   const OVariant* nominal, const char* unit, uint32_t unitLength,
                                   uint32_t scaling, uint32_t kind, const char* nameFormat,
                                   uint32_t nameFormatLength) = 0;                                       // 22
    virtual Result removeCollectionById(const char* rootId, const uint32_t* ids, uint32_t levels) = 0;     // 23
    virtual Result removeCollection(const char* rootId, const char* path, uint32_t pathLength) = 0;        // 24
    virtual Result removeParameterById(const char* rootId, const uint32_t* ids, uint32_t levels) = 0;      // 25
    virtual Result removeParameter(const char* rootId, const char* path, uint32_t pathLength) = 0;         // 26

    // --- copies ----------------------------------------------------------
    virtual Result copyRoot(const char* sourceRootId, const char* targetRootId, uint32_t copyFlags,
                            uint32_t writerTask, uint32_t sourceTask, bool clearSource, uint32_t option,
                            uint32_t option2) = 0;                                                       // 27
    virtual Result copyPrm(const char* sourceRootId, IField* target, const char* targetRootId,
                           uint32_t copyFlags, uint32_t writerTask, uint32_t sourceTask, bool clearSource,
                           uint32_t option, uint32_t option2) = 0;                                       // 28

    // --- addresses -------------------------------------------------------
    virtual Result getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId,
                              const char* path, uint32_t pathLength) = 0;                                // 29
    virtual Result getPathText(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                               uint32_t levels, bool absolute) = 0;                                      // 30
    virtual Result getNodeIdsByNumber(uint32_t* ids, uint32_t* levels, uint32_t capacity,
                                      const char* rootId, uint32_t nodeNumber) = 0;                      // 31
    virtual Result getNodeNumber(uint32_t* nodeNumber, const char* rootId, const uint32_t* ids,
                                 uint32_t levels) = 0;                                                   // 32
    virtual Result getAddressByElementNumber(uint32_t* ids, uint32_t* indices, uint32_t* levels,
                                             uint32_t capacity, const char* rootId,
                                             uint32_t elementNumber) = 0;                                // 33
    virtual Result getPathTextByElementNumber(char* buffer, uint32_t bufferSize, const char* rootId,
                                              uint32_t elementNumber) = 0;                               // 34
    virtual Result selectTaskWriteBitmap(uint32_t taskId) = 0;                                           // 35
    virtual Result selectTaskReadBitmap(uint32_t taskId) = 0;                                            // 36

    // --- import ----------------------------------------------------------
    // Import arguments: element indices at the node ids, notify-writer, the
    // option word, the writer task, the second option word (range flags) and
    // an optional set checker.
    virtual Result importDataCopyById(const void* data, uint32_t size, const void* mask, uint32_t maskSize,
                                      const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                      uint32_t levels, bool notifyWriter, uint32_t option,
                                      uint32_t writerTask, uint32_t option2, ISetChecker* checker) = 0;  // 37
    virtual Result importDataCopy(const void* data, uint32_t size, const void* mask, uint32_t maskSize,
                                  const char* rootId, const char* path, uint32_t pathLength,
                                  const uint32_t* indices, uint32_t indexCount, bool notifyWriter,
                                  uint32_t option, uint32_t writerTask, uint32_t option2,
                                  ISetChecker* checker) = 0;                                             // 38
    virtual Result importDataById(void* data, uint32_t size, void* mask, uint32_t maskSize,
                                  const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                  uint32_t levels, bool notifyWriter, uint32_t option, uint32_t writerTask,
                                  uint32_t option2, ISetChecker* checker) = 0;                           // 39
    virtual Result importData(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                              const char* path, uint32_t pathLength, const uint32_t* indices,
                              uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t writerTask,
                              uint32_t option2, ISetChecker* checker) = 0;                               // 40
    virtual Result importDumpCopy(const void* dump, uint32_t size, const void* mask, uint32_t maskSize,
                                  bool notifyWriter, uint32_t option, uint32_t writerTask,
                                  uint32_t option2, ISetChecker* checker) = 0;                           // 41
    virtual Result importDump(void* dump, uint32_t size, void* mask, uint32_t maskSize, bool notifyWriter,
                              uint32_t option, uint32_t writerTask, uint32_t option2,
                              ISetChecker* checker) = 0;                                                 // 42

    // --- writes ----------------------------------------------------------
    // Write arguments: notify-writer, the option word, the writer task, the
    // second option word (range flags), an optional set checker.
    virtual Result setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids,
                              const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option,
                              uint32_t writerTask, uint32_t option2, ISetChecker* checker) = 0;          // 43
    virtual Result setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                          const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option,
                          uint32_t writerTask, uint32_t option2, ISetChecker* checker) = 0;              // 44
    // indices of 0xFFFFFFFF stand for every element of that level.
    virtual Result setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                   const uint32_t* indices, uint32_t levels, bool sameValue,
                                   bool notifyWriter, uint32_t option, uint32_t writerTask,
                                   uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker) = 0; // 45
    virtual Result setPrmArray(const OVariantArray& values, const char* rootId, const char* path,
                               uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                               bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask,
                               uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker) = 0;   // 46
    virtual Result setPrmArrayRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                        const uint32_t* from, const uint32_t* to, uint32_t levels,
                                        bool sameValue, bool notifyWriter, uint32_t option,
                                        uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes,
                                        ISetChecker* checker) = 0;                                       // 47
    virtual Result setPrmArrayRange(const OVariantArray& values, const char* rootId, const char* path,
                                    uint32_t pathLength, const uint32_t* from, const uint32_t* to,
                                    uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option,
                                    uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes,
                                    ISetChecker* checker) = 0;                                           // 48
    virtual Result setDefaultPrmsById(const char* rootId, const uint32_t* ids, uint32_t levels,
                                      const uint32_t* indices, bool everyElement, uint32_t option,
                                      bool notifyWriter, uint32_t writerTask) = 0;                       // 49
    virtual Result setDefaultPrmsOfPath(const char* rootId, const char* path, uint32_t pathLength,
                                        const uint32_t* indices, bool everyElement, uint32_t option,
                                        bool notifyWriter, uint32_t writerTask) = 0;                     // 50
    virtual Result setDefaultPrms(const char* rootId, uint32_t option, bool notifyWriter,
                                  uint32_t writerTask) = 0;                                              // 51
    virtual Result checkPrmValueById(const OVariant& value, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels, uint32_t rangeFlags) = 0;  // 52
    virtual Result checkPrmValue(const OVariant& value, const char* rootId, const char* path,
                                 uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                                 uint32_t rangeFlags) = 0;                                               // 53

    // --- change queries --------------------------------------------------
    virtual Result isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                 const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId) = 0; // 54
    virtual Result isChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength,
                             const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId) = 0; // 55
    virtual Result isCollectionChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                           const uint32_t* indices, uint32_t levels, bool clear,
                                           uint32_t taskId) = 0;                                         // 56
    virtual Result isCollectionChanged(uint8_t* changed, const char* rootId, const char* path,
                                       uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                                       bool clear, uint32_t taskId) = 0;                                 // 57

    // --- link plug-ins ---------------------------------------------------
    virtual Result attachLinkPluginById(ILinkPlugin* plugin, const char* rootId, const uint32_t* ids,
                                        uint32_t levels) = 0;                                            // 58
    virtual Result attachLinkPlugin(ILinkPlugin* plugin, const char* rootId, const char* path,
                                    uint32_t pathLength) = 0;                                            // 59
    virtual Result detachLinkPluginById(const char* rootId, const uint32_t* ids, uint32_t levels) = 0;   // 60
    virtual Result detachLinkPlugin(const char* rootId, const char* path, uint32_t pathLength) = 0;      // 61
    virtual Result hasLinkPluginById(uint8_t* has, const char* rootId, const uint32_t* ids,
                                     uint32_t levels) = 0;                                               // 62
    virtual Result hasLinkPlugin(uint8_t* has, const char* rootId, const char* path,
                                 uint32_t pathLength) = 0;                                               // 63
    virtual Result getLinkPluginById(ILinkPlugin** plugin, const char* rootId, const uint32_t* ids,
                                     uint32_t levels) = 0;                                               // 64
    virtual Result getLinkPlugin(ILinkPlugin** plugin, const char* rootId, const char* path,
                                 uint32_t pathLength) = 0;                                               // 65

    // --- root information ------------------------------------------------
    virtual Result getRootNum(uint32_t* count) = 0;                                                      // 66
    virtual Result getRootId(char* id24, uint32_t index) = 0;                                            // 67
    virtual Result countTagRecords(uint32_t* collections, uint32_t* parameters, const char* rootId) = 0;  // 68
    virtual Result getCollectionTagCount(uint32_t* collections, const char* rootId) = 0;                 // 69
    virtual Result getParameterTagCount(uint32_t* parameters, const char* rootId) = 0;                   // 70
    virtual Result getFunctionName(char* name24, const char* rootId) = 0;                                // 71
    virtual Result getVersion(char* version12, const char* rootId) = 0;                                  // 72
    virtual Result getDepth(uint32_t* depth, const char* rootId) = 0;                                    // 73
    virtual Result getLayoutDigest(char* digest36, const char* rootId) = 0;                              // 74
    virtual Result isSameLayout(const char* rootId, const void* data, uint32_t size) = 0;                // 75
    virtual Result getElementCount(uint32_t* count, const char* rootId) = 0;                             // 76
    virtual Result getMaxPathTextLength(uint32_t* size, const char* rootId, bool withRoot) = 0;          // 77
    virtual Result getPathTextLength(uint32_t* size, const char* rootId, const uint32_t* ids,
                                     uint32_t levels, bool withRoot) = 0;                                // 78
    virtual Result hasPendingChanges(uint8_t* pending, const char* rootId, uint32_t taskId) = 0;         // 79

    // --- export ----------------------------------------------------------
    virtual Result getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids,
                                         uint32_t levels, bool wholeLastLevel) = 0;                      // 80
    virtual Result getExportDataSizeOfElementsFast(uint32_t* size, const char* rootId, const uint32_t* ids,
                                                   const uint32_t* from, const uint32_t* to,
                                                   uint32_t levels, bool includePath) = 0;               // 81
    virtual Result getExportDataSize(uint32_t* size, const char* rootId, const char* path,
                                     uint32_t pathLength, bool wholeLastLevel) = 0;                      // 82
    virtual Result getExportDataSizeOfElements(uint32_t* size, const char* rootId, const char* path,
                                               uint32_t pathLength, const uint32_t* from,
                                               const uint32_t* to, uint32_t levels, bool includePath) = 0; // 83
    // Export flags: clear the task's change bits, clear its collection bits;
    // byte order 0 host, 1 little-endian, 2 big-endian; the task; the writer
    // bytes of the first exported elements and their capacity (optional).
    virtual Result exportDataFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                                  const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                  bool wholeLastLevel, uint32_t byteOrder, bool clearChangeBits,
                                  bool clearCollectionBits, uint32_t taskId, uint8_t* writerBytes,
                                  uint32_t writerCapacity) = 0;                                          // 84
    virtual Result exportElementsFast(void* buffer, uint32_t bufferSize, uint32_t* written,
                                      const char* rootId, const uint32_t* ids, const uint32_t* from,
                                      const uint32_t* to, uint32_t levels, bool includePath,
                                      uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits,
                                      uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity) = 0; // 85
    virtual Result exportData(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                              const char* path, uint32_t pathLength, const uint32_t* indices,
                              uint32_t indexCount, bool wholeLastLevel, uint32_t byteOrder,
                              bool clearChangeBits, bool clearCollectionBits, uint32_t taskId,
                              uint8_t* writerBytes, uint32_t writerCapacity) = 0;                        // 86
    virtual Result exportElements(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                                  const char* path, uint32_t pathLength, const uint32_t* from,
                                  const uint32_t* to, uint32_t levels, bool includePath, uint32_t byteOrder,
                                  bool clearChangeBits, bool clearCollectionBits, uint32_t taskId,
                                  uint8_t* writerBytes, uint32_t writerCapacity) = 0;                    // 87
    virtual Result getDumpSizeFast(uint32_t* size) = 0;                                                  // 88
    // option: bit 0 clear the change bits, bit 1 clear the collection bits
    // of option2's task while exporting.
    virtual Result exportDumpFast(void* buffer, uint32_t* written, uint32_t bufferSize, uint32_t option,
                                  uint32_t byteOrder, uint32_t option2) = 0;                             // 89

    // --- reads -----------------------------------------------------------
    virtual Result getPrmById(OVariant* value, uint8_t* writerByte, const char* rootId, const uint32_t* ids,
                              const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId) = 0; // 90
    virtual Result getPrm(OVariant* value, uint8_t* writerByte, const char* rootId, const char* path,
                          uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear,
                          uint32_t taskId) = 0;                                                          // 91
    virtual Result getPrmArrayById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes,
                                   const char* rootId, const uint32_t* ids, const uint32_t* from,
                                   const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId) = 0; // 92
    virtual Result getPrmArray(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes,
                               const char* rootId, const char* path, uint32_t pathLength,
                               const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear,
                               uint32_t taskId) = 0;                                                     // 93
    // expectedCount 0: any count that fits the range.
    virtual Result getPrmArrayExById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes,
                                     uint32_t expectedCount, const char* rootId, const uint32_t* ids,
                                     const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear,
                                     uint32_t taskId) = 0;                                               // 94
    virtual Result getPrmArrayEx(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes,
                                 uint32_t expectedCount, const char* rootId, const char* path,
                                 uint32_t pathLength, const uint32_t* from, const uint32_t* to,
                                 uint32_t levels, bool clear, uint32_t taskId) = 0;                      // 95
    // ids/indices/levels: the resume position in, the found element out
    // (startLevels 0: from the top).
    virtual Result getNextChangedAddressById(uint32_t* ids, uint32_t* indices, uint32_t* levels,
                                             uint32_t capacity, const char* rootId, bool clear,
                                             uint32_t taskId) = 0;                                       // 96
    virtual Result getNextChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* ids,
                                         uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                         const char* rootId, bool clear, uint32_t taskId) = 0;           // 97
    virtual Result getNextChangedAddress(char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels,
                                         uint32_t capacity, const char* rootId, bool clear,
                                         uint32_t taskId) = 0;                                           // 98
    virtual Result getNextChangedPrm(OVariant* value, uint8_t* writerByte, char* path, uint32_t pathSize,
                                     uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                     const char* rootId, bool clear, uint32_t taskId) = 0;               // 99
    virtual Result findChangedAddressById(uint32_t* indices, uint32_t* levelsOut, uint32_t capacity,
                                          const char* rootId, const uint32_t* ids, const uint32_t* startIndices,
                                          uint32_t levels, bool clear, uint32_t taskId) = 0;              // 100
    virtual Result findChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* indices,
                                      uint32_t* levelsOut, uint32_t capacity, const char* rootId,
                                      const uint32_t* ids, const uint32_t* startIndices, uint32_t levels,
                                      bool clear, uint32_t taskId) = 0;                                  // 101
    virtual Result findChangedAddress(uint32_t* indices, uint32_t* levelsOut, uint32_t capacity,
                                      const char* rootId, const char* path, uint32_t pathLength,
                                      const uint32_t* startIndices, uint32_t indexCount, bool clear,
                                      uint32_t taskId) = 0;                                              // 102
    virtual Result findChangedPrm(OVariant* value, uint8_t* writerByte, uint32_t* indices,
                                  uint32_t* levelsOut, uint32_t capacity, const char* rootId,
                                  const char* path, uint32_t pathLength, const uint32_t* startIndices,
                                  uint32_t indexCount, bool clear, uint32_t taskId) = 0;                 // 103
    virtual Result getNextChangedCollectionById(uint32_t* ids, uint32_t* indices, uint32_t* levels,
                                                uint32_t capacity, const char* rootId, bool clear,
                                                uint32_t taskId) = 0;                                    // 104
    virtual Result getNextChangedCollection(char* path, uint32_t pathSize, uint32_t* indices,
                                            uint32_t* levels, uint32_t capacity, const char* rootId,
                                            bool clear, uint32_t taskId) = 0;                            // 105

    // --- shape -----------------------------------------------------------
    virtual Result getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids,
                                     uint32_t levels) = 0;                                               // 106
    virtual Result getChildCount(uint32_t* count, const char* rootId, const char* path,
                                 uint32_t pathLength) = 0;                                               // 107
    virtual Result getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels) = 0; // 108
    virtual Result getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength,
                                uint32_t child) = 0;                                                     // 109
    virtual Result getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids,
                                    uint32_t levels) = 0;                                                // 110
    virtual Result getArraySize(uint32_t* count, const char* rootId, const char* path,
                                uint32_t pathLength) = 0;                                                // 111
    virtual Result isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids,
                                   uint32_t levels) = 0;                                                 // 112
    virtual Result isParameter(uint8_t* isParameter, const char* rootId, const char* path,
                               uint32_t pathLength) = 0;                                                 // 113
    virtual Result getElementNumberStrideById(uint32_t* stride, const char* rootId, const uint32_t* ids,
                                              uint32_t levels) = 0;                                      // 114
    virtual Result getElementNumberStride(uint32_t* stride, const char* rootId, const char* path,
                                          uint32_t pathLength) = 0;                                      // 115
    virtual Result getChangeBitStrideById(uint32_t* stride, const char* rootId, const uint32_t* ids,
                                          uint32_t levels) = 0;                                          // 116
    virtual Result getChangeBitStride(uint32_t* stride, const char* rootId, const char* path,
                                      uint32_t pathLength) = 0;                                          // 117
    virtual Result getElementDataSizeById(uint32_t* size, const char* rootId, const uint32_t* ids,
                                          uint32_t levels) = 0;                                          // 118
    virtual Result getElementDataSize(uint32_t* size, const char* rootId, const char* path,
                                      uint32_t pathLength) = 0;                                          // 119
    // Any output may be null. highestIndices receives one entry per level.
    virtual Result getNodeInfoById(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize,
                                   uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut,
                                   const char* rootId, uint32_t levels, const uint32_t* ids) = 0;        // 120
    virtual Result getNodeInfo(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize,
                               uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut,
                               const char* rootId, const char* path, uint32_t pathLength) = 0;           // 121

    // --- attributes ------------------------------------------------------
    virtual Result getPrmInfoById(PrmInfo* info, const char* rootId, const uint32_t* ids, uint32_t levels) = 0; // 122
    virtual Result getPrmInfo(PrmInfo* info, const char* rootId, const char* path, uint32_t pathLength) = 0;    // 123
    virtual Result getPrmTypeById(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels) = 0; // 124
    virtual Result getPrmType(uint32_t* type, const char* rootId, const char* path, uint32_t pathLength) = 0;    // 125
    virtual Result getPrmMinById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) = 0; // 126
    virtual Result getPrmMin(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) = 0;    // 127
    virtual Result getPrmMaxById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) = 0; // 128
    virtual Result getPrmMax(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) = 0;    // 129
    // Element indices all 0; implemented here, on top of slot 131.
    virtual Result getPrmDefaultFirstById(OVariant* value, const char* rootId, const uint32_t* ids,
                                          uint32_t levels);                                              // 130
    virtual Result getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels) = 0;                      // 131
    // Five element indices 0; implemented here, on top of slot 133.
    virtual Result getPrmDefaultFirst(OVariant* value, const char* rootId, const char* path,
                                      uint32_t pathLength);                                              // 132
    virtual Result getPrmDefault(OVariant* value, const char* rootId, const char* path, uint32_t pathLength,
                                 const uint32_t* indices, uint32_t indexCount) = 0;                      // 133
    virtual Result getPrmStepById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) = 0; // 134
    virtual Result getPrmStep(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) = 0;    // 135
    virtual Result getPrmNominalById(OVariant* value, const char* rootId, const uint32_t* ids,
                                     uint32_t levels) = 0;                                               // 136
    virtual Result getPrmNominal(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) = 0; // 137
    virtual Result getPrmUnitLengthById(uint32_t* length, const char* rootId, const uint32_t* ids,
                                        uint32_t levels) = 0;                                            // 138
    virtual Result getPrmUnitLength(uint32_t* length, const char* rootId, const char* path,
                                    uint32_t pathLength) = 0;                                            // 139
    virtual Result getPrmUnitById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                                  uint32_t levels) = 0;                                                  // 140
    virtual Result getPrmUnit(char* buffer, uint32_t bufferSize, const char* rootId, const char* path,
                              uint32_t pathLength) = 0;                                                  // 141
    virtual Result getPrmScalingById(uint32_t* scaling, const char* rootId, const uint32_t* ids,
                                     uint32_t levels) = 0;                                               // 142
    virtual Result getPrmScaling(uint32_t* scaling, const char* rootId, const char* path,
                                 uint32_t pathLength) = 0;                                               // 143
    virtual Result getPrmKindById(uint32_t* kind, const char* rootId, const uint32_t* ids, uint32_t levels) = 0; // 144
    virtual Result getPrmKind(uint32_t* kind, const char* rootId, const char* path, uint32_t pathLength) = 0;    // 145
    virtual Result getPrmNameFormatLengthById(uint32_t* length, const char* rootId, const uint32_t* ids,
                                              uint32_t levels) = 0;                                      // 146
    virtual Result getPrmNameFormatLength(uint32_t* length, const char* rootId, const char* path,
                                          uint32_t pathLength) = 0;                                      // 147
    virtual Result getPrmNameFormatById(char* buffer, uint32_t bufferSize, const char* rootId,
                                        const uint32_t* ids, uint32_t levels) = 0;                       // 148
    virtual Result getPrmNameFormat(char* buffer, uint32_t bufferSize, const char* rootId, const char* path,
                                    uint32_t pathLength) = 0;                                            // 149
    virtual Result getMemoryInfoById(RootMemoryInfo* info, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels) = 0;                      // 150
    virtual Result getMemoryInfoByPath(RootMemoryInfo* info, const char* rootId, const char* path,
                                       uint32_t pathLength, const uint32_t* indices, uint32_t indexCount) = 0; // 151
    virtual Result setChannelLinker(const char* rootId, IChannelLinker* linker) = 0;                     // 152
    virtual ~IField() = default;                                                                         // 153

    // --- change services built on the slots above (FieldServices.cpp) -----
    // MMS::Field runs each of them under one lock (access and read).
    //
    // The range of an address: indices null stand for every element of every
    // level, an index of 0xFFFFFFFF for every element of its level; level
    // count 0 is the whole root. flag receives 1 when any element of the range
    // (or anything below a collection element of it) carries the task's change
    // bit, else 0. With reset 1 and the flag set, every change bit of the task
    // in the range and below it is cleared, with upward clearing.
    virtual Result checkChangedFlags(uint8_t* flag, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels, uint32_t reset,
                                     uint32_t taskId);
    // The same under a path text; a null or empty path is the whole root.
    virtual Result checkChangedFlagsOfPath(uint8_t* flag, const char* rootId, const char* path,
                                           uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                                           uint32_t reset, uint32_t taskId);
    // 1 when export data (of the first root) are in this field's current
    // layout, so that they can be taken as they stand; 0 when they are of
    // another layout and need the older-data steps. option is reserved (0).
    Result isCurrentFormat(const void* data, uint32_t size, uint32_t option)
    {
        return option != 0 ? kErrArgument : isSameLayout(nullptr, data, size);
    }
    // The same operation under the name some callers use for it (mode 1 clears).
    Result clearChangedPrms(uint8_t* flag, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                            uint32_t levels, uint32_t mode, uint32_t taskId)
    {
        return checkChangedFlags(flag, rootId, ids, indices, levels, mode, taskId);
    }
    // The next run of changed elements of the node at ids, in index order from
    // start (null: from the first element), the last level forming the run:
    // from and to receive its first and last indices, levelsOut the level
    // count. With clear the run's change bits are cleared (and below it, for a
    // collection). 0x80000007 when no changed element is left.
    virtual Result getNextChangedRangeById(uint32_t* from, uint32_t* to, uint32_t* levelsOut, uint32_t capacity,
                                           const char* rootId, const uint32_t* ids, const uint32_t* start,
                                           uint32_t levels, bool clear, uint32_t taskId);
    // Clears every change bit of the task at one collection element and
    // below it, as clearing each changed parameter element below it (in walk
    // order) and then the element itself would, upward clearing included. The
    // services above use it for collection elements; this one walks through
    // the slots, an implementation may do it in one pass.
    virtual Result clearChangesAt(const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                  uint32_t taskId);
    // getPrmById without writer byte or clearing, for an address the caller
    // reads again and again: an implementation may keep the resolved element
    // in kept (the caller's own) and take it from there while it holds.
    virtual Result getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                  uint32_t levels, KeptElement& kept, uint32_t taskId)
    {
        (void)kept;
        return getPrmById(value, nullptr, rootId, ids, indices, levels, false, taskId);
    }
    // The next read of an address getPrmByIdKept has read before, without
    // the address: the element kept then is read again under the same holds
    // while every check that read made of it still holds. Answers true with
    // the value read; false when anything differs or fails (value then
    // undefined), and the caller reads the whole way with getPrmByIdKept.
    virtual bool readKeptElement(OVariant* value, const KeptElement& kept, uint32_t taskId)
    {
        (void)value;
        (void)kept;
        (void)taskId;
        return false;
    }
};

} // namespace MMS
