// File layer: directories, listings and searches on POSIX.
#include "fsw.h"
#include "fsw_internal.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kDirMarker = 0x46535744;  // identifies a live listing record
constexpr size_t kMaxMakeDirPath = 260;

bool makeOne(const std::string& path, bool* existed)
{
    if (::mkdir(path.c_str(), 0777) == 0) {
        *existed = false;
        return true;
    }
    struct stat st;
    if (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *existed = true;
        return true;
    }
    return false;
}

// Open searches of fsw_findFirst, by the search handle word.
struct Search {
    DIR* dir = nullptr;
    std::string pattern;
};

struct SearchTable {
    std::mutex mutex;
    std::map<uint32_t, Search> open;
    uint32_t next = 1;
};

SearchTable& searches()
{
    static SearchTable* t = new SearchTable;
    return *t;
}

// Next name of the listing that matches the pattern; errno 0 at the end.
bool nextMatch(Search& s, std::string& name)
{
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(s.dir);
        if (e == nullptr)
            return false;
        if (::fnmatch(s.pattern.c_str(), e->d_name, 0) == 0) {
            name = e->d_name;
            return true;
        }
    }
}

uint32_t copyName(const std::string& name, char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return FSW_E_ARGUMENT;
    const size_t n = name.size() < size - 1 ? name.size() : size - 1;
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return FSW_OK;
}

}  // namespace

struct FSW_DIR {
    uint32_t marker;
    DIR* dir;
    std::string current;  // empty once the listing has ended
    bool ended;
};

namespace {

void advance(FSW_DIR* d)
{
    errno = 0;
    const dirent* e = ::readdir(d->dir);
    if (e == nullptr) {
        d->current.clear();
        d->ended = true;
    } else {
        d->current = e->d_name;
    }
}

bool recordValid(const FSW_DIR* d)
{
    return d != nullptr && d->marker == kDirMarker && d->dir != nullptr;
}

}  // namespace

uint32_t fsw_makeDir(const char* path)
{
    std::string native;
    if (path == nullptr || !fsw_detail::toNativePath(path, native) || native.size() > kMaxMakeDirPath)
        return FSW_E_NAME;
    bool existed = false;
    for (size_t i = 0; i < native.size(); ++i) {
        if (native[i] != '/')
            continue;
        // The root of an absolute path, like a drive, is never created.
        if (i == 0)
            continue;
        const std::string part = native.substr(0, i);
        if (part.back() == ':' || part.back() == '/')
            continue;
        if (!makeOne(part, &existed))
            return FSW_E_NAME;
    }
    if (!native.empty() && native.back() == ':')
        return FSW_OK;
    std::string whole = native;
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    if (whole.empty() || !makeOne(whole, &existed))
        return FSW_E_NAME;
    return existed ? 2 : FSW_OK;
}

