#include "librarylist/LibraryList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "FileAccessor.h"
#include "ItemFiles.h"
#include "contents/ItemFileNames.h"
#include "LibraryKind.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"
#include "preset_store.h"

namespace MMSFUNC {

namespace {

constexpr const char* kExtension = "pst";
// One name-list entry holds a name of this many bytes.
constexpr size_t kNameEntrySize = 40;
// The level of the name list's address that numbers its entries.
constexpr uint32_t kNameSlotLevel = 2;

std::string nameTextOf(const OVariant& v)
{
    uint8_t isText = 0;
    const char* text = v.getString(&isText);
    return isText && text != nullptr ? std::string(text) : std::string();
}

} // namespace

uint32_t setHandle(ListItemHandle* handle, int32_t index, const std::string& fileName)
{
    if (handle == nullptr || index == -1 || fileName.empty() || fileName.size() >= sizeof handle->fileName)
        return kLibFailed;
    handle->index = index;
    std::memcpy(handle->fileName, fileName.c_str(), fileName.size() + 1);
    return 0;
}

void clearHandle(ListItemHandle* handle)
{
    if (handle == nullptr)
        return;
    handle->index = -1;
    handle->fileName[0] = '\0';
}

bool isSameItem(const ListItemHandle& a, const ListItemHandle& b)
{
    return a.index != -1 && a.index == b.index && a.fileName[0] != '\0' &&
           std::strncmp(a.fileName, b.fileName, sizeof a.fileName) == 0;
}

uint32_t makeItemFileName(std::string* name, const std::string& extension)
{
    if (name == nullptr)
        return kLibFailed;
    name->clear();
    uint8_t id[16] = {};
    if (plfu_generateUniqueId(id, sizeof id) != 0)
        return kLibFailed;
    static const char digits[] = "0123456789ABCDEF";
    for (uint8_t b : id) {
        name->push_back(digits[b >> 4]);
        name->push_back(digits[b & 0xF]);
    }
    *name += "." + extension;
    if (!FILECACHE::isValidFileName(name->c_str())) {
        name->clear();
        return kLibFailed;
    }
    return 0;
}

LibraryListForNimbus::LibraryListForNimbus() : folder_(false) {}

LibraryListForNimbus::~LibraryListForNimbus()
{
    if (folder_.isWatching())
        folder_.stopWatching();
}

uint32_t LibraryListForNimbus::initialize(int32_t kind, FieldCollection* collection, ISceneFilterImpl* recallFilter,
                                          FieldFactory* infoFactory, const std::string& directory, uint32_t capacity,
                                          ILibraryListObserver* observer)
{
    if (collection_ != nullptr)
        return kLibNotSetUp;
    const LibraryKindInfo* row = kind >= 0 ? getLibraryKindInfo(uint32_t(kind)) : nullptr;
    if (collection == nullptr || row == nullptr)
        return kLibFailed;
    kind_ = kind;
    collection_ = collection;
    recallFilter_ = recallFilter;
    infoFactory_ = infoFactory;
    observer_ = observer;
    capacity_ = capacity;
    if (!isBuiltIn()) {
        if (row->infoPath == nullptr ||
            nameList_.setAddressInCollection(collection, row->fieldIndex, nullptr, row->infoPath) != 0 ||
            nameList_.setIndexWildcard(kNameSlotLevel) != 0)
            return kLibFailed;
    }
    if (!directory.empty()) {
        if (folder_.open(directory.c_str(), capacity + 100, true) != 0)
            return kLibFailed;
        folder_.sortItems(true);
        hasFolder_ = true;
    }
    items_.reserve(capacity);
    return refresh(true);
}

LibraryListForNimbus::ItemPtr LibraryListForNimbus::makeItem()
{
    auto item = std::make_unique<LibraryItemImplForNimbus>(infoFactory_);
    if (item->initialize(kind_, collection_, recallFilter_, hasFolder_ ? folder_.getPath() : std::string()) != 0)
        return nullptr;
    return item;
}

int32_t LibraryListForNimbus::addItem(ItemPtr item)
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i]) {
            items_[i] = std::move(item);
            return int32_t(i);
        }
    items_.push_back(std::move(item));
    return int32_t(items_.size() - 1);
}

LibraryItemImplForNimbus* LibraryListForNimbus::lookup(const ListItemHandle& handle) const
{
    if (!handle.isValid() || handle.index < 0 || size_t(handle.index) >= items_.size())
        return nullptr;
    LibraryItemImplForNimbus* item = items_[size_t(handle.index)].get();
    if (item == nullptr || item->getFileName() != handle.fileName)
        return nullptr;
    return item;
}

