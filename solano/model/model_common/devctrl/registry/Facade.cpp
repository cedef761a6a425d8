#include "Facade.h"

#include <atomic>

#include <cstring>
#include <new>

#include "FieldImpl.h"
#include "Root.h"
#include "olib_OVariant.h"

namespace DeviceControl {

using DeviceControl::IUnitLinks;

Result IFacade::getPrmDefaultFirstById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    static const uint32_t zeros[MMS::kMaxLevels] = {};
    return getPrmDefaultById(value, rootId, ids, zeros, levels);
}

Result IFacade::getPrmDefaultFirst(OVariant* value, const char* rootId, const char* path, uint32_t pathLength)
{
    static const uint32_t zeros[5] = {};
    return getPrmDefault(value, rootId, path, pathLength, zeros, 5);
}

ReadonlyFacade::ReadonlyFacade(MMS::IField* field, uint32_t clientTask, IUnitLinks* framework,
                               const char* unitName, uint32_t unitNameLength, const char* memoryName)
    : current_(field), client_(clientTask & 0xFFFF), framework_(framework)
{
    if (unitName != nullptr && unitNameLength < sizeof unit_)
        std::memcpy(unit_, unitName, unitNameLength);
    if (memoryName != nullptr && std::strlen(memoryName) < sizeof memory_)
        std::strcpy(memory_, memoryName);
}

ReadonlyFacade::ReadonlyFacade(MMS::IField* field, uint32_t clientTask)
    : current_(field), client_(clientTask & 0xFFFF)
{
}

ReadonlyFacade::~ReadonlyFacade()
{
    if (kept_ != nullptr) {
        if (swapped_)
            swapLocalCopy(false);
        deleteLocalCopy();
    }
    if (registered_ && current_ != nullptr)
        current_->unregisterEventFlags(client_);
}

bool ReadonlyFacade::rootNameOf(const char* rootId, char* name24)
{
    std::memset(name24, 0, 24);
    if (rootId != nullptr && *rootId != '\0') {
        std::strncpy(name24, rootId, 23);
        return true;
    }
    return current_->getRootId(name24, 0) == 0 && name24[0] != '\0';
}

#define NEED_FIELD()            \
    if (current_ == nullptr)    \
        return kNoField

MMS::IEventFlagTrigger* ReadonlyFacade::getEventFlagTrigger()
{
    return current_ ? current_->getEventFlagTrigger() : nullptr;
}

MMS::IMutex* ReadonlyFacade::getMutex()
{
    return current_ ? current_->getMutex() : nullptr;
}

Result ReadonlyFacade::getState(uint8_t* state)
{
    NEED_FIELD();
    return current_->getState(state);
}

Result ReadonlyFacade::getRootState(const char* rootId, uint8_t* state)
{
    NEED_FIELD();
    return current_->getRootState(rootId, state);
}

Result ReadonlyFacade::getRootNum(uint32_t* count)
{
    NEED_FIELD();
    return current_->getRootNum(count);
}

Result ReadonlyFacade::getRootId(char* id24, uint32_t index)
{
    NEED_FIELD();
    return current_->getRootId(id24, index);
}

Result ReadonlyFacade::getDepth(uint32_t* depth, const char* rootId)
{
    NEED_FIELD();
    return current_->getDepth(depth, rootId);
}

Result ReadonlyFacade::getTaskFlag(const char* rootId, bool clear)
{
    NEED_FIELD();
    return current_->getTaskFlag(rootId, client_, clear);
}

Result ReadonlyFacade::registerEventFlags(uint32_t taskMask, uint32_t bankCount, bool markAll)
{
    NEED_FIELD();
    const Result r = current_->registerEventFlags(taskMask, client_, bankCount, markAll);
    if ((r & 0x80000000u) == 0)
        registered_ = 1;
    return r;
}

Result ReadonlyFacade::unregisterEventFlags()
{
    NEED_FIELD();
    const Result r = current_->unregisterEventFlags(client_);
    if ((r & 0x80000000u) == 0)
        registered_ = 0;
    return r;
}

Result ReadonlyFacade::selectTaskWriteBitmap()
{
    NEED_FIELD();
    return current_->selectTaskWriteBitmap(client_);
}

