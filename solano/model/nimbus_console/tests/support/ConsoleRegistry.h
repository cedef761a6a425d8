// The console's own item registry for the tests: a booted console (device
// control and its neighbours over the KX40 descriptors), its broker reached
// through device control's facade registry, with the paths acquired and the
// facades still held counted for the tests' checks.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FacadeRegistry.h"
#include "FieldWrapper.h"
#include "ModelAccess.h"
#include "console_harness.h"

namespace nimbus_test {

class ConsoleRegistry : public ModelFramework::IFacadeRegistry {
public:
    ConsoleRegistry() : console_("nimbus") {}
    bool boot() { return console_.boot(); }
    bool shutdown() { return console_.shutdown(); }

    uint32_t acquireFacade(ModelFramework::IFacadeLink** facade, const char* itemPath, bool registerClient,
                           uint32_t eventBits, uint32_t notifyMode, uint32_t clientId) override
    {
        const uint32_t r = broker_.acquireFacade(facade, itemPath, registerClient, eventBits, notifyMode, clientId);
        if (r == 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            acquired_.push_back(itemPath);
        }
        return r;
    }
    uint32_t releaseFacade(ModelFramework::IFacadeLink* facade, const char* itemPath) override
    {
        return broker_.releaseFacade(facade, itemPath);
    }

    size_t held() { return broker_.held(); }
    std::vector<std::string> acquiredPaths()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return acquired_;
    }
    // A memory as another task of the console sees it.
    MMS::IField& memory(const std::string& itemPath)
    {
        auto& wrapper = wrappers_[itemPath];
        if (!wrapper)
            wrapper = std::make_unique<DeviceControl::IFieldWrapper>(console_.facade(itemPath.c_str()));
        return *wrapper;
    }

private:
    devctrl_test::ConsoleHarness console_;
    DeviceControl::BrokerFacadeRegistry broker_;
    std::mutex mutex_;
    std::vector<std::string> acquired_;
    std::map<std::string, std::unique_ptr<DeviceControl::IFieldWrapper>> wrappers_;
};

} // namespace nimbus_test
