// The plug-in host task's backend over the plug-in host: the host is built
// from the plug-in folder beside the program, the rack controller (client
// 14) keeps the running plug-ins in line with the console's Coral rack
// memory, and the host's memory callback writes the rack on the host's
// behalf. The rack memory reaches the host through FacadeRackMemory, a view
// of a device-control facade in the host's terms.
#pragma once

#include <cstdint>
#include <string>

#include "PluginHostTask.h"
#include "rack/RackMemory.h"
#include "requests/RackRequests.h"

namespace DeviceControl {

class FacadeRackMemory final : public KestrelHost::RackMemory {
public:
    explicit FacadeRackMemory(IFacade* facade) : facade_(facade) {}
    IFacade* facade() const { return facade_; }

    int32_t getRootNum(uint32_t* count) override;
    int32_t getRootId(uint32_t index, std::string* id) override;
    int32_t getNodeIds(const std::string& root, const std::string& path, uint32_t maxLevels,
                       std::vector<uint32_t>* ids) override;
    int32_t testChangeFlag(const std::string& root, const KestrelHost::MemoryAddress& at, bool clear,
                           bool* flagged) override;
    int32_t clearChangeFlags(const std::string& root, const KestrelHost::MemoryAddress& at) override;
    int32_t isRootChanged(const std::string& root, bool* changed) override;
    int32_t nextChangedElement(const std::string& root, const KestrelHost::MemoryAddress* previous,
                               KestrelHost::MemoryAddress* next, KestrelHost::MemoryValue* value) override;
    int32_t getPrm(const std::string& root, const KestrelHost::MemoryAddress& at,
                   KestrelHost::MemoryValue* value) override;
    int32_t getPrmArray(const std::string& root, const KestrelHost::MemoryAddress& at, uint32_t count,
                        uint32_t* values) override;
    int32_t setPrm(const std::string& root, const KestrelHost::MemoryAddress& at,
                   const KestrelHost::MemoryValue& value) override;
    int32_t writePrm(const std::string& root, const KestrelHost::MemoryAddress& at,
                     const KestrelHost::MemoryValue& value, const KestrelHost::WriteOptions& options) override;
    int32_t exportSlot(const std::string& root, const KestrelHost::MemoryAddress& slot,
                       KestrelHost::RackSlotRecord* record) override;
    int32_t importSlot(const std::string& root, const KestrelHost::MemoryAddress& slot,
                       const KestrelHost::RackSlotRecord& record, const KestrelHost::WriteOptions& options) override;
    int32_t swapLocalCopy(bool flag) override;
    int32_t syncLocalCopy(uint32_t flag) override;

private:
    int32_t write(const std::string& root, const KestrelHost::MemoryAddress& at,
                  const KestrelHost::MemoryValue& value, bool notify, const KestrelHost::WriteOptions& options);
    // The address of a child of the slot (PluginName, LR/Bypass, ...); false
    // when the memory has no such node.
    bool slotChild(const std::string& root, const KestrelHost::MemoryAddress& slot, const char* child,
                   uint32_t side, uint32_t number, KestrelHost::MemoryAddress* at);

    IFacade* facade_;
};

// The backend the KX40 console's plug-in host task runs with.
KestrelHost::HostBackend& kx40HostBackend();

// What the console's queries reach the running host by; false before the
// host is built and after it stopped.
bool kx40HostAccess(KestrelFunc::RackAccess* access);

// KESHST with the plug-in host installed.
int kx40PluginHostTaskMain(const char* parent, const char* own, void* startArgument);

} // namespace DeviceControl
