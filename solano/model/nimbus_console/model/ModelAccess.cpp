#include "ModelAccess.h"

#include "Facade.h"
#include "FieldWrapper.h"

#include <atomic>
#include <cstring>
#include <typeinfo>

#include "olib_OVariant.h"

#include "ModelResults.h"

namespace ModelFramework {

namespace {

std::atomic<IFacadeRegistry*> g_registry{nullptr};

} // namespace

void setFacadeRegistry(IFacadeRegistry* registry)
{
    g_registry.store(registry);
}

IFacadeRegistry* facadeRegistry()
{
    return g_registry.load();
}

#define FIELD_OR_FAIL                 \
    MMS::IField* f = target();        \
    if (!f)                           \
        return kFailed;

uint32_t FieldAccessBase::getDefinitionCount()
{
    FIELD_OR_FAIL
    return f->getDefinitionCount();
}

uint32_t FieldAccessBase::getRootChangedFlag(const char* rootId, bool clear)
{
    FIELD_OR_FAIL
    return f->getTaskFlag(rootId, client(), clear);
}

uint32_t FieldAccessBase::getRootNum(uint32_t* count)
{
    FIELD_OR_FAIL
    return f->getRootNum(count);
}

uint32_t FieldAccessBase::getRootId(char* id24, uint32_t index)
{
    FIELD_OR_FAIL
    return f->getRootId(id24, index);
}

uint32_t FieldAccessBase::getMaxLevelCount(uint32_t* count, const char* rootId)
{
    FIELD_OR_FAIL
    return f->getDepth(count, rootId);
}

uint32_t FieldAccessBase::getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId,
                                     const char* path, uint32_t pathLength)
{
    FIELD_OR_FAIL
    return f->getNodeIds(ids, levels, maxLevels, rootId, path, pathLength);
}

uint32_t FieldAccessBase::getPathText(char* buffer, uint32_t size, const char* rootId, const uint32_t* ids,
                                      uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPathText(buffer, size, rootId, ids, levels, false);
}

uint32_t FieldAccessBase::getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids,
                                            uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getChildCountById(count, rootId, ids, levels);
}

uint32_t FieldAccessBase::getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    FIELD_OR_FAIL
    return f->getChildCount(count, rootId, path, pathLength);
}

uint32_t FieldAccessBase::getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getNodeName(name24, rootId, ids, levels);
}

uint32_t FieldAccessBase::getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength,
                                       uint32_t child)
{
    FIELD_OR_FAIL
    return f->getChildName(name24, rootId, path, pathLength, child);
}

uint32_t FieldAccessBase::getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids,
                                           uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getArraySizeById(count, rootId, ids, levels);
}

uint32_t FieldAccessBase::getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    FIELD_OR_FAIL
    return f->getArraySize(count, rootId, path, pathLength);
}

uint32_t FieldAccessBase::isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids,
                                          uint32_t levels)
{
    FIELD_OR_FAIL
    return f->isParameterById(isParameter, rootId, ids, levels);
}

uint32_t FieldAccessBase::getPrmById(OVariant* value, uint32_t, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels, bool clear)
{
    FIELD_OR_FAIL
    return f->getPrmById(value, nullptr, rootId, ids, indices, levels, clear, client());
}

uint32_t FieldAccessBase::getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids,
                                         const uint32_t* indices, uint32_t levels, DeviceControl::KeptLinkAnswer& kept)
{
    FIELD_OR_FAIL
    // A memory reached through a facade keeps what the facade learned of
    // the address's links; any other field reads as getPrmById. The
    // broker's fields are facade wrappers themselves: those are told by
    // their type alone, any other by the cast.
    DeviceControl::IFieldWrapper* wrapper = typeid(*f) == typeid(DeviceControl::IFieldWrapper)
                                                ? static_cast<DeviceControl::IFieldWrapper*>(f)
                                                : dynamic_cast<DeviceControl::IFieldWrapper*>(f);
    if (wrapper && wrapper->facade())
        return wrapper->facade()->getPrmByIdKept(value, rootId, ids, indices, levels, kept);
    return f->getPrmById(value, nullptr, rootId, ids, indices, levels, false, client());
}

bool FieldAccessBase::readKeptUnlinked(OVariant* value, DeviceControl::KeptLinkAnswer& kept)
{
    // Reached as getPrmByIdKept reaches the facade; the facade checks the rest.
    MMS::IField* f = target();
    if (!f)
        return false;
    DeviceControl::IFieldWrapper* wrapper = typeid(*f) == typeid(DeviceControl::IFieldWrapper)
                                                ? static_cast<DeviceControl::IFieldWrapper*>(f)
                                                : dynamic_cast<DeviceControl::IFieldWrapper*>(f);
    return wrapper && wrapper->facade() && wrapper->facade()->readKeptUnlinked(value, kept);
}

