// The definition tables of the console's kernel objects, their creation by
// mask, the start handshake and the binding of task bodies by name.
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "krnl.h"
#include "olib_log.h"

namespace {

constexpr uint32_t kBoot = KRNL_CREATE_BOOT;
constexpr uint32_t kApp = KRNL_CREATE_MODE1 | 0x000D0000;

} // namespace

const OSWRAP_TASK_DEF krnl_taskDefs[KRNL_TASK_DEFS + 1] = {
    {0x00100001, 0, plfu_mixkrnlEntry, 5, 0x1000, 0, "MIXKRNL"},
    {kBoot | 2, 0, plfu_timkrnlEntry, 4, 0x800, 0, "TIMKRNL"},
    {kBoot | KRNL_CREATE_KEEP | 3, 0, plfu_taskEntry, 1, 0x800, 0, "DBGMON"},
    {kApp | 4, 0, plfu_taskEntry, 16, 0x4000, 0, "FRMWAR"},
    {kApp | 5, 0, plfu_taskEntry, 16, 0x800, 0, "PRMTR"},
    {kApp | 6, 0, plfu_taskEntry, 16, 0x1000, 0, "DEVCTRL"},
    {kApp | 7, 0, plfu_taskEntry, 16, 0x2000, 0, "MTRRCV"},
    {kApp | 8, 0, plfu_taskEntry, 16, 0x2000, 0, "COMCLI"},
    {kApp | 9, 0, plfu_taskEntry, 16, 0x2000, 0, "SORRL"},
    {kApp | 10, 0, plfu_taskEntry, 16, 0x1000, 0, "TOPOLGY"},
    {kApp | 12, 0, plfu_taskEntry, 16, 0x1000, 0, "GUIB"},
    {kApp | 13, 0, plfu_taskEntry, 16, 0x1000, 0, "HUI"},
    {kApp | 14, 0, plfu_taskEntry, 16, 0x4000, 0, "KESHST"},
    {kApp | 16, 0, plfu_taskEntry, 16, 0x8000, 0, "COMJK"},
    {kApp | 17, 0, plfu_taskEntry, 16, 0x1000, 0, "COMSH"},
    {kApp | 19, 0, plfu_taskEntry, 16, 0x2000, 0, "CYCEV"},
    {kApp | 18, 0, plfu_taskEntry, 17, 0x1000, 0, "HISTBCK"},
    {kApp | 20, 0, plfu_taskEntry, 16, 0x1000, 0, "CALIB"},
    {kApp | 21, 0, plfu_taskEntry, 16, 0x2000, 0, "PREFTCH"},
    {kApp | 22, 0, plfu_taskEntry, 16, 0x4000, 0, "FADCOM"},
    {kApp | 23, 0, plfu_taskEntry, 16, 0x2000, 0, "EVTLIST"},
    {kApp | 24, 0, plfu_taskEntry, 16, 0x2000, 0, "MIRROR"},
    {kApp | 25, 0, plfu_taskEntry, 16, 0x2000, 0, "TCCNSL"},
    {kApp | 26, 0, plfu_taskEntry, 15, 0x8000, 0, "GPIOUT"},
    {kApp | 27, 0, plfu_taskEntry, 16, 0x2000, 0, "EXLOG"},
    {kApp | 28, 0, plfu_taskEntry, 16, 0x2000, 0, "ACS"},
    {0, 0, nullptr, 0, 0, 0, nullptr},
};

#define FLAG(id, name) {KRNL_CREATE_MODE1 | id, OSWRAP_FLAG_CLEAR, 0, name}
const OSWRAP_FLAG_DEF krnl_flagDefs[KRNL_FLAG_DEFS + 1] = {
    FLAG(1, "FRMWAR"),   FLAG(2, "PRMTR"),   FLAG(3, "DEVCTRL"), FLAG(4, "MTRRCV"),  FLAG(5, "COMCLI"),
    FLAG(6, "SORRL"),    FLAG(7, "TOPOLGY"), FLAG(8, "VSSOCK"),  FLAG(9, "GUIB"),    FLAG(10, "HUI"),
    FLAG(11, "KESHST"),  FLAG(12, "HISTBCK"), FLAG(13, "COMJK"), FLAG(14, "COMSH"),  FLAG(15, "CYCEV"),
    FLAG(16, "CALIB"),   FLAG(17, "PREFTCH"), FLAG(18, "FADCOM"), FLAG(19, "EVTLIST"), FLAG(20, "MIRROR"),
    FLAG(21, "TCCNSL"),  FLAG(22, "GPIOUT"), FLAG(23, "EXLOG"),  FLAG(25, "RCLARB"), FLAG(24, "ACS"),
    {0, 0, 0, nullptr},
};
#undef FLAG

