// The common interface of the recall filters (focus, global paste, isolate,
// recall safe, library recall) and the check commands through which one
// filter asks another whether a port decision applies.
#pragma once
#include <cstdint>

#include "filters/AbstractFilter.h"

namespace MMSFUNC {

class IDataContainer;

// What a scene recall hands the filters: the scene's temporary recall-safe
// channels as text (read only by the recall-safe filter).
struct SceneRecallRecord {
    const char* temporarySafeChannels = nullptr;
    uint32_t temporarySafeLength = 0;
    // A preview: the scene's values reach the console, but the list keeps
    // its current scene and its recall undo as they were.
    bool preview = false;
};

class IFilterCheckCommand {
public:
    virtual ~IFilterCheckCommand() = default;
    virtual uint32_t check(uint32_t kind, uint32_t index, uint32_t subIndex, uint32_t fieldIndex,
                           const FilterAddress& address) = 0;
    virtual bool needsCache() = 0;
};

// Second base of the table-driven filters: no port decision unless the
// filter overrides check.
class FilterAssistCommand : public IFilterCheckCommand {
public:
    uint32_t check(uint32_t, uint32_t, uint32_t, uint32_t, const FilterAddress&) override { return 0; }
};

// Asks both of two commands (either may be absent): the result is the OR of
// their answers reduced to the failure bit.
class FilterBridgeCommand final : public IFilterCheckCommand {
public:
    FilterBridgeCommand(IFilterCheckCommand* first, IFilterCheckCommand* second) : first_(first), second_(second) {}
    uint32_t check(uint32_t kind, uint32_t index, uint32_t subIndex, uint32_t fieldIndex,
                   const FilterAddress& address) override;
    bool needsCache() override;
    // The bridge when both commands pass the predicate, else the one that
    // passes, else none.
    IFilterCheckCommand* select(bool (*predicate)(IFilterCheckCommand*));

private:
    IFilterCheckCommand* first_;
    IFilterCheckCommand* second_;
};

// Makes one channel (by flat number) recall-safe for the recall under way.
class ITemporarySafeCommand {
public:
    virtual ~ITemporarySafeCommand() = default;
    virtual uint32_t setTemporarySafe(uint32_t flatChannel, bool on) = 0;
};

class ISceneFilterImpl {
public:
    virtual ~ISceneFilterImpl() = default;
    virtual uint32_t initialize(FieldCollection* source, void* unused, MMS::IField* ownField) = 0;
    virtual uint32_t refresh(void* unused) = 0;
    virtual uint32_t refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record, bool skipPortRules) = 0;
    virtual uint32_t refreshField(IDataContainer* cache, const SceneRecallRecord* record,
                                  IFilterCheckCommand* extraCheck) = 0;
    virtual IFilterCheckCommand* getCheckCommand() = 0;
    virtual uint32_t refreshPortsWithCache(void* unused1, void* unused2, IDataContainer* cache) = 0;
    virtual uint32_t setFieldFilterData(uint32_t fieldIndex, const void* bytes, uint32_t length) = 0;
    virtual bool isActive() = 0;
    virtual bool isFieldActive(uint32_t fieldIndex) = 0;
    virtual AbstractFilter* findFieldFilter(uint32_t fieldIndex) = 0;
    virtual AbstractFilter* getFieldFilter(uint32_t fieldIndex) = 0;
    virtual uint32_t clear() = 0;
    virtual FieldCollection* setSource(FieldCollection* source) = 0;
};

} // namespace MMSFUNC
