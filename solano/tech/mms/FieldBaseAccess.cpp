// MMS::Base: addresses, values, change queries, attributes, link plug-ins,
// export and import, and the field dump.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "FieldImpl.h"
#include "SharedMemWrapper.h"
#include "olib_OVariant.h"

namespace MMS {

uint32_t fieldTranslateOptions(uint32_t o, uint32_t p);

namespace {
constexpr uint8_t kReady = 2;
constexpr uint8_t kDefining = 1;
constexpr uint8_t kDefiningOrReady = 3;
constexpr uint32_t kDumpHeader = 48;
constexpr uint32_t kBlockHeader = 32;

uint8_t writerOf(uint32_t task) { return static_cast<uint8_t>(task); }
uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
uint32_t rd32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void wr32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
} // namespace

// Finds the root of an operation or answers the failure.
#define MMS_ROOT(states)                                                    \
    Root* root = nullptr;                                                   \
    if (Result found_ = find(states, rootId, &root); found_ != kOk)        \
        return found_;
// Converts the path text of an operation into ids (ids.v, ids.n).
#define MMS_PATH(states)                                                    \
    MMS_ROOT(states)                                                        \
    Ids ids;                                                                \
    if (Result path_ = pathIds(root, path, pathLength, &ids); isFailure(path_)) \
        return path_;

// ---- addresses --------------------------------------------------------------

Result Base::getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId, const char* path,
                        uint32_t pathLength)
{
    MMS_ROOT(kReady)
    return root->getNodeIds(path, pathLength, ids, maxLevels, levels);
}

Result Base::getPathText(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                         uint32_t levels, bool absolute)
{
    MMS_ROOT(kReady)
    return root->getPathText(ids, levels, buffer, bufferSize, absolute);
}

Result Base::getNodeIdsByNumber(uint32_t* ids, uint32_t* levels, uint32_t capacity, const char* rootId,
                                uint32_t nodeNumber)
{
    MMS_ROOT(kReady)
    return root->getNodeIdsByNumber(nodeNumber, ids, capacity, levels);
}

Result Base::getNodeNumber(uint32_t* nodeNumber, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getNodeNumber(ids, levels, nodeNumber);
}

Result Base::getAddressByElementNumber(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                       const char* rootId, uint32_t elementNumber)
{
    MMS_ROOT(kReady)
    return root->getAddressByElementNumber(elementNumber, ids, indices, capacity, levels);
}

Result Base::getPathTextByElementNumber(char* buffer, uint32_t bufferSize, const char* rootId,
                                        uint32_t elementNumber)
{
    MMS_ROOT(kReady)
    return root->getPathTextByElementNumber(elementNumber, buffer, bufferSize, false);
}

// ---- import -----------------------------------------------------------------

Result Base::importDataById(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                            const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool notifyWriter,
                            uint32_t option, uint32_t writerTask, uint32_t, ISetChecker* checker)
{
    MMS_ROOT(kReady)
    const ChangeNotice notice{option, writerTask, notifyWriter};
    const Result r = root->importDataById(static_cast<uint8_t*>(data), size, static_cast<const uint8_t*>(mask),
                                          maskSize, ids, indices, levels, writerOf(writerTask), option, notice,
                                          checker);
    if (isFailure(r))
        return r;
    if (!(option & 0x2))
        raise(r, notifyWriter, writerTask, root);
    return kOk;
}

Result Base::importDataCopyById(const void* data, uint32_t size, const void* mask, uint32_t maskSize,
                                const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t,
                                ISetChecker* checker)
{
    MMS_ROOT(kReady)
    const ChangeNotice notice{option, writerTask, notifyWriter};
    const Result r = root->importDataCopyById(static_cast<const uint8_t*>(data), size,
                                              static_cast<const uint8_t*>(mask), maskSize, ids, indices, levels,
                                              writerOf(writerTask), option, notice, checker);
    if (isFailure(r))
        return r;
    if (!(option & 0x2))
        raise(r, notifyWriter, writerTask, root);
    return kOk;
}

Result Base::importData(void* data, uint32_t size, void* mask, uint32_t maskSize, const char* rootId,
                        const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                        bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2,
                        ISetChecker* checker)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrNotFound;
    return importDataById(data, size, mask, maskSize, rootId, ids.v, indices, ids.n, notifyWriter, option,
                          writerTask, option2, checker);
}

Result Base::importDataCopy(const void* data, uint32_t size, const void* mask, uint32_t maskSize,
                            const char* rootId, const char* path, uint32_t pathLength, const uint32_t* indices,
                            uint32_t indexCount, bool notifyWriter, uint32_t option, uint32_t writerTask,
                            uint32_t option2, ISetChecker* checker)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrNotFound;
    return importDataCopyById(data, size, mask, maskSize, rootId, ids.v, indices, ids.n, notifyWriter, option,
                              writerTask, option2, checker);
}

