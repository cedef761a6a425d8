// A cached view of one folder: a root, a current folder below it and one item
// per file or folder found there, kept in step with the disk through the
// file watcher while the owner calls checkModification.
//
// Names are matched exactly wherever an item is looked up, removed or
// checked for duplicates (names on this system may hold "*" and "?"); only
// the explicit find calls take wildcard patterns.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileAccessor.h"
#include "FileCacheResult.h"
#include "FileWatcher.h"

namespace FILECACHE {

class VDirTreeItem {
public:
    static constexpr int kNone = 0;
    static constexpr int kFile = 1;
    static constexpr int kDirectory = 2;

    VDirTreeItem() = default;
    virtual ~VDirTreeItem();
    VDirTreeItem(const VDirTreeItem&) = delete;
    VDirTreeItem& operator=(const VDirTreeItem&) = delete;

    virtual Result initialize(const char* parentPath, int kind, const char* name, bool create);
    virtual Result open(int mode);
    virtual Result close();
    virtual Result read(void* buffer, uint32_t count, uint32_t* countRead);
    virtual Result write(const void* buffer, uint32_t count, uint32_t* countWritten);
    virtual Result seek(uint32_t origin, int32_t offset);
    virtual uint32_t tell() const;
    virtual Result remove(bool recursive);
    virtual Result rename(const char* newName);
    virtual Result copyTo(const char* newName);
    virtual Result setAttributes(bool readOnly, bool hidden, bool third);
    virtual void onModified() {}

    int getKind() const { return kind_; }
    const std::string& getName() const { return name_; }
    std::string getFullPath() const;
    std::string getExtension() const;
    std::string getBaseName() const;
    Result getFileTime(int which, FSW_DATETIME* record, bool local) const;

private:
    std::string parent_;
    int kind_ = kNone;
    std::string name_;
    FileAccessor file_;
};

class IVDirTreeCallback {
public:
    // Codes: 1 added, 2 removed, 3 modified, 4 current folder changed,
    // 5 list re-read after lost changes, 0 anything else.
    virtual Result onTreeChanged(int code, const char* fileName) = 0;
    virtual ~IVDirTreeCallback() = default;
};

class IVDirItemFactory {
public:
    virtual ~IVDirItemFactory() = default;
    virtual std::unique_ptr<VDirTreeItem> create() = 0;
};

class VDir : public FW::FileWatchListener {
public:
    using ItemList = std::vector<std::unique_ptr<VDirTreeItem>>;
    using iterator = ItemList::iterator;
    using const_iterator = ItemList::const_iterator;

    explicit VDir(bool includeDotEntries, FW::FileWatcher::Kind watcher = FW::FileWatcher::Kind::Automatic);
    VDir(bool includeDotEntries, bool recogniseDirectories, bool recursive,
         FW::FileWatcher::Kind watcher = FW::FileWatcher::Kind::Automatic);
    ~VDir() override;
    VDir(const VDir&) = delete;
    VDir& operator=(const VDir&) = delete;

    uint32_t handleFileAction(FW::WatchID id, const std::string& directory, const std::string& fileName,
                              FW::Action action) override;
    virtual void onRefreshed() {}

    Result open(const char* root, uint32_t maxCount, bool create);
    Result changeDirectory(bool create, const char* target, bool force);
    Result setName(const char* name);
    const std::string& getName() const { return name_; }
    Result setDirectoryHint(int hint);
    const std::string& getPath() const { return current_; }
    const std::string& getRootPath() const { return root_; }
    size_t getItemCount() const { return items_.size(); }
    Result reload(bool create);
    Result refresh(bool create, const char* subPath);

    Result makeItem(const char* name, bool create);
    Result makeDir(const char* name, bool create);
    Result makeFile(const char* name, bool create);
    Result removeItem(const char* name, bool recursive);
    Result forgetItem(const char* name);
    Result removeAll(bool recursive);
    Result deleteAllItems();

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    // kind: 0 any, 1 file, 2 folder; pattern with "*" and "?".
    iterator findFirst(int kind, const char* pattern);
    iterator findNext(iterator after, int kind, const char* pattern);
    const_iterator findFirstItem(int kind, const char* pattern) const;
    // From the end iterator the search starts again at the first item.
    const_iterator findNextItem(const_iterator after, int kind, const char* pattern) const;
    // The item of exactly this name, any kind.
    iterator findExact(const char* name);

    Result sortItems(bool ascending);
    Result startWatching(IVDirTreeCallback* callback, bool reread);
    Result stopWatching();
    bool isWatching() const { return watchId_ != 0; }
    Result checkModification();

    void registerItemFactory(const std::string& extension, IVDirItemFactory* factory);

    static bool matchesPattern(const char* name, const char* pattern);
    static std::string normalisePath(const std::string& path);

private:
    Result decideKind(const std::string& name, bool insideSubPath, bool* directory) const;
    Result addItem(const char* name, bool create, int kind);

    bool includeDots_;
    bool recogniseDirectories_ = true;
    bool recursive_ = false;
    std::string name_;
    std::string root_;
    std::string current_;
    uint32_t limit_ = 100;
    IVDirTreeCallback* callback_ = nullptr;
    std::map<std::string, IVDirItemFactory*> factories_;
    ItemList items_;
    FW::WatchID watchId_ = 0;
    FW::FileWatcher watcher_;
    int hint_ = -1;
};

}  // namespace FILECACHE
