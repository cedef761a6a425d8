// Which device this process is: execution mode and surface model (model
// setting), engine operating mode and bay number, and which surface may work
// with which engine.
#pragma once

#include <cstdint>
#include <string>

#include "Settings.h"

namespace MODELSETTING {

const char* deviceModelToName(uint32_t value);
uint32_t deviceModelFromName(const char* name);

// Slot order of the console's model-setting interface.
class ModelSetting {
public:
    virtual ~ModelSetting() = default;
    virtual bool isConsoleModel(uint32_t type) const = 0;  // slots 0..4
    virtual bool isConsoleMode() const;                    // slot 5
    virtual bool isEditorModel(uint32_t type) const = 0;   // slots 6..10
    virtual bool isEditorMode() const;                     // slot 11
    bool isSurface() const { return isConsoleMode() || isEditorMode(); }
    virtual bool isEngine(uint32_t value) const { (void)value; return false; }  // slots 14, 15, 17, 18
    virtual bool isIoRack(uint32_t value) const { (void)value; return false; }  // slots 20, 21
    virtual bool isDeviceModel19x(uint32_t value) const { (void)value; return false; }  // slots 23..27
};

class ModelSettingController : public ModelSetting {
public:
    static ModelSettingController& getInstance();
    explicit ModelSettingController(const char* execMode = nullptr);
    ~ModelSettingController() override;

    bool isConsoleModel(uint32_t type) const override;
    bool isConsoleMode() const override { return execMode_ == 0; }
    bool isEditorModel(uint32_t type) const override;
    bool isEditorMode() const override { return execMode_ == 1; }

    uint32_t setExecMode(const char* text);
    uint32_t setModelType(const char* name);
    uint32_t load();
    uint32_t save();
    bool isLoaded() const { return loaded_; }
    // The disk write-filter probe of the console is not carried over: there
    // is no such filter here, so the flag is always false.
    bool isWriteFilterOn() const { return false; }
    bool isDebugMonitorOn() const { return false; }
    uint32_t getDeviceModel() const;
    const char* getDeviceModelName() const;
    const std::string& modelFilePath() const { return path_; }

private:
    uint32_t execMode_ = 0;
    uint32_t modelType_ = 0;
    UIComponents::Settings* settings_;
    bool loaded_ = false;
    std::string path_;
};

class ConsistencyCheck {
public:
    static ConsistencyCheck& getInstance();
    virtual ~ConsistencyCheck() = default;
    bool isConsistent(const char* surface, uint32_t consoleIndex, const char* engine) const;
};

} // namespace MODELSETTING

namespace OPERATINGMODE {

const char* getModeTypeName(uint32_t value);
uint32_t getModeTypeValue(const char* name);
const char* bayNumberToName(uint32_t bay);

class OperatingModeController {
public:
    static OperatingModeController& getInstance();
    OperatingModeController();
    ~OperatingModeController();

    // The set mode (operating-mode side).
    bool isModeTLV40() const { return set_ == 64; }
    bool isModeTLEV4() const { return set_ == 65; }
    bool isModeDspVxPl() const { return set_ == 67; }
    bool isModeDspVx() const { return set_ == 66; }
    bool isModeDspVxFamily() const { return isModeDspVx() || isModeDspVxPl(); }
    uint32_t getModeType() const;
    const char* getModeTypeNameOf() const { return OPERATINGMODE::getModeTypeName(getModeType()); }
    // The applied mode (controller side).
    bool isAppliedTLV40() const { return applied_ == 64; }
    bool isAppliedTLEV4() const { return applied_ == 65; }
    bool isAppliedDspVxPl() const { return applied_ == 67; }
    bool isAppliedDspVx() const { return applied_ == 66; }
    uint32_t apply();

    uint32_t setModeType(const char* name);
    const char* getModeTypeName() const;
    uint32_t getBayNumber() const { return bay_; }
    uint32_t save();

private:
    uint32_t set_ = 256;
    uint32_t applied_ = 256;
    uint32_t bay_ = 1;
    UIComponents::Settings* settings_;
    std::string path_;
};

} // namespace OPERATINGMODE
