#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleStandins.h"
#include "DevCtrlCommon.h"
#include "FieldWrapper.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "PlatformTask.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"

namespace DeviceControl {

namespace {

struct RootRow {
    const char* root;
    const char* code;
    uint32_t kind;
    bool compressed;
};

const RootRow kConsoleRoots[] = {{"ConsoleSetup", "stup", 2, false}, {"Cache", "cach", 1, false},
                                 {"Console", "cs", 4, false},        {"ConsoleStatus", "cst", 4, false},
                                 {"ConsoleVolatile", "cvl", 4, false}, {"ConsoleProperty", "cpp", 4, false}};
const RootRow kEngineRoots[] = {
    {"Mixing", "mix", 0, false},      {"Setup", "stup", 2, false},        {"Processing", "proc", 0, false},
    {"CoralRack", "corl", 0, false},  {"Overlay", "ovly", 2, false},      {"Backup", "bkup", 2, false},
    {"SceneInfo", "sinf", 0, false},  {"SceneList", "slst", 1, false},    {"PresetList", "llst", 3, false},
    {"CardSetup", "cdsp", 2, true},   {"Property", "pp", 4, false},       {"SnakeNetwork", "sn", 4, false},
    {"ConsoleNetwork", "cn", 4, false}, {"RemoteInfo", "ri", 4, false},   {"Status", "st", 4, false},
    {"Volatile", "vl", 4, false},     {"Trigger", "tg", 4, false},        {"SceneStatus", "sst", 4, false},
    {"CardStatus", "cdst", 4, true}};
const RootRow kUnitRoots[] = {{"Setup", "stup", 2, false},    {"Processing", "proc", 0, false},
                              {"Backup", "bkup", 2, false},   {"CardSetup", "cdsp", 2, true},
                              {"Status", "st", 4, false},     {"CardStatus", "cdst", 4, true}};

struct KindFile {
    const char* name;
    const char* folder;
};
const KindFile kKindFiles[5] = {{"CurrentParam_%d", "CurrentParam"},
                                {"SceneList_%d", "SceneListParam"},
                                {"SetupParam_%d", "SetupParam"},
                                {"LibraryList_%d", "PresetListParam"},
                                {"Status_%d", "CurrentParam"}};

struct Slot {
    std::string path;     // broker path
    std::string subName;  // block name
    const RootRow* row;
};

std::vector<Slot> makeSlots()
{
    std::vector<Slot> slots;
    for (const RootRow& r : kConsoleRoots)
        slots.push_back({r.root, r.code, &r});
    char path[48], sub[24];
    for (uint32_t e = 0; e < 2; ++e)
        for (const RootRow& r : kEngineRoots) {
            std::snprintf(path, sizeof path, "Engine%02u/%s", e, r.root);
            std::snprintf(sub, sizeof sub, "EN%02u/%s", e, r.code);
            slots.push_back({path, sub, &r});
        }
    for (uint32_t rack = 0; rack < 2; ++rack)
        for (uint32_t unit = 0; unit < 12; ++unit)
            for (const RootRow& r : kUnitRoots) {
                uint32_t length = 0;
                if (system_formatUnitPath(r.root, 2, rack == 0 ? 5 : 6, unit, path, sizeof path, &length) != 0
                    || system_formatUnitPath(r.code, 2, rack == 0 ? 5 : 6, unit, sub, sizeof sub, &length) != 0)
                    continue;
                slots.push_back({path, sub, &r});
            }
    for (uint32_t c = 0; c < 2; ++c)
        for (const RootRow& r : kUnitRoots) {
            std::snprintf(path, sizeof path, "CSIO%02u/%s", c, r.root);
            std::snprintf(sub, sizeof sub, "CSIO%02u/%s", c, r.code);
            slots.push_back({path, sub, &r});
        }
    return slots;
}

class HistoryBackup : public PlatformTask {
public:
    HistoryBackup() : slots_(makeSlots())
    {
        for (const Slot& s : slots_)
            entries_.push_back({s.path.c_str(), uint32_t(s.path.size() + 1), 0});
        char version[16] = {};
        uint16_t v = 0;
        plfu_getProgramVersion(&v);
        plfu_formatShortVersion(version, v);
        version_ = historyBackupVersionWord(version);
    }

    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override
    {
        *events = nullptr;
        *count = 0;
        return 0;
    }
    uint32_t getEventTimeout(int32_t* ms) override
    {
        *ms = -1;
        return 0;
    }
    uint32_t getEventPattern(uint32_t* pattern) override
    {
        *pattern = kEventWriteAll | kEventWriteForScenes | kEventWriteAndPause | kEventPause | kEventResume | 0x100000;
        return 0;
    }
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override
    {
        *list = entries_.data();
        *count = uint32_t(entries_.size());
    }
    void onEvent(uint32_t events) override
    {
        if (events & kEventWriteAll) {
            writeBackups(2);
            krnl_postEvent(kTaskDevctrl, kEventWriteAll);
        }
        if (events & kEventWriteForScenes) {
            writeBackups(1);
            krnl_postEvent(kTaskDevctrl, kEventWriteForScenes);
        }
        if (events & kEventWriteAndPause) {
            writeBackups(1);
            paused_ = true;
            krnl_postEvent(kTaskDevctrl, kEventPause);
        }
        if (events & kEventPause) {
            paused_ = true;
            krnl_postEvent(kTaskDevctrl, kEventPause);
        }
        if (events & kEventResume) {
            paused_ = false;
            krnl_postEvent(kTaskDevctrl, kEventResume);
        }
    }
    void onStart() override {}
    void onIdle() override {}
    void onStop() override {}

private:
    // Every present memory is written: a memory that is missing is named in
    // the log, so that a save never packs stale values of it without a word.
    uint32_t writeBackups(uint32_t mode)
    {
        const char* backup = plfu_getFolderPath("Backup");
        if (backup == nullptr)
            return 0x80000000;
        uint32_t result = 0;
        uint32_t missing = 0;
        for (const Slot& s : slots_)
            missing += facadeOf(s) == nullptr;
        if (missing)
            devctrl_log(2, 0, "History backup: %u memories are not there and are not written", missing);
        for (uint32_t kind = 0; kind < 5; ++kind) {
            if (kind == 4 && mode != 2)
                continue;
            if (mode >= 1)
                fileNumber_[kind] = 2;
            FILECACHE::MBDF container;
            uint8_t id[16] = {};
            plfu_generateUniqueId(id, sizeof id);
            if (container.initialize("Backup", "KX40", version_, id, sizeof id) != 0) {
                result = 0x80000000;
                continue;
            }
            for (const Slot& s : slots_) {
                if (s.row->kind != kind)
                    continue;
                IFacade* facade = facadeOf(s);
                if (facade == nullptr)
                    continue;
                appendBlock(container, s, facade);
            }
            char name[32];
            std::snprintf(name, sizeof name, kKindFiles[kind].name, fileNumber_[kind]);
            fileNumber_[kind] = fileNumber_[kind] == 1 ? 2 : 1;
            const std::string folder = std::string(backup) + "/" + kKindFiles[kind].folder;
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            if (container.writeFile((folder + "/" + name).c_str(), nullptr, nullptr) != 0)
                result = 0x80000000;
        }
        return result;
    }