namespace {

// The root blocks of a dump, read with the dump's own byte order.
struct DumpReader {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    bool swap = false;
    uint32_t count = 0;
    uint64_t at = 0;

    // A dump with a valid header, or (when plainAllowed) a plain run of blocks.
    Result open(const uint8_t* d, uint32_t n, bool plainAllowed)
    {
        data = d;
        size = n;
        if (n >= 8 && std::memcmp(d, "MDF", 3) == 0) {
            const bool big = std::memcmp(d + 4, "BIG", 3) == 0;
            if (!big && std::memcmp(d + 4, "LIT", 3) != 0)
                return kErrArgument;
            swap = big;
            const uint32_t headerLength = d[3];
            // The count lies in bytes 44-47 of the header.
            if (headerLength > n || headerLength < kDumpHeader)
                return kErrArgument;
            count = swap ? swap32(rd32(d + 44)) : rd32(d + 44);
            at = headerLength;
            return kOk;
        }
        if (!plainAllowed)
            return kErrArgument;
        count = UINT32_MAX;
        at = 0;
        return kOk;
    }

    // The next block: its id (24 bytes) and export data. kErrEnd when the
    // remaining bytes cannot hold the block.
    Result next(const char** id, uint8_t** block, uint32_t* blockSize)
    {
        if (at + 4 > size)
            return kErrArgument;
        const uint8_t* h = data + at;
        if (std::memcmp(h, "MDR", 3) != 0)
            return kErrArgument;
        const uint32_t headerLength = h[3];
        if (headerLength < kBlockHeader || at + headerLength > size)
            return kErrArgument;
        const uint32_t n = swap ? swap32(rd32(h + 28)) : rd32(h + 28);
        if (at + headerLength + uint64_t(n) > size)
            return kErrEnd;
        *id = reinterpret_cast<const char*>(h + 4);
        *block = const_cast<uint8_t*>(h + headerLength);
        *blockSize = n;
        at += headerLength + uint64_t(n);
        return kOk;
    }
};

bool findMaskBlock(const uint8_t* mask, uint32_t maskSize, const char* id, uint8_t** block, uint32_t* blockSize)
{
    DumpReader reader;
    if (reader.open(mask, maskSize, true) != kOk)
        return false;
    for (uint32_t i = 0; i < reader.count && reader.at < maskSize; ++i) {
        const char* blockId = nullptr;
        if (reader.next(&blockId, block, blockSize) != kOk)
            return false;
        if (std::strncmp(blockId, id, kNameSize) == 0)
            return true;
    }
    return false;
}

} // namespace

Result Base::importBlocks(uint8_t* dump, uint32_t size, const uint8_t* mask, uint32_t maskSize, bool notifyWriter,
                          uint32_t option, uint32_t writerTask, uint32_t, ISetChecker* checker)
{
    dumpSkipped_ = 0;
    DumpReader reader;
    if (Result r = reader.open(dump, size, false); r != kOk)
        return r;
    for (uint32_t i = 0; i < reader.count; ++i) {
        const char* id = nullptr;
        uint8_t* block = nullptr;
        uint32_t blockSize = 0;
        const Result r = reader.next(&id, &block, &blockSize);
        if (r == kErrEnd) {
            // A cut-off tail: the blocks still missing were not carried over.
            dumpSkipped_ += reader.count - i;
            break;
        }
        if (r != kOk)
            return r;
        char rootId[kNameSize + 1] = {};
        std::memcpy(rootId, id, kNameSize);
        Root* root = list_->find(rootId);
        if (!root) {
            ++dumpSkipped_;
            continue;
        }
        uint8_t* maskBlock = nullptr;
        uint32_t maskBlockSize = 0;
        if (mask && !findMaskBlock(mask, maskSize, rootId, &maskBlock, &maskBlockSize))
            maskBlock = nullptr;
        const ChangeNotice notice{option, writerTask, notifyWriter};
        const Result imported = root->importDataById(block, blockSize, maskBlock, maskBlock ? maskBlockSize : 0,
                                                     nullptr, nullptr, 0, writerOf(writerTask), option, notice,
                                                     checker);
        if (isFailure(imported)) {
            ++dumpSkipped_;
            continue;
        }
        raise(imported, notifyWriter, writerTask, root);
    }
    return dumpSkipped_ ? kFlagDumpIncomplete : kOk;
}

Result Base::importDump(void* dump, uint32_t size, void* mask, uint32_t maskSize, bool notifyWriter,
                        uint32_t option, uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!dump || size == 0 || (mask != nullptr) != (maskSize != 0))
        return kErrArgument;
    return importBlocks(static_cast<uint8_t*>(dump), size, static_cast<const uint8_t*>(mask), maskSize,
                        notifyWriter, option, writerTask, option2, checker);
}

