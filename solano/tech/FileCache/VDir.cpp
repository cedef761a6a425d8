#include "VDir.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace FILECACHE {

namespace {

bool kindMatches(const VDirTreeItem& item, int kind)
{
    return kind == 0 || item.getKind() == kind;
}

// Position of the dot that starts an extension: the last one, unless it is
// the name's first character.
size_t extensionDot(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string::npos : dot;
}

bool orderedBefore(const VDirTreeItem& a, const VDirTreeItem& b)
{
    if (a.getKind() == VDirTreeItem::kFile && b.getKind() == VDirTreeItem::kFile) {
        const std::string baseA = a.getBaseName();
        const std::string baseB = b.getBaseName();
        if (baseA != baseB)
            return baseA < baseB;
    }
    return a.getName() < b.getName();
}

}  // namespace

VDirTreeItem::~VDirTreeItem() = default;

Result VDirTreeItem::initialize(const char* parentPath, int kind, const char* name, bool create)
{
    if (kind < kNone || kind > kDirectory || name == nullptr || !isValidFileName(name)) {
        kind_ = kNone;
        return kFailed;
    }
    parent_ = parentPath == nullptr ? "" : parentPath;
    kind_ = kind;
    name_ = name;
    if (create && kind_ != kNone) {
        const std::string full = getFullPath();
        const size_t slash = full.rfind('/');
        if (slash != std::string::npos && slash > 0 && !fileExists(full.substr(0, slash).c_str()))
            makeDirectory(full.substr(0, slash).c_str());
        if (!fileExists(full.c_str())) {
            if (kind_ == kFile) {
                FileAccessor file;
                if (file.open(full.c_str(), FileAccessor::kOpenOrCreate) == kOk)
                    file.close();
            } else {
                makeDirectory(full.c_str());
            }
        }
    }
    return kOk;
}

std::string VDirTreeItem::getFullPath() const
{
    const std::string name = name_.rfind("./", 0) == 0 ? name_.substr(2) : name_;
    return parent_.empty() ? name : parent_ + "/" + name;
}

std::string VDirTreeItem::getExtension() const
{
    const size_t dot = extensionDot(name_);
    return kind_ != kFile || dot == std::string::npos ? std::string() : name_.substr(dot + 1);
}

std::string VDirTreeItem::getBaseName() const
{
    if (kind_ != kFile)
        return std::string();
    const size_t dot = extensionDot(name_);
    return dot == std::string::npos ? name_ : name_.substr(0, dot);
}

Result VDirTreeItem::open(int mode)
{
    return kind_ == kFile ? file_.open(getFullPath().c_str(), mode) : kFailed;
}

Result VDirTreeItem::close()
{
    return kind_ == kFile ? file_.close() : kFailed;
}

Result VDirTreeItem::read(void* buffer, uint32_t count, uint32_t* countRead)
{
    return kind_ == kFile ? file_.read(buffer, count, countRead) : kFailed;
}

Result VDirTreeItem::write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    return kind_ == kFile ? file_.write(buffer, count, countWritten) : kFailed;
}

Result VDirTreeItem::seek(uint32_t origin, int32_t offset)
{
    return kind_ == kFile ? file_.seek(origin, offset) : kFailed;
}

uint32_t VDirTreeItem::tell() const
{
    return kind_ == kFile ? file_.tell() : 0;
}

Result VDirTreeItem::remove(bool recursive)
{
    return kind_ == kNone ? kFailed : removePath(getFullPath().c_str(), recursive);
}

Result VDirTreeItem::rename(const char* newName)
{
    if (kind_ == kNone || newName == nullptr)
        return kFailed;
    const Result r = renamePath(getFullPath().c_str(), joinPath(parent_.c_str(), newName).c_str());
    if (r != kOk)
        return kFailed;
    name_ = newName;
    return r;
}

Result VDirTreeItem::copyTo(const char* newName)
{
    if (kind_ == kNone || newName == nullptr)
        return kFailed;
    return copyFile(getFullPath().c_str(), joinPath(parent_.c_str(), newName).c_str());
}

Result VDirTreeItem::setAttributes(bool readOnly, bool hidden, bool third)
{
    return kind_ == kNone ? kFailed : FILECACHE::setAttributes(getFullPath().c_str(), readOnly, hidden, third);
}

