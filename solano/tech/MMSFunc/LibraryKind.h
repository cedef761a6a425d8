// The library kinds of the KX40 engine (0 to 90) and the lookups the show
// file and the load item selector make on them. Kinds 0 to 80 are user
// libraries, 81 to 90 the read-only preset libraries.
#pragma once
#include <cstdint>

namespace MMSFUNC {

struct LibraryKindPlugins {
    uint32_t count;
    const char* const* names;
};

struct LibraryKindInfo {
    char title[40];
    uint32_t group;
    uint32_t itemLimit;
    const char* shortName;  // null: none
    char folder[28];        // item key of the kind in show files; empty: no list
    int32_t presetKind;     // -1: none
    const LibraryKindPlugins* plugins;
    uint32_t fieldIndex;
    const char* infoPath;   // null: none
};

inline constexpr uint32_t kLibraryKindCount = 91;
inline constexpr uint32_t kLastUserLibraryKind = 80;

// The row of kind 0..90; null above.
const LibraryKindInfo* getLibraryKindInfo(uint32_t kind);
// The plug-in names of an effect kind; count 0 and no names otherwise.
// 0x80000000 for a missing output.
uint32_t getLibraryKindPlugins(const char* const** names, uint32_t* count, uint32_t kind);
// The user kind whose preset kind is the argument; the argument when none.
uint32_t toUserLibraryKind(uint32_t kind);
// The first user kind (0..80) whose folder equals the text; -1 when none.
int32_t findLibraryKindByFolder(const char* folder);

// The subtype of an item from its kind and names (0 when none): output EQ
// 5 (mix, matrix, stereo bank EQ), 6 ("8BandPEQ"), 7 (monitor, cue);
// dynamics 8 to 13 by type; port-to-port patch 14 to 19 by section.
uint32_t getLibrarySubtype(uint32_t kind, const char* firstName, const char* secondName);

// Backup and undo file names of the engine, relative to a list's folder.
// Undo kinds: 0 store, 1 remove, 2 copy, each a sub-folder of the list's
// own folder (an undo copy never leaves it); any other kind has no undo
// folder (null).
const char* getBackupFolderName();
const char* getRecallUndoSceneFileName();
const char* getUndoFolderName(uint32_t undoKind);

extern const LibraryKindInfo kLibraryKindTable[kLibraryKindCount];

} // namespace MMSFUNC
