// The operating mode of one rack, as its service thread last switched it:
// unset until the first switch, then 0 (the rack memory's changes are taken
// up without reaching the plug-ins) or 1 (they reach them). The service
// thread writes it; the worker's follow-ups read it.
#pragma once

#include <atomic>
#include <cstdint>

#include "RackMemory.h"

namespace tq::rack {

class RackMode {
public:
    static constexpr int32_t kUnset = 2;

    int32_t mode() const { return mode_.load(); }
    // Modes 0 and 1 only; anything else is refused and the mode stays.
    MMS::Result storeMode(int32_t mode)
    {
        if (mode != 0 && mode != 1)
            return kRackFailed;
        mode_.store(mode);
        return 0;
    }
    bool isOtherMode(int32_t mode) const { return mode != mode_.load(); }

private:
    std::atomic<int32_t> mode_{kUnset};
};

} // namespace tq::rack
