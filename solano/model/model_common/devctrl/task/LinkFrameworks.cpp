#include "LinkFrameworks.h"

#include "LinkFramework.h"
#include "olib_OVariant.h"

namespace DeviceControl {

namespace {
// A facade without its memory's name cannot name the parameter to the links.
bool named(const char* memoryName)
{
    return memoryName != nullptr && *memoryName != '\0';
}
// The framework knows its own unit's memories by the unit's name or none.
const char* unitOf(const char* unitName)
{
    return unitName ? unitName : "";
}
} // namespace

uint32_t UnitLinks::setPrmWithLinks(const char* unitName, const char* memoryName, const char* rootName, const uint32_t* ids,
                                    const uint32_t* indices, uint32_t levels, const OVariant& value, uint32_t option,
                                    uint32_t clientTask)
{
    if (!framework_ || !named(memoryName))
        return kNotHandled;
    ParameterProc::WriteArgs args;
    args.option = option;
    args.writerTask = clientTask;
    return framework_->setPrm(value, unitOf(unitName), memoryName, rootName, ids, indices, levels, args);
}

uint32_t UnitLinks::getPrmWithLinks(const char* unitName, const char* memoryName, const char* rootName, const uint32_t* ids,
                                    const uint32_t* indices, uint32_t levels, OVariant* value, uint32_t clientTask)
{
    if (!framework_ || !named(memoryName))
        return kNotHandled;
    ParameterProc::ReadArgs args;
    args.taskId = clientTask;
    return framework_->getPrm(value, unitOf(unitName), memoryName, rootName, ids, indices, levels, args);
}

uint32_t UnitLinks::getPrmWithLinksKept(const char* unitName, const char* memoryName, const char* rootName,
                                        const uint32_t* ids, const uint32_t* indices, uint32_t levels, OVariant* value,
                                        uint32_t clientTask, std::shared_ptr<void>& route)
{
    if (!framework_ || !named(memoryName))
        return kNotHandled;
    if (!route)
        route = std::make_shared<ParameterProc::KeptRoute>();
    ParameterProc::ReadArgs args;
    args.taskId = clientTask;
    return framework_->getPrmKept(value, unitOf(unitName), memoryName, rootName, ids, indices, levels, args,
                                  *static_cast<ParameterProc::KeptRoute*>(route.get()));
}

uint32_t UnitLinks::getPrmMinWithLinks(const char* unitName, const char* memoryName, const char* rootName,
                                       const uint32_t* ids, uint32_t levels, OVariant* value)
{
    if (!framework_ || !named(memoryName))
        return kNotHandled;
    return framework_->getPrmMin(value, unitOf(unitName), memoryName, rootName, ids, levels);
}

uint32_t UnitLinks::getPrmMaxWithLinks(const char* unitName, const char* memoryName, const char* rootName,
                                       const uint32_t* ids, uint32_t levels, OVariant* value)
{
    if (!framework_ || !named(memoryName))
        return kNotHandled;
    return framework_->getPrmMax(value, unitOf(unitName), memoryName, rootName, ids, levels);
}

uint32_t UnitLinks::getArrayLinkCount(const char* unitName, const char* memoryName, const char* rootName,
                                      const uint32_t* ids, const uint32_t*, const uint32_t*, uint32_t levels)
{
    if (!framework_ || !named(memoryName))
        return 0;
    // A linked parameter's elements go one by one through the links, as do
    // the arrays the unit's framework asks to be written singly.
    if (framework_->needsElementWrites(unitOf(unitName), memoryName, rootName, ids, levels))
        return 1;
    return framework_->linksAt(unitOf(unitName), memoryName, rootName, ids, levels) != nullptr ? 1 : 0;
}

uint64_t UnitLinks::linkGeneration() const
{
    return framework_ ? ParameterProc::LinkFramework::generation() : 0;
}

bool UnitLinks::mayServeRead(const char* unitName, const char* memoryName, const char* rootName,
                             const uint32_t* ids, uint32_t levels)
{
    // Without a framework or a memory name getPrmWithLinks serves nothing.
    if (!framework_ || !named(memoryName))
        return false;
    return framework_->mayServeRead(unitOf(unitName), memoryName, rootName, ids, levels);
}

} // namespace DeviceControl