#define SEMB(id, name) {kBoot | id, 0, 1, name}
#define SEMM(id, name) {KRNL_CREATE_MODE1 | id, 0, 1, name}
const OSWRAP_SEM_DEF krnl_semDefs[KRNL_SEM_DEFS + 1] = {
    SEMB(2, "SYSLOG"),   SEMB(1, "SYSINFO"),  SEMB(3, "SYSTIMR"), SEMB(4, "DBGOUT"),  SEMM(5, "CTOPOL"),
    SEMM(6, "CCARDS"),   SEMM(7, "TCM"),      SEMM(8, "COMCTRL"), SEMM(9, "COMSVR"),  SEMM(10, "COMCLI"),
    SEMM(11, "SNAPLIST"), SEMM(12, "MTRPOOL"), SEMM(13, "MMSBKR"), SEMM(14, "VS_SOCK"), SEMB(15, "KESHOST"),
    SEMB(16, "KHSTRCS"), SEMM(17, "GUIINIT"), SEMM(18, "ALRTPOOL"), SEMB(19, "VCOMAPI"), SEMM(20, "GPIOUT"),
    SEMB(21, "COMJK"),   SEMB(22, "COMSH"),   SEMM(23, "EVLOG"),  SEMB(24, "CALIB"),   SEMB(25, "CALIB"),
    SEMB(26, "CALIB"),   SEMB(27, "CALIB"),   SEMB(28, "MIRROR"), SEMB(29, "COMDSP"),
    {0, 0, 0, nullptr},
};
#undef SEMB
#undef SEMM

#define MBX(id, name) {(id <= 2 ? kBoot : KRNL_CREATE_MODE1) | id, 0, name}
const OSWRAP_MBX_DEF krnl_mbxDefs[KRNL_MBX_DEFS + 1] = {
    MBX(1, "MIXKRNL"),  MBX(2, "RMIXKRNL"), MBX(3, "DBGMON"),   MBX(4, "RDBGMON"),  MBX(5, "FRMWAR"),
    MBX(6, "RFRMWAR"),  MBX(7, "PRMTR"),    MBX(8, "RPRMTR"),   MBX(9, "DEVCTRL"),  MBX(10, "RDEVCTRL"),
    MBX(11, "MTRRCV"),  MBX(12, "RMTRRCV"), MBX(13, "COMCLI"),  MBX(14, "RCOMCLI"), MBX(15, "SORRL"),
    MBX(16, "RSORRL"),  MBX(17, "TOPOLGY"), MBX(18, "RTOPOLGY"), MBX(19, "GUIB"),   MBX(20, "RGUIB"),
    MBX(21, "HUI"),     MBX(22, "RHUI"),    MBX(23, "GUI_QTM"), MBX(24, "RGUI_QTM"), MBX(25, "HUI_QTM"),
    MBX(26, "RHUI_QTM"), MBX(27, "GUI_QTC"), MBX(28, "RGUI_QTC"), MBX(29, "HUI_QTC"), MBX(30, "RHUI_QTC"),
    MBX(31, "KESHST"),  MBX(32, "RKESHST"), MBX(33, "HISTBCK"), MBX(34, "RHISTBCK"), MBX(35, "COMJK"),
    MBX(36, "RCOMJK"),  MBX(37, "COMSH"),   MBX(38, "RCOMSH"),  MBX(39, "CYCEV"),   MBX(40, "RCYCEV"),
    MBX(41, "CALIB"),   MBX(42, "RCALIB"),  MBX(43, "PREFTCH"), MBX(44, "RPREFTCH"), MBX(45, "FADCOM"),
    MBX(46, "RFADCOM"), MBX(47, "EVTLIST"), MBX(48, "REVTLIST"), MBX(49, "MIRROR"), MBX(50, "RMIRROR"),
    MBX(51, "TCCNSL"),  MBX(52, "RTCCNSL"), MBX(53, "GPIOUT"),  MBX(54, "RGPIOUT"), MBX(55, "EXLOG"),
    MBX(56, "REXLOG"),  MBX(57, "ACS"),     MBX(58, "RACS"),
    {0, 0, nullptr},
};
#undef MBX

