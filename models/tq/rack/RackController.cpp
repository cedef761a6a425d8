#include "RackController.h"

#include <map>
#include <mutex>
#include <vector>

#include "RackGeometry.h"
#include "RackMemoryCallback.h"
#include "olib_OVariant.h"

namespace tq::rack {
namespace {

constexpr MMS::Result kFailed = 0x80000000u;

} // namespace

MMS::Result RackController::refreshSlot(uint32_t slot, bool unmountEmpty)
{
    if (slot >= kRackSlots || !host_.isOpen())
        return kFailed;
    std::lock_guard lock(racks_.registry->mutex());
    std::string name;
    if (memory_.getRackPluginName(&name, slot) & 0x80000000u)
        return kFailed;
    if (name.empty()) {
        if (unmountEmpty && host_.mountWithValues(0, int32_t(slot), name, nullptr, 0, nullptr, 0, 0, 0) < 0)
            return kFailed;
        return 0;
    }
    std::vector<uint32_t> defaults;
    int32_t dual = 0;
    if (racks_.registry->getClassDefaultValues(name, &defaults) < 0 ||
        racks_.registry->isDualMonoPlugin(name, &dual) < 0)
        return kFailed;
    const size_t perSide = dual ? defaults.size() / 2 : defaults.size();
    if (perSide > kRackValuesPerSide)
        return kFailed;
    std::vector<uint32_t> values[2];
    int32_t bypass[2] = {0, 0};
    for (uint32_t side = 0; side < 2; ++side) {
        const size_t count = side == 0 || dual ? perSide : 0;
        for (size_t n = 0; n < count; ++n) {
            int32_t v = 0;
            if (memory_.getRackParameter(&v, slot, side, uint32_t(n)) & 0x80000000u)
                return kFailed;
            values[side].push_back(uint32_t(v));
        }
        if (memory_.getRackBypass(&bypass[side], slot, side) & 0x80000000u)
            return kFailed;
    }
    return host_.mountWithValues(0, int32_t(slot), name, values[0].data(), uint32_t(values[0].size() * 4),
                                 values[1].data(), uint32_t(values[1].size() * 4), bypass[0], bypass[1]) < 0
               ? kFailed
               : 0;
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

MMS::Result RackController::sampleRateOfCode(uint32_t code, uint32_t* rate)
{
    if (!rate)
        return kFailed;
    *rate = code <= 16 && code % 4 == 0 ? 44100 : 48000;
    return 0;
}

std::vector<RackController::Run> RackController::runsOf(const std::vector<std::pair<uint32_t, uint32_t>>& numbered)
{
    std::vector<Run> runs;
    for (const auto& [number, value] : numbered) {
        if (runs.empty() || runs.back().first + runs.back().values.size() != number)
            runs.push_back(Run{number, {}});
        runs.back().values.push_back(value);
    }
    return runs;
}

MMS::Result RackController::synchronize(const std::function<void(uint8_t)>& edited)
{
    MMS::IField* field = memory_.field();
    if (!field || !host_.isOpen())
        return kFailed;
    std::lock_guard lock(racks_.registry->mutex());
    bool remount[kRackSlots] = {};
    // (slot, side) -> changed (number, value), in the order the walk finds them.
    std::map<std::pair<uint32_t, uint32_t>, std::map<uint32_t, uint32_t>> values;
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, int32_t>> bypasses;
    auto report = [&](uint8_t origin) {
        if (edited && origin != kQuietOrigin)
            edited(origin);
    };
    uint32_t ids[8] = {};
    uint32_t indices[8] = {};
    uint32_t levels = 0;
    for (;;) {
        OVariant value;
        uint8_t origin = 0;
        if (field->getNextChangedPrmById(&value, &origin, ids, indices, &levels, 8, nullptr, true, kFollowerClient) &
            0x80000000u)
            break;
        const uint32_t slot = indices[0];
        if (origin == kInstanceOrigin || slot >= kRackSlots)
            continue;
        switch (memory_.entryOf(ids, levels)) {
        case CKestrelParameterAccessor::kPluginName:
            remount[slot] = true;
            report(origin);
            break;
        case CKestrelParameterAccessor::kParameter:
            values[{slot, indices[2]}][indices[3]] = uint32_t(value.getInteger());
            report(origin);
            break;
        case CKestrelParameterAccessor::kBypass:
            bypasses.push_back({{slot, indices[2]}, int32_t(value.getInteger())});
            report(origin);
            break;
        default:
            break;
        }
    }
    uint32_t failed = 0;
    for (uint32_t slot = 0; slot < kRackSlots; ++slot)
        if (remount[slot] && (refreshSlot(slot, true) & 0x80000000u))
            ++failed;
    for (const auto& [at, changed] : values) {
        const auto [slot, side] = at;
        // A remounted slot took every value from the memory already.
        uint32_t count = 0;
        if (remount[slot] || racks_.host->getSideParameterCount(0, int32_t(slot), int32_t(side), &count) < 0)
            continue;
        std::vector<std::pair<uint32_t, uint32_t>> kept;
        for (const auto& [number, v] : changed)
            if (number < count)
                kept.push_back({number, v});
        for (const Run& run : runsOf(kept))
            if (racks_.host->setParameterValues(0, int32_t(slot), int32_t(side), run.first, run.values.data(),
                                                uint32_t(run.values.size())) < 0)
                ++failed;
    }
    for (const auto& [at, bypass] : bypasses) {
        int32_t id = 0;
        if (!remount[at.first] && racks_.host->getInstanceId(0, int32_t(at.first), &id) >= 0 &&
            racks_.host->setBypass(0, int32_t(at.first), int32_t(at.second), bypass) < 0)
            ++failed;
    }
    return failed ? kFailed : 0;
}

} // namespace tq::rack