uint32_t fsw_removeDir(const char* path, int recursive)
{
    std::string native;
    if (path == nullptr)
        return FSW_E_ARGUMENT;
    if (!fsw_detail::toNativePath(path, native))
        return FSW_E_NAME;
    if (!recursive)
        return ::rmdir(native.c_str()) == 0 ? FSW_OK : fsw_mapError(errno);

    // A trailing separator or "." makes the system resolve a link named as
    // the folder, so they go before the link test.
    for (;;) {
        if (native.size() > 1 && native.back() == '/')
            native.pop_back();
        else if (native.size() > 2 && native.compare(native.size() - 2, 2, "/.") == 0)
            native.resize(native.size() - 2);
        else
            break;
    }
    struct stat self;
    // A link named as the folder is not followed into its target.
    if (::lstat(native.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
        return FSW_E_NOTFOUND;
    FSW_DIR* listing = nullptr;
    if (fsw_openDir(&listing, native.c_str()) != FSW_OK)
        return FSW_E_NOTFOUND;
    uint32_t result = FSW_OK;
    for (;;) {
        uint32_t size = 0;
        if (fsw_getDirEntrySize(listing, &size) != FSW_OK)
            break;
        std::unique_ptr<char[]> name(new (std::nothrow) char[size]);
        if (!name || fsw_readDir(listing, name.get(), int32_t(size)) != FSW_OK)
            break;
        if (std::strcmp(name.get(), ".") == 0 || std::strcmp(name.get(), "..") == 0)
            continue;
        const std::string child = native + "/" + name.get();
        struct stat st;
        uint32_t r;
        if (::lstat(child.c_str(), &st) != 0)
            r = FSW_E_NAME;
        else if (S_ISDIR(st.st_mode))
            r = fsw_removeDir(child.c_str(), 1);
        else
            r = fsw_remove(child.c_str());
        if (r != FSW_OK) {
            result = FSW_E_NAME;
            break;
        }
    }
    fsw_closeDir(listing);
    if (result != FSW_OK)
        return result;
    return ::rmdir(native.c_str()) == 0 ? FSW_OK : FSW_E_NAME;
}

uint32_t fsw_openDir(FSW_DIR** record, const char* path)
{
    if (record == nullptr || path == nullptr)
        return FSW_E_ARGUMENT;
    *record = nullptr;
    std::string native;
    if (!fsw_detail::toNativePath(path, native))
        return FSW_E_NAME;
    DIR* dir = ::opendir(native.c_str());
    if (dir == nullptr)
        return fsw_mapError(errno);
    auto* d = new (std::nothrow) FSW_DIR{kDirMarker, dir, std::string(), false};
    if (d == nullptr) {
        ::closedir(dir);
        return FSW_E_NOMEMORY;
    }
    advance(d);
    *record = d;
    return FSW_OK;
}

uint32_t fsw_getDirEntrySize(FSW_DIR* record, uint32_t* size)
{
    if (!recordValid(record))
        return FSW_E_HANDLE;
    if (size == nullptr)
        return FSW_E_ARGUMENT;
    if (record->ended) {
        *size = 0;
        return FSW_E_NOTFOUND;
    }
    *size = static_cast<uint32_t>(record->current.size() + 1);
    return FSW_OK;
}

uint32_t fsw_readDir(FSW_DIR* record, char* buffer, int32_t size)
{
    if (!recordValid(record))
        return FSW_E_HANDLE;
    if (buffer == nullptr || size <= 0)
        return FSW_E_ARGUMENT;
    if (record->ended)
        return FSW_E_NOTFOUND;
    // A name that is not UTF-8 cannot be handed on; the listing still moves on.
    const bool valid = fsw_detail::isValidUtf8(record->current.c_str());
    if (valid)
        copyName(record->current, buffer, uint32_t(size));
    else
        buffer[0] = '\0';
    advance(record);
    return valid ? FSW_OK : FSW_E_OTHER;
}

uint32_t fsw_closeDir(FSW_DIR* record)
{
    if (!recordValid(record))
        return FSW_E_HANDLE;
    ::closedir(record->dir);
    record->marker = 0;
    record->dir = nullptr;
    delete record;
    return FSW_OK;
}

uint32_t fsw_findFirst(uint32_t* search, char* name, uint32_t size, const char* pattern)
{
    if (search == nullptr || name == nullptr || size == 0 || pattern == nullptr)
        return FSW_E_ARGUMENT;
    *search = 0;
    std::string native;
    if (!fsw_detail::toNativePath(pattern, native))
        return FSW_E_NAME;
    const size_t slash = native.rfind('/');
    std::string folder = slash == std::string::npos ? "." : native.substr(0, slash);
    if (folder.empty())
        folder = "/";
    Search s;
    s.pattern = slash == std::string::npos ? native : native.substr(slash + 1);
    if (s.pattern == "*.*")
        s.pattern = "*";
    s.dir = ::opendir(folder.c_str());
    if (s.dir == nullptr)
        return fsw_mapError(errno);
    std::string found;
    if (!nextMatch(s, found)) {
        ::closedir(s.dir);
        return FSW_E_NOTFOUND;
    }
    const bool valid = fsw_detail::isValidUtf8(found.c_str());
    copyName(valid ? found : std::string(), name, size);
    SearchTable& t = searches();
    std::lock_guard<std::mutex> guard(t.mutex);
    uint32_t id = t.next++;
    if (id == 0)
        id = t.next++;
    t.open[id] = s;
    *search = id;
    return valid ? FSW_OK : FSW_E_OTHER;
}

uint32_t fsw_findNext(uint32_t search, char* name, uint32_t size)
{
    if (name == nullptr || size == 0)
        return FSW_E_ARGUMENT;
    SearchTable& t = searches();
    std::lock_guard<std::mutex> guard(t.mutex);
    auto it = t.open.find(search);
    if (it == t.open.end())
        return FSW_E_HANDLE;
    std::string found;
    if (!nextMatch(it->second, found))
        return errno == 0 ? FSW_E_NOTFOUND : fsw_mapError(errno);
    if (!fsw_detail::isValidUtf8(found.c_str())) {
        name[0] = '\0';
        return FSW_E_OTHER;
    }
    return copyName(found, name, size);
}

uint32_t fsw_findClose(uint32_t* search)
{
    if (search == nullptr)
        return FSW_E_ARGUMENT;
    SearchTable& t = searches();
    std::lock_guard<std::mutex> guard(t.mutex);
    auto it = t.open.find(*search);
    if (it == t.open.end())
        return FSW_E_HANDLE;
    ::closedir(it->second.dir);
    t.open.erase(it);
    *search = 0;
    return FSW_OK;
}