Result Base::importDumpCopy(const void* dump, uint32_t size, const void* mask, uint32_t maskSize,
                            bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2,
                            ISetChecker* checker)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!dump || size == 0 || (mask != nullptr) != (maskSize != 0))
        return kErrArgument;
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size]);
    if (!copy)
        return kErrNoMemory;
    std::memcpy(copy.get(), dump, size);
    return importBlocks(copy.get(), size, static_cast<const uint8_t*>(mask), maskSize, notifyWriter, option,
                        writerTask, option2, checker);
}

// ---- writes -----------------------------------------------------------------

Result Base::setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                        uint32_t levels, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2,
                        ISetChecker* checker)
{
    MMS_ROOT(kReady)
    const ChangeNotice notice{option, writerTask, notifyWriter};
    const Result r = root->setPrmById(value, ids, indices, levels, writerOf(writerTask),
                                      fieldTranslateOptions(option, option2), checker, notice);
    raise(r, notifyWriter, writerTask, root);
    return r;
}

Result Base::setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option,
                    uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    MMS_ROOT(kReady)
    const ChangeNotice notice{option, writerTask, notifyWriter};
    const Result r = root->setPrm(value, path, pathLength, indices, indexCount, writerOf(writerTask),
                                  fieldTranslateOptions(option, option2), checker, notice);
    raise(r, notifyWriter, writerTask, root);
    return r;
}

Result Base::fullRange(Root* root, const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t* from,
                       uint32_t* to)
{
    if (levels > kMaxLevels || (levels && !indices))
        return kErrArgument;
    uint32_t highest[kMaxLevels] = {};
    if (Result r = root->getNodeInfoById(ids, levels, nullptr, nullptr, nullptr, nullptr, highest); isFailure(r))
        return r;
    for (uint32_t k = 0; k < levels; ++k) {
        const bool every = indices[k] == 0xFFFFFFFFu;
        from[k] = every ? 0 : indices[k];
        to[k] = every ? highest[k] : indices[k];
    }
    return kOk;
}

Result Base::setPrmArrayRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                  const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                                  bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2,
                                  const uint8_t* writerBytes, ISetChecker* checker)
{
    MMS_ROOT(kReady)
    const ChangeNotice notice{option, writerTask, notifyWriter};
    const Result r = root->setPrmArrayById(const_cast<OVariantArray*>(&values), ids, from, to, levels, sameValue,
                                           writerOf(writerTask), writerBytes, fieldTranslateOptions(option, option2),
                                           checker, notice, false);
    raise(r, notifyWriter, writerTask, root);
    return r;
}

Result Base::setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                             const uint32_t* indices, uint32_t levels, bool sameValue, bool notifyWriter,
                             uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes,
                             ISetChecker* checker)
{
    MMS_ROOT(kReady)
    uint32_t from[kMaxLevels], to[kMaxLevels];
    if (Result r = fullRange(root, ids, indices, levels, from, to); isFailure(r))
        return r;
    return setPrmArrayRangeById(values, rootId, ids, from, to, levels, sameValue, notifyWriter, option, writerTask,
                                option2, writerBytes, checker);
}

Result Base::setPrmArray(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength,
                         const uint32_t* indices, uint32_t indexCount, bool sameValue, bool notifyWriter,
                         uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes,
                         ISetChecker* checker)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrNotFound;
    return setPrmArrayById(values, rootId, ids.v, indices, ids.n, sameValue, notifyWriter, option, writerTask,
                           option2, writerBytes, checker);
}

Result Base::setPrmArrayRange(const OVariantArray& values, const char* rootId, const char* path,
                              uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels,
                              bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask,
                              uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker)
{
    MMS_PATH(kReady)
    if (levels < ids.n)
        return kErrNotFound;
    return setPrmArrayRangeById(values, rootId, ids.v, from, to, ids.n, sameValue, notifyWriter, option,
                                writerTask, option2, writerBytes, checker);
}

Result Base::setDefaultPrmsById(const char* rootId, const uint32_t* ids, uint32_t levels, const uint32_t*, bool,
                                uint32_t option, bool notifyWriter, uint32_t writerTask)
{
    MMS_ROOT(kReady)
    const ChangeNotice notice{option, writerTask, notifyWriter};
    Result r = root->setDefaultPrmsById(ids, levels, true, writerOf(writerTask), notice);
    if (r == kErrAbsent)
        r = kOk;  // parameters without a default keep their values
    raise(r, notifyWriter, writerTask, root);
    return r;
}

Result Base::setDefaultPrmsOfPath(const char* rootId, const char* path, uint32_t pathLength,
                                  const uint32_t* indices, bool everyElement, uint32_t option, bool notifyWriter,
                                  uint32_t writerTask)
{
    MMS_PATH(kReady)
    return setDefaultPrmsById(rootId, ids.v, ids.n, indices, everyElement, option, notifyWriter, writerTask);
}

