#include "calibration_block.h"

#include <cstdio>
#include <cstring>

namespace Calibration {

namespace {

constexpr const char* kEepromReply = "APSCLED EEPR ";
constexpr const char* kReadReply = "APSCLED READ A,";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The value of n hexadecimal digits at the offset, -1 when they are not.
int32_t hexField(const std::string& line, size_t at, size_t n)
{
    if (at + n > line.size())
        return -1;
    int32_t value = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = hexDigit(line[at + i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

bool startsWith(const std::string& line, const char* prefix)
{
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

bool runsOnUnit(int32_t unitId)
{
    return ((uint32_t(unitId) >> 8) & 0xFF) != 6;
}

std::string eepromCommand(uint32_t step)
{
    char text[32];
    const uint32_t address = step * 0x20;
    std::snprintf(text, sizeof text, "APSCLED EEPR %02X,%02X,18\r", (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

std::string gainCommand(uint32_t range)
{
    return (range & 0xFFFF) != 0 ? "APSCLED GAIN H\r" : "APSCLED GAIN L\r";
}

std::string gateCommand(uint16_t gate)
{
    return "APSCLED GATE " + std::to_string(gate) + "\r";
}

void Block::open()
{
    step_ = 0;
    line_.clear();
    send_(eepromCommand(0));
}

void Block::receive(uint8_t byte)
{
    line_.push_back(char(byte));
    if (byte != '\r') {
        // A line that never ends is dropped rather than grown.
        if (line_.size() >= kLineMax)
            line_.clear();
        return;
    }
    const std::string line = std::move(line_);
    line_.clear();
    handleLine(line);
}

void Block::handleLine(const std::string& line)
{
    if (startsWith(line, kReadReply)) {
        const size_t base = std::strlen(kReadReply);
        for (uint32_t i = 0; i < kValues; ++i) {
            const int32_t value = hexField(line, base + 4 * size_t(i), 3);
            if (value < 0)
                continue;
            raw_[i] = uint16_t(value);
            if (write_)
                write_(i / kColours, i % kColours, int32_t(double(value) * coefficients_[i]));
        }
        if (done_)
            done_();
        return;
    }
    if (startsWith(line, kEepromReply)) {
        // Replies past the last step have no place to go.
        if (step_ >= kEepromSteps)
            return;
        const size_t base = std::strlen(kEepromReply);
        uint32_t position = step_ * kCoefficientsPerStep;
        for (uint32_t i = 0; i < kCoefficientsPerStep; ++i) {
            const size_t at = base + 6 * size_t(i);
            const int32_t high = hexField(line, at, 2);
            const int32_t low = hexField(line, at + 3, 2);
            if (high < 0 || low < 0)
                continue;
            coefficients_[position++] = double(high * 256 + low) / 10000.0;
        }
        ++step_;
        if (step_ < kEepromSteps)
            send_(eepromCommand(step_));
    }
}

} // namespace Calibration
