#include "ProjectFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <mutex>
#include <set>
#include <sys/stat.h>

#include "Field.h"
#include "FileAccessor.h"
#include "LibraryKind.h"
#include "LoadItemSelector.h"
#include "MBDFFileBlock.h"
#include "MBDFMMSBlocks.h"
#include "ModelSetting.h"
#include "ProjectFileDetail.h"
#include "SelectedItemLoader.h"
#include "fsw.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"

namespace MMSFUNC {

FILECACHE::MBDFFileBlock* itemFileBlock(FILECACHE::MBDFAbstractBlock* block, const ItemTable& items,
                                        ItemTable::const_iterator* item)
{
    auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(block);
    if (!file || file->getTag() != FILECACHE::MBDFFileBlock::kTag)
        return nullptr;
    *item = items.find(file->getSubName());
    return *item == items.end() ? nullptr : file;
}

using FILECACHE::FileAccessor;
using FILECACHE::IMBDFObserver;
using namespace project_detail;

namespace {

constexpr const char* kRootId = "Root";
constexpr const char* kType = "ProjectFile";
constexpr const char* kProduct = "Halden";

DescriptorPathRoutine g_descriptorLookup = plfu_findDescriptorFile;
uint32_t (*g_uniqueId)(uint8_t*, uint32_t) = plfu_generateUniqueId;
std::time_t systemClock()
{
    return std::time(nullptr);
}
std::time_t (*g_clock)() = systemClock;

uint32_t findDescriptor(char* folder, uint32_t size, const char* fileName)
{
    return g_descriptorLookup(folder, size, fileName);
}

std::string workingFolder()
{
    char buffer[PLFU_PATH_SIZE] = "";
    if (plfu_getWorkingFolder(buffer, sizeof buffer) != 0 || buffer[0] == '\0')
        return std::string();
    std::string w = buffer;
    std::replace(w.begin(), w.end(), '\\', '/');
    if (w.back() != '/')
        w += '/';
    return w;
}

// The fixed items of every show file: key and folder below the working folder.
constexpr const char* kFixedItems[][2] = {{"Current", "Backup/CurrentParam"},
                                          {"LibraryList", "Backup/PresetListParam"},
                                          {"SceneList", "Backup/SceneListParam"},
                                          {"Setup", "Backup/SetupParam"},
                                          {"Snapshot", "Snapshot"}};

// Why the load under way failed: the first reason noted since it began.
struct LoadProblem {
    std::mutex mutex;
    std::string text;
};

LoadProblem& loadProblem()
{
    static LoadProblem p;
    return p;
}

void forgetLoadProblem()
{
    LoadProblem& p = loadProblem();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.text.clear();
}

void buildTables()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.built)
        return;
    const std::string w = workingFolder();
    if (w.empty())
        return;
    t.working = w;
    t.preloadFolder = w + "__preload/";
    for (const auto& item : kFixedItems) {
        t.current.emplace(item[0], w + item[1]);
        t.preload.emplace(item[0], t.preloadFolder + item[1]);
    }
    for (uint32_t k = 0; k <= kLastUserLibraryKind; ++k) {
        const LibraryKindInfo& info = kLibraryKindTable[k];
        if (info.folder[0] == '\0' || !info.shortName)
            continue;
        t.current.emplace(info.folder, w + "Preset/" + info.shortName);
        t.preload.emplace(info.folder, t.preloadFolder + "Preset/" + info.shortName);
    }
    t.built = true;
}

class NullObserver : public IMBDFObserver {
public:
    FILECACHE::Result onMBDFProgressChanged(int, uint32_t, uint32_t, const char*, const char*, bool) override
    {
        return 0;
    }
    FILECACHE::Result onMBDFErrorOccurred(int, const char*, FILECACHE::Result) override { return 0; }
};

IMBDFObserver& observerOr(IMBDFObserver* observer)
{
    static NullObserver none;
    return observer ? *observer : none;
}

} // namespace

namespace project_detail {

Tables& tables()
{
    static Tables t;
    return t;
}

void noteLoadProblem(const std::string& text)
{
    LoadProblem& p = loadProblem();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.text.empty())
        p.text = text;
}

} // namespace project_detail

