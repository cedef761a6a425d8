// What the console tests' task bodies share: a platform task that waits
// without a time limit for a fixed event pattern with at most one cyclic
// event, and a debug-monitor body that only waits to be ended.
#pragma once

#include "PlatformTask.h"

class ConsoleTestTask : public PlatformTask {
public:
    // tick: the one cyclic event (initial and period in ms, bits), or none.
    ConsoleTestTask(uint32_t pattern, const PLATFORM_CYCLIC_EVENT* tick)
        : pattern_(pattern), hasTick_(tick != nullptr), tick_(tick ? *tick : PLATFORM_CYCLIC_EVENT{})
    {
    }

    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override
    {
        *events = hasTick_ ? &tick_ : nullptr;
        *count = hasTick_ ? 1 : 0;
        return 0;
    }
    uint32_t getEventTimeout(int32_t* ms) override
    {
        *ms = -1;
        return 0;
    }
    uint32_t getEventPattern(uint32_t* pattern) override
    {
        *pattern = pattern_;
        return 0;
    }

protected:
    PLATFORM_CYCLIC_EVENT& tick() { return tick_; }

private:
    uint32_t pattern_;
    bool hasTick_;
    PLATFORM_CYCLIC_EVENT tick_;
};

inline int waitUntilTerminated(const char*, const char*, void*)
{
    uint32_t flags = 0;
    while (oswrap_waitTaskFlag(&flags, 0, OSWRAP_FOREVER) != OSWRAP_E_TERMINATED) {
    }
    return 0;
}
