// What the registry tells the TQ rack about a running instance: a value or
// bypass the instance changed goes through the rack binding's relays to the
// slot table and the rack memory; its notifications for the console side
// and its meters go to their takers. The registry knows instances only by
// id; the callback finds the instance's (rack, slot) through the binding
// and hands the words on after them.
#pragma once

#include <cstdint>

#include <kestrel/Interfaces.h>

#include "callbacks/RegistryCallback.h"

namespace KestrelHost {

class CKestrelHostVega;

enum class TqCallbackTarget : uint8_t { Binding, Console, Memory };

struct TqHostLibCallbackRow {
    int32_t slot;
    const char* name;
    uint32_t further;   // words after the instance id
    TqCallbackTarget target;
    int32_t position;   // the binding's operation, or the console's or memory's slot
};
inline constexpr uint32_t kTqHostLibCallbackRowCount = 14;
extern const TqHostLibCallbackRow kTqHostLibCallbackRows[kTqHostLibCallbackRowCount];

// Holds the binding plainly: the rack owns both. Made without one, it
// answers 0x80000001 to everything.
class CKestrelHostVegaLibCallback final : public IKestrelHostLibCallback {
public:
    explicit CKestrelHostVegaLibCallback(CKestrelHostVega* host) : host_(host) {}
    bool isOpen() const { return host_ != nullptr; }

    // Not open 0x80000001; an unknown slot or too few words 0x80000002; an
    // instance the slot table has no slot for (rc << 4) | 0x80000002; the
    // target's failure (rc << 4) | 0x80000003, else its result.
    int32_t call(int32_t slot, int32_t instanceId, const Kestrel::Word* further, uint32_t count) override;

private:
    CKestrelHostVega* host_;
};

} // namespace KestrelHost
