// The monitor's module over the communication module ("comctrl"): the
// command-code table of the console network protocol, the dump permission,
// the error emulation records and the status print; scene recall and store
// on the console's scene list; events and file transfers posted to the
// command repositories published in device control's registry, and their
// outcome collected.
// The archive commands (fcache, firmware) pack and unpack inside the
// program's working folder only.
#include "PlatformModules.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "ArchiveFile.h"
#include "Broker.h"
#include "ComCtrlTask.h"
#include "CommandRepository.h"
#include "ConsoleSceneList.h"
#include "EventExecutor.h"
#include "ModuleSupport.h"
#include "krnl.h"
#include "snapshot_api.h"
#include "VComInterfaces.h"
#include "krnl_services.h"

namespace DebugMonitorModule {

namespace {

struct CommandCode {
    const char* name;
    uint32_t code;
};

// The protocol's command codes as the module shows and disguises them.
CommandCode g_codes[] = {
    {"PRM_ASSOCIATE_CMD", 0x10101},     {"PRM_ASSOCIATE_REPLY", 0x10110},   {"PRM_ESTABLISH_CMD", 0x10401},
    {"PRM_ESTABLISH_REPLY", 0x10410},   {"PRM_END_CMD", 0x10501},           {"PRM_END_REPLY", 0x10510},
    {"PRM_TELLSTRUCTURE_CMD", 0x11001}, {"PRM_TELLSTRUCTURE_REPLY", 0x11010}, {"PRM_SETPRM_CMD", 0x11101},
    {"PRM_SETPRM_REPLY", 0x11110},      {"PRM_REQPRM_CMD", 0x11201},        {"PRM_REQPRM_REPLY", 0x11210},
    {"PRM_NOTIFYPRM_CMD", 0x11302},     {"PRM_NOTIRYPRM_REPLY", 0x11320},   {"PRM_SETDUMP_CMD", 0x11401},
    {"PRM_SETDUMP_REPLY", 0x11410},     {"PRM_REQDUMP_CMD", 0x11501},       {"PRM_REQDUMP_REPLY", 0x11510},
    {"PRM_NOTIFYDUMP_CMD", 0x11602},    {"PRM_NOTIFYDUMP_REPLY", 0x11620},  {"FILE_STARTSEND_CMD", 0x20101},
    {"FILE_STARTSEND_REPLY", 0x20110},  {"FILE_REQSEND_CMD", 0x20201},      {"FILE_REQSEND_REPLY", 0x20210},
    {"FILE_SEND_CMD", 0x20301},         {"FILE_SEND_REPLY", 0x20310},       {"FILE_CANCEL_CMD", 0x20401},
    {"FILE_CANCEL_REPLY", 0x20410},     {"FILE_REMOVE_CMD", 0x20501},       {"FILE_REMOVE_REPLY", 0x20510},
    {"STDEVENT_EVENT_CMD", 0x30101},    {"STDEVENT_EVENT_REPLY", 0x30110},  {"DIR_STARTSYNC_CMD", 0x40101},
    {"DIR_STARTSYNC_REPLY", 0x40110},   {"DIR_REQSYNC_CMD", 0x40201},       {"DIR_REQSYNC_REPLY", 0x40210},
    {"DIR_FINISHSYNC_CMD", 0x40301},    {"DIR_FINISHSYNC_REPLY", 0x40310},
};

struct ErrorEmulation {
    VCOM::VComSocketAddress address;
    uint16_t port = 0;
    uint32_t code = 0;
};

struct ComCtrlState {
    bool dumpPermission = false;
    ErrorEmulation receive;
    ErrorEmulation send;
};

ComCtrlState& comState()
{
    static ComCtrlState state;
    return state;
}

CommandCode* findCode(const char* word)
{
    uint32_t code = 0;
    if (dbgc_parseHex(&code, word) == 0) {
        for (CommandCode& row : g_codes)
            if (row.code == code)
                return &row;
        return nullptr;
    }
    for (CommandCode& row : g_codes)
        if (std::strcmp(row.name, word) == 0)
            return &row;
    return nullptr;
}

int disguiseCommand(int argc, char** argv)
{
    if (argc < 2) {
        dbgPrint("Usage: %s src dst\n", argv[0]);
        dbgc_puts("\tsrc must be command name. dst can be command name or value.\n");
        dbgc_puts("\tcommand names are:");
        for (const CommandCode& row : g_codes)
            dbgPrint("\t%s(%08X)\n", row.name, row.code);
        return 0;
    }
    CommandCode* source = findCode(argv[1]);
    if (source == nullptr) {
        dbgPrint("No such command: %s\n", argv[1]);
        return 0;
    }
    if (argc < 3) {
        dbgPrint("Now %s is %08X\n", argv[1], source->code);
        return 0;
    }
    uint32_t code = 0;
    if (dbgc_parseHex(&code, argv[2]) != 0) {
        const CommandCode* target = nullptr;
        for (const CommandCode& row : g_codes)
            if (std::strcmp(row.name, argv[2]) == 0)
                target = &row;
        if (target == nullptr) {
            dbgPrint("No such target: %s\n", argv[2]);
            return 0;
        }
        code = target->code;
    }
    source->code = code;
    return 0;
}

int dumpPermissionCommand(int argc, char** argv)
{
    if (argc < 2)
        return kModuleFailure;
    comState().dumpPermission = leadingDecimal(argv[1]) != 0;
    return 0;
}

int statusCommand(int, char**)
{
    ComControl::comctrl_requestStatusDump();
    return 0;
}

int errorCommand(int argc, char** argv)
{
    if (argc < 4) {
        dbgPrint("USAGE: %s rx_or_tx ip_addr port_number [error_code]\n", argv[0]);
        return kModuleFailure;
    }
    ErrorEmulation& record = std::strcmp(argv[1], "tx") == 0 ? comState().send : comState().receive;
    uint32_t code = 0x80000000u;
    if (argc >= 5)
        dbgc_parseHex(&code, argv[4]);
    record.code = code;
    record.address.setAddress(4, argv[2]);
    record.port = uint16_t(leadingDecimal(argv[3]));
    return 0;
}

// The owner the monitor posts repository entries as.
constexpr uint32_t kMonitorOwner = 3;
// The longest unit name an event may be addressed to.
constexpr size_t kUnitNameMax = 23;

DeviceControl::IConsoleSceneList* consoleSceneList()
{
    return dynamic_cast<DeviceControl::IConsoleSceneList*>(snapshot_getSceneList());
}

int snapshotCommand(int argc, char** argv)
{
    if (argc < 4) {
        dbgPrint("USAGE:\n\t%s category list_number snapshot_name\n", argv[0]);
        return kModuleFailure;
    }
    if (std::strcmp(argv[1], "scene") != 0)
        return 0;
    DeviceControl::IConsoleSceneList* list = consoleSceneList();
    if (list == nullptr)
        return kModuleFailure;
    if (std::strcmp(argv[0], "store") == 0) {
        const uint32_t r = list->store(argv[2], argv[3], "", 0, 0, 0, DeviceControl::SceneStoreRecord{},
                                       DeviceControl::SceneStoreFlags{});
        return (r & 0x80000000u) != 0 ? int(r) : 0;
    }
    MMSFUNC::ListItemHandle handle;
    if (list->findItem(&handle, argv[2]) != 0)
        return kModuleFailure;
    DeviceControl::SceneRecallRequest request;
    request.replyMailbox = KRNL_MBX_KERNEL_REPLY;
    return list->requestRecall(handle, request) == 0 ? 0 : kModuleFailure;
}

// A command repository of the registry, given back when the holder ends.
class HeldRepository {
public:
    explicit HeldRepository(const std::string& path) : path_(path)
    {
        void* object = nullptr;
        if (DeviceControl::Broker::getInstance().acquireObject(&object, path_.c_str()) == 0 && object != nullptr)
            object_ = object;
        else
            dbgPrint("No such item: %s\n", path_.c_str());
    }
    ~HeldRepository()
    {
        if (object_ != nullptr)
            DeviceControl::Broker::getInstance().releaseObject(&object_, path_.c_str());
    }
    HeldRepository(const HeldRepository&) = delete;
    HeldRepository& operator=(const HeldRepository&) = delete;

