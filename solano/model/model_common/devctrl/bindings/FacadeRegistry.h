// The item registry as the console application's model framework sees it:
// every acquisition is a facade of the broker's, so the model framework
// reads and writes the console's memories under the facade's rules (its
// client task, read-only refusal, parameter links).
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "Facade.h"
#include "FieldWrapper.h"
#include "ModelAccess.h"

namespace DeviceControl {

class BrokerFacadeLink : public ModelFramework::IFacadeLink {
public:
    explicit BrokerFacadeLink(IFacade* facade) : facade_(facade), field_(facade) {}
    IFacade* facade() const { return facade_; }

    MMS::IField* fieldView() override { return &field_; }
    uint32_t clientId() const override { return facade_->clientTaskId(); }
    uint32_t setDefaultPrms() override { return facade_->setDefaultPrms(nullptr, 0, false); }
    uint32_t swapLocalCopy(uint32_t onlyBack) override { return facade_->swapLocalCopy(onlyBack != 0); }
    uint32_t syncLocalCopy(uint32_t flag) override { return facade_->syncLocalCopy(flag); }
    uint32_t createLocalCopy() override { return facade_->createLocalCopy(); }
    uint32_t deleteLocalCopy() override { return facade_->deleteLocalCopy(); }

private:
    IFacade* facade_;
    IFieldWrapper field_;
};

class BrokerFacadeRegistry : public ModelFramework::IFacadeRegistry {
public:
    uint32_t acquireFacade(ModelFramework::IFacadeLink** facade, const char* itemPath, bool registerClient,
                           uint32_t eventBits, uint32_t notifyMode, uint32_t clientId) override;
    uint32_t releaseFacade(ModelFramework::IFacadeLink* facade, const char* itemPath) override;
    // Facades handed out and not yet released.
    size_t held();

private:
    std::mutex mutex_;
    std::map<ModelFramework::IFacadeLink*, std::unique_ptr<BrokerFacadeLink>> handedOut_;
};

} // namespace DeviceControl
