// What the registry tells the console about a running instance: a change
// made inside it (values, a bypass), its notifications for the console's
// editor side, and two questions to the rack memory. The registry knows
// instances only by id; the callback finds the instance's (rack, slot)
// through the console-side host and hands the words on after them.
#pragma once

#include <cstdint>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

class HostBuilder;
class ConsoleCallback;
class RackMemoryCallback;

class IKestrelHostLibCallback {
public:
    virtual ~IKestrelHostLibCallback() = default;
    // Slot 1 to 10 with the instance id and the words that follow it.
    virtual int32_t call(int32_t slot, int32_t instanceId, const Kestrel::Word* further, uint32_t count) = 0;
};

enum class CallbackTarget : uint8_t { Host, Console, Memory };

struct HostLibCallbackRow {
    int32_t slot;
    const char* name;
    uint32_t further;   // words after the instance id
    CallbackTarget target;
    int32_t position;   // the target's operation
};
inline constexpr uint32_t kHostLibCallbackRowCount = 11;
extern const HostLibCallbackRow kHostLibCallbackRows[kHostLibCallbackRowCount];

// Holds its three targets plainly: the host builder owns both the callback
// and what it points at, so none outlives the others. Made with a missing
// target, it answers 0x80000001 to everything.
class CKestrelHostLibCallback final : public IKestrelHostLibCallback {
public:
    CKestrelHostLibCallback(HostBuilder* host, ConsoleCallback* console, RackMemoryCallback* memory)
        : host_(host), console_(console), memory_(memory), opened_(host && console && memory)
    {
    }
    bool isOpen() const { return opened_; }

    // Not open 0x80000001; an unknown slot or too few words 0x80000002; an
    // instance the host has no slot for (rc << 4) | 0x80000002; the
    // target's failure (rc << 4) | 0x80000003, else its result.
    int32_t call(int32_t slot, int32_t instanceId, const Kestrel::Word* further, uint32_t count) override;

private:
    int32_t toConsole(int32_t position, const Kestrel::Word* w);
    int32_t toMemory(int32_t position, const Kestrel::Word* w);

    HostBuilder* host_;
    ConsoleCallback* console_;
    RackMemoryCallback* memory_;
    bool opened_;
};

} // namespace KestrelHost
