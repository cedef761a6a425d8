// MMS::Field: every operation of the embedded MMS::Base under the field's
// mutex, with the lock kinds each operation needs (1 access, 3 access and
// read, 5 access and write).
#include "FieldImpl.h"

namespace MMS {

IEventFlagTrigger* Field::getEventFlagTrigger()
{
    return base_.getEventFlagTrigger();
}

Result Field::getState(uint8_t* state)
{
    return base_.getState(state);
}

Result Field::getRootState(const char* rootId, uint8_t* state)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getRootState(rootId, state);
}

Result Field::beginDefinition()
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.beginDefinition();
}

Result Field::finishDefinition(bool applyDefaults)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.finishDefinition(applyDefaults);
}

Result Field::endDefinition(bool applyDefaults)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.endDefinition(applyDefaults);
}

Result Field::defineRoot(const char* rootId, const char* name, uint32_t collections, uint32_t parameters, uint32_t stringSize)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.defineRoot(rootId, name, collections, parameters, stringSize);
}

Result Field::defineRootByCopy(const char* rootId, const RootMemoryInfo* info)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.defineRootByCopy(rootId, info);
}

Result Field::defineRootAttached(const char* rootId, const RootMemoryInfo* info, uint32_t mode)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.defineRootAttached(rootId, info, mode);
}

Result Field::defineRootAttachedBlock(const char* rootId, const RootMemoryInfo* info, uint32_t mode)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.defineRootAttachedBlock(rootId, info, mode);
}

Result Field::removeRoot(const char* rootId)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.removeRoot(rootId);
}

uint32_t Field::getDefinitionCount()
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getDefinitionCount();
}

Result Field::getTaskFlag(const char* rootId, uint32_t taskId, bool clear)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getTaskFlag(rootId, taskId, clear);
}

Result Field::unregisterEventFlags(uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.unregisterEventFlags(taskId);
}

Result Field::setOrderNotify(const char* rootId, OrderedNotify::ISetOrderedNotify* n)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setOrderNotify(rootId, n);
}

Result Field::setFunctionName(const char* rootId, const char* text)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.setFunctionName(rootId, text);
}

Result Field::setVersion(const char* rootId, const char* text)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.setVersion(rootId, text);
}

Result Field::defineCollectionById(uint32_t* nodeId, const char* rootId, const uint32_t* parentIds, uint32_t parentLevels, const char* name, uint32_t arraySize)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.defineCollectionById(nodeId, rootId, parentIds, parentLevels, name, arraySize);
}

Result Field::defineCollection(uint32_t* nodeId, const char* rootId, const char* parentPath, uint32_t pathLength, const char* name, uint32_t arraySize)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.defineCollection(nodeId, rootId, parentPath, pathLength, name, arraySize);
}

Result Field::defineParameterById(uint32_t* nodeId, const char* rootId, const uint32_t* parentIds, uint32_t parentLevels, const char* name, uint32_t arraySize, uint32_t typeCode, const OVariant* minimum, const OVariant* maximum, const OVariant* defaultValue, const OVariant* step, const OVariant* nominal, const char* unit, uint32_t unitLength, uint32_t scaling, uint32_t kind, const char* nameFormat, uint32_t nameFormatLength)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.defineParameterById(nodeId, rootId, parentIds, parentLevels, name, arraySize, typeCode, minimum, maximum, defaultValue, step, nominal, unit, unitLength, scaling, kind, nameFormat, nameFormatLength);
}

Result Field::defineParameter(uint32_t* nodeId, const char* rootId, const char* parentPath, uint32_t pathLength, const char* name, uint32_t arraySize, uint32_t typeCode, const OVariant* minimum, const OVariant* maximum, const OVariant* defaultValue, const OVariant* step, const OVariant* nominal, const char* unit, uint32_t unitLength, uint32_t scaling, uint32_t kind, const char* nameFormat, uint32_t nameFormatLength)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.defineParameter(nodeId, rootId, parentPath, pathLength, name, arraySize, typeCode, minimum, maximum, defaultValue, step, nominal, unit, unitLength, scaling, kind, nameFormat, nameFormatLength);
}

Result Field::removeCollectionById(const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.removeCollectionById(rootId, ids, levels);
}

Result Field::removeCollection(const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.removeCollection(rootId, path, pathLength);
}

Result Field::removeParameterById(const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.removeParameterById(rootId, ids, levels);
}

Result Field::removeParameter(const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.removeParameter(rootId, path, pathLength);
}

Result Field::getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getNodeIds(ids, levels, maxLevels, rootId, path, pathLength);
}

