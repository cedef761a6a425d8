// Restore of the parameter memories from the working folder's backup files:
// the latest file of each backup kind, one memory at a time with the paths a
// load keeps, the loose current-parameter files, and the conversion of data
// an older product version wrote.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "BackupChoice.h"
#include "DevCtrlConsoleTask.h"
#include "DevCtrlCommon.h"
#include "FieldImpl.h"
#include "MBDFMMSBlocks.h"
#include "ModelSetting.h"
#include "ProjectFile.h"
#include "config/DataContainerForNimbus.h"
#include "config/FieldCollectionForNimbus.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"

namespace DeviceControl {

namespace fs = std::filesystem;

namespace {

struct DateTimeRecord {
    uint16_t year = 2000;
    uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool isLaterThan(const DateTimeRecord& o) const
    {
        const auto key = [](const DateTimeRecord& r) {
            return std::make_tuple(r.year, r.month, r.day, r.hour, r.minute, r.second);
        };
        return key(*this) > key(o);
    }
    bool isNotLaterThan(const DateTimeRecord& o) const { return !isLaterThan(o); }
};

bool lastWrite(const std::string& path, DateTimeRecord* record)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    std::tm t{};
    if (localtime_r(&st.st_mtime, &t) == nullptr)
        return false;
    record->year = uint16_t(t.tm_year + 1900);
    record->month = uint8_t(t.tm_mon + 1);
    record->day = uint8_t(t.tm_mday);
    record->hour = uint8_t(t.tm_hour);
    record->minute = uint8_t(t.tm_min);
    record->second = uint8_t(t.tm_sec);
    return true;
}

void registerBlockKinds()
{
    static const bool once = [] {
        MMSFUNC::MBDFMMSFacadeBlock::registerFactory();
        MMSFUNC::MBDFMMSFieldBlock::registerFactory();
        MMSFUNC::MBDFMMSMFieldBlock::registerFactory();
        return true;
    }();
    (void)once;
}

// The backup files read during one restore pass, each read once.
std::map<std::string, std::unique_ptr<FILECACHE::MBDF>>& backupCache()
{
    static thread_local std::map<std::string, std::unique_ptr<FILECACHE::MBDF>> cache;
    return cache;
}

FILECACHE::MBDF* readBackup(const std::string& path, uint32_t* result)
{
    auto& cache = backupCache();
    const auto it = cache.find(path);
    if (it != cache.end()) {
        *result = it->second ? 0 : 0x80000000;
        return it->second.get();
    }
    registerBlockKinds();
    auto container = std::make_unique<FILECACHE::MBDF>();
    *result = container->readFile(path.c_str(), true, nullptr, nullptr, 0);
    if (*result != 0 || !container->isValid()) {
        if (*result == 0)
            *result = 0x80000000;
        cache[path] = nullptr;
        return nullptr;
    }
    return (cache[path] = std::move(container)).get();
}

const char* tagOf(const char* memory)
{
    for (const BackupTagRow& row : kBackupTags)
        if (std::strcmp(row.memory, memory) == 0)
            return row.tag;
    return nullptr;
}

std::string backupFolder()
{
    const char* backup = plfu_getFolderPath("Backup");
    if (backup != nullptr)
        return backup;
    char working[PLFU_PATH_SIZE] = "";
    if (plfu_getWorkingFolder(working, sizeof working) != 0)
        return {};
    return std::string(working) + "Backup";
}

} // namespace

std::string chooseLatestBackupItem(const std::string& folder, const char* pattern, bool preferSecond)
{
    std::string names[2];
    bool valid[2] = {};
    DateTimeRecord stamps[2];
    for (int i = 0; i < 2; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, pattern, i + 1);
        names[i] = folder + "/" + name;
        uint32_t r = 0;
        valid[i] = fs::is_regular_file(names[i]) && readBackup(names[i], &r) != nullptr && lastWrite(names[i], &stamps[i]);
    }
    if (valid[0] && !valid[1])
        return names[0];
    if (valid[1] && !valid[0])
        return names[1];
    if (!valid[0])
        return {};
    if (preferSecond || stamps[0].isNotLaterThan(stamps[1]))
        return names[1];
    return names[0];
}

void forgetBackupReads()
{
    backupCache().clear();
}

