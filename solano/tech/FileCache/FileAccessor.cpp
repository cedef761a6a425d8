#include "FileAccessor.h"

#include "BinaryField.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <vector>

namespace FILECACHE {

namespace {

constexpr uint32_t kOpenFlags[4] = {
    FSW_MODE_READ | FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW,
    FSW_MODE_READ | FSW_MODE_WRITE | FSW_MODE_OPEN,
    FSW_MODE_READ | FSW_MODE_WRITE | FSW_MODE_EXISTING,
    FSW_MODE_READ | FSW_MODE_EXISTING,
};

constexpr uint32_t kPlatformThird = 0x40;

}  // namespace

FileAccessor::~FileAccessor()
{
    if (isOpen())
        fsw_close(&handle_);
}

Result FileAccessor::open(const char* path, int mode)
{
    if (isOpen())
        return kCorrupt;
    if (path == nullptr || mode < 0 || mode > 3)
        return kBadHandle;
    const Result r = fsw_open(&handle_, path, kOpenFlags[mode]);
    if (r != FSW_OK)
        handle_ = FSW_INVALID_HANDLE;
    return r;
}

Result FileAccessor::close(bool sync)
{
    if (!isOpen())
        return kCorrupt;
    const Result r = sync ? fsw_close(&handle_) : fsw_closeUnsynced(&handle_);
    if (r == FSW_OK || (r & 0xFFFF) == 0xFFFF) {
        handle_ = FSW_INVALID_HANDLE;
        return kOk;
    }
    return r;
}

Result FileAccessor::read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!isOpen())
        return kCorrupt;
    uint32_t got = 0;
    const Result r = fsw_read(buffer, &got, count, &handle_);
    if (countRead != nullptr)
        *countRead = got;
    return r;
}

Result FileAccessor::write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (!isOpen())
        return kCorrupt;
    uint32_t put = 0;
    const Result r = fsw_write(buffer, &put, count, &handle_);
    if (countWritten != nullptr)
        *countWritten = put;
    return r;
}

Result FileAccessor::seek(uint32_t origin, int32_t offset)
{
    if (!isOpen())
        return kCorrupt;
    if (origin > 2)
        return kBadHandle;
    return fsw_seek(offset, origin, &handle_);
}

uint32_t FileAccessor::tell() const
{
    uint32_t position = 0;
    if (!isOpen() || fsw_tell(&position, &handle_) != FSW_OK)
        return 0;
    return position;
}

Result FileAccessor::skip(uint64_t count)
{
    while (count > 0) {
        const int32_t step = count > 0x40000000u ? 0x40000000 : int32_t(count);
        const Result r = seek(FSW_SEEK_CURRENT, step);
        if (r != FSW_OK)
            return r;
        count -= uint64_t(step);
    }
    return kOk;
}

Result FileAccessor::seekTo(uint64_t position)
{
    const Result r = seek(FSW_SEEK_BEGIN, 0);
    return r != FSW_OK ? r : skip(position);
}

uint64_t FileAccessor::size() const
{
    struct stat st;
    if (!isOpen() || ::fstat(handle_, &st) != 0)
        return 0;
    return uint64_t(st.st_size);
}

bool fileExists(const char* path)
{
    uint32_t flags = 0;
    return path != nullptr && fsw_getAttributes(&flags, path) == FSW_OK;
}

uint32_t getFileSize(const char* path)
{
    if (path == nullptr)
        return kBadHandle;
    uint32_t size = 0;
    return fsw_getSize(&size, path) == FSW_OK ? size : 0;
}

Result getFileTime(const char* path, int which, FSW_DATETIME* record, bool local)
{
    if (path == nullptr || record == nullptr || which < 0 || which > 2)
        return kBadHandle;
    FSW_DATETIME t{};
    const Result r = fsw_getFileTime(which == 0 ? &t : nullptr, which == 1 ? &t : nullptr,
                                     which == 2 ? &t : nullptr, path);
    if (r != FSW_OK)
        return r;
    if (local) {
        FSW_DATETIME localTime{};
        fsw_convertToLocalTime(&localTime, &t);
        t = localTime;
    }
    clampDateTime(record, &t);
    return r;
}