const char* getProductName()
{
    return MODELSETTING::ModelSettingController::getInstance().getDeviceModelName();
}

const char* getProductSubName()
{
    return OPERATINGMODE::OperatingModeController::getInstance().getModeTypeNameOf();
}

uint32_t mapContainerFailure(uint32_t code)
{
    switch (code & 0x7FFFFFFFu) {
    case 1: return 0x80000001u;
    case 2: return 0x80000002u;
    case 3: return 0x80000005u;
    case 4: return 0x8000000Du;
    case 5: return 0x80000003u;
    case 6: return 0x8000000Au;
    case 7: return 0x8000000Fu;
    case 9: return kShowFileDiskFull;
    case 10: return 0x80000013u;
    default: return 0x80000000u;
    }
}

bool isShowFileItemKey(const std::string& key)
{
    for (const auto& item : kFixedItems)
        if (key == item[0])
            return true;
    for (uint32_t k = 0; k <= kLastUserLibraryKind; ++k) {
        const LibraryKindInfo& info = kLibraryKindTable[k];
        if (info.folder[0] != '\0' && info.shortName && key == info.folder)
            return true;
    }
    // An item registered besides them is loaded like them.
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.current.count(key) != 0;
}

const char* itemFileContainerType(const std::string& key)
{
    if (key == "Snapshot")
        return "Scene";
    if (key == "Setup" || key == "Current" || key == "SceneList" || key == "LibraryList")
        return "Backup";
    for (uint32_t k = 0; k <= kLastUserLibraryKind; ++k) {
        const LibraryKindInfo& info = kLibraryKindTable[k];
        if (info.folder[0] != '\0' && info.shortName && key == info.folder)
            return "Preset";
    }
    return nullptr;
}

std::string describeBlock(FILECACHE::MBDF& container, FILECACHE::MBDF::iterator block)
{
    FILECACHE::MBDFAbstractBlock* b = container.getBlock(block);
    auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(b);
    return FILECACHE::describeBlockHeader(size_t(block - container.begin()) + 1, container.getBlockOffset(block),
                                          b->getHeader(), file ? file->getPath() : std::string());
}

uint32_t findShowFileDescriptor(char* folder, uint32_t size, const char* fileName)
{
    return findDescriptor(folder, size, fileName);
}

std::string lastLoadProblem()
{
    LoadProblem& p = loadProblem();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.text;
}

ProjectFile::ProjectFile() : factory_("ProjectInfo", "mms_ProjectInfo.xml", findDescriptor)
{
    FILECACHE::MBDFTopBlock::registerFactory();
    FILECACHE::MBDFEndBlock::registerFactory();
    FILECACHE::MBDFFileBlock::registerFactory();
    MBDFMMSFieldBlock::registerFactory();
    buildTables();
    info_ = factory_.createField(kRootId, nullptr, false);
}

ProjectFile::~ProjectFile()
{
    if (info_)
        factory_.destroyField(info_);
}

const ItemTable& ProjectFile::currentItems()
{
    return tables().current;
}

const ItemTable& ProjectFile::preloadItems()
{
    return tables().preload;
}

const std::string& ProjectFile::preloadFolder()
{
    return tables().preloadFolder;
}

const std::string& ProjectFile::workingFolderPath()
{
    return tables().working;
}

void ProjectFile::clearPreloadFolderPath()
{
    tables().preloadFolder.clear();
}

void ProjectFile::setDescriptorLookup(DescriptorPathRoutine routine)
{
    g_descriptorLookup = routine ? routine : plfu_findDescriptorFile;
}

void ProjectFile::setUniqueIdSource(uint32_t (*source)(uint8_t*, uint32_t))
{
    g_uniqueId = source ? source : plfu_generateUniqueId;
}

void ProjectFile::setClock(std::time_t (*source)())
{
    g_clock = source ? source : systemClock;
}

uint32_t ProjectFile::registerItem(const char* key, const char* folder)
{
    if (!key || key[0] == '\0' || !folder)
        return 0x80000000u;
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.current.emplace(key, folder);
    return 0;
}

