#include "FieldWrapper.h"

#include "Root.h"
#include "olib_OVariant.h"

namespace DeviceControl {

using namespace MMS;

IEventFlagTrigger* IFieldWrapper::getEventFlagTrigger()
{
    return nullptr;
}

IMutex* IFieldWrapper::getMutex()
{
    return nullptr;
}

Result IFieldWrapper::getState(uint8_t* state)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getState(state);
}

Result IFieldWrapper::getRootState(const char* rootId, uint8_t* state)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getRootState(rootId, state);
}

Result IFieldWrapper::beginDefinition()
{
    return kFail;
}

Result IFieldWrapper::finishDefinition(bool)
{
    return kFail;
}

Result IFieldWrapper::endDefinition(bool)
{
    return kFail;
}

Result IFieldWrapper::defineRoot(const char*, const char*, uint32_t, uint32_t, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::defineRootByCopy(const char*, const RootMemoryInfo*)
{
    return kFail;
}

Result IFieldWrapper::defineRootAttached(const char*, const RootMemoryInfo*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::defineRootAttachedBlock(const char*, const RootMemoryInfo*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::removeRoot(const char*)
{
    return kFail;
}

uint32_t IFieldWrapper::getDefinitionCount()
{
    return 0;
}

Result IFieldWrapper::getTaskFlag(const char* rootId, uint32_t, bool clear)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getTaskFlag(rootId, clear);
}

Result IFieldWrapper::registerEventFlags(uint32_t taskMask, uint32_t, uint32_t bankCount, bool markAll)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->registerEventFlags(taskMask, bankCount, markAll);
}

Result IFieldWrapper::unregisterEventFlags(uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->unregisterEventFlags();
}

Result IFieldWrapper::setOrderNotify(const char*, OrderedNotify::ISetOrderedNotify*)
{
    return kFail;
}

Result IFieldWrapper::setFunctionName(const char*, const char*)
{
    return kFail;
}

Result IFieldWrapper::setVersion(const char*, const char*)
{
    return kFail;
}

Result IFieldWrapper::defineCollectionById(uint32_t*, const char*, const uint32_t*, uint32_t, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::defineCollection(uint32_t*, const char*, const char*, uint32_t, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::defineParameterById(uint32_t*, const char*, const uint32_t*, uint32_t, const char*, uint32_t, uint32_t, const OVariant*, const OVariant*, const OVariant*, const OVariant*, const OVariant*, const char*, uint32_t, uint32_t, uint32_t, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::defineParameter(uint32_t*, const char*, const char*, uint32_t, const char*, uint32_t, uint32_t, const OVariant*, const OVariant*, const OVariant*, const OVariant*, const OVariant*, const char*, uint32_t, uint32_t, uint32_t, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::removeCollectionById(const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::removeCollection(const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::removeParameterById(const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::removeParameter(const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::copyRoot(const char*, const char*, uint32_t, uint32_t, uint32_t, bool, uint32_t, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::copyPrm(const char*, IField*, const char*, uint32_t, uint32_t, uint32_t, bool, uint32_t, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId, const char* path, uint32_t pathLength)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getNodeIds(ids, levels, maxLevels, rootId, path, pathLength);
}

Result IFieldWrapper::getPathText(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids, uint32_t levels, bool absolute)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPathText(buffer, bufferSize, rootId, ids, levels, absolute);
}

Result IFieldWrapper::getNodeIdsByNumber(uint32_t*, uint32_t*, uint32_t, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getNodeNumber(uint32_t*, const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getAddressByElementNumber(uint32_t*, uint32_t*, uint32_t*, uint32_t, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPathTextByElementNumber(char*, uint32_t, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::selectTaskWriteBitmap(uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->selectTaskWriteBitmap();
}

Result IFieldWrapper::selectTaskReadBitmap(uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->selectTaskReadBitmap();
}

Result IFieldWrapper::importDataCopyById(const void*, uint32_t, const void*, uint32_t, const char*, const uint32_t*, const uint32_t*, uint32_t, bool, uint32_t, uint32_t, uint32_t, ISetChecker*)
{
    return kFail;
}

Result IFieldWrapper::importDataCopy(const void*, uint32_t, const void*, uint32_t, const char*, const char*, uint32_t, const uint32_t*, uint32_t, bool, uint32_t, uint32_t, uint32_t, ISetChecker*)
{
    return kFail;
}

Result IFieldWrapper::importDataById(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option, uint32_t, uint32_t option2, ISetChecker* checker)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->importDataById(data, size, mask, maskSize, rootId, ids, indices, levels, notifyWriter, option, option2, checker);
}

Result IFieldWrapper::importData(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t, uint32_t option2, ISetChecker* checker)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->importData(data, size, mask, maskSize, rootId, path, pathLength, indices, indexCount, notifyWriter, option, option2, checker);
}

Result IFieldWrapper::importDumpCopy(const void*, uint32_t, const void*, uint32_t, bool, uint32_t, uint32_t, uint32_t, ISetChecker*)
{
    return kFail;
}

Result IFieldWrapper::importDump(void* dump, uint32_t size, void* mask, uint32_t maskSize, bool notifyWriter, uint32_t option, uint32_t, uint32_t option2, ISetChecker* checker)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->importDump(dump, size, mask, maskSize, notifyWriter, option, option2, checker);
}

Result IFieldWrapper::setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option, uint32_t, uint32_t option2, ISetChecker* checker)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->setPrmById(value, rootId, ids, indices, levels, notifyWriter, option, option2, checker);
}

Result IFieldWrapper::setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t, uint32_t option2, ISetChecker* checker)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->setPrm(value, rootId, path, pathLength, indices, indexCount, notifyWriter, option, option2, checker);
}

Result IFieldWrapper::setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option, uint32_t, uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->setPrmArrayById(values, rootId, ids, indices, levels, sameValue, notifyWriter, option, option2, writerBytes, checker);
}

Result IFieldWrapper::setPrmArray(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool sameValue, bool notifyWriter, uint32_t option, uint32_t, uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->setPrmArray(values, rootId, path, pathLength, indices, indexCount, sameValue, notifyWriter, option, option2, writerBytes, checker);
}

Result IFieldWrapper::setPrmArrayRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option, uint32_t, uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->setPrmArrayRangeById(values, rootId, ids, from, to, levels, sameValue, notifyWriter, option, option2, writerBytes, checker);
}

Result IFieldWrapper::setPrmArrayRange(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option, uint32_t, uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->setPrmArrayRange(values, rootId, path, pathLength, from, to, levels, sameValue, notifyWriter, option, option2, writerBytes, checker);
}

Result IFieldWrapper::setDefaultPrmsById(const char* rootId, const uint32_t* ids, uint32_t levels, const uint32_t* indices, bool everyElement, uint32_t option, bool notifyWriter, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->setDefaultPrmsById(rootId, ids, levels, indices, everyElement, option, notifyWriter);
}

Result IFieldWrapper::setDefaultPrmsOfPath(const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, bool everyElement, uint32_t option, bool notifyWriter, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->setDefaultPrmsOfPath(rootId, path, pathLength, indices, everyElement, option, notifyWriter);
}

Result IFieldWrapper::setDefaultPrms(const char* rootId, uint32_t option, bool notifyWriter, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->setDefaultPrms(rootId, option, notifyWriter);
}

Result IFieldWrapper::checkPrmValueById(const OVariant&, const char*, const uint32_t*, const uint32_t*, uint32_t, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::checkPrmValue(const OVariant&, const char*, const char*, uint32_t, const uint32_t*, uint32_t, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->isChangedById(changed, rootId, ids, indices, levels, clear);
}

Result IFieldWrapper::isChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->isChanged(changed, rootId, path, pathLength, indices, indexCount, clear);
}

Result IFieldWrapper::isCollectionChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->isCollectionChangedById(changed, rootId, ids, indices, levels, clear);
}

Result IFieldWrapper::isCollectionChanged(uint8_t*, const char*, const char*, uint32_t, const uint32_t*, uint32_t, bool, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::attachLinkPluginById(ILinkPlugin*, const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::attachLinkPlugin(ILinkPlugin*, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::detachLinkPluginById(const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::detachLinkPlugin(const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::hasLinkPluginById(uint8_t*, const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::hasLinkPlugin(uint8_t*, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getLinkPluginById(ILinkPlugin**, const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getLinkPlugin(ILinkPlugin**, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getRootNum(uint32_t* count)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getRootNum(count);
}

Result IFieldWrapper::getRootId(char* id24, uint32_t index)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getRootId(id24, index);
}

Result IFieldWrapper::countTagRecords(uint32_t*, uint32_t*, const char*)
{
    return kFail;
}

Result IFieldWrapper::getCollectionTagCount(uint32_t*, const char*)
{
    return kFail;
}

Result IFieldWrapper::getParameterTagCount(uint32_t*, const char*)
{
    return kFail;
}

Result IFieldWrapper::getFunctionName(char*, const char*)
{
    return kFail;
}

Result IFieldWrapper::getVersion(char*, const char*)
{
    return kFail;
}

Result IFieldWrapper::getDepth(uint32_t* depth, const char* rootId)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getDepth(depth, rootId);
}

Result IFieldWrapper::getLayoutDigest(char*, const char*)
{
    return kFail;
}

Result IFieldWrapper::isSameLayout(const char*, const void*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getElementCount(uint32_t*, const char*)
{
    return kFail;
}

Result IFieldWrapper::getMaxPathTextLength(uint32_t*, const char*, bool)
{
    return kFail;
}

Result IFieldWrapper::getPathTextLength(uint32_t*, const char*, const uint32_t*, uint32_t, bool)
{
    return kFail;
}

Result IFieldWrapper::hasPendingChanges(uint8_t* pending, const char* rootId, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->hasPendingChanges(pending, rootId);
}

Result IFieldWrapper::getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels, bool wholeLastLevel)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getExportDataSizeFast(size, rootId, ids, levels, wholeLastLevel);
}

Result IFieldWrapper::getExportDataSizeOfElementsFast(uint32_t*, const char*, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t, bool)
{
    return kFail;
}

Result IFieldWrapper::getExportDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength, bool wholeLastLevel)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getExportDataSize(size, rootId, path, pathLength, wholeLastLevel);
}

Result IFieldWrapper::getExportDataSizeOfElements(uint32_t*, const char*, const char*, uint32_t, const uint32_t*, const uint32_t*, uint32_t, bool)
{
    return kFail;
}

Result IFieldWrapper::exportDataFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool wholeLastLevel, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t, uint8_t*, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->exportDataFast(buffer, bufferSize, written, rootId, ids, indices, levels, wholeLastLevel, byteOrder, clearChangeBits, clearCollectionBits);
}

Result IFieldWrapper::exportElementsFast(void*, uint32_t, uint32_t*, const char*, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t, bool, uint32_t, bool, bool, uint32_t, uint8_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::exportData(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool wholeLastLevel, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t, uint8_t*, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->exportData(buffer, bufferSize, written, rootId, path, pathLength, indices, indexCount, wholeLastLevel, byteOrder, clearChangeBits, clearCollectionBits);
}

Result IFieldWrapper::exportElements(void*, uint32_t, uint32_t*, const char*, const char*, uint32_t, const uint32_t*, const uint32_t*, uint32_t, bool, uint32_t, bool, bool, uint32_t, uint8_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getDumpSizeFast(uint32_t* size)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getDumpSizeFast(size);
}

Result IFieldWrapper::exportDumpFast(void* buffer, uint32_t* written, uint32_t bufferSize, uint32_t option, uint32_t byteOrder, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->exportDumpFast(buffer, written, bufferSize, option, byteOrder);
}

Result IFieldWrapper::getPrmById(OVariant* value, uint8_t* writerByte, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmById(value, writerByte, rootId, ids, indices, levels, clear);
}

Result IFieldWrapper::getPrm(OVariant* value, uint8_t* writerByte, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrm(value, writerByte, rootId, path, pathLength, indices, indexCount, clear);
}

Result IFieldWrapper::getPrmArrayById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmArrayById(values, changeBits, writerBytes, rootId, ids, from, to, levels, clear);
}

Result IFieldWrapper::getPrmArray(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmArray(values, changeBits, writerBytes, rootId, path, pathLength, from, to, levels, clear);
}

Result IFieldWrapper::getPrmArrayExById(OVariantArray*, uint8_t*, uint8_t*, uint32_t, const char*, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t, bool, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPrmArrayEx(OVariantArray*, uint8_t*, uint8_t*, uint32_t, const char*, const char*, uint32_t, const uint32_t*, const uint32_t*, uint32_t, bool, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getNextChangedAddressById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getNextChangedAddressById(ids, indices, levels, capacity, rootId, clear);
}

Result IFieldWrapper::getNextChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getNextChangedPrmById(value, writerByte, ids, indices, levels, capacity, rootId, clear);
}

Result IFieldWrapper::getNextChangedAddress(char*, uint32_t, uint32_t*, uint32_t*, uint32_t, const char*, bool, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getNextChangedPrm(OVariant* value, uint8_t* writerByte, char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getNextChangedPrm(value, writerByte, path, pathSize, indices, levels, capacity, rootId, clear);
}

Result IFieldWrapper::findChangedAddressById(uint32_t*, uint32_t*, uint32_t, const char*, const uint32_t*, const uint32_t*, uint32_t, bool, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::findChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const uint32_t* ids, const uint32_t* startIndices, uint32_t levels, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->findChangedPrmById(value, writerByte, indices, levelsOut, capacity, rootId, ids, startIndices, levels, clear);
}

Result IFieldWrapper::findChangedAddress(uint32_t*, uint32_t*, uint32_t, const char*, const char*, uint32_t, const uint32_t*, uint32_t, bool, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::findChangedPrm(OVariant*, uint8_t*, uint32_t*, uint32_t*, uint32_t, const char*, const char*, uint32_t, const uint32_t*, uint32_t, bool, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getNextChangedCollectionById(uint32_t*, uint32_t*, uint32_t*, uint32_t, const char*, bool, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getNextChangedCollection(char*, uint32_t, uint32_t*, uint32_t*, uint32_t, const char*, bool, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getChildCountById(count, rootId, ids, levels);
}

Result IFieldWrapper::getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getChildCount(count, rootId, path, pathLength);
}

Result IFieldWrapper::getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getNodeName(name24, rootId, ids, levels);
}

Result IFieldWrapper::getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength, uint32_t child)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getChildName(name24, rootId, path, pathLength, child);
}

Result IFieldWrapper::getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getArraySizeById(count, rootId, ids, levels);
}

Result IFieldWrapper::getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getArraySize(count, rootId, path, pathLength);
}

Result IFieldWrapper::isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->isParameterById(isParameter, rootId, ids, levels);
}

Result IFieldWrapper::isParameter(uint8_t* isParameter, const char* rootId, const char* path, uint32_t pathLength)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->isParameter(isParameter, rootId, path, pathLength);
}