Result getAttributes(const char* path, bool* readOnly, bool* hidden, bool* third, bool* directory)
{
    for (bool* flag : {readOnly, hidden, third, directory})
        if (flag != nullptr)
            *flag = false;
    if (path == nullptr)
        return kBadHandle;
    uint32_t flags = 0;
    const Result r = fsw_getAttributes(&flags, path);
    if (r != FSW_OK)
        return r;
    if (readOnly != nullptr)
        *readOnly = (flags & FSW_ATTR_READONLY) != 0;
    if (hidden != nullptr)
        *hidden = (flags & FSW_ATTR_HIDDEN) != 0;
    if (third != nullptr)
        *third = (flags & kPlatformThird) != 0;
    if (directory != nullptr)
        *directory = (flags & FSW_ATTR_DIRECTORY) != 0;
    return r;
}

Result setAttributes(const char* path, bool readOnly, bool hidden, bool third)
{
    if (path == nullptr)
        return kBadHandle;
    uint32_t flags = (readOnly ? FSW_ATTR_READONLY : 0) | (hidden ? FSW_ATTR_HIDDEN : 0) | (third ? kPlatformThird : 0);
    return fsw_setAttributes(flags == 0 ? FSW_ATTR_NORMAL : flags, path);
}

Result renamePath(const char* oldPath, const char* newPath)
{
    return fsw_rename(oldPath, newPath);
}

Result copyFile(const char* source, const char* target)
{
    return fsw_copy(source, target);
}

Result removePath(const char* path, bool recursive)
{
    bool directory = false;
    if (path != nullptr && getAttributes(path, nullptr, nullptr, nullptr, &directory) == FSW_OK && directory)
        return fsw_removeDir(path, recursive ? 1 : 0);
    return fsw_remove(path);
}

Result makeDirectory(const char* path)
{
    const Result r = fsw_makeDir(path);
    return r == 2 ? kOk : r;
}

std::string joinPath(const char* directory, const char* name)
{
    if (name == nullptr)
        return std::string();
    if (directory == nullptr || directory[0] == '\0')
        return std::string(name);
    return std::string(directory) + "/" + name;
}

bool isValidFileName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        if (*p < 0x20 || std::strchr("\"*:<>?|", *p) != nullptr)
            return false;
    }
    return true;
}

Result unsupportedFileOperation()
{
    return kUnsupported;
}

bool isSafeRelativePath(const char* path)
{
    if (!isValidFileName(path) || path[0] == '/' || std::strchr(path, '\\') != nullptr)
        return false;
    const char* part = path;
    for (;;) {
        const char* slash = std::strchr(part, '/');
        const size_t length = slash == nullptr ? std::strlen(part) : size_t(slash - part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (slash == nullptr)
            return true;
        part = slash + 1;
    }
}

bool staysInside(const char* directory, const char* relative)
{
    if (!isSafeRelativePath(relative))
        return false;
    std::string path = directory == nullptr ? std::string() : std::string(directory);
    const char* part = relative;
    for (;;) {
        const char* slash = std::strchr(part, '/');
        const std::string name = slash == nullptr ? std::string(part) : std::string(part, slash);
        if (!name.empty() && name != ".") {
            path = path.empty() ? name : path + "/" + name;
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                return false;
        }
        if (slash == nullptr)
            return true;
        part = slash + 1;
    }
}

bool isBareFileName(const char* name)
{
    return isValidFileName(name) && std::strpbrk(name, "/\\") == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

namespace {

std::string withoutTrailingSlashes(const char* path)
{
    std::string p = path == nullptr ? std::string() : std::string(path);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

}  // namespace

bool isFolderInside(const char* root, const char* folder)
{
    const std::string r = withoutTrailingSlashes(root);
    const std::string f = withoutTrailingSlashes(folder);
    if (r.empty() || f.empty())
        return false;
    if (f == r)
        return true;
    const std::string prefix = r == "/" ? r : r + "/";
    if (f.compare(0, prefix.size(), prefix) != 0)
        return false;
    return staysInside(r.c_str(), f.c_str() + prefix.size());
}

Result removeEntryInside(const char* root, const char* folder, const char* name, bool recursive)
{
    if (!isBareFileName(name) || !isFolderInside(root, folder))
        return kBadArgument;
    const std::string target = joinPath(withoutTrailingSlashes(folder).c_str(), name);
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0)
        return kNotFound;
    if (S_ISDIR(st.st_mode)) {
        if (!recursive)
            return kIoError;
        return fsw_removeDir(target.c_str(), 1);
    }
    // A plain file or a link, which goes as itself.
    return fsw_remove(target.c_str());
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

Result ReplacingFile::open(const char* target)
{
    discard();
    if (target == nullptr)
        return kBadHandle;
    bool readOnly = false;
    bool directory = false;
    if (getAttributes(target, &readOnly, nullptr, nullptr, &directory) == FSW_OK && (readOnly || directory))
        return kIoError;
    static std::atomic<uint32_t> counter{0};
    Result r = kIoError;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = std::string(target) + ".part-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(counter.fetch_add(1));
        if (fileExists(candidate.c_str()))
            continue;
        r = file_.open(candidate.c_str(), FileAccessor::kCreateReadWrite);
        if (r == FSW_OK) {
            temp_ = candidate;
            target_ = target;
            // Held until the file is gone or has its target's name: a later
            // process may remove it only once this one has ended.
            lock_ = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) != 0)
                unlock();
            // The replacement keeps the permissions of the file it replaces.
            struct stat st;
            if (::stat(target, &st) == 0)
                ::chmod(candidate.c_str(), st.st_mode & 07777);
        }
        break;
    }
    return r;
}