uint32_t ProjectFile::setup(FieldCollection* fields, const char* folder)
{
    if (folder_)
        return 0x80000001u;
    fields_ = fields;
    if (folder) {
        folderText_ = folder;
        folder_ = folderText_.c_str();
    }
    current_.clear();
    modified_ = false;
    return 0;
}

uint32_t ProjectFile::getInfo(const char* path, const uint32_t* indices, uint32_t count, OVariant* out,
                              uint32_t* code)
{
    if (!info_)
        return 0x8000000Au;
    uint32_t idx[5] = {};
    for (uint32_t k = 0; indices && k < count && k < 5; ++k)
        idx[k] = indices[k];
    OVariant value;
    const uint32_t levels = path ? 1 + uint32_t(std::count(path, path + std::strlen(path), '/')) : 0;
    const uint32_t r = info_->getPrm(&value, nullptr, nullptr, path, path ? uint32_t(std::strlen(path)) : 0, idx,
                                     levels, false, 0);
    if (code)
        *code = r;
    if (out)
        *out = value;
    return r & 0x80000000u;
}

uint32_t ProjectFile::setInfo(const char* path, const uint32_t* indices, uint32_t count, const OVariant& value,
                              uint32_t option)
{
    if (!info_)
        return 0x8000000Au;
    uint32_t idx[5] = {};
    for (uint32_t k = 0; indices && k < count && k < 5; ++k)
        idx[k] = indices[k];
    const uint32_t levels = path ? 1 + uint32_t(std::count(path, path + std::strlen(path), '/')) : 0;
    const uint32_t r = info_->setPrm(value, nullptr, path, path ? uint32_t(std::strlen(path)) : 0, idx, levels, false,
                                     option, 0, 0, nullptr);
    if (r & 0x80000000u)
        return 0x80000000u;
    modified_ = true;
    return 0;
}

uint32_t ProjectFile::setInfoString(const char* path, const uint32_t* indices, uint32_t count, const char* text,
                                    uint32_t option)
{
    const char* t = text ? text : "";
    return setInfo(path, indices, count, OVariant(t, uint32_t(std::strlen(t))), option);
}

uint32_t ProjectFile::removeFile(const char* name)
{
    if (!folder_ || !name || name[0] == '\0')
        return 0x80000001u;
    // A show file lies directly in the show-file folder; a name reaching
    // elsewhere is no show file of this folder.
    if (!FILECACHE::isBareFileName(name))
        return 0x80000001u;
    const std::string path = FILECACHE::joinPath(folder_, name);
    return fsw_remove(path.c_str()) == 0 ? 0 : 0x80000000u;
}

uint32_t ProjectFile::addItem(FileItemList& list, const char* path, uint32_t* unlisted)
{
    if (unlisted)
        *unlisted = 0;
    if (!path || path[0] == '\0')
        return 0x80000000u;
    if (std::strcmp(path, ".") == 0 || std::strcmp(path, "..") == 0)
        return 0;
    uint32_t attributes = 0;
    if (fsw_getAttributes(&attributes, path) != 0)
        return 0x80000000u;
    if (!(attributes & FSW_ATTR_DIRECTORY)) {
        list.emplace_back(std::string(), path);
        return 0;
    }
    FSW_DIR* dir = nullptr;
    if (fsw_openDir(&dir, path) != 0)
        return 0x80000000u;
    std::vector<std::string> names;
    uint32_t missed = 0;
    for (;;) {
        uint32_t size = 0;
        if (fsw_getDirEntrySize(dir, &size) != 0 || size == 0)
            break;
        std::vector<char> buffer(size);
        const uint32_t read = fsw_readDir(dir, buffer.data(), int32_t(size));
        if (read == FSW_E_NOTFOUND)
            break;
        if (read != 0) {
            // One entry the layer cannot name; those after it are still listed.
            ++missed;
            if (read == FSW_E_OTHER)
                continue;
            break;
        }
        const std::string name(buffer.data());
        if (name == "." || name == "..")
            continue;
        const bool listed = std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.second == name; });
        if (!listed && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    // Listing order of the platform varies: the same folder always gives the same file.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        list.emplace_back(path, name);
    if (unlisted)
        *unlisted = missed;
    return fsw_closeDir(dir) == 0 && missed == 0 ? 0 : 0x80000000u;
}