Result IFieldWrapper::getElementNumberStrideById(uint32_t*, const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getElementNumberStride(uint32_t*, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getChangeBitStrideById(uint32_t*, const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getChangeBitStride(uint32_t*, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getElementDataSizeById(uint32_t*, const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getElementDataSize(uint32_t*, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getNodeInfoById(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, uint32_t levels, const uint32_t* ids)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getNodeInfoById(isParameter, typeCode, elementSize, arraySize, highestIndices, levelsOut, rootId, levels, ids);
}

Result IFieldWrapper::getNodeInfo(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, const char* path, uint32_t pathLength)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getNodeInfo(isParameter, typeCode, elementSize, arraySize, highestIndices, levelsOut, rootId, path, pathLength);
}

Result IFieldWrapper::getPrmInfoById(PrmInfo* info, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmInfoById(info, rootId, ids, levels);
}

Result IFieldWrapper::getPrmInfo(PrmInfo* info, const char* rootId, const char* path, uint32_t pathLength)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmInfo(info, rootId, path, pathLength);
}

Result IFieldWrapper::getPrmTypeById(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmTypeById(type, rootId, ids, levels);
}

Result IFieldWrapper::getPrmType(uint32_t* type, const char* rootId, const char* path, uint32_t pathLength)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmType(type, rootId, path, pathLength);
}

Result IFieldWrapper::getPrmMinById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmMinById(value, rootId, ids, levels);
}

Result IFieldWrapper::getPrmMin(OVariant* value, const char* rootId, const char* path, uint32_t pathLength)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmMin(value, rootId, path, pathLength);
}

