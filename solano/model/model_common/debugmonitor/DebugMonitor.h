// The debug monitor: the console software's service console. It reads
// command lines from a console device, runs them against a table of modules
// and prints through the debug print.
//
// The program never gives it the standard input: the monitor reads only the
// device it is handed, stops reading when that device has no more input, and
// the task opens a console only when the model setting asks for one (never,
// in this program). It holds no command that reads or writes memory by
// address.
#pragma once

#include <cstdint>

#include "krnl_services.h"

namespace DebugMonitorModule {

constexpr uint32_t kLineMax = 79;
constexpr uint32_t kMaxWords = 20;
constexpr uint32_t kLogCategories = 4;

using ModuleHandler = int (*)(int argc, char** argv);

struct DebugModule {
    const char* name;
    const char* description;
    ModuleHandler handler;
};

// The module table, ended by a row with an empty name.
const DebugModule* moduleTable();

struct DebugCommand {
    const char* name;  // null ends the table; "" with no handler is a separator
    int (*handler)(int count, char** words);
    void (*help)();
    const char* description;
};

// 0 or 1: hexadecimal or decimal, at most 8 characters.
int dbgc_parseHex(uint32_t* out, const char* text);
int dbgc_parseDec(uint32_t* out, const char* text);
bool dbgc_toLower(char* text);
bool dbgc_toUpper(char* text);
uint32_t dbgc_getOptionLetters(char* letters, uint32_t size, const char* token);
int dbgc_dispatchTable(const DebugCommand* table, const char* command, int count, char** words, uint32_t nameLength);

class DebugMonitor {
public:
    explicit DebugMonitor(const DebugConsoleDevice* device);

    void showBanner();
    // Reads and runs lines while the device delivers characters.
    void readInput();
    void executeLine(const char* line);
    int dispatchModule(int argc, char** argv, const char* moduleName);

    const char* currentModule() const;
    uint16_t logLevel(uint32_t category) const { return category < kLogCategories ? levels_[category] : 0; }

private:
    void echo(const char* text, uint32_t length);
    void prompt();
    void logCommand(int count, char** words);
    void logmCommand(int count, char** words);

    const DebugConsoleDevice* device_;
    char line_[kLineMax + 1] = {};
    char previous_[kLineMax + 1] = {};
    uint32_t length_ = 0;
    uint32_t previousLength_ = 0;
    uint32_t moduleCount_ = 0;
    uint32_t current_ = 0;
    uint16_t levels_[kLogCategories] = {2, 2, 2, 2};
};

// At every start of the task: the modules' state back to its start ("fsw"
// in "/").
void dbgc_initModules(const char* masterName, const char* ownName);

// Whether the task opens its console (the model setting's flag; off).
void setDebugMonitorEnabled(bool on);

} // namespace DebugMonitorModule

// The DBGMON task body: waits for its end; with the monitor enabled it
// serves the standard-stream device's input between waits.
int dbgmon_main(const char* masterName, const char* ownName, void* startArgument);