Result ReplacingFile::commit(bool sync)
{
    if (temp_.empty())
        return kCorrupt;
    Result r = file_.isOpen() ? file_.close(sync) : kOk;
    if (r == kOk)
        r = renamePath(temp_.c_str(), target_.c_str());
    if (r == kOk) {
        temp_.clear();
        unlock();
        return kOk;
    }
    discard();
    return r;
}

void ReplacingFile::discard()
{
    if (file_.isOpen())
        file_.close();
    if (!temp_.empty())
        fsw_remove(temp_.c_str());
    temp_.clear();
    target_.clear();
    unlock();
}

void ReplacingFile::unlock()
{
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
}

namespace {

// The process number of "<target>.part-<process>-<n>", 0 when the name is not
// of that form; *target receives the target's name.
pid_t partOwner(const std::string& name, std::string* target)
{
    const std::string::size_type at = name.rfind(".part-");
    if (at == std::string::npos || at == 0)
        return 0;
    const std::string rest = name.substr(at + 6);
    const std::string::size_type dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
        rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos)
        return 0;
    const long process = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    if (process <= 0 || dash > 9)
        return 0;
    *target = name.substr(0, at);
    return pid_t(process);
}

bool processEnded(pid_t process)
{
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

}  // namespace

uint32_t removeAbandonedParts(const char* folder, bool (*accepts)(const std::string& target))
{
    if (accepts == nullptr)
        return 0;
    return removeAbandonedFiles(folder, [accepts](const std::string& name) -> pid_t {
        std::string target;
        const pid_t owner = partOwner(name, &target);
        return owner != 0 && accepts(target) ? owner : 0;
    });
}

uint32_t removeAbandonedFiles(const char* folder, const std::function<pid_t(const std::string& name)>& ownerOf)
{
    if (folder == nullptr || !ownerOf)
        return 0;
    const int at = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
        return 0;
    std::vector<std::string> names;
    if (const int listing = ::dup(at); listing >= 0) {
        if (DIR* dir = ::fdopendir(listing)) {
            while (dirent* e = ::readdir(dir))
                names.emplace_back(e->d_name);
            ::closedir(dir);
        } else {
            ::close(listing);
        }
    }
    uint32_t removed = 0;
    for (const std::string& name : names) {
        const pid_t owner = ownerOf(name);
        if (owner <= 0 || owner == ::getpid() || !processEnded(owner))
            continue;
        const int file = ::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat opened;
        struct stat named;
        // Still the same plain file of ours under that name, and no process
        // holds its lock.
        if (::fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            ::flock(file, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino && ::unlinkat(at, name.c_str(), 0) == 0)
            ++removed;
        ::close(file);
    }
    ::close(at);
    return removed;
}

}  // namespace FILECACHE
