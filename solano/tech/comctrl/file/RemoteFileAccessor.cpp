#include "RemoteFileAccessor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "MBDF.h"
#include "comctrl_Result.h"
#include "plfu_paths.h"

namespace ComControl {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBad = 0x80000002;
constexpr uint32_t kNotInitialised = 0x80000003;
constexpr uint32_t kBusy = 0x80000004;
constexpr uint32_t kPathTooLong = 0x80000007;
constexpr uint32_t kIo = 0x80000008;
constexpr uint32_t kNoIdentifier = 0x80000009;
constexpr uint32_t kIdentifierTooLarge = 0x8000000E;
constexpr uint32_t kLogTail = 128;

bool controlCharacter(char c)
{
    return uint8_t(c) < 0x20 || uint8_t(c) == 0x7F;
}

} // namespace

uint32_t mapFileResult(uint32_t r)
{
    if (!failed(r))
        return (r & 0xFFFF) == 1 ? 1 : 0;
    switch (r & 0xFFFF) {
    case 1:
        return 0x80000005;
    case 2:
        return 0x80000006;
    case 3:
    case 4:
        return 0x80000008;
    case 5:
        return 0x80000009;
    case 6:
    case 19:
        return 0x80000004;
    case 16:
        return 0x80000007;
    case 17:
        return 0x8000000A;
    case 18:
        return 0x8000000B;
    case 20:
        return 0x8000000C;
    case 0x1001:
        return 0x8000000D;
    case 0xF000:
        return 0x80000002;
    default:
        return 0x80000000;
    }
}

uint32_t mapHashResult(uint32_t r)
{
    if (!failed(r))
        return 0;
    switch (r & 0xFFFF) {
    case 1:
        return 0x80000002;
    case 2:
        return 0x80000003;
    case 3:
        return 0x80000008;
    case 4:
        return 0x80000009;
    case 5:
        return 0x8000000D;
    case 7:
        return 0x80000005;
    case 8:
        return 0x80000004;
    default:
        return 0x80000000;
    }
}

bool isSafeRelativePath(const char* path, uint32_t limit)
{
    if (path == nullptr || path[0] == '\0' || path[0] == '/')
        return false;
    const size_t n = strnlen(path, size_t(limit) + 1);
    if (n >= limit)
        return false;
    size_t componentStart = 0;
    for (size_t i = 0; i <= n; ++i) {
        const char c = i < n ? path[i] : '/';
        if (c == '\\' || c == ':' || controlCharacter(c))
            return false;
        if (c != '/')
            continue;
        const size_t length = i - componentStart;
        if (length == 0)
            return false;
        if ((length == 1 && path[componentStart] == '.') ||
            (length == 2 && path[componentStart] == '.' && path[componentStart + 1] == '.'))
            return false;
        componentStart = i + 1;
    }
    return true;
}

bool isTemporaryName(const char* path)
{
    if (path == nullptr)
        return false;
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    if (std::strncmp(base, "TMP", 3) != 0)
        return false;
    for (int i = 3; i < 6; ++i)
        if (base[i] < '0' || base[i] > '9')
            return false;
    for (int i = 6; i < 11; ++i) {
        if (base[i] == '\0' || base[i] == '_')
            return true;
        if (base[i] == '.')
            return false;
    }
    return base[11] == '\0' || base[11] == '_';
}

// ---- identifier cache --------------------------------------------------------------------------

uint32_t FileHashCache::getHash(const char* path, uint8_t* buffer, uint32_t size, uint32_t* length) const
{
    if (path == nullptr || buffer == nullptr)
        return 0x80000000;
    auto it = records_.find(path);
    if (it == records_.end() || it->second.length == 0 || size < 32)
        return 0x80000000;
    std::memcpy(buffer, it->second.bytes, 32);
    if (length)
        *length = it->second.length;
    return 0;
}

uint32_t FileHashCache::setHash(const char* path, const uint8_t* identifier, uint32_t length)
{
    if (path == nullptr)
        return 0x80000000;
    if (identifier == nullptr || length == 0) {
        records_.erase(path);
        return 0;
    }
    if (length > 32)
        return 0x80000000;
    auto it = records_.find(path);
    if (it == records_.end()) {
        if (std::strcmp(path, "RecallUndoSceneData.dms") == 0)
            return 0;
        it = records_.emplace(path, Record{}).first;
    }
    std::memset(it->second.bytes, 0, 32);
    std::memcpy(it->second.bytes, identifier, length);
    it->second.length = length;
    return 0;
}

