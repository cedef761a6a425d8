// A small item registry for the tests: the KX40 console's memories as
// MMS fields made from the KX40 descriptors, one per item path
// ("Engine00/Mixing", "TARN101/Processing", "CSIO01/Setup", "ConsoleSetup"),
// each made on its first acquisition and handed out as a facade that acts
// for the acquiring client. Stands where the device-control registry will.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "FieldImpl.h"
#include "ModelAccess.h"

namespace nimbus_test {

class StandInFacade : public ModelFramework::IFacadeLink {
public:
    StandInFacade(MMS::Field* field, uint32_t client, std::string path)
        : field_(field), client_(client), path_(std::move(path))
    {
    }
    MMS::IField* fieldView() override { return field_; }
    uint32_t clientId() const override { return client_; }
    uint32_t setDefaultPrms() override;
    const std::string& path() const { return path_; }

private:
    MMS::Field* field_;
    uint32_t client_;
    std::string path_;
};

class StandInRegistry : public ModelFramework::IFacadeRegistry {
public:
    uint32_t acquireFacade(ModelFramework::IFacadeLink** facade, const char* itemPath, bool registerClient,
                           uint32_t eventBits, uint32_t notifyMode, uint32_t clientId) override;
    uint32_t releaseFacade(ModelFramework::IFacadeLink* facade, const char* itemPath) override;

    // The memory of an item path, made when first asked (null when the
    // path names no KX40 memory).
    MMS::Field* memory(const std::string& itemPath);
    size_t acquisitions() const;
    size_t held() const;
    std::vector<std::string> acquiredPaths() const;
    // Paths whose acquisition the registry refuses (a memory it could not make).
    std::set<std::string> refused;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<MMS::Field>> memories_;
    std::vector<std::unique_ptr<StandInFacade>> facades_;
    std::vector<std::string> acquired_;
};

// Installs a registry as the process-wide one for the life of the object.
class ScopedRegistry {
public:
    explicit ScopedRegistry(ModelFramework::IFacadeRegistry* registry)
    {
        ModelFramework::setFacadeRegistry(registry);
    }
    ~ScopedRegistry() { ModelFramework::setFacadeRegistry(nullptr); }
};

// Value helpers through an MMS field.
OVariant readPath(MMS::IField& field, const std::string& path, std::vector<uint32_t> indices);

} // namespace nimbus_test
