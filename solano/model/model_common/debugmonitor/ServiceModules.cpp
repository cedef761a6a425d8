// The monitor's modules over the kernel's tasks ("windows"), the kernel-image
// firmware component ("orn") and the log analyzer ("logana").
#include "PlatformModules.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ModuleSupport.h"
#include "krnl.h"
#include "krnl_services.h"
#include "oswrap.h"
#include "systemlog.h"

namespace DebugMonitorModule {

namespace {

// ---- windows -------------------------------------------------------------

constexpr int32_t kLastListedTask = 29;

const char* const kStateNames[] = {"TTS_RUN", "TTS_RDY", "TTS_WAI", "TTS_SUS", "TTS_DMT"};
const char* const kWaitNames[] = {"TTW_SLP", "TTW_DLY", "TTW_SEM", "TTW_FLG", "TTW_SDT", "TTW_RDT",
                                  "TTW_MBX", "TTW_MTX", "TTW_SMB", "TTW_RMB", "       ", "       ",
                                  "       ", "TTW_MPF", "TTW_MPL", "TTW_TFL", "       ", "TTW_MBP"};

void printTaskStatus(int32_t id)
{
    char name[9] = {};
    OSWRAP_TASK_STATUS status{};
    status.nameBuffer = name;
    const uint32_t r = oswrap_referTask(&status, id);
    if (r != 0) {
        dbgPrint("task(%2d) error (err code = %08x)\n", int(id), r);
        return;
    }
    char padded[9];
    std::snprintf(padded, sizeof padded, "%-8.8s", name);
    dbgPrint("task(%2d:%s) ", int(id), padded);
    dbgPrint("pri=%2d,tflptn=%08x,state=", int(status.currentPriority), status.flagPattern);
    for (uint32_t bit = 0; bit < 5; ++bit)
        if (status.state & (1u << bit))
            dbgPrint("%s,", kStateNames[bit]);
    if (status.state & OSWRAP_TASK_WAITING)
        for (uint32_t bit = 0; bit < 18; ++bit)
            if (status.waitCause & (1u << bit))
                dbgc_puts(kWaitNames[bit]);
    dbgc_puts("\n");
}

void taskControl(const char* action, int32_t id)
{
    uint32_t r = 0;
    if (std::strcmp(action, "resume") == 0)
        r = oswrap_resumeTask(id);
    else if (std::strcmp(action, "suspend") == 0)
        r = oswrap_suspendTask(id);
    else if (std::strcmp(action, "start") == 0)
        r = oswrap_startTask(id, nullptr);
    else
        r = oswrap_terminateTask(id);
    if (r == 0)
        dbgc_puts("ok\n");
    else
        dbgPrint("task(%2d) error (err code = %08x)\n", int(id), r);
}

void taskCommand(int argc, char** argv)
{
    if (argc < 2)
        return;
    const char* sub = argv[1];
    uint32_t id = 0;
    if (std::strcmp(sub, "resume") == 0 || std::strcmp(sub, "suspend") == 0 || std::strcmp(sub, "start") == 0
        || std::strcmp(sub, "terminate") == 0) {
        if (argc == 3 && dbgc_parseDec(&id, argv[2]) == 0)
            taskControl(sub, int32_t(id));
        return;
    }
    if (std::strcmp(sub, "status") != 0)
        return;
    if (argc == 2 || (argc == 3 && std::strcmp(argv[2], "all") == 0)) {
        for (int32_t task = 1; task <= kLastListedTask; ++task)
            printTaskStatus(task);
    } else if (argc == 3 && dbgc_parseDec(&id, argv[2]) == 0) {
        printTaskStatus(int32_t(id));
    }
}

// ---- orn -----------------------------------------------------------------

constexpr int32_t kKernelImageTask = 16;
constexpr uint32_t kFirmUpdateEvent = 0x20000;

int ornInit(int, char**) { return 0; }

int ornFirmup(int, char**)
{
    // Nothing is bound to that task in this program: the event is posted
    // and nothing acts on it.
    krnl_postEvent(kKernelImageTask, kFirmUpdateEvent);
    return 0;
}

void reportOrnResult(const char* name, int result)
{
    if (result >= 0)
        dbgPrint("%s: END.\n", name);
    else if (uint32_t(result) == 0x80000001u)
        dbgPrint("%s: Parameter Error\n", name);
    else if (uint32_t(result) == 0x80000002u)
        dbgPrint("%s: Error\n", name);
    else
        dbgPrint("%s: Unknown Error (%X)\n", name, uint32_t(result));
}

const ListedCommand kOrnRows[] = {
    {"init", ornInit, "ORN初期化"},
    {"firmup", ornFirmup, "ORN Firm Update.  "},
    {"?", nullptr, "Print this help.  "},
    {nullptr, nullptr, nullptr},
};

// ---- logana --------------------------------------------------------------

constexpr uint32_t kMaxEventTexts = 10;
constexpr uint32_t kEventTextSize = 128;

void logTestUsage()
{
    dbgc_puts("test update                           - update()\n");
    dbgc_puts("test geteventnum levelBit(hex)        - getEventNum()\n");
    dbgc_puts("test geteventtext levelBit(hex) index(dec) num(dec:max=10) - getEventText()\n");
    dbgc_puts("test copyto path(ex:f:/)              - copyLogFilesWithPath()\n");
    dbgc_puts("test erase                            - deleteLogfiles()\n");
}

int loganaTest(int argc, char** argv)
{
    if (argc < 2) {
        logTestUsage();
        return 0;
    }
    const char* sub = argv[1];
    if (argc == 2 && std::strcmp(sub, "update") == 0) {
        dbgPrint("update()=%x\n", uint32_t(LogAnalyzer::update()));
    } else if (argc == 3 && std::strcmp(sub, "geteventnum") == 0) {
        uint32_t bits = 0, count = 0;
        if (dbgc_parseHex(&bits, argv[2]) != 0)
            return 0;
        const uint32_t r = LogAnalyzer::getEventNum(bits, &count);
        dbgPrint("getEventNum(0x%08x) = %x, eventNum=%d\n", bits, r, int(count));
    } else if (argc == 5 && std::strcmp(sub, "geteventtext") == 0) {
        uint32_t bits = 0, index = 0, num = 0;
        if (dbgc_parseHex(&bits, argv[2]) != 0 || dbgc_parseDec(&index, argv[3]) != 0
            || dbgc_parseDec(&num, argv[4]) != 0)
            return 0;
        // The command has room for ten texts: more are refused, not read.
        if (num > kMaxEventTexts) {
            dbgc_puts("Error: over eventNum\n");
            return 0;
        }
        uint8_t texts[kMaxEventTexts * kEventTextSize] = {};
        const uint32_t r = LogAnalyzer::getEventText(bits, index, num, texts);
        dbgPrint("getEventNum(0x%08x) = %x, eventNum=%d\n", bits, r, int(num));
        if ((r & 0x80000000u) == 0)
            for (uint32_t i = 0; i < num; ++i)
                dbgPrint("eventNum=%5d, msg=%.128s\n", int(index + i),
                         reinterpret_cast<const char*>(texts + i * kEventTextSize));
    } else if (argc == 3 && std::strcmp(sub, "copyto") == 0) {
        // The copies go where a service console names: inside the working
        // folder only, as every file command of the monitor.
        std::string target;
        if (workingFolderPath(argv[2], &target)) {
            dbgPrint("copyLogFiles()=%x\n", LogAnalyzer::copyLogFilesWithPath(target.c_str(), true, true));
        } else {
            printOutside(argv[2]);
            dbgPrint("copyLogFiles()=%x\n", kOutside);
        }
    } else if (argc == 2 && std::strcmp(sub, "erase") == 0) {
        dbgPrint("deleteLogFiles()=%x\n", LogAnalyzer::deleteLogFiles());
    }
    return 0;
}

const ListedCommand kLoganaRows[] = {
    {"?", nullptr, "Print this help."},
    {"test", loganaTest, "ログアナライザーテスト"},
    {nullptr, nullptr, nullptr},
};

} // namespace

int windowsModule(int argc, char** argv)
{
    if (argc < 1)
        return 0;
    if (std::strcmp(argv[0], "?") == 0) {
        dbgc_puts("WINDOWS Command help -----------------\n");
        dbgc_puts("task status [ID]                      :task status \n");
        dbgc_puts("task resume ID                        :task resume \n");
        dbgc_puts("task suspend ID                       :task suspend \n");
        dbgc_puts("task start ID                         :task start \n");
        dbgc_puts("task terminate ID                     :task terminate \n");
        dbgc_puts("\n");
    } else if (std::strcmp(argv[0], "task") == 0) {
        taskCommand(argc, argv);
    }
    return 0;
}

int ornModule(int argc, char** argv)
{
    static const ListedModule kModule{kOrnRows, "Module Command help -----------------\n", "%-15s:", "",
                                      reportOrnResult};
    return runListedModule(kModule, argc, argv);
}

int loganaModule(int argc, char** argv)
{
    static const ListedModule kModule{kLoganaRows, "Module Command help -----------------\n", "%-15s:", ": ",
                                      reportLogResult};
    return runListedModule(kModule, argc, argv);
}

} // namespace DebugMonitorModule
