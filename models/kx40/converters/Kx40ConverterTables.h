// The generated data of the KX40 to TQ converters
// (data/gen_kx40_converter_tables.py): the TQ name of every KX40 parameter
// they carry, the 19 value tables and the effect rack trees.
#pragma once

#include <cstddef>

namespace kx40::conv {

struct NamePair {
    const char* kx40;
    const char* tq;
};

struct ValuePair {
    int key;
    int value;
};

struct ValueTableData {
    const char* name;
    const ValuePair* rows;
    std::size_t size;
};

enum class StepKind { Copy, Offset, Divide, Map, Table };

struct StepRow {
    StepKind kind;
    int argument;  // offset, divisor or table number
    const ValuePair* map;
    int mapSize;
};

// Steps that convert the value for the plug-in types listed.
struct CaseRow {
    const int* types;
    int typeCount;
    const StepRow* steps;
    int stepCount;
};

enum class CoralShape { IfNot, When, Switch, Q58 };

struct CoralTreeRow {
    int number;
    const char* const* ids;
    int idCount;
    CoralShape shape;
    const int* values;  // IfNot: the values not copied
    int valueCount;
    const CaseRow* cases;  // When: one case; Switch: in order
    int caseCount;
};

extern const NamePair kNameRows[];
extern const std::size_t kNameRowCount;
extern const ValueTableData kValueTables[];  // tables 1..19 at 0..18
extern const CoralTreeRow kCoralTrees[];
extern const std::size_t kCoralTreeCount;

}  // namespace kx40::conv