namespace {

FILECACHE::MBDFAbstractBlock* findBlock(FILECACHE::MBDF& container, const char* tag, const char* subName)
{
    for (auto it = container.begin(); it != container.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* b = container.getBlock(it);
        if (b && b->getTag() == tag && b->getSubName() == subName)
            return b;
    }
    return nullptr;
}

// A subtree kept across an import: its path, the indices that fix it, and
// its values taken before the import.
struct KeptSubtree {
    std::string path;
    std::vector<uint32_t> indices;
    std::vector<uint8_t> values;
    // A kept path may name a single parameter: its elements, each with its indices.
    std::vector<std::pair<std::vector<uint32_t>, OVariant>> elements;
};

// Every element of a parameter (all indices of every level), read one by one:
// export data covers collections only.
bool keepParameter(MMS::IField* field, KeptSubtree* kept, const uint32_t* ids, uint32_t levels)
{
    std::vector<uint32_t> sizes(levels, 1);
    for (uint32_t k = 0; k < levels; ++k)
        if (field->getArraySizeById(&sizes[k], nullptr, ids, k + 1) != 0 || sizes[k] == 0)
            return false;
    std::vector<uint32_t> at(levels, 0);
    for (;;) {
        OVariant value;
        if (field->getPrmById(&value, nullptr, nullptr, ids, at.data(), levels, false, 0) != 0)
            return false;
        kept->elements.emplace_back(at, value);
        uint32_t k = levels;
        while (k > 0 && ++at[k - 1] == sizes[k - 1])
            at[--k] = 0;
        if (k == 0)
            return true;
    }
}

bool exportSubtree(MMS::IField* field, KeptSubtree* kept)
{
    uint32_t size = 0;
    const uint32_t length = uint32_t(kept->path.size());
    {
        uint32_t ids[8] = {}, levels = 0;
        uint8_t isParameter = 0;
        if (field->getNodeIds(ids, &levels, 8, nullptr, kept->path.c_str(), length) != 0 || levels == 0)
            return false;
        if (field->isParameterById(&isParameter, nullptr, ids, levels) == 0 && isParameter)
            return keepParameter(field, kept, ids, levels);
    }
    if (field->getExportDataSize(&size, nullptr, kept->path.c_str(), length, false) != 0 || size == 0)
        return false;
    std::vector<uint32_t> indices = kept->indices;
    uint32_t ids[5] = {};
    uint32_t levels = 0;
    if (field->getNodeIds(ids, &levels, 5, nullptr, kept->path.c_str(), length) != 0)
        return false;
    indices.resize(levels, 0);
    kept->values.resize(size);
    uint32_t written = 0;
    if (field->exportData(kept->values.data(), size, &written, nullptr, kept->path.c_str(), length, indices.data(),
                          levels, kept->indices.size() < levels, 0, false, false, 0, nullptr, 0)
        != 0)
        return false;
    kept->values.resize(written);
    kept->indices = indices;
    return true;
}

void putBack(MMS::IField* field, KeptSubtree& kept, uint32_t task)
{
    if (!kept.elements.empty()) {
        uint32_t ids[8] = {}, levels = 0;
        if (field->getNodeIds(ids, &levels, 8, nullptr, kept.path.c_str(), uint32_t(kept.path.size())) != 0)
            return;
        for (auto& [at, value] : kept.elements)
            field->setPrmById(value, nullptr, ids, at.data(), levels, false, 0, task, 0, nullptr);
        return;
    }
    if (kept.values.empty())
        return;
    field->importData(kept.values.data(), uint32_t(kept.values.size()), nullptr, 0, nullptr, kept.path.c_str(),
                      uint32_t(kept.path.size()), kept.indices.data(), uint32_t(kept.indices.size()), false, 0, task,
                      0, nullptr);
}

} // namespace