Result Field::getPathText(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids, uint32_t levels, bool absolute)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPathText(buffer, bufferSize, rootId, ids, levels, absolute);
}

Result Field::getNodeIdsByNumber(uint32_t* ids, uint32_t* levels, uint32_t capacity, const char* rootId, uint32_t nodeNumber)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getNodeIdsByNumber(ids, levels, capacity, rootId, nodeNumber);
}

Result Field::getNodeNumber(uint32_t* nodeNumber, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getNodeNumber(nodeNumber, rootId, ids, levels);
}

Result Field::getAddressByElementNumber(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, uint32_t elementNumber)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getAddressByElementNumber(ids, indices, levels, capacity, rootId, elementNumber);
}

Result Field::getPathTextByElementNumber(char* buffer, uint32_t bufferSize, const char* rootId, uint32_t elementNumber)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPathTextByElementNumber(buffer, bufferSize, rootId, elementNumber);
}

Result Field::selectTaskWriteBitmap(uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.selectTaskWriteBitmap(taskId);
}

Result Field::selectTaskReadBitmap(uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.selectTaskReadBitmap(taskId);
}

Result Field::importDataCopyById(const void* data, uint32_t size, const void* mask, uint32_t maskSize, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.importDataCopyById(data, size, mask, maskSize, rootId, ids, indices, levels, notifyWriter, option, writerTask, option2, checker);
}

Result Field::importDataCopy(const void* data, uint32_t size, const void* mask, uint32_t maskSize, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.importDataCopy(data, size, mask, maskSize, rootId, path, pathLength, indices, indexCount, notifyWriter, option, writerTask, option2, checker);
}

Result Field::importDataById(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.importDataById(data, size, mask, maskSize, rootId, ids, indices, levels, notifyWriter, option, writerTask, option2, checker);
}

Result Field::importData(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.importData(data, size, mask, maskSize, rootId, path, pathLength, indices, indexCount, notifyWriter, option, writerTask, option2, checker);
}

Result Field::importDumpCopy(const void* dump, uint32_t size, const void* mask, uint32_t maskSize, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.importDumpCopy(dump, size, mask, maskSize, notifyWriter, option, writerTask, option2, checker);
}

Result Field::importDump(void* dump, uint32_t size, void* mask, uint32_t maskSize, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.importDump(dump, size, mask, maskSize, notifyWriter, option, writerTask, option2, checker);
}

Result Field::setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setPrmById(value, rootId, ids, indices, levels, notifyWriter, option, writerTask, option2, checker);
}

Result Field::setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setPrm(value, rootId, path, pathLength, indices, indexCount, notifyWriter, option, writerTask, option2, checker);
}

Result Field::setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setPrmArrayById(values, rootId, ids, indices, levels, sameValue, notifyWriter, option, writerTask, option2, writerBytes, checker);
}

Result Field::setPrmArray(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setPrmArray(values, rootId, path, pathLength, indices, indexCount, sameValue, notifyWriter, option, writerTask, option2, writerBytes, checker);
}

Result Field::setPrmArrayRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setPrmArrayRangeById(values, rootId, ids, from, to, levels, sameValue, notifyWriter, option, writerTask, option2, writerBytes, checker);
}

Result Field::setPrmArrayRange(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setPrmArrayRange(values, rootId, path, pathLength, from, to, levels, sameValue, notifyWriter, option, writerTask, option2, writerBytes, checker);
}

Result Field::setDefaultPrmsById(const char* rootId, const uint32_t* ids, uint32_t levels, const uint32_t* indices, bool everyElement, uint32_t option, bool notifyWriter, uint32_t writerTask)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setDefaultPrmsById(rootId, ids, levels, indices, everyElement, option, notifyWriter, writerTask);
}

Result Field::setDefaultPrmsOfPath(const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, bool everyElement, uint32_t option, bool notifyWriter, uint32_t writerTask)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setDefaultPrmsOfPath(rootId, path, pathLength, indices, everyElement, option, notifyWriter, writerTask);
}

Result Field::setDefaultPrms(const char* rootId, uint32_t option, bool notifyWriter, uint32_t writerTask)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setDefaultPrms(rootId, option, notifyWriter, writerTask);
}

Result Field::checkPrmValueById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t rangeFlags)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.checkPrmValueById(value, rootId, ids, indices, levels, rangeFlags);
}

Result Field::checkPrmValue(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, uint32_t rangeFlags)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.checkPrmValue(value, rootId, path, pathLength, indices, indexCount, rangeFlags);
}

Result Field::isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.isChangedById(changed, rootId, ids, indices, levels, clear, taskId);
}

Result Field::isChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.isChanged(changed, rootId, path, pathLength, indices, indexCount, clear, taskId);
}

