#include <cstring>
#include <map>
#include <mutex>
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
    // Every label of every scene maps its name: each table is indexed on its
    // first lookup, keeping the first row of a name as the plain search would.
    using Index = std::unordered_map<std::string_view, const char*>;
    static std::mutex lock;
    static std::map<std::pair<const NameRow*, std::size_t>, Index> indexes;
    const Index* index = nullptr;
    {
        const std::lock_guard<std::mutex> guard(lock);
        auto [it, added] = indexes.try_emplace({table, size});
        if (added)
            for (std::size_t i = 0; i < size; ++i)
                it->second.emplace(table[i].source, table[i].target);
        index = &it->second;
    }
    const auto found = index->find(name);
    return found == index->end() ? nullptr : found->second;
}

}  // namespace jn8s