ListItemHandle LibraryListForNimbus::getItemHandle(int32_t index) const
{
    ListItemHandle handle;
    if (index >= 0 && size_t(index) < items_.size() && items_[size_t(index)])
        setHandle(&handle, index, items_[size_t(index)]->getFileName());
    return handle;
}

uint32_t LibraryListForNimbus::getStoredItemCount()
{
    uint32_t n = 0;
    for (const auto& item : items_)
        n += item != nullptr;
    return n;
}

int32_t LibraryListForNimbus::numberToIndex(const std::string& number) const
{
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 6)
        return -1;
    return int32_t(std::stol(number));
}

uint32_t LibraryListForNimbus::notify(const std::string& fileName, uint32_t code, uint32_t argument,
                                      const void* record)
{
    if (observer_ == nullptr)
        return 0;
    ListItemHandle handle;
    if (code <= kLibraryStoreEnded && !fileName.empty())
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] && items_[i]->getFileName() == fileName) {
                setHandle(&handle, int32_t(i), fileName);
                break;
            }
    observer_->onLibraryListAction(this, handle, code, argument, record);
    return 0;
}

uint32_t LibraryListForNimbus::readNames(std::vector<std::string>* names) const
{
    names->clear();
    std::vector<OVariant> values;
    if (nameList_.getValues(MMSAddress::kValue, &values) != 0)
        return kLibFailed;
    for (const OVariant& v : values)
        names->push_back(nameTextOf(v));
    return 0;
}

uint32_t LibraryListForNimbus::rewriteNameList()
{
    std::vector<OVariant> values;
    if (nameList_.getValues(MMSAddress::kValue, &values) != 0)
        return kLibFailed;
    std::vector<std::string> names(values.size());
    for (const auto& item : items_) {
        if (!item)
            continue;
        const int32_t i = numberToIndex(item->getNumber());
        if (i >= 0 && size_t(i) < names.size())
            names[size_t(i)] = item->getFileName();
    }
    // The whole list is read at once; only the slots whose name changed are
    // written, each on its own (a store changes one slot of hundreds). A slot
    // that holds anything but a text is written whatever it holds.
    uint32_t failed = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        uint8_t isText = 0;
        const char* text = values[i].getString(&isText);
        if (isText && text != nullptr && names[i] == text)
            continue;
        MMSAddress slot = nameList_;
        if (slot.setIndex(kNameSlotLevel, int32_t(i)) != 0 ||
            slot.setValue(OVariant(names[i].c_str(), uint32_t(kNameEntrySize))) != 0)
            failed = kLibFailed;
    }
    return failed;
}

uint32_t LibraryListForNimbus::findItem(ListItemHandle* handle, const char* number)
{
    if (handle == nullptr)
        return kLibFailed;
    clearHandle(handle);
    if (number == nullptr || *number == '\0')
        return kLibFailed;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] && items_[i]->getNumber() == number)
            return setHandle(handle, int32_t(i), items_[i]->getFileName());
    return kLibFailed;
}

std::string LibraryListForNimbus::getItemNumber(const ListItemHandle& handle)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    return item != nullptr ? item->getNumber() : std::string();
}

uint32_t LibraryListForNimbus::getItemNumber(const ListItemHandle& handle, char* text, uint32_t size)
{
    const std::string number = getItemNumber(handle);
    if (number.empty() || text == nullptr || number.size() >= size)
        return kLibFailed;
    std::memcpy(text, number.c_str(), number.size() + 1);
    return 0;
}

bool LibraryListForNimbus::isItemValid(const ListItemHandle& handle)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    return item != nullptr && item->isValid();
}

const DataHash* LibraryListForNimbus::itemDigest(const ListItemHandle& handle)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    return item != nullptr ? &item->getHash() : nullptr;
}

uint32_t LibraryListForNimbus::getItemFileName(const ListItemHandle& handle, std::string* name)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    if (name != nullptr)
        *name = item != nullptr ? item->getFileName() : std::string();
    return item != nullptr ? 0 : kLibFailed;
}

