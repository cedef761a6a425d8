#include "LoadItemSelector.h"

#include <cstring>

#include "FieldTables.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

const LoadTypeRow kLoadTypeTable[kLoadTypeRowCount] = {
    {"All", 0, kNoField, kNoField, nullptr, nullptr, nullptr},
    {"Setup", 1, kNoField, kNoField, nullptr, "Setup", "SetupParam_2"},
    {"Snapshot", 2, 9, 11, "EN00/slst", "SceneList", "SceneList_2"},
    {nullptr, 3, 13, 14, "EN00/llst", "LibraryList", "LibraryList_2"},
};

LoadItemSelector::~LoadItemSelector()
{
    delete[] buffer_;
}

uint32_t LoadItemSelector::formatNumber(char* target, uint32_t size, const char* number, uint32_t length)
{
    if (!target || !number || size == 0 || size < length)
        return 0x80000000u;
    const uint32_t n = length < size ? length : size - 1;
    std::memcpy(target, number, n);
    target[n] = '\0';
    return 0;
}

const LoadTypeRow* findLoadTypeByName(const char* name)
{
    if (!name)
        return nullptr;
    for (const LoadTypeRow& row : kLoadTypeTable) {
        if (row.name ? std::strcmp(row.name, name) == 0 : std::strncmp(name, "Lib/", 4) == 0)
            return &row;
    }
    return nullptr;
}

const LoadTypeRow* findLoadTypeByCategory(uint32_t category)
{
    for (const LoadTypeRow& row : kLoadTypeTable)
        if (row.category == category)
            return &row;
    return nullptr;
}

const LoadTypeRow* findLoadTypeByItemKey(const char* key)
{
    if (!key)
        return nullptr;
    for (const LoadTypeRow& row : kLoadTypeTable)
        if (row.itemKey && std::strcmp(row.itemKey, key) == 0)
            return &row;
    return nullptr;
}

const char* categoryNameOf(const char* name)
{
    if (name && std::strncmp(name, "Setup/", 6) == 0)
        return "Setup";
    return name;
}

uint32_t loadCategoryOf(LoadItemSelector* selector)
{
    if (!selector)
        return 0;
    const LoadTypeRow* row = findLoadTypeByName(categoryNameOf(selector->getLoadTypeName()));
    return row ? row->category : 0;
}

bool isItemSelected(LoadItemSelector* selector, const char* key, const char* fileName)
{
    if (!selector)
        return true;
    const char* name = categoryNameOf(selector->getLoadTypeName());
    if (!name || std::strcmp(name, "All") == 0)
        return true;
    if (key && std::strcmp(name, key) == 0)
        return true;
    const LoadTypeRow* row = findLoadTypeByName(name);
    if (!row || !row->itemKey || !key || std::strcmp(row->itemKey, key) != 0)
        return false;
    if (!fileName)
        return true;
    if (row->category != 2 && row->category != 3)
        return false;
    const LoadTypeRow* own = findLoadTypeByCategory(row->category);
    return own && own->listFileName && std::strcmp(own->listFileName, fileName) == 0;
}

uint32_t parseItemNumber(int32_t* value, const char* text, uint32_t length)
{
    if (!value || !text)
        return 0x80000000u;
    OVariant parsed;
    int32_t kind = 0;
    const uint32_t r = olib_stringToVariant(&parsed, &kind, text, length);
    if (r & 0x80000000u)
        return r;
    if (kind == 2) {
        *value = int32_t(parsed.getFloat() * 100.0f + 0.5f);
    } else {
        const int64_t n = kind == 1 ? int64_t(int32_t(parsed.getInteger())) : int64_t(parsed.getInteger());
        if (n > INT32_MAX / 100 || n < INT32_MIN / 100)
            return 0x80000000u;
        *value = int32_t(n * 100);
    }
    return 0;
}

} // namespace MMSFUNC
