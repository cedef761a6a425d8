// The monitor's module over the file layer ("fsw"). The console's file tree
// is this program's working folder: "/" names that folder, and a path that
// would lead out of it (a ".." or a link) is refused, so a service command
// never touches a file the program does not own.
#include "PlatformModules.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "ModuleSupport.h"
#include "fsw.h"
#include "krnl_services.h"

namespace DebugMonitorModule {

namespace {

constexpr uint32_t kPathSize = 260;
constexpr uint32_t kArgument = 0x8000F000;

struct FswState {
    char current[kPathSize] = "/";
    FSW_DIR* dir = nullptr;
};

FswState& fswState()
{
    static FswState state;
    return state;
}

// The current directory with the word appended; false when it would not fit.
bool withCurrent(const char* word, std::string* consolePath)
{
    std::string path = fswState().current;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += word;
    if (path.size() + 1 > kPathSize)
        return false;
    *consolePath = path;
    return true;
}

// The host file of a path word, or a failure already set in *result.
bool resolveWord(const char* word, std::string* host, int* result)
{
    std::string consolePath;
    if (!withCurrent(word, &consolePath)) {
        *result = kModuleFailure;
        return false;
    }
    if (!workingFolderPath(consolePath, host)) {
        *result = int(kOutside);
        return false;
    }
    return true;
}

uint32_t elapsedMs(std::chrono::steady_clock::time_point since)
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now() - since).count());
}

int fswLs(int count, char** words)
{
    std::string consolePath = fswState().current;
    if (count >= 1 && !withCurrent(words[0], &consolePath))
        return kModuleFailure;
    if (consolePath.empty())
        consolePath = "/";
    std::string host;
    if (!workingFolderPath(consolePath, &host))
        return int(kOutside);
    dbgPrint(" Directory of %s\n", consolePath.c_str());
    uint32_t search = 0;
    char name[kPathSize] = "";
    for (uint32_t r = fsw_findFirst(&search, name, sizeof name, (host + "/*").c_str()); r == 0;
         r = fsw_findNext(search, name, sizeof name)) {
        uint32_t attributes = 0;
        fsw_getAttributes(&attributes, (host + "/" + name).c_str());
        if (attributes & FSW_ATTR_DIRECTORY)
            dbgPrint("    <dir> %s\n", name);
        else
            dbgPrint("          %s\n", name);
    }
    if (search != 0)
        fsw_findClose(&search);
    return 0;
}

int fswOpen(int count, char** words)
{
    if (count < 1)
        return kModuleFailure;
    std::string host;
    int result = 0;
    if (!resolveWord(words[0], &host, &result))
        return result;
    int32_t handle = FSW_INVALID_HANDLE;
    const uint32_t r = fsw_open(&handle, host.c_str(), FSW_MODE_READ | FSW_MODE_WRITE | FSW_MODE_EXISTING);
    if (r != 0) {
        dbgPrint("open error! code=0x%08X", r);
        return int(r);
    }
    dbgPrint("handle is 0x%08X\n", uint32_t(handle));
    return 0;
}

