// File layer: errors, paths, files, attributes and times on POSIX.
#include "fsw.h"
#include "fsw_internal.h"
#include "utilities/FileWrites.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Open files of this process: who holds which file, to keep the console's
// sharing rule (read sharing only).
struct OpenFile {
    dev_t dev;
    ino_t ino;
    bool write;
};

struct ShareRegistry {
    std::mutex mutex;
    std::map<int, OpenFile> byHandle;
    std::map<std::pair<dev_t, ino_t>, std::pair<int, int>> holders;  // readers, writers
};

ShareRegistry& shares()
{
    static ShareRegistry* r = new ShareRegistry;  // outlives static destruction
    return *r;
}

bool conflicts(ShareRegistry& r, dev_t dev, ino_t ino, bool write)
{
    auto it = r.holders.find({dev, ino});
    if (it == r.holders.end())
        return false;
    const auto [readers, writers] = it->second;
    return writers > 0 || (write && readers > 0);
}

bool handleValid(const int32_t* handle)
{
    return handle != nullptr && *handle != FSW_INVALID_HANDLE && *handle >= 0;
}

bool isRegisteredHandle(int fd)
{
    ShareRegistry& r = shares();
    std::lock_guard<std::mutex> guard(r.mutex);
    return r.byHandle.count(fd) != 0;
}

void setDefaultTime(FSW_DATETIME* t)
{
    if (t != nullptr)
        *t = FSW_DATETIME{2000, 1, 1, 0, 0, 0};
}

bool validDateTime(const FSW_DATETIME& t)
{
    return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour < 24 && t.minute < 60 && t.second < 60;
}

void fromTm(const struct tm& tm, FSW_DATETIME* t)
{
    t->year = static_cast<uint16_t>(tm.tm_year + 1900);
    t->month = static_cast<uint8_t>(tm.tm_mon + 1);
    t->day = static_cast<uint8_t>(tm.tm_mday);
    t->hour = static_cast<uint8_t>(tm.tm_hour);
    t->minute = static_cast<uint8_t>(tm.tm_min);
    t->second = static_cast<uint8_t>(tm.tm_sec);
}

struct tm toTm(const FSW_DATETIME& t)
{
    struct tm tm = {};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    return tm;
}

bool sameFields(const struct tm& a, const FSW_DATETIME& t)
{
    return a.tm_year == t.year - 1900 && a.tm_mon == t.month - 1 && a.tm_mday == t.day && a.tm_hour == t.hour &&
           a.tm_min == t.minute && a.tm_sec == t.second;
}

bool utcTime(time_t seconds, FSW_DATETIME* out)
{
    struct tm tm;
    if (gmtime_r(&seconds, &tm) == nullptr || tm.tm_year + 1900 < 1601 || tm.tm_year + 1900 > 30827)
        return false;
    fromTm(tm, out);
    return true;
}

}  // namespace

namespace fsw_detail {

bool isValidUtf8(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned c = *p;
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (*p & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
    }
    return true;
}

bool toNativePath(const char* path, std::string& native)
{
    if (path == nullptr || !isValidUtf8(path))
        return false;
    native = path;
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return true;
}

bool isOpen(const std::string& nativePath)
{
    struct stat st;
    if (::stat(nativePath.c_str(), &st) != 0)
        return false;
    ShareRegistry& r = shares();
    std::lock_guard<std::mutex> guard(r.mutex);
    return r.holders.count({st.st_dev, st.st_ino}) != 0;
}

}  // namespace fsw_detail

uint32_t fsw_mapError(int error)
{
    switch (error) {
    case 0:
        return FSW_OK;
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return FSW_E_NOTFOUND;
    case EEXIST:
        return FSW_E_EXISTS;
    case EBADF:
        return FSW_E_HANDLE;
    case EINVAL:
    case ELOOP:
    case EILSEQ:
        return FSW_E_NAME;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return FSW_E_ACCESS;
    case EBUSY:
    case ETXTBSY:
        return FSW_E_BUSY;
    case ENAMETOOLONG:
        return FSW_E_NAMETOOLONG;
    case EMFILE:
    case ENFILE:
        return FSW_E_TOOMANYFILES;
    case ENOSPC:
    case EDQUOT:
        return FSW_E_DISKFULL;
    case EFAULT:
        return FSW_E_MEMORYBLOCK;
    case ENOMEM:
        return FSW_E_NOMEMORY;
    default:
        return FSW_E_OTHER;
    }
}

