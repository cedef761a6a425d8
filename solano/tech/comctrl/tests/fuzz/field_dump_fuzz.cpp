// Fuzz target: a whole-field dump as a peer sends it: the message, then the
// inflation of its data into no more than the size it announces (and never
// more than a cap of our own).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "comctrl_CnpMessages.h"
#include "comctrl_Factor.h"

using namespace ComControl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    if (length > (1u << 20))
        return 0;
    const std::vector<uint8_t> copy(bytes, bytes + length);
    const char* field = nullptr;
    uint32_t factor = 0, announced = 0, count = 0;
    const uint8_t* data = nullptr;
    if (cnpParseSetFieldDumpCmd(copy.data(), uint32_t(copy.size()), &field, &factor, &announced, &data, &count) != 0
        || data == nullptr)
        return 0;
    const uint32_t capacity = announced < (4u << 20) ? announced : (4u << 20);
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity + 1]);
    uint32_t produced = 0;
    decompressFromBuffer(out.get(), &produced, capacity, data, count);
    if (produced > capacity + 1)
        __builtin_trap();
    return 0;
}
