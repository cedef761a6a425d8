#include "FieldMemoryFacade.h"

#include "comctrl_Result.h"
#include <cstring>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "comctrl_Factor.h"
#include "olib_OVariant.h"

namespace ComControl {

namespace {

constexpr uint32_t kBigEndian = 2;

uint32_t length(const char* text)
{
    return text ? uint32_t(std::strlen(text)) : 0;
}

// Indices by path: the levels the caller leaves out are element 0.
struct PaddedIndices {
    PaddedIndices(const uint32_t* indices, uint32_t count)
    {
        for (uint32_t i = 0; indices && i < count && i < kCount; ++i)
            values[i] = indices[i];
    }
    static constexpr uint32_t kCount = 8;
    uint32_t values[kCount] = {};
};


} // namespace

FieldMemoryFacade::FieldMemoryFacade(MMS::IField* field, uint32_t client) : field_(field), client_(client)
{
    ensureRegistered();
}

FieldMemoryFacade::~FieldMemoryFacade()
{
    if (field_ && registered_)
        field_->unregisterEventFlags(client_);
}

uint32_t FieldMemoryFacade::ensureRegistered()
{
    if (field_ == nullptr)
        return 0x80000004;
    if (registered_)
        return 0;
    const uint32_t r = field_->registerEventFlags(0, client_, 1, false);
    if (!failed(r) || r == MMS::kErrExists)
        registered_ = true;
    return registered_ ? 0 : r;
}

void FieldMemoryFacade::setDumpRoot(const char* rootId, bool dumps)
{
    if (rootId == nullptr)
        return;
    if (dumps)
        dumpRoots_.insert(rootId);
    else
        dumpRoots_.erase(rootId);
}

void FieldMemoryFacade::forgetOwnChange(const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                        uint32_t levels)
{
    uint8_t flag = 0;
    field_->checkChangedFlags(&flag, rootId, ids, indices, levels, 1, client_);
}

uint32_t FieldMemoryFacade::getRootListRevision(uint32_t* revision)
{
    if (field_ == nullptr)
        return 0x80000004;
    if (revision == nullptr)
        return 0x80000002;
    uint32_t count = 0;
    uint32_t r = field_->getRootNum(&count);
    if (failed(r))
        return 0x80000004;
    // Roots have no revision of their own: their ids stand for it.
    uint32_t h = 2166136261u ^ count;
    for (uint32_t i = 0; i < count; ++i) {
        char id[24] = {};
        field_->getRootId(id, i);
        for (char c : id)
            h = (h ^ uint8_t(c)) * 16777619u;
    }
    *revision = h & 0x7FFFFFFF;
    return 0;
}

uint32_t FieldMemoryFacade::attachRootChanges(const char* rootId, uint32_t)
{
    const uint32_t r = ensureRegistered();
    if (r != 0)
        return 0x80000004;
    uint8_t pending = 0;
    if (failed(field_->hasPendingChanges(&pending, rootId, client_)))
        return 0x80000004;
    return pending ? 1 : 0;
}

uint32_t FieldMemoryFacade::getRootNum(uint32_t* count)
{
    return field_ ? field_->getRootNum(count) : 0x80000004;
}

uint32_t FieldMemoryFacade::getRootId(char* id24, uint32_t index)
{
    return field_ ? field_->getRootId(id24, index) : 0x80000004;
}

uint32_t FieldMemoryFacade::getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId,
                                       const char* path, uint32_t pathLength)
{
    return field_ ? field_->getNodeIds(ids, levels, maxLevels, rootId, path, pathLength) : 0x80000004;
}

uint32_t FieldMemoryFacade::getPathText(char* buffer, uint32_t size, const char* rootId, const uint32_t* ids,
                                        uint32_t levels)
{
    return field_ ? field_->getPathText(buffer, size, rootId, ids, levels, false) : 0x80000004;
}

uint32_t FieldMemoryFacade::getArraySize(uint32_t* count, const char* rootId, const char* path)
{
    return field_ ? field_->getArraySize(count, rootId, path, length(path)) : 0x80000004;
}

uint32_t FieldMemoryFacade::getPrmType(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    return field_ ? field_->getPrmTypeById(type, rootId, ids, levels) : 0x80000004;
}

uint32_t FieldMemoryFacade::getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids,
                                                  uint32_t levels)
{
    return field_ ? field_->getExportDataSizeFast(size, rootId, ids, levels, false) : 0x80000004;
}

uint32_t FieldMemoryFacade::exportDataFast(void* buffer, uint32_t capacity, uint32_t* written, uint8_t* factor,
                                           const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                           uint32_t levels)
{
    if (field_ == nullptr)
        return 0x80000004;
    if (factor)
        *factor = 0;
    uint8_t writer = 0;
    const bool node = levels > 0 && ids && indices;
    return field_->exportDataFast(buffer, capacity, written, rootId, ids, indices, levels, false, kBigEndian, false,
                                  false, client_, node ? (factor ? factor : &writer) : nullptr, node ? 1 : 0);
}

