// The unit host's operations by position, the way the registry's callers
// and the debugging tools address one instance: one row per position with
// the words it takes. Every argument travels as a word; an output is the
// address of the caller's variable, a text a pointer to its characters, a
// state record a pointer to a UnitState.
#pragma once

#include <cstdint>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

class CKestrelUnitHostImpl;

enum class UnitReach : uint8_t {
    Served,    // the operation runs
    Lifetime,  // made, given its set factory and destroyed by the registry, not by position
    NotBuilt,  // answers 0x80000000: see the row
};

struct UnitOperationRow {
    int32_t position;
    const char* name;
    uint32_t words;
    UnitReach reach;
    int32_t (*call)(CKestrelUnitHostImpl& unit, const Kestrel::Word* words);
};
// Positions 0 to 58; the editor rows from 59 to 92 are the unit's own
// (kUnitEditorRows, CKestrelUnitHostImpl::editorOperation).
inline constexpr uint32_t kUnitOperationCount = 93;
inline constexpr uint32_t kUnitCoreOperationCount = 59;
extern const UnitOperationRow kUnitCoreOperations[kUnitCoreOperationCount];

// One unit host operation. A position outside 0 to 92, or fewer words than
// the row takes, answers 0x80000002 and nothing runs (the editor rows:
// 0x80000004); a row not served here 0x80000000. The caller holds the host
// lock.
int32_t unitOperation(CKestrelUnitHostImpl& unit, int32_t position, const Kestrel::Word* words, uint32_t count);

// The TQ library's older revision: 79 positions. Positions 0 to 58 are the
// newer revision's rows; its editor forwarders (59 to 78) follow that
// library's older editor host, which this program does not have, and
// answer 0x80000000.
inline constexpr uint32_t kTqUnitOperationCount = 79;
using TqUnitOperations = UnitOperationRow[kTqUnitOperationCount];
const TqUnitOperations& tqUnitOperations();
int32_t tqUnitOperation(CKestrelUnitHostImpl& unit, int32_t position, const Kestrel::Word* words, uint32_t count);

} // namespace KestrelHost
