#include "FacadeRegistry.h"

#include "Broker.h"

namespace DeviceControl {

namespace {

// The broker's answer when the facade could not register its client.
constexpr uint32_t kRegistrationFailed = 0x80000008;

} // namespace

uint32_t BrokerFacadeRegistry::acquireFacade(ModelFramework::IFacadeLink** facade, const char* itemPath,
                                             bool registerClient, uint32_t eventBits, uint32_t notifyMode,
                                             uint32_t clientId)
{
    if (facade == nullptr || itemPath == nullptr)
        return 0x80000002;
    IFacade* inner = nullptr;
    Broker& broker = Broker::getInstance();
    uint32_t r = broker.acquireFacade(&inner, itemPath, registerClient ? 1 : 0, eventBits, notifyMode, clientId);
    // Facades act for a 16-bit task id, so the builder's twin client (its id
    // with bit 16 set) is the same client to the memory as the builder
    // itself: a memory it reaches both ways is registered once, and the
    // second facade reads the change marks the first registered.
    if (r == kRegistrationFailed && registerClient)
        r = broker.acquireFacade(&inner, itemPath, 0, 0, 0, clientId);
    if (r != 0 || inner == nullptr)
        return r != 0 ? r : 0x80000005;
    auto link = std::make_unique<BrokerFacadeLink>(inner);
    std::lock_guard<std::mutex> lock(mutex_);
    *facade = link.get();
    handedOut_[*facade] = std::move(link);
    return 0;
}

uint32_t BrokerFacadeRegistry::releaseFacade(ModelFramework::IFacadeLink* facade, const char* itemPath)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handedOut_.find(facade);
    if (it == handedOut_.end())
        return 0x80000002;
    IFacade* inner = it->second->facade();
    const uint32_t r = Broker::getInstance().releaseFacade(&inner, itemPath);
    handedOut_.erase(it);
    return r;
}

size_t BrokerFacadeRegistry::held()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return handedOut_.size();
}

} // namespace DeviceControl