uint32_t FieldAccessBase::getPrm(OVariant* value, uint32_t, const char* rootId, const char* path,
                                 uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear)
{
    FIELD_OR_FAIL
    return f->getPrm(value, nullptr, rootId, path, pathLength, indices, indexCount, clear, client());
}

uint32_t FieldAccessBase::setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels, uint32_t option)
{
    FIELD_OR_FAIL
    return f->setPrmById(value, rootId, ids, indices, levels, false, option, client(), 0, nullptr);
}

uint32_t FieldAccessBase::setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                                 const uint32_t* indices, uint32_t indexCount, uint32_t option)
{
    FIELD_OR_FAIL
    return f->setPrm(value, rootId, path, pathLength, indices, indexCount, false, option, client(), 0, nullptr);
}

uint32_t FieldAccessBase::getPrmArrayById(OVariantArray* values, const char* rootId, const uint32_t* ids,
                                          const uint32_t* from, const uint32_t* to, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPrmArrayById(values, nullptr, nullptr, rootId, ids, from, to, levels, false, client());
}

uint32_t FieldAccessBase::setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                          const uint32_t* from, const uint32_t* to, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->setPrmArrayRangeById(values, rootId, ids, from, to, levels, false, false, 0, client(), 0, nullptr,
                                   nullptr);
}

uint32_t FieldAccessBase::getNextChangedPrm(OVariant* value, uint8_t* flag, uint32_t* ids, uint32_t* indices,
                                            uint32_t* levels, uint32_t capacity, const char* rootId, bool clear)
{
    FIELD_OR_FAIL
    return f->getNextChangedPrmById(value, flag, ids, indices, levels, capacity, rootId, clear, client());
}

uint32_t FieldAccessBase::isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                        const uint32_t* indices, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->checkChangedFlags(changed, rootId, ids, indices, levels, 0, client());
}

uint32_t FieldAccessBase::getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids,
                                                uint32_t levels, bool wholeLastLevel)
{
    FIELD_OR_FAIL
    return f->getExportDataSizeFast(size, rootId, ids, levels, wholeLastLevel);
}

uint32_t FieldAccessBase::exportDataFast(void* buffer, uint32_t size, uint32_t* written, const char* rootId,
                                         const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                         bool wholeLastLevel)
{
    FIELD_OR_FAIL
    return f->exportDataFast(buffer, size, written, rootId, ids, indices, levels, wholeLastLevel, MMS::kOrderHost,
                             true, false, client(), nullptr, 0);
}

uint32_t FieldAccessBase::importDataById(void* data, uint32_t size, const char* rootId, const uint32_t* ids,
                                         const uint32_t* indices, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->importDataById(data, size, nullptr, 0, rootId, ids, indices, levels, false, 0, client(), 0, nullptr);
}

uint32_t FieldAccessBase::getPrmInfoById(MMS::PrmInfo* info, const char* rootId, const uint32_t* ids,
                                         uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPrmInfoById(info, rootId, ids, levels);
}

uint32_t FieldAccessBase::getPrmTypeById(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPrmTypeById(type, rootId, ids, levels);
}

uint32_t FieldAccessBase::getPrmMinById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPrmMinById(value, rootId, ids, levels);
}

uint32_t FieldAccessBase::getPrmMaxById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPrmMaxById(value, rootId, ids, levels);
}

uint32_t FieldAccessBase::getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids,
                                            const uint32_t* indices, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPrmDefaultById(value, rootId, ids, indices, levels);
}

uint32_t FieldAccessBase::getPrmStepById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPrmStepById(value, rootId, ids, levels);
}

uint32_t FieldAccessBase::getPrmNominalById(OVariant* value, const char* rootId, const uint32_t* ids,
                                            uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPrmNominalById(value, rootId, ids, levels);
}

uint32_t FieldAccessBase::getPrmScalingById(uint32_t* scaling, const char* rootId, const uint32_t* ids,
                                            uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPrmScalingById(scaling, rootId, ids, levels);
}

uint32_t FieldAccessBase::getPrmKindById(uint32_t* kind, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    FIELD_OR_FAIL
    return f->getPrmKindById(kind, rootId, ids, levels);
}

#undef FIELD_OR_FAIL

uint32_t MMSFacadeWrapper::setDefaultPrms()
{
    return facade_ ? facade_->setDefaultPrms() : kFailed;
}

uint32_t MMSFacadeWrapper::swapLocalCopy(uint32_t flag)
{
    return facade_ ? facade_->swapLocalCopy(flag) : kFailed;
}

uint32_t MMSFacadeWrapper::syncLocalCopy(uint32_t flag)
{
    return facade_ ? facade_->syncLocalCopy(flag) : kFailed;
}

uint32_t MMSFacadeWrapper::createLocalCopy()
{
    return facade_ ? facade_->createLocalCopy() : kFailed;
}

uint32_t MMSFacadeWrapper::deleteLocalCopy()
{
    return facade_ ? facade_->deleteLocalCopy() : kFailed;
}

} // namespace ModelFramework
