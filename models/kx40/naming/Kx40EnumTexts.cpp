#include "Kx40EnumTexts.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "Kx40NamingData.h"

namespace kx40 {
namespace {

const data::EnumParameter* FindEnumParameter(const std::string& name) {
    static const auto index = [] {
        std::unordered_map<std::string_view, const data::EnumParameter*> map;
        for (std::size_t i = 0; i < data::kEnumParameterCount; ++i)
            map.emplace(data::kEnumParameters[i].name, &data::kEnumParameters[i]);
        return map;
    }();
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

const data::EnumList* ListOf(const std::string& name) {
    const data::EnumParameter* p = FindEnumParameter(name);
    if (!p || p->list < 0 || static_cast<std::size_t>(p->list) >= data::kEnumListCount)
        return nullptr;
    return &data::kEnumLists[p->list];
}

}  // namespace

const char* valueToEnumText(const std::string& name, int value) {
    const data::EnumList* list = ListOf(name);
    if (!list)
        return nullptr;
    for (std::size_t i = 0; i < list->size; ++i)
        if (list->rows[i].value == value)
            return list->rows[i].text;
    return nullptr;
}

int enumTextToValue(const std::string& name, const std::string& text) {
    const data::EnumList* list = ListOf(name);
    if (!list)
        return 0;
    for (std::size_t i = 0; i < list->size; ++i)
        if (text == list->rows[i].text)
            return list->rows[i].value;
    return 0;
}

int enumTextToValueInList(int number, const char* text) {
    if (number < 0 || static_cast<std::size_t>(number) >= data::kEnumListCount || !text)
        return 0;
    const data::EnumList& list = data::kEnumLists[number];
    for (std::size_t i = 0; i < list.size; ++i)
        if (std::strcmp(text, list.rows[i].text) == 0)
            return list.rows[i].value;
    return 0;
}

const char* linkedParameterName(const std::string& name) {
    const data::EnumParameter* p = FindEnumParameter(name);
    return p ? p->linked : nullptr;
}

int enumListOf(const std::string& name) {
    const data::EnumParameter* p = FindEnumParameter(name);
    return p ? p->list : -1;
}

}  // namespace kx40