Result Base::setDefaultPrms(const char* rootId, uint32_t option, bool notifyWriter, uint32_t writerTask)
{
    return setDefaultPrmsById(rootId, nullptr, 0, nullptr, true, option, notifyWriter, writerTask);
}

Result Base::checkPrmValueById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t*,
                               uint32_t levels, uint32_t rangeFlags)
{
    MMS_ROOT(kReady)
    return root->checkPrmValueById(value, ids, levels, rangeFlags);
}

Result Base::checkPrmValue(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                           const uint32_t*, uint32_t, uint32_t rangeFlags)
{
    MMS_PATH(kReady)
    return root->checkPrmValueById(value, ids.v, ids.n, rangeFlags);
}

// ---- change queries ---------------------------------------------------------

Result Base::isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                           uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->isChangedById(changed, ids, indices, levels, clear, taskId);
}

Result Base::clearChangesAt(const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                            uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->clearElementChanges(ids, indices, levels, taskId);
}

Result Base::isChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength,
                       const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrNotFound;
    return root->isChangedById(changed, ids.v, indices, ids.n, clear, taskId);
}

Result Base::isCollectionChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->isCollectionChangedById(changed, ids, indices, levels, clear, taskId);
}

Result Base::isCollectionChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength,
                                 const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrNotFound;
    return root->isCollectionChangedById(changed, ids.v, indices, ids.n, clear, taskId);
}

Result Base::hasPendingChanges(uint8_t* pending, const char* rootId, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->hasPendingChanges(pending, taskId);
}

Result Base::getNextChangedAddressById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                       const char* rootId, bool clear, uint32_t taskId)
{
    return getNextChangedPrmById(nullptr, nullptr, ids, indices, levels, capacity, rootId, clear, taskId);
}

Result Base::getNextChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* ids, uint32_t* indices,
                                   uint32_t* levels, uint32_t capacity, const char* rootId, bool clear,
                                   uint32_t taskId)
{
    MMS_ROOT(kReady)
    if (!levels)
        return kErrArgument;
    return root->getNextChangedPrmById(ids, indices, levels, *levels == 0, capacity, clear, taskId, value,
                                       writerByte);
}

Result Base::getNextChangedAddress(char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels,
                                   uint32_t capacity, const char* rootId, bool clear, uint32_t taskId)
{
    return getNextChangedPrm(nullptr, nullptr, path, pathSize, indices, levels, capacity, rootId, clear, taskId);
}

Result Base::getNextChangedPrm(OVariant* value, uint8_t* writerByte, char* path, uint32_t pathSize,
                               uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear,
                               uint32_t taskId)
{
    MMS_ROOT(kReady)
    if (!path || !levels)
        return kErrArgument;
    // The path in the buffer (with the indices) is where the search resumes.
    Ids ids;
    if (*levels) {
        if (Result r = pathIds(root, path, pathSize, &ids); isFailure(r))
            return r;
    }
    Result r = root->getNextChangedPrmById(ids.v, indices, levels, *levels == 0, capacity, clear, taskId, value,
                                           writerByte);
    if (isFailure(r))
        return r;
    if (Result t = root->getPathText(ids.v, *levels, path, pathSize, false); isFailure(t))
        return t;
    return r;
}

Result Base::findChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut,
                                uint32_t capacity, const char* rootId, const uint32_t* ids,
                                const uint32_t* startIndices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    if (!indices || capacity < levels || levels > kMaxLevels || (levels && !ids))
        return kErrArgument;
    uint32_t nodeIds[kMaxLevels] = {};
    for (uint32_t k = 0; k < levels; ++k) {
        nodeIds[k] = ids[k];
        indices[k] = startIndices ? startIndices[k] : 0;
    }
    const Result r = root->findChangedPrmById(nodeIds, indices, levels, clear, taskId, value, writerByte);
    if (!isFailure(r) && levelsOut)
        *levelsOut = levels;
    return r;
}

Result Base::findChangedAddressById(uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId,
                                    const uint32_t* ids, const uint32_t* startIndices, uint32_t levels, bool clear,
                                    uint32_t taskId)
{
    return findChangedPrmById(nullptr, nullptr, indices, levelsOut, capacity, rootId, ids, startIndices, levels,
                              clear, taskId);
}

Result Base::findChangedPrm(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut,
                            uint32_t capacity, const char* rootId, const char* path, uint32_t pathLength,
                            const uint32_t* startIndices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_PATH(kReady)
    if (startIndices && indexCount < ids.n)
        return kErrNotFound;
    return findChangedPrmById(value, writerByte, indices, levelsOut, capacity, rootId, ids.v, startIndices, ids.n,
                              clear, taskId);
}

