// What the parts of the advanced task share: the console memory entries it
// watches and the notice it gives the other tasks.
#pragma once
#include <cstdint>

#include "krnl_services.h"

namespace DeviceControl::detail {

inline constexpr uint32_t kEntryMixing = 0, kEntryProperty = 1, kEntrySetup = 4, kEntrySceneList = 9,
                   kEntryPresetList = 13, kEntryRemoteInfo = 18;
inline const uint32_t kWatchedEntries[] = {kEntrySceneList, kEntryPresetList, kEntrySetup, kEntryRemoteInfo};

inline uint32_t notifyOthers(uint32_t bits)
{
    return krnl_notifyTasks(0, bits, nullptr);
}

} // namespace DeviceControl::detail