Result ReadonlyFacade::selectTaskReadBitmap()
{
    NEED_FIELD();
    return current_->selectTaskReadBitmap(client_);
}

Result ReadonlyFacade::hasPendingChanges(uint8_t* pending, const char* rootId)
{
    NEED_FIELD();
    return current_->hasPendingChanges(pending, rootId, client_);
}

Result ReadonlyFacade::getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId,
                                  const char* path, uint32_t pathLength)
{
    NEED_FIELD();
    return current_->getNodeIds(ids, levels, maxLevels, rootId, path, pathLength);
}

Result ReadonlyFacade::getPathText(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                                   uint32_t levels, bool absolute)
{
    NEED_FIELD();
    return current_->getPathText(buffer, bufferSize, rootId, ids, levels, absolute);
}

Result ReadonlyFacade::getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    return current_->getChildCountById(count, rootId, ids, levels);
}

Result ReadonlyFacade::getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    NEED_FIELD();
    return current_->getChildCount(count, rootId, path, pathLength);
}

Result ReadonlyFacade::getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    return current_->getNodeName(name24, rootId, ids, levels);
}

Result ReadonlyFacade::getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength,
                                    uint32_t child)
{
    NEED_FIELD();
    return current_->getChildName(name24, rootId, path, pathLength, child);
}

Result ReadonlyFacade::getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    return current_->getArraySizeById(count, rootId, ids, levels);
}

Result ReadonlyFacade::getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    NEED_FIELD();
    return current_->getArraySize(count, rootId, path, pathLength);
}

Result ReadonlyFacade::isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids,
                                       uint32_t levels)
{
    NEED_FIELD();
    return current_->isParameterById(isParameter, rootId, ids, levels);
}

Result ReadonlyFacade::isParameter(uint8_t* isParameter, const char* rootId, const char* path, uint32_t pathLength)
{
    NEED_FIELD();
    return current_->isParameter(isParameter, rootId, path, pathLength);
}

Result ReadonlyFacade::getNodeInfoById(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize,
                                       uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut,
                                       const char* rootId, uint32_t levels, const uint32_t* ids)
{
    NEED_FIELD();
    return current_->getNodeInfoById(isParameter, typeCode, elementSize, arraySize, highestIndices, levelsOut,
                                     rootId, levels, ids);
}

Result ReadonlyFacade::getNodeInfo(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize,
                                   uint32_t* arraySize, uint32_t* highestIndices, uint32_t* levelsOut,
                                   const char* rootId, const char* path, uint32_t pathLength)
{
    NEED_FIELD();
    return current_->getNodeInfo(isParameter, typeCode, elementSize, arraySize, highestIndices, levelsOut, rootId,
                                 path, pathLength);
}

Result ReadonlyFacade::getPrmInfoById(MMS::PrmInfo* info, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    return current_->getPrmInfoById(info, rootId, ids, levels);
}

Result ReadonlyFacade::getPrmInfo(MMS::PrmInfo* info, const char* rootId, const char* path, uint32_t pathLength)
{
    NEED_FIELD();
    return current_->getPrmInfo(info, rootId, path, pathLength);
}

Result ReadonlyFacade::getPrmTypeById(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    return current_->getPrmTypeById(type, rootId, ids, levels);
}

Result ReadonlyFacade::getPrmType(uint32_t* type, const char* rootId, const char* path, uint32_t pathLength)
{
    NEED_FIELD();
    return current_->getPrmType(type, rootId, path, pathLength);
}

// A linked request the links served answers 0; 4 or a failure falls back to the memory.
static bool servedByLinks(uint32_t answer)
{
    return (answer & 0x80000000u) == 0 && answer != IUnitLinks::kNotHandled;
}

Result ReadonlyFacade::getPrmMinById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    char root[24];
    if (framework_ && rootNameOf(rootId, root) && servedByLinks(framework_->getPrmMinWithLinks(unit_, memory_, root, ids, levels, value)))
        return 0;
    return current_->getPrmMinById(value, rootId, ids, levels);
}

Result ReadonlyFacade::getPrmMaxById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    char root[24];
    if (framework_ && rootNameOf(rootId, root) && servedByLinks(framework_->getPrmMaxWithLinks(unit_, memory_, root, ids, levels, value)))
        return 0;
    return current_->getPrmMaxById(value, rootId, ids, levels);
}