uint32_t FieldMemoryFacade::getExportDataSize(uint32_t* size, const char* rootId, const char* path)
{
    return field_ ? field_->getExportDataSize(size, rootId, path, length(path), false) : 0x80000004;
}

uint32_t FieldMemoryFacade::exportData(void* buffer, uint32_t capacity, uint32_t* written, uint8_t* factor,
                                       const char* rootId, const char* path, const uint32_t* indices,
                                       uint32_t indexCount)
{
    if (field_ == nullptr)
        return 0x80000004;
    if (factor)
        *factor = 0;
    uint8_t writer = 0;
    const bool node = indexCount > 0 && indices;
    return field_->exportData(buffer, capacity, written, rootId, path, length(path), indices, indexCount, false,
                              kBigEndian, false, false, client_, node ? (factor ? factor : &writer) : nullptr,
                              node ? 1 : 0);
}

uint32_t FieldMemoryFacade::getDumpSizeFast(uint32_t* size)
{
    return field_ ? field_->getDumpSizeFast(size) : 0x80000004;
}

uint32_t FieldMemoryFacade::exportDump(void* buffer, uint32_t capacity, uint32_t* written)
{
    return field_ ? field_->exportDumpFast(buffer, written, capacity, 0, kBigEndian, 0) : 0x80000004;
}

uint32_t FieldMemoryFacade::getPrm(OVariant* value, const char* rootId, const char* path, const uint32_t* indices,
                                   uint32_t indexCount)
{
    const PaddedIndices at(indices, indexCount);
    return field_ ? field_->getPrm(value, nullptr, rootId, path, length(path), at.values, PaddedIndices::kCount, false,
                                   client_)
                  : 0x80000004;
}

uint32_t FieldMemoryFacade::getPrmById(OVariant* value, uint8_t* factor, const char* rootId, const uint32_t* ids,
                                       const uint32_t* indices, uint32_t levels)
{
    return field_ ? field_->getPrmById(value, factor, rootId, ids, indices, levels, false, client_) : 0x80000004;
}

uint32_t FieldMemoryFacade::getPrmArrayById(OVariantArray* values, uint8_t* factors, const char* rootId,
                                            const uint32_t* ids, const uint32_t* from, const uint32_t* to,
                                            uint32_t levels)
{
    return field_ ? field_->getPrmArrayById(values, nullptr, factors, rootId, ids, from, to, levels, false, client_)
                  : 0x80000004;
}

uint32_t FieldMemoryFacade::isChanged(uint8_t* changed, const char* rootId, const char* path,
                                      const uint32_t* indices, uint32_t indexCount)
{
    if (ensureRegistered() != 0)
        return 0x80000004;
    const PaddedIndices at(indices, indexCount);
    return field_->isChanged(changed, rootId, path, length(path), at.values, PaddedIndices::kCount, true, client_);
}

bool FieldMemoryFacade::hasDumpChanges(const char* rootId)
{
    return rootId && dumpRoots_.count(rootId) != 0;
}

uint32_t FieldMemoryFacade::getNextChangedPrm(OVariant* value, uint8_t* factor, const char* rootId, uint32_t* ids,
                                              uint32_t* indices, uint32_t* levels)
{
    if (ensureRegistered() != 0)
        return 0x80000004;
    return field_->getNextChangedPrmById(value, factor, ids, indices, levels, FACADE_MAX_LEVELS, rootId, true,
                                         client_);
}

uint32_t FieldMemoryFacade::getNextChangedElement(OVariant* value, uint8_t* factor, const char* rootId,
                                                  const uint32_t* ids, uint32_t* indices, uint32_t levels)
{
    if (ensureRegistered() != 0)
        return 0x80000004;
    if (levels == 0 || levels > FACADE_MAX_LEVELS)
        return 0x80000002;
    // The run follows the last level: the search starts one element on.
    uint32_t start[FACADE_MAX_LEVELS];
    std::memcpy(start, indices, levels * sizeof(uint32_t));
    start[levels - 1] += 1;
    uint32_t found[FACADE_MAX_LEVELS] = {};
    uint32_t foundLevels = 0;
    const uint32_t r = field_->findChangedPrmById(value, factor, found, &foundLevels, FACADE_MAX_LEVELS, rootId, ids,
                                                  start, levels, false, client_);
    if (failed(r))
        return (r & 0xFFFF) == 7 ? r : FACADE_END_OF_CHANGES;
    std::memcpy(indices, found, levels * sizeof(uint32_t));
    return 0;
}

