#include <cstring>

#include "JN8STables.h"

namespace jn8s {

const JN8SParameterRow* FindParameter(const char* name) {
    for (std::size_t i = 0; i < kParameterTableSize; ++i)
        if (std::strcmp(kParameterTable[i].name, name) == 0)
            return &kParameterTable[i];
    return nullptr;
}

const char* CategoryIdToString(int category) {
    for (std::size_t i = 0; i < kCategoryNamesSize; ++i)
        if (kCategoryNames[i].id == category)
            return kCategoryNames[i].name;
    return "Unknown";
}

const char* FindName(const NameRow* table, std::size_t size, const char* name) {
    for (std::size_t i = 0; i < size; ++i)
        if (std::strcmp(table[i].source, name) == 0)
            return table[i].target;
    return nullptr;
}

}  // namespace jn8s