    TCM::CommandRepository* get() const { return static_cast<TCM::CommandRepository*>(object_); }

private:
    std::string path_;
    void* object_ = nullptr;
};

int eventCommand(int argc, char** argv)
{
    if (argc < 4) {
        dbgc_puts("Too few arguments!\n");
        return kModuleFailure;
    }
    std::string contents = argv[3];
    for (int i = 4; i < argc; ++i)
        contents += std::string(" ") + argv[i];
    if (contents.size() >= sizeof TCM_COMMAND::text) {
        dbgPrint("NOTICE: Used option is \"%s\" only.\n", argv[3]);
        contents = argv[3];
    }
    const char* unit = argv[1];
    if (std::strcmp(unit, "self") == 0)
        return int(ComControl::EventExecutor::getInstance().execute(0, 0, argv[2], contents.c_str()));
    if (std::strlen(unit) > kUnitNameMax) {
        dbgPrint("Too long unit name: %s\n", unit);
        return kModuleFailure;
    }
    const HeldRepository repository(std::string(unit) + "/Event");
    if (repository.get() == nullptr)
        return kModuleFailure;
    uint32_t target = 0;
    if (std::strncmp(unit, "Engine", 6) == 0)
        target = leadingDecimal(unit + 6) | 0x100u;
    const uint32_t r = repository.get()->post(1, target, argv[2], contents.c_str(), kMonitorOwner, nullptr, 0, nullptr);
    // A text cut to the entry's size is still sent.
    return r == 5 ? 0 : int(r);
}

int cancelCommand(int argc, char** argv)
{
    if (argc < 3) {
        dbgc_puts("Too few arguments!\n");
        return kModuleFailure;
    }
    const HeldRepository repository(argv[1]);
    if (repository.get() == nullptr)
        return kModuleFailure;
    return repository.get()->cancel(leadingDecimal(argv[2]), kMonitorOwner) == 0 ? 0 : kModuleFailure;
}

// A unit id in decimal, "0x" hexadecimal or "0" octal, wholly a number.
bool parseUnitId(const char* text, uint32_t* id)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (*text == 0 || *text == '-' || *end != 0 || value > 0xFFFFFFFFul)
        return false;
    *id = uint32_t(value);
    return true;
}

int fileCommand(int argc, char** argv)
{
    if (argc < 5) {
        dbgPrint("USAGE:\t%s command itemname filename\n  command: one of (\"send\", \"receive\", \"tx_hash\", "
                 "\"rx_hash\")\n  itemname: \"Engine00/Eventlog\", \"Console00/Eventlog\", and so on\n\n",
                 argv[0]);
        return kModuleFailure;
    }
    const HeldRepository repository(argv[2]);
    if (repository.get() == nullptr)
        return kModuleFailure;
    uint32_t unitId = 0;
    if (!parseUnitId(argv[3], &unitId)) {
        dbgPrint("Invalid UnitID: %s\n", argv[3]);
        return kModuleFailure;
    }
    static const char* const kActions[] = {"send", "receive", "tx_hash", "rx_hash"};
    uint32_t action = 0;
    for (uint32_t i = 0; i < 4; ++i)
        if (std::strcmp(argv[1], kActions[i]) == 0)
            action = i + 1;
    if (action == 0) {
        dbgPrint("No such command: %s\n", argv[1]);
        return kModuleFailure;
    }
    uint32_t index = 0;
    const uint32_t r = repository.get()->post(action, unitId, nullptr, argv[4], kMonitorOwner, nullptr, 0, &index);
    if (r != 0 && r != 5)
        return int(r);
    dbgPrint("Success. Registered index is %d.\n", int(index));
    return 0;
}

const char* actionName(uint32_t kind)
{
    static const char* const kNames[] = {"none", "send", "receive", "set_hash", "get_hash"};
    return kind < 5 ? kNames[kind] : "unknown";
}

const char* statusName(uint32_t state)
{
    switch (state) {
    case 0: return "idle";
    case 2: return "waiting";
    case 3: return "working";
    case 4: return "complete";
    case 5: return "error";
    default: return "unknown";
    }
}

// Prints and releases the monitor's finished entries. It takes what is
// finished now: a wait for the repository's signal without a time limit
// would hold the monitor's task, and with it the console's end, for as long
// as no entry finishes.
int tcmCommand(int argc, char** argv)
{
    if (argc < 2)
        return kModuleFailure;
    const HeldRepository repository(argv[1]);
    if (repository.get() == nullptr)
        return kModuleFailure;
    TCM::CommandRepository& tcm = *repository.get();
    uint32_t index = 0;
    uint32_t previous = 0xFFFFFFFFu;
    while (tcm._search(&index, kMonitorOwner) == 0 && index != previous) {
        previous = index;
        uint32_t* state = nullptr;
        if (tcm.state(&state, index) != 0 || state == nullptr)
            break;
        const TCM_COMMAND& entry =
            *reinterpret_cast<const TCM_COMMAND*>(reinterpret_cast<const char*>(state) - offsetof(TCM_COMMAND, state));
        dbgPrint("========== TCM index: %d ==========\n", int(index));
        dbgPrint("Action: %s, Contents: \"%s\"\n", actionName(entry.kind), entry.text);
        dbgPrint("Status: %s, Progress: %d/%d\n", statusName(entry.state), int(entry.progress), int(entry.total));
        tcm.release(index, kMonitorOwner);
        dbgc_puts("Release done\n");
    }
    return 0;
}

// The console's archive commands work inside the working folder only: the
// folder, the archive and every item are console paths ("/" the working
// folder), and a path leading out of it is refused before anything is read
// or written.
constexpr uint32_t kExtractBuffer = 1024;
constexpr uint32_t kReadPiece = 100;

int refuseOutside(const std::string& word)
{
    printOutside(word.c_str());
    return int(kOutside);
}

std::string consoleJoin(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    return folder + "/" + name;
}

// An item as the archive lists it: relative to the working folder.
bool itemPath(const std::string& root, const char* word, std::string* relative)
{
    std::string host;
    if (!workingFolderPath(word, &host))
        return false;
    const std::string rel = std::filesystem::path(host).lexically_relative(root).generic_string();
    *relative = rel.empty() ? "." : rel;
    return true;
}

// Every item listed, folders' contents included, must still lie inside:
// a link within a packed folder may lead anywhere.
const char* itemLeadingOut(const FILECACHE::AbstractArchiveFile& archive)
{
    for (auto it = archive.itemsBegin(); it != archive.itemsEnd(); ++it) {
        std::string host;
        if (!workingFolderPath(it->path, &host))
            return it->path.c_str();
    }
    return nullptr;
}

int packArchive(FILECACHE::AbstractArchiveFile& archive, const std::string& root, const std::string& folder,
                const std::string& file, int level, bool firmware, int count, char** items)
{
    const FILECACHE::FirmwareItemRecord record{"SH7724", "1.00"};
    for (int i = 0; i < count; ++i) {
        std::string relative;
        if (!itemPath(root, items[i], &relative))
            return refuseOutside(items[i]);
        const uint32_t r = archive.addItem(relative.c_str(), firmware ? &record : nullptr);
        if (r != 0)
            dbgPrint("Error:archiveFile.addItem()=%x\n", r);
    }
    if (const char* out = itemLeadingOut(archive))
        return refuseOutside(out);
    const uint32_t r = archive.save(folder.c_str(), file.c_str(), "HALDEN", 0, level, 0, nullptr, nullptr);
    if (r == 0) {
        dbgc_puts("OK.\n");
        return 0;
    }
    dbgPrint("Error:archiveFile.pack()=%x\n", r);
    dbgPrint("Error! code=%08X\n", r);
    return int(r);
}

// Copies one item into the folder under the last part of its name.
uint32_t readItemInto(FILECACHE::AbstractArchiveFile& archive, const char* item, const std::string& folderWord)
{
    std::unique_ptr<FILECACHE::AbstractArchiveFile::ItemHandle> handle;
    uint32_t r = archive.openItem(handle, item);
    if (r != 0) {
        dbgPrint("Error:archiveFile.fopen()=%x\n", r);
        return r;
    }
    const char* slash = std::strrchr(item, '/');
    const char* name = slash != nullptr ? slash + 1 : item;
    std::string target;
    if (!FILECACHE::isBareFileName(name) || !workingFolderPath(consoleJoin(folderWord, name), &target)) {
        archive.closeItem(handle);
        return uint32_t(refuseOutside(name));
    }
    FILECACHE::ReplacingFile out;
    r = out.open(target.c_str());
    for (uint32_t got = kReadPiece; r == 0 && got == kReadPiece;) {
        char piece[kReadPiece];
        got = 0;
        r = archive.readItem(piece, &got, sizeof piece, handle.get());
        if (r != 0) {
            dbgPrint("Error:archiveFile.fread()=%x\n", r);
            break;
        }
        uint32_t written = 0;
        if (got != 0)
            r = out.accessor().write(piece, got, &written);
    }
    // A copy cut short leaves the file as it was.
    if (r == 0)
        r = out.commit();
    const uint32_t closed = archive.closeItem(handle);
    if (closed != 0)
        dbgPrint("Error:archiveFile.fclose()=%x\n", closed);
    return r != 0 ? r : closed;
}

int openedArchiveCommand(FILECACHE::AbstractArchiveFile& archive, const char* command, const std::string& folder,
                         const std::string& folderWord, int count, char** items)
{
    uint32_t r = 0;
    if (std::strcmp(command, "unpack") == 0) {
        r = archive.extract(folder.c_str(), nullptr, nullptr);
        if (r != 0)
            dbgPrint("Error:archiveFile.unpack()=%x\n", r);
    } else if (std::strcmp(command, "extract") == 0) {
        for (int i = 0; i < count; ++i) {
            r = archive.extractItem(folder.c_str(), items[i], nullptr, kExtractBuffer);
            if (r != 0)
                dbgPrint("Error:archiveFile.extract()=%x\n", r);
        }
    } else if (std::strcmp(command, "read") == 0) {
        for (int i = 0; i < count; ++i)
            r = readItemInto(archive, items[i], folderWord);
    } else if (std::strcmp(command, "peek") == 0) {
        for (auto it = archive.itemsBegin(); it != archive.itemsEnd(); ++it)
            dbgPrint("[%s] Update Target: %s, Version: %s\n", it->path.c_str(),
                     it->extension ? it->extension->updateTarget.c_str() : "",
                     it->extension ? it->extension->version.c_str() : "");
        return 0;
    }
    if (r == 0)
        dbgc_puts("OK.\n");
    else
        dbgPrint("Error! code=%08X\n", r);
    return int(r);
}

int archiveCommand(int argc, char** argv)
{
    if (argc < 4) {
        dbgPrint("%s pack directory MBDF file1 file2 file3...\n\tor\n%s unpack directory MBDF\n", argv[0], argv[0]);
        return 0;
    }
    const bool firmware = std::strcmp(argv[0], "firmware") == 0;
    std::unique_ptr<FILECACHE::AbstractArchiveFile> archive;
    if (firmware)
        archive = std::make_unique<FILECACHE::FirmwareArchiveFile>();
    else
        archive = std::make_unique<FILECACHE::ArchiveFile>();
    std::string root;
    if (!workingFolderPath("/", &root)) {
        dbgPrint("Error:archiveFile.initialize()=%x\n", uint32_t(kOutside));
        return int(kOutside);
    }
    const uint32_t initialized = archive->setRootDirectory(root.c_str());
    if (initialized != 0)
        dbgPrint("Error:archiveFile.initialize()=%x\n", initialized);
    const char* command = argv[1];
    int level = 0;
    if (command[0] == 'z' || command[0] == 'Z') {
        ++command;
        level = 6;
    }
    std::string folder, archivePath;
    if (!workingFolderPath(argv[2], &folder))
        return refuseOutside(argv[2]);
    if (!workingFolderPath(consoleJoin(argv[2], argv[3]), &archivePath))
        return refuseOutside(argv[3]);
    const std::filesystem::path located(archivePath);
    const std::string archiveFolder = located.parent_path().string();
    const std::string archiveName = located.filename().string();
    if (std::strcmp(command, "pack") == 0)
        return packArchive(*archive, root, archiveFolder, archiveName, level, firmware, argc - 4, argv + 4);
    const bool opens = std::strcmp(command, "unpack") == 0 || std::strcmp(command, "extract") == 0 ||
                       std::strcmp(command, "read") == 0 || std::strcmp(command, "peek") == 0;
    if (!opens) {
        if (initialized != 0) {
            dbgPrint("Error! code=%08X\n", initialized);
            return int(initialized);
        }
        dbgc_puts("OK.\n");
        return 0;
    }
    const uint32_t opened = archive->open(archiveFolder.c_str(), archiveName.c_str(), nullptr, 0);
    if (opened != 0) {
        if (std::strcmp(command, "unpack") == 0)
            dbgPrint("Error:archiveFile.load()=%x\n", opened);
        dbgPrint("Error! code=%08X\n", opened);
        return int(opened);
    }
    return openedArchiveCommand(*archive, command, folder, argv[2], argc - 4, argv + 4);
}

void reportComResult(const char* name, int result)
{
    if (result >= 0)
        dbgPrint("%s: OK.\n", name);
    else if ((uint32_t(result) & 0x7FFFFFFFu) == 2)
        dbgPrint("%s: Parameter Error\n", name);
    else
        dbgPrint("%s: Unknown Error (%X)\n", name, uint32_t(result));
}

const ListedCommand kComCtrlRows[] = {
    {"recall", snapshotCommand, "Execute recall.      recall <snapshot_category> <list_number> <snapshot_file_name>"},
    {"store", snapshotCommand, "Execute store.       store <snapshot_category> <list_number> <snapshot_file_name>"},
    {"file", fileCommand, "Transfer files.      file <send, receive, tx_hash, or rx_hash> <item_name> <file_name>"},
    {"event", eventCommand, "Send events.         event <unit_name> <event_name> <contents>"},
    {"cancel", cancelCommand, "Cancel transfers.    cancel <item_name> <index>"},
    {"tcm", tcmCommand, "TCM release resource. tcm <item_name>"},
    {"fcache", archiveCommand, "FileCache module.    type just \"fcache\" to know more details."},
    {"firmware", archiveCommand, "Firmware File module test. type just \"firmware\" to know more details."},
    {"disguise", disguiseCommand, "Disguise command to test ComCtrl module sequence.\tdisguise src dst"},
    {"dump_permission", dumpPermissionCommand, "dump_permission < 0 or 1>"},
    {"status", statusCommand, "Print ComCtrl module status"},
    {"error", errorCommand, "DEza++ error emulation"},
    {"?", nullptr, "Print this help."},
    {nullptr, nullptr, nullptr},
};

} // namespace

int comctrlModule(int argc, char** argv)
{
    static const ListedModule kModule{kComCtrlRows, "ComCtrl Module Command help -----------------\n", "%s", ": ",
                                      reportComResult};
    return runListedModule(kModule, argc, argv);
}

bool comctrlDumpPermission() { return comState().dumpPermission; }

uint32_t comctrlDisguisedCode(const char* name)
{
    for (const CommandCode& row : g_codes)
        if (std::strcmp(row.name, name) == 0)
            return row.code;
    return 0;
}

} // namespace DebugMonitorModule