Result ReadonlyFacade::getPrmMin(OVariant* value, const char* rootId, const char* path, uint32_t pathLength)
{
    NEED_FIELD();
    uint32_t ids[5];
    uint32_t levels = 0;
    if (framework_ && current_->getNodeIds(ids, &levels, 5, rootId, path, pathLength) == 0)
        return getPrmMinById(value, rootId, ids, levels);
    return current_->getPrmMin(value, rootId, path, pathLength);
}

Result ReadonlyFacade::getPrmMax(OVariant* value, const char* rootId, const char* path, uint32_t pathLength)
{
    NEED_FIELD();
    uint32_t ids[5];
    uint32_t levels = 0;
    if (framework_ && current_->getNodeIds(ids, &levels, 5, rootId, path, pathLength) == 0)
        return getPrmMaxById(value, rootId, ids, levels);
    return current_->getPrmMax(value, rootId, path, pathLength);
}

Result ReadonlyFacade::getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids,
                                         const uint32_t* indices, uint32_t levels)
{
    NEED_FIELD();
    return current_->getPrmDefaultById(value, rootId, ids, indices, levels);
}

Result ReadonlyFacade::getPrmDefault(OVariant* value, const char* rootId, const char* path, uint32_t pathLength,
                                     const uint32_t* indices, uint32_t indexCount)
{
    NEED_FIELD();
    return current_->getPrmDefault(value, rootId, path, pathLength, indices, indexCount);
}

Result ReadonlyFacade::getPrmStepById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    return current_->getPrmStepById(value, rootId, ids, levels);
}

Result ReadonlyFacade::getPrmNominalById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    return current_->getPrmNominalById(value, rootId, ids, levels);
}

Result ReadonlyFacade::getPrmScalingById(uint32_t* scaling, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    return current_->getPrmScalingById(scaling, rootId, ids, levels);
}

Result ReadonlyFacade::getPrmScaling(uint32_t* scaling, const char* rootId, const char* path, uint32_t pathLength)
{
    NEED_FIELD();
    return current_->getPrmScaling(scaling, rootId, path, pathLength);
}

Result ReadonlyFacade::getPrmUnitById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                                      uint32_t levels)
{
    NEED_FIELD();
    return current_->getPrmUnitById(buffer, bufferSize, rootId, ids, levels);
}

Result ReadonlyFacade::getPrmKindById(uint32_t* kind, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    NEED_FIELD();
    return current_->getPrmKindById(kind, rootId, ids, levels);
}

Result ReadonlyFacade::getPrmById(OVariant* value, uint8_t* writerByte, const char* rootId, const uint32_t* ids,
                                  const uint32_t* indices, uint32_t levels, bool clear)
{
    NEED_FIELD();
    char root[24];
    if (framework_ && rootNameOf(rootId, root) &&
        servedByLinks(framework_->getPrmWithLinks(unit_, memory_, root, ids, indices, levels, value, client_)))
        return 0;
    return current_->getPrmById(value, writerByte, rootId, ids, indices, levels, clear, client_);
}

Result IFacade::getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                               uint32_t levels, KeptLinkAnswer&)
{
    return getPrmById(value, nullptr, rootId, ids, indices, levels, false);
}

uint64_t ReadonlyFacade::nextSerial()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Result ReadonlyFacade::getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids,
                                      const uint32_t* indices, uint32_t levels, KeptLinkAnswer& kept)
{
    NEED_FIELD();
    // The memory keeps the element it resolved in kept.element and checks it
    // itself at every read (its root, that root's layout, the address).
    if (!framework_)
        return current_->getPrmByIdKept(value, rootId, ids, indices, levels, kept.element, client_);
    // The generation is taken before the links are asked: a change of the
    // links after it makes the next read ask again.
    const uint64_t generation = framework_->linkGeneration();
    if (generation != 0 && kept.unlinked && kept.facade == this && kept.facadeSerial == serial_ &&
        kept.generation == generation)
        return current_->getPrmByIdKept(value, rootId, ids, indices, levels, kept.element, client_);
    kept.facade = nullptr;
    kept.facadeSerial = 0;
    kept.generation = 0;
    kept.unlinked = false;
    char root[24];
    // Only a named root is kept: the first root of the memory may change.
    const bool named = rootId != nullptr && *rootId != '\0';
    if (rootNameOf(rootId, root)) {
        if (servedByLinks(
                framework_->getPrmWithLinksKept(unit_, memory_, root, ids, indices, levels, value, client_, kept.linkRoute)))
            return 0;
        if (named && generation != 0 && !framework_->mayServeRead(unit_, memory_, root, ids, levels)) {
            kept.facade = this;
            kept.facadeSerial = serial_;
            kept.generation = generation;
            kept.unlinked = true;
        }
    }
    return current_->getPrmByIdKept(value, rootId, ids, indices, levels, kept.element, client_);
}

