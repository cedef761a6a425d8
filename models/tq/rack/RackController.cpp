#include "RackController.h"

#include <mutex>

#include "RackGeometry.h"
#include "RackMemoryCallback.h"

namespace tq::rack {
namespace {

constexpr MMS::Result kFailed = 0x80000000u;

} // namespace

MMS::Result RackController::refreshSlot(uint32_t slot, bool unmountEmpty)
{
    if (slot >= kRackSlots || !racks_.registry || !racks_.host || !racks_.registry->isOpen())
        return kFailed;
    std::lock_guard lock(racks_.registry->mutex());
    std::string name;
    if (memory_.getRackPluginName(&name, slot) & 0x80000000u)
        return kFailed;
    int32_t id = 0;
    const bool running = racks_.host->getInstanceId(0, int32_t(slot), &id) >= 0;
    if (name.empty()) {
        if (unmountEmpty && running && racks_.host->unmountInstance(0, int32_t(slot)) < 0)
            return kFailed;
        return 0;
    }
    KestrelHost::UnitState state;
    int32_t dual = 0;
    if (racks_.registry->getClassDefaultValues(name, &state.values) < 0 ||
        racks_.registry->isDualMonoPlugin(name, &dual) < 0)
        return kFailed;
    const size_t count = state.values.size();
    const size_t perSide = dual ? count / 2 : count;
    if (perSide > kRackValuesPerSide)
        return kFailed;
    for (uint32_t side = 0; side < (dual ? 2u : 1u); ++side) {
        for (size_t n = 0; n < perSide; ++n) {
            int32_t v = 0;
            if (memory_.getRackParameter(&v, slot, side, uint32_t(n)) & 0x80000000u)
                return kFailed;
            state.values[side * perSide + n] = uint32_t(v);
        }
        int32_t bypass = 0;
        if (memory_.getRackBypass(&bypass, slot, side) & 0x80000000u)
            return kFailed;
        state.bypass[side] = bypass;
    }
    return racks_.host->mount(0, int32_t(slot), name, state) < 0 ? kFailed : 0;
}

MMS::Result RackController::refreshAllSlots(bool unmountEmpty, uint32_t* failedSlots)
{
    uint32_t failed = 0;
    for (uint32_t slot = 0; slot < kRackSlots; ++slot)
        if (refreshSlot(slot, unmountEmpty) & 0x80000000u)
            ++failed;
    if (failedSlots)
        *failedSlots = failed;
    return failed ? kFailed : 0;
}

} // namespace tq::rack
