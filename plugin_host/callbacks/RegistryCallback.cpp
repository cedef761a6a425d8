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
    if (slot < 1 || slot >= int32_t(kHostLibCallbackRowCount))
        return code(0x80000002);
    const HostLibCallbackRow& row = kHostLibCallbackRows[slot];
    if (count < row.further || (row.further && !further))
        return code(0x80000002);

    int32_t rack = 0, at = 0;
    const Word where[3] = {Word(uint32_t(instanceId)), Word(&rack), Word(&at)};
    int32_t r = hostOperation(*host_, 162, where, 3);
    if (r < 0)
        return compose(r, 0x80000002);

    std::vector<Word> words = {Word(uint32_t(rack)), Word(uint32_t(at))};
    words.insert(words.end(), further, further + row.further);
    switch (row.target) {
    case CallbackTarget::Host:
        r = hostOperation(*host_, row.position, words.data(), uint32_t(words.size()));
        break;
    case CallbackTarget::Console:
        r = toConsole(row.position, words.data());
        break;
    case CallbackTarget::Memory:
        r = toMemory(row.position, words.data());
        break;
    }
    return r < 0 ? compose(r, 0x80000003) : r;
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