Result Base::findChangedAddress(uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId,
                                const char* path, uint32_t pathLength, const uint32_t* startIndices,
                                uint32_t indexCount, bool clear, uint32_t taskId)
{
    return findChangedPrm(nullptr, nullptr, indices, levelsOut, capacity, rootId, path, pathLength, startIndices,
                          indexCount, clear, taskId);
}

Result Base::getNextChangedCollectionById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                          const char* rootId, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    if (!levels)
        return kErrArgument;
    return root->getNextChangedCollectionById(ids, indices, levels, *levels == 0, capacity, clear, taskId);
}

Result Base::getNextChangedCollection(char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels,
                                      uint32_t capacity, const char* rootId, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    if (!path || !levels)
        return kErrArgument;
    Ids ids;
    if (*levels) {
        if (Result r = pathIds(root, path, pathSize, &ids); isFailure(r))
            return r;
    }
    const Result r =
        root->getNextChangedCollectionById(ids.v, indices, levels, *levels == 0, capacity, clear, taskId);
    if (isFailure(r))
        return r;
    if (Result t = root->getPathText(ids.v, *levels, path, pathSize, false); isFailure(t))
        return t;
    return r;
}

// ---- link plug-ins ----------------------------------------------------------

Result Base::attachLinkPluginById(ILinkPlugin* plugin, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kDefining)
    return root->attachLinkPluginById(plugin, ids, levels);
}

Result Base::attachLinkPlugin(ILinkPlugin* plugin, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kDefining)
    return root->attachLinkPluginById(plugin, ids.v, ids.n);
}

Result Base::detachLinkPluginById(const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kDefining)
    return root->detachLinkPluginById(ids, levels);
}

Result Base::detachLinkPlugin(const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kDefining)
    return root->detachLinkPluginById(ids.v, ids.n);
}

Result Base::getLinkPluginById(ILinkPlugin** plugin, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kDefiningOrReady)
    return root->getLinkPluginById(plugin, ids, levels);
}

Result Base::getLinkPlugin(ILinkPlugin** plugin, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kDefiningOrReady)
    return root->getLinkPluginById(plugin, ids.v, ids.n);
}

Result Base::hasLinkPluginById(uint8_t* has, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (Result r = need(kDefiningOrReady); r != kOk)
        return r;
    if (!has)
        return kErrArgument;
    ILinkPlugin* plugin = nullptr;
    const Result r = getLinkPluginById(&plugin, rootId, ids, levels);
    if (isFailure(r))
        return r;
    *has = plugin ? 1 : 0;
    return kOk;
}

Result Base::hasLinkPlugin(uint8_t* has, const char* rootId, const char* path, uint32_t pathLength)
{
    if (Result r = need(kDefiningOrReady); r != kOk)
        return r;
    if (!has)
        return kErrArgument;
    ILinkPlugin* plugin = nullptr;
    const Result r = getLinkPlugin(&plugin, rootId, path, pathLength);
    if (isFailure(r))
        return r;
    *has = plugin ? 1 : 0;
    return kOk;
}

// ---- root information -------------------------------------------------------

Result Base::countTagRecords(uint32_t* collections, uint32_t* parameters, const char* rootId)
{
    MMS_ROOT(kReady)
    uint32_t c = 0, p = 0;
    const Result r = root->countTagRecords(&c, &p);
    if (isFailure(r))
        return r;
    if (collections)
        *collections = c;
    if (parameters)
        *parameters = p;
    return r;
}

Result Base::getCollectionTagCount(uint32_t* collections, const char* rootId)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!collections)
        return kErrArgument;
    return countTagRecords(collections, nullptr, rootId);
}

Result Base::getParameterTagCount(uint32_t* parameters, const char* rootId)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!parameters)
        return kErrArgument;
    return countTagRecords(nullptr, parameters, rootId);
}

Result Base::getFunctionName(char* name24, const char* rootId)
{
    MMS_ROOT(kReady)
    return root->getFunctionName(name24);
}

Result Base::getVersion(char* version12, const char* rootId)
{
    MMS_ROOT(kReady)
    return root->getVersion(version12);
}

Result Base::getDepth(uint32_t* depth, const char* rootId)
{
    MMS_ROOT(kReady)
    return root->getDepth(depth);
}

Result Base::getLayoutDigest(char* digest36, const char* rootId)
{
    MMS_ROOT(kReady)
    return root->getLayoutDigest(digest36);
}

Result Base::isSameLayout(const char* rootId, const void* data, uint32_t size)
{
    MMS_ROOT(kReady)
    return root->isSameLayout(static_cast<const uint8_t*>(data), size);
}

Result Base::getElementCount(uint32_t* count, const char* rootId)
{
    MMS_ROOT(kReady)
    return root->getElementCount(count);
}

Result Base::getMaxPathTextLength(uint32_t* size, const char* rootId, bool withRoot)
{
    MMS_ROOT(kReady)
    return root->getMaxPathTextLength(withRoot, size);
}

