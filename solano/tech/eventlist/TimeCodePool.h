// A table of time codes per source with a change listener. The console
// keeps a slot for one pool but never makes it; the console facade's pool
// accessors fail without one.
#pragma once

#include <cstdint>
#include <vector>

#include "TimeCode.h"

namespace EventList {

class ITimeCodePoolListener {
public:
    virtual ~ITimeCodePoolListener() = default;
    virtual void timeCodeChanged(const TimeCode& timeCode, bool jump, uint32_t index) = 0;
    virtual void watchReached(const TimeCode& timeCode) = 0;
};

class TimeCodePool {
public:
    TimeCodePool(uint32_t entries, ITimeCodePoolListener* listener);

    uint32_t getTimeCode(TimeCode& out, uint32_t index) const;
    uint32_t getValue(uint32_t* out, uint32_t index) const;
    uint32_t setValue(uint32_t value, uint32_t index);
    // Updates the entry; an unchanged time code answers 0x80000000.
    uint32_t setTimeCode(const TimeCode& timeCode, uint32_t index);
    void armWatch(const TimeCode& target, uint32_t index);
    void suppressForward() { forwardSuppressed_ = true; }

    bool isForward(const TimeCode& next, const TimeCode& previous);
    static bool isJump(const TimeCode& next, const TimeCode& previous, int32_t elapsedMs);

private:
    struct Entry {
        uint32_t packed = 0;
        int32_t changedMs = 0;
        uint32_t value = 0;
    };
    uint32_t update(const TimeCode& timeCode, uint32_t index, bool* jump);
    void checkWatch(uint32_t index);

    std::vector<Entry> entries_;
    ITimeCodePoolListener* listener_;
    uint32_t watchTarget_ = 0;
    uint32_t watchIndex_ = 0;
    bool watchArmed_ = false;
    bool forwardSuppressed_ = false;
};

} // namespace EventList
