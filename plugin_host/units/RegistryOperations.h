// The registry's operations by slot, as the console-side host and the
// debugging tools reach them: one row per slot with the number of words the
// slot takes after its first argument. Every argument travels as a word; an
// output is the address of the caller's variable, a 32-bit float travels as
// its bit pattern in the low half of its word.
#pragma once

#include <cstdint>
#include <string>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

class CKestrelHostLib;

// How a row is served here.
enum class RegistryReach : uint8_t {
    Served,    // the operation runs
    Lifetime,  // made, opened, closed and installed by the host builder, not by slot
    NotBuilt,  // the console shell this needs does not exist in this program
};

struct RegistryOperationRow {
    int32_t slot;
    const char* name;
    uint32_t words; // every word the slot takes
    RegistryReach reach;
    int32_t (*call)(CKestrelHostLib& registry, const Kestrel::Word* words);
};
inline constexpr uint32_t kRegistryOperationCount = 147;
extern const RegistryOperationRow kRegistryOperations[kRegistryOperationCount];

// One registry operation. A slot outside the table, or fewer words than it
// takes, answers 0x80000002 and nothing runs; a closed registry 0x80000001;
// a row that is not served here 0x80000000.
int32_t registryOperation(CKestrelHostLib& registry, int32_t slot, const Kestrel::Word* words, uint32_t count);

// The TQ library's older revision of the same operations: 137 slots. Its
// slots 0 to 28 are the newer revision's, then it lacks the definition-table
// byte query, has two variants each of the held-value writes with report, a
// smaller set of editor forwarders (its older editor host's) and one more
// callback slot. A slot whose operation the newer revision also has, with
// the same words, runs that row; the revision's own slots answer
// 0x80000000. Whatever a row throws answers 0x80000004.
inline constexpr uint32_t kTqRegistryOperationCount = 137;
using TqRegistryOperations = RegistryOperationRow[kTqRegistryOperationCount];
const TqRegistryOperations& tqRegistryOperations();
int32_t tqRegistryOperation(CKestrelHostLib& registry, int32_t slot, const Kestrel::Word* words, uint32_t count);

// The text pair rule of the catalogue queries: the size is the length plus
// one; the copy fills at most `size` characters, padding with zeros.
void copyText(const std::string& text, char* buffer, uint32_t size);

} // namespace KestrelHost
