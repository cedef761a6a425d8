// The line protocol of a panel LED block's colour sensors: the block's
// EEPROM holds a correction coefficient per sensor and colour, read twelve
// at a time; a reading gives 192 raw values, which are corrected with the
// coefficients before they go to the parameter memory.
//
// The calibration task itself is not run by this program: a desktop has no
// LED blocks, and its unit identity (category 6) makes the task end at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace Calibration {

constexpr uint32_t kSensors = 64;
constexpr uint32_t kColours = 3;
constexpr uint32_t kValues = kSensors * kColours;
constexpr uint32_t kEepromSteps = 16;
constexpr uint32_t kCoefficientsPerStep = 12;
constexpr size_t kLineMax = 1024;

// Whether the task has anything to do on a unit with this "ID".
bool runsOnUnit(int32_t unitId);

std::string eepromCommand(uint32_t step);
// Only the low 16 bits of the range count.
std::string gainCommand(uint32_t range);
std::string gateCommand(uint16_t gate);
inline std::string readCommand() { return "APSCLED READ\r"; }

class Block {
public:
    using Send = std::function<void(const std::string&)>;
    // A corrected value for (sensor, colour); then done() when the reading is in.
    using Write = std::function<void(uint32_t, uint32_t, int32_t)>;
    using Done = std::function<void()>;

    Block(Send send, Write write, Done done) : send_(std::move(send)), write_(std::move(write)), done_(std::move(done)) {}

    // Starts the EEPROM read from its first address.
    void open();
    // One byte from the port; a line is handled at its carriage return.
    void receive(uint8_t byte);
    void handleLine(const std::string& line);

    uint32_t eepromStep() const { return step_; }
    double coefficient(uint32_t index) const { return coefficients_[index]; }
    uint16_t raw(uint32_t index) const { return raw_[index]; }

private:
    Send send_;
    Write write_;
    Done done_;
    uint32_t step_ = 0;
    std::string line_;
    std::array<double, kValues> coefficients_{};
    std::array<uint16_t, kValues> raw_{};
};

} // namespace Calibration