Result VDirTreeItem::getFileTime(int which, FSW_DATETIME* record, bool local) const
{
    return kind_ == kNone ? kFailed : FILECACHE::getFileTime(getFullPath().c_str(), which, record, local);
}

VDir::VDir(bool includeDotEntries, FW::FileWatcher::Kind watcher) : includeDots_(includeDotEntries), watcher_(watcher)
{
}

VDir::VDir(bool includeDotEntries, bool recogniseDirectories, bool recursive, FW::FileWatcher::Kind watcher)
    : includeDots_(includeDotEntries), recogniseDirectories_(recogniseDirectories), recursive_(recursive),
      watcher_(watcher)
{
}

VDir::~VDir()
{
    if (isWatching())
        stopWatching();
    deleteAllItems();
}

bool VDir::matchesPattern(const char* name, const char* pattern)
{
    if (name == nullptr || pattern == nullptr)
        return false;
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (starPattern != nullptr) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

std::string VDir::normalisePath(const std::string& path)
{
    std::string out;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(at, slash - at);
        if (!part.empty() && part != ".")
            out += out.empty() ? part : "/" + part;
        at = slash + 1;
    }
    return !path.empty() && path[0] == '/' ? "/" + out : out;
}

Result VDir::setName(const char* name)
{
    name_ = name == nullptr ? "" : name;
    return kOk;
}

Result VDir::setDirectoryHint(int hint)
{
    hint_ = hint;
    return kOk;
}

void VDir::registerItemFactory(const std::string& extension, IVDirItemFactory* factory)
{
    factories_[extension] = factory;
}

Result VDir::open(const char* root, uint32_t maxCount, bool create)
{
    if (maxCount == 0)
        return kFailed;
    root_ = normalisePath(root == nullptr ? "" : root);
    limit_ = maxCount + 2;
    if (!root_.empty())
        makeDirectory(root_.c_str());
    return changeDirectory(create, nullptr, true);
}

Result VDir::changeDirectory(bool create, const char* target, bool force)
{
    std::string next;
    const std::string t = target == nullptr ? "" : target;
    if (t.empty()) {
        next = root_;
    } else if (t == ".") {
        next = current_;
    } else if (t == "..") {
        if (current_ == root_)
            return kFailed;
        const size_t slash = current_.rfind('/');
        if (slash == std::string::npos)
            return kFailed;
        next = current_.substr(0, slash);
    } else if (t[0] == '/') {
        next = root_ + t;
    } else {
        next = current_ + "/" + t;
    }
    next = normalisePath(next);
    bool directory = false;
    if (getAttributes(next.c_str(), nullptr, nullptr, nullptr, &directory) != kOk || !directory)
        return kFailed;
    if (!force && next == current_)
        return kOk;
    IVDirTreeCallback* callback = callback_;
    const bool watching = isWatching();
    if (watching)
        stopWatching();
    current_ = next;
    deleteAllItems();
    refresh(create, nullptr);
    onRefreshed();
    if (watching)
        startWatching(callback, false);
    if (callback_ != nullptr)
        callback_->onTreeChanged(4, nullptr);
    return kOk;
}

Result VDir::reload(bool create)
{
    deleteAllItems();
    const Result r = refresh(create, nullptr);
    onRefreshed();
    return r;
}

Result VDir::decideKind(const std::string& name, bool insideSubPath, bool* directory) const
{
    switch (hint_) {
    case -1:
        return getAttributes((current_ + "/" + name).c_str(), nullptr, nullptr, nullptr, directory) == kOk ? kOk
                                                                                                          : kFailed;
    case 0:
        *directory = false;
        return kOk;
    case 1:
        *directory = !insideSubPath && name.find_first_of("/\\") == std::string::npos;
        return kOk;
    default:
        return kFailed;
    }
}

