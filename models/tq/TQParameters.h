// The TQ parameter names the model serves: name -> element, instances and
// parameters. Until the derived parameter table is wired in, the names are
// the element-level names of the scene record's elements and the Coral rack
// element; a name addresses every instance and parameter of its element.
#pragma once

#include <cstdint>
#include <string_view>

namespace tq {

struct ParameterRow {
    const char* name;
    uint16_t element;
    uint16_t firstInstance;
    uint16_t lastInstance;
    uint16_t firstParam;
    uint16_t lastParam;
};

inline constexpr uint16_t kCoralEffectElement = 705;

// The row of a name, or null. The row's index is the parameter's id.
const ParameterRow* FindParameter(std::string_view name, int* id = nullptr);
const ParameterRow* ParameterById(int id);

} // namespace tq
