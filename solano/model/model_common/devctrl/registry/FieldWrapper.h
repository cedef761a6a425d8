// An MMS::IField over a facade, for code written against the parameter
// memory's own interface (the multi-field export of a backup, for one). The
// facade's client task replaces every task-id argument; an operation the
// facade does not carry (definitions, link plug-ins, root copies, element
// numbering) answers 0x80000000, and so does every operation while no facade
// is set. The wrapper never owns its facade.
#pragma once

#include "Facade.h"

namespace DeviceControl {

class IFieldWrapper : public MMS::IField {
public:
    IFieldWrapper() = default;
    explicit IFieldWrapper(IFacade* facade) : facade_(facade) {}
    ~IFieldWrapper() override = default;
    IFieldWrapper(const IFieldWrapper&) = delete;
    IFieldWrapper& operator=(const IFieldWrapper&) = delete;

    void setField(IFacade* facade) { facade_ = facade; }
    IFacade* facade() const { return facade_; }

    MMS::IEventFlagTrigger* getEventFlagTrigger() override;
    MMS::IMutex* getMutex() override;
    MMS::Result getState(uint8_t* state) override;
    MMS::Result getRootState(const char* rootId, uint8_t* state) override;
    MMS::Result beginDefinition() override;
    MMS::Result finishDefinition(bool applyDefaults) override;
    MMS::Result endDefinition(bool applyDefaults) override;
    MMS::Result defineRoot(const char* rootId, const char* name, uint32_t collections, uint32_t parameters, uint32_t stringSize) override;
    MMS::Result defineRootByCopy(const char* rootId, const MMS::RootMemoryInfo* info) override;
    MMS::Result defineRootAttached(const char* rootId, const MMS::RootMemoryInfo* info, uint32_t mode) override;
    MMS::Result defineRootAttachedBlock(const char* rootId, const MMS::RootMemoryInfo* info, uint32_t mode) override;
    MMS::Result removeRoot(const char* rootId) override;
    uint32_t getDefinitionCount() override;
    MMS::Result getTaskFlag(const char* rootId, uint32_t taskId, bool clear) override;
    MMS::Result registerEventFlags(uint32_t taskMask, uint32_t taskId, uint32_t bankCount, bool markAll) override;
    MMS::Result unregisterEventFlags(uint32_t taskId) override;
    MMS::Result setOrderNotify(const char* rootId, OrderedNotify::ISetOrderedNotify* n) override;
    MMS::Result setFunctionName(const char* rootId, const char* text) override;
    MMS::Result setVersion(const char* rootId, const char* text) override;
    MMS::Result defineCollectionById(uint32_t* nodeId, const char* rootId, const uint32_t* parentIds, uint32_t parentLevels, const char* name, uint32_t arraySize) override;
    MMS::Result defineCollection(uint32_t* nodeId, const char* rootId, const char* parentPath, uint32_t pathLength, const char* name, uint32_t arraySize) override;
    MMS::Result defineParameterById(uint32_t* nodeId, const char* rootId, const uint32_t* parentIds, uint32_t parentLevels, const char* name, uint32_t arraySize, uint32_t typeCode, const OVariant* minimum, const OVariant* maximum, const OVariant* defaultValue, const OVariant* step, const OVariant* nominal, const char* unit, uint32_t unitLength, uint32_t scaling, uint32_t kind, const char* nameFormat, uint32_t nameFormatLength) override;
    MMS::Result defineParameter(uint32_t* nodeId, const char* rootId, const char* parentPath, uint32_t pathLength, const char* name, uint32_t arraySize, uint32_t typeCode, const OVariant* minimum, const OVariant* maximum, const OVariant* defaultValue, const OVariant* step, const OVariant* nominal, const char* unit, uint32_t unitLength, uint32_t scaling, uint32_t kind, const char* nameFormat, uint32_t nameFormatLength) override;
    MMS::Result removeCollectionById(const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result removeCollection(const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result removeParameterById(const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result removeParameter(const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result copyRoot(const char* sourceRootId, const char* targetRootId, uint32_t copyFlags, uint32_t writerTask, uint32_t sourceTask, bool clearSource, uint32_t option, uint32_t option2) override;
    MMS::Result copyPrm(const char* sourceRootId, IField* target, const char* targetRootId, uint32_t copyFlags, uint32_t writerTask, uint32_t sourceTask, bool clearSource, uint32_t option, uint32_t option2) override;
    MMS::Result getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPathText(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids, uint32_t levels, bool absolute) override;
    MMS::Result getNodeIdsByNumber(uint32_t* ids, uint32_t* levels, uint32_t capacity, const char* rootId, uint32_t nodeNumber) override;
    MMS::Result getNodeNumber(uint32_t* nodeNumber, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getAddressByElementNumber(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, uint32_t elementNumber) override;
    MMS::Result getPathTextByElementNumber(char* buffer, uint32_t bufferSize, const char* rootId, uint32_t elementNumber) override;
    MMS::Result selectTaskWriteBitmap(uint32_t taskId) override;
    MMS::Result selectTaskReadBitmap(uint32_t taskId) override;
    MMS::Result importDataCopyById(const void* data, uint32_t size, const void* mask, uint32_t maskSize, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, MMS::ISetChecker* checker) override;
    MMS::Result importDataCopy(const void* data, uint32_t size, const void* mask, uint32_t maskSize, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, MMS::ISetChecker* checker) override;
    MMS::Result importDataById(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, MMS::ISetChecker* checker) override;
    MMS::Result importData(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, MMS::ISetChecker* checker) override;
    MMS::Result importDumpCopy(const void* dump, uint32_t size, const void* mask, uint32_t maskSize, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, MMS::ISetChecker* checker) override;
    MMS::Result importDump(void* dump, uint32_t size, void* mask, uint32_t maskSize, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, MMS::ISetChecker* checker) override;
    MMS::Result setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, MMS::ISetChecker* checker) override;
    MMS::Result setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, MMS::ISetChecker* checker) override;
    MMS::Result setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes, MMS::ISetChecker* checker) override;
    MMS::Result setPrmArray(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes, MMS::ISetChecker* checker) override;
    MMS::Result setPrmArrayRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes, MMS::ISetChecker* checker) override;
    MMS::Result setPrmArrayRange(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes, MMS::ISetChecker* checker) override;
    MMS::Result setDefaultPrmsById(const char* rootId, const uint32_t* ids, uint32_t levels, const uint32_t* indices, bool everyElement, uint32_t option, bool notifyWriter, uint32_t writerTask) override;
    MMS::Result setDefaultPrmsOfPath(const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, bool everyElement, uint32_t option, bool notifyWriter, uint32_t writerTask) override;
    MMS::Result setDefaultPrms(const char* rootId, uint32_t option, bool notifyWriter, uint32_t writerTask) override;
    MMS::Result checkPrmValueById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t rangeFlags) override;
    MMS::Result checkPrmValue(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, uint32_t rangeFlags) override;
    MMS::Result isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId) override;
    MMS::Result isChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId) override;
    MMS::Result isCollectionChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId) override;
    MMS::Result isCollectionChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId) override;
    MMS::Result attachLinkPluginById(MMS::ILinkPlugin* plugin, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result attachLinkPlugin(MMS::ILinkPlugin* plugin, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result detachLinkPluginById(const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result detachLinkPlugin(const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result hasLinkPluginById(uint8_t* has, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result hasLinkPlugin(uint8_t* has, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getLinkPluginById(MMS::ILinkPlugin** plugin, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getLinkPlugin(MMS::ILinkPlugin** plugin, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getRootNum(uint32_t* count) override;
    MMS::Result getRootId(char* id24, uint32_t index) override;
    MMS::Result countTagRecords(uint32_t* collections, uint32_t* parameters, const char* rootId) override;
    MMS::Result getCollectionTagCount(uint32_t* collections, const char* rootId) override;
    MMS::Result getParameterTagCount(uint32_t* parameters, const char* rootId) override;
    MMS::Result getFunctionName(char* name24, const char* rootId) override;
    MMS::Result getVersion(char* version12, const char* rootId) override;
    MMS::Result getDepth(uint32_t* depth, const char* rootId) override;
    MMS::Result getLayoutDigest(char* digest36, const char* rootId) override;
    MMS::Result isSameLayout(const char* rootId, const void* data, uint32_t size) override;
    MMS::Result getElementCount(uint32_t* count, const char* rootId) override;
    MMS::Result getMaxPathTextLength(uint32_t* size, const char* rootId, bool withRoot) override;
    MMS::Result getPathTextLength(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels, bool withRoot) override;
    MMS::Result hasPendingChanges(uint8_t* pending, const char* rootId, uint32_t taskId) override;
    MMS::Result getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels, bool wholeLastLevel) override;
    MMS::Result getExportDataSizeOfElementsFast(uint32_t* size, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool includePath) override;
    MMS::Result getExportDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength, bool wholeLastLevel) override;
    MMS::Result getExportDataSizeOfElements(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool includePath) override;
    MMS::Result exportDataFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool wholeLastLevel, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity) override;
    MMS::Result exportElementsFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool includePath, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity) override;
    MMS::Result exportData(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool wholeLastLevel, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity) override;
    MMS::Result exportElements(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool includePath, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity) override;
    MMS::Result getDumpSizeFast(uint32_t* size) override;
    MMS::Result exportDumpFast(void* buffer, uint32_t* written, uint32_t bufferSize, uint32_t option, uint32_t byteOrder, uint32_t option2) override;
    MMS::Result getPrmById(OVariant* value, uint8_t* writerByte, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId) override;
    MMS::Result getPrm(OVariant* value, uint8_t* writerByte, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId) override;
    MMS::Result getPrmArrayById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId) override;
    MMS::Result getPrmArray(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId) override;
    MMS::Result getPrmArrayExById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, uint32_t expectedCount, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId) override;
    MMS::Result getPrmArrayEx(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, uint32_t expectedCount, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId) override;
    MMS::Result getNextChangedAddressById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId) override;
    MMS::Result getNextChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId) override;
    MMS::Result getNextChangedAddress(char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId) override;
    MMS::Result getNextChangedPrm(OVariant* value, uint8_t* writerByte, char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId) override;
    MMS::Result findChangedAddressById(uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const uint32_t* ids, const uint32_t* startIndices, uint32_t levels, bool clear, uint32_t taskId) override;
    MMS::Result findChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const uint32_t* ids, const uint32_t* startIndices, uint32_t levels, bool clear, uint32_t taskId) override;
    MMS::Result findChangedAddress(uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* startIndices, uint32_t indexCount, bool clear, uint32_t taskId) override;
    MMS::Result findChangedPrm(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* startIndices, uint32_t indexCount, bool clear, uint32_t taskId) override;
    MMS::Result getNextChangedCollectionById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId) override;
    MMS::Result getNextChangedCollection(char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId) override;
    MMS::Result getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength, uint32_t child) override;
    MMS::Result getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result isParameter(uint8_t* isParameter, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getElementNumberStrideById(uint32_t* stride, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getElementNumberStride(uint32_t* stride, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getChangeBitStrideById(uint32_t* stride, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getChangeBitStride(uint32_t* stride, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getElementDataSizeById(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getElementDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getNodeInfoById(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, uint32_t levels, const uint32_t* ids) override;
    MMS::Result getNodeInfo(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmInfoById(MMS::PrmInfo* info, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmInfo(MMS::PrmInfo* info, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmTypeById(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmType(uint32_t* type, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmMinById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmMin(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmMaxById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmMax(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels) override;
    MMS::Result getPrmDefault(OVariant* value, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount) override;
    MMS::Result getPrmStepById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmStep(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmNominalById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmNominal(OVariant* value, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmUnitLengthById(uint32_t* length, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmUnitLength(uint32_t* length, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmUnitById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmUnit(char* buffer, uint32_t bufferSize, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmScalingById(uint32_t* scaling, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmScaling(uint32_t* scaling, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmKindById(uint32_t* kind, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmKind(uint32_t* kind, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmNameFormatLengthById(uint32_t* length, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmNameFormatLength(uint32_t* length, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getPrmNameFormatById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    MMS::Result getPrmNameFormat(char* buffer, uint32_t bufferSize, const char* rootId, const char* path, uint32_t pathLength) override;
    MMS::Result getMemoryInfoById(MMS::RootMemoryInfo* info, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels) override;
    MMS::Result getMemoryInfoByPath(MMS::RootMemoryInfo* info, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount) override;
    MMS::Result setChannelLinker(const char* rootId, MMS::IChannelLinker* linker) override;
    MMS::Result checkChangedFlags(uint8_t* flag, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t reset, uint32_t taskId) override;
    MMS::Result checkChangedFlagsOfPath(uint8_t* flag, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, uint32_t reset, uint32_t taskId) override;
    MMS::Result getNextChangedRangeById(uint32_t* from, uint32_t* to, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const uint32_t* ids, const uint32_t* start, uint32_t levels, bool clear, uint32_t taskId) override;
private:
    static constexpr MMS::Result kFail = 0x80000000;
    IFacade* facade_ = nullptr;
};

} // namespace DeviceControl
