#include "RackHostCallback.h"

#include <vector>

#include "RackHostBinding.h"
#include "RackMemorySlots.h"
#include "RackOperations.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::Word;

constexpr auto B = TqCallbackTarget::Binding;
constexpr auto C = TqCallbackTarget::Console;
constexpr auto M = TqCallbackTarget::Memory;
} // namespace

// The binding's six relays take (rack, slot) and the words after them; the
// console's five notifications are those of the KX40 library's callback;
// the memory's two are the meters.
const TqHostLibCallbackRow kTqHostLibCallbackRows[kTqHostLibCallbackRowCount] = {
    {0, "destructor", 0, B, 0},
    {1, "forwardParameterValueWithOrigin", 5, B, 146},
    {2, "forwardParameterValue", 4, B, 147},
    {3, "forwardParameterValuesWithOrigin", 7, B, 149},
    {4, "forwardParameterValues", 6, B, 150},
    {5, "forwardBypassWithOrigin", 3, B, 152},
    {6, "forwardBypass", 2, B, 153},
    {7, "forwardConsoleOp7", 5, C, 7},
    {8, "forwardConsoleOp8", 1, C, 8},
    {9, "forwardConsoleOp9", 4, C, 9},
    {10, "forwardConsoleOp10", 0, C, 10},
    {11, "forwardConsoleOp11", 1, C, 11},
    {12, "forwardSetMeters", 2, M, 33},
    {13, "forwardGetMeters", 2, M, 34},
};

int32_t CKestrelHostVegaLibCallback::call(int32_t slot, int32_t instanceId, const Word* further, uint32_t count)
{
    if (!host_)
        return code(0x80000001);
    return relayInstanceReport(
        kTqHostLibCallbackRows, slot, instanceId, further, count,
        [&](const Word* where) { return bindingOperation(*host_, 160, where, 3); },
        [&](const TqHostLibCallbackRow& row, const Word* words, uint32_t n) -> int32_t {
            switch (row.target) {
            case TqCallbackTarget::Binding:
                return bindingOperation(*host_, row.position, words, n);
            case TqCallbackTarget::Console:
                // The TQ rack has no console-side taker: the notifications are taken and answered 0.
                return 0;
            case TqCallbackTarget::Memory:
                // Plug-in meters go to the rack's Meter memory.
                return tq::rack::memorySlot(host_->memory(), row.position, words, n);
            }
            return code(0x80000002);
        });
}

} // namespace KestrelHost
