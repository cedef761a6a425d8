// The console-side host's operations by position, the way the console
// software and the debugging tools address them: one row per position
// with the number of words it takes. Every argument travels as a word; an
// output is the address of the caller's variable, a 32-bit float its bit
// pattern in the low half of its word.
#pragma once

#include <cstdint>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

class HostBuilder;

enum class HostReach : uint8_t {
    Served,    // the operation runs
    Lifetime,  // made, opened, closed and installed by the host builder, or run by the rack controller
    NotBuilt,  // not reachable by position
};

struct HostOperationRow {
    int32_t position;
    const char* name;
    uint32_t words;
    bool locked; // held under the host lock for its whole run
    HostReach reach;
    int32_t (*call)(HostBuilder& host, const Kestrel::Word* words);
    // Runs on a host that was never built or opened (the mount lock).
    bool beforeOpen = false;
};
inline constexpr uint32_t kHostOperationCount = 168;
extern const HostOperationRow kHostOperations[kHostOperationCount];

// One host operation. A position outside the table, or fewer words than it
// takes, answers 0x80000002 and nothing runs; a row not served here
// 0x80000000; a host that was not built or whose registry is closed
// 0x80000001 (except the mount lock's two rows, which keep working).
int32_t hostOperation(HostBuilder& host, int32_t position, const Kestrel::Word* words, uint32_t count);

} // namespace KestrelHost
