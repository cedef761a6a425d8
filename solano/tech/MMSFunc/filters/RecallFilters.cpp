#include "filters/RecallFilters.h"

#include <new>

#include "filters/IsolateImplForNimbus.h"
#include "filters/RecallSafeImplForNimbus.h"

namespace MMSFUNC {

const AbstractFilter& emptyRecallFilter()
{
    static const AbstractFilter empty;
    return empty;
}

Isolate::~Isolate() = default;

uint32_t Isolate::create(FieldCollection* collection, void* unused, MMS::IField* ownField)
{
    impl_.reset(new (std::nothrow) IsolateImplForNimbus(alternate_));
    if (!impl_ || impl_->initialize(collection, unused, ownField) != 0)
        return 0x80000000u;
    return impl_->refresh(nullptr) & 0x80000000u;
}

uint32_t Isolate::refresh() { return impl_ ? impl_->refresh(nullptr) : 0x80000000u; }

ISceneFilterImpl* Isolate::impl() { return impl_.get(); }

const AbstractFilter* Isolate::findFieldFilter(uint32_t fieldIndex)
{
    return impl_ ? impl_->findFieldFilter(fieldIndex) : &emptyRecallFilter();
}

RecallSafe::RecallSafe() = default;
RecallSafe::~RecallSafe() = default;

uint32_t RecallSafe::create(FieldCollection* collection, void* unused, MMS::IField* ownField)
{
    if (impl_)
        return 0x80000000u;
    impl_.reset(new (std::nothrow) RecallSafeImplForNimbus());
    if (!impl_ || impl_->initialize(collection, unused, ownField) != 0)
        return 0x80000000u;
    return impl_->refresh(nullptr) & 0x80000000u;
}

uint32_t RecallSafe::refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record, bool skipPortRules)
{
    return impl_ ? impl_->refreshWithCache(cache, record, skipPortRules) : 0x80000000u;
}

uint32_t RecallSafe::refreshField(IDataContainer* cache, const SceneRecallRecord* record,
                                  IFilterCheckCommand* extraCheck)
{
    return impl_ ? impl_->refreshField(cache, record, extraCheck) : 0x80000000u;
}

bool RecallSafe::isActive() { return impl_ && impl_->isActive(); }

bool RecallSafe::isFieldActive(uint32_t fieldIndex) { return impl_ && impl_->isFieldActive(fieldIndex); }

const AbstractFilter* RecallSafe::findFieldFilter(uint32_t fieldIndex)
{
    return impl_ ? impl_->findFieldFilter(fieldIndex) : &emptyRecallFilter();
}

FieldCollection* RecallSafe::setSource(FieldCollection* source) { return impl_ ? impl_->setSource(source) : nullptr; }

ISceneFilterImpl* RecallSafe::impl() { return impl_.get(); }

} // namespace MMSFUNC