int fswClose(int count, char** words)
{
    if (count < 1) {
        dbgc_puts("Assign handle!\n");
        return kModuleFailure;
    }
    if (std::strncmp(words[0], "0x", 2) != 0) {
        dbgc_puts("Invalid handle!\n");
        return kModuleFailure;
    }
    uint32_t value = 0;
    for (const char* p = words[0] + 2; *p; ++p) {
        value <<= 4;
        if (*p >= '0' && *p <= '9')
            value += uint32_t(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            value += uint32_t(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            value += uint32_t(*p - 'A' + 10);
    }
    int32_t handle = int32_t(value);
    dbgPrint("fsw_close() = 0x%08X\n", fsw_close(&handle));
    return 0;
}

int fswOpendir(int count, char** words)
{
    if (count < 1)
        return kModuleFailure;
    std::string host;
    int result = 0;
    if (!resolveWord(words[0], &host, &result))
        return result;
    FswState& s = fswState();
    if (s.dir != nullptr) {
        fsw_closeDir(s.dir);
        s.dir = nullptr;
    }
    dbgPrint("fsw_openDir(%s) = 0x%08X\n", words[0], fsw_openDir(&s.dir, host.c_str()));
    return 0;
}

int fswClosedir(int, char**)
{
    FswState& s = fswState();
    const uint32_t r = s.dir != nullptr ? fsw_closeDir(s.dir) : kArgument;
    s.dir = nullptr;
    dbgPrint("fsw_closeDir() = 0x%08X\n", r);
    return 0;
}

// One path word through one file-layer operation; its result is the command's.
int onePath(int count, char** words, uint32_t (*operation)(const std::string& host))
{
    if (count < 1)
        return int(kArgument);
    std::string host;
    int result = 0;
    if (!resolveWord(words[0], &host, &result))
        return result;
    return int(operation(host));
}

int fswTouch(int count, char** words)
{
    return onePath(count, words, [](const std::string& p) { return fsw_touch(p.c_str()); });
}
int fswRm(int count, char** words)
{
    return onePath(count, words, [](const std::string& p) { return fsw_remove(p.c_str()); });
}
int fswMkdir(int count, char** words)
{
    return onePath(count, words, [](const std::string& p) { return fsw_makeDir(p.c_str()); });
}
int fswRmdir(int count, char** words)
{
    return onePath(count, words, [](const std::string& p) { return fsw_removeDir(p.c_str(), 0); });
}

// "mv" and "cp" take their words as they stand, from the root.
int twoPaths(int count, char** words, uint32_t (*operation)(const char*, const char*))
{
    if (count < 2)
        return int(kArgument);
    std::string from, to;
    if (!workingFolderPath(words[0], &from) || !workingFolderPath(words[1], &to))
        return int(kOutside);
    return int(operation(from.c_str(), to.c_str()));
}

int fswMv(int count, char** words) { return twoPaths(count, words, fsw_rename); }
int fswCp(int count, char** words) { return twoPaths(count, words, fsw_copy); }

int fswCd(int count, char** words)
{
    FswState& s = fswState();
    if (count < 1) {
        dbgPrint("%s\n", s.current[0] != 0 ? s.current : "(null)");
        return 0;
    }
    const char* name = words[0];
    if (std::strcmp(name, ".") == 0)
        return 0;
    if (std::strcmp(name, "..") == 0) {
        if (char* slash = std::strrchr(s.current, '/'))
            *slash = 0;
        return 0;
    }
    std::string next = s.current;
    if (next.empty() || next.back() != '/')
        next += '/';
    next += name;
    if (next.size() + 1 > kPathSize)
        return 0;
    std::snprintf(s.current, sizeof s.current, "%s", next.c_str());
    return 0;
}

int fswPwd(int, char**)
{
    const FswState& s = fswState();
    dbgPrint("%s\n", s.current[0] != 0 ? s.current : "(null)");
    return 0;
}

int fswFormat(int count, char** words)
{
    if (count < 1)
        return int(kArgument);
    const uint32_t r = fsw_format(words[0]);
    if (r == 0)
        dbgc_puts("Success.\n");
    else
        dbgPrint("Error. 0x%08x\n", r);
    return 0;
}

// Opens the file a path word names; on failure *result holds the command's result.
bool openWord(int count, char** words, uint32_t mode, int32_t* handle, int* result)
{
    if (count < 1) {
        *result = int(kArgument);
        return false;
    }
    std::string host;
    if (!resolveWord(words[0], &host, result))
        return false;
    const uint32_t r = fsw_open(handle, host.c_str(), mode);
    if (r != 0) {
        *result = int(r);
        return false;
    }
    return true;
}

int fswCat(int count, char** words)
{
    int32_t handle = FSW_INVALID_HANDLE;
    int result = 0;
    if (!openWord(count, words, FSW_MODE_READ | FSW_MODE_EXISTING, &handle, &result))
        return result;
    for (;;) {
        char c = 0;
        uint32_t got = 0;
        if (fsw_read(&c, &got, 1, &handle) != 0 || got == 0)
            break;
        if (c == 0 || c == '\r')
            continue;
        char text[2] = {c, 0};
        dbgPrint("%s", text);
    }
    fsw_close(&handle);
    return 0;
}

int fswRead(int count, char** words)
{
    int32_t handle = FSW_INVALID_HANDLE;
    int result = 0;
    if (!openWord(count, words, FSW_MODE_READ | FSW_MODE_EXISTING, &handle, &result))
        return result;
    const auto start = std::chrono::steady_clock::now();
    uint32_t total = 0;
    for (;;) {
        uint8_t block[16];
        uint32_t got = 0;
        if (fsw_read(block, &got, sizeof block, &handle) != 0 || got == 0)
            break;
        total += got;
    }
    fsw_close(&handle);
    dbgPrint("%d bytes read time: %dms\n", int(total), int(elapsedMs(start)));
    return 0;
}

int fswWrite(int count, char** words)
{
    if (count < 1)
        return int(kArgument);
    uint32_t size = 16;
    if (count >= 2 && dbgc_parseDec(&size, words[1]) != 0)
        return int(kArgument);
    int32_t handle = FSW_INVALID_HANDLE;
    int result = 0;
    if (!openWord(count, words, FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW, &handle, &result))
        return result;
    const auto start = std::chrono::steady_clock::now();
    static const uint8_t kPattern[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (uint32_t left = size; left > 0;) {
        const uint32_t n = left < 16 ? left : 16;
        uint32_t written = 0;
        if (fsw_write(kPattern, &written, n, &handle) != 0)
            break;
        left -= n;
    }
    fsw_close(&handle);
    if (count >= 2)
        dbgPrint("%s bytes written time: %dms\n", words[1], int(elapsedMs(start)));
    else
        dbgPrint("%d bytes written time: %dms\n", 16, int(elapsedMs(start)));
    return 0;
}

int fswHelp(int, char**);

const DebugCommand kFswTable[] = {
    {"Command", nullptr, nullptr, "Discription                 How to use"},
    {"ls", fswLs, nullptr, "File list                   ls <path>"},
    {"", nullptr, nullptr, ""},
    {"open", fswOpen, nullptr, "Open file                   open <path>"},
    {"close", fswClose, nullptr, "Close file                  close <handle>"},
    {"opendir", fswOpendir, nullptr, "Open directory              open <path>"},
    {"closedir", fswClosedir, nullptr, "Close directory             close <handle>"},
    {"", nullptr, nullptr, ""},
    {"touch", fswTouch, nullptr, "Make file                   touch <filepath>"},
    {"rm", fswRm, nullptr, "Delete file                 rm <filepath>"},
    {"mv", fswMv, nullptr, "Rename file                 mv <srcPath> <dstPath>"},
    {"", nullptr, nullptr, ""},
    {"pwd", fswPwd, nullptr, "View current directory      pwd"},
    {"cd", fswCd, nullptr, "Change current directory    cd <path>"},
    {"cp", fswCp, nullptr, "Copy file                   cp <srcPath> <dstPath>"},
    {"mkdir", fswMkdir, nullptr, "Make directory              mkdir <newDirPath>"},
    {"rmdir", fswRmdir, nullptr, "Delete directory            rmdir <dirPath>"},
    {"format", fswFormat, nullptr, "Volume format               format <volumeName>"},
    {"", nullptr, nullptr, ""},
    {"cat", fswCat, nullptr, "View text file contents     cat <filepath>"},
    {"read", fswRead, nullptr, "Calculate block read speed  read <filepath>"},
    {"write", fswWrite, nullptr, "Calculate block write speed write <filepath> <size>"},
    {"", nullptr, nullptr, ""},
    {"?", fswHelp, nullptr, "View this help"},
    {nullptr, nullptr, nullptr, nullptr},
};

int fswHelp(int, char**)
{
    dbgc_puts("\n---------<fsw help>---------\n\n");
    listCommandTable(kFswTable);
    dbgc_puts("\n----------------------------\n");
    return 0;
}

} // namespace

void resetFswModule()
{
    std::snprintf(fswState().current, kPathSize, "%s", "/");
}

int fswModule(int argc, char** argv)
{
    if (argc >= 1 && std::strcmp(argv[0], "Command") == 0)
        return 0;
    return dispatchExact(kFswTable, argc, argv);
}

} // namespace DebugMonitorModule