namespace {

KRNL_TASK_BINDING g_bindings[KRNL_TASK_BODIES + 1] = {
    {"DBGMON", nullptr},  {"FRMWAR", nullptr}, {"PRMTR", nullptr},   {"DEVCTRL", nullptr}, {"MTRRCV", nullptr},
    {"COMCLI", nullptr},  {"SORRL", nullptr},  {"TOPOLGY", nullptr}, {"OSDP", nullptr},    {"GUIB", nullptr},
    {"HUI", nullptr},     {"KESHST", nullptr}, {"COMJK", nullptr},   {"COMSH", nullptr},   {"CYCEV", nullptr},
    {"HISTBCK", nullptr}, {"CALIB", nullptr},  {"PREFTCH", nullptr}, {"FADCOM", nullptr},  {"EVTLIST", nullptr},
    {"MIRROR", nullptr},  {"TCCNSL", nullptr}, {"GPIOUT", nullptr},  {"EXLOG", nullptr},   {"ACS", nullptr},
    {"", nullptr},
};

KRNL_TASK_ENTRY g_started[KRNL_STARTED_TASKS];
std::mutex g_startedLock;

// A list ends at an empty name or a name of more than 7 characters.
bool endsList(const char* name)
{
    return name == nullptr || name[0] == '\0' || std::strlen(name) > 7;
}

template <class Definition, class Create>
uint32_t createAll(uint32_t mask, const Definition* table, Create create)
{
    uint32_t result = 0;
    if (table == nullptr)
        return KRNL_E_ARGUMENT;
    for (const Definition* d = table; d->attribute != 0; ++d)
        if (d->attribute & mask)
            result |= create(int32_t(d->attribute & 0xFFFF), d);
    return result;
}

} // namespace

uint32_t krnl_createEventFlags(uint32_t mask, const OSWRAP_FLAG_DEF* table)
{
    return createAll(mask, table, oswrap_createEventFlag);
}

uint32_t krnl_createSemaphores(uint32_t mask, const OSWRAP_SEM_DEF* table)
{
    return createAll(mask, table, oswrap_createSemaphore);
}

uint32_t krnl_createMailboxes(uint32_t mask, const OSWRAP_MBX_DEF* table)
{
    return createAll(mask, table, oswrap_createMailbox);
}

uint32_t krnl_createTasks(uint32_t mask, const OSWRAP_TASK_DEF* table)
{
    return createAll(mask, table, oswrap_createTask);
}

uint32_t krnl_resolveTask(const char* name, int32_t* taskId, int32_t* mailbox, int32_t* replyMailbox,
                          int32_t* eventFlag)
{
    int32_t id = 0;
    const uint32_t result = oswrap_findTask(&id, name);
    if (taskId)
        *taskId = id;
    if (name == nullptr)
        return result;
    if (mailbox) {
        *mailbox = 0;
        oswrap_findMailbox(mailbox, name);
    }
    if (replyMailbox) {
        char reply[9] = "R";
        std::strncat(reply, name, 7);
        *replyMailbox = 0;
        oswrap_findMailbox(replyMailbox, reply);
    }
    if (eventFlag) {
        *eventFlag = 0;
        oswrap_findEventFlag(eventFlag, name);
    }
    return result;
}

uint32_t krnl_findTaskEntry(int32_t* index, int32_t taskId, const KRNL_TASK_ENTRY* table)
{
    if (index == nullptr || table == nullptr)
        return KRNL_E_GENERAL;
    for (int32_t i = 0; i < KRNL_STARTED_TASKS && table[i].attribute != 0; ++i) {
        if (table[i].taskId == taskId) {
            *index = i;
            return 0;
        }
    }
    return KRNL_E_GENERAL;
}

KRNL_TASK_ENTRY* krnl_getTaskTable()
{
    return g_started;
}

std::mutex& krnl_taskTableLock()
{
    return g_startedLock;
}

bool krnl_isPlatformTask(const KRNL_TASK_ENTRY& entry)
{
    return (entry.attribute & KRNL_PLATFORM_FEATURES) == KRNL_PLATFORM_FEATURES;
}

namespace {

// The start message and argument of one task. The new task takes its start
// argument and hands the start message back before anything else; a task that
// does not do so in time ends the start-up instead of hanging it, but may
// still do so later, so its records are kept until the program ends.
struct StartRecords {
    KRNL_MESSAGE message{};
    KRNL_START_ARG argument{};
};
std::mutex g_lateStartsMutex;
std::vector<std::unique_ptr<StartRecords>> g_lateStarts;

} // namespace