uint32_t ProjectFile::checkReady(const char* name) const
{
    if (!folder_)
        return 0x80000001u;
    if (!info_)
        return 0x8000000Au;
    if (!name || name[0] == '\0')
        return 0x80000001u;
    return 0;
}

uint32_t ProjectFile::open(const char* name, std::string* fullPath, FileAccessor& accessor, IMBDFObserver* observer)
{
    if (const uint32_t r = checkReady(name))
        return r;
    IMBDFObserver& watch = observerOr(observer);
    const std::string path = FILECACHE::joinPath(folder_, name);
    if (fullPath)
        *fullPath = path;
    if (container_.readFile(path.c_str(), false, nullptr, observer, 0) != 0) {
        const std::string why = container_.getReadProblem().text;
        noteLoadProblem(why.empty() ? "it cannot be read" : why);
        container_.clear();
        watch.onMBDFErrorOccurred(0, path.c_str(), 0x80000004u);
        return 0x8000000Du;
    }
    if (accessor.open(path.c_str(), FileAccessor::kReadOnly) != 0) {
        noteLoadProblem("it cannot be opened");
        container_.clear();
        watch.onMBDFErrorOccurred(0, path.c_str(), 0x80000004u);
        return 0x8000000Du;
    }
    if (!container_.isType(kType) || !container_.isProduct(kProduct)) {
        noteLoadProblem("it is a block container of type \"" + container_.getTopBlock().getSubName() + "\" from \"" +
                        container_.getProductName() + "\", not a show file");
        container_.clear();
        watch.onMBDFErrorOccurred(0, path.c_str(), 0x8000000Bu);
        return 0x8000000Bu;
    }
    // A file of a later software version may hold items this one cannot
    // place; the observer learns that the version, not damage, is the reason.
    if (container_.getVersion() > kVersion || (container_.getVersion() >> 24) != (kVersion >> 24)) {
        dbgPrint("[E] ProjectFile::open - [%s] was written by software version %08X; this one reads up to %08X\n",
                 path.c_str(), unsigned(container_.getVersion()), unsigned(kVersion));
        char words[96];
        std::snprintf(words, sizeof words, "it was written by software version %08X; this one reads up to %08X",
                      unsigned(container_.getVersion()), unsigned(kVersion));
        noteLoadProblem(words);
        container_.clear();
        watch.onMBDFErrorOccurred(0, path.c_str(), kLaterVersion);
        return kLaterVersion;
    }
    if (!container_.isValid()) {
        noteLoadProblem("its blocks are damaged");
        container_.clear();
        return 0x80000005u;
    }
    return 0;
}

