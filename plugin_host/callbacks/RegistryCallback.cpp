#include "RegistryCallback.h"

#include <vector>

#include "callbacks/HostCallbacks.h"
#include "rack/HostBuilder.h"
#include "rack/HostOperations.h"
#include "units/OperationRows.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::kNotProvided;
using Kestrel::Word;

using rowwords::i32;

constexpr auto H = CallbackTarget::Host;
constexpr auto C = CallbackTarget::Console;
constexpr auto M = CallbackTarget::Memory;
} // namespace

const HostLibCallbackRow kHostLibCallbackRows[kHostLibCallbackRowCount] = {
    {0, "destructor", 0, H, 0},
    {1, "forwardParameterValue", 8, H, 151},
    {2, "forwardParameterValues", 9, H, 153},
    {3, "forwardBypass", 6, H, 155},
    {4, "forwardConsoleOp7", 5, C, 7},
    {5, "forwardConsoleOp8", 1, C, 8},
    {6, "forwardConsoleOp9", 4, C, 9},
    {7, "forwardConsoleOp10", 0, C, 10},
    {8, "forwardConsoleOp11", 1, C, 11},
    {9, "forwardMemoryOp26", 2, M, 26},
    {10, "forwardMemoryOp25", 2, M, 25},
};

int32_t CKestrelHostLibCallback::call(int32_t slot, int32_t instanceId, const Word* further, uint32_t count)
{
    if (!opened_)
        return code(0x80000001);
    return relayInstanceReport(
        kHostLibCallbackRows, slot, instanceId, further, count,
        [&](const Word* where) { return hostOperation(*host_, 162, where, 3); },
        [&](const HostLibCallbackRow& row, const Word* words, uint32_t n) -> int32_t {
            switch (row.target) {
            case CallbackTarget::Host:
                return hostOperation(*host_, row.position, words, n);
            case CallbackTarget::Console:
                return toConsole(row.position, words);
            case CallbackTarget::Memory:
                return toMemory(row.position, words);
            }
            return code(0x80000002);
        });
}

int32_t CKestrelHostLibCallback::toConsole(int32_t position, const Word* w)
{
    // Only the view message has a taker on the console's side; the other
    // notifications are taken and answered 0.
    if (position != 9)
        return 0;
    return console_->notifyViewMessage(i32(w[0]), i32(w[1]), i32(w[2]), i32(w[3]), i32(w[4]), i32(w[5]));
}

int32_t CKestrelHostLibCallback::toMemory(int32_t position, const Word* w)
{
    if (position == 25)
        return memory_->checkFlags(i32(w[0]), i32(w[1]), i32(w[2]), i32(w[3]));
    // Plug-in meters are not read.
    return kNotProvided;
}

} // namespace KestrelHost
