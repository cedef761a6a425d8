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

uint32_t getLibrarySubtype(uint32_t kind, const char* firstName, const char* secondName)
{
    const char* first = firstName ? firstName : "";
    const char* second = secondName ? secondName : "";
    if (kind == 1) {
        static const struct {
            const char* word;
            uint32_t code;
        } kWords[] = {{"Mix", 5}, {"Matrix", 5}, {"Stereo", 5}, {"8BandPEQ", 6}, {"Monitor", 7}, {"Cue", 7}};
        for (const auto& w : kWords)
            if (std::strstr(second, w.word))
                return w.code;
        return 0;
    }
    if (kind == 2) {
        static const char* const kTypes[] = {"KX Comp", "Classic Comp", "EXPANDER", "GATE", "DUCKING", "DE-ESSER"};
        for (uint32_t i = 0; i < 6; ++i)
            if (std::strcmp(second, kTypes[i]) == 0)
                return 8 + i;
        return 0;
    }
    if (kind == 17) {
        static const char* const kSections[] = {"LOCAL", "WX1", "WX2", "WX3", "WX4", "SLOT TO SLOT"};
        for (uint32_t i = 0; i < 6; ++i)
            if (std::strcmp(first, kSections[i]) == 0)
                return 14 + i;
    }
    return 0;
}

const char* getBackupFolderName() { return "../Backup"; }

const char* getRecallUndoSceneFileName() { return "RecallUndoSceneData.dms"; }

const char* getUndoFolderName(uint32_t undoKind)
{
    switch (undoKind) {
    case 0:
        return "storeUndo";
    case 1:
        return "removeUndo";
    case 2:
        return "copyUndo";
    default:
        return nullptr;
    }
}

} // namespace MMSFUNC