uint32_t FieldMemoryFacade::getNextChangedNode(const char* rootId, uint32_t* ids, uint32_t* indices,
                                               uint32_t* levels)
{
    if (ensureRegistered() != 0)
        return 0x80000004;
    return field_->getNextChangedCollectionById(ids, indices, levels, FACADE_MAX_LEVELS, rootId, true, client_);
}

uint32_t FieldMemoryFacade::clearChanges(const char* rootId, const uint32_t* ids, const uint32_t* from,
                                         const uint32_t* to, uint32_t levels)
{
    if (field_ == nullptr)
        return 0x80000004;
    if (levels == 0 || levels > FACADE_MAX_LEVELS || ids == nullptr || from == nullptr || to == nullptr)
        return 0x80000002;
    uint32_t at[FACADE_MAX_LEVELS];
    std::memcpy(at, from, levels * sizeof(uint32_t));
    do {
        forgetOwnChange(rootId, ids, at, levels);
    } while (mms_nextIndex(at, from, to, levels) == 0);
    return 0;
}

uint32_t FieldMemoryFacade::setPrm(const OVariant& value, const char* rootId, const char* path,
                                   const uint32_t* indices, uint32_t indexCount)
{
    const PaddedIndices at(indices, indexCount);
    return field_ ? field_->setPrm(value, rootId, path, length(path), at.values, PaddedIndices::kCount, false, 0,
                                   client_, 0, nullptr)
                  : 0x80000004;
}

uint32_t FieldMemoryFacade::setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids,
                                       const uint32_t* indices, uint32_t levels, uint8_t factor, bool force,
                                       SetChecker* checker, uint32_t)
{
    if (field_ == nullptr)
        return 0x80000004;
    const uint32_t r =
        field_->setPrmById(value, rootId, ids, indices, levels, false, 0, factor, 0, force ? nullptr : checker);
    if (!failed(r))
        forgetOwnChange(rootId, ids, indices, levels);
    return r;
}

uint32_t FieldMemoryFacade::setPrmRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                            const uint32_t* from, const uint32_t* to, uint32_t levels,
                                            const uint8_t* factors, bool force, SetChecker* checker, uint32_t)
{
    if (field_ == nullptr)
        return 0x80000004;
    if (levels == 0 || levels > FACADE_MAX_LEVELS)
        return 0x80000002;
    const uint32_t r = field_->setPrmArrayRangeById(values, rootId, ids, from, to, levels, false, false, 0,
                                                    factors ? factors[0] : 0, 0, factors, force ? nullptr : checker);
    if (failed(r))
        return r;
    // Exactly the elements written leave this client's change list.
    uint32_t at[FACADE_MAX_LEVELS];
    std::memcpy(at, from, levels * sizeof(uint32_t));
    do {
        forgetOwnChange(rootId, ids, at, levels);
    } while (mms_nextIndex(at, from, to, levels) == 0);
    return r;
}

uint32_t FieldMemoryFacade::importDataById(const void* data, uint32_t size, const void* filter, uint32_t filterSize,
                                           const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                           uint32_t levels, uint8_t factor, bool force, SetChecker* checker,
                                           uint32_t)
{
    if (field_ == nullptr)
        return 0x80000004;
    const uint32_t r = field_->importDataCopyById(data, size, filter, filter ? filterSize : 0, rootId, ids, indices,
                                                  levels, false, 0, factor, 0, force ? nullptr : checker);
    if (!failed(r))
        forgetOwnChange(rootId, levels ? ids : nullptr, levels ? indices : nullptr, levels);
    return r;
}

uint32_t FieldMemoryFacade::importDump(const void* dump, uint32_t size, const void* filter, uint32_t filterSize,
                                       uint8_t factor, bool, uint32_t)
{
    if (field_ == nullptr)
        return 0x80000004;
    const uint32_t r =
        field_->importDumpCopy(dump, size, filter, filter ? filterSize : 0, false, 0, factor, 0, nullptr);
    if (!failed(r)) {
        uint32_t count = 0;
        field_->getRootNum(&count);
        for (uint32_t i = 0; i < count; ++i) {
            char id[24] = {};
            if (!failed(field_->getRootId(id, i)))
                forgetOwnChange(id, nullptr, nullptr, 0);
        }
    }
    return r;
}

uint32_t FieldMemoryFacade::prepareRootImport(const char*)
{
    return 0;
}

uint32_t FieldMemoryFacade::setDefaults(const char* rootId, const char* path, const uint32_t* indices,
                                        uint32_t indexCount)
{
    if (field_ == nullptr)
        return 0x80000004;
    if (path == nullptr || *path == '\0')
        return field_->setDefaultPrms(rootId, 0, true, client_);
    const PaddedIndices at(indices, indexCount);
    return field_->setDefaultPrmsOfPath(rootId, path, length(path), at.values, indices == nullptr, 0, true, client_);
}

} // namespace ComControl
