// Receive callbacks of the serial ports: they wake the task that consumes a
// port's ring (event 0x10000), called on the port's receive thread with the
// byte and the count the ring held before it.
#pragma once

#include <cstdint>

uint32_t comsh_onSerialByte(uint8_t byte, uint32_t countBefore);
uint32_t comjk_onSerialByte(uint8_t byte, uint32_t countBefore);
uint32_t calib_onSerialByte(uint8_t byte, uint32_t countBefore);
uint32_t acs_onSerialByte(uint8_t byte, uint32_t countBefore);
