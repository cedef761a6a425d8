// The static rows of a table-driven link: the parameters whose requests it
// reacts to, and the field-name aliases of a preview copy.
#pragma once
#include <cstdint>

namespace ParameterProc {

struct TriggerRow {
    const char* unit;    // null: the framework's own unit
    const char* field;   // the root's field name ("Mixing", "Console", ...)
    const char* rootId;  // null: the field's default root
    const char* path;    // below the root
    uint32_t size;       // of the path with its terminating zero
};

struct NameAlias {
    const char* name;
    uint32_t count;  // characters compared: the name's size with its zero
    const char* replacement;
};

} // namespace ParameterProc