uint32_t LibraryListForNimbus::store(const char* number, const char* channelType, uint32_t, const char* title,
                                     uint32_t, const LibraryChannelMap* map, const char* presetType,
                                     const char* presetOption, uint32_t, uint32_t, uint32_t sender, uint32_t)
{
    // A title must be given, but it may be empty: a converter stores an entry
    // first and names it afterwards.
    if (collection_ == nullptr || number == nullptr || *number == '\0' || title == nullptr)
        return kLibFailed;
    if (isBuiltIn())
        return kLibFailed;
    const int32_t entry = numberToIndex(number);
    std::vector<std::string> names;
    if (entry < 0 || readNames(&names) != 0 || size_t(entry) >= names.size())
        return kLibFailed;
    ListItemHandle handle;
    LibraryItemImplForNimbus* item = nullptr;
    bool created = false;
    if (findItem(&handle, number) == 0) {
        item = lookup(handle);
    } else {
        if (getStoredItemCount() >= capacity_)
            return kLibNotSetUp;
        std::string name;
        if (makeItemFileName(&name, kExtension) != 0)
            return kLibFailed;
        name = makeUniqueName(name, [this](const std::string& n) {
            for (const auto& i : items_)
                if (i && i->getFileName() == n)
                    return true;
            return false;
        });
        ItemPtr fresh = makeItem();
        if (!fresh)
            return kLibFailed;
        const int32_t index = addItem(std::move(fresh));
        item = items_[size_t(index)].get();
        setHandle(&handle, index, name);
        created = true;
    }
    const uint32_t record = 0;
    const std::string fileName = handle.fileName;
    notify(item->getFileName().empty() ? fileName : item->getFileName(), kLibraryStoreBegins, 0, &record);
    static const LibraryChannelMap none;
    const uint32_t result = item->store(number, channelType ? channelType : "", fileName, title, map ? *map : none,
                                        presetType ? presetType : "", presetOption ? presetOption : "", sender);
    if (result == 0) {
        current_ = handle;
        currentTitle_ = title;
    } else if (created) {
        // The entry never had a file: it leaves the list as it came.
        items_[size_t(handle.index)].reset();
    }
    notify(fileName, kLibraryStoreEnded, 0, &record);
    const uint32_t rewritten = result == 0 ? rewriteNameList() : 0;
    return result != 0 ? result : rewritten;
}

uint32_t LibraryListForNimbus::recallExpecting(const ListItemHandle& handle, const char* firstName,
                                               const LibraryChannelMap* map, const char* secondName,
                                               const DataHash* expected, FieldCollection* alternative)
{
    lastLeftOut_.clear();
    LibraryItemImplForNimbus* item = lookup(handle);
    if (item == nullptr)
        return kLibFailed;
    const uint32_t record = 0;
    const std::string fileName = item->getFileName();
    notify(fileName, kLibraryRecallBegins, 0, &record);
    static const LibraryChannelMap none;
    const uint32_t result = item->recall(firstName ? firstName : "", map ? *map : none, secondName ? secondName : "",
                                         expected, alternative);
    // What the entry could not carry, for the caller to name.
    lastLeftOut_ = item->leftOut();
    if (result == 0) {
        current_ = handle;
        OVariant title;
        const uint32_t zero[5] = {};
        if (item->getInfo("Info/Title", zero, 5, &title) == 0)
            currentTitle_ = nameTextOf(title);
        item->releaseContents();
    }
    notify(fileName, kLibraryRecallEnded, 0, &record);
    return result;
}

uint32_t LibraryListForNimbus::recall(const ListItemHandle& handle, const char* firstName, uint32_t, uint32_t,
                                      const LibraryChannelMap* map, const char* secondName, uint32_t, uint32_t,
                                      const LibraryRecallRecord*, void* alternativeFields)
{
    return recallExpecting(handle, firstName, map, secondName, nullptr,
                           static_cast<FieldCollection*>(alternativeFields));
}

uint32_t LibraryListForNimbus::loadItem(const ListItemHandle& handle)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    if (item == nullptr)
        return kLibFailed;
    if (!item->isFileLoaded() && item->readFile() != 0)
        return kLibFailed;
    return 0;
}

uint32_t LibraryListForNimbus::writeItem(const ListItemHandle& handle)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    if (item == nullptr)
        return kLibFailed;
    const uint32_t w = item->writeFile();
    item->releaseContents();
    if (w == kLibFileMissing)
        item->reattachFile(item->getFileName());
    return w != 0 ? kLibFailed : 0;
}

uint32_t LibraryListForNimbus::setItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices,
                                           uint32_t count, const OVariant& value, uint32_t)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    if (item == nullptr || key == nullptr)
        return kLibFailed;
    const uint32_t r = item->setInfo(key, indices, count, value);
    notify(item->getFileName(), kLibraryItemModified, 0, nullptr);
    return r;
}

