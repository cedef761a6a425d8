#include <cstring>
#include <string_view>
#include <unordered_map>

#include "JN8STables.h"

namespace jn8s {

const JN8SParameterRow* FindParameter(const char* name) {
    // Every value of a conversion looks its row up: the table is indexed once,
    // keeping the first row of a name as the plain search would.
    static const std::unordered_map<std::string_view, const JN8SParameterRow*> index = [] {
        std::unordered_map<std::string_view, const JN8SParameterRow*> rows;
        for (std::size_t i = 0; i < kParameterTableSize; ++i)
            rows.emplace(kParameterTable[i].name, &kParameterTable[i]);
        return rows;
    }();
    const auto found = index.find(name);
    return found == index.end() ? nullptr : found->second;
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
