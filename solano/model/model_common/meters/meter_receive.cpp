#include "meter_receive.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The racks the plug-in host serves on the running console.
constexpr uint32_t kPluginRacks = 24;

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

struct MeterReceiveStore::State {
    std::mutex mutex;
    std::vector<uint8_t> frames;
    bool framesValid = false;
    bool receiving = false;
    bool started = false;
};

MeterReceiveStore& MeterReceiveStore::getInstance()
{
    static MeterReceiveStore store;
    return store;
}

MeterReceiveStore::State& MeterReceiveStore::state()
{
    static State s;
    return s;
}

uint32_t meter_decodeSharcFrame(const uint8_t* frame, uint32_t frameLength, uint32_t slot, uint32_t* values,
                                uint32_t count)
{
    if (frame == nullptr || frameLength != METER_FRAME_SIZE || slot >= METER_SLOTS || values == nullptr
        || count == 0)
        return 0x80000001;
    // Each slot has its own four values; a longer read stops there rather
    // than running into the next slots' meters.
    const uint32_t n = count < METER_VALUES_PER_SLOT ? count : METER_VALUES_PER_SLOT;
    for (uint32_t i = 0; i < n; ++i)
        values[i] = be32(frame + 22 + 16 * slot + 4 * i);
    return 0;
}

uint32_t MeterReceiveStore::readFrame(uint32_t* values, uint32_t count, uint32_t rack, uint32_t slot)
{
    State& s = state();
    if (s.frames.size() != METER_RACKS * METER_FRAME_SIZE)
        return 0x80000001;
    if (rack >= METER_RACKS)
        return 0x80000003;
    return meter_decodeSharcFrame(s.frames.data() + rack * METER_FRAME_SIZE, METER_FRAME_SIZE, slot, values,
                                  count);
}

uint32_t MeterReceiveStore::read(uint32_t* values, uint32_t count, uint32_t rack, uint32_t slot)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || values == nullptr)
        return 0x80000001;
    if (s.receiving && s.framesValid)
        return readFrame(values, count, rack, slot);
    std::memset(values, 0, size_t(count) * sizeof *values);
    return 0;
}

uint32_t MeterReceiveStore::start()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.frames.assign(METER_RACKS * METER_FRAME_SIZE, 0);
    s.started = true;
    return 0;
}

void MeterReceiveStore::stop()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.frames.clear();
    s.started = s.receiving = s.framesValid = false;
}

uint32_t MeterReceiveStore::storeFrame(uint32_t rack, const uint8_t* frame, uint32_t length)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || rack >= METER_RACKS || frame == nullptr || length != METER_FRAME_SIZE)
        return 0x80000001;
    std::memcpy(s.frames.data() + rack * METER_FRAME_SIZE, frame, METER_FRAME_SIZE);
    s.framesValid = true;
    return 0;
}

void MeterReceiveStore::setReceiving(bool on)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.receiving = on;
}

uint32_t meter_readPluginMeters(uint32_t* values, uint32_t length, uint32_t rack, uint32_t slot)
{
    const uint32_t r = MeterReceiveStore::getInstance().read(values, length / 4, rack, slot);
    return (r & 0x80000000u) ? 0x80000000 : r;
}

uint32_t readPluginMeter(uint32_t rack, uint32_t slot, uint32_t index, uint32_t* buffer, uint32_t length)
{
    if (rack >= kPluginRacks || slot >= METER_SLOTS || index >= 64)
        return 0x80000001;
    // The store's answer is passed on: without meters the host must not show
    // a buffer it never filled as if read.
    return meter_readPluginMeters(buffer, length, rack, slot);
}