uint32_t LibraryListForNimbus::getItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices,
                                           uint32_t count, OVariant* value, uint32_t* result)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    if (item == nullptr || key == nullptr)
        return kLibFailed;
    const uint32_t r = item->getInfo(key, indices, count, value);
    if (result != nullptr)
        *result = r;
    return r;
}

uint32_t LibraryListForNimbus::remove(const ListItemHandle& handle)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    if (item == nullptr || isBuiltIn())
        return kLibFailed;
    const std::string name = item->getFileName();
    // An entry whose file cannot be deleted stays listed: removed from the
    // name list it would leave the file behind, named by nothing.
    if (const uint32_t r = item->removeFile())
        return r;
    items_[size_t(handle.index)].reset();
    if (isSameItem(handle, current_))
        clearHandle(&current_);
    notify(name, kLibraryListChanged, 0, nullptr);
    return rewriteNameList();
}

uint32_t LibraryListForNimbus::importItem(ILibraryList* sourceList, const char* sourceNumber,
                                          const char* targetNumber, bool move)
{
    // Only a list of the same kind holds entries this one can take.
    auto* source = dynamic_cast<LibraryListForNimbus*>(sourceList);
    if (source == nullptr || sourceNumber == nullptr || targetNumber == nullptr || isBuiltIn() ||
        source->kind_ != kind_)
        return kLibFailed;
    ListItemHandle from, to;
    source->findItem(&from, sourceNumber);
    findItem(&to, targetNumber);
    LibraryItemImplForNimbus* sourceItem = source->lookup(from);
    if (sourceItem == nullptr || (source == this && isSameItem(from, to)))
        return kLibFailed;
    const int32_t entry = numberToIndex(targetNumber);
    std::vector<std::string> names;
    if (entry < 0 || readNames(&names) != 0 || size_t(entry) >= names.size())
        return kLibFailed;
    LibraryItemImplForNimbus* target = lookup(to);
    bool created = false;
    std::string targetName;
    if (target != nullptr) {
        // A fresh file, so that a failed copy leaves the target entry whole.
        if (makeItemFileName(&targetName, kExtension) != 0)
            return kLibFailed;
    } else {
        if (!move && getStoredItemCount() >= capacity_)
            return kLibNotSetUp;
        if (makeItemFileName(&targetName, kExtension) != 0)
            return kLibFailed;
        ItemPtr fresh = makeItem();
        if (!fresh)
            return kLibFailed;
        const int32_t index = addItem(std::move(fresh));
        target = items_[size_t(index)].get();
        setHandle(&to, index, targetName);
        created = true;
    }
    const std::string from_path = FILECACHE::joinPath(source->folder_.getPath().c_str(), sourceItem->getFileName().c_str());
    const std::string to_path = FILECACHE::joinPath(folder_.getPath().c_str(), targetName.c_str());
    uint32_t r = FILECACHE::copyFile(from_path.c_str(), to_path.c_str()) != 0 ? kLibFailed : 0;
    if (r == 0)
        r = target->attachFile(targetNumber, targetName);
    if (r != 0) {
        FILECACHE::removeEntryInside(folder_.getPath().c_str(), folder_.getPath().c_str(), targetName.c_str(), false);
        if (created)
            items_[size_t(to.index)].reset();
        return r;
    }
    // The source goes only once its copy is listed here; a source that
    // cannot be removed is reported, the entry then being in both lists.
    const uint32_t moved = move ? source->remove(from) : 0;
    notify(targetName, kLibraryListChanged, 0, nullptr);
    const uint32_t rewritten = rewriteNameList();
    return moved != 0 ? moved : rewritten;
}

uint32_t LibraryListForNimbus::refreshBuiltIn()
{
    uint32_t count = 0;
    if (snapshot_countRomPresets(uint32_t(kind_), &count) != 0)
        return kLibFailed;
    // A second refresh must not list every preset twice.
    items_.clear();
    uint32_t last = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ItemPtr item = makeItem();
        if (!item)
            return kLibFailed;
        last = item->attachFile(std::to_string(i), std::string());
        items_.push_back(std::move(item));
    }
    return last;
}