uint32_t FileHashCache::renameHash(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr)
        return 0x80000000;
    auto it = records_.find(from);
    if (it == records_.end()) {
        records_.erase(to);
        return 0x80000000;
    }
    const Record r = it->second;
    records_.erase(it);
    records_[to] = r;
    return 0;
}

// ---- the accessor ----------------------------------------------------------------------------------

FileAccessor::~FileAccessor() = default;

uint32_t FileAccessor::initialize(uint32_t handleCount, const char* basePath, uint32_t bufferSize, char separator,
                                  FileHashCache* hashCache)
{
    if (initialised_)
        return kNotInitialised;
    if (basePath == nullptr || bufferSize == 0 || std::strlen(basePath) + 2 >= bufferSize || handleCount == 0)
        return kBad;
    handles_.reset(new (std::nothrow) FILECACHE::FileAccessor[handleCount]);
    if (!handles_)
        return 0x8000000D;
    try {
        records_.assign(handleCount, HandleRecord{});
    } catch (...) {
        handles_.reset();
        return 0x8000000D;
    }
    base_ = basePath;
    while (base_.size() > 1 && base_.back() == '/')
        base_.pop_back();
    bufferSize_ = bufferSize;
    separator_ = separator ? separator : '/';
    handleCount_ = handleCount;
    hashCache_ = hashCache;
    initialised_ = true;
    return 0;
}

uint32_t FileAccessor::setScratchFolder(const char* prefix)
{
    if (prefix == nullptr || *prefix == '\0') {
        scratch_.clear();
        return 0;
    }
    // Only a sibling of the base folder: "../_<name>/".
    const size_t n = std::strlen(prefix);
    if (n < 6 || std::strncmp(prefix, "../_", 4) != 0 || prefix[n - 1] != '/')
        return kBad;
    const std::string name(prefix + 3, n - 4);
    if (!isSafeRelativePath(name.c_str(), 64) || name.find('/') != std::string::npos)
        return kBad;
    scratch_ = prefix;
    return 0;
}

uint32_t FileAccessor::check(uint32_t handle) const
{
    if (!initialised_)
        return kNotInitialised;
    if (handle >= handleCount_)
        return kBad;
    return 0;
}

uint32_t FileAccessor::fullPath(const char* relative, std::string* out) const
{
    if (relative == nullptr)
        return kBad;
    const size_t n = strnlen(relative, bufferSize_);
    if (base_.size() + 1 + n >= bufferSize_)
        return kPathTooLong;
    std::string inside;
    fs::path root(base_);
    if (!scratch_.empty() && std::strncmp(relative, scratch_.c_str(), scratch_.size()) == 0) {
        const char* rest = relative + scratch_.size();
        if (*rest && !isSafeRelativePath(rest, bufferSize_))
            return kBad;
        root = fs::path(base_).parent_path();
        inside = scratch_.substr(3) + rest;
        if (!inside.empty() && inside.back() == '/')
            inside.pop_back();
    } else {
        if (!isSafeRelativePath(relative, bufferSize_))
            return kBad;
        inside = relative;
    }
    // Nothing below the folder may be a link that leads out of it.
    if (!FILECACHE::staysInside(root.string().c_str(), inside.c_str()))
        return kBad;
    *out = (root / inside).string();
    return 0;
}

uint32_t FileAccessor::openNow(uint32_t handle, const std::string& relative, uint32_t mode)
{
    HandleRecord& rec = records_[handle];
    if (handles_[handle].isOpen())
        return kBusy;
    std::string full;
    uint32_t r = fullPath(relative.c_str(), &full);
    if (r == 0) {
        const int m = (mode >= 1 && mode <= 3) ? int(mode) : 0;
        r = mapFileResult(handles_[handle].open(full.c_str(), m));
    }
    if (failed(r)) {
        rec = HandleRecord{};
        return r;
    }
    rec.path = relative;
    rec.mode = mode;
    rec.deferred = false;
    return 0;
}

uint32_t FileAccessor::completeDeferred(uint32_t handle)
{
    HandleRecord& rec = records_[handle];
    if (!handles_[handle].isOpen() && rec.deferred) {
        const std::string path = rec.path;
        const uint32_t mode = rec.mode;
        openNow(handle, path, mode);
    }
    return handles_[handle].isOpen() ? 0 : kBusy;
}