Result Base::getPathTextLength(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels,
                               bool withRoot)
{
    MMS_ROOT(kReady)
    return root->getPathTextLength(ids, levels, withRoot, size);
}

// ---- export -----------------------------------------------------------------

Result Base::getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels,
                                   bool wholeLastLevel)
{
    MMS_ROOT(kReady)
    return root->getExportDataSizeFast(size, ids, levels, wholeLastLevel);
}

Result Base::getExportDataSizeOfElementsFast(uint32_t* size, const char* rootId, const uint32_t* ids,
                                             const uint32_t* from, const uint32_t* to, uint32_t levels,
                                             bool includePath)
{
    MMS_ROOT(kReady)
    return root->getExportDataSizeOfElementsFast(size, ids, from, to, levels, includePath);
}

Result Base::getExportDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength,
                               bool wholeLastLevel)
{
    MMS_PATH(kReady)
    return root->getExportDataSizeFast(size, ids.v, ids.n, wholeLastLevel);
}

Result Base::getExportDataSizeOfElements(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength,
                                         const uint32_t* from, const uint32_t* to, uint32_t levels, bool includePath)
{
    MMS_PATH(kReady)
    if (levels < ids.n)
        return kErrNotFound;
    return root->getExportDataSizeOfElementsFast(size, ids.v, from, to, ids.n, includePath);
}

Result Base::exportDataFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                            const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool wholeLastLevel,
                            uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t taskId,
                            uint8_t* writerBytes, uint32_t writerCapacity)
{
    MMS_ROOT(kReady)
    if (!writerBytes) {
        return root->exportDataFast(static_cast<uint8_t*>(buffer), bufferSize, written, ids, indices, levels,
                                    wholeLastLevel, byteOrder, clearChangeBits, clearCollectionBits, taskId);
    }
    // With writer bytes asked for: the same export as an index range.
    if (levels > kMaxLevels || (levels && !indices))
        return kErrArgument;
    uint32_t from[kMaxLevels] = {}, to[kMaxLevels] = {};
    for (uint32_t k = 0; k < levels; ++k) {
        from[k] = indices[k];
        to[k] = (wholeLastLevel && k + 1 == levels) ? 0xFFFFFFFFu : indices[k];
    }
    return root->exportElementsFast(static_cast<uint8_t*>(buffer), bufferSize, written, ids, from, to, levels, false,
                                    clearChangeBits, clearCollectionBits, byteOrder, taskId, writerBytes,
                                    writerCapacity);
}

Result Base::exportElementsFast(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                                const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels,
                                bool includePath, uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits,
                                uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity)
{
    MMS_ROOT(kReady)
    return root->exportElementsFast(static_cast<uint8_t*>(buffer), bufferSize, written, ids, from, to, levels,
                                    includePath, clearChangeBits, clearCollectionBits, byteOrder, taskId,
                                    writerBytes, writerCapacity);
}

Result Base::exportData(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId, const char* path,
                        uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool wholeLastLevel,
                        uint32_t byteOrder, bool clearChangeBits, bool clearCollectionBits, uint32_t taskId,
                        uint8_t* writerBytes, uint32_t writerCapacity)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrNotFound;
    return exportDataFast(buffer, bufferSize, written, rootId, ids.v, indices, ids.n, wholeLastLevel, byteOrder,
                          clearChangeBits, clearCollectionBits, taskId, writerBytes, writerCapacity);
}

Result Base::exportElements(void* buffer, uint32_t bufferSize, uint32_t* written, const char* rootId,
                            const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to,
                            uint32_t levels, bool includePath, uint32_t byteOrder, bool clearChangeBits,
                            bool clearCollectionBits, uint32_t taskId, uint8_t* writerBytes, uint32_t writerCapacity)
{
    MMS_PATH(kReady)
    if (levels < ids.n)
        return kErrNotFound;
    return root->exportElementsFast(static_cast<uint8_t*>(buffer), bufferSize, written, ids.v, from, to, ids.n,
                                    includePath, clearChangeBits, clearCollectionBits, byteOrder, taskId,
                                    writerBytes, writerCapacity);
}

Result Base::getDumpSizeFast(uint32_t* size)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!size)
        return kErrArgument;
    uint64_t total = 0;
    for (uint32_t i = 0; i < list_->getCount(); ++i) {
        uint32_t n = 0;
        if (!isFailure(list_->getRoot(i)->getExportDataSizeFast(&n, nullptr, 0, false)))
            total += uint64_t(n) + kBlockHeader;
    }
    if (total)
        total += kDumpHeader;
    if (total > 0xFFFFFFFFu)
        return kErrNoMemory;
    *size = static_cast<uint32_t>(total);
    return kOk;
}

