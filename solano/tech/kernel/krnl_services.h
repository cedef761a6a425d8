// What the kernel calls of the console's later subsystems (unit set-up,
// console modules, network services, the facade broker, the debug console).
// Until those subsystems exist these are small stand-ins that answer as the
// kernel expects; the network services stay off (nothing here listens on a
// socket unless a user configures an address, and no conversion does).
#pragma once

#include <cstdint>

class SysInfo;

// Unit set-up right after system information exists; a host may replace the
// routine (the platform's working-folder set-up plugs in here).
using KRNL_UNIT_INIT = uint32_t (*)(SysInfo* info);
void krnl_setUnitInitHook(KRNL_UNIT_INIT hook);
uint32_t initUnitInfo(SysInfo* info);
uint32_t initConsoleModules();

uint32_t startSocketService();
uint32_t stopSocketService();
uint32_t startDiscoveryService();
uint32_t stopDiscoveryService();

namespace UI {
uint32_t installNotifyCallbacks();
}

// Formatted print on the debug console, kept in a history of 500 lines and
// handed to the log sink (olib_log.h).
void dbgPrint(const char* format, ...);
// The last line printed (for tests and the monitor).
const char* dbgLastLine();

namespace DeviceControl {

class IBrokerNotifier;

class IFacade {
public:
    virtual ~IFacade() = default;
    virtual uint32_t isChangedById(uint8_t* changed, const uint32_t* rootIdPath) = 0;
    virtual uint32_t getRootNum(uint32_t* count) = 0;
    virtual uint32_t getRootId(uint32_t* rootId, uint32_t index) = 0;
};

class IFacadeNotifier {
public:
    virtual void attached(const char* rootName, IFacade* facade) = 0;
    virtual void detached(const char* rootName, IFacade* facade) = 0;
    virtual ~IFacadeNotifier() = default;
};

// The facade broker. Roots are published by the device-control task; until
// it exists no root is published, so syncFacade leaves every slot empty.
class Broker {
public:
    static Broker& getInstance();
    uint32_t initialize(uint32_t semaphoreId, IBrokerNotifier* notifier);
    uint32_t syncFacade(IFacade** slot, const char* rootName, uint32_t kind, uint32_t option, uint32_t,
                        IFacadeNotifier* observer);
    uint32_t releaseFacade(IFacade** slot, const char* rootName);
    // Publishing and withdrawing a root's facade (the device-control side).
    void publish(const char* rootName, IFacade* facade);
    void withdraw(const char* rootName);
    void reset();

private:
    Broker() = default;
};

} // namespace DeviceControl
