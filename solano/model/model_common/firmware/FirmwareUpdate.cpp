#include "FirmwareUpdate.h"

#include <cstdlib>
#include <sstream>

#include "PlatformTask.h"
#include "krnl.h"

namespace Firmware {

namespace {

const UpdateStep kStepTable[kSteps] = {
    {"idle", 0xF},           {"load update file", 0xF}, {"kernel image", 0xF},   {"wait result", 0xF},
    {"2tr rootfs", 0xB},     {"wait result", 0xB},      {"2tr kernel", 0xB},     {"wait result", 0xB},
    {"panel kind 1", 0xF},   {"wait result", 0xF},      {"panel kind 2", 0xF},   {"wait result", 0xF},
    {"panel kind 4", 0xF},   {"wait result", 0xF},      {"panel FPGA", 0xC},     {"wait result", 0xC},
    {"panel kind 3", 0xC},   {"wait result", 0xC},      {"panel kind 0", 0xC},   {"wait result", 0xC},
    {"sub-module", 0x4},     {"wait result", 0x4},      {"connect local", 0xF},  {"update local", 0xF},
    {"connect system", 0x2}, {"update system", 0x2},    {"connect engine", 0x2}, {"update engine", 0x2},
    {"PC compare", 0xF},     {"PC stage", 0xF},         {"finish", 0xF},
};

} // namespace

const UpdateStep* updateSteps() { return kStepTable; }

uint32_t modelBit(uint32_t deviceModel)
{
    switch (deviceModel) {
    case 2:
        return 0x2;
    case 3:
        return 0x4;
    case 4:
        return 0x8;
    default:
        return 0x1;
    }
}

bool stepRunsOn(uint32_t step, uint32_t deviceModel)
{
    return step < kSteps && (kStepTable[step].modelMask & modelBit(deviceModel)) != 0;
}

SubCpuLine parseSubCpuLine(const std::string& line)
{
    SubCpuLine out;
    std::istringstream in(line);
    std::string word;
    bool first = true;
    while (in >> word) {
        if (first) {
            first = false;
            out.kind = word == "OK" ? SubCpuLine::Ok
                       : word == "ERROR" ? SubCpuLine::Error
                       : word == "PUSH" ? SubCpuLine::Push
                                         : SubCpuLine::Other;
            continue;
        }
        out.words.push_back(word);
    }
    return out;
}

int32_t busyProgress(const SubCpuLine& line)
{
    if (line.kind != SubCpuLine::Ok || line.words.size() < 3 || line.words[0] != "BUSY")
        return -1;
    const std::string& count = line.words[2];
    if (count.size() < 2 || count.back() != '%')
        return -1;
    char* end = nullptr;
    const long n = std::strtol(count.c_str(), &end, 10);
    if (end != count.c_str() + count.size() - 1 || n < 0)
        return -1;
    return 50 + int32_t(n > 100 ? 100 : n) / 2;
}

int32_t writeOutcome(const SubCpuLine& line)
{
    if (line.kind != SubCpuLine::Push || line.words.size() < 3 || line.words[0] != "updatestate")
        return 0;
    if (line.words[1] == "OK" && line.words[2] == "READY")
        return 1;
    if (line.words[1] == "ERROR" && line.words[2] == "FAIL")
        return -1;
    return 0;
}

} // namespace Firmware

namespace {

// Runs on the kernel like every console task (it answers the kernel's state
// changes and its end) but has no step to run: every command is refused.
class InertFirmwareTask : public PlatformTask {
public:
    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override
    {
        *events = nullptr;
        *count = 0;
        return 0;
    }
    uint32_t getEventTimeout(int32_t* ms) override
    {
        *ms = -1;
        return 0;
    }
    uint32_t getEventPattern(uint32_t* pattern) override
    {
        *pattern = 0;
        return 0;
    }
    uint32_t onCommand(KRNL_COMMAND*) override { return Firmware::kNotAvailable; }
    void onStart() override {}
    void onIdle() override {}
    void onStop() override {}
};

} // namespace

int frmwar_main(const char* masterName, const char* ownName, void*)
{
    InertFirmwareTask task;
    return task.run(masterName, ownName);
}