Result Base::exportDumpFast(void* buffer, uint32_t* written, uint32_t bufferSize, uint32_t option,
                            uint32_t byteOrder, uint32_t option2)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!buffer || !written || bufferSize < kDumpHeader || byteOrder > kOrderBig)
        return kErrArgument;
    auto* out = static_cast<uint8_t*>(buffer);
    const bool swap = byteOrder == kOrderBig;  // this host is little-endian
    uint64_t at = kDumpHeader;
    uint32_t blocks = 0;
    for (uint32_t i = 0; i < list_->getCount() && bufferSize - at >= kBlockHeader; ++i) {
        Root* root = list_->getRoot(i);
        uint8_t* h = out + at;
        std::memset(h, 0, kBlockHeader);
        std::memcpy(h, "MDR", 3);
        h[3] = kBlockHeader;
        list_->getRootId(reinterpret_cast<char*>(h + 4), i);
        uint32_t n = 0;
        const Result r = root->exportDataFast(h + kBlockHeader, static_cast<uint32_t>(bufferSize - at - kBlockHeader),
                                              &n, nullptr, nullptr, 0, false, byteOrder, (option & 1) != 0,
                                              (option & 2) != 0, option2);
        if (isFailure(r))
            return r;
        wr32(h + 28, swap ? swap32(n) : n);
        at += kBlockHeader + uint64_t(n);
        ++blocks;
    }
    std::memset(out, 0, kDumpHeader);
    std::memcpy(out, "MDF", 3);
    out[3] = kDumpHeader;
    std::memcpy(out + 4, swap ? "BIG" : "LIT", 4);
    wr32(out + 44, swap ? swap32(blocks) : blocks);
    *written = static_cast<uint32_t>(at);
    return kOk;
}

// ---- reads ------------------------------------------------------------------

Result Base::getPrmById(OVariant* value, uint8_t* writerByte, const char* rootId, const uint32_t* ids,
                        const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->getPrmById(value, writerByte, ids, indices, levels, clear, taskId);
}

Result Base::getPrm(OVariant* value, uint8_t* writerByte, const char* rootId, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->getPrm(value, writerByte, path, pathLength, indices, indexCount, clear, taskId);
}

Result Base::getPrmArrayExById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes,
                               uint32_t expectedCount, const char* rootId, const uint32_t* ids, const uint32_t* from,
                               const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->getPrmArrayExById(values, changeBits, writerBytes, expectedCount, ids, from, to, levels, clear,
                                   taskId);
}

Result Base::getPrmArrayById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId,
                             const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels,
                             bool clear, uint32_t taskId)
{
    return getPrmArrayExById(values, changeBits, writerBytes, 0, rootId, ids, from, to, levels, clear, taskId);
}

Result Base::getPrmArrayEx(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, uint32_t expectedCount,
                           const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from,
                           const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_PATH(kReady)
    if (levels < ids.n)
        return kErrNotFound;
    return root->getPrmArrayExById(values, changeBits, writerBytes, expectedCount, ids.v, from, to, ids.n, clear,
                                   taskId);
}

Result Base::getPrmArray(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId,
                         const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to,
                         uint32_t levels, bool clear, uint32_t taskId)
{
    return getPrmArrayEx(values, changeBits, writerBytes, 0, rootId, path, pathLength, from, to, levels, clear,
                         taskId);
}

// ---- shape ------------------------------------------------------------------

Result Base::getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getChildCountById(ids, levels, count);
}

Result Base::getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return root->getChildCountById(ids.v, ids.n, count);
}

Result Base::getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getNodeName(ids, levels, name24);
}

Result Base::getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength, uint32_t child)
{
    MMS_PATH(kReady)
    return root->getChildNameById(ids.v, ids.n, child, name24);
}

Result Base::getNodeInfoById(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize,
                             uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, uint32_t levels,
                             const uint32_t* ids)
{
    MMS_ROOT(kReady)
    const Result r = root->getNodeInfoById(ids, levels, isParameter, typeCode, elementSize, arraySize, highestIndices);
    if (levelsOut)
        *levelsOut = levels;
    return r;
}

Result Base::getNodeInfo(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize,
                         uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, const char* path,
                         uint32_t pathLength)
{
    MMS_PATH(kReady)
    return getNodeInfoById(isParameter, typeCode, elementSize, arraySize, highestIndices, levelsOut, rootId, ids.n,
                           ids.v);
}

Result Base::getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!count)
        return kErrArgument;
    return getNodeInfoById(nullptr, nullptr, nullptr, count, nullptr, nullptr, rootId, levels, ids);
}

Result Base::getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return getArraySizeById(count, rootId, ids.v, ids.n);
}

Result Base::isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!isParameter)
        return kErrArgument;
    return getNodeInfoById(isParameter, nullptr, nullptr, nullptr, nullptr, nullptr, rootId, levels, ids);
}

Result Base::isParameter(uint8_t* isParameter, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return isParameterById(isParameter, rootId, ids.v, ids.n);
}

