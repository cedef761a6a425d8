// Settings in which the revisions of the console memory differ only by
// constants: plane counts and masks, status element, event numbers and the
// element ids some framework paths name. The TQ-family memory uses
// MainRevision(); earlier revisions pass their own values.
#pragma once

#include <cstdint>

namespace vega {

struct MemRevisionSettings {
    uint32_t allPlanes = 8191;             // every change plane
    uint32_t relatedPlaneMask = 8175;      // ANDed into the planes given to related procs after Init
    uint32_t planesMarkedAfterInit = 11;   // planes 0, 1 and 3
    uint32_t recallExcludedPlanes = 6452;  // planes a collection recall leaves out
    uint32_t callbackStackCount = 59;
    uint32_t callbackNodeCount = 2048;
    uint32_t valueChangedEvent = 27;
    uint32_t changeNoticeEvent = 55;

    // The library status element: one channel per library, parameter 2 the edited mark.
    uint32_t statusElement = 415;
    uint32_t statusEditedParam = 2;
    uint32_t statusResetParam = 4;  // cleared on channels 0, 1, 2 and 10 by ClearAll
    // Status channel marked edited by writes into kAreaCurrent, kAreaAux1, kAreaAux2, kAreaAux3.
    uint32_t editChannelCurrent = 0;
    uint32_t editChannelAux1 = 1;
    uint32_t editChannelAux2 = 2;
    uint32_t editChannelAux3 = 10;
    // Pairs that never mark the current memory edited; null: none.
    bool (*isEditExempt)(uint32_t elementId, uint32_t parameter) = nullptr;
    // Writes into kAreaAux3 that never mark status channel 10; null: none.
    bool (*isAux3EditIgnored)(uint32_t elementId, uint32_t channel, uint32_t parameter) = nullptr;

    uint32_t permissionModeElement = 446;  // channel 0, parameter 0: access mode 1-3 asks the permission rules
    // Elements whose values sum (divided by the first one's channels) to the stored record header length.
    uint32_t headerElements[4] = {404, 406, 405, 403};
    uint32_t sceneLibrary = 0;
    // Write constraints that snap to a grid: IncrementValue steps one raw unit at a time.
    uint8_t gridExceptionProcs[3] = {30, 45, 46};
    // Faders whose unchanged writes in WriteChannelList still mark plane 0.
    uint32_t faderElements[3] = {55, 84, 101};
};

// The settings of the TQ-family memory.
const MemRevisionSettings& MainRevision();

}  // namespace vega
