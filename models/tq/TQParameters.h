// The TQ parameter names the model serves (the TQ parameter table): name ->
// element, instances and parameters. A row's place in the table is the
// parameter's id.
#pragma once

#include <cstdint>
#include <string_view>

#include "TqParamTable.h"

namespace tq {

using ParameterRow = TqParamRow;

inline constexpr uint16_t kCoralEffectElement = 705;

// The row of a name, or null; its id when asked.
const ParameterRow* FindParameter(std::string_view name, int* id = nullptr);
const ParameterRow* ParameterById(int id);

} // namespace tq
