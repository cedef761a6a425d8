#include "LibraryKind.h"

#include <cstring>

namespace MMSFUNC {

const LibraryKindInfo* getLibraryKindInfo(uint32_t kind)
{
    return kind < kLibraryKindCount ? &kLibraryKindTable[kind] : nullptr;
}

uint32_t getLibraryKindPlugins(const char* const** names, uint32_t* count, uint32_t kind)
{
    if (!names || !count)
        return 0x80000000u;
    *names = nullptr;
    *count = 0;
    const LibraryKindInfo* info = getLibraryKindInfo(kind);
    if (info && info->plugins) {
        *names = info->plugins->names;
        *count = info->plugins->count;
    }
    return 0;
}

uint32_t toUserLibraryKind(uint32_t kind)
{
    for (uint32_t k = 0; k <= kLastUserLibraryKind; ++k) {
        const int32_t preset = kLibraryKindTable[k].presetKind;
        if (preset != -1 && uint32_t(preset) == kind)
            return k;
    }
    return kind;
}

int32_t findLibraryKindByFolder(const char* folder)
{
    if (!folder)
        return -1;
    for (uint32_t k = 0; k <= kLastUserLibraryKind; ++k) {
        const char* own = kLibraryKindTable[k].folder;
        if (own[0] != '\0' && std::strcmp(own, folder) == 0)
            return int32_t(k);
    }
    return -1;
}

} // namespace MMSFUNC
