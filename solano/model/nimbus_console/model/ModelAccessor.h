// The framework's observer and reader of one addressed parameter. Nothing in
// this program binds an accessor to an address, so every accessor answers as
// unbound: reads give the unsigned value 0x80000000, nothing is changed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ModelDataCollection.h"

namespace ModelFramework {

class ModelAccessor : public IModelNodeObserverInternal {
public:
    uint32_t notify(uint32_t cookie, const OVariant& value, const std::vector<uint32_t>& indices) override;
    const std::vector<uint32_t>& getIndexFilter() override { return indexFilter_; }
    uint32_t notifyFromCore(uint32_t cookie, const OVariant& value, const std::vector<uint32_t>& indices,
                            const char* coreName) override;

    bool isChanged(const uint32_t* indices, uint32_t levels);
    uint32_t getScaling(uint32_t* error);
    OVariant getValue(const uint32_t* indices, uint32_t rootPosition, bool scaled, uint32_t option);
    OVariant getValue(uint32_t rootPosition, bool scaled);
    OVariant getValue(const std::vector<uint32_t>& indices, uint32_t rootPosition, bool scaled);

    void setTarget(IModelNodeObserver* target) { target_ = target; }
    // The binding (no component of this program makes one).
    void bind(IModelDataCollection* collection, std::vector<uint32_t> array, const char* rootIdText,
              IModelAccess* access, std::vector<uint32_t> matchedRoots);

private:
    IModelDataCollection* collection_ = nullptr;
    std::vector<uint32_t> array_;  // [root id][level count][node ids][indices]
    std::string rootIdText_;
    IModelAccess* access_ = nullptr;
    std::vector<uint32_t> matchedRoots_;
    IModelNodeObserver* target_ = nullptr;
    std::vector<uint32_t> indexFilter_;
    uint32_t flags_ = 0;
    uint32_t scaling_ = 0;
};

} // namespace ModelFramework
