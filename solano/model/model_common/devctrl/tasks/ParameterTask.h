// The parameter task PRMTR: it publishes the digital audio I/O unit's state
// from the system information into the "Status" memory, keeps the
// remote-information memory in step with the console (talkback and monitor
// levels of a control surface, the prefetch and stock scene numbers), and
// sends a connecting unit the date and time.
#pragma once

#include <cstdint>

#include "ConsoleTables.h"
#include "PlatformTask.h"

namespace DeviceControl {

class IParameterUnitBridge {
public:
    virtual ~IParameterUnitBridge() = default;
    // Path prefix of a slot or port status item; answers a console return code.
    virtual uint32_t makeSlotStatusPath(char* path, uint32_t size, uint32_t* indices, uint32_t* levels,
                                        uint32_t maxLevels, uint32_t item) = 0;
    virtual uint32_t makePortStatusPath(char* path, uint32_t size, uint32_t* indices, uint32_t* levels,
                                        uint32_t maxLevels, uint32_t item) = 0;
};

class ParameterAbstractTask : public PlatformTask, public IParameterUnitBridge {
public:
    uint32_t getEventTimeout(int32_t* ms) override
    {
        *ms = -1;
        return 0;
    }
    void onInitialize(SysInfo* info) override { onSysInfoChanged(info); }
    void onSysInfoChanged(SysInfo* info) override;
    void onFacadeAttached(const char* rootName, IFacade* facade) override;

    // No unit bridge is installed in this system: no path, nothing written (0).
    uint32_t makeSlotStatusPath(char* path, uint32_t size, uint32_t* indices, uint32_t* levels, uint32_t maxLevels,
                                uint32_t item) override;
    uint32_t makePortStatusPath(char* path, uint32_t size, uint32_t* indices, uint32_t* levels, uint32_t maxLevels,
                                uint32_t item) override;
    void installBridge(IParameterUnitBridge* bridge) { bridge_ = bridge; }

    uint32_t publishUnitStatus(IFacade* facade, SysInfo* info, bool all);
    uint32_t publishStatusRecords(IFacade* facade, SysInfo* info, bool all, const StatusRecordRow* records,
                                  uint32_t count);
    bool isPublished() const { return published_; }

private:
    bool published_ = false;
    IParameterUnitBridge* bridge_ = nullptr;
};

class ParameterConsoleTask : public ParameterAbstractTask {
public:
    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override;
    uint32_t getEventPattern(uint32_t* pattern) override;
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override;
    void onSysInfoChanged(SysInfo* info) override;
    void onFacadeAttached(const char* rootName, IFacade* facade) override;
    void onFacadeDetached(const char* rootName, IFacade* facade) override;
    void onFacadeChanged(const char* rootName, IFacade* facade) override;
    void onStart() override { connectionScan(true); }
    void onIdle() override {}
    void onStop() override {}

    uint32_t connectionScan(bool all);
    // True with a control surface; index 1 for the second one.
    bool isControlSurface(uint32_t* surface);
    uint32_t copyLevels(uint32_t surface, bool nudge);
    uint32_t sendDateTime(uint32_t entry, uint32_t unitId);
    uint32_t refreshPrefetchLists();
    uint32_t copySceneNumbers();

private:
    IFacade* volatile_ = nullptr;
    IFacade* remote_ = nullptr;
    IFacade* console_ = nullptr;
    uint32_t connected_ = 0;
};

} // namespace DeviceControl
