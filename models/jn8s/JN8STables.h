#pragma once

#include <cstddef>
#include <cstdint>

// The JN8S model's constant tables, generated from data/ (gen_tables.py).
namespace jn8s {

// One row of the parameter table: a name and its memory position.
struct JN8SParameterRow {
    const char* name;
    int element;
    int firstIndex;
    int lastIndex;
    int firstSubIndex;
    int lastSubIndex;
};

struct CategoryName {
    int id;
    const char* name;
};

// A JN8S parameter name and the name it takes on another model.
struct NameRow {
    const char* source;
    const char* target;
};

// An access rule: writes to the element's parameter (-1: every parameter)
// need permission element a, and b as well when it is not 0.
struct AccessRule {
    uint16_t element;
    int16_t parameter;
    uint16_t a;
    uint16_t b;
};

extern const JN8SParameterRow kParameterTable[];
extern const std::size_t kParameterTableSize;
extern const CategoryName kCategoryNames[];
extern const std::size_t kCategoryNamesSize;
extern const NameRow kTQNameTable[];
extern const std::size_t kTQNameTableSize;
extern const NameRow kKX3BNameTable[];
extern const std::size_t kKX3BNameTableSize;
// Stored as listed, unsorted.
extern const AccessRule kAccessRules[];
extern const std::size_t kAccessRulesSize;

// The first row named exactly `name`, or null.
const JN8SParameterRow* FindParameter(const char* name);
// The display name of a category id; "Unknown" for an id without one.
const char* CategoryIdToString(int category);
// The target name of the first row of `table` whose source is exactly `name`, or null.
const char* FindName(const NameRow* table, std::size_t size, const char* name);

}  // namespace jn8s