Result Field::isCollectionChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.isCollectionChangedById(changed, rootId, ids, indices, levels, clear, taskId);
}

Result Field::isCollectionChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.isCollectionChanged(changed, rootId, path, pathLength, indices, indexCount, clear, taskId);
}

Result Field::attachLinkPluginById(ILinkPlugin* plugin, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.attachLinkPluginById(plugin, rootId, ids, levels);
}

Result Field::attachLinkPlugin(ILinkPlugin* plugin, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.attachLinkPlugin(plugin, rootId, path, pathLength);
}

Result Field::detachLinkPluginById(const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.detachLinkPluginById(rootId, ids, levels);
}

Result Field::detachLinkPlugin(const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.detachLinkPlugin(rootId, path, pathLength);
}

Result Field::hasLinkPluginById(uint8_t* has, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.hasLinkPluginById(has, rootId, ids, levels);
}

Result Field::hasLinkPlugin(uint8_t* has, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.hasLinkPlugin(has, rootId, path, pathLength);
}

Result Field::getLinkPluginById(ILinkPlugin** plugin, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getLinkPluginById(plugin, rootId, ids, levels);
}

Result Field::getLinkPlugin(ILinkPlugin** plugin, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getLinkPlugin(plugin, rootId, path, pathLength);
}

Result Field::getRootNum(uint32_t* count)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getRootNum(count);
}

Result Field::getRootId(char* id24, uint32_t index)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getRootId(id24, index);
}

Result Field::countTagRecords(uint32_t* collections, uint32_t* parameters, const char* rootId)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.countTagRecords(collections, parameters, rootId);
}

Result Field::getCollectionTagCount(uint32_t* collections, const char* rootId)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getCollectionTagCount(collections, rootId);
}

Result Field::getParameterTagCount(uint32_t* parameters, const char* rootId)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getParameterTagCount(parameters, rootId);
}

Result Field::getFunctionName(char* name24, const char* rootId)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getFunctionName(name24, rootId);
}

Result Field::getVersion(char* version12, const char* rootId)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getVersion(version12, rootId);
}

Result Field::getDepth(uint32_t* depth, const char* rootId)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getDepth(depth, rootId);
}

Result Field::getLayoutDigest(char* digest36, const char* rootId)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getLayoutDigest(digest36, rootId);
}

Result Field::isSameLayout(const char* rootId, const void* data, uint32_t size)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.isSameLayout(rootId, data, size);
}

Result Field::getElementCount(uint32_t* count, const char* rootId)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getElementCount(count, rootId);
}

Result Field::getMaxPathTextLength(uint32_t* size, const char* rootId, bool withRoot)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getMaxPathTextLength(size, rootId, withRoot);
}

Result Field::getPathTextLength(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels, bool withRoot)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPathTextLength(size, rootId, ids, levels, withRoot);
}

Result Field::hasPendingChanges(uint8_t* pending, const char* rootId, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.hasPendingChanges(pending, rootId, taskId);
}

Result Field::getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels, bool wholeLastLevel)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getExportDataSizeFast(size, rootId, ids, levels, wholeLastLevel);
}

Result Field::getExportDataSizeOfElementsFast(uint32_t* size, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool includePath)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getExportDataSizeOfElementsFast(size, rootId, ids, from, to, levels, includePath);
}

Result Field::getExportDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength, bool wholeLastLevel)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getExportDataSize(size, rootId, path, pathLength, wholeLastLevel);
}

Result Field::getExportDataSizeOfElements(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool includePath)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getExportDataSizeOfElements(size, rootId, path, pathLength, from, to, levels, includePath);
}

Result Field::exportDataFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool wholeLastLevel, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.exportDataFast(buffer, bufferSize, written, rootId, ids, indices, levels, wholeLastLevel, byteOrder, clearChangeBits, clearCollectionBits, taskId, writerBytes, writerCapacity);
}

Result Field::exportElementsFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool includePath, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.exportElementsFast(buffer, bufferSize, written, rootId, ids, from, to, levels, includePath, byteOrder, clearChangeBits, clearCollectionBits, taskId, writerBytes, writerCapacity);
}

Result Field::exportData(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool wholeLastLevel, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.exportData(buffer, bufferSize, written, rootId, path, pathLength, indices, indexCount, wholeLastLevel, byteOrder, clearChangeBits, clearCollectionBits, taskId, writerBytes, writerCapacity);
}

Result Field::exportElements(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool includePath, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.exportElements(buffer, bufferSize, written, rootId, path, pathLength, from, to, levels, includePath, byteOrder, clearChangeBits, clearCollectionBits, taskId, writerBytes, writerCapacity);
}