    IFacade* facadeOf(const Slot& s)
    {
        IFacade* f = nullptr;
        getFacade(s.path.c_str(), &f);
        return f;
    }

    static void appendBlock(FILECACHE::MBDF& container, const Slot& s, IFacade* facade)
    {
        if (s.row->compressed) {
            IFieldWrapper wrapper(facade);
            auto block = std::make_unique<MMSFUNC::MBDFMMSMFieldBlock>();
            if (block->exportField(s.subName.c_str(), &wrapper) == 0)
                container.addBlock(std::move(block));
            return;
        }
        uint32_t size = 0;
        if (facade->getExportDataSizeFast(&size, nullptr, nullptr, 0, false) != 0 || size == 0)
            return;
        std::vector<uint8_t> data(size);
        uint32_t written = 0;
        if (facade->exportDataFast(data.data(), size, &written, nullptr, nullptr, nullptr, 0, false, 2, false, false)
            != 0)
            return;
        auto block = std::make_unique<MMSFUNC::MBDFMMSFacadeBlock>();
        if (block->setTag(MMSFUNC::MBDFMMSFacadeBlock::kTag) == 0 && block->setSubName(s.subName.c_str()) == 0
            && block->setData(data.data(), written) == 0)
            container.addBlock(std::move(block));
    }

    std::vector<Slot> slots_;
    std::vector<PLATFORM_FACADE_ENTRY> entries_;
    uint32_t fileNumber_[5] = {1, 1, 1, 1, 1};
    uint32_t version_ = 0;
    bool paused_ = false;
};

} // namespace

uint32_t historyBackupVersionWord(const char* v)
{
    if (v == nullptr || std::strlen(v) < 6)
        return 0;
    const uint32_t minor = uint32_t((v[3] - '0') * 10 + (v[4] - '0'));
    return (((uint32_t(uint8_t(v[0])) << 7 | uint8_t(v[1])) << 8 | minor) << 15) | uint8_t(v[5]);
}

int historyBackupStandinMain(const char* parent, const char* own, void*)
{
    HistoryBackup task;
    return task.run(parent, own);
}

} // namespace DeviceControl
