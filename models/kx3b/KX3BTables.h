#pragma once

// The KX3B model's constant tables, generated from data/ by data/gen_tables.py.
namespace kx3b {

// A parameter name and the memory positions it covers: element, channels
// first..last, parameter words subFirst..subLast.
struct ParameterRow {
    const char* name;
    int element;
    int first;
    int last;
    int subFirst;
    int subLast;
};

struct NamePair {
    const char* source;
    const char* target;
};

inline constexpr int kParameterCount = 465;
inline constexpr int kTqNameCount = 221;
inline constexpr int kJn8sNameCount = 203;

extern const ParameterRow kParameterTable[kParameterCount];
extern const NamePair kTqNames[kTqNameCount];
extern const NamePair kJn8sNames[kJn8sNameCount];

// The first row of that name, or null.
const ParameterRow* FindParameter(const char* name);
// The target of the first pair whose source is name, or null.
const char* FindPair(const NamePair* pairs, int count, const char* name);

}  // namespace kx3b