Result Base::getElementDataSizeById(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!size)
        return kErrArgument;
    return getNodeInfoById(nullptr, nullptr, size, nullptr, nullptr, nullptr, rootId, levels, ids);
}

Result Base::getElementDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return getElementDataSizeById(size, rootId, ids.v, ids.n);
}

Result Base::getElementNumberStrideById(uint32_t* stride, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getElementNumberStrideById(ids, levels, stride);
}

Result Base::getElementNumberStride(uint32_t* stride, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return root->getElementNumberStrideById(ids.v, ids.n, stride);
}

Result Base::getChangeBitStrideById(uint32_t* stride, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getChangeBitStrideById(ids, levels, stride);
}

Result Base::getChangeBitStride(uint32_t* stride, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return root->getChangeBitStrideById(ids.v, ids.n, stride);
}

// ---- attributes -------------------------------------------------------------

#define MMS_ATTRIBUTE(Name, OutType)                                                                        \
    Result Base::Name##ById(OutType out, const char* rootId, const uint32_t* ids, uint32_t levels)          \
    {                                                                                                       \
        MMS_ROOT(kReady)                                                                                    \
        return root->Name##ById(out, ids, levels);                                                          \
    }                                                                                                       \
    Result Base::Name(OutType out, const char* rootId, const char* path, uint32_t pathLength)               \
    {                                                                                                       \
        MMS_PATH(kReady)                                                                                    \
        return root->Name##ById(out, ids.v, ids.n);                                                         \
    }

MMS_ATTRIBUTE(getPrmInfo, PrmInfo*)
MMS_ATTRIBUTE(getPrmType, uint32_t*)
MMS_ATTRIBUTE(getPrmMin, OVariant*)
MMS_ATTRIBUTE(getPrmMax, OVariant*)
MMS_ATTRIBUTE(getPrmStep, OVariant*)
MMS_ATTRIBUTE(getPrmNominal, OVariant*)
MMS_ATTRIBUTE(getPrmUnitLength, uint32_t*)
MMS_ATTRIBUTE(getPrmScaling, uint32_t*)
MMS_ATTRIBUTE(getPrmKind, uint32_t*)
MMS_ATTRIBUTE(getPrmNameFormatLength, uint32_t*)
#undef MMS_ATTRIBUTE

Result Base::getPrmUnitById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                            uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getPrmUnitById(buffer, bufferSize, ids, levels);
}

Result Base::getPrmUnit(char* buffer, uint32_t bufferSize, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return root->getPrmUnitById(buffer, bufferSize, ids.v, ids.n);
}

Result Base::getPrmNameFormatById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                                  uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getPrmNameFormatById(buffer, bufferSize, ids, levels);
}

Result Base::getPrmNameFormat(char* buffer, uint32_t bufferSize, const char* rootId, const char* path,
                              uint32_t pathLength)
{
    MMS_PATH(kReady)
    return root->getPrmNameFormatById(buffer, bufferSize, ids.v, ids.n);
}

Result Base::getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                               uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getPrmDefaultById(value, ids, indices, levels);
}

Result Base::getPrmDefault(OVariant* value, const char* rootId, const char* path, uint32_t pathLength,
                           const uint32_t* indices, uint32_t indexCount)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrArgument;
    return root->getPrmDefaultById(value, ids.v, indices, ids.n);
}

Result Base::getMemoryInfoById(RootMemoryInfo* info, const char* rootId, const uint32_t* ids,
                               const uint32_t* indices, uint32_t levels)
{
    MMS_ROOT(kReady)
    if (!info || (levels && !ids))
        return kErrArgument;
    // Every element of a collection has the same layout, so the record is the
    // same for each; given indices must still name an element that exists.
    if (indices && levels) {
        uint32_t highest[kMaxLevels + 1] = {};
        if (levels > kMaxLevels)
            return kErrArgument;
        if (Result r = root->getNodeInfoById(ids, levels, nullptr, nullptr, nullptr, nullptr, highest); isFailure(r))
            return r;
        for (uint32_t k = 0; k < levels; ++k)
            if (indices[k] > highest[k])
                return kErrArgument;
    }
    return root->getMemoryInfoById(info, ids, levels);
}

Result Base::getMemoryInfoByPath(RootMemoryInfo* info, const char* rootId, const char* path, uint32_t pathLength,
                                 const uint32_t* indices, uint32_t indexCount)
{
    MMS_PATH(kReady)
    if (indices && indexCount < ids.n)
        return kErrNotFound;
    return getMemoryInfoById(info, rootId, ids.v, indices, ids.n);
}

Result Base::setChannelLinker(const char* rootId, IChannelLinker* linker)
{
    MMS_ROOT(kReady)
    return root->setChannelLinker(linker);
}

#undef MMS_PATH
#undef MMS_ROOT

} // namespace MMS
