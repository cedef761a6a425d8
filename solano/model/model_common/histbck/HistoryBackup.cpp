#include "HistoryBackup.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "fsw.h"
#include "krnl_services.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"
#include "systemlog.h"

namespace HistoryBackup {

namespace detail {

struct RootRow {
    const char* root;
    const char* code;
    uint32_t kind;
    bool compressed;
};

const RootRow kConsoleRoots[] = {
    {"ConsoleSetup", "stup", 2, false}, {"Cache", "cach", 1, false},          {"Console", "cs", 4, false},
    {"ConsoleStatus", "cst", 4, false}, {"ConsoleVolatile", "cvl", 4, false}, {"ConsoleProperty", "cpp", 4, false},
};

const RootRow kEngineRoots[] = {
    {"Mixing", "mix", 0, false},       {"Setup", "stup", 2, false},      {"Processing", "proc", 0, false},
    {"CoralRack", "corl", 0, false},   {"Overlay", "ovly", 2, false},    {"Backup", "bkup", 2, false},
    {"SceneInfo", "sinf", 0, false},   {"SceneList", "slst", 1, false},  {"PresetList", "llst", 3, false},
    {"CardSetup", "cdsp", 2, true},    {"Property", "pp", 4, false},     {"SnakeNetwork", "sn", 4, false},
    {"ConsoleNetwork", "cn", 4, false}, {"RemoteInfo", "ri", 4, false},  {"Status", "st", 4, false},
    {"Volatile", "vl", 4, false},      {"Trigger", "tg", 4, false},      {"SceneStatus", "sst", 4, false},
    {"CardStatus", "cdst", 4, true},
};

const RootRow kUnitRoots[] = {
    {"Setup", "stup", 2, false},    {"Processing", "proc", 0, false}, {"Backup", "bkup", 2, false},
    {"CardSetup", "cdsp", 2, true}, {"Status", "st", 4, false},       {"CardStatus", "cdst", 4, true},
};

struct KindFile {
    const char* name;
    const char* folder;
};

const KindFile kKindFiles[kKinds] = {
    {"CurrentParam_%d", "CurrentParam"}, {"SceneList_%d", "SceneListParam"}, {"SetupParam_%d", "SetupParam"},
    {"LibraryList_%d", "PresetListParam"}, {"Status_%d", "CurrentParam"},
};

// The unit groups, scanned one after the other for changes.
enum Group { kConsole, kEngines, kRacks, kCsio };

} // namespace detail

using namespace detail;

namespace {

std::atomic<IBackupRegistry*> g_registry{nullptr};

std::mutex g_outcomeMutex;
RequestOutcome g_outcome;
std::atomic<bool> g_paused{false};

} // namespace

struct Task::Slot {
    std::string path;     // broker path
    std::string subName;  // block name in the backup file
    const RootRow* row;
    Group group;
    uint32_t unit;  // unit within the group
    IBackupFacade* facade = nullptr;
};

void setRegistry(IBackupRegistry* registry)
{
    g_registry.store(registry);
}

IBackupRegistry* getRegistry()
{
    return g_registry.load();
}

RequestOutcome getLastRequestOutcome()
{
    std::lock_guard<std::mutex> lock(g_outcomeMutex);
    return g_outcome;
}

bool isPaused()
{
    return g_paused.load();
}

uint32_t versionWord(const char* v)
{
    if (v == nullptr || std::strlen(v) < 6 || v[3] < '0' || v[3] > '9' || v[4] < '0' || v[4] > '9')
        return 0;
    const uint32_t minor = uint32_t((v[3] - '0') * 10 + (v[4] - '0'));
    return (((uint32_t(uint8_t(v[0])) << 7 | uint8_t(v[1])) << 8 | minor) << 15) | uint8_t(v[5]);
}

Task::Task(IBackupRegistry* registry) : registry_(registry)
{
    char path[48];
    char sub[48];
    uint32_t length = 0;
    for (const RootRow& r : kConsoleRoots)
        slots_.push_back({r.root, r.code, &r, kConsole, 0});
    for (uint32_t e = 0; e < 2; ++e)
        for (const RootRow& r : kEngineRoots) {
            std::snprintf(path, sizeof path, "Engine%02u/%s", e, r.root);
            system_formatUnitPath(r.code, 1, 0, e, sub, sizeof sub, &length);
            slots_.push_back({path, sub, &r, kEngines, e});
        }
    for (uint32_t kind = 5; kind <= 6; ++kind)
        for (uint32_t rack = 0; rack < 12; ++rack)
            for (const RootRow& r : kUnitRoots) {
                // A unit path that does not fit is left out, as the console does.
                if (system_formatUnitPath(r.root, 2, kind, rack, path, sizeof path, &length) != 0
                    || system_formatUnitPath(r.code, 2, kind, rack, sub, sizeof sub, &length) != 0)
                    continue;
                slots_.push_back({path, sub, &r, kRacks, (kind - 5) * 12 + rack});
            }
    for (uint32_t c = 0; c < 2; ++c)
        for (const RootRow& r : kUnitRoots) {
            system_formatUnitPath(r.root, 7, 0, c, path, sizeof path, &length);
            system_formatUnitPath(r.code, 7, 0, c, sub, sizeof sub, &length);
            slots_.push_back({path, sub, &r, kCsio, c});
        }
    char text[16] = {};
    uint16_t program = 0;
    plfu_getProgramVersion(&program);
    plfu_formatShortVersion(text, program);
    version_ = versionWord(text);
    g_paused.store(false);
}

Task::~Task()
{
    releaseFacades();
}

uint32_t Task::presentCount() const
{
    uint32_t n = 0;
    for (const Slot& s : slots_)
        n += s.facade != nullptr;
    return n;
}

uint32_t Task::syncFacades()
{
    ready_ = false;
    if (registry_ == nullptr)
        return 0x80000000;
    for (Slot& s : slots_)
        registry_->syncFacade(&s.facade, s.path.c_str());
    ready_ = slots_.size() == kFacades && presentCount() == kFacades;
    return 0;
}

void Task::releaseFacades()
{
    for (Slot& s : slots_)
        if (s.facade && registry_)
            registry_->releaseFacade(&s.facade, s.path.c_str());
    for (Slot& s : slots_)
        s.facade = nullptr;
    ready_ = false;
}

bool Task::isKindChanged(uint32_t kind)
{
    bool changed = false;
    for (Group group : {kConsole, kEngines, kRacks, kCsio}) {
        bool found = false;
        uint32_t unit = UINT32_MAX;
        for (Slot& s : slots_) {
            if (s.group != group)
                continue;
            // The group stops after the first unit in which a change was
            // found; changes of later units stay marked for the next test.
            if (s.unit != unit) {
                if (found)
                    break;
                unit = s.unit;
            }
            if (found || s.facade == nullptr || s.row->kind != kind)
                continue;
            uint32_t roots = 0;
            s.facade->getRootNum(&roots);
            for (uint32_t i = 0; i < roots && !found; ++i) {
                char id[24] = {};
                uint8_t flag = 0;
                if (s.facade->getRootId(id, i) == 0 && s.facade->isChanged(&flag, id, true) == 0 && flag)
                    found = true;
            }
        }
        changed = changed || found;
    }
    return changed;
}

uint32_t Task::writeKind(uint32_t kind, const char* backupFolder, uint32_t* failedExports)
{
    FILECACHE::MBDF container;
    uint8_t id[16] = {};
    plfu_generateUniqueId(id, sizeof id);
    // A kind whose container cannot be set up keeps its file number.
    if (container.initialize("Backup", "KX40", version_, id, sizeof id) != FILECACHE::kOk)
        return 0x80000000;
    uint32_t result = 0;
    for (Slot& s : slots_) {
        if (s.row->kind != kind || s.facade == nullptr)
            continue;
        uint32_t roots = 0;
        // A memory without a root (no card fitted) has nothing to keep.
        if ((s.facade->getRootNum(&roots) & 0x80000000u) || roots == 0)
            continue;
        uint32_t r;
        if (s.row->compressed) {
            auto block = std::make_unique<MMSFUNC::MBDFMMSMFieldBlock>();
            r = block->exportField(s.subName.c_str(), s.facade->asField());
            if (!(r & 0x80000000u))
                r = container.addBlock(std::move(block));
        } else {
            auto block = std::make_unique<MMSFUNC::MBDFMMSFacadeBlock>();
            r = MMSFUNC::exportFacade(*block, s.subName.c_str(), s.facade, nullptr);
            if (r == 0)
                r = container.addBlock(std::move(block));
        }
        // A memory that could not be written leaves the backup incomplete:
        // the other blocks are still written, the memory is named and the
        // write answers the failure.
        if (r & 0x80000000u) {
            ++*failedExports;
            dbgPrint("HISTBCK: export of [%s] failed (%08X)\n", s.path.c_str(), r);
            eventBuf_putLog(1, 0, "History backup: [%s] not written (%08X)", s.path.c_str(), r);
            result = 0x80000001;
        }
    }
    char name[32];
    std::snprintf(name, sizeof name, kKindFiles[kind].name, int(fileNumber_[kind]));
    const std::string folder = std::string(backupFolder) + "/" + kKindFiles[kind].folder;
    const std::string path = folder + "/" + name;
    // Flipped before the write: a file that could not be written is not
    // written over again at once, the next write goes to the other one.
    fileNumber_[kind] = fileNumber_[kind] == 1 ? 2 : 1;
    const uint32_t made = fsw_makeDir(folder.c_str());
    const uint32_t written = (made == 0 || made == 2) ? container.writeFile(path.c_str(), nullptr, nullptr) : made;
    if (written != 0) {
        dbgPrint("HISTBCK: [%s] not written (%08X)\n", path.c_str(), written);
        eventBuf_putLog(1, 0, "History backup: file %s not written (%08X)", name, written);
        return (written & 0x80000000u) ? written : 0x80000000;
    }
    return result;
}

uint32_t Task::writeBackups(uint32_t mode)
{
    if (!ready_)
        return kNotReady;
    const char* backup = plfu_getFolderPath("Backup");
    uint32_t result = 0;
    uint32_t failedExports = 0;
    for (uint32_t kind = 0; kind < kKinds; ++kind) {
        if (mode == 1 || mode == 2)
            fileNumber_[kind] = 2;
        const bool wanted = kind == 4 ? mode == 2 : (mode == 1 || mode == 2 || isKindChanged(kind));
        if (!wanted)
            continue;
        if (backup == nullptr || backup[0] == '\0') {
            result = 0x80000000;
            continue;
        }
        const uint32_t r = writeKind(kind, backup, &failedExports);
        if (r != 0)
            result = r;
    }
    elapsed_ = 0;
    lastFailedExports_ = failedExports;
    return result;
}

uint32_t Task::tick(uint32_t ms)
{
    if (!ready_) {
        elapsed_ = 0;
        return 0;
    }
    elapsed_ += ms;
    if (elapsed_ >= 10000) {
        writeBackups(0);
        elapsed_ = 0;
    }
    return 0;
}

void Task::record(uint32_t request, uint32_t result)
{
    std::lock_guard<std::mutex> lock(g_outcomeMutex);
    g_outcome.request = request;
    g_outcome.result = result;
    g_outcome.missing = kFacades - presentCount();
    g_outcome.failedExports = lastFailedExports_;
    if (result == kNotReady) {
        dbgPrint("HISTBCK: %u memories missing, nothing written\n", g_outcome.missing);
        eventBuf_putLog(1, 0, "History backup: %u memories missing, backups not written", g_outcome.missing);
    }
}

std::vector<Acknowledgement> Task::handleEvents(uint32_t bits)
{
    std::vector<Acknowledgement> acks;
    if (bits & kEventTick)
        if (!suspended_)
            tick(1000);
    if (bits & kEventWriteChanged) {
        writeBackups(0);
        acks.push_back({kTaskSubCpu, kEventWriteChanged});
    }
    // The device-control task relies on each acknowledgement, also after a
    // failed write; the outcome is kept for it to take into its result.
    if (bits & kEventWriteAll) {
        record(kEventWriteAll, writeBackups(2));
        acks.push_back({kTaskDevctrl, kEventWriteAll});
    }
    if (bits & kEventWriteForScenes) {
        record(kEventWriteForScenes, writeBackups(1));
        acks.push_back({kTaskDevctrl, kEventWriteForScenes});
    }
    if (bits & kEventWriteAndPause) {
        record(kEventWriteAndPause, writeBackups(1));
        suspended_ = true;
        acks.push_back({kTaskDevctrl, kEventPause});
    }
    if (bits & kEventPause) {
        suspended_ = true;
        acks.push_back({kTaskDevctrl, kEventPause});
    }
    if (bits & kEventResume) {
        if (suspended_) {
            suspended_ = false;
            writeBackups(0);
        }
        acks.push_back({kTaskDevctrl, kEventResume});
    }
    g_paused.store(suspended_);
    return acks;
}

std::vector<Acknowledgement> Task::serve(uint32_t bits, bool running)
{
    pending_ |= bits;
    if (!running || pending_ == 0)
        return {};
    const uint32_t taken = pending_;
    pending_ = 0;
    return handleEvents(taken);
}

} // namespace HistoryBackup