uint32_t krnl_startTasks(KRNL_TASK_ENTRY* table, const char* parentName, uint32_t value, uint32_t mask,
                         const OSWRAP_TASK_DEF* definitions)
{
    if (table == nullptr || definitions == nullptr)
        return 0;
    int32_t parentId = 0, parentReply = 0;
    krnl_resolveTask(parentName, &parentId, nullptr, &parentReply, nullptr);

    int free = 0;
    while (free < KRNL_STARTED_TASKS - 1 && table[free].attribute != 0)
        ++free;
    uint32_t started = 0;
    for (const OSWRAP_TASK_DEF* d = definitions; d->attribute != 0; ++d) {
        if ((d->attribute & mask) == 0)
            continue;
        if (free >= KRNL_STARTED_TASKS - 1)
            break;
        auto start = std::make_unique<StartRecords>();
        start->message.sender = uint16_t(parentId);
        start->message.replyMailbox = uint16_t(parentReply);
        start->message.command = KRNL_CMD_START;
        start->argument = KRNL_START_ARG{parentName, d->name, value, &start->message};
        if (oswrap_startTask(int32_t(d->attribute & 0xFFFF), &start->argument) != 0)
            break;
        void* back = nullptr;
        const uint32_t r = oswrap_receiveMailboxTimeout(&back, parentReply, int32_t(krnl_getWaitLimitMs()));
        if (r != 0 || back != &start->message) {
            std::lock_guard<std::mutex> lock(g_lateStartsMutex);
            g_lateStarts.push_back(std::move(start));
            break;
        }
        int32_t id = 0, mbx = 0, reply = 0, flag = 0;
        krnl_resolveTask(d->name, &id, &mbx, &reply, &flag);
        // Tasks started before this one may walk the table right now.
        std::lock_guard<std::mutex> rows(krnl_taskTableLock());
        KRNL_TASK_ENTRY& e = table[free];
        std::memset(&e, 0, sizeof e);
        e.attribute = d->attribute;
        e.taskId = uint16_t(id);
        e.priority = uint16_t(d->priority);
        e.mailbox = uint16_t(mbx);
        e.eventFlag = uint16_t(flag);
        e.replyMailbox = uint16_t(reply);
        ++free;
        table[free].attribute = 0;
        ++started;
    }
    return started;
}

uint32_t krnl_acceptStart(const char** parentName, const char** ownName, uint32_t* value, void* startArgument)
{
    auto* argument = static_cast<KRNL_START_ARG*>(startArgument);
    if (argument == nullptr || argument->startMessage == nullptr)
        return KRNL_E_ARGUMENT;
    if (parentName)
        *parentName = argument->parentName;
    if (ownName)
        *ownName = argument->ownName;
    if (value)
        *value = argument->value;
    KRNL_MESSAGE* message = argument->startMessage;
    int32_t self = 0;
    oswrap_getTaskId(&self);
    const int32_t replyTo = message->replyMailbox;
    message->link = nullptr;
    message->sender = uint16_t(self);
    message->replyMailbox = 0;
    message->commandRecord = nullptr;
    return oswrap_sendMailbox(replyTo, message);
}

uint32_t krnl_bindTaskEntries(const KRNL_TASK_BINDING* bindings)
{
    if (bindings == nullptr)
        return KRNL_E_GENERAL;
    for (KRNL_TASK_BINDING* row = g_bindings; !endsList(row->name); ++row)
        for (const KRNL_TASK_BINDING* b = bindings; !endsList(b->name); ++b)
            if (std::strncmp(row->name, b->name, 7) == 0)
                row->body = b->body;
    return 0;
}

uint32_t krnl_findTaskEntryFunction(KRNL_TASK_BODY* body, const KRNL_TASK_BINDING* table, const char* name)
{
    if (body == nullptr || table == nullptr || name == nullptr)
        return KRNL_E_GENERAL;
    for (const KRNL_TASK_BINDING* row = table; !endsList(row->name); ++row) {
        if (std::strncmp(row->name, name, 7) == 0) {
            *body = row->body;
            return 0;
        }
    }
    return 0;
}

const KRNL_TASK_BINDING* krnl_getTaskBindings()
{
    return g_bindings;
}

void plfu_mixkrnlEntry(void* startArgument)
{
    krnl_main(0, startArgument);
}

void plfu_timkrnlEntry(void* startArgument)
{
    const char* parent = nullptr;
    const char* own = nullptr;
    uint32_t value = 0;
    if (krnl_acceptStart(&parent, &own, &value, startArgument) != 0)
        return;
    krnl_timerMain(parent, own, nullptr);
    olib_log("Task (%s) is terminated.\n", own);
}

void plfu_taskEntry(void* startArgument)
{
    if (startArgument == nullptr)
        return;
    // The kernel's argument lives only until the start is accepted; the body
    // gets a copy whose start message is gone.
    KRNL_START_ARG argument = *static_cast<KRNL_START_ARG*>(startArgument);
    if (krnl_acceptStart(nullptr, nullptr, nullptr, startArgument) != 0)
        return;
    argument.startMessage = nullptr;
    KRNL_TASK_BODY body = nullptr;
    krnl_findTaskEntryFunction(&body, g_bindings, argument.ownName);
    if (body)
        body(argument.parentName, argument.ownName, &argument);
}