bool ReadonlyFacade::readKeptUnlinked(OVariant* value, KeptLinkAnswer& kept)
{
    // Exactly the tokens getPrmByIdKept takes the memory's kept element on.
    if (current_ == nullptr || framework_ == nullptr || !kept.unlinked || kept.facade != this ||
        kept.facadeSerial != serial_)
        return false;
    const uint64_t generation = framework_->linkGeneration();
    if (generation == 0 || kept.generation != generation)
        return false;
    return current_->readKeptElement(value, kept.element, client_);
}

Result ReadonlyFacade::getPrm(OVariant* value, uint8_t* writerByte, const char* rootId, const char* path,
                              uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear)
{
    NEED_FIELD();
    uint32_t ids[5];
    uint32_t levels = 0;
    if (framework_ && current_->getNodeIds(ids, &levels, 5, rootId, path, pathLength) == 0)
        return getPrmById(value, writerByte, rootId, ids, indices, levels, clear);
    return current_->getPrm(value, writerByte, rootId, path, pathLength, indices, indexCount, clear, client_);
}

Result ReadonlyFacade::getPrmArrayById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes,
                                       const char* rootId, const uint32_t* ids, const uint32_t* from,
                                       const uint32_t* to, uint32_t levels, bool clear)
{
    NEED_FIELD();
    return current_->getPrmArrayById(values, changeBits, writerBytes, rootId, ids, from, to, levels, clear, client_);
}

Result ReadonlyFacade::getPrmArray(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes,
                                   const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from,
                                   const uint32_t* to, uint32_t levels, bool clear)
{
    NEED_FIELD();
    return current_->getPrmArray(values, changeBits, writerBytes, rootId, path, pathLength, from, to, levels, clear,
                                 client_);
}

Result ReadonlyFacade::isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels, bool clear)
{
    NEED_FIELD();
    return current_->isChangedById(changed, rootId, ids, indices, levels, clear, client_);
}

Result ReadonlyFacade::isChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength,
                                 const uint32_t* indices, uint32_t indexCount, bool clear)
{
    NEED_FIELD();
    return current_->isChanged(changed, rootId, path, pathLength, indices, indexCount, clear, client_);
}

Result ReadonlyFacade::isCollectionChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                               const uint32_t* indices, uint32_t levels, bool clear)
{
    NEED_FIELD();
    return current_->isCollectionChangedById(changed, rootId, ids, indices, levels, clear, client_);
}

Result ReadonlyFacade::checkChangedFlags(uint8_t* flag, const char* rootId, const uint32_t* ids,
                                         const uint32_t* indices, uint32_t levels, uint32_t reset)
{
    NEED_FIELD();
    return current_->checkChangedFlags(flag, rootId, ids, indices, levels, reset, client_);
}

Result ReadonlyFacade::checkChangedFlagsOfPath(uint8_t* flag, const char* rootId, const char* path,
                                               uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                                               uint32_t reset)
{
    NEED_FIELD();
    return current_->checkChangedFlagsOfPath(flag, rootId, path, pathLength, indices, indexCount, reset, client_);
}

Result ReadonlyFacade::getNextChangedRangeById(uint32_t* from, uint32_t* to, uint32_t* levelsOut, uint32_t capacity,
                                               const char* rootId, const uint32_t* ids, const uint32_t* start,
                                               uint32_t levels, bool clear)
{
    NEED_FIELD();
    return current_->getNextChangedRangeById(from, to, levelsOut, capacity, rootId, ids, start, levels, clear,
                                             client_);
}