uint32_t DevCtrlConsoleTask::keepCurrentValues(MMS::IField* field, const char* memoryName, const char* blockName,
                                               std::vector<std::vector<uint8_t>>*, std::vector<std::string>* paths,
                                               std::vector<std::vector<uint32_t>>* indices,
                                               std::vector<uint8_t>* exportSlot, bool* option)
{
    // "SaveLoad/LoadContents/DanteSetup" 0: a load keeps the console's network set-up.
    MMS::IField* console = getField("SELF/Console");
    if (console == nullptr)
        return 0x80000000;
    const uint32_t zeros[3] = {};
    int32_t dante = 1;
    if (readInteger(console, "SaveLoad/LoadContents/DanteSetup", zeros, 3, &dante) != 0)
        dante = 1;
    *option = dante == 0;
    if (!*option)
        return 0;
    bool any = false;
    for (const MemoryPathRow& row : kKeptPaths) {
        if (std::strcmp(row.memory, memoryName) != 0)
            continue;
        paths->push_back(row.path);
        indices->emplace_back();
        any = true;
    }
    // Per-unit filters: card slots of an I/O rack, head amps of Dante remote units.
    const std::string block = blockName;
    MMS::IField* setup = getField("Setup");
    unsigned rack = 0, unit = 0;
    char tail[8] = {};
    if (setup && std::sscanf(blockName, "TARN%1u%2u/%7s", &rack, &unit, tail) == 3 && std::strcmp(tail, "proc") == 0
        && rack < 2 && unit < 12) {
        static const struct {
            const char* subtree;
            const char* flags;
            uint32_t slots;
        } kSlots[] = {{"Trestle", "SnakeNetwork/IOUnit/Trestle/WithRecall", 6},
                      {"PX", "SnakeNetwork/IOUnit/PX/WithRecall", 2}};
        for (const auto& s : kSlots)
            for (uint32_t k = 0; k < s.slots; ++k) {
                const uint32_t idx[4] = {rack, unit, k, 0};
                int32_t with = 1;
                if (readInteger(setup, s.flags, idx, 4, &with) == 0 && with == 0) {
                    paths->push_back(s.subtree);
                    indices->push_back({k});
                    any = true;
                }
            }
    }
    if (setup && block.rfind("EN", 0) == 0 && std::strcmp(memoryName, "Mixing") == 0) {
        for (uint32_t i = 0; i < 48; ++i) {
            const uint32_t idx[3] = {0, i, 0};
            int32_t with = 1;
            if (readInteger(setup, "DanteRemoteControl/IOUnit/WithRecall", idx, 3, &with) == 0 && with == 0) {
                paths->push_back("DanteRemoteControl/IOUnit");
                indices->push_back({0, i});
                any = true;
            }
        }
    }
    if (any && exportSlot && exportSlot->empty())
        exportWhole(field, exportSlot);
    return any ? 1 : 0;
}

uint32_t DevCtrlConsoleTask::loadFromLatestBackup(const std::string& file, MMS::IField* field,
                                                  std::vector<uint8_t>* exportSlot, const char* memoryName,
                                                  const char* blockName, bool load)
{
    uint32_t r = 0;
    FILECACHE::MBDF* container = readBackup(file, &r);
    if (container == nullptr)
        return r;
    FILECACHE::MBDFAbstractBlock* block = findBlock(*container, MMSFUNC::MBDFMMSFacadeBlock::kTag, blockName);
    if (block == nullptr)
        block = findBlock(*container, MMSFUNC::MBDFMMSFieldBlock::kTag, blockName);
    const uint32_t task = uint32_t(taskId_);
    if (block == nullptr) {
        FILECACHE::MBDFAbstractBlock* multi = findBlock(*container, MMSFUNC::MBDFMMSMFieldBlock::kTag, blockName);
        if (multi == nullptr || multi->getData() == nullptr)
            return 0;
        std::vector<uint8_t> dump(multi->getData(), multi->getData() + multi->getDataLength());
        r = field->importDump(dump.data(), uint32_t(dump.size()), nullptr, 0, false, 0, task, 0, nullptr);
        return (r & 0x80000000u) ? r : 1;
    }
    if (block->getData() == nullptr)
        return 0x80000000;
    std::vector<uint8_t> data(block->getData(), block->getData() + block->getDataLength());
    if (!load) {
        r = field->importDataById(data.data(), uint32_t(data.size()), nullptr, 0, nullptr, nullptr, nullptr, 0, false,
                                  0, task, 0, nullptr);
        return (r & 0x80000000u) ? r : 1;
    }
    std::vector<std::string> paths;
    std::vector<std::vector<uint32_t>> fixed;
    bool option = false;
    r = keepCurrentValues(field, memoryName, blockName, nullptr, &paths, &fixed, exportSlot, &option);
    if (r & 0x80000000u)
        return r;
    std::vector<KeptSubtree> kept;
    for (size_t i = 0; i < paths.size(); ++i) {
        KeptSubtree k{paths[i], fixed[i], {}};
        if (exportSubtree(field, &k))
            kept.push_back(std::move(k));
    }
    MMS::IMutex* mutex = field->getMutex();
    if (mutex) {
        // The memory is reset and refilled as one step: never beside another writer.
        r = mutex->lock();
        if (r & 0x80000000u)
            return r;
        r = mutex->lockWrite();
        if (r & 0x80000000u) {
            mutex->unlock();
            return r;
        }
    }
    bool reset = false;
    for (const MemoryPathRow& row : kResetPaths) {
        if (std::strcmp(row.memory, memoryName) != 0)
            continue;
        if (std::strcmp(row.path, "*") == 0) {
            if (!reset)
                resetFieldToDefaults(field);
            reset = true;
        } else {
            static const uint32_t zeros[5] = {};
            field->setDefaultPrmsOfPath(nullptr, row.path, uint32_t(std::strlen(row.path)), zeros, true, 0, false, task);
        }
    }
    r = field->importDataById(data.data(), uint32_t(data.size()), nullptr, 0, nullptr, nullptr, nullptr, 0, false, 0,
                              task, 0, nullptr);
    for (KeptSubtree& k : kept)
        putBack(field, k, task);
    if (mutex) {
        mutex->unlockWrite();
        mutex->unlock();
    }
    return (r & 0x80000000u) ? r : 1;
}

