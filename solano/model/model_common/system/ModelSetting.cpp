#include "ModelSetting.h"

#include <cstdio>
#include <cstring>

#include "olib_log.h"
#include "plfu_paths.h"

namespace {

const char* nameOf(uint32_t value)
{
    switch (value) {
    case 0: case 192: return "TL-V40";
    case 1: case 193: return "TL-V40-K";
    case 2: case 65: case 194: return "TLE-V4";
    case 3: case 195: return "TL-V6";
    case 4: case 196: return "TL-V2";
    case 5: return "Editor";
    case 6: return "TL-V40-K Editor";
    case 7: return "TLE-V4 Editor";
    case 8: return "TL-V6 Editor";
    case 9: return "TL-V2 Editor";
    case 64: return "DSP-V40";
    case 66: case 68: case 69: return "DSP-VX";
    case 67: return "DSP-VX-PL";
    case 128: return "HKio466";
    case 129: return "HKio266";
    default: return "";
    }
}

// The calibration file of this device: working folder, "Calibration/", name.
std::string calibrationFile(const char* name)
{
    char folder[PLFU_PATH_SIZE] = "";
    if (plfu_getWorkingFolder(folder, sizeof folder) != 0)
        return std::string();
    return std::string(folder) + "Calibration/" + name;
}

} // namespace

namespace MODELSETTING {

const char* deviceModelToName(uint32_t value)
{
    return nameOf(value);
}

uint32_t deviceModelFromName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 256;
    for (uint32_t v : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 64u, 65u, 66u, 67u, 68u, 69u})
        if (std::strncmp(nameOf(v), name, 16) == 0)
            return v;
    return 256;
}

bool ModelSetting::isConsoleMode() const
{
    for (uint32_t t = 0; t < 5; ++t)
        if (isConsoleModel(t))
            return true;
    return false;
}

bool ModelSetting::isEditorMode() const
{
    for (uint32_t t = 0; t < 5; ++t)
        if (isEditorModel(t))
            return true;
    return false;
}

ModelSettingController& ModelSettingController::getInstance()
{
    static ModelSettingController controller("Console");
    return controller;
}

ModelSettingController::ModelSettingController(const char* execMode)
    : settings_(new UIComponents::Settings), path_(calibrationFile("ModelSetting"))
{
    if (execMode && std::strcmp(execMode, "Editor") == 0)
        execMode_ = 1;
}

ModelSettingController::~ModelSettingController()
{
    delete settings_;
}

bool ModelSettingController::isConsoleModel(uint32_t type) const
{
    return execMode_ == 0 && modelType_ == type;
}

bool ModelSettingController::isEditorModel(uint32_t type) const
{
    return execMode_ == 1 && modelType_ == type;
}

uint32_t ModelSettingController::setExecMode(const char* text)
{
    if (text && std::strcmp(text, "Console") == 0)
        execMode_ = 0;
    else if (text && std::strcmp(text, "Editor") == 0)
        execMode_ = 1;
    else
        return 0x80000000;
    return 0;
}

uint32_t ModelSettingController::setModelType(const char* name)
{
    const uint32_t value = deviceModelFromName(name);
    if (value == 256)
        return 0x80000000;
    modelType_ = value;
    return 0;
}

uint32_t ModelSettingController::load()
{
    if (settings_ == nullptr || settings_->load(path_.c_str()) != 0) {
        olib_log("ModelSettingController:: Can't find ModelFile(%s)\n", path_.c_str());
        return 0x80000000;
    }
    const uint32_t value = deviceModelFromName(settings_->getValue("ModelType").c_str());
    if (value != 256)
        modelType_ = value;
    loaded_ = true;
    return 0;
}

uint32_t ModelSettingController::save()
{
    const char* name = nameOf(modelType_);
    if (settings_ == nullptr)
        return 0x80000000;
    settings_->setValue("ModelType", name[0] ? name : nameOf(0));
    if (settings_->save(path_.c_str()) != 0) {
        olib_log("ModelSettingController:: Can't save ModelFile(%s)\n", path_.c_str());
        return 0x80000000;
    }
    loaded_ = true;
    return 0;
}