Result Field::getDumpSizeFast(uint32_t* size)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getDumpSizeFast(size);
}

Result Field::exportDumpFast(void* buffer, uint32_t* written, uint32_t bufferSize, uint32_t option, uint32_t byteOrder, uint32_t option2)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.exportDumpFast(buffer, written, bufferSize, option, byteOrder, option2);
}

Result Field::getPrmById(OVariant* value, uint8_t* writerByte, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getPrmById(value, writerByte, rootId, ids, indices, levels, clear, taskId);
}

Result Field::getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, KeptElement& kept, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getPrmByIdKept(value, rootId, ids, indices, levels, kept, taskId);
}

bool Field::readKeptElement(OVariant* value, const KeptElement& kept, uint32_t taskId)
{
    // The same holds as getPrmByIdKept (MMS_GUARD with access and read, in
    // one call), taken without the guard object: other tasks write this
    // memory.
    struct AccessRead {
        IMutex* mutex;
        int32_t token = 0;
        ~AccessRead()
        {
            if (mutex)
                mutex->unlockAccessRead(token);
        }
    } hold{mutex_};
    if (hold.mutex && isFailure(hold.mutex->lockAccessRead(&hold.token))) {
        hold.mutex = nullptr;
        return false;
    }
    return base_.readKeptElement(value, kept, taskId);
}

Result Field::getPrm(OVariant* value, uint8_t* writerByte, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getPrm(value, writerByte, rootId, path, pathLength, indices, indexCount, clear, taskId);
}

Result Field::getPrmArrayById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getPrmArrayById(values, changeBits, writerBytes, rootId, ids, from, to, levels, clear, taskId);
}

Result Field::getPrmArray(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getPrmArray(values, changeBits, writerBytes, rootId, path, pathLength, from, to, levels, clear, taskId);
}

Result Field::getPrmArrayExById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, uint32_t expectedCount, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getPrmArrayExById(values, changeBits, writerBytes, expectedCount, rootId, ids, from, to, levels, clear, taskId);
}

Result Field::getPrmArrayEx(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, uint32_t expectedCount, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getPrmArrayEx(values, changeBits, writerBytes, expectedCount, rootId, path, pathLength, from, to, levels, clear, taskId);
}

Result Field::getNextChangedAddressById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getNextChangedAddressById(ids, indices, levels, capacity, rootId, clear, taskId);
}

Result Field::getNextChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getNextChangedPrmById(value, writerByte, ids, indices, levels, capacity, rootId, clear, taskId);
}

Result Field::getNextChangedAddress(char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getNextChangedAddress(path, pathSize, indices, levels, capacity, rootId, clear, taskId);
}

Result Field::getNextChangedPrm(OVariant* value, uint8_t* writerByte, char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getNextChangedPrm(value, writerByte, path, pathSize, indices, levels, capacity, rootId, clear, taskId);
}

Result Field::findChangedAddressById(uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const uint32_t* ids, const uint32_t* startIndices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.findChangedAddressById(indices, levelsOut, capacity, rootId, ids, startIndices, levels, clear, taskId);
}

Result Field::findChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const uint32_t* ids, const uint32_t* startIndices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.findChangedPrmById(value, writerByte, indices, levelsOut, capacity, rootId, ids, startIndices, levels, clear, taskId);
}

Result Field::findChangedAddress(uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* startIndices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.findChangedAddress(indices, levelsOut, capacity, rootId, path, pathLength, startIndices, indexCount, clear, taskId);
}

Result Field::findChangedPrm(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* startIndices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.findChangedPrm(value, writerByte, indices, levelsOut, capacity, rootId, path, pathLength, startIndices, indexCount, clear, taskId);
}

Result Field::getNextChangedCollectionById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getNextChangedCollectionById(ids, indices, levels, capacity, rootId, clear, taskId);
}

Result Field::getNextChangedCollection(char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getNextChangedCollection(path, pathSize, indices, levels, capacity, rootId, clear, taskId);
}

Result Field::getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getChildCountById(count, rootId, ids, levels);
}

Result Field::getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getChildCount(count, rootId, path, pathLength);
}

Result Field::getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getNodeName(name24, rootId, ids, levels);
}

Result Field::getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength, uint32_t child)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getChildName(name24, rootId, path, pathLength, child);
}

Result Field::getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getArraySizeById(count, rootId, ids, levels);
}

Result Field::getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getArraySize(count, rootId, path, pathLength);
}

Result Field::isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.isParameterById(isParameter, rootId, ids, levels);
}

