// Brings a stored TQ record into the current layout of its kind: copied when
// it is current, upgraded from an older scene layout, read by its prefix when
// it is a newer scene record. Every check runs before the destination is
// written, so a refused record leaves it as it was.
//
// Only the scene record's layouts and the Coral rack libraries' header-only
// records are the console's own; every other kind has a layout of this
// program's design. Such a record is read only from a file this program
// wrote (ImportContext::ownFile) and only in its current layout; from any
// other file it is refused, never read as if it fitted.
#pragma once

#include <cstdint>

#include "RecordKinds.h"
#include "SceneUpgrade.h"

namespace tq {

struct ImportContext {
    const ILiveValues* memory = nullptr;  // the live memory of the model that reads
    bool ownFile = false;                 // the file was written by this program
};

struct ImportNote {
    bool upgraded = false;  // from an older layout
    bool newer = false;     // a newer scene layout, read by its prefix
};

// Imports a record of library `library` (or, with library kCurrentMemoryImport,
// the current-memory record) into dst of dstLen bytes. Returns kRecordOk,
// kRecordBadChecksum or kRecordUnknownLayout.
inline constexpr uint32_t kCurrentMemoryImport = 0xFFFF;
uint16_t ImportRecord(uint32_t library, const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen,
                      const ImportContext& context, ImportNote* note = nullptr);

} // namespace tq