Result ReadonlyFacade::getNextChangedAddressById(uint32_t* ids, uint32_t* indices, uint32_t* levels,
                                                 uint32_t capacity, const char* rootId, bool clear)
{
    NEED_FIELD();
    return current_->getNextChangedAddressById(ids, indices, levels, capacity, rootId, clear, client_);
}

Result ReadonlyFacade::getNextChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* ids,
                                             uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                             const char* rootId, bool clear)
{
    NEED_FIELD();
    return current_->getNextChangedPrmById(value, writerByte, ids, indices, levels, capacity, rootId, clear,
                                           client_);
}

Result ReadonlyFacade::getNextChangedPrm(OVariant* value, uint8_t* writerByte, char* path, uint32_t pathSize,
                                         uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId,
                                         bool clear)
{
    NEED_FIELD();
    return current_->getNextChangedPrm(value, writerByte, path, pathSize, indices, levels, capacity, rootId, clear,
                                       client_);
}

Result ReadonlyFacade::findChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* indices,
                                          uint32_t* levelsOut, uint32_t capacity, const char* rootId,
                                          const uint32_t* ids, const uint32_t* startIndices, uint32_t levels,
                                          bool clear)
{
    NEED_FIELD();
    return current_->findChangedPrmById(value, writerByte, indices, levelsOut, capacity, rootId, ids, startIndices,
                                        levels, clear, client_);
}

Result ReadonlyFacade::getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids,
                                             uint32_t levels, bool wholeLastLevel)
{
    NEED_FIELD();
    return current_->getExportDataSizeFast(size, rootId, ids, levels, wholeLastLevel);
}

Result ReadonlyFacade::getExportDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength,
                                         bool wholeLastLevel)
{
    NEED_FIELD();
    return current_->getExportDataSize(size, rootId, path, pathLength, wholeLastLevel);
}

Result ReadonlyFacade::exportDataFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                                      const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                      bool wholeLastLevel, uint32_t byteOrder, bool clearChangeBits,
                                      bool clearCollectionBits)
{
    NEED_FIELD();
    return current_->exportDataFast(buffer, bufferSize, written, rootId, ids, indices, levels, wholeLastLevel,
                                    byteOrder, clearChangeBits, clearCollectionBits, client_, nullptr, 0);
}

Result ReadonlyFacade::exportData(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                                  const char* path, uint32_t pathLength, const uint32_t* indices,
                                  uint32_t indexCount, bool wholeLastLevel, uint32_t byteOrder,
                                  bool clearChangeBits, bool clearCollectionBits)
{
    NEED_FIELD();
    return current_->exportData(buffer, bufferSize, written, rootId, path, pathLength, indices, indexCount,
                                wholeLastLevel, byteOrder, clearChangeBits, clearCollectionBits, client_, nullptr,
                                0);
}

Result ReadonlyFacade::getDumpSizeFast(uint32_t* size)
{
    NEED_FIELD();
    return current_->getDumpSizeFast(size);
}

Result ReadonlyFacade::exportDumpFast(void* buffer, uint32_t* written, uint32_t bufferSize, uint32_t option,
                                      uint32_t byteOrder)
{
    NEED_FIELD();
    return current_->exportDumpFast(buffer, written, bufferSize, option, byteOrder, client_);
}

// --- local copy ---------------------------------------------------------------

Result ReadonlyFacade::createLocalCopy()
{
    NEED_FIELD();
    if (kept_ != nullptr)
        return 0x80000004;
    MMS::IField* shared = current_;
    MMS::Field* copy = nullptr;
    try {
        copy = new MMS::Field(shared->getEventFlagTrigger(), nullptr);
    } catch (const std::bad_alloc&) {
        return 0x80000000;
    }
    kept_ = shared;
    current_ = copy;
    bool ok = copy->beginDefinition() == 0;
    uint32_t roots = 0;
    ok = ok && shared->getRootNum(&roots) == 0;
    MMS::IMutex* mutex = shared->getMutex();
    for (uint32_t i = 0; ok && i < roots; ++i) {
        char id[24] = {};
        if (shared->getRootId(id, i) != 0) {
            ok = false;
            break;
        }
        if (mutex && (mutex->lock() & 0x80000000u)) {
            ok = false;
            break;
        }
        MMS::RootMemoryInfo info;
        ok = shared->getMemoryInfoById(&info, id, nullptr, nullptr, 0) == 0 && copy->defineRootByCopy(id, &info) == 0;
        if (mutex)
            mutex->unlock();
    }
    ok = ok && copy->endDefinition(true) == 0;
    if (ok)
        ok = (syncLocalCopy(0) & 0x80000000u) == 0;
    if (ok)
        ok = (copy->registerEventFlags(0, client_, 1, false) & 0x80000000u) == 0;
    if (!ok) {
        deleteLocalCopy();
        return 0x80000000;
    }
    return 0;
}