Result Field::isParameter(uint8_t* isParameter, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.isParameter(isParameter, rootId, path, pathLength);
}

Result Field::getElementNumberStrideById(uint32_t* stride, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getElementNumberStrideById(stride, rootId, ids, levels);
}

Result Field::getElementNumberStride(uint32_t* stride, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getElementNumberStride(stride, rootId, path, pathLength);
}

Result Field::getChangeBitStrideById(uint32_t* stride, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getChangeBitStrideById(stride, rootId, ids, levels);
}

Result Field::getChangeBitStride(uint32_t* stride, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getChangeBitStride(stride, rootId, path, pathLength);
}

Result Field::getElementDataSizeById(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getElementDataSizeById(size, rootId, ids, levels);
}

Result Field::getElementDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getElementDataSize(size, rootId, path, pathLength);
}

Result Field::getNodeInfoById(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, uint32_t levels, const uint32_t* ids)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getNodeInfoById(isParameter, typeCode, elementSize, arraySize, highestIndices, levelsOut, rootId, levels, ids);
}

Result Field::getNodeInfo(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getNodeInfo(isParameter, typeCode, elementSize, arraySize, highestIndices, levelsOut, rootId, path, pathLength);
}

Result Field::getPrmInfoById(PrmInfo* info, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmInfoById(info, rootId, ids, levels);
}

Result Field::getPrmInfo(PrmInfo* info, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmInfo(info, rootId, path, pathLength);
}

Result Field::getPrmTypeById(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmTypeById(type, rootId, ids, levels);
}

Result Field::getPrmType(uint32_t* type, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmType(type, rootId, path, pathLength);
}

Result Field::getPrmMinById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmMinById(value, rootId, ids, levels);
}

Result Field::getPrmMin(OVariant* value, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmMin(value, rootId, path, pathLength);
}

Result Field::getPrmMaxById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmMaxById(value, rootId, ids, levels);
}

Result Field::getPrmMax(OVariant* value, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmMax(value, rootId, path, pathLength);
}

Result Field::getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmDefaultById(value, rootId, ids, indices, levels);
}

Result Field::getPrmDefault(OVariant* value, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmDefault(value, rootId, path, pathLength, indices, indexCount);
}

Result Field::getPrmStepById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmStepById(value, rootId, ids, levels);
}

Result Field::getPrmStep(OVariant* value, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmStep(value, rootId, path, pathLength);
}

Result Field::getPrmNominalById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmNominalById(value, rootId, ids, levels);
}

Result Field::getPrmNominal(OVariant* value, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmNominal(value, rootId, path, pathLength);
}

Result Field::getPrmUnitLengthById(uint32_t* length, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmUnitLengthById(length, rootId, ids, levels);
}

Result Field::getPrmUnitLength(uint32_t* length, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmUnitLength(length, rootId, path, pathLength);
}

Result Field::getPrmUnitById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmUnitById(buffer, bufferSize, rootId, ids, levels);
}

Result Field::getPrmUnit(char* buffer, uint32_t bufferSize, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmUnit(buffer, bufferSize, rootId, path, pathLength);
}

Result Field::getPrmScalingById(uint32_t* scaling, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmScalingById(scaling, rootId, ids, levels);
}

Result Field::getPrmScaling(uint32_t* scaling, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmScaling(scaling, rootId, path, pathLength);
}

Result Field::getPrmKindById(uint32_t* kind, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmKindById(kind, rootId, ids, levels);
}

Result Field::getPrmKind(uint32_t* kind, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmKind(kind, rootId, path, pathLength);
}

Result Field::getPrmNameFormatLengthById(uint32_t* length, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmNameFormatLengthById(length, rootId, ids, levels);
}

Result Field::getPrmNameFormatLength(uint32_t* length, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmNameFormatLength(length, rootId, path, pathLength);
}

Result Field::getPrmNameFormatById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmNameFormatById(buffer, bufferSize, rootId, ids, levels);
}

Result Field::getPrmNameFormat(char* buffer, uint32_t bufferSize, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getPrmNameFormat(buffer, bufferSize, rootId, path, pathLength);
}

Result Field::getMemoryInfoById(RootMemoryInfo* info, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getMemoryInfoById(info, rootId, ids, indices, levels);
}

Result Field::getMemoryInfoByPath(RootMemoryInfo* info, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount)
{
    MMS_GUARD(lock, mutex_, 1);
    return base_.getMemoryInfoByPath(info, rootId, path, pathLength, indices, indexCount);
}

Result Field::setChannelLinker(const char* rootId, IChannelLinker* linker)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.setChannelLinker(rootId, linker);
}

} // namespace MMS
