#include "LayoutTable.h"

#include <cstring>

namespace KestrelHost {
namespace {
constexpr int32_t kNullArgument = int32_t(0x80000001u);
constexpr int32_t kNoRow = int32_t(0x80000004u);

// The first row of that name that has what the caller needs.
template <class Has>
const PluginLayoutEntry* findLayoutRow(const char* name, Has has)
{
    for (size_t i = 0; i < kPluginLayoutTableRows && i < 128; ++i) {
        const PluginLayoutEntry& e = kPluginLayoutTable[i];
        if (!e.name || !*e.name)
            break;
        if (std::strcmp(e.name, name) == 0 && has(e))
            return &e;
    }
    return nullptr;
}

const PluginLayoutEntry* anyRow(const char* name)
{
    return findLayoutRow(name, [](const PluginLayoutEntry&) { return true; });
}
const PluginLayoutEntry* rowWithPages(const char* name)
{
    return findLayoutRow(name, [](const PluginLayoutEntry& e) { return e.pageCount > 0; });
}
} // namespace

const PluginLayoutEntry& getPluginLayoutEntry(size_t row)
{
    static const PluginLayoutEntry empty{"", 0, 0, nullptr, 0, nullptr, 0, nullptr, 0};
    return row < kPluginLayoutTableRows && row < 128 ? kPluginLayoutTable[row] : empty;
}

int32_t findPluginLayout(const char* name, const PluginLayoutEntry** row)
{
    if (!name || !row)
        return kNullArgument;
    *row = anyRow(name);
    return *row ? 0 : kNoRow;
}

int32_t getLayoutPanelSize(const char* name, int32_t* width, int32_t* height)
{
    if (!width || !height)
        return kNullArgument;
    const PluginLayoutEntry* row = nullptr;
    const int32_t r = findPluginLayout(name, &row);
    if (r < 0)
        return int32_t((uint32_t(r) << 4) | 0x80000002u);
    *width = row->width;
    *height = row->height;
    return 0;
}

int32_t getLayoutKnobParameter(const char* name, int32_t page, int32_t knob, int32_t* parameter)
{
    if (!name || !parameter)
        return kNullArgument;
    if (page == -1 || knob == -1) {
        *parameter = -1;
        return 0;
    }
    const PluginLayoutEntry* row = rowWithPages(name);
    if (!row)
        return kNoRow;
    if (page < 0 || size_t(page) >= row->pageCount || knob < 0 || knob > 7)
        return int32_t(0x80000005u);
    *parameter = row->pages[page].knobs[knob];
    return 0;
}

int32_t layoutHasParameterControl(const char* name, int32_t part, int32_t side, int32_t index, int32_t* flag)
{
    if (!name || !flag)
        return kNullArgument;
    *flag = 0;
    if (index == -1)
        return 0;
    const PluginLayoutEntry* row =
        findLayoutRow(name, [](const PluginLayoutEntry& e) { return e.controlCount > 0; });
    if (!row)
        return kNoRow;
    const uint32_t n = uint32_t(row->controlCount);
    uint32_t low = 0, high = 0;
    switch (part) {
    case 0: low = 0, high = n; break;
    case 1: low = 0, high = n / 2; break;
    case 2: low = n / 2, high = n; break;
    default: return 0;
    }
    const uint32_t i = uint32_t(index) + (side == 1 ? n / 2 : 0);
    if (i >= low && i < high && row->controls[i].width > 0 && row->controls[i].height > 0)
        *flag = 1;
    return 0;
}

int32_t getLayoutParameterControl(const char* name, int32_t index, const LayoutControl** control)
{
    if (!name || !control)
        return kNullArgument;
    const PluginLayoutEntry* row = anyRow(name);
    if (!row)
        return kNoRow;
    if (index < 0 || size_t(index) >= row->controlCount)
        return int32_t(0x80000002u);
    *control = &row->controls[index];
    return 0;
}

int32_t findLayoutKnobOfParameter(const char* name, int32_t parameter, int32_t* page, int32_t* knob)
{
    if (!name || !page || !knob)
        return kNullArgument;
    *knob = -1;
    const PluginLayoutEntry* row = rowWithPages(name);
    if (!row)
        return kNoRow;
    const int32_t first = *page == -1 ? 0 : *page;
    const int32_t last = *page == -1 ? int32_t(row->pageCount) - 1 : *page;
    for (int32_t p = first; p <= last && p >= 0 && size_t(p) < row->pageCount; ++p)
        for (int32_t k = 0; k < 8; ++k)
            if (row->pages[p].knobs[k] == parameter) {
                *page = p;
                *knob = k;
                return 0;
            }
    return int32_t(0x80000002u);
}

int32_t findLayoutKnobOfParameterAnyPage(const char* name, int32_t parameter, int32_t* page, int32_t* knob)
{
    if (!page)
        return kNullArgument;
    int32_t r = findLayoutKnobOfParameter(name, parameter, page, knob);
    if (r >= 0 || *page == -1)
        return r;
    int32_t any = -1;
    r = findLayoutKnobOfParameter(name, parameter, &any, knob);
    if (r < 0)
        return int32_t((uint32_t(r) << 4) | 0x80000002u);
    *page = any;
    return 0;
}

int32_t findLayoutParameterSet(const char* name, int32_t mode, int32_t key, const LayoutParameterSet** set)
{
    if (!name || !set)
        return kNullArgument;
    const PluginLayoutEntry* row = anyRow(name);
    if (!row)
        return kNoRow;
    if (mode != 0 && mode != 1)
        return int32_t(0x80000006u);
    for (size_t i = 0; i < row->setCount; ++i)
        if ((mode == 0 ? row->sets[i].firstKey : row->sets[i].secondKey) == key) {
            *set = &row->sets[i];
            return 0;
        }
    return int32_t(0x80000002u);
}

int32_t findLayoutParameterSetByFirstKey(const char* name, int32_t key, const LayoutParameterSet** set)
{
    return findLayoutParameterSet(name, 0, key, set);
}

int32_t findLayoutParameterSetBySecondKey(const char* name, int32_t key, const LayoutParameterSet** set)
{
    return findLayoutParameterSet(name, 1, key, set);
}

int32_t getLayoutLabelPositions(const char* name, const LayoutControl** positions, size_t* count)
{
    if (!name || !positions || !count)
        return kNullArgument;
    *positions = nullptr;
    *count = 0;
    const PluginLayoutEntry* row = anyRow(name);
    if (!row)
        return kNoRow;
    *positions = row->controls;
    *count = row->controlCount;
    return 0;
}

bool parameterSetContains(const LayoutParameterSet* set, int32_t parameter)
{
    if (!set)
        return false;
    for (size_t i = 0; i < set->count; ++i)
        if (set->parameters[i] == parameter)
            return true;
    return false;
}

int32_t getLayoutKnobPages(const char* name, std::vector<const LayoutPage*>* pages)
{
    if (!name || !pages)
        return kNullArgument;
    pages->clear();
    const PluginLayoutEntry* row = anyRow(name);
    if (!row)
        return kNoRow;
    for (size_t i = 0; i < row->pageCount; ++i)
        pages->push_back(&row->pages[i]);
    return 0;
}

} // namespace KestrelHost
