// A scene filter that keeps two filter sets: its own, set by refresh and by
// the field data it is given, and a copy refreshWithCache fits to the scene
// being recalled. The last of them to be set up answers for the filter.
#pragma once
#include <cstdint>

#include "filters/SceneFilter.h"

namespace MMSFUNC {

class CachedSceneFilter : public ISceneFilterImpl, public FilterAssistCommand {
public:
    IFilterCheckCommand* getCheckCommand() override { return this; }
    uint32_t setFieldFilterData(uint32_t fieldIndex, const void* bytes, uint32_t length) override
    {
        active_ = &own_;
        AbstractFilter* filter = own_.fieldFilter(fieldIndex);
        if (filter == nullptr || filter->setData(bytes, length) != 0)
            return 0x80000000u;
        own_.active = true;
        return 0;
    }
    bool isActive() override { return active_ != nullptr && active_->active; }
    bool isFieldActive(uint32_t fieldIndex) override { return isActive() && getFieldFilter(fieldIndex)->isActive(); }
    AbstractFilter* findFieldFilter(uint32_t fieldIndex) override { return getFieldFilter(fieldIndex); }
    AbstractFilter* getFieldFilter(uint32_t fieldIndex) override
    {
        AbstractFilter* filter = active_ != nullptr ? active_->fieldFilter(fieldIndex) : nullptr;
        return filter != nullptr ? filter : &NullFilter::instance();
    }
    uint32_t clear() override
    {
        active_ = &own_;
        own_.clearAll();
        own_.active = false;
        return 0;
    }
    FieldCollection* setSource(FieldCollection* source) override
    {
        if (source == nullptr)
            return nullptr;
        FieldCollection* previous = source_;
        source_ = source;
        return previous;
    }

protected:
    FieldCollection* source_ = nullptr;
    SceneFieldFilterSet own_;
    // Kept per filter rather than shared by every filter of its kind in the
    // process, so that two lists never see each other's recall state.
    SceneFieldFilterSet cache_;
    SceneFieldFilterSet* active_ = nullptr;
};

} // namespace MMSFUNC