uint32_t FileAccessor::open(uint32_t handle, const char* path, uint32_t mode)
{
    if (uint32_t r = check(handle))
        return r;
    if (path == nullptr || mode > 3)
        return kBad;
    HandleRecord& rec = records_[handle];
    if (handles_[handle].isOpen() || rec.deferred)
        return kBusy;
    if (hashCache_) {
        std::string full;
        if (uint32_t r = fullPath(path, &full))
            return r;
        rec.path = path;
        rec.mode = mode;
        rec.deferred = true;
        return 0;
    }
    return openNow(handle, path, mode);
}

uint32_t FileAccessor::close(uint32_t handle)
{
    if (uint32_t r = check(handle))
        return r;
    HandleRecord& rec = records_[handle];
    if (handles_[handle].isOpen()) {
        const uint32_t r = mapFileResult(handles_[handle].close());
        rec = HandleRecord{};
        return r;
    }
    const bool deferred = rec.deferred;
    rec = HandleRecord{};
    return deferred ? 0 : kBusy;
}

uint32_t FileAccessor::isOpen(uint32_t handle)
{
    if (uint32_t r = check(handle))
        return r;
    return (handles_[handle].isOpen() || records_[handle].deferred) ? 1 : 0;
}

uint32_t FileAccessor::read(uint32_t handle, void* buffer, uint32_t* count, uint32_t size)
{
    if (uint32_t r = check(handle))
        return r;
    if (buffer == nullptr || count == nullptr || size == 0)
        return kBad;
    if (uint32_t r = completeDeferred(handle))
        return r;
    return mapFileResult(handles_[handle].read(buffer, size, count));
}

uint32_t FileAccessor::write(uint32_t handle, const void* data, uint32_t size, uint32_t* count)
{
    if (uint32_t r = check(handle))
        return r;
    if (data == nullptr || size == 0)
        return kBad;
    if (uint32_t r = completeDeferred(handle))
        return r;
    uint32_t written = 0;
    const uint32_t r = mapFileResult(handles_[handle].write(data, size, &written));
    if (count)
        *count = written;
    return r;
}

uint32_t FileAccessor::seek(uint32_t handle, int32_t offset, uint32_t origin)
{
    if (uint32_t r = check(handle))
        return r;
    if (origin > 2)
        return kBad;
    if (uint32_t r = completeDeferred(handle))
        return r;
    return mapFileResult(handles_[handle].seek(origin, offset));
}

uint32_t FileAccessor::tell(uint32_t handle, uint32_t* position)
{
    if (uint32_t r = check(handle))
        return r;
    if (position == nullptr)
        return kBad;
    if (uint32_t r = completeDeferred(handle))
        return r;
    *position = handles_[handle].tell();
    return 0;
}

uint32_t FileAccessor::getSize(uint32_t handle, const char* path, uint32_t* size)
{
    if (uint32_t r = check(handle))
        return r;
    if (size == nullptr)
        return kBad;
    std::string full;
    if (uint32_t r = fullPath(path, &full))
        return r;
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(full, ec);
    if (ec || !fs::is_regular_file(s))
        return kIo;
    const auto n = fs::file_size(full, ec);
    if (ec || n > 0xFFFFFFFFu)
        return kIo;
    *size = uint32_t(n);
    return 0;
}

uint32_t FileAccessor::remove(uint32_t handle, const char* path)
{
    if (uint32_t r = check(handle))
        return r;
    std::string full;
    if (uint32_t r = fullPath(path, &full))
        return r;
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(full, ec);
    if (ec || !fs::exists(s))
        return kIo;
    // Files only: a folder is never removed on a peer's word.
    if (fs::is_directory(s))
        return kBad;
    if (!fs::remove(full, ec) || ec)
        return kIo;
    if (hashCache_)
        hashCache_->setHash(path, nullptr, 0);
    return 0;
}

uint32_t FileAccessor::copy(uint32_t handle, const char* from, const char* to)
{
    if (uint32_t r = check(handle))
        return r;
    std::string a, b;
    if (uint32_t r = fullPath(from, &a))
        return r;
    if (uint32_t r = fullPath(to, &b))
        return r;
    return mapFileResult(FILECACHE::copyFile(a.c_str(), b.c_str()));
}

uint32_t FileAccessor::rename(uint32_t handle, const char* from, const char* to)
{
    if (uint32_t r = check(handle))
        return r;
    std::string a, b;
    if (uint32_t r = fullPath(from, &a))
        return r;
    if (uint32_t r = fullPath(to, &b))
        return r;
    if (::rename(a.c_str(), b.c_str()) != 0) {
        // A target held by someone else can be tried again later.
        return (errno == EBUSY || errno == ETXTBSY || errno == EACCES || errno == EPERM) ? kBusy : kIo;
    }
    if (hashCache_)
        hashCache_->renameHash(from, to);
    return 0;
}

