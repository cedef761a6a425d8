// The meter receive store: the latest meter frame of each of the 32 effect
// racks, read by the plug-in host for the meters of a plug-in slot. No task
// fills it in this program (the console's meter receive task has no body
// here), so the store is never started and every read reports failure; the
// reading side and the frame decoder stand ready for a receiver.
#pragma once

#include <cstdint>

constexpr uint32_t METER_FRAME_SIZE = 278;
constexpr uint32_t METER_RACKS = 32;
constexpr uint32_t METER_SLOTS = 16;
// Meter values of one plug-in slot in a frame.
constexpr uint32_t METER_VALUES_PER_SLOT = 4;

// Values of slot s at 22 + 16 s + 4 i, big-endian: at most the slot's own
// four values (0x80000001 for a bad frame, slot, output or count).
uint32_t meter_decodeSharcFrame(const uint8_t* frame, uint32_t frameLength, uint32_t slot, uint32_t* values,
                                uint32_t count);

class MeterReceiveStore {
public:
    static MeterReceiveStore& getInstance();
    // 0x80000001 when not started or without output; zeros while no frames
    // are received; else the decoder on the rack's frame.
    uint32_t read(uint32_t* values, uint32_t count, uint32_t rack, uint32_t slot);

    // The receiver's side.
    uint32_t start();
    void stop();
    uint32_t storeFrame(uint32_t rack, const uint8_t* frame, uint32_t length);
    void setReceiving(bool on);

private:
    MeterReceiveStore() = default;
    struct State;
    // With the store locked.
    uint32_t readFrame(uint32_t* values, uint32_t count, uint32_t rack, uint32_t slot);
    State& state();
};

// Reads length / 4 values; any failure of the store becomes 0x80000000.
uint32_t meter_readPluginMeters(uint32_t* values, uint32_t length, uint32_t rack, uint32_t slot);

// The plug-in host's meter read of a rack slot: 0x80000001 for a rack
// outside the plug-in racks, a slot of 16 or more or a meter index of 64 or
// more; otherwise the store's result.
uint32_t readPluginMeter(uint32_t rack, uint32_t slot, uint32_t index, uint32_t* buffer, uint32_t length);
