// Time codes of the event list: SMPTE-style hours, minutes, seconds and
// frames at one of six frame rates, with a sign. Drop-frame rates differ from
// their plain twins only by name: no frame number is ever skipped.
//
// The packed form (32 bits): frame in bits 0-7, seconds of the day in bits
// 8-24, the frame-rate index shifted left by 25 (an invalid index 255 fills
// bits 25-31), bit 31 set for a negative time code.
#pragma once

#include <cstdint>

namespace EventList {

constexpr int32_t kFrameRates = 6;
constexpr int32_t kInvalidFrameRate = 255;

class TimeCode {
public:
    TimeCode() = default;

    // Hour, minute and second clamped to 23, 59, 59; index and frame as given.
    void set(uint32_t hour, uint32_t minute, uint32_t second, uint32_t frame, int32_t frameRateIndex);
    // An index of 6 or more becomes 255 and leaves the frame; else, with
    // clamp, the frame is lowered to the new rate's highest frame.
    void setFrameRate(int32_t index, bool clampFrame);
    void setFrame(uint32_t frame, bool raw);
    uint32_t setHour(uint32_t hour);
    uint32_t setMinute(uint32_t minute);
    uint32_t setSecond(uint32_t second);
    void setPositive(bool positive) { positive_ = positive ? 1 : 0; }
    void setInvalid();

    int32_t getFrameRate() const { return frameRate_; }
    bool isPositive() const { return positive_ != 0; }
    uint32_t getHour() const { return hour_; }
    uint32_t getMinute() const { return minute_; }
    uint32_t getSecond() const { return second_; }
    uint32_t getFrame() const { return frame_; }
    bool isValid() const { return frameRate_ >= 0 && frameRate_ < kFrameRates; }

    uint32_t pack() const;
    uint32_t unpack(uint32_t value);

    // The name of the own rate; an invalid one gives "" and 0x80000000.
    uint32_t getFrameRateName(char* text, uint32_t size) const;
    // The name of an index below 6, else "".
    static uint32_t frameRateName(char* text, uint32_t size, int32_t index);
    // The index of a rate name, 255 when none matches.
    static int32_t frameRateIndex(const char* name);
    static uint32_t highestFrame(int32_t index);

    // -1, 0 or 1; raw compares the frames as stored, otherwise both are first
    // clamped to the other time code's highest frame. Frame rates are not
    // compared; between two negative time codes the order is reversed.
    int compare(const TimeCode& other, bool rawFrames) const;
    bool differs(const TimeCode& other) const { return compare(other, false) != 0; }
    bool isAtOrAfter(const TimeCode& other) const { return compare(other, false) >= 0; }
    bool isAfter(const TimeCode& other) const { return compare(other, false) > 0; }

    void setFromMilliseconds(uint32_t ms);
    void setFromFrames(uint32_t count);
    int32_t toFrames() const;
    uint32_t frameToMilliseconds(uint32_t frame) const;
    int32_t toMilliseconds() const;

    // Whole seconds within a day (hour, minute, second and frame of this one
    // are replaced; its rate and sign stay).
    void sumOf(const TimeCode& a, const TimeCode& b);
    void differenceOf(const TimeCode& a, const TimeCode& b);

    // Signed arithmetic in frames at a's rate.
    static TimeCode& plus(TimeCode& out, const TimeCode& a, const TimeCode& b);
    static TimeCode& minus(TimeCode& out, const TimeCode& a, const TimeCode& b);
    TimeCode negated() const;

private:
    int32_t signedSeconds() const;
    uint32_t secondsOfDay() const { return uint32_t(hour_) * 3600 + uint32_t(minute_) * 60 + second_; }

    int32_t frameRate_ = 0;
    uint8_t positive_ = 1;
    uint8_t hour_ = 0;
    uint8_t minute_ = 0;
    uint8_t second_ = 0;
    uint8_t frame_ = 0;
};

} // namespace EventList