uint32_t ProjectFile::writeProjectFile(const ItemTable& items, const char* name, const FILECACHE::AbortFlag* abort,
                                       IMBDFObserver* observer, LoadItemSelector* selector)
{
    if (const uint32_t r = checkReady(name))
        return r;
    IMBDFObserver& watch = observerOr(observer);
    uint8_t id[16] = {};
    g_uniqueId(id, sizeof id);
    container_.clear();
    if (container_.initialize(kType, kProduct, kVersion, id, sizeof id) != 0)
        return 0x80000000u;
    auto infoBlock = std::make_unique<MBDFMMSFieldBlock>();
    const FieldInfo& row = fields_ ? fields_->getFieldInfo(kInfoRow) : kDefaultFieldInfo;
    if (infoBlock->exportField(row.tag ? row.tag : "", info_, nullptr, 6) != 0 ||
        container_.addBlock(std::move(infoBlock)) != 0)
        return 0x80000000u;
    const std::string path = FILECACHE::joinPath(folder_, name);
    SelectedItemLoader* loader = SelectedItemLoader::getInstance();
    if (selector && loader) {
        const uint32_t r = loader->saveProject(items, path.c_str(), container_, abort, observer, selector);
        return r & 0x80000000u ? r : 0;
    }
    uint32_t failure = 0;
    for (const auto& item : items) {
        FileItemList list;
        uint32_t unlisted = 0;
        addItem(list, item.second.c_str(), &unlisted);
        if (unlisted) {
            // A file whose name cannot be listed cannot be packed: no show
            // file that silently lacks it.
            watch.onMBDFErrorOccurred(0, item.second.c_str(), 0x80000004u);
            failure = 0x80000000u;
        }
        for (const auto& pair : list) {
            std::string dir = pair.first, file = pair.second;
            if (dir.empty()) {
                const size_t slash = file.rfind('/');
                dir = slash == std::string::npos ? "." : file.substr(0, slash);
                file = slash == std::string::npos ? file : file.substr(slash + 1);
            }
            auto block = std::make_unique<FILECACHE::MBDFFileBlock>();
            const uint32_t r = block->addFile(item.first.c_str(), false, dir.c_str(), file.c_str(), false, 6,
                                              FILECACHE::kFileBlockKey);
            if (r == 0) {
                if (container_.addBlock(std::move(block)) != 0)
                    failure = 0x80000000u;
            } else if (r != 0x80000004u) {
                failure = 0x80000000u;
            }
            if (failure && !exists(FILECACHE::joinPath(dir.c_str(), file.c_str()))) {
                watch.onMBDFErrorOccurred(0, FILECACHE::joinPath(dir.c_str(), file.c_str()).c_str(), 0x80000004u);
                return 0x8000000Du;
            }
        }
    }
    // Nothing of a save that could not take every file reaches the disk.
    if (failure)
        return 0x80000005u;
    const uint32_t w = container_.writeFile(path.c_str(), abort, observer);
    if (w & 0x80000000u)
        return mapContainerFailure(w);
    if (FILECACHE::isAborted(abort))
        return kLoadAborted;
    return 0;
}

uint32_t ProjectFile::readProjectInfo(const std::string& fullPath, FileAccessor&, IMBDFObserver& watch,
                                      uint32_t importOption)
{
    auto it = findMMSFieldBlock(container_, container_.begin(), nullptr);
    if (it == container_.end()) {
        noteLoadProblem("it holds no show information block (\"#MMS FIELD\")");
        watch.onMBDFErrorOccurred(0, fullPath.c_str(), 0x80000003u);
        container_.clear();
        return 0x8000000Bu;
    }
    // The block is read into a copy of its own: the container keeps the
    // stored lengths its offsets are made of.
    FileAccessor file;
    MBDFMMSFieldBlock block;
    uint32_t r = factory_.copyTemplatePrm(info_, kRootId, nullptr);
    if (r == 0)
        r = container_.seekToBlock(&file, it);
    if (r == 0)
        r = block.read(file, true, nullptr);
    if (r == 0 && (!block.getData() || block.getDataLength() == 0))
        r = 0x80000003u;
    if (r == 0)
        r = info_->importDataCopyById(block.getData(), block.getDataLength(), nullptr, 0, nullptr, nullptr, nullptr,
                                      0, false, importOption, 0, 0, nullptr) &
            0x80000000u;
    if (r != 0) {
        noteLoadProblem(describeBlock(container_, it) + ": the show information it holds cannot be read");
        watch.onMBDFErrorOccurred(0, fullPath.c_str(), 0x80000004u);
        container_.clear();
        return 0x8000000Du;
    }
    return 0;
}

uint32_t ProjectFile::loadFile(const ItemTable& items, const char* name, bool withItems,
                               const FILECACHE::AbortFlag* abort, IMBDFObserver* observer,
                               LoadItemSelector* selector, uint32_t importOption)
{
    IMBDFObserver& watch = observerOr(observer);
    FileAccessor accessor;
    std::string fullPath;
    uint32_t r = open(name, &fullPath, accessor, observer);
    if (r != 0)
        return r;
    SelectedItemLoader* loader = SelectedItemLoader::getInstance();
    if (withItems && selector && loader && !loader->canLoad(container_, observer, selector, abort)) {
        container_.clear();
        return 0x80000004u;
    }
    r = readProjectInfo(fullPath, accessor, watch, importOption);
    if (r != 0)
        return r;
    if (!withItems)
        return 0;
    // A whole file goes through the staging folder whether or not a selector
    // says "All"; only the parts of a file are merged by the loader.
    if (selector && loader && loadCategoryOf(selector) != 0)
        return loader->loadProject(items, fullPath.c_str(), accessor, container_, abort, observer, selector, 0);
    return extractItems(items, fullPath, accessor, abort, watch);
}

