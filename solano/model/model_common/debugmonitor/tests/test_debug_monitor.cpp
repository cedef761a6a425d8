// The debug monitor reading lines from a device: module switching, absolute
// module commands, comments, the log levels, line editing, and what it never
// does (memory by address, reading past the end of its input).
#include <gtest/gtest.h>

#include <string>

#include "DebugMonitor.h"
#include "olib_log.h"

using namespace DebugMonitorModule;

namespace dbgmon_test {

struct Console {
    std::string input;
    size_t at = 0;
    std::string output;

    Console()
    {
        dbgc_resetHistory();
        olib_setLogSink(&Console::sink, this);
        dbgc_setInputSource(&Console::source, this);
    }
    ~Console()
    {
        dbgc_setInputSource(nullptr, nullptr);
        olib_setLogSink(nullptr, nullptr);
    }
    static void sink(void* context, const char* line) { static_cast<Console*>(context)->output += line; }
    static bool source(void* context, char* c)
    {
        auto* self = static_cast<Console*>(context);
        if (self->at >= self->input.size())
            return false;
        *c = self->input[self->at++];
        return true;
    }
    // Types the text and answers what the monitor printed meanwhile.
    std::string type(DebugMonitor& monitor, const std::string& text)
    {
        input = text;
        at = 0;
        output.clear();
        monitor.readInput();
        return output;
    }
};

} // namespace dbgmon_test

using namespace dbgmon_test;

TEST(DebugMonitor, ModulesAreEnteredLeftAndAddressedFromOutside)
{
    Console console;
    DebugMonitor monitor(dbgc_getStandardDevice());
    monitor.showBanner();
    EXPECT_STREQ(monitor.currentModule(), "top");
    EXPECT_NE(console.type(monitor, "fsw\n").find("fsw>"), std::string::npos);
    EXPECT_STREQ(monitor.currentModule(), "fsw");
    EXPECT_NE(console.type(monitor, "..\n").find("top>"), std::string::npos);

    // A command by absolute path runs once and leaves the current module.
    EXPECT_NE(console.type(monitor, "/fsw ls\n").find(" Directory of "), std::string::npos);
    EXPECT_STREQ(monitor.currentModule(), "top");
    EXPECT_EQ(console.type(monitor, "/fsw\n").find("Error"), std::string::npos);
    EXPECT_NE(console.type(monitor, "/nomodule x\n").find("Error: command not found!"), std::string::npos);
}

TEST(DebugMonitor, LogLevelsAreSetByNameAndByMask)
{
    Console console;
    DebugMonitor monitor(dbgc_getStandardDevice());
    monitor.showBanner();
    EXPECT_NE(console.type(monitor, "log MIDI msg\n").find("OK!"), std::string::npos);
    EXPECT_EQ(monitor.logLevel(0), 3u);
    const std::string set = console.type(monitor, "logm 5 DDBG\n");
    EXPECT_NE(set.find("Set midi\t = DDBG"), std::string::npos);
    EXPECT_NE(set.find("Set esnd\t = DDBG"), std::string::npos);
    EXPECT_EQ(set.find("Set enet"), std::string::npos);
    const uint16_t expected[4] = {5, 2, 5, 2};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(monitor.logLevel(i), expected[i]) << i;
    EXPECT_NE(console.type(monitor, "log tcp LOUD\n").find("Error: Can't find Category/Level"), std::string::npos);
    EXPECT_NE(console.type(monitor, "logm zz MSG\n").find("Error: Can't cnv Category pattern"), std::string::npos);
    // A word beginning with a colon ends the line; inside a word it is text.
    EXPECT_NE(console.type(monitor, "log tcp :DBG\n").find("Error: argument"), std::string::npos);
    EXPECT_NE(console.type(monitor, "log t:cp DBG\n").find("Error: Can't find Category/Level"), std::string::npos);
    monitor.showBanner();
    EXPECT_EQ(monitor.logLevel(0), 2u);
}

