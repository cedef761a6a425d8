// The plug-in host task KESHST: it builds the host of the Coral effect rack
// once the memories the host needs are published, keeps the rack
// controller's sample rate in step with the console's word clock, switches
// the host between the normal and the preview rack and reports its
// readiness in the system information.
//
// The host itself (builder, rack controller, rack-patch checks, resource
// meter) belongs to the plug-in host subsystem; the task reaches it through
// KestrelHost::HostBackend. Until that subsystem is installed, the built-in
// backend hosts no plug-ins: its controller accepts every call and never has
// a change pending.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "PlatformTask.h"

namespace DeviceControl {
class IFacade;
}

namespace KestrelHost {

// The plug-in editors' calls into the console.
class CEditorGuiCallback {
public:
    virtual ~CEditorGuiCallback() = default;
    virtual uint32_t parameterViewMessage(int32_t rack, int32_t side, int32_t plugin, int32_t value, int32_t first,
                                          int32_t second) = 0;
    virtual uint32_t parameterChanged(int32_t rack, int32_t side, int32_t plugin, uint32_t index, float value) = 0;
    virtual uint32_t parametersChanged(int32_t rack, int32_t side, int32_t plugin, uint32_t first,
                                       const float* values, uint32_t byteCount) = 0;
};

class Controller {
public:
    virtual ~Controller() = default;
    virtual uint32_t processChanges(uint32_t a, uint32_t b, uint32_t c, uint8_t* changed) = 0;
    virtual uint32_t setMode(int32_t running, int32_t rate) = 0;
    virtual uint32_t hasPendingChange(uint8_t* pending) = 0;
    virtual uint32_t synchronize(uint32_t a, uint32_t updateMode) = 0;
    virtual uint32_t switchRack(DeviceControl::IFacade* rack) = 0;
};

class Builder {
public:
    virtual ~Builder() = default;
    virtual uint32_t switchRack(DeviceControl::IFacade* rack) = 0;
};

// What the plug-in host subsystem gives the task.
class HostBackend {
public:
    virtual ~HostBackend() = default;
    virtual Builder* makeBuilder(CEditorGuiCallback* editor, DeviceControl::IFacade* console,
                                 DeviceControl::IFacade* rack, const std::string& pluginFolder) = 0;
    virtual Controller* makeController(int32_t taskId, Kestrel::PlatformAdapter* adapter,
                                       DeviceControl::IFacade* rack) = 0;
    // The host's callback over "Console" and the normal rack; null when none.
    virtual void* createMMSCallback(DeviceControl::IFacade* console, DeviceControl::IFacade* rack) = 0;
    virtual void releaseMMSCallback(void* callback) = 0;
    virtual bool isGeqPatchChanged(DeviceControl::IFacade* mixing) = 0;
    virtual bool isGeqTypeChanged(DeviceControl::IFacade* mixing) = 0;
    virtual bool isRackInputPatchChanged(DeviceControl::IFacade* mixing) = 0;
    virtual uint32_t updateResourceMeter(DeviceControl::IFacade* console, DeviceControl::IFacade* rack,
                                         DeviceControl::IFacade* mixing) = 0;
    // 0x80000000 when the plug-in has no tempo-sync parameter.
    virtual uint32_t getTempoSyncParameter(int32_t rack, int32_t side, int32_t plugin, uint32_t* index) = 0;
    virtual uint32_t setTempoBpm(int32_t rack, int32_t side, int32_t plugin, float bpm) = 0;
};

// The backend the next host is built with; null restores the one without plug-ins.
void setHostBackend(HostBackend* backend);
HostBackend& hostBackend();

// The process-wide host mutex: every use of the controller and builder that
// can meet the host's own threads is made under it; a thread may take it again.
std::recursive_mutex& getHostMutex();

// The plug-in editors' parameter-view message, for the console's user
// interface to show; until the interface installs a sink, nothing is sent.
using ViewMessageSink = uint32_t (*)(const char* view, int32_t first, int32_t second, int32_t value);
void setViewMessageSink(ViewMessageSink sink);

} // namespace KestrelHost

namespace DeviceControl {

class TaskKestrelHost : public PlatformTask, public KestrelHost::CEditorGuiCallback {
public:
    TaskKestrelHost();
    ~TaskKestrelHost() override;

    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override;
    uint32_t getEventTimeout(int32_t* ms) override;
    uint32_t getEventPattern(uint32_t* pattern) override;
    void onSysInfoChanged(SysInfo* info) override;
    uint32_t onCommand(KRNL_COMMAND* command) override;
    void onEvent(uint32_t events) override;
    void onFacadeChanged(const char* rootName, IFacade* facade) override;
    void setUpdateMode(bool on) override { updateMode_ = on ? 1 : 0; }
    void onNotify200000() override;
    void onStart() override;
    void onIdle() override {}
    void onStop() override;
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override;
    void onFacadeAttached(const char* rootName, IFacade* facade) override;
    void onFacadeDetached(const char* rootName, IFacade* facade) override;

    // --- the plug-in editors -----------------------------------------------------------
    uint32_t parameterViewMessage(int32_t rack, int32_t side, int32_t plugin, int32_t value, int32_t first,
                                  int32_t second) override;
    uint32_t parameterChanged(int32_t rack, int32_t side, int32_t plugin, uint32_t index, float value) override;
    uint32_t parametersChanged(int32_t rack, int32_t side, int32_t plugin, uint32_t first, const float* values,
                               uint32_t byteCount) override;

    // --- the word clock ------------------------------------------------------------------
    uint32_t getWordClockRate(int32_t* running, int32_t* rate);
    uint32_t applyWordClock();
    uint32_t applyPendingClock();
    uint32_t buildHost();
    void startHostWhenReady();
    virtual bool deviceControlReady();
    virtual uint32_t reportReady(bool ready);

    bool isHostBuilt() const;
    bool isClockPending() const { return pendingClock_ != 0; }
    // The rate the host runs at, or takes once a connection ends.
    int32_t clockRate() const { return rate_; }
    bool isPreview() const { return preview_ != 0; }
    IFacade* activeRack() const { return activeRack_; }
    IFacade* activeMixing() const { return activeMixing_; }
    bool isResyncWanted() const { return resync_ != 0; }

private:
    // The member that holds the facade of a root served as it is (the racks
    // are kept on a private copy and are not among them); null for others.
    IFacade** facadeSlot(const char* rootName);
    void selectActiveMemories();
    void followActiveRack();
    uint32_t restartController(int32_t running, int32_t rate);
    uint32_t switchClock(int32_t running, int32_t rate);
    bool isConnecting();
    // Recomputes the resource meter when a change asked for it.
    void resyncNow();

    Kestrel::PlatformAdapter* adapter_ = nullptr;
    IFacade* console_ = nullptr;
    IFacade* setup_ = nullptr;
    IFacade* status_ = nullptr;
    IFacade* activeRack_ = nullptr;
    IFacade* rack_ = nullptr;
    IFacade* previewRack_ = nullptr;
    IFacade* activeMixing_ = nullptr;
    IFacade* mixing_ = nullptr;
    IFacade* previewMixing_ = nullptr;
    KestrelHost::Controller* controller_ = nullptr;
    int32_t running_ = 0;
    int32_t rate_ = 0;
    uint8_t updateMode_ = 0;
    uint8_t resync_ = 0;
    uint8_t pendingClock_ = 0;
    uint8_t preview_ = 0;
    PLATFORM_CYCLIC_EVENT cyclic_{};
    uint8_t initialSyncDone_ = 0;
};

} // namespace DeviceControl