Result ReadonlyFacade::syncLocalCopy(uint32_t flag)
{
    if (swapped_ || current_ == nullptr || kept_ == nullptr)
        return 0x80000004;
    MMS::IField* shared = kept_;
    uint32_t roots = 0;
    if (shared->getRootNum(&roots) != 0)
        return 0;
    Result last = 0;
    for (uint32_t i = 0; i < roots; ++i) {
        char id[24] = {};
        const char* root = nullptr;
        if (i > 0) {
            shared->getRootId(id, i);
            root = id;
        }
        const Result r = shared->copyPrm(root, current_, root, flag, client_, client_, false, 0, 0);
        last = (r & 0x80000000u) ? 0 : r;
    }
    return last;
}

Result ReadonlyFacade::swapLocalCopy(bool onlyBack)
{
    if (current_ == nullptr || kept_ == nullptr)
        return 0x80000004;
    if (onlyBack && !swapped_)
        return 4;
    std::swap(current_, kept_);
    swapped_ = !swapped_;
    return 0;
}

Result ReadonlyFacade::deleteLocalCopy()
{
    if (swapped_ || current_ == nullptr || kept_ == nullptr)
        return 0x80000004;
    delete current_;
    current_ = kept_;
    kept_ = nullptr;
    return 0;
}

// --- write group ----------------------------------------------------------------

Result ReadonlyFacade::importDataById(void*, uint32_t, void*, uint32_t, const char*, const uint32_t*, const uint32_t*,
                                      uint32_t, bool, uint32_t, uint32_t, MMS::ISetChecker*)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::importData(void*, uint32_t, void*, uint32_t, const char*, const char*, uint32_t,
                                  const uint32_t*, uint32_t, bool, uint32_t, uint32_t, MMS::ISetChecker*)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::importDump(void*, uint32_t, void*, uint32_t, bool, uint32_t, uint32_t, MMS::ISetChecker*)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::setPrmById(const OVariant&, const char*, const uint32_t*, const uint32_t*, uint32_t, bool,
                                  uint32_t, uint32_t, MMS::ISetChecker*)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::setPrm(const OVariant&, const char*, const char*, uint32_t, const uint32_t*, uint32_t, bool,
                              uint32_t, uint32_t, MMS::ISetChecker*)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::setPrmArrayById(const OVariantArray&, const char*, const uint32_t*, const uint32_t*, uint32_t,
                                       bool, bool, uint32_t, uint32_t, const uint8_t*, MMS::ISetChecker*)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::setPrmArray(const OVariantArray&, const char*, const char*, uint32_t, const uint32_t*,
                                   uint32_t, bool, bool, uint32_t, uint32_t, const uint8_t*, MMS::ISetChecker*)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::setPrmArrayRangeById(const OVariantArray&, const char*, const uint32_t*, const uint32_t*,
                                            const uint32_t*, uint32_t, bool, bool, uint32_t, uint32_t,
                                            const uint8_t*, MMS::ISetChecker*)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::setPrmArrayRange(const OVariantArray&, const char*, const char*, uint32_t, const uint32_t*,
                                        const uint32_t*, uint32_t, bool, bool, uint32_t, uint32_t, const uint8_t*,
                                        MMS::ISetChecker*)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::setDefaultPrmsById(const char*, const uint32_t*, uint32_t, const uint32_t*, bool, uint32_t,
                                          bool)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::setDefaultPrmsOfPath(const char*, const char*, uint32_t, const uint32_t*, bool, uint32_t,
                                            bool)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadonlyFacade::setDefaultPrms(const char*, uint32_t, bool)
{
    NEED_FIELD();
    return kRefused;
}

