#include <cstring>

#include "ConsoleStandins.h"
#include "DevCtrlCommon.h"
#include "PlatformTask.h"

namespace DeviceControl {

namespace {

class ComcliStandin : public PlatformTask {
public:
    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override
    {
        *events = nullptr;
        *count = 0;
        return 0;
    }
    uint32_t getEventTimeout(int32_t* ms) override
    {
        *ms = -1;
        return 0;
    }
    uint32_t getEventPattern(uint32_t* pattern) override
    {
        *pattern = 0xFFFFFFFF;
        return 0;
    }
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override
    {
        *list = nullptr;
        *count = 0;
    }
    void onEvent(uint32_t events) override
    {
        if (events & kEventPause)
            krnl_postEvent(kTaskDevctrl, kEventStopped);
    }
    uint32_t onCommand(KRNL_COMMAND* command) override
    {
        if (command == nullptr)
            return 0x80000000;
        // With no unit synchronised a global-paste start is answered as cancelled.
        if ((command->commandWord & 0x7F) == 2) {
            uint8_t payload[KRNL_COMMAND_PAYLOAD] = {};
            sendCommand(uint16_t(kTaskDevctrl << 8 | 6), payload, nullptr);
        }
        return 0;
    }
    void onStart() override {}
    void onIdle() override {}
    void onStop() override {}
};

} // namespace

int comcliStandinMain(const char* parent, const char* own, void*)
{
    ComcliStandin task;
    return task.run(parent, own);
}

} // namespace DeviceControl
