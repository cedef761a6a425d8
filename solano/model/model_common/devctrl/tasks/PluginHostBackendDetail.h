// Results and limits shared by the files of the KX40 plug-in host's backend.
#pragma once

#include <cstdint>

namespace DeviceControl::detail {

constexpr int32_t kFailed = int32_t(0x80000000u);
constexpr int32_t kNoneLeft = int32_t(0x80000007u);
constexpr uint32_t kMaxLevels = 8;

} // namespace DeviceControl::detail
