#include "FileWatcher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fsw.h"
#include "olib_log.h"

namespace FW {

namespace {

bool isUtf8(const std::string& text)
{
    wchar_t* wide = nullptr;
    const bool ok = fsw_convertPath(&wide, text.c_str()) == FSW_OK;
    fsw_freePath(wide);
    return ok;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Entries of one folder, "." and ".." left out, links not followed.
std::vector<std::string> entriesOf(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool isRealDirectory(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Record {
    uint32_t notification;
    std::string name;
};

// Hands records to a listener, dropping a record equal to the one before it
// (the system reports some changes twice).
void dispatch(WatchID id, const std::string& directory, FileWatchListener* listener, const std::vector<Record>& records)
{
    const Record* previous = nullptr;
    for (const Record& r : records) {
        if (previous != nullptr && previous->notification == r.notification && previous->name == r.name)
            continue;
        previous = &r;
        if (r.notification == kNotifyLost) {
            listener->handleFileAction(id, directory, std::string(), kChangesLost);
            continue;
        }
        const Action action = FileWatcherImpl::mapAction(r.notification);
        if (action != 0 && isUtf8(r.name))
            listener->handleFileAction(id, directory, r.name, action);
    }
}

// The process's one inotify instance and its reader. Several watchers may
// ask for the same folder; the system then gives them the same watch, which
// is removed when the last of them lets go. Whichever watcher reads sorts
// every event into the queue of each watcher that holds the event's watch,
// so a watcher hears its own folders only, and from its own thread.
class NotifySource {
public:
    struct Event {
        int wd;
        uint32_t mask;
        std::string name;
    };
    class Subscriber {};

    // The shared instance, opened now if no watcher holds it; null (logged)
    // when the system refuses one.
    static std::shared_ptr<NotifySource> acquire()
    {
        std::lock_guard<std::mutex> lock(instanceMutex());
        std::weak_ptr<NotifySource>& current = instance();
        if (auto source = current.lock())
            return source;
        const int fd = notifyInit()(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) {
            olib_log("FileWatcher: no inotify instance (%s); watched folders are rescanned instead\n",
                     std::strerror(errno));
            return nullptr;
        }
        auto source = std::shared_ptr<NotifySource>(new NotifySource(fd));
        current = source;
        return source;
    }

    static void setNotifyInit(int (*init)(int))
    {
        std::lock_guard<std::mutex> lock(instanceMutex());
        notifyInit() = init != nullptr ? init : &::inotify_init1;
    }

    ~NotifySource() { ::close(fd_); }

    // The system's watch of path for this subscriber, or -1.
    int addWatch(const std::string& path, uint32_t mask, const Subscriber* subscriber)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int wd = ::inotify_add_watch(fd_, path.c_str(), mask);
        if (wd >= 0)
            owners_[wd].insert(subscriber);
        return wd;
    }

    void removeWatch(int wd, const Subscriber* subscriber)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = owners_.find(wd);
        if (it == owners_.end() || it->second.erase(subscriber) == 0 || !it->second.empty())
            return;
        ::inotify_rm_watch(fd_, wd);
        owners_.erase(it);
    }

    // Lets go of every watch of a subscriber that goes away, in one step, so
    // that no read sorts an event to it afterwards.
    void unsubscribe(const Subscriber* subscriber)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = owners_.begin(); it != owners_.end();) {
            if (it->second.erase(subscriber) != 0 && it->second.empty()) {
                ::inotify_rm_watch(fd_, it->first);
                it = owners_.erase(it);
            } else {
                ++it;
            }
        }
        queues_.erase(subscriber);
    }

    // Reads what the system has and hands back the subscriber's events.
    std::vector<Event> take(const Subscriber* subscriber)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        alignas(inotify_event) char buffer[32768];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                sort(*e);
            }
        }
        std::vector<Event> mine;
        auto it = queues_.find(subscriber);
        if (it != queues_.end()) {
            mine = std::move(it->second);
            queues_.erase(it);
        }
        return mine;
    }

private:
    explicit NotifySource(int fd) : fd_(fd) {}

    static std::mutex& instanceMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static int (*&notifyInit())(int)
    {
        static int (*init)(int) = &::inotify_init1;
        return init;
    }
    static std::weak_ptr<NotifySource>& instance()
    {
        static std::weak_ptr<NotifySource> source;
        return source;
    }

    // As many events as the system itself queues: a watcher that does not
    // look for longer than that loses its changes, as it would alone.
    static constexpr size_t kQueueLimit = 16384;

    void queue(const Subscriber* subscriber, Event event)
    {
        std::vector<Event>& q = queues_[subscriber];
        if (!q.empty() && (q.back().mask & IN_Q_OVERFLOW))
            return;
        if (q.size() >= kQueueLimit)
            event = Event{-1, IN_Q_OVERFLOW, std::string()};
        q.push_back(std::move(event));
    }

    void sort(const inotify_event& e)
    {
        if (e.mask & IN_Q_OVERFLOW) {
            std::set<const Subscriber*> all;
            for (const auto& [wd, owners] : owners_)
                all.insert(owners.begin(), owners.end());
            for (const Subscriber* s : all)
                queue(s, Event{-1, IN_Q_OVERFLOW, std::string()});
            return;
        }
        auto it = owners_.find(e.wd);
        if (it == owners_.end())
            return;
        const std::string name = e.len == 0 ? std::string() : std::string(e.name);
        for (const Subscriber* s : it->second)
            queue(s, Event{e.wd, e.mask, name});
        if (e.mask & IN_IGNORED)
            owners_.erase(it);
    }

    int fd_;
    std::mutex mutex_;
    std::map<int, std::set<const Subscriber*>> owners_;
    std::map<const Subscriber*, std::vector<Event>> queues_;
};

