// The firmware update task FRMWAR as this program keeps it: inert. It never
// searches drives for an update archive, extracts images or renames program
// folders; it waits for its end and answers every command as not available.
// What stays is the part another program or a test can check without
// touching anything: the step table and the sub-CPU's response lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Firmware {

constexpr uint32_t kSteps = 31;
constexpr uint32_t kNotAvailable = 0x80000000;

struct UpdateStep {
    const char* name;
    uint32_t modelMask;
};

// The 31 steps of an update, in order.
const UpdateStep* updateSteps();
// The mask bit of a device model: 2 -> 0x2, 3 -> 0x4, 4 -> 0x8, others 0x1.
uint32_t modelBit(uint32_t deviceModel);
// Whether a step runs on the device model (steps 31 and up never do).
bool stepRunsOn(uint32_t step, uint32_t deviceModel);

// One line of the sub-CPU's answers: its class by the first word, and the
// words that follow.
struct SubCpuLine {
    enum Class { Other, Ok, Error, Push } kind = Other;
    std::vector<std::string> words;
};
SubCpuLine parseSubCpuLine(const std::string& line);
// "OK BUSY <word> <n>%": the progress of the write step, 50 + n / 2 (n at
// most 100); -1 for any other line.
int32_t busyProgress(const SubCpuLine& line);
// "PUSH updatestate OK READY": 1; "PUSH updatestate ERROR FAIL": -1; else 0.
int32_t writeOutcome(const SubCpuLine& line);

} // namespace Firmware

// The FRMWAR task body (a kernel task binding): answers the kernel until its
// end without running any step; every command is refused as not available.
int frmwar_main(const char* masterName, const char* ownName, void* startArgument);
