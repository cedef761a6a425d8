// Isolate: an isolated channel keeps every parameter through a recall, and
// so do the output ports it feeds; card slots and remote units whose
// with-recall switch is off keep theirs. The alternate filter leaves the
// channels to the other filters and keeps only the port-based rules.
#pragma once
#include <vector>

#include "filters/FilterRules.h"
#include "filters/SceneFilter.h"

namespace MMSFUNC {

class IsolateImplForNimbus final : public ISceneFilterImpl, public FilterAssistCommand {
public:
    explicit IsolateImplForNimbus(bool alternate = false) : alternate_(alternate) {}

    uint32_t initialize(FieldCollection* source, void* unused, MMS::IField* ownField) override;
    uint32_t refresh(void* unused) override;
    uint32_t refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record, bool skipPortRules) override;
    uint32_t refreshField(IDataContainer* cache, const SceneRecallRecord* record,
                          IFilterCheckCommand* extraCheck) override;
    IFilterCheckCommand* getCheckCommand() override { return this; }
    uint32_t refreshPortsWithCache(void*, void*, IDataContainer*) override { return 0; }
    uint32_t setFieldFilterData(uint32_t fieldIndex, const void* bytes, uint32_t length) override;
    bool isActive() override { return set_.active; }
    bool isFieldActive(uint32_t fieldIndex) override;
    AbstractFilter* findFieldFilter(uint32_t fieldIndex) override { return getFieldFilter(fieldIndex); }
    AbstractFilter* getFieldFilter(uint32_t fieldIndex) override;
    uint32_t clear() override;
    FieldCollection* setSource(FieldCollection* source) override;

    uint32_t check(uint32_t kind, uint32_t index, uint32_t subIndex, uint32_t fieldIndex,
                   const FilterAddress& address) override;
    bool needsCache() override { return true; }

private:
    bool alternate_;
    bool initialised_ = false;
    FieldCollection* source_ = nullptr;
    MMS::IField* ownField_ = nullptr;
    SceneFieldFilterSet set_;
    std::vector<ResolvedChannelRule> channelTree_;
    ResolvedPortTable ports_;
    ResolvedHeadAmpTable talkback_;
    ResolvedPortTable alternatePorts_;
    std::vector<ResolvedSimpleItem> withRecall_;
};

} // namespace MMSFUNC
