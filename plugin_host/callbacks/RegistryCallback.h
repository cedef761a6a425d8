// What the registry tells the console about a running instance: a change
// made inside it (values, a bypass), its notifications for the console's
// editor side, and two questions to the rack memory. The registry knows
// instances only by id; the callback finds the instance's (rack, slot)
// through the console-side host and hands the words on after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The frame the hosts' registry callbacks share: the row of the slot, its
// words checked, the instance's (rack, slot) found by `locate` (given the
// instance id and the two outputs), and the row's words handed on after
// them to `dispatch`. A bad slot or too few words answer 0x80000002, a
// failed lookup (rc << 4) | 0x80000002, a failed target (rc << 4) | 0x80000003.
template <class Row, size_t N, class Locate, class Dispatch>
int32_t relayInstanceReport(const Row (&rows)[N], int32_t slot, int32_t instanceId, const Kestrel::Word* further,
                            uint32_t count, Locate locate, Dispatch dispatch)
{
    if (slot < 1 || size_t(slot) >= N)
        return Kestrel::code(0x80000002);
    const Row& row = rows[slot];
    if (count < row.further || (row.further && !further))
        return Kestrel::code(0x80000002);
    int32_t rack = 0, at = 0;
    const Kestrel::Word where[3] = {Kestrel::Word(uint32_t(instanceId)), Kestrel::Word(&rack), Kestrel::Word(&at)};
    int32_t r = locate(where);
    if (r < 0)
        return Kestrel::compose(r, 0x80000002);
    std::vector<Kestrel::Word> words = {Kestrel::Word(uint32_t(rack)), Kestrel::Word(uint32_t(at))};
    words.insert(words.end(), further, further + row.further);
    r = dispatch(row, words.data(), uint32_t(words.size()));
    return r < 0 ? Kestrel::compose(r, 0x80000003) : r;
}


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
