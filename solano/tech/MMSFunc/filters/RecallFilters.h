// The owners the scene list and the device-control task hold: each makes
// its filter, prepares it and answers with defaults while it has none.
#pragma once
#include <cstdint>
#include <memory>

#include "filters/GlobalPaste.h"
#include "filters/SceneFilter.h"

namespace MMSFUNC {

class IsolateImplForNimbus;
class RecallSafeImplForNimbus;

// A filter without a bitmap that is never active: what an owner without a
// filter answers for any field.
const AbstractFilter& emptyRecallFilter();

class Isolate {
public:
    explicit Isolate(bool alternate = false) : alternate_(alternate) {}
    ~Isolate();
    // Makes, initialises and refreshes the filter: 0x80000000 when it cannot
    // be made or initialised, else the refresh's result reduced to its
    // failure bit.
    uint32_t create(FieldCollection* collection, void* unused, MMS::IField* ownField);
    uint32_t refresh();
    ISceneFilterImpl* impl();
    const AbstractFilter* findFieldFilter(uint32_t fieldIndex);

private:
    bool alternate_;
    std::unique_ptr<IsolateImplForNimbus> impl_;
};

class RecallSafe {
public:
    RecallSafe();
    ~RecallSafe();
    // Refused while a filter is held; otherwise as Isolate::create.
    uint32_t create(FieldCollection* collection, void* unused, MMS::IField* ownField);
    uint32_t refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record, bool skipPortRules);
    uint32_t refreshField(IDataContainer* cache, const SceneRecallRecord* record, IFilterCheckCommand* extraCheck);
    bool isActive();
    bool isFieldActive(uint32_t fieldIndex);
    const AbstractFilter* findFieldFilter(uint32_t fieldIndex);
    FieldCollection* setSource(FieldCollection* source);
    ISceneFilterImpl* impl();

private:
    std::unique_ptr<RecallSafeImplForNimbus> impl_;
};

} // namespace MMSFUNC
