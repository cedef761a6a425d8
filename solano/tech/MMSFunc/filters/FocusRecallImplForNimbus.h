// Focus recall: a scene recall limited to what the scene's focus settings
// name. Every parameter of every scene field is kept out except what the
// focused channels' categories, the console-wide switches and the rack
// allocation let through.
#pragma once
#include <cstdint>
#include <vector>

#include "filters/FilterRules.h"
#include "filters/CachedSceneFilter.h"

namespace MMSFUNC {

class FocusRecallImplForNimbus final : public CachedSceneFilter {
public:
    uint32_t initialize(FieldCollection* source, void* unused, MMS::IField* ownField) override;
    uint32_t refresh(void* unused) override;
    uint32_t refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record, bool skipPortRules) override;
    uint32_t refreshField(IDataContainer* cache, const SceneRecallRecord* record,
                          IFilterCheckCommand* extraCheck) override;
    uint32_t refreshPortsWithCache(void* unused1, void* unused2, IDataContainer* cache) override;

    uint32_t check(uint32_t kind, uint32_t index, uint32_t subIndex, uint32_t fieldIndex,
                   const FilterAddress& address) override;
    bool needsCache() override { return false; }

    uint32_t setFieldFilterData(uint32_t fieldIndex, const void* bytes, uint32_t length) override;
    // The same, taking the stored data's storage where it can.
    uint32_t takeFieldFilterData(uint32_t fieldIndex, std::vector<uint8_t>&& bytes);
    AbstractFilter* getFieldFilter(uint32_t fieldIndex) override;
    uint32_t clear() override;

private:
    // Both filter sets start as cleared exports of the console's fields, made
    // when first used: a scene loaded and recalled with its focus off never
    // uses its copy, and a scene's stored filters overwrite every byte of
    // the export they land on. A cleared export holds the fields' layout and
    // no value, so one made later holds what one made at initialisation did.
    void makeOwn();
    void makeCache();
    void makeActive();

    bool focusOn();
    FilterHelper::Options options(IDataContainer* cache = nullptr, IFilterCheckCommand* check = nullptr) const;

    bool initialised_ = false;
    FieldCollection* setsSource_ = nullptr;  // the source the sets are exported from
    bool ownPending_ = false, cachePending_ = false;
    uint64_t ownGiven_ = 0;  // bit n: the n-th filter of own_ was made from stored data
    MMS::IField* ownField_ = nullptr;
    FilterAddress focusOn_;
    std::vector<ResolvedChannelRule> channelTree_;
    ResolvedSimpleItem simpleItem_;
    ResolvedRackRule pluginRacks_;
    ResolvedRackRule geqRacks_;
    ResolvedPortTable ports_;
    ResolvedHeadAmpTable headAmps_;
};

} // namespace MMSFUNC
