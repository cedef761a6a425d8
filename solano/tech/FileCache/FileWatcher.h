// Watches folders (with their subtrees) for changes and hands each change to
// a listener, only from inside checkForChanges on the caller's thread.
//
// Actions: 1 added (also the new name of a rename), 2 deleted (also the old
// name), 4 modified, 8 changes lost (the file name is then empty). On Linux
// the changes come from inotify; where inotify cannot be had, a rescan of the
// watched tree gives the same actions.
//
// The system grants each user few inotify instances, so every watcher of the
// process shares one, opened at the first watch and closed with the last
// watcher; each watcher still hears only its own folders. When no instance
// can be opened, the watcher logs it and rescans instead.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace FW {

using WatchID = uint32_t;

enum Action : uint32_t {
    kAdded = 1,
    kDeleted = 2,
    kModified = 4,
    kChangesLost = 8,
};

// Notification actions as the folder-change records name them.
enum Notification : uint32_t {
    kNotifyAdded = 1,
    kNotifyRemoved = 2,
    kNotifyModified = 3,
    kNotifyRenamedOld = 4,
    kNotifyRenamedNew = 5,
    kNotifyLost = 0,  // our own: the record buffer overflowed
};

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

class FileNotFoundException : public Exception {
public:
    explicit FileNotFoundException(const std::string& directory) : Exception("File not found (" + directory + ")") {}
};

class FileWatchListener {
public:
    virtual ~FileWatchListener() = default;
    virtual uint32_t handleFileAction(WatchID id, const std::string& directory, const std::string& fileName,
                                      Action action) = 0;
};

class FileWatcherImpl {
public:
    virtual ~FileWatcherImpl() = default;
    // Every call takes a new id, a failed one too (then FileNotFoundException).
    virtual WatchID startWatch(const std::string& directory, FileWatchListener* listener) = 0;
    virtual void stopWatch(WatchID id) = 0;
    virtual void stopWatch(const std::string& directory) = 0;
    virtual void checkForChanges() = 0;

    static Action mapAction(uint32_t notification);
};

class FileWatcher {
public:
    enum class Kind { Automatic, Notify, Rescan };

    explicit FileWatcher(Kind kind = Kind::Automatic);
    virtual ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    WatchID startWatch(const std::string& directory, FileWatchListener* listener);
    void stopWatch(WatchID id);
    void stopWatch(const std::string& directory);
    void checkForChanges();

    // Whether this watcher's changes come from inotify (false before the
    // first watch and when it fell back to rescanning).
    bool usesNotify() const;

    // Replaces the call that opens the shared inotify instance (null puts the
    // system call back), so the fall-back can be shown.
    static void setNotifyInit(int (*init)(int flags));

private:
    Kind kind_;
    std::unique_ptr<FileWatcherImpl> impl_;
};

}  // namespace FW