uint32_t DevCtrlConsoleTask::restoreRootFromBackups(MMS::IField* field, std::vector<uint8_t>* exportSlot,
                                                    const char* unitPrefix, const char* memoryName, bool load)
{
    const char* tag = memoryName ? tagOf(memoryName) : nullptr;
    if (field == nullptr || tag == nullptr || (load && std::strcmp(memoryName, "Backup") == 0))
        return 0;
    const std::string block = std::string(unitPrefix ? unitPrefix : "") + tag;
    const std::string backup = backupFolder();
    if (backup.empty())
        return 0;
    bool restored = false;
    uint32_t failed = 0;
    for (const BackupKindRow& kind : kBackupKinds) {
        const std::string folder = backup + "/" + kind.folder;
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        const std::string item = chooseLatestBackupItem(folder, kind.pattern, load);
        if (item.empty())
            continue;
        const uint32_t r = loadFromLatestBackup(item, field, exportSlot, memoryName, block.c_str(), load);
        if (r & 0x80000000u)
            failed |= r;
        else if (r > 0)
            restored = true;
    }
    if (load && !restored) {
        for (const MemoryPathRow& row : kResetPaths) {
            if (std::strcmp(row.memory, memoryName) != 0)
                continue;
            if (std::strcmp(row.path, "*") == 0) {
                resetFieldToDefaults(field);
                break;
            }
            static const uint32_t zeros[5] = {};
            field->setDefaultPrmsOfPath(nullptr, row.path, uint32_t(std::strlen(row.path)), zeros, true, 0, false,
                                        uint32_t(taskId_));
        }
    }
    if (failed) {
        restoreError_ = 1;
        devctrl_log(2, failed, "Memory [%s%s] could not be restored from its backups (0x%08x)",
                    unitPrefix ? unitPrefix : "", memoryName, failed);
    }
    // A backup kind that failed is a failure of the restore, not a success.
    return failed;
}

uint32_t DevCtrlConsoleTask::restoreRootsFromBackups(bool load, std::vector<std::vector<uint8_t>>* exports)
{
    uint32_t result = 0;
    const std::vector<FieldTableEntry>& table = getFieldTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const FieldTableEntry& e = table[i];
        if (e.field == nullptr)
            continue;
        char prefix[24] = {};
        if (e.unitKind != 0 && formatUnitPrefix(prefix, sizeof prefix, e.unitKind, e.unitIndex) != 0)
            continue;
        std::vector<uint8_t>* slot = exports && i < exports->size() ? &(*exports)[i] : nullptr;
        result |= restoreRootFromBackups(e.field, slot, prefix, e.definition->name, load);
    }
    backupCache().clear();
    return result;
}

