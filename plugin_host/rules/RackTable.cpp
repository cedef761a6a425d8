#include "RackTable.h"

#include <cstring>

namespace KestrelHost {
namespace {

const PluginRackEntry* find(RackTableVariant variant, const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0;; ++i) {
        const PluginRackEntry& e = getPluginRackEntry(variant, i);
        if (!e.name[0])
            return nullptr;
        if (std::strcmp(e.name, name) == 0)
            return &e;
    }
}

} // namespace

const PluginRackEntry& getPluginRackEntry(RackTableVariant variant, size_t row)
{
    const bool full = variant == RackTableVariant::Full;
    const size_t rows = full ? kPluginRackTableFullRows : kPluginRackTableReducedRows;
    const PluginRackEntry* table = full ? kPluginRackTableFull : kPluginRackTableReduced;
    return table[row < rows && row < 128 ? row : rows];
}

int32_t getPluginSlotCount(RackTableVariant variant, const char* name, int32_t* slots)
{
    if (!slots)
        return int32_t(0x80000001u);
    const PluginRackEntry* e = find(variant, name);
    *slots = e ? e->slots : 0;
    return 0;
}

int32_t getPluginPlacementKind(RackTableVariant variant, const char* name, uint8_t* kind)
{
    if (!kind)
        return int32_t(0x80000001u);
    const PluginRackEntry* e = find(variant, name);
    *kind = e ? e->kind : 0;
    return 0;
}

} // namespace KestrelHost
