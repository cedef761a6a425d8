// The generated KX40 naming tables (data/gen_kx40_naming.py).
#pragma once

#include <cstddef>

namespace kx40::data {

struct ParameterRow {
    const char* name;
    int id;
    int firstIndex;
    int lastIndex;
    int subIndex;
};

struct EnumText {
    int value;
    const char* text;
};

struct EnumList {
    const EnumText* rows;
    std::size_t size;
};

struct EnumParameter {
    const char* name;
    int list;
    const char* linked;  // null for most
};

extern const ParameterRow kParameterRows[];
extern const std::size_t kParameterRowCount;
extern const EnumList kEnumLists[];
extern const std::size_t kEnumListCount;
extern const EnumParameter kEnumParameters[];
extern const std::size_t kEnumParameterCount;

}  // namespace kx40::data