uint32_t LibraryListForNimbus::refresh(bool reload)
{
    if (kind_ < 0 || kind_ > 90)
        return kLibFailed;
    if (isBuiltIn())
        return refreshBuiltIn();
    // The folder is always read afresh: a cache that missed a new file
    // would blank its entry below.
    (void)reload;
    if (hasFolder_)
        folder_.reload(true);
    items_.clear();
    skipped_ = 0;
    std::vector<OVariant> values;
    if (nameList_.getValues(MMSAddress::kValue, &values) != 0)
        return kLibFailed;
    bool blanked = false;
    // The entries' files to read, in the list's order.
    std::vector<std::pair<size_t, std::string>> toRead;
    for (size_t i = 0; i < values.size() && toRead.size() < capacity_; ++i) {
        const std::string name = nameTextOf(values[i]);
        if (name.empty())
            continue;
        // A stored name that is not a bare file name could reach outside
        // the folder: it is left out, counted and left as it is.
        if (!FILECACHE::isBareFileName(name.c_str())) {
            ++skipped_;
            continue;
        }
        if (!hasFolder_)
            continue;  // nothing to check the name against: kept as it is
        // Asked of the file system, not of the folder's listing: a crowded
        // folder's listing stops at its limit, and an entry whose file it
        // cut off is still the user's.
        const ItemFileState state = itemFileState(folder_.getPath(), name);
        if (state == ItemFileState::kMissing) {
            values[i] = OVariant("", uint32_t(kNameEntrySize));
            blanked = true;
            continue;
        }
        // A link is not the list's file: left out and counted, its entry kept.
        if (state == ItemFileState::kLink) {
            ++skipped_;
            continue;
        }
        toRead.emplace_back(i, name);
    }
    // The files are read and checked on a few workers at once, each into
    // its own slot (nothing else is shared); the items take them in order on
    // this thread, and an item whose read ahead failed reads its file itself.
    // A batch at a time, so that only a few decoded files are held at once.
    constexpr size_t kBatch = 16;
    const std::string folder = folder_.getPath();
    const unsigned cores = std::thread::hardware_concurrency();
    for (size_t begin = 0; begin < toRead.size(); begin += kBatch) {
        const size_t count = std::min(kBatch, toRead.size() - begin);
        std::vector<std::unique_ptr<LibraryItemImplForNimbus::PresetReadAhead>> ahead(count);
        const size_t workers = std::min<size_t>({3, cores > 1 ? cores - 1 : 0, count / 2});
        std::vector<std::thread> threads;
        const auto readEvery = [&](size_t first, size_t step) {
            for (size_t j = first; j < count; j += step)
                ahead[j] = LibraryItemImplForNimbus::readPresetAhead(folder, toRead[begin + j].second);
        };
        for (size_t w = 0; w < workers; ++w) {
            try {
                threads.emplace_back(readEvery, w + 1, workers + 1);
            } catch (const std::system_error&) {
                break;
            }
        }
        // This thread takes its own share, and any a worker could not start.
        for (size_t j = 0; j < count; ++j)
            if (j % (workers + 1) == 0 || j % (workers + 1) > threads.size())
                ahead[j] = LibraryItemImplForNimbus::readPresetAhead(folder, toRead[begin + j].second);
        for (std::thread& t : threads)
            t.join();
        for (size_t j = 0; j < count; ++j) {
            ItemPtr item = makeItem();
            if (!item)
                return kLibFailed;
            // An entry that cannot be read stays listed, as invalid.
            item->attachFile(std::to_string(toRead[begin + j].first), toRead[begin + j].second, std::move(ahead[j]));
            items_.push_back(std::move(item));
        }
    }
    if (blanked && nameList_.setValues(values) != 0)
        return kLibFailed;
    return collectUnusedFiles();
}

uint32_t LibraryListForNimbus::reloadFromList()
{
    if (isBuiltIn())
        return refreshBuiltIn();
    if (hasFolder_)
        folder_.reload(true);
    items_.clear();
    std::vector<std::string> names;
    if (readNames(&names) != 0)
        return kLibFailed;
    for (size_t i = 0; i < names.size() && i < capacity_; ++i) {
        if (names[i].empty() || !FILECACHE::isBareFileName(names[i].c_str()) ||
            (hasFolder_ && itemFileState(folder_.getPath(), names[i]) == ItemFileState::kLink))
            continue;
        ItemPtr item = makeItem();
        if (!item)
            return kLibFailed;
        item->attachFile(std::to_string(i), names[i]);
        items_.push_back(std::move(item));
    }
    return 0;
}

