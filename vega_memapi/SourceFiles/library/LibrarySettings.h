// Where the revisions of the library code differ: the element ids and library
// numbers that single libraries treat specially, and the model's own routines
// the libraries call (reached by pointer, so the library code names no rule).
#pragma once

#include <cstdint>

namespace vega {

class CMixerMemory;

constexpr uint16_t kNoLibrary = 0xFFFF;

struct LibraryHooks {
    // Completes an exported or copied scene entry 0 with the model's scene-0
    // defaults (record: the entry's record).
    void (*storeDefaultsToEntry)(CMixerMemory& memory, uint8_t* record) = nullptr;
    // Completes the clipboard copy of scene entry 0: present values the scene
    // keeps, the scene-0 defaults and the patch presets (record: the clipboard).
    void (*completeSceneCopy)(CMixerMemory& memory, uint8_t* record) = nullptr;
    // Recomputes the channel-on states after a whole record was written.
    void (*updateChannelOnStates)(CMixerMemory& memory, uint32_t planes) = nullptr;
    // Switches the model's recall procedures to recalling every cell (focus
    // and recall-safe rules off) while a conversion recalls an entry.
    void (*setRecallAll)(CMixerMemory& memory, bool on) = nullptr;
    // Whether the model knows a plug-in name of the rack (16 characters).
    bool (*isRackPluginName)(const char* name) = nullptr;
};

struct LibraryRevisionSettings {
    // Elements read or written by the library operations.
    uint32_t commentElement = 1;      // one channel, eight 4-byte parameters
    uint32_t dateTimeElement = 2;     // six 1-byte channels
    uint32_t titleElement = 403;      // channel = status channel, parameters 0-3
    uint32_t protectAlwaysElement = 405;  // parameter 0 may be written into a protected entry
    uint32_t effectEntryElement = 416;    // the effect rack's current library entry
    uint32_t rackMountElement = 132;
    uint32_t rackMountEffectElement = 133;
    uint32_t effectElement = 136;         // parameter 10: the effect type
    uint32_t effectAvailableElement = 355;
    uint32_t lcrSummaryElement = 494;
    uint32_t inputLcrElement = 48;
    uint32_t mixLcrElement = 79;
    uint32_t coralEffectElement = 705;
    uint32_t sceneSafeRackElement = 320;  // per slot side: keep the rack at a scene recall
    uint32_t sceneRecallRackElement = 12; // per slot side: the scene recalls the rack
    uint32_t sceneRecallAllElement = 4;   // 0: the scene recalls every rack slot
    uint32_t pasteRackElement = 195;      // per slot side: the global paste pastes the rack
    // When this setup value is set, cleared undo state is also written into the record being written.
    uint32_t undoIntoRecordElement = 384;
    uint32_t undoIntoRecordParam = 45;

    // Library numbers with their own rules.
    uint16_t sceneLibrary = 0;
    uint16_t outputChannelLibrary = 4;  // cross-type recall between mix, matrix and stereo records
    uint16_t outputEqLibrary = 6;       // cross-type recall that the records allow
    uint16_t graphicEqLibrary = 8;
    uint16_t effectLibrary = 9;
    uint16_t navigableExtraLibrary = 20;  // navigates like scenes and effects; store code 14
    uint16_t highEntryLibraries[3] = {1, 2, 10};
    // Libraries whose entries also keep rack data, in rack library order.
    uint16_t rackLibraries[13] = {0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 23, 24, 25};
    // The plug-in library whose dual-mono sides get parameter 2 limited after a recall.
    uint16_t dualMonoLimitLibrary = 23;
    // Rack release: rack mount elements, their port code bases, and the insert patches.
    uint32_t rackReleaseElements[3] = {162, 163, 164};
    uint32_t rackReleasePortBases[3] = {155, 123, 139};
    uint32_t insertPatchElements[9] = {148, 149, 150, 151, 152, 755, 756, 757, 758};  // accept entry arguments with bit 0x8000
    // Operation codes of the permission check: scene library, other libraries.
    uint16_t storeCodes[2] = {9, 12};
    uint16_t recallCodes[2] = {8, 11};
    uint16_t importCodes[2] = {7, 10};
    uint16_t extraStoreCode = 14;
    uint16_t sceneWriteCode = 6;

    LibraryHooks hooks;
};

// The settings of the TQ-family memory.
const LibraryRevisionSettings& MainLibraryRevision();

}  // namespace vega