uint32_t DevCtrlConsoleTask::importCurrentParamFiles()
{
    char working[PLFU_PATH_SIZE] = "";
    if (plfu_getWorkingFolder(working, sizeof working) != 0)
        return 0x80000000;
    const std::string folder = std::string(working) + "Backup/CurrentParam/";
    if (folder.size() >= 1024)
        return 0x80000000;
    uint32_t result = 0;
    std::vector<std::string> imported;
    for (const CurrentParamFileRow& row : kCurrentParamFiles) {
        const std::string path = folder + row.file;
        if (path.size() >= 1024)
            continue;
        std::error_code error;
        const uintmax_t size = fs::file_size(path, error);
        if (error || size == 0)
            continue;
        MMS::IField* field = findField(row.memory);
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uint32_t r = 0x80000006;
        if (field && !data.empty() && data.size() == size)
            r = field->importDataById(data.data(), uint32_t(data.size()), nullptr, 0, nullptr, nullptr, nullptr, 0,
                                      false, 0, uint32_t(taskId_), 0, nullptr);
        if (r & 0x80000000u) {
            devctrl_log(2, r, "Current parameters [%s] could not be imported (0x%08x)", row.file, r);
            result = result ? result : r;
            continue;
        }
        imported.push_back(path);
    }
    // The files are the working folder's record of the current parameters:
    // they go only once every one of them is in the memories, so a load that
    // fails here leaves the working files as they were.
    if (result == 0)
        for (const std::string& path : imported) {
            std::error_code error;
            fs::remove(path, error);
        }
    return result;
}

uint32_t DevCtrlConsoleTask::convertForCompatibility(bool load, const char* productName, const char* productSubName,
                                                     std::vector<std::vector<uint8_t>>* exports)
{
    const std::string backup = backupFolder();
    FILECACHE::MBDF processing, setupContainer;
    registerBlockKinds();
    if (!backup.empty()) {
        const std::string current = chooseLatestBackupItem(backup + "/CurrentParam", "CurrentParam_%d", load);
        const std::string setup = chooseLatestBackupItem(backup + "/SetupParam", "SetupParam_%d", load);
        if (!current.empty())
            processing.readFile(current.c_str(), true, nullptr, nullptr, 0);
        if (!setup.empty())
            setupContainer.readFile(setup.c_str(), true, nullptr, nullptr, 0);
    }
    backupCache().clear();
    MMSFUNC::FieldCollectionForNimbus collection;
    MMSFUNC::DataConverter converter;
    if (collection.setFieldBroker(this) != 0 || converter.initialize() != 0)
        return 0x80000000;
    const std::string targetMode = getProductSubName();
    std::string sourceProduct, sourceSub;
    if (load) {
        sourceProduct = productName ? productName : "";
        sourceSub = productSubName ? productSubName : "";
    } else {
        sourceProduct = getProductName();
        sourceSub = OPERATINGMODE::OperatingModeController::getInstance().getModeTypeNameOf();
    }
    MMSFUNC::DataContainerForNimbus_BackupMBDF container(&processing, &setupContainer);
    bool converted = false;
    auto convert = [&](uint32_t kind, uint32_t index) {
        MMS::IField* field = collection.getField(index);
        if (field == nullptr)
            return;
        std::vector<uint8_t>* before = nullptr;
        if (exports) {
            const size_t at = indexOfField(field);
            if (at < exports->size() && !(*exports)[at].empty())
                before = &(*exports)[at];
        }
        const uint32_t r = converter.convert(kind, index, field, before ? before->data() : nullptr,
                                             before ? uint32_t(before->size()) : 0, 0, sourceProduct.c_str(),
                                             sourceSub.c_str(), 0, 0, targetMode.c_str(), &container);
        converted = converted || ((r & 0x80000000u) == 0 && r > 0);
    };
    for (uint32_t n = 0; n < collection.getFieldCount(); ++n)
        if (collection.getFieldInfo(n).filingKind != 0)
            convert(1, n);
    static const uint32_t kFixed[8][2] = {{2, 4}, {2, 16}, {65536, 4}, {2, 149}, {2, 141}, {2, 142}, {2, 143}, {2, 144}};
    for (const auto& pair : kFixed) {
        if (load && (pair[1] == 16 || pair[1] == 143 || pair[1] == 144))
            continue;
        convert(pair[0], pair[1]);
    }
    return converted ? 1 : 0;
}

} // namespace DeviceControl