uint32_t FileAccessor::isDirectory(uint32_t handle, const char* path, uint8_t* flag)
{
    if (uint32_t r = check(handle))
        return r;
    if (flag == nullptr)
        return kBad;
    std::string full;
    if (uint32_t r = fullPath(path, &full))
        return r;
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(full, ec);
    if (ec || !fs::exists(s))
        return kIo;
    *flag = fs::is_directory(s) ? 1 : 0;
    return 0;
}

uint32_t FileAccessor::makeDirectory(uint32_t handle, const char* path)
{
    if (uint32_t r = check(handle))
        return r;
    std::string full;
    if (uint32_t r = fullPath(path, &full))
        return r;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(full, ec)))
        return 0;
    return fs::create_directory(full, ec) && !ec ? 0 : kIo;
}

uint32_t FileAccessor::removePath(uint32_t handle, const char* path)
{
    if (uint32_t r = check(handle))
        return r;
    std::string full;
    if (uint32_t r = fullPath(path, &full))
        return r;
    // A file, or a folder that is already empty: nothing is removed in bulk.
    std::error_code ec;
    if (!fs::remove(full, ec) || ec)
        return kIo;
    return 0;
}

uint32_t FileAccessor::flush(uint32_t handle)
{
    if (uint32_t r = check(handle))
        return r;
    return 0x80000000;
}

bool FileAccessor::isSystemlogFolder() const
{
    const char* name = plfu_getSystemlogFolderName(base_.c_str());
    return name != nullptr && std::strcmp(name, "Systemlog") == 0;
}

uint32_t FileAccessor::computeHash(uint32_t, const char* path, uint8_t* identifier, uint32_t* length)
{
    std::string full;
    if (uint32_t r = fullPath(path, &full))
        return r;
    if (FILECACHE::MBDF::isMBDFFile(full.c_str())) {
        FILECACHE::MBDF container;
        FILECACHE::DummyMBDFObserver quiet;
        const uint32_t r = container.readFile(full.c_str(), false, nullptr, &quiet, 1);
        if (failed(r))
            return mapHashResult(r);
        std::memcpy(identifier, container.getUniqueId(), container.getUniqueIdSize());
        *length = container.getUniqueIdSize();
        return 0;
    }
    if (!isSystemlogFolder())
        return mapHashResult(0x80000003);
    FILECACHE::FileAccessor file;
    uint8_t t[kLogTail];
    uint32_t got = 0;
    if (failed(file.open(full.c_str(), FILECACHE::FileAccessor::kReadOnly)) || file.size() < kLogTail ||
        failed(file.seekTo(file.size() - kLogTail)) || failed(file.read(t, kLogTail, &got)) || got != kLogTail)
        return kNoIdentifier;
    file.close();
    // A system-log file's identifier: these bytes of its tail, then blanks.
    static const struct {
        uint8_t from, count;
    } kPieces[] = {{0, 5}, {6, 4}, {11, 2}, {14, 2}, {17, 2}, {20, 2}, {23, 2}, {68, 6}};
    uint32_t n = 0;
    for (const auto& p : kPieces) {
        std::memcpy(identifier + n, t + p.from, p.count);
        n += p.count;
    }
    std::memset(identifier + n, ' ', 32 - n);
    *length = 32;
    return 0;
}

uint32_t FileAccessor::getHash(uint32_t handle, const char* path, uint8_t* buffer, uint32_t size, uint32_t* length)
{
    if (uint32_t r = check(handle))
        return r;
    if (buffer == nullptr || length == nullptr)
        return kBad;
    *length = 0;
    std::string relative = path ? path : records_[handle].path;
    if (relative.empty())
        return kBad;
    if (hashCache_ && hashCache_->getHash(relative.c_str(), buffer, size, length) == 0)
        return 0;
    if (path == nullptr && completeDeferred(handle) != 0)
        return kBusy;
    if (path != nullptr && handles_[handle].isOpen())
        return kBusy;
    uint8_t identifier[32] = {};
    uint32_t n = 0;
    const uint32_t r = computeHash(handle, relative.c_str(), identifier, &n);
    if (failed(r)) {
        if (size)
            std::memset(buffer, 0, size);
        return r;
    }
    if (size < n)
        return kIdentifierTooLarge;
    std::memcpy(buffer, identifier, n);
    *length = n;
    if (hashCache_)
        hashCache_->setHash(relative.c_str(), identifier, n);
    return 0;
}

} // namespace ComControl