uint32_t ProjectFile::extractItems(const ItemTable& items, const std::string& fullPath, FileAccessor&,
                                   const FILECACHE::AbortFlag* abort, IMBDFObserver& watch)
{
    return extractWholeShowFile(container_, items, fullPath, abort, watch);
}

uint32_t ProjectFile::saveFile(const ItemTable& items, const char* name, const char* comment, const char* owner,
                               const FILECACHE::AbortFlag* abort, IMBDFObserver* observer,
                               LoadItemSelector* selector, uint32_t setOption, uint32_t importOption,
                               IPackingOption* packing)
{
    if (!info_)
        return 0x8000000Au;
    factory_.copyTemplatePrm(info_, kRootId, nullptr);
    const std::time_t now = g_clock();
    std::tm local{};
    localtime_r(&now, &local);
    uint32_t infoFailure = 0;
    infoFailure |= setInfoString("Info/ProductName", nullptr, 0, getProductName(), setOption);
    infoFailure |= setInfoString("Info/ProductSubName", nullptr, 0, getProductSubName(), setOption);
    infoFailure |= setInfoString("Info/Comment", nullptr, 0, comment, setOption);
    infoFailure |= setInfoString("Info/OwnerName", nullptr, 0, owner, setOption);
    if (selector)
        infoFailure |= setInfoString("Info/Category", nullptr, 0, selector->getLoadTypeName(), setOption);
    // The full year: a two-digit year would turn 2100 into 2000.
    const uint32_t stamp[6] = {uint32_t(local.tm_year + 1900), uint32_t(local.tm_mon + 1), uint32_t(local.tm_mday),
                               uint32_t(local.tm_hour),        uint32_t(local.tm_min),     uint32_t(local.tm_sec)};
    const char* const stampPaths[6] = {"Info/TimeStamp/Year", "Info/TimeStamp/Month",  "Info/TimeStamp/Day",
                                       "Info/TimeStamp/Hour", "Info/TimeStamp/Minute", "Info/TimeStamp/Second"};
    for (int i = 0; i < 6; ++i)
        infoFailure |= setInfo(stampPaths[i], nullptr, 0, OVariant(stamp[i]), setOption);
    if (packing)
        infoFailure |= packing->pack(info_, setOption) & 0x80000000u;
    uint32_t r = infoFailure ? 0x8000000Au : writeProjectFile(items, name, abort, observer, selector);
    if (r != 0) {
        // The replacing write left any earlier file of that name as it was;
        // the field goes back to the current show file's info.
        if (!current_.empty())
            loadFile(items, current_.c_str(), false, abort, observer, nullptr, importOption);
        return r;
    }
    // The previous show file stays: a save under a new name is a copy.
    current_ = name;
    modified_ = false;
    return 0;
}

uint32_t ProjectFile::load(const char* name)
{
    if (!name)
        return 0x80000000u;
    current_ = name;
    return loadFile(currentItems(), name, false, nullptr, nullptr, nullptr, 0) ? 0x80000000u : 0;
}

uint32_t ProjectFile::loadAll(const char* name, const FILECACHE::AbortFlag* abort, IMBDFObserver* observer,
                              LoadItemSelector* selector, uint32_t importOption)
{
    return loadItems(currentItems(), name, abort, observer, selector, importOption);
}

uint32_t ProjectFile::loadItems(const ItemTable& items, const char* name, const FILECACHE::AbortFlag* abort,
                                IMBDFObserver* observer, LoadItemSelector* selector, uint32_t importOption)
{
    if (!folder_ || !name)
        return 0x80000001u;
    current_ = name;
    modified_ = false;
    forgetLoadProblem();
    const uint32_t r = loadFile(items, name, true, abort, observer, selector, importOption);
    if (r == kLoadAborted)
        return r;
    return r ? 0x80000000u : 0;
}

