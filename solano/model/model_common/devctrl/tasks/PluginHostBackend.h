// The plug-in host task's backend over the plug-in host: the host is built
// from the plug-in folder beside the program, the rack controller (client
// 14) keeps the running plug-ins in line with the console's Coral rack
// memory, and the host's memory callback writes the rack on the host's
// behalf. The rack memory reaches the host through FacadeRackMemory, a view
// of a device-control facade in the host's terms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PluginHostTask.h"
#include "rack/RackMemory.h"
#include "requests/RackRequests.h"

class OVariant;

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

// A device-control facade as the rack requests see a parameter memory. The
// given indices go to the path's arrays in order (a level of one element
// takes none, levels past the given ones take 0); more indices than the
// path has arrays is a wrong address and refused. A value is written in the
// element's own kind (text or number). A null facade refuses everything.
class FacadeParameterView final : public KestrelFunc::ParameterView {
public:
    explicit FacadeParameterView(IFacade* facade) : facade_(facade) {}
    IFacade* facade() const { return facade_; }

    int32_t read(const std::string& path, const std::vector<uint32_t>& indices,
                 KestrelHost::MemoryValue* value) override;
    int32_t write(const std::string& path, const std::vector<uint32_t>& indices,
                  const KestrelHost::MemoryValue& value, uint32_t option, uint32_t notification) override;
    int32_t defaultOf(const std::string& path, const std::vector<uint32_t>& indices,
                      KestrelHost::MemoryValue* value) override;
    int32_t testChanged(const std::string& path, const std::vector<uint32_t>& indices, bool* flagged) override;

private:
    // One index per level of the path; false when the path is not in the
    // memory or the indices do not fit its arrays.
    bool place(const std::string& path, const std::vector<uint32_t>& indices, uint32_t* at) const;

    IFacade* facade_;
};

// The rack requests with every memory they name, for as long as this lives:
// the running host's access, and views of "Console", "Engine00/Mixing"
// and "Engine00/PreviewMixing" borrowed from the registry when it is made
// and given back when it goes. Make it before a request and keep it until
// the request has answered; the memories are borrowed before the request
// takes the host lock. A memory the registry does not hold leaves its view
// null, and a request that needs it refuses; without a running host the
// requests refuse as well.
class RackRequestAccess {
public:
    RackRequestAccess();
    ~RackRequestAccess();
    RackRequestAccess(const RackRequestAccess&) = delete;
    RackRequestAccess& operator=(const RackRequestAccess&) = delete;

    bool hasHost() const { return hasHost_; }
    KestrelFunc::RackAccess& get() { return access_; }

private:
    struct Memories;
    std::unique_ptr<Memories> memories_;
    KestrelFunc::RackAccess access_;
    bool hasHost_ = false;
};

// The backend the KX40 console's plug-in host task runs with.
KestrelHost::HostBackend& kx40HostBackend();

// What the console's queries reach the running host by; false before the
// host is built and after it stopped. The memory views are left null: a
// request that writes the mixing or "Console" memory takes a
// RackRequestAccess instead.
bool kx40HostAccess(KestrelFunc::RackAccess* access);

// KESHST with the plug-in host installed.
int kx40PluginHostTaskMain(const char* parent, const char* own, void* startArgument);

} // namespace DeviceControl

namespace KestrelFunc {
// A rack assignment held in a memory value ("GEQ03-01", "PLUGIN12-01-02"),
// read by device control's parser of rack assignment texts: kind 0 a
// plug-in, 1 a GEQ rack, 2 nothing assigned (an empty or non-text value),
// with the numbers after the prefix. 1 when read, 0 for nothing assigned,
// 0x80000000 for any other text.
uint32_t parseRackItem(const OVariant& value, uint32_t* kind, uint32_t* first, uint32_t* second, uint32_t* third);
} // namespace KestrelFunc
