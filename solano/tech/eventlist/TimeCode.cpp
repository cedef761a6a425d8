#include "TimeCode.h"

#include <cstdio>
#include <cstring>

namespace EventList {

namespace {

struct FrameRate {
    const char* name;
    uint32_t perHundredSeconds;  // frames per second x 100, for millisecond conversions
    uint32_t highest;
};

const FrameRate kRates[kFrameRates] = {
    {"2400", 2400, 23}, {"2500", 2500, 24}, {"2997D", 2997, 29},
    {"2997", 2997, 29}, {"3000D", 3000, 29}, {"3000", 3000, 29},
};

bool validIndex(int32_t index)
{
    return index >= 0 && index < kFrameRates;
}

// Frames per second in frame arithmetic: highest frame + 1, 1 when invalid.
uint32_t framesPerSecond(int32_t index)
{
    return validIndex(index) ? kRates[index].highest + 1 : 1;
}

uint32_t minimum(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

void copyName(char* text, uint32_t size, const char* name)
{
    if (text != nullptr && size > 0)
        std::snprintf(text, size, "%s", name);
}

} // namespace

uint32_t TimeCode::highestFrame(int32_t index)
{
    return validIndex(index) ? kRates[index].highest : 0;
}

void TimeCode::set(uint32_t hour, uint32_t minute, uint32_t second, uint32_t frame, int32_t frameRateIndex)
{
    frameRate_ = frameRateIndex;
    positive_ = 1;
    hour_ = uint8_t(minimum(hour, 23));
    minute_ = uint8_t(minimum(minute, 59));
    second_ = uint8_t(minimum(second, 59));
    frame_ = uint8_t(frame);
}

void TimeCode::setFrameRate(int32_t index, bool clampFrame)
{
    if (!validIndex(index)) {
        frameRate_ = kInvalidFrameRate;
        return;
    }
    frameRate_ = index;
    if (clampFrame)
        frame_ = uint8_t(minimum(frame_, highestFrame(index)));
}

void TimeCode::setFrame(uint32_t frame, bool raw)
{
    frame_ = uint8_t(raw ? frame : minimum(frame, highestFrame(frameRate_)));
}

uint32_t TimeCode::setHour(uint32_t hour)
{
    if (hour > 23)
        return 0x80000000;
    hour_ = uint8_t(hour);
    return 0;
}

uint32_t TimeCode::setMinute(uint32_t minute)
{
    if (minute > 59)
        return 0x80000000;
    minute_ = uint8_t(minute);
    return 0;
}

uint32_t TimeCode::setSecond(uint32_t second)
{
    if (second > 59)
        return 0x80000000;
    second_ = uint8_t(second);
    return 0;
}

void TimeCode::setInvalid()
{
    frameRate_ = kInvalidFrameRate;
    hour_ = minute_ = second_ = frame_ = 0;
}

uint32_t TimeCode::pack() const
{
    uint32_t v = frame_ | (secondsOfDay() & 0x1FFFF) << 8 | uint32_t(frameRate_) << 25;
    if (!positive_)
        v |= 0x80000000u;
    return v;
}

uint32_t TimeCode::unpack(uint32_t value)
{
    const int32_t index = int32_t((value >> 25) & 0xF);
    frameRate_ = validIndex(index) ? index : kInvalidFrameRate;
    const uint32_t seconds = (value >> 8) & 0x1FFFF;
    hour_ = uint8_t(seconds / 3600);
    minute_ = uint8_t(seconds / 60 % 60);
    second_ = uint8_t(seconds % 60);
    positive_ = (value & 0x80000000u) ? 0 : 1;
    frame_ = uint8_t(value & 0xFF);
    return 0;
}

uint32_t TimeCode::getFrameRateName(char* text, uint32_t size) const
{
    if (!isValid()) {
        copyName(text, size, "");
        return 0x80000000;
    }
    copyName(text, size, kRates[frameRate_].name);
    return 0;
}

uint32_t TimeCode::frameRateName(char* text, uint32_t size, int32_t index)
{
    copyName(text, size, validIndex(index) ? kRates[index].name : "");
    return 0;
}

int32_t TimeCode::frameRateIndex(const char* name)
{
    for (int32_t i = 0; name != nullptr && i < kFrameRates; ++i)
        if (std::strcmp(name, kRates[i].name) == 0)
            return i;
    return kInvalidFrameRate;
}

int TimeCode::compare(const TimeCode& other, bool rawFrames) const
{
    uint32_t mine = frame_;
    uint32_t theirs = other.frame_;
    if (!rawFrames) {
        const uint32_t limit = highestFrame(other.frameRate_);
        mine = minimum(mine, limit);
        theirs = minimum(theirs, limit);
    }
    const uint32_t a[5] = {positive_, hour_, minute_, second_, mine};
    const uint32_t b[5] = {other.positive_, other.hour_, other.minute_, other.second_, theirs};
    for (int i = 0; i < 5; ++i) {
        if (a[i] == b[i])
            continue;
        const int result = a[i] > b[i] ? 1 : -1;
        return (i > 0 && !positive_ && !other.positive_) ? -result : result;
    }
    return 0;
}

void TimeCode::setFromMilliseconds(uint32_t ms)
{
    const uint32_t seconds = ms / 1000;
    hour_ = uint8_t(seconds / 3600);
    minute_ = uint8_t(seconds / 60 % 60);
    second_ = uint8_t(seconds % 60);
    // The quotient of the milliseconds and the length of a frame, in exact
    // integer arithmetic.
    frame_ = isValid() ? uint8_t(uint64_t(ms % 1000) * kRates[frameRate_].perHundredSeconds / 100000) : 0;
}

void TimeCode::setFromFrames(uint32_t count)
{
    const uint32_t n = framesPerSecond(frameRate_);
    const uint32_t seconds = count / n;
    frame_ = uint8_t(count % n);
    hour_ = uint8_t(seconds / 3600);
    minute_ = uint8_t(seconds / 60 % 60);
    second_ = uint8_t(seconds % 60);
}

int32_t TimeCode::toFrames() const
{
    const int32_t frames = int32_t(minimum(frame_, highestFrame(frameRate_)))
                           + int32_t(framesPerSecond(frameRate_) * secondsOfDay());
    return positive_ ? frames : -frames;
}

uint32_t TimeCode::frameToMilliseconds(uint32_t frame) const
{
    if (!isValid())
        return 0;
    return uint32_t(uint64_t(minimum(frame, highestFrame(frameRate_))) * 100000 / kRates[frameRate_].perHundredSeconds);
}

int32_t TimeCode::toMilliseconds() const
{
    const int32_t ms = int32_t(secondsOfDay() * 1000 + frameToMilliseconds(frame_));
    return positive_ ? ms : -ms;
}

int32_t TimeCode::signedSeconds() const
{
    return positive_ ? int32_t(secondsOfDay()) : -int32_t(secondsOfDay());
}

namespace {

constexpr int32_t kDay = 86400;

void setSeconds(uint8_t* hour, uint8_t* minute, uint8_t* second, int32_t seconds)
{
    *hour = uint8_t(seconds / 3600);
    *minute = uint8_t(seconds / 60 % 60);
    *second = uint8_t(seconds % 60);
}

} // namespace

void TimeCode::sumOf(const TimeCode& a, const TimeCode& b)
{
    int32_t seconds = a.signedSeconds() + b.signedSeconds();
    int32_t frames = int32_t(a.frame_) + int32_t(b.frame_);
    const int32_t n = int32_t(highestFrame(a.frameRate_)) + 1;
    if (frames >= n) {
        frames -= n;
        ++seconds;
    }
    if (seconds >= kDay)
        seconds %= kDay;
    if (seconds < 0)
        seconds += kDay;
    setSeconds(&hour_, &minute_, &second_, seconds);
    frame_ = uint8_t(frames);
}

void TimeCode::differenceOf(const TimeCode& a, const TimeCode& b)
{
    int32_t seconds = a.signedSeconds() - b.signedSeconds();
    int32_t frames = int32_t(a.frame_) - int32_t(b.frame_);
    const int32_t n = int32_t(highestFrame(a.frameRate_)) + 1;
    if (frames < 0) {
        frames += n;
        --seconds;
    }
    if (seconds < 0)
        seconds += kDay;
    setSeconds(&hour_, &minute_, &second_, seconds);
    frame_ = uint8_t(frames);
}

TimeCode& TimeCode::plus(TimeCode& out, const TimeCode& a, const TimeCode& b)
{
    out = TimeCode();
    TimeCode rebased = b;
    rebased.frameRate_ = a.isValid() ? a.frameRate_ : kInvalidFrameRate;
    rebased.frame_ = uint8_t(minimum(rebased.frame_, highestFrame(a.frameRate_)));
    const int32_t total = a.toFrames() + rebased.toFrames();
    out.positive_ = total >= 0 ? 1 : 0;
    out.frameRate_ = a.isValid() ? a.frameRate_ : kInvalidFrameRate;
    out.setFromFrames(uint32_t(total >= 0 ? total : -total));
    return out;
}

TimeCode& TimeCode::minus(TimeCode& out, const TimeCode& a, const TimeCode& b)
{
    return plus(out, a, b.negated());
}

TimeCode TimeCode::negated() const
{
    TimeCode n = *this;
    n.positive_ = positive_ ? 0 : 1;
    n.hour_ = uint8_t(minimum(hour_, 23));
    n.minute_ = uint8_t(minimum(minute_, 59));
    n.second_ = uint8_t(minimum(second_, 59));
    return n;
}

} // namespace EventList