Result VDir::refresh(bool create, const char* subPath)
{
    const bool inside = subPath != nullptr && subPath[0] != '\0';
    if (!inside && current_.empty())
        return kFailed;
    const std::string folder = inside ? current_ + "/" + subPath : current_;
    FSW_DIR* listing = nullptr;
    if (fsw_openDir(&listing, folder.c_str()) != FSW_OK)
        return kFailed;
    const std::string prefix = inside ? std::string(subPath) + "/" : std::string();
    Result result = kOk;
    for (;;) {
        uint32_t size = 0;
        const Result sizeResult = fsw_getDirEntrySize(listing, &size);
        if (sizeResult == FSW_E_NOTFOUND)
            break;
        if (sizeResult != FSW_OK) {
            result = kFailed;
            break;
        }
        std::string entry(size, '\0');
        const Result readResult = fsw_readDir(listing, entry.data(), int32_t(size));
        if (readResult == FSW_E_OTHER) {
            // An entry without a name this system can give: the others are
            // still listed, and the refresh answers the failure.
            result = kFailed;
            continue;
        }
        if (readResult != FSW_OK) {
            if (readResult != FSW_E_NOTFOUND)
                result = kFailed;
            break;
        }
        entry.resize(std::strlen(entry.c_str()));
        const bool dotEntry = entry == "." || entry == "..";
        const std::string itemName = prefix + entry;
        if (recursive_ && !dotEntry) {
            bool directory = false;
            if (decideKind(itemName, inside, &directory) == kOk && directory)
                refresh(create, itemName.c_str());
        }
        if (inside && dotEntry)
            continue;
        if (findExact(itemName.c_str()) == items_.end() && makeItem(itemName.c_str(), create) != kOk) {
            result = kFailed;
            break;
        }
    }
    if (fsw_closeDir(listing) != FSW_OK)
        result = kFailed;
    return result;
}

Result VDir::makeItem(const char* name, bool create)
{
    if (name == nullptr)
        return kFailed;
    const std::string n = name;
    if (!includeDots_ && (n == "." || n == ".."))
        return kOk;
    if (recogniseDirectories_) {
        bool directory = false;
        if (decideKind(n, n.find('/') != std::string::npos, &directory) != kOk)
            return kFailed;
        if (directory)
            return makeDir(name, create);
    }
    return makeFile(name, create);
}

Result VDir::addItem(const char* name, bool create, int kind)
{
    if (name == nullptr || items_.size() >= limit_)
        return kFailed;
    for (const auto& item : items_)
        if (item->getKind() == kind && item->getName() == name)
            return kOk;
    std::unique_ptr<VDirTreeItem> item;
    if (kind == VDirTreeItem::kFile) {
        const size_t dot = extensionDot(name);
        auto factory = dot == std::string::npos ? factories_.end() : factories_.find(std::string(name).substr(dot + 1));
        if (factory != factories_.end() && factory->second != nullptr)
            item = factory->second->create();
    }
    try {
        if (!item)
            item = std::make_unique<VDirTreeItem>();
        item->initialize(current_.c_str(), kind, name, create);
        items_.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    return kOk;
}

Result VDir::makeDir(const char* name, bool create)
{
    return addItem(name, create, VDirTreeItem::kDirectory);
}

Result VDir::makeFile(const char* name, bool create)
{
    return addItem(name, create, VDirTreeItem::kFile);
}

VDir::iterator VDir::findExact(const char* name)
{
    if (name == nullptr)
        return items_.end();
    return std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item->getName() == name; });
}

Result VDir::removeItem(const char* name, bool recursive)
{
    auto it = findExact(name);
    if (it == items_.end())
        return kFailed;
    if ((*it)->getKind() == VDirTreeItem::kFile)
        (*it)->close();
    if ((*it)->remove(recursive) != kOk)
        return kFailed;
    items_.erase(it);
    return kOk;
}

Result VDir::forgetItem(const char* name)
{
    auto it = findExact(name);
    if (it == items_.end())
        return kFailed;
    if ((*it)->getKind() == VDirTreeItem::kFile)
        (*it)->close();
    items_.erase(it);
    return kOk;
}

Result VDir::removeAll(bool recursive)
{
    IVDirTreeCallback* callback = callback_;
    const bool watching = isWatching();
    if (watching)
        stopWatching();
    std::vector<std::string> names;
    for (const auto& item : items_)
        names.push_back(item->getName());
    Result result = kOk;
    for (const std::string& name : names)
        if (removeItem(name.c_str(), recursive) != kOk)
            result = kFailed;
    if (watching)
        startWatching(callback, false);
    return result;
}

