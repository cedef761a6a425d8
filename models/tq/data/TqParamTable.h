// The TQ parameter table: every TQ parameter name the converters use, with
// the console element it addresses, the instances (channels) it covers and
// the element parameters it covers. A name is the element's name, optionally
// followed by "/" and the parameter's name, and by markers that tell rows of
// the same parameter apart ("/72-87", "/17-24", ...).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tq {

struct TqParamRow {
    const char* name;
    uint16_t element;
    uint16_t firstInstance;
    uint16_t lastInstance;
    uint16_t firstParameter;
    uint16_t lastParameter;
};

// The row of a name (exact, case-sensitive), or null.
const TqParamRow* FindTqParameter(std::string_view name);

// Every row, sorted by name.
std::span<const TqParamRow> TqParameterRows();

}  // namespace tq