TEST(DebugMonitor, LinesAreEditedRepeatedAndBounded)
{
    Console console;
    DebugMonitor monitor(dbgc_getStandardDevice());
    monitor.showBanner();
    // "!!" before any line shows an empty line after the prompt.
    EXPECT_EQ(console.type(monitor, "!!\n"), "!!\ntop>");
    // Backspace takes back a character: "fsx" becomes "fsw".
    console.type(monitor, "fsx\bw\n");
    EXPECT_STREQ(monitor.currentModule(), "fsw");
    console.type(monitor, "..\n");
    // The previous line comes back for editing.
    EXPECT_NE(console.type(monitor, "!!\n").find("top>.."), std::string::npos);
    console.type(monitor, "\n");
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "w ";
    EXPECT_NE(console.type(monitor, many + "\n").find("Error: too many parameters"), std::string::npos);
    // Characters beyond 79 are dropped: "fsw" loses its last letter.
    console.type(monitor, std::string(77, ' ') + "fsw\n");
    EXPECT_STREQ(monitor.currentModule(), "top");
}

// The memory commands are not part of the program, and the input ending
// ends reading instead of waiting for more.
TEST(DebugMonitor, NoCommandReachesMemoryByAddress)
{
    Console console;
    DebugMonitor monitor(dbgc_getStandardDevice());
    monitor.showBanner();
    for (const char* line : {"mset l 1000 ffffffff\n", "mrd l 1000\n", "mdmp 0 ff\n"})
        EXPECT_EQ(console.type(monitor, line), std::string(line) + "top>") << line;
    EXPECT_EQ(console.type(monitor, "?\n").find("mset"), std::string::npos);
    EXPECT_EQ(console.type(monitor, "fs"), "fs");
}

TEST(DebugMonitor, NumbersAndOptionsParseAsTheModulesExpect)
{
    struct Case {
        const char* text;
        int hexResult;
        uint32_t hex;
        int decResult;
        uint32_t dec;
    } cases[] = {
        {"ff", 0, 0xFF, 1, 7}, {"", 0, 0, 0, 0}, {"123456789", 0, 0x12345678, 0, 12345678}, {"1g", 1, 7, 1, 7},
        {"0B", 0, 0xB, 1, 7},
    };
    for (const Case& c : cases) {
        uint32_t hex = 7, dec = 7;
        EXPECT_EQ(dbgc_parseHex(&hex, c.text), c.hexResult) << c.text;
        EXPECT_EQ(hex, c.hex) << c.text;
        EXPECT_EQ(dbgc_parseDec(&dec, c.text), c.decResult) << c.text;
        EXPECT_EQ(dec, c.dec) << c.text;
    }
    char letters[4];
    EXPECT_EQ(dbgc_getOptionLetters(letters, 4, "-a1b"), 2u);
    EXPECT_EQ(std::string(letters, 2), "ab");
    EXPECT_EQ(dbgc_getOptionLetters(letters, 4, "ab"), 0x80000000u);
    EXPECT_EQ(dbgc_getOptionLetters(letters, 4, "-12"), 0x80000000u);

    static int ran = 0;
    static bool helped = false;
    const DebugCommand table[] = {
        {"ls", [](int, char**) { return ++ran, -3; }, [] { helped = true; }, "list"},
        {nullptr, nullptr, nullptr, nullptr},
    };
    char question[] = "?";
    char* words[] = {question};
    EXPECT_EQ(dbgc_dispatchTable(table, "ls", 1, words, 2), 0);
    EXPECT_TRUE(helped);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(dbgc_dispatchTable(table, "ls", 0, nullptr, 2), -3);
    EXPECT_EQ(dbgc_dispatchTable(table, "cd", 0, nullptr, 2), 0);
    EXPECT_EQ(dbgc_dispatchTable(table, "ls", 2, nullptr, 2), int(0x80000000));
}