Result VDir::deleteAllItems()
{
    for (auto& item : items_)
        if (item->getKind() == VDirTreeItem::kFile)
            item->close();
    items_.clear();
    return kOk;
}

VDir::iterator VDir::findNext(iterator after, int kind, const char* pattern)
{
    if (after == items_.end() || pattern == nullptr || kind < 0 || kind > 2)
        return items_.end();
    return std::find_if(after + 1, items_.end(), [&](const auto& item) {
        return kindMatches(*item, kind) && matchesPattern(item->getName().c_str(), pattern);
    });
}

VDir::iterator VDir::findFirst(int kind, const char* pattern)
{
    if (pattern == nullptr || kind < 0 || kind > 2)
        return items_.end();
    return std::find_if(items_.begin(), items_.end(), [&](const auto& item) {
        return kindMatches(*item, kind) && matchesPattern(item->getName().c_str(), pattern);
    });
}

VDir::const_iterator VDir::findFirstItem(int kind, const char* pattern) const
{
    if (pattern == nullptr || kind < 0 || kind > 2)
        return items_.end();
    return std::find_if(items_.begin(), items_.end(), [&](const auto& item) {
        return kindMatches(*item, kind) && matchesPattern(item->getName().c_str(), pattern);
    });
}

VDir::const_iterator VDir::findNextItem(const_iterator after, int kind, const char* pattern) const
{
    if (after == items_.end())
        return findFirstItem(kind, pattern);
    if (pattern == nullptr || kind < 0 || kind > 2)
        return items_.end();
    return std::find_if(after + 1, items_.end(), [&](const auto& item) {
        return kindMatches(*item, kind) && matchesPattern(item->getName().c_str(), pattern);
    });
}

Result VDir::sortItems(bool ascending)
{
    // Items of no kind never order before another: they go last.
    std::stable_sort(items_.begin(), items_.end(), [ascending](const auto& a, const auto& b) {
        if (a->getKind() == VDirTreeItem::kNone)
            return false;
        if (b->getKind() == VDirTreeItem::kNone)
            return true;
        return ascending ? orderedBefore(*a, *b) : orderedBefore(*b, *a);
    });
    return kOk;
}

Result VDir::startWatching(IVDirTreeCallback* callback, bool reread)
{
    if (reread) {
        deleteAllItems();
        refresh(false, nullptr);
        onRefreshed();
    }
    if (isWatching())
        return kOk;
    callback_ = callback;
    try {
        watchId_ = watcher_.startWatch(current_, this);
    } catch (const FW::Exception&) {
        return kFailed;
    }
    return kOk;
}

Result VDir::stopWatching()
{
    if (!isWatching())
        return kFailed;
    callback_ = nullptr;
    try {
        watcher_.stopWatch(watchId_);
    } catch (const FW::Exception&) {
        return kFailed;
    }
    watchId_ = 0;
    return kOk;
}

Result VDir::checkModification()
{
    try {
        watcher_.checkForChanges();
    } catch (const std::exception&) {
        return kFailed;
    }
    return kOk;
}

uint32_t VDir::handleFileAction(FW::WatchID, const std::string& directory, const std::string& fileName,
                                FW::Action action)
{
    if (directory != current_)
        return 0;
    if (action != FW::kChangesLost && fileName.empty())
        return 0;
    int code = 0;
    // A report never creates a file: by the time it arrives the file may
    // already be gone again.
    switch (action) {
    case FW::kAdded:
        makeItem(fileName.c_str(), false);
        code = 1;
        break;
    case FW::kDeleted:
        forgetItem(fileName.c_str());
        code = 2;
        break;
    case FW::kModified: {
        auto it = findExact(fileName.c_str());
        if (it != items_.end())
            (*it)->onModified();
        else
            makeItem(fileName.c_str(), false);
        code = 3;
        break;
    }
    case FW::kChangesLost:
        reload(false);
        code = 5;
        break;
    default:
        break;
    }
    if (callback_ != nullptr)
        return callback_->onTreeChanged(code, fileName.c_str());
    return uint32_t(code);
}

}  // namespace FILECACHE
