// What the modules of the debug monitor share: the table listing, the exact
// dispatch of table-driven modules, the rows of listed modules with their
// result texts, and the lenient number reading of the service commands.
#pragma once

#include <cstdint>
#include <string>

#include "DebugMonitor.h"

namespace DebugMonitorModule {

constexpr int kModuleFailure = int(0x80000000u);

// The file a console path stands for. The console's file tree is this
// program's working folder: "/" names that folder, "\\" counts as "/", and a
// path that would lead out of it (a ".." or a link) is refused, so that a
// service command never touches a file the program does not own.
bool workingFolderPath(const std::string& consolePath, std::string* host);
// The answer of a command refused for such a path, and its notice.
constexpr uint32_t kOutside = 0x80000004u;
void printOutside(const char* word);

// Leading digits only: a service console accepts "3x" as 3 and "x" as 0.
uint32_t leadingDecimal(const char* text);

// "%s\t%s\n" per row; separators print "\t\n".
void listCommandTable(const DebugCommand* table);

// Table-driven modules match the whole command name, terminator included:
// a prefix must not run another command ("inc" is not "increment").
int dispatchExact(const DebugCommand* table, int argc, char** argv);

struct ListedCommand {
    const char* name;
    int (*handler)(int argc, char** argv);  // null: the module's listing
    const char* help;
};

// How a listed module reports a command's result.
using ResultReporter = void (*)(const char* name, int result);
// 0 or more "OK."; 0x80000002 "Parameter Error"; 0x80000003 "Error".
void reportLogResult(const char* name, int result);

struct ListedModule {
    const ListedCommand* rows;
    const char* banner;      // the listing's first line
    const char* nameFormat;  // each row's name in the listing
    const char* separator;   // between the name and the help text
    ResultReporter report;
};

// Finds the row by exact name and runs it with the whole word list.
int runListedModule(const ListedModule& module, int argc, char** argv);

} // namespace DebugMonitorModule
