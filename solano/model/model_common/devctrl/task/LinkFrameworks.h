// The facades' view of the parameter links: each unit with a link framework
// (the console, the first engine, the I/O racks and console I/O units) gets
// one of these, bound to that unit's framework in the console's links. A
// facade only reaches its own unit's framework, which knows the unit's own
// memories by their names.
#pragma once

#include <cstdint>
#include <string>

#include "Facade.h"

namespace ParameterProc {
class LinkFramework;
}

namespace DeviceControl {

class UnitLinks : public IUnitLinks {
public:
    explicit UnitLinks(ParameterProc::LinkFramework* framework) : framework_(framework) {}

    uint32_t setPrmWithLinks(const char* unitName, const char* memoryName, const char* rootName, const uint32_t* ids,
                             const uint32_t* indices, uint32_t levels, const OVariant& value, uint32_t option,
                             uint32_t clientTask) override;
    uint32_t getPrmWithLinks(const char* unitName, const char* memoryName, const char* rootName, const uint32_t* ids,
                             const uint32_t* indices, uint32_t levels, OVariant* value, uint32_t clientTask) override;
    uint32_t getPrmWithLinksKept(const char* unitName, const char* memoryName, const char* rootName,
                                 const uint32_t* ids, const uint32_t* indices, uint32_t levels, OVariant* value,
                                 uint32_t clientTask, std::shared_ptr<void>& route) override;
    uint32_t getPrmMinWithLinks(const char* unitName, const char* memoryName, const char* rootName,
                                const uint32_t* ids, uint32_t levels, OVariant* value) override;
    uint32_t getPrmMaxWithLinks(const char* unitName, const char* memoryName, const char* rootName,
                                const uint32_t* ids, uint32_t levels, OVariant* value) override;
    uint32_t getArrayLinkCount(const char* unitName, const char* memoryName, const char* rootName,
                               const uint32_t* ids, const uint32_t* from, const uint32_t* to,
                               uint32_t levels) override;
    uint64_t linkGeneration() const override;
    bool mayServeRead(const char* unitName, const char* memoryName, const char* rootName, const uint32_t* ids,
                      uint32_t levels) override;

    ParameterProc::LinkFramework* framework() const { return framework_; }

private:
    ParameterProc::LinkFramework* framework_;
};

} // namespace DeviceControl
