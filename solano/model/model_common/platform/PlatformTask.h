// The base of the console's event-driven tasks: it owns a task's life once the
// kernel started it and turns every wake-up of its task flag into calls of the
// virtual operations below, in a fixed order.
#pragma once

#include <cstdint>

#include "krnl.h"
#include "krnl_services.h"
#include "sysinfo.h"

struct PLATFORM_CYCLIC_EVENT {
    KRNL_CYCLIC_EVENT record;
    uint32_t initialMs;
    uint32_t periodMs;
    uint32_t bits;
};

struct PLATFORM_FACADE_ENTRY {
    const char* rootName;
    uint32_t nameLength;  // with the terminator
    uint32_t option;      // 0 no change notification, 1 or 2 banks
};

class PlatformTask {
public:
    PlatformTask();
    virtual ~PlatformTask();
    PlatformTask(const PlatformTask&) = delete;
    PlatformTask& operator=(const PlatformTask&) = delete;

    virtual uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) = 0;
    virtual uint32_t getEventTimeout(int32_t* ms) = 0;
    virtual uint32_t getEventPattern(uint32_t* pattern) = 0;
    virtual void onInitialize(SysInfo* info);
    virtual void onSysInfoChanged(SysInfo* info);
    virtual void onStateChanged(uint16_t oldState, uint16_t newState, uint32_t parameter);
    virtual uint32_t onCommand(KRNL_COMMAND* command);
    virtual void onEvent(uint32_t events);
    virtual void onFacadeChanged(const char* rootName, DeviceControl::IFacade* facade);
    virtual void setUpdateMode(bool on);
    virtual void onFacadesSynced(bool endOfUpdate);
    virtual void onNotify400000();
    virtual void onNotify200000();
    virtual void onNotify40000();
    virtual void onNotify100000();
    virtual void onNotify2000000();
    virtual void onStart() = 0;
    virtual void onIdle() = 0;
    virtual void onStop() = 0;
    virtual void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count);
    virtual uint32_t getFacadeClassMask(const char* rootName);
    virtual void onFacadeAttached(const char* rootName, DeviceControl::IFacade* facade);
    virtual void onFacadesUpdating();
    virtual void onFacadeDetached(const char* rootName, DeviceControl::IFacade* facade);
    virtual uint32_t refreshFacades();

    // The task body; returns when the kernel ends the task.
    int run(const char* parentName, const char* ownName);
    uint32_t sendCommand(uint16_t commandWord, const uint8_t* payload, KRNL_PROGRESS* progress);
    uint32_t sendRequest(uint32_t command, const KRNL_REQUEST_PARAMS* params);
    uint32_t getTaskId(int32_t* id) const;
    SysInfo* getSysInfo() { return &sysInfo_; }
    uint32_t getUnitId(uint32_t* value);
    uint32_t getUnitCategory(uint8_t* value);
    uint32_t getFacade(const char* rootName, DeviceControl::IFacade** facade);
    uint32_t updateFacades();
    uint32_t releaseFacades();
    uint32_t syncFacades();
    uint16_t state() const { return state_; }

private:
    void report(uint16_t state, uint32_t parameter);
    void takeMessages(bool* end);
    void dispatch(uint32_t flags, uint32_t events);

    uint16_t kernelMailbox_ = 0;
    uint16_t replyMailbox_ = 0;
    int32_t taskId_ = 0;
    int32_t mailbox_ = 0;
    int32_t eventFlag_ = 0;
    DeviceControl::IFacade** facades_ = nullptr;
    uint32_t facadeCount_ = 0;
    SysInfo sysInfo_;
    bool inUpdate_ = false;
    uint16_t state_ = 0;
    uint32_t parameter_ = 0;
};

namespace Kestrel {
// The plug-in host's system adapter: the one operation the platform gives it.
class PlatformAdapter {
public:
    virtual ~PlatformAdapter() = default;
    virtual uint32_t notifyTask(int32_t taskId);
};
} // namespace Kestrel