Result IFieldWrapper::getPrmMaxById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmMaxById(value, rootId, ids, levels);
}

Result IFieldWrapper::getPrmMax(OVariant* value, const char* rootId, const char* path, uint32_t pathLength)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmMax(value, rootId, path, pathLength);
}

Result IFieldWrapper::getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmDefaultById(value, rootId, ids, indices, levels);
}

Result IFieldWrapper::getPrmDefault(OVariant* value, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmDefault(value, rootId, path, pathLength, indices, indexCount);
}

Result IFieldWrapper::getPrmStepById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmStepById(value, rootId, ids, levels);
}

Result IFieldWrapper::getPrmStep(OVariant*, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPrmNominalById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmNominalById(value, rootId, ids, levels);
}

Result IFieldWrapper::getPrmNominal(OVariant*, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPrmUnitLengthById(uint32_t*, const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPrmUnitLength(uint32_t*, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPrmUnitById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmUnitById(buffer, bufferSize, rootId, ids, levels);
}

Result IFieldWrapper::getPrmUnit(char*, uint32_t, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPrmScalingById(uint32_t* scaling, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmScalingById(scaling, rootId, ids, levels);
}

Result IFieldWrapper::getPrmScaling(uint32_t* scaling, const char* rootId, const char* path, uint32_t pathLength)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmScaling(scaling, rootId, path, pathLength);
}

Result IFieldWrapper::getPrmKindById(uint32_t* kind, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getPrmKindById(kind, rootId, ids, levels);
}

Result IFieldWrapper::getPrmKind(uint32_t*, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPrmNameFormatLengthById(uint32_t*, const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPrmNameFormatLength(uint32_t*, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPrmNameFormatById(char*, uint32_t, const char*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getPrmNameFormat(char*, uint32_t, const char*, const char*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getMemoryInfoById(RootMemoryInfo*, const char*, const uint32_t*, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::getMemoryInfoByPath(RootMemoryInfo*, const char*, const char*, uint32_t, const uint32_t*, uint32_t)
{
    return kFail;
}

Result IFieldWrapper::setChannelLinker(const char*, IChannelLinker*)
{
    return kFail;
}

Result IFieldWrapper::checkChangedFlags(uint8_t* flag, const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t reset, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->checkChangedFlags(flag, rootId, ids, indices, levels, reset);
}

Result IFieldWrapper::checkChangedFlagsOfPath(uint8_t* flag, const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, uint32_t reset, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->checkChangedFlagsOfPath(flag, rootId, path, pathLength, indices, indexCount, reset);
}

Result IFieldWrapper::getNextChangedRangeById(uint32_t* from, uint32_t* to, uint32_t* levelsOut, uint32_t capacity, const char* rootId, const uint32_t* ids, const uint32_t* start, uint32_t levels, bool clear, uint32_t)
{
    if (facade_ == nullptr)
        return kFail;
    return facade_->getNextChangedRangeById(from, to, levelsOut, capacity, rootId, ids, start, levels, clear);
}

} // namespace DeviceControl
