#include "DevCtrlAdvancedTask.h"

#include "DevCtrlCommon.h"
#include "olib_OVariant.h"

namespace DeviceControl {

// --- edit flag -----------------------------------------------------------------------------

uint32_t EditFlagManager::attach(MMSFUNC::FieldCollection* fields, int32_t clientId)
{
    fields_ = fields;
    clientId_ = clientId;
    update(false, true);
    if (fields_ == nullptr)
        return 0x80000004;
    for (uint32_t n = 0; n < fields_->getFieldCount(); ++n) {
        if (fields_->getFieldInfo(n).filingKind == 0)
            continue;
        if (MMS::IField* f = fields_->getField(n))
            f->registerEventFlags(0, uint32_t(clientId_), 1, false);
    }
    return 0;
}

uint32_t EditFlagManager::update(bool set, bool readOnly)
{
    if (set && flag_ != 0)
        return 0;
    if (fields_ == nullptr || memory_ == nullptr)
        return 0x80000004;
    bool changed = false;
    for (uint32_t n = 0; n < fields_->getFieldCount() && !(set && changed); ++n) {
        if (fields_->getFieldInfo(n).filingKind == 0)
            continue;
        MMS::IField* f = fields_->getField(n);
        if (f == nullptr)
            continue;
        uint8_t flag = 0;
        f->checkChangedFlags(&flag, nullptr, nullptr, nullptr, 0, set ? 0 : 1, uint32_t(clientId_));
        changed = changed || flag != 0;
    }
    const uint32_t zeros[5] = {};
    if (readOnly) {
        int32_t value = 0;
        if (readInteger(memory_, path_, zeros, levels_, &value) == 0)
            flag_ = value != 0 ? 1 : 0;
        return 0;
    }
    if (!set || changed) {
        flag_ = set && changed ? 1 : 0;
        return writeValue(memory_, path_, zeros, levels_, OVariant(uint32_t(flag_)), 0) & 0x80000000u;
    }
    return 0;
}

} // namespace DeviceControl
