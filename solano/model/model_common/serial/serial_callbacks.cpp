#include "serial_callbacks.h"

#include "krnl.h"

namespace {

constexpr uint32_t kReceived = 0x10000;

// Woken once per fill: later bytes find the consumer busy with the ring.
uint32_t wakeOnFirstByte(int32_t task, uint32_t countBefore)
{
    if (countBefore == 0)
        krnl_postEvent(task, kReceived);
    return 0;
}

} // namespace

uint32_t comsh_onSerialByte(uint8_t, uint32_t countBefore) { return wakeOnFirstByte(17, countBefore); }
uint32_t comjk_onSerialByte(uint8_t, uint32_t countBefore) { return wakeOnFirstByte(16, countBefore); }
uint32_t calib_onSerialByte(uint8_t, uint32_t countBefore) { return wakeOnFirstByte(20, countBefore); }

uint32_t acs_onSerialByte(uint8_t, uint32_t)
{
    krnl_postEvent(28, kReceived);
    return 0;
}
