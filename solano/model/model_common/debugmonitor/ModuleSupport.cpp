#include "ModuleSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "krnl_services.h"
#include "plfu_paths.h"

namespace DebugMonitorModule {

bool workingFolderPath(const std::string& consolePath, std::string* host)
{
    namespace fs = std::filesystem;
    char folder[PLFU_PATH_SIZE] = "";
    plfu_getWorkingFolder(folder, sizeof folder);
    if (folder[0] == 0)
        return false;
    std::string relative = consolePath;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    const fs::path rel = fs::path(relative).relative_path();
    for (const fs::path& part : rel)
        if (part == "..")
            return false;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(folder), ec);
    if (ec)
        return false;
    const fs::path full = fs::weakly_canonical(root / rel, ec);
    if (ec)
        return false;
    // A link inside may still lead elsewhere: the resolved file must stay below.
    const auto mismatch = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (mismatch.first != root.end())
        return false;
    *host = full.string();
    return true;
}

void printOutside(const char* word)
{
    dbgPrint("Not inside the working folder: %s\n", word);
}

uint32_t leadingDecimal(const char* text)
{
    uint32_t value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + uint32_t(*p - '0');
    return value;
}

void listCommandTable(const DebugCommand* table)
{
    for (const DebugCommand* row = table; row->name != nullptr; ++row) {
        if (row->name[0] == 0)
            dbgc_puts("\t\n");
        else
            dbgPrint("%s\t%s\n", row->name, row->description);
    }
}

int dispatchExact(const DebugCommand* table, int argc, char** argv)
{
    if (argc < 1)
        return 0;
    return dbgc_dispatchTable(table, argv[0], argc - 1, argv + 1, uint32_t(std::strlen(argv[0]) + 1));
}

void reportLogResult(const char* name, int result)
{
    if (result >= 0)
        dbgPrint("%s: OK.\n", name);
    else if (uint32_t(result) == 0x80000002u)
        dbgPrint("%s: Parameter Error\n", name);
    else if (uint32_t(result) == 0x80000003u)
        dbgPrint("%s: Error\n", name);
    else
        dbgPrint("%s: Unknown Error (%X)\n", name, uint32_t(result));
}

int runListedModule(const ListedModule& module, int argc, char** argv)
{
    if (argc < 1)
        return 0;
    for (const ListedCommand* row = module.rows; row->name != nullptr; ++row) {
        if (std::strcmp(row->name, argv[0]) != 0)
            continue;
        int result = 0;
        if (row->handler == nullptr) {
            dbgc_puts(module.banner);
            for (const ListedCommand* r = module.rows; r->name != nullptr; ++r) {
                dbgPrint(module.nameFormat, r->name);
                dbgPrint("%s%s\n", module.separator, r->help);
            }
            dbgc_puts("\n");
        } else {
            result = row->handler(argc, argv);
        }
        module.report(row->name, result);
        return 0;
    }
    dbgc_puts("Error: no such command.\n");
    return 0;
}

} // namespace DebugMonitorModule