Result ReadwriteFacade::importDataById(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                                       const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                       bool notifyWriter, uint32_t option, uint32_t option2,
                                       MMS::ISetChecker* checker)
{
    NEED_FIELD();
    return current_->importDataById(data, size, mask, maskSize, rootId, ids, indices, levels, notifyWriter, option,
                                    client_, option2, checker);
}

Result ReadwriteFacade::importData(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                                   const char* path, uint32_t pathLength, const uint32_t* indices,
                                   uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t option2,
                                   MMS::ISetChecker* checker)
{
    NEED_FIELD();
    return current_->importData(data, size, mask, maskSize, rootId, path, pathLength, indices, indexCount,
                                notifyWriter, option, client_, option2, checker);
}

Result ReadwriteFacade::importDump(void* dump, uint32_t size, void* mask, uint32_t maskSize, bool notifyWriter,
                                   uint32_t option, uint32_t option2, MMS::ISetChecker* checker)
{
    NEED_FIELD();
    return current_->importDump(dump, size, mask, maskSize, notifyWriter, option, client_, option2, checker);
}

Result ReadwriteFacade::setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids,
                                   const uint32_t* indices, uint32_t levels, bool notifyWriter, uint32_t option,
                                   uint32_t option2, MMS::ISetChecker* checker)
{
    NEED_FIELD();
    char root[24];
    if (framework_ && rootNameOf(rootId, root) &&
        servedByLinks(framework_->setPrmWithLinks(unit_, memory_, root, ids, indices, levels, value, option, client_)))
        return 0;
    return current_->setPrmById(value, rootId, ids, indices, levels, notifyWriter, option, client_, option2, checker);
}

Result ReadwriteFacade::setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                               const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option,
                               uint32_t option2, MMS::ISetChecker* checker)
{
    NEED_FIELD();
    uint32_t ids[5];
    uint32_t levels = 0;
    if (framework_ && current_->getNodeIds(ids, &levels, 5, rootId, path, pathLength) == 0)
        return setPrmById(value, rootId, ids, indices, levels, notifyWriter, option, option2, checker);
    return current_->setPrm(value, rootId, path, pathLength, indices, indexCount, notifyWriter, option, client_,
                            option2, checker);
}

bool ReadwriteFacade::rangeIsLinked(const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to,
                                    uint32_t levels)
{
    char root[24];
    return framework_ && rootNameOf(rootId, root) && framework_->getArrayLinkCount(unit_, memory_, root, ids, from, to, levels) != 0;
}

Result ReadwriteFacade::writeElementwise(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                         const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                                         bool notifyWriter, uint32_t option, uint32_t option2,
                                         MMS::ISetChecker* checker)
{
    if (levels == 0 || levels > MMS::kMaxLevels)
        return 0x80000002;
    uint32_t index[MMS::kMaxLevels];
    for (uint32_t l = 0; l < levels; ++l) {
        if (from[l] > to[l])
            return 0x80000002;
        index[l] = from[l];
    }
    Result combined = 0;
    uint32_t n = 0;
    for (;;) {
        OVariant value;
        Result r = values.getAt(&value, sameValue ? 0 : n);
        if (r & 0x80000000u)
            return 0x80000002;
        r = setPrmById(value, rootId, ids, index, levels, notifyWriter, option, option2, checker);
        if (r & 0x80000000u)
            return r;
        combined |= r;
        ++n;
        uint32_t l = levels;
        while (l > 0) {
            --l;
            if (index[l] < to[l]) {
                ++index[l];
                break;
            }
            index[l] = from[l];
            if (l == 0)
                return combined;
        }
    }
}

Result ReadwriteFacade::setPrmArrayRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                             const uint32_t* from, const uint32_t* to, uint32_t levels,
                                             bool sameValue, bool notifyWriter, uint32_t option, uint32_t option2,
                                             const uint8_t* writerBytes, MMS::ISetChecker* checker)
{
    NEED_FIELD();
    if (from && to && rangeIsLinked(rootId, ids, from, to, levels))
        return writeElementwise(values, rootId, ids, from, to, levels, sameValue, notifyWriter, option, option2,
                                checker);
    return current_->setPrmArrayRangeById(values, rootId, ids, from, to, levels, sameValue, notifyWriter, option,
                                          client_, option2, writerBytes, checker);
}

