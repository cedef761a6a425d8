#include "filters/FocusRecallImplForNimbus.h"

#include <cstring>

#include "Field.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

namespace {

// The focus settings of older software carry another format name; their
// rows cannot be trusted to mean what these tables say.
bool isHaldenFormat(MMS::IField* field)
{
    FilterAddress format;
    if (format.bind(field, nullptr, "Focus/DataFormat") != 0)
        return false;
    OVariant value;
    const uint32_t zero[FilterAddress::kMaxLevels] = {};
    if (MMS::isFailure(field->getPrmById(&value, nullptr, nullptr, format.ids, zero, format.levels, false, 0)))
        return false;
    const char* text = value.getString();
    return text != nullptr && std::strncmp(text, "Halden", 7) == 0;
}

} // namespace

uint32_t FocusRecallImplForNimbus::initialize(FieldCollection* source, void*, MMS::IField* ownField)
{
    if (ownField == nullptr || initialised_)
        return 0x80000000u;
    initialised_ = true;
    source_ = source;
    ownField_ = ownField;
    if (!isHaldenFormat(ownField))
        return 0x80000000u;
    focusOn_.bind(ownField, nullptr, "Focus/On");
    cache_.createAll(source, false);
    own_.createAll(source, false);
    AddressHelper helper(source, "Focus", ownField);
    return helper.resolve(kFocusChannelTree, kFocusChannelTreeCount, &channelTree_) |
           helper.resolve(kFocusSimpleItem, &simpleItem_);
}

bool FocusRecallImplForNimbus::focusOn()
{
    std::vector<uint8_t> on;
    return !focusOn_.isEmpty() && readFlags(focusOn_, focusOn_.levels - 1, 1, nullptr, &on) == 0 && on[0] != 0;
}

uint32_t FocusRecallImplForNimbus::refresh(void*)
{
    active_ = &own_;
    if (!focusOn())
        return clear();
    own_.setAll();
    own_.active = true;
    FilterHelper helper(&own_, false);
    return helper.applyChannelTree(channelTree_) | helper.applySimpleItem(simpleItem_);
}

uint32_t FocusRecallImplForNimbus::refreshWithCache(IDataContainer*, const SceneRecallRecord*, bool)
{
    active_ = &cache_;
    if (!focusOn()) {
        cache_.active = false;
        return 0;
    }
    cache_.copyFrom(own_);
    return 0;
}

uint32_t FocusRecallImplForNimbus::refreshField(IDataContainer*, const SceneRecallRecord*, IFilterCheckCommand*)
{
    return active_ == nullptr ? 0x80000000u : 0;
}

uint32_t FocusRecallImplForNimbus::refreshPortsWithCache(void*, void*, IDataContainer*)
{
    active_ = &own_;
    return 0;
}

uint32_t FocusRecallImplForNimbus::setFieldFilterData(uint32_t fieldIndex, const void* bytes, uint32_t length)
{
    active_ = &own_;
    AbstractFilter* filter = own_.fieldFilter(fieldIndex);
    if (filter == nullptr || filter->setData(bytes, length) != 0)
        return 0x80000000u;
    own_.active = true;
    return 0;
}

bool FocusRecallImplForNimbus::isFieldActive(uint32_t fieldIndex)
{
    return isActive() && getFieldFilter(fieldIndex)->isActive();
}

AbstractFilter* FocusRecallImplForNimbus::getFieldFilter(uint32_t fieldIndex)
{
    AbstractFilter* filter = active_ != nullptr ? active_->fieldFilter(fieldIndex) : nullptr;
    return filter != nullptr ? filter : &NullFilter::instance();
}

uint32_t FocusRecallImplForNimbus::clear()
{
    active_ = &own_;
    own_.clearAll();
    own_.active = false;
    return 0;
}

FieldCollection* FocusRecallImplForNimbus::setSource(FieldCollection* source)
{
    if (source == nullptr)
        return nullptr;
    FieldCollection* previous = source_;
    source_ = source;
    return previous;
}

} // namespace MMSFUNC