uint32_t ProjectFile::save(const char* name, const char* comment, const char* owner,
                           const FILECACHE::AbortFlag* abort, IMBDFObserver* observer, LoadItemSelector* selector,
                           uint32_t setOption, uint32_t importOption, IPackingOption* packing)
{
    if (!folder_ || !name)
        return 0x80000001u;
    return saveFile(currentItems(), name, comment, owner, abort, observer, selector, setOption, importOption,
                    packing);
}

uint32_t ProjectFile::flushToFile(const char* newName)
{
    if (!info_)
        return 0x8000000Au;
    if (!folder_ || current_.empty())
        return 0x80000000u;
    const std::string source = FILECACHE::joinPath(folder_, current_.c_str());
    const bool renamed = newName && newName[0] != '\0' && current_ != newName;
    const std::string target = renamed ? FILECACHE::joinPath(folder_, newName) : source;
    uint32_t attributes = 0;
    if (fsw_getAttributes(&attributes, source.c_str()) != 0)
        return 0x80000000u;
    if (container_.getBlockCount() == 0 || container_.isTruncated()) {
        if (container_.readFile(source.c_str(), false, nullptr, nullptr, 0) != 0)
            return 0x80000000u;
    }
    auto infoIt = findMMSFieldBlock(container_, container_.begin(), nullptr);
    if (infoIt == container_.end())
        return 0x8000000Bu;
    auto* infoBlock = dynamic_cast<MBDFMMSFieldBlock*>(infoIt->get());
    if (!infoBlock || infoBlock->exportField(infoBlock->getSubName().c_str(), info_, nullptr, 6) != 0)
        return 0x80000000u;

    // The stored blocks are copied byte for byte from the source, at the
    // offsets of a second, header-only read.
    FILECACHE::MBDF original;
    FileAccessor in;
    if (original.readFile(source.c_str(), false, nullptr, nullptr, 0) != 0 ||
        original.getBlockCount() != container_.getBlockCount() ||
        in.open(source.c_str(), FileAccessor::kReadOnly) != 0)
        return 0x80000000u;
    const std::string temporary = target + ".tmp";
    FileAccessor out;
    if (out.open(temporary.c_str(), FileAccessor::kCreateReadWrite) != 0)
        return 0x80000000u;
    uint32_t r = container_.getTopBlock().write(out);
    auto o = original.begin();
    for (auto it = container_.begin(); r == 0 && it != container_.end(); ++it, ++o) {
        if ((*it)->getTag() != FILECACHE::MBDFFileBlock::kTag) {
            r = (*it)->write(out);
            continue;
        }
        uint64_t left = (*o)->getBlockSize();
        r = in.seekTo(original.getBlockOffset(o));
        std::vector<uint8_t> chunk(64 * 1024);
        while (r == 0 && left > 0) {
            const uint32_t step = uint32_t(std::min<uint64_t>(left, chunk.size()));
            uint32_t got = 0, put = 0;
            if ((in.read(chunk.data(), step, &got) & 0x80000000u) || got != step ||
                (out.write(chunk.data(), step, &put) & 0x80000000u) || put != step)
                r = 0x80000000u;
            left -= step;
        }
    }
    if (r == 0)
        r = container_.getEndBlock().write(out);
    out.close();
    in.close();
    if (r != 0) {
        fsw_remove(temporary.c_str());
        return r & 0x80000000u ? r : 0x80000000u;
    }
    // The rewritten file takes the source's place in one step; nothing is
    // deleted before it is complete.
    const uint32_t moved = fsw_rename(temporary.c_str(), target.c_str());
    if (moved != 0) {
        fsw_remove(temporary.c_str());
        return (moved & 0x7FFFFFFFu) == 0x14 ? 0x80000009u : 0x80000004u;
    }
    if (fsw_setAttributes(attributes, target.c_str()) != 0)
        return 0x80000004u;
    modified_ = false;
    return 0;
}

} // namespace MMSFUNC