uint32_t fsw_convertPath(wchar_t** widePath, const char* path)
{
    if (widePath == nullptr || path == nullptr)
        return FSW_E_ARGUMENT;
    *widePath = nullptr;
    if (!fsw_detail::isValidUtf8(path))
        return FSW_E_NAME;
    const size_t len = std::strlen(path);
    auto* out = static_cast<wchar_t*>(std::malloc((len + 1) * sizeof(wchar_t)));
    if (out == nullptr)
        return FSW_E_NOMEMORY;
    const auto* p = reinterpret_cast<const unsigned char*>(path);
    size_t n = 0;
    while (*p != 0) {
        uint32_t cp = *p;
        int extra = cp < 0x80 ? 0 : cp < 0xE0 ? 1 : cp < 0xF0 ? 2 : 3;
        cp &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        ++p;
        for (int i = 0; i < extra; ++i, ++p)
            cp = (cp << 6) | (*p & 0x3F);
        out[n++] = static_cast<wchar_t>(cp);
    }
    out[n] = L'\0';
    *widePath = out;
    return FSW_OK;
}

void fsw_freePath(wchar_t* widePath)
{
    std::free(widePath);
}

uint32_t fsw_open(int32_t* handle, const char* path, uint32_t mode)
{
    if (handle == nullptr || path == nullptr)
        return FSW_E_ARGUMENT;
    *handle = FSW_INVALID_HANDLE;
    const uint32_t access = mode & (FSW_MODE_READ | FSW_MODE_WRITE);
    const uint32_t creation = mode & (FSW_MODE_EXISTING | FSW_MODE_OPEN | FSW_MODE_ALWAYSNEW);
    if (mode == 0 || (access == 0 && creation == 0))
        return FSW_E_ARGUMENT;
    std::string native;
    if (!fsw_detail::toNativePath(path, native))
        return FSW_E_NAME;

    const bool write = (access & FSW_MODE_WRITE) != 0;
    int flags = write ? ((access & FSW_MODE_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    bool truncate = false;
    if (access != FSW_MODE_READ) {
        if (creation & FSW_MODE_ALWAYSNEW) {
            flags |= O_CREAT;
            truncate = true;
        } else if (creation & FSW_MODE_OPEN) {
            flags |= O_CREAT;
        }
    }
    // Opened without blocking and looked at through the open handle: a path
    // that names a pipe or a device (put there after any earlier check)
    // answers at once instead of holding the task, and every other task with
    // it while the registry is held. Only a regular file is a file here.
    flags |= O_CLOEXEC | O_NONBLOCK;

    // Opened without truncation first: a file another task holds must not be
    // emptied before the sharing rule refuses the open.
    const int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0)
        return fsw_mapError(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return fsw_mapError(e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return FSW_E_ACCESS;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int e = errno;
        ::close(fd);
        return fsw_mapError(e);
    }

    ShareRegistry& r = shares();
    std::lock_guard<std::mutex> guard(r.mutex);
    if (conflicts(r, st.st_dev, st.st_ino, write)) {
        ::close(fd);
        return FSW_E_BUSY;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        return fsw_mapError(e);
    }
    r.byHandle[fd] = OpenFile{st.st_dev, st.st_ino, write};
    auto& h = r.holders[{st.st_dev, st.st_ino}];
    if (write)
        ++h.second;
    else
        ++h.first;
    *handle = fd;
    return FSW_OK;
}

namespace {

uint32_t closeHandle(int32_t* handle, bool sync)
{
    if (!handleValid(handle))
        return FSW_E_ARGUMENT;
    const int fd = *handle;
    bool wrote = false;
    {
        ShareRegistry& r = shares();
        std::lock_guard<std::mutex> guard(r.mutex);
        auto it = r.byHandle.find(fd);
        if (it == r.byHandle.end())
            return FSW_E_HANDLE;
        wrote = it->second.write;
        auto h = r.holders.find({it->second.dev, it->second.ino});
        if (h != r.holders.end()) {
            if (wrote)
                --h->second.second;
            else
                --h->second.first;
            if (h->second.first <= 0 && h->second.second <= 0)
                r.holders.erase(h);
        }
        r.byHandle.erase(it);
    }
    // Written data reaches the disk before the file counts as closed.
    uint32_t result = FSW_OK;
    if (sync && wrote && ::fsync(fd) != 0 && errno != EINVAL)
        result = fsw_mapError(errno);
    if (::close(fd) != 0 && result == FSW_OK)
        result = fsw_mapError(errno);
    *handle = FSW_INVALID_HANDLE;
    return result;
}

} // namespace

uint32_t fsw_close(int32_t* handle)
{
    return closeHandle(handle, true);
}

uint32_t fsw_closeUnsynced(int32_t* handle)
{
    return closeHandle(handle, false);
}

uint32_t fsw_read(void* buffer, uint32_t* count, uint32_t n, int32_t* handle)
{
    if (count != nullptr)
        *count = 0;
    if (buffer == nullptr || count == nullptr || !handleValid(handle) || !isRegisteredHandle(*handle))
        return FSW_E_ARGUMENT;
    if (n == 0)
        return FSW_OK;
    uint32_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(*handle, static_cast<char*>(buffer) + done, n - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *count = done;
            return fsw_mapError(errno);
        }
        if (got == 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    *count = done;
    return done == 0 ? 1 : FSW_OK;
}

uint32_t fsw_write(const void* buffer, uint32_t* count, uint32_t n, int32_t* handle)
{
    if (count != nullptr)
        *count = 0;
    if (buffer == nullptr || count == nullptr || !handleValid(handle) || !isRegisteredHandle(*handle))
        return FSW_E_ARGUMENT;
    uint32_t done = 0;
    while (done < n) {
        const ssize_t put = filewrites::write(*handle, static_cast<const char*>(buffer) + done, n - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            *count = done;
            return fsw_mapError(errno);
        }
        done += static_cast<uint32_t>(put);
    }
    *count = done;
    return FSW_OK;
}

uint32_t fsw_seek(int32_t offset, uint32_t origin, int32_t* handle)
{
    if (!handleValid(handle) || !isRegisteredHandle(*handle))
        return FSW_E_ARGUMENT;
    int whence;
    switch (origin) {
    case FSW_SEEK_BEGIN:
        whence = SEEK_SET;
        break;
    case FSW_SEEK_CURRENT:
        whence = SEEK_CUR;
        break;
    case FSW_SEEK_END:
        whence = SEEK_END;
        break;
    default:
        return FSW_E_ARGUMENT;
    }
    if (::lseek(*handle, offset, whence) < 0)
        return fsw_mapError(errno);
    return FSW_OK;
}

uint32_t fsw_tell(uint32_t* position, int32_t* handle)
{
    if (position == nullptr || !handleValid(handle) || !isRegisteredHandle(*handle))
        return FSW_E_ARGUMENT;
    const off_t pos = ::lseek(*handle, 0, SEEK_CUR);
    if (pos < 0)
        return fsw_mapError(errno);
    if (uint64_t(pos) >= 0x100000000ull)
        return FSW_E_TOOLARGE;
    *position = static_cast<uint32_t>(pos);
    return FSW_OK;
}

uint32_t fsw_getSize(uint32_t* size, const char* path)
{
    if (size == nullptr || path == nullptr)
        return FSW_E_ARGUMENT;
    int32_t handle = FSW_INVALID_HANDLE;
    uint32_t r = fsw_open(&handle, path, FSW_MODE_READ | FSW_MODE_EXISTING);
    if (r != FSW_OK)
        return r;
    struct stat st;
    if (::fstat(handle, &st) != 0)
        r = fsw_mapError(errno);
    else if (uint64_t(st.st_size) >= 0x100000000ull)
        r = FSW_E_TOOLARGE;
    else
        *size = static_cast<uint32_t>(st.st_size);
    fsw_close(&handle);
    return r;
}

uint32_t fsw_getFileTime(FSW_DATETIME* creation, FSW_DATETIME* lastAccess, FSW_DATETIME* lastWrite, const char* path)
{
    if ((creation == nullptr && lastAccess == nullptr && lastWrite == nullptr) || path == nullptr)
        return FSW_E_ARGUMENT;
    std::string native;
    if (!fsw_detail::toNativePath(path, native))
        return FSW_E_NAME;
    struct statx sx;
    if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return fsw_mapError(errno);
    const time_t born = (sx.stx_mask & STATX_BTIME) ? time_t(sx.stx_btime.tv_sec) : time_t(sx.stx_ctime.tv_sec);
    uint32_t r = FSW_OK;
    if (creation != nullptr && !utcTime(born, creation))
        r = FSW_E_OTHER;
    if (lastAccess != nullptr && !utcTime(time_t(sx.stx_atime.tv_sec), lastAccess))
        r = FSW_E_OTHER;
    if (lastWrite != nullptr && !utcTime(time_t(sx.stx_mtime.tv_sec), lastWrite))
        r = FSW_E_OTHER;
    return r;
}

uint32_t fsw_utcToLocal(FSW_DATETIME* local, const FSW_DATETIME* utc)
{
    if (local == nullptr)
        return 0x80000000;
    if (utc == nullptr || !validDateTime(*utc)) {
        setDefaultTime(local);
        return 0x80000000;
    }
    struct tm in = toTm(*utc);
    const time_t seconds = timegm(&in);
    struct tm check;
    struct tm out;
    // A date that does not exist (30 February) comes back changed.
    if (gmtime_r(&seconds, &check) == nullptr || !sameFields(check, *utc) || localtime_r(&seconds, &out) == nullptr) {
        setDefaultTime(local);
        return 0x80000000;
    }
    fromTm(out, local);
    return 0;
}

uint32_t fsw_localToUtc(FSW_DATETIME* utc, const FSW_DATETIME* local)
{
    if (utc == nullptr)
        return 0x80000000;
    if (local == nullptr || !validDateTime(*local)) {
        setDefaultTime(utc);
        return 0x80000000;
    }
    struct tm in = toTm(*local);
    in.tm_isdst = -1;
    const time_t seconds = mktime(&in);
    struct tm out;
    if (in.tm_year != local->year - 1900 || in.tm_mon != local->month - 1 || in.tm_mday != local->day ||
        gmtime_r(&seconds, &out) == nullptr) {
        setDefaultTime(utc);
        return 0x80000000;
    }
    fromTm(out, utc);
    return 0;
}

uint32_t fsw_getAttributes(uint32_t* flags, const char* path)
{
    if (flags == nullptr || path == nullptr)
        return FSW_E_ARGUMENT;
    std::string native;
    if (!fsw_detail::toNativePath(path, native))
        return FSW_E_NAME;
    struct stat st;
    if (::stat(native.c_str(), &st) != 0)
        return fsw_mapError(errno);
    uint32_t f = 0;
    if (S_ISDIR(st.st_mode))
        f |= FSW_ATTR_DIRECTORY;
    if ((st.st_mode & S_IWUSR) == 0)
        f |= FSW_ATTR_READONLY;
    *flags = f == 0 ? FSW_ATTR_NORMAL : f;
    return FSW_OK;
}

uint32_t fsw_setAttributes(uint32_t flags, const char* path)
{
    if (path == nullptr)
        return FSW_E_ARGUMENT;
    std::string native;
    if (!fsw_detail::toNativePath(path, native))
        return FSW_E_NAME;
    struct stat st;
    if (::stat(native.c_str(), &st) != 0)
        return fsw_mapError(errno);
    mode_t mode = st.st_mode & 07777;
    if (flags != FSW_ATTR_NORMAL && (flags & FSW_ATTR_READONLY))
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (::chmod(native.c_str(), mode) != 0)
        return fsw_mapError(errno);
    return FSW_OK;
}

uint32_t fsw_touch(const char* path)
{
    int32_t handle = FSW_INVALID_HANDLE;
    const uint32_t r = fsw_open(&handle, path, FSW_MODE_READ | FSW_MODE_WRITE | FSW_MODE_OPEN);
    if (r != FSW_OK)
        return r;
    return fsw_close(&handle);
}

uint32_t fsw_remove(const char* path)
{
    if (path == nullptr)
        return FSW_E_ARGUMENT;
    std::string native;
    if (!fsw_detail::toNativePath(path, native))
        return FSW_E_NAME;
    if (fsw_detail::isOpen(native))
        return FSW_E_BUSY;
    if (::unlink(native.c_str()) != 0)
        return fsw_mapError(errno);
    return FSW_OK;
}

uint32_t fsw_rename(const char* oldPath, const char* newPath)
{
    if (oldPath == nullptr || newPath == nullptr)
        return FSW_E_ARGUMENT;
    std::string from, to;
    if (!fsw_detail::toNativePath(oldPath, from) || !fsw_detail::toNativePath(newPath, to))
        return FSW_E_NAME;
    if (fsw_detail::isOpen(from) || fsw_detail::isOpen(to))
        return FSW_E_BUSY;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int e = errno;
        const uint32_t r = fsw_mapError(e);
        struct stat st;
        // Refused over an existing plain file: that file is busy.
        if (r == FSW_E_ACCESS && ::stat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return FSW_E_BUSY;
        return r;
    }
    return FSW_OK;
}

uint32_t fsw_copy(const char* source, const char* target)
{
    if (source == nullptr || target == nullptr)
        return FSW_E_ARGUMENT;
    std::string from, to;
    if (!fsw_detail::toNativePath(source, from) || !fsw_detail::toNativePath(target, to))
        return FSW_E_NAME;
    struct stat targetStat;
    if (::stat(to.c_str(), &targetStat) == 0) {
        if (S_ISDIR(targetStat.st_mode))
            return FSW_E_ACCESS;
        if (fsw_detail::isOpen(to))
            return FSW_E_BUSY;
    }
    int32_t in = FSW_INVALID_HANDLE;
    uint32_t r = fsw_open(&in, source, FSW_MODE_READ | FSW_MODE_EXISTING);
    if (r != FSW_OK)
        return r;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        r = fsw_mapError(errno);
        fsw_close(&in);
        return r;
    }
    std::string temp = to + ".fswcopy-XXXXXX";
    const int out = ::mkstemp(temp.data());
    if (out < 0) {
        r = fsw_mapError(errno);
        fsw_close(&in);
        return r;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            r = fsw_mapError(errno);
            break;
        }
        if (got == 0)
            break;
        ssize_t off = 0;
        while (off < got) {
            const ssize_t put = ::write(out, buffer + off, size_t(got - off));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                r = fsw_mapError(errno);
                break;
            }
            off += put;
        }
        if (r != FSW_OK)
            break;
    }
    if (r == FSW_OK) {
        // The copy keeps the source's permissions and last write time.
        ::fchmod(out, st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        if (::fsync(out) != 0)
            r = fsw_mapError(errno);
    }
    if (::close(out) != 0 && r == FSW_OK)
        r = fsw_mapError(errno);
    fsw_close(&in);
    if (r == FSW_OK && ::rename(temp.c_str(), to.c_str()) != 0)
        r = fsw_mapError(errno);
    if (r != FSW_OK)
        ::unlink(temp.c_str());
    return r;
}

uint32_t fsw_format(const char*)
{
    return FSW_E_OTHER;
}
