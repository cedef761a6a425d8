#include "Events.h"

#include <new>

#include "olib_OVariant.h"

namespace EventList {

uint32_t NullAction::execute(void*)
{
    return valid_ ? 0 : 0x80000005;
}

uint32_t NullAction::getParam(OVariant& value, uint32_t id)
{
    if (!valid_ || id != kParamActionKind)
        return kErrNotAnswered;
    value.setInt(0);
    return 0;
}

IAction* NullAction::clone()
{
    return new (std::nothrow) NullAction(valid_ != 0);
}

AbstractEvent::~AbstractEvent()
{
    if (action_ == nullptr)
        return;
    if (destructor_ == nullptr) {
        delete action_;
        return;
    }
    if (destructor_->destroyAction(action_) == 0)
        action_ = nullptr;
}

uint32_t AbstractEvent::getParam(OVariant& value, uint32_t id)
{
    if (action_ == nullptr)
        return 0x8000000E;
    const uint32_t r = action_->getParam(value, id);
    if ((r & 0x80000000u) && (r & 0xFFFF) == 7)
        return getTriggerParam(value, id);
    return r;
}

uint32_t AbstractEvent::execute(void* argument)
{
    return action_ ? action_->execute(argument) : 14;
}

uint32_t ManualEvent::getTriggerParam(OVariant& value, uint32_t id)
{
    if (id != kParamTriggerType)
        return kErrNotAnswered;
    value.setInt(int32_t(kTriggerManual));
    return 0;
}

uint32_t TimeCodeEvent::getTriggerParam(OVariant& value, uint32_t id)
{
    if (id == kParamTriggerType) {
        value.setInt(int32_t(kTriggerTimeCode));
        return 0;
    }
    if (id == kParamTimeCode) {
        value.setUInt(timeCode_.pack());
        return 0;
    }
    return kErrNotAnswered;
}

uint32_t IntervalEvent::getTriggerParam(OVariant& value, uint32_t id)
{
    if (id == kParamTriggerType) {
        value.setInt(int32_t(kTriggerInterval));
        return 0;
    }
    if (id == kParamInterval) {
        value.setUInt(interval_);
        return 0;
    }
    return kErrNotAnswered;
}

} // namespace EventList
