// The firmware update's step table by device model, and the sub-CPU's
// answer lines the write step follows.
#include <gtest/gtest.h>

#include "FirmwareUpdate.h"

using namespace Firmware;

TEST(FirmwareUpdate, StepsRunOnlyOnTheirDeviceModels)
{
    struct Case {
        uint32_t step, model;
        bool runs;
    } cases[] = {
        {0, 1, true},   {4, 1, true},   {4, 3, false}, {14, 3, true}, {14, 2, false}, {20, 3, true},
        {20, 4, false}, {24, 2, true},  {24, 1, false}, {30, 4, true}, {31, 1, false}, {16, 7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepRunsOn(c.step, c.model), c.runs) << c.step << " on " << c.model;
    EXPECT_STREQ(updateSteps()[30].name, "finish");
}

TEST(FirmwareUpdate, AnswerLinesGiveProgressAndOutcome)
{
    struct Case {
        const char* line;
        int32_t progress;
        int32_t outcome;
    } cases[] = {
        {"OK BUSY writing 40%", 70, 0},
        {"OK BUSY writing 250%", 100, 0},
        {"OK BUSY writing 40", -1, 0},
        {"OK BUSY 40%", -1, 0},
        {"ERROR BUSY writing 40%", -1, 0},
        {"PUSH updatestate OK READY", -1, 1},
        {"PUSH updatestate ERROR FAIL", -1, -1},
        {"PUSH updatestate OK", -1, 0},
        {"OK updatestate OK READY", -1, 0},
    };
    for (const Case& c : cases) {
        const SubCpuLine line = parseSubCpuLine(c.line);
        EXPECT_EQ(busyProgress(line), c.progress) << c.line;
        EXPECT_EQ(writeOutcome(line), c.outcome) << c.line;
    }
    EXPECT_EQ(parseSubCpuLine("ERROR x").kind, SubCpuLine::Error);
    EXPECT_EQ(parseSubCpuLine("").kind, SubCpuLine::Other);
}