Result ReadwriteFacade::setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                        const uint32_t* indices, uint32_t levels, bool sameValue, bool notifyWriter,
                                        uint32_t option, uint32_t option2, const uint8_t* writerBytes,
                                        MMS::ISetChecker* checker)
{
    NEED_FIELD();
    if (framework_ && ids && indices && levels > 0 && levels <= MMS::kMaxLevels) {
        // Every-element levels become their whole range, so the links can be asked about it.
        uint32_t from[MMS::kMaxLevels];
        uint32_t to[MMS::kMaxLevels];
        bool sized = true;
        for (uint32_t l = 0; l < levels && sized; ++l) {
            if (indices[l] == 0xFFFFFFFFu) {
                uint32_t count = 0;
                sized = current_->getArraySizeById(&count, rootId, ids, l + 1) == 0 && count > 0;
                from[l] = 0;
                to[l] = count - 1;
            } else {
                from[l] = to[l] = indices[l];
            }
        }
        if (sized && rangeIsLinked(rootId, ids, from, to, levels))
            return writeElementwise(values, rootId, ids, from, to, levels, sameValue, notifyWriter, option, option2,
                                    checker);
    }
    return current_->setPrmArrayById(values, rootId, ids, indices, levels, sameValue, notifyWriter, option, client_,
                                     option2, writerBytes, checker);
}

Result ReadwriteFacade::setPrmArray(const OVariantArray& values, const char* rootId, const char* path,
                                    uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                                    bool sameValue, bool notifyWriter, uint32_t option, uint32_t option2,
                                    const uint8_t* writerBytes, MMS::ISetChecker* checker)
{
    NEED_FIELD();
    if (framework_) {
        uint32_t ids[5];
        uint32_t levels = 0;
        const Result r = current_->getNodeIds(ids, &levels, 5, rootId, path, pathLength);
        if (r != 0)
            return r;
        return setPrmArrayById(values, rootId, ids, indices, levels, sameValue, notifyWriter, option, option2,
                               writerBytes, checker);
    }
    return current_->setPrmArray(values, rootId, path, pathLength, indices, indexCount, sameValue, notifyWriter,
                                 option, client_, option2, writerBytes, checker);
}

Result ReadwriteFacade::setPrmArrayRange(const OVariantArray& values, const char* rootId, const char* path,
                                         uint32_t pathLength, const uint32_t* from, const uint32_t* to,
                                         uint32_t levels, bool sameValue, bool notifyWriter, uint32_t option,
                                         uint32_t option2, const uint8_t* writerBytes, MMS::ISetChecker* checker)
{
    NEED_FIELD();
    if (framework_) {
        uint32_t ids[5];
        uint32_t idLevels = 0;
        const Result r = current_->getNodeIds(ids, &idLevels, 5, rootId, path, pathLength);
        if (r != 0)
            return r;
        return setPrmArrayRangeById(values, rootId, ids, from, to, levels, sameValue, notifyWriter, option, option2,
                                    writerBytes, checker);
    }
    return current_->setPrmArrayRange(values, rootId, path, pathLength, from, to, levels, sameValue, notifyWriter,
                                      option, client_, option2, writerBytes, checker);
}

Result ReadwriteFacade::setDefaultPrmsById(const char* rootId, const uint32_t* ids, uint32_t levels,
                                           const uint32_t* indices, bool everyElement, uint32_t option,
                                           bool notifyWriter)
{
    NEED_FIELD();
    return current_->setDefaultPrmsById(rootId, ids, levels, indices, everyElement, option, notifyWriter, client_);
}

Result ReadwriteFacade::setDefaultPrmsOfPath(const char* rootId, const char* path, uint32_t pathLength,
                                             const uint32_t* indices, bool everyElement, uint32_t option,
                                             bool notifyWriter)
{
    NEED_FIELD();
    return current_->setDefaultPrmsOfPath(rootId, path, pathLength, indices, everyElement, option, notifyWriter,
                                          client_);
}

Result ReadwriteFacade::setDefaultPrms(const char* rootId, uint32_t option, bool notifyWriter)
{
    NEED_FIELD();
    return current_->setDefaultPrms(rootId, option, notifyWriter, client_);
}

#undef NEED_FIELD

} // namespace DeviceControl