// The device model table: predicates in search order with their values.
uint32_t ModelSettingController::getDeviceModel() const
{
    for (uint32_t t = 0; t < 5; ++t)
        if (isConsoleModel(t))
            return t;
    for (uint32_t t = 0; t < 5; ++t)
        if (isEditorModel(t))
            return 5 + t;
    for (uint32_t v : {64u, 65u, 67u, 66u, 128u, 129u, 192u, 193u, 194u, 195u, 196u})
        if (isEngine(v) || isIoRack(v) || isDeviceModel19x(v))
            return v;
    return 256;
}

const char* ModelSettingController::getDeviceModelName() const
{
    return nameOf(getDeviceModel());
}

ConsistencyCheck& ConsistencyCheck::getInstance()
{
    static ConsistencyCheck check;
    return check;
}

bool ConsistencyCheck::isConsistent(const char* surface, uint32_t consoleIndex, const char* engine) const
{
    if (surface == nullptr || engine == nullptr || consoleIndex >= 2)
        return false;
    auto is = [](const char* a, const char* b) { return std::strcmp(a, b) == 0; };
    if (is(surface, "TL-V40") || is(surface, "TL-V40-K") || is(surface, "TL-V6") || is(surface, "TL-V2"))
        return is(engine, "TL-V40") || is(engine, "DSP-V40") || is(engine, "DSP-VX") || is(engine, "DSP-VX-PL")
               || (is(engine, "TLE-V4") && consoleIndex == 1);
    if (is(surface, "TLE-V4"))
        return is(engine, "TLE-V4") && consoleIndex == 0;
    return false;
}

} // namespace MODELSETTING

namespace OPERATINGMODE {

const char* getModeTypeName(uint32_t value)
{
    switch (value) {
    case 64: return "TL-V40";
    case 65: return "TLE-V4";
    case 66: return "DSP-VX";
    case 67: return "DSP-VX-PL";
    default: return "";
    }
}

uint32_t getModeTypeValue(const char* name)
{
    if (name == nullptr)
        return 256;
    for (uint32_t v = 64; v <= 67; ++v)
        if (std::strcmp(getModeTypeName(v), name) == 0)
            return v;
    return 256;
}

const char* bayNumberToName(uint32_t bay)
{
    switch (bay) {
    case 1: return "1";
    case 2: return "2";
    case 3: return "3";
    default: return "";
    }
}

OperatingModeController& OperatingModeController::getInstance()
{
    static OperatingModeController controller;
    return controller;
}

OperatingModeController::OperatingModeController()
    : settings_(new UIComponents::Settings), path_(calibrationFile("OperatingMode"))
{
}

OperatingModeController::~OperatingModeController()
{
    delete settings_;
}

uint32_t OperatingModeController::getModeType() const
{
    if (isModeTLV40())
        return 64;
    if (isModeTLEV4())
        return 65;
    if (isModeDspVx())
        return 66;
    if (isModeDspVxPl())
        return 67;
    return 64;
}

uint32_t OperatingModeController::apply()
{
    applied_ = set_;
    return 0;
}

uint32_t OperatingModeController::setModeType(const char* name)
{
    uint32_t value = getModeTypeValue(name);
    if (value == 256 && name) {
        static const struct {
            const char* alias;
            uint32_t value;
        } aliases[] = {{"DSP-120CH", 66}, {"DSP-144CH", 66}, {"DSP-288CH", 67}};
        for (const auto& a : aliases)
            if (std::strncmp(a.alias, name, 16) == 0)
                value = a.value;
    }
    if (value == 256)
        return 0x80000000;
    set_ = value;
    return 0;
}

const char* OperatingModeController::getModeTypeName() const
{
    return OPERATINGMODE::getModeTypeName(applied_ == 256 ? 64 : applied_);
}

uint32_t OperatingModeController::save()
{
    if (settings_ == nullptr)
        return 0x80000000;
    const char* mode = OPERATINGMODE::getModeTypeName(set_);
    const char* bay = bayNumberToName(bay_);
    settings_->setValue("ModeType", mode[0] ? mode : OPERATINGMODE::getModeTypeName(64));
    settings_->setValue("BayNum", bay[0] ? bay : "1");
    if (settings_->save(path_.c_str()) != 0) {
        olib_log("OperatingModeController:: Can't save (%s)\n", path_.c_str());
        return 0x80000000;
    }
    return 0;
}

} // namespace OPERATINGMODE