uint32_t LibraryListForNimbus::collectUnusedFiles()
{
    unused_.clear();
    if (!hasFolder_ || isBuiltIn())
        return 0;
    std::vector<OVariant> values;
    if (nameList_.getValues(MMSAddress::kValue, &values) != 0)
        return kLibFailed;
    return collectItemFiles(unused_, folder_, &values, false) != 0 ? kLibFailed : 0;
}

uint32_t LibraryListForNimbus::removeUnusedFiles()
{
    uint32_t result = 0;
    for (size_t n = hasFolder_ ? unused_.size() : 0; n > 0; --n)
        result |= removeFirstUnusedFile();
    return result;
}

uint32_t LibraryListForNimbus::removeFirstUnusedFile()
{
    if (!hasFolder_ || unused_.empty())
        return 0;
    // A file that would not go stays counted as unused: the call says so
    // instead of reporting it removed.
    const std::string name = unused_.front();
    unused_.erase(unused_.begin());
    const std::string path = folder_.getPath();
    const uint32_t gone = FILECACHE::removeEntryInside(path.c_str(), path.c_str(), name.c_str(), false);
    if (gone != 0 && gone != FILECACHE::kNotFound) {
        unused_.push_back(name);
        return kLibReadWrite;
    }
    folder_.forgetItem(name.c_str());
    return 0;
}

uint32_t LibraryListForNimbus::startWatching()
{
    if (!hasFolder_)
        return kLibFailed;
    const uint32_t r = folder_.startWatching(this, true);
    refresh(false);
    return r;
}

uint32_t LibraryListForNimbus::stopWatching() { return hasFolder_ ? folder_.stopWatching() : kLibFailed; }

uint32_t LibraryListForNimbus::checkModification()
{
    if (hasFolder_)
        folder_.checkModification();
    return 0;
}

FILECACHE::Result LibraryListForNimbus::onTreeChanged(int code, const char* fileName)
{
    if (fileName == nullptr)
        return 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i] || items_[i]->getFileName() != fileName)
            continue;
        switch (code) {
        case 1:
            items_[i]->reattachFile(fileName);
            notify(fileName, kLibraryListChanged, 0, nullptr);
            break;
        case 2:
            // The file is gone already; the entry goes with it.
            items_[i].reset();
            notify(fileName, kLibraryListChanged, 0, nullptr);
            break;
        case 3:
            items_[i]->reattachFile(fileName);
            notify(fileName, kLibraryItemModified, 0, nullptr);
            break;
        default:
            break;
        }
        break;
    }
    return 0;
}

uint32_t LibraryListForNimbus::storeNew(ListItemHandle* handle, const ListItemHandle&)
{
    if (handle != nullptr)
        clearHandle(handle);
    return kLibFailed;
}

uint32_t LibraryListForNimbus::importItemAsNew(ILibraryList*, const ListItemHandle&, ListItemHandle* handle, bool)
{
    if (handle != nullptr)
        clearHandle(handle);
    return kLibFailed;
}

uint32_t LibraryListForNimbus::recallSimple(const ListItemHandle& handle)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    if (item == nullptr)
        return kLibFailed;
    notify(item->getFileName(), kLibraryRecallBegins, 0, nullptr);
    notify(item->getFileName(), kLibraryRecallEnded, 0, nullptr);
    return kLibFailed;
}

uint32_t LibraryListForNimbus::requestItem(const ListItemHandle&) { return kLibFailed; }

bool LibraryListForNimbus::isItemReadOnly(const ListItemHandle& handle)
{
    LibraryItemImplForNimbus* item = lookup(handle);
    return item != nullptr && (isBuiltIn() || item->isProtected());
}

uint32_t LibraryListForNimbus::setItemInfoString(const ListItemHandle& handle, const char* key,
                                                 const uint32_t* indices, uint32_t count, const char* text,
                                                 uint32_t sender)
{
    return setItemInfo(handle, key, indices, count, OVariant(text != nullptr ? text : "", OVariant::MAX_STRING),
                       sender);
}

uint32_t LibraryListForNimbus::removeAll()
{
    if (isBuiltIn() || kind_ < 0)
        return kLibFailed;
    uint32_t failed = 0;
    bool removed = false;
    for (auto& item : items_) {
        if (!item)
            continue;
        if (item->removeFile() != 0) {
            failed = kLibFailed;
            continue;
        }
        removed = true;
        item.reset();
    }
    if (!lookup(current_))
        clearHandle(&current_);
    if (removed)
        notify(std::string(), kLibraryListChanged, 0, nullptr);
    const uint32_t r = rewriteNameList();
    return failed != 0 ? failed : r;
}

} // namespace MMSFUNC
