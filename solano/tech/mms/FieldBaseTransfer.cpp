// MMS::Base: export and import of a root's data, and the field dump.
#include <cstring>
#include <memory>
#include <new>

#include "SharedMemWrapper.h"

#include "FieldBaseOps.h"

namespace MMS {

using namespace detail;

namespace {
constexpr uint32_t kDumpHeader = 48;
constexpr uint32_t kBlockHeader = 32;

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
uint32_t rd32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void wr32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
} // namespace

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

#undef MMS_PATH
#undef MMS_ROOT

} // namespace MMS
