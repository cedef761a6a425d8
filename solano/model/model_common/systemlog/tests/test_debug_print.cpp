// The debug print: bounded formatting, CR insertion, the 500-line history and
// its replay, and the monitor-only plain print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "krnl_services.h"
#include "olib_log.h"

namespace fixtures {

struct Capture {
    std::vector<std::string> lines;
    static void sink(void* context, const char* line) { static_cast<Capture*>(context)->lines.push_back(line); }
};

struct DebugPrint : ::testing::Test {
    void SetUp() override
    {
        dbgc_resetHistory();
        dbgc_setReplayPauseMs(0);
        olib_setLogSink(&Capture::sink, &capture);
    }
    void TearDown() override
    {
        olib_setLogSink(nullptr, nullptr);
        dbgc_setReplayPauseMs(10);
        dbgc_resetHistory();
    }
    Capture capture;
};

} // namespace fixtures
using namespace fixtures;

TEST_F(DebugPrint, InsertsACarriageReturnBeforeEachLineFeedAndRecordsTheTextUnchanged)
{
    EXPECT_EQ(dbgPrint("a\nb"), 4);
    EXPECT_STREQ(dbgLastLine(), "a\r\nb");
    // The log sink is a Linux text file: it gets the text without the CRs.
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "a\nb");
    capture.lines.clear();
    EXPECT_GT(dbgc_printHistory(0), 0);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "a\nb");
}

TEST_F(DebugPrint, ALongTextIsCutToTheFormattingBuffer)
{
    const std::string longText(1000, 'x');
    EXPECT_EQ(dbgPrint("%s", longText.c_str()), 399);
    EXPECT_EQ(std::string(dbgLastLine()), std::string(399, 'x'));
}

TEST_F(DebugPrint, HistoryReplaysTheLastLinesOldestFirst)
{
    struct Case {
        int prints;
        uint32_t asked;
        int first;  // number of the first line replayed
        size_t replayed;
    };
    const Case cases[] = {
        {2, 3, 0, 2},      // fewer lines than asked: all of them
        {10, 3, 7, 3},     // the last three
        {10, 0, 0, 10},    // 0: everything kept
        {501, 0, 1, 500},  // the 501st print took slot 0: 500 lines from the oldest
        {501, 2, 499, 2},  // wrapped, a few lines
    };
    for (const Case& c : cases) {
        dbgc_resetHistory();
        for (int i = 0; i < c.prints; ++i)
            dbgPrint("line %d\n", i);
        capture.lines.clear();
        dbgc_printHistory(c.asked);
        ASSERT_EQ(capture.lines.size(), c.replayed) << c.prints << " prints, " << c.asked << " asked";
        EXPECT_EQ(capture.lines.front(), "line " + std::to_string(c.first) + "\n") << c.prints;
        EXPECT_EQ(capture.lines.back(), "line " + std::to_string(c.prints - 1) + "\n") << c.prints;
    }
    dbgc_resetHistory();
    EXPECT_EQ(dbgc_printHistory(0), 0);
}

TEST_F(DebugPrint, PlainPrintWaitsForTheMonitorsOutputMode)
{
    EXPECT_EQ(dbgc_puts("quiet\n"), 0);
    EXPECT_TRUE(capture.lines.empty());
    EXPECT_EQ(dbgc_setOutputMode(3), 0x80000001u);
    EXPECT_EQ(dbgc_getOutputMode(), 0);
    ASSERT_EQ(dbgc_setOutputMode(1), 0u);
    EXPECT_EQ(dbgc_puts("shown\n"), 7);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "shown\n");
}

TEST_F(DebugPrint, TheProgramsConsoleDeviceReadsNothingUnlessASourceIsAttached)
{
    const DebugConsoleDevice* device = dbgc_getStandardDevice();
    char c = 0;
    uint32_t got = 7;
    EXPECT_EQ(device->read(1, &c, &got), 0u);
    EXPECT_EQ(got, 0u);
    const char* text = "hi";
    dbgc_setInputSource(
        [](void* context, char* out) {
            auto** p = static_cast<const char**>(context);
            if (**p == '\0')
                return false;
            *out = *(*p)++;
            return true;
        },
        &text);
    EXPECT_EQ(device->read(1, &c, &got), 0u);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(c, 'h');
    dbgc_setInputSource(nullptr, nullptr);
    EXPECT_EQ(device->read(1, &c, &got), 0u);
    EXPECT_EQ(got, 0u);
}
