#include "filters/LibraryRecallFilterForNimbus.h"

namespace MMSFUNC {

uint32_t LibraryRecallFilterForNimbus::initialize(FieldCollection* source, void*, MMS::IField*)
{
    if (source_ != nullptr || source == nullptr)
        return 0x80000000u;
    source_ = source;
    filters_.createAll(source, true);
    return 0;
}

uint32_t LibraryRecallFilterForNimbus::refresh(void*)
{
    if (source_ == nullptr)
        return 0x80000000u;
    filters_.setAll();
    active_ = true;
    return 0;
}

uint32_t LibraryRecallFilterForNimbus::setFieldFilterData(uint32_t fieldIndex, const void* bytes, uint32_t length)
{
    if (getFieldFilter(fieldIndex)->setData(bytes, length) != 0) {
        active_ = false;
        return 0x80000000u;
    }
    active_ = true;
    return 0;
}

bool LibraryRecallFilterForNimbus::isFieldActive(uint32_t fieldIndex)
{
    return active_ && getFieldFilter(fieldIndex)->isActive();
}

AbstractFilter* LibraryRecallFilterForNimbus::getFieldFilter(uint32_t fieldIndex)
{
    AbstractFilter* filter = filters_.fieldFilter(fieldIndex);
    return filter != nullptr ? filter : &NullFilter::instance();
}

uint32_t LibraryRecallFilterForNimbus::clear()
{
    filters_.clearAll();
    active_ = false;
    return 0;
}

FieldCollection* LibraryRecallFilterForNimbus::setSource(FieldCollection* source)
{
    if (source == nullptr)
        return nullptr;
    FieldCollection* previous = source_;
    source_ = source;
    return previous;
}

LibraryRecallFilterForNimbus& LibraryRecallFilterForNimbus::instance()
{
    static LibraryRecallFilterForNimbus shared;
    return shared;
}

} // namespace MMSFUNC