// inotify through the shared instance: one system watch per folder of each
// watched tree (inotify does not cover subtrees itself).
class NotifyWatcher : public FileWatcherImpl, private NotifySource::Subscriber {
public:
    explicit NotifyWatcher(std::shared_ptr<NotifySource> source) : source_(std::move(source)) {}
    ~NotifyWatcher() override { source_->unsubscribe(this); }

    WatchID startWatch(const std::string& directory, FileWatchListener* listener) override
    {
        const WatchID id = ++lastId_;
        if (!isUtf8(directory) || !isDirectory(directory))
            throw FileNotFoundException(directory);
        watches_.emplace(id, Watch{directory, listener});
        if (!addTree(id, directory, std::string())) {
            stopWatch(id);
            throw FileNotFoundException(directory);
        }
        return id;
    }

    void stopWatch(WatchID id) override
    {
        if (watches_.erase(id) == 0)
            return;
        for (auto it = folders_.begin(); it != folders_.end();) {
            it->second.erase(id);
            if (it->second.empty()) {
                source_->removeWatch(it->first, this);
                it = folders_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void stopWatch(const std::string& directory) override
    {
        for (auto& [id, watch] : watches_) {
            if (watch.directory == directory) {
                stopWatch(id);
                return;
            }
        }
    }

    void checkForChanges() override
    {
        poll();
        poll();
    }

private:
    struct Watch {
        std::string directory;
        FileWatchListener* listener;
    };

    static constexpr uint32_t kMask =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_ONLYDIR;

    // The system hands out one watch per folder, shared by every watch of
    // ours that covers it; each keeps the folder's path below its own root.
    bool addTree(WatchID id, const std::string& path, const std::string& prefix)
    {
        const int wd = source_->addWatch(path, kMask | IN_DONT_FOLLOW, this);
        if (wd < 0)
            return !prefix.empty();  // a vanished subfolder is no failure
        folders_[wd][id] = prefix;
        for (const std::string& name : entriesOf(path)) {
            const std::string child = path + "/" + name;
            if (isRealDirectory(child) && !addTree(id, child, prefix.empty() ? name : prefix + "/" + name))
                return false;
        }
        return true;
    }

    void poll()
    {
        std::map<WatchID, std::vector<Record>> records;
        for (const NotifySource::Event& e : source_->take(this))
            take(e, records);
        for (auto& [id, list] : records) {
            auto it = watches_.find(id);
            if (it == watches_.end())
                continue;
            const std::string directory = it->second.directory;
            dispatch(id, directory, it->second.listener, list);
        }
    }

    static uint32_t notificationOf(uint32_t mask)
    {
        if (mask & IN_CREATE)
            return kNotifyAdded;
        if (mask & IN_MOVED_TO)
            return kNotifyRenamedNew;
        if (mask & IN_DELETE)
            return kNotifyRemoved;
        if (mask & IN_MOVED_FROM)
            return kNotifyRenamedOld;
        return kNotifyModified;
    }

    void take(const NotifySource::Event& e, std::map<WatchID, std::vector<Record>>& records)
    {
        if (e.mask & IN_Q_OVERFLOW) {
            for (auto& [id, watch] : watches_)
                records[id].push_back({kNotifyLost, std::string()});
            return;
        }
        auto folder = folders_.find(e.wd);
        if (folder == folders_.end())
            return;
        if (e.mask & IN_IGNORED) {
            folders_.erase(folder);
            return;
        }
        if (e.name.empty())
            return;
        const std::map<WatchID, std::string> owners = folder->second;
        for (const auto& [id, prefix] : owners) {
            const std::string name = prefix.empty() ? e.name : prefix + "/" + e.name;
            records[id].push_back({notificationOf(e.mask), name});
            // A folder that appears inside the tree is watched from now on.
            if ((e.mask & IN_ISDIR) && (e.mask & (IN_CREATE | IN_MOVED_TO)))
                addTree(id, watches_.at(id).directory + "/" + name, name);
        }
    }

    std::shared_ptr<NotifySource> source_;
    WatchID lastId_ = 0;
    std::map<WatchID, Watch> watches_;
    std::map<int, std::map<WatchID, std::string>> folders_;
};

// Without inotify: each poll compares the tree with the last listing.
class RescanWatcher : public FileWatcherImpl {
public:
    WatchID startWatch(const std::string& directory, FileWatchListener* listener) override
    {
        const WatchID id = ++lastId_;
        if (!isUtf8(directory) || !isDirectory(directory))
            throw FileNotFoundException(directory);
        watches_[id] = Watch{directory, listener, scan(directory)};
        return id;
    }

    void stopWatch(WatchID id) override { watches_.erase(id); }

    void stopWatch(const std::string& directory) override
    {
        for (auto it = watches_.begin(); it != watches_.end(); ++it) {
            if (it->second.directory == directory) {
                watches_.erase(it);
                return;
            }
        }
    }

    void checkForChanges() override
    {
        poll();
        poll();
    }

private:
    struct State {
        bool folder;
        uint64_t size;
        int64_t modified;
        uint32_t mode;
        uint64_t device;
        uint64_t inode;
        bool operator==(const State&) const = default;
        // Another file now stands under the name (renamed over it).
        bool replacedBy(const State& now) const { return inode != now.inode || device != now.device; }
    };
    using Listing = std::map<std::string, State>;
    struct Watch {
        std::string directory;
        FileWatchListener* listener;
        Listing listing;
    };

    static void scanInto(Listing& out, const std::string& path, const std::string& prefix)
    {
        for (const std::string& name : entriesOf(path)) {
            const std::string child = path + "/" + name;
            const std::string relative = prefix.empty() ? name : prefix + "/" + name;
            struct stat st;
            if (::lstat(child.c_str(), &st) != 0)
                continue;
            const bool folder = S_ISDIR(st.st_mode);
            out[relative] = {folder, folder ? 0 : uint64_t(st.st_size),
                             int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, uint32_t(st.st_mode),
                             uint64_t(st.st_dev), uint64_t(st.st_ino)};
            if (folder)
                scanInto(out, child, relative);
        }
    }

    static Listing scan(const std::string& directory)
    {
        Listing listing;
        scanInto(listing, directory, std::string());
        return listing;
    }

    void poll()
    {
        for (WatchID id : ids()) {
            auto it = watches_.find(id);
            if (it == watches_.end())
                continue;
            Listing now = scan(it->second.directory);
            std::vector<Record> records;
            const Listing& before = it->second.listing;
            for (const auto& [name, state] : before)
                if (now.count(name) == 0)
                    records.push_back({kNotifyRemoved, name});
            // As inotify reports it, a file renamed over another is added
            // under its new name; the one it replaced is not reported.
            for (const auto& [name, state] : now) {
                auto old = before.find(name);
                if (old == before.end())
                    records.push_back({kNotifyAdded, name});
                else if (old->second.replacedBy(state))
                    records.push_back({kNotifyRenamedNew, name});
            }
            for (const auto& [name, state] : now) {
                auto old = before.find(name);
                if (old != before.end() && !old->second.replacedBy(state) && !(old->second == state) && !state.folder)
                    records.push_back({kNotifyModified, name});
            }
            it->second.listing = std::move(now);
            const std::string directory = it->second.directory;
            dispatch(id, directory, it->second.listener, records);
        }
    }

    std::vector<WatchID> ids() const
    {
        std::vector<WatchID> out;
        for (const auto& [id, watch] : watches_)
            out.push_back(id);
        return out;
    }

    WatchID lastId_ = 0;
    std::map<WatchID, Watch> watches_;
};

}  // namespace

Action FileWatcherImpl::mapAction(uint32_t notification)
{
    switch (notification) {
    case kNotifyAdded:
    case kNotifyRenamedNew:
        return kAdded;
    case kNotifyRemoved:
    case kNotifyRenamedOld:
        return kDeleted;
    case kNotifyModified:
        return kModified;
    default:
        return Action(0);
    }
}

FileWatcher::FileWatcher(Kind kind) : kind_(kind) {}

FileWatcher::~FileWatcher() = default;

WatchID FileWatcher::startWatch(const std::string& directory, FileWatchListener* listener)
{
    // The kind is settled at the first watch, so a watcher that never
    // watches holds no inotify instance.
    if (!impl_) {
        if (kind_ != Kind::Rescan) {
            if (auto source = NotifySource::acquire())
                impl_ = std::make_unique<NotifyWatcher>(std::move(source));
        }
        if (!impl_)
            impl_ = std::make_unique<RescanWatcher>();
    }
    return impl_->startWatch(directory, listener);
}

void FileWatcher::stopWatch(WatchID id)
{
    if (impl_)
        impl_->stopWatch(id);
}

void FileWatcher::stopWatch(const std::string& directory)
{
    if (impl_)
        impl_->stopWatch(directory);
}

void FileWatcher::checkForChanges()
{
    if (impl_)
        impl_->checkForChanges();
}

bool FileWatcher::usesNotify() const
{
    return dynamic_cast<const NotifyWatcher*>(impl_.get()) != nullptr;
}

void FileWatcher::setNotifyInit(int (*init)(int flags))
{
    NotifySource::setNotifyInit(init);
}

}  // namespace FW
