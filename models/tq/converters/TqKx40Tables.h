// The tables of the converter from TQ to KX40, generated from the KX40 to TQ
// converter's data (data/gen_kx40_inverse_tables.py).
#pragma once

#include <cstddef>

#include "TqInverseTables.h"

namespace tq::conv {

// The step that takes a TQ effect value back to its KX40 rack parameter.
enum class Kx40Back {
    Copy,
    Offset,       // value + argument
    Times5Minus,  // (value - argument) * 5: back from Divide(5) ; Offset(argument)
    Table18,      // back through value table 18 of the KX40 converter
    Table19,      // back through value table 19
};

// For effect type `type`, the TQ name `tq` goes to the KX40 name `kx40`.
struct Kx40EffectRoute {
    const char* tq;
    const char* kx40;
    int type;
    Kx40Back back;
    int argument;
};

// A TQ value and the first KX40 value the KX40 converter turns into it.
struct Kx40Pair {
    int tq;
    int kx40;
};

// Value table `table` of the KX40 converter, read back.
struct Kx40BackTable {
    int table;
    const Kx40Pair* rows;
    std::size_t size;
};

// A plug-in of the KX40's effect or Coral plug-in list: its number, its name
// and the rack slots it takes (0: none, the empty name).
struct Kx40Plugin {
    int number;
    const char* name;
    int slotSize;
};

// A KX40 parameter that holds a text of a value list, and the numbers the
// list has a text for.
struct Kx40TextValues {
    const char* kx40;
    const int* numbers;
    std::size_t size;
};

extern const InverseName kKX40Names[];
extern const std::size_t kKX40NamesSize;
extern const RefusedLabel kKX40Refused[];
extern const std::size_t kKX40RefusedSize;
extern const Kx40EffectRoute kKX40EffectRoutes[];
extern const std::size_t kKX40EffectRoutesSize;
extern const Kx40BackTable kKX40BackTables[];
extern const std::size_t kKX40BackTablesSize;
extern const Kx40TextValues kKX40TextValues[];
extern const std::size_t kKX40TextValuesSize;
extern const Kx40Plugin kKX40EffectPlugins[];
extern const std::size_t kKX40EffectPluginsSize;
extern const Kx40Plugin kKX40CoralPlugins[];
extern const std::size_t kKX40CoralPluginsSize;

inline Table<InverseName> KX40Names() { return {kKX40Names, kKX40NamesSize}; }
inline Table<RefusedLabel> KX40Refused() { return {kKX40Refused, kKX40RefusedSize}; }
inline Table<Kx40EffectRoute> KX40EffectRoutes() { return {kKX40EffectRoutes, kKX40EffectRoutesSize}; }
inline Table<Kx40BackTable> KX40BackTables() { return {kKX40BackTables, kKX40BackTablesSize}; }
inline Table<Kx40TextValues> KX40TextValues() { return {kKX40TextValues, kKX40TextValuesSize}; }
inline Table<Kx40Plugin> KX40EffectPlugins() { return {kKX40EffectPlugins, kKX40EffectPluginsSize}; }
inline Table<Kx40Plugin> KX40CoralPlugins() { return {kKX40CoralPlugins, kKX40CoralPluginsSize}; }

}  // namespace tq::conv
