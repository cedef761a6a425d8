// The file transferers' and directory synchronizers' only way to the disk: a
// few file handles rooted in one base folder. Every path it is given is
// relative to that folder and is refused unless it stays inside it: no "..",
// no absolute or drive path, no backslash, no control character, no empty
// component, nothing longer than the path buffer, and no component that is a
// symbolic link. The one exception is the scratch folder of the transferers,
// a sibling "../_<name>/" the owner names itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileAccessor.h"

namespace ComControl {

class IFileAccessor {
public:
    virtual uint32_t open(uint32_t handle, const char* path, uint32_t mode) = 0;
    virtual uint32_t close(uint32_t handle) = 0;
    virtual uint32_t isOpen(uint32_t handle) = 0;
    virtual uint32_t read(uint32_t handle, void* buffer, uint32_t* count, uint32_t size) = 0;
    virtual uint32_t write(uint32_t handle, const void* data, uint32_t size, uint32_t* count) = 0;
    virtual uint32_t seek(uint32_t handle, int32_t offset, uint32_t origin) = 0;
    virtual uint32_t tell(uint32_t handle, uint32_t* position) = 0;
    virtual uint32_t getSize(uint32_t handle, const char* path, uint32_t* size) = 0;
    virtual uint32_t remove(uint32_t handle, const char* path) = 0;
    virtual uint32_t copy(uint32_t handle, const char* from, const char* to) = 0;
    virtual uint32_t rename(uint32_t handle, const char* from, const char* to) = 0;
    virtual uint32_t isDirectory(uint32_t handle, const char* path, uint8_t* flag) = 0;
    virtual uint32_t getHash(uint32_t handle, const char* path, uint8_t* buffer, uint32_t size,
                             uint32_t* length) = 0;
    virtual uint32_t makeDirectory(uint32_t handle, const char* path) = 0;
    virtual uint32_t removePath(uint32_t handle, const char* path) = 0;
    virtual uint32_t flush(uint32_t handle) = 0;
    virtual ~IFileAccessor() = default;
};

// Identifiers already known, by relative path.
class FileHashCache {
public:
    uint32_t getHash(const char* path, uint8_t* buffer, uint32_t size, uint32_t* length) const;
    uint32_t setHash(const char* path, const uint8_t* identifier, uint32_t length);
    uint32_t renameHash(const char* from, const char* to);

private:
    struct Record {
        uint8_t bytes[32] = {};
        uint32_t length = 0;
    };
    std::map<std::string, Record> records_;
};

// True when a relative path may be used below a base folder (see above).
bool isSafeRelativePath(const char* path, uint32_t limit);
// True for a path whose base name is a transferer's temporary or parked name.
bool isTemporaryName(const char* path);

class FileAccessor : public IFileAccessor {
public:
    FileAccessor() = default;
    ~FileAccessor() override;

    uint32_t initialize(uint32_t handleCount, const char* basePath, uint32_t bufferSize, char separator,
                        FileHashCache* hashCache);
    // The one folder outside the base that paths may name: "../_<name>/".
    uint32_t setScratchFolder(const char* prefix);
    const std::string& basePath() const { return base_; }

    uint32_t open(uint32_t handle, const char* path, uint32_t mode) override;
    uint32_t close(uint32_t handle) override;
    uint32_t isOpen(uint32_t handle) override;
    uint32_t read(uint32_t handle, void* buffer, uint32_t* count, uint32_t size) override;
    uint32_t write(uint32_t handle, const void* data, uint32_t size, uint32_t* count) override;
    uint32_t seek(uint32_t handle, int32_t offset, uint32_t origin) override;
    uint32_t tell(uint32_t handle, uint32_t* position) override;
    uint32_t getSize(uint32_t handle, const char* path, uint32_t* size) override;
    uint32_t remove(uint32_t handle, const char* path) override;
    uint32_t copy(uint32_t handle, const char* from, const char* to) override;
    uint32_t rename(uint32_t handle, const char* from, const char* to) override;
    uint32_t isDirectory(uint32_t handle, const char* path, uint8_t* flag) override;
    uint32_t getHash(uint32_t handle, const char* path, uint8_t* buffer, uint32_t size, uint32_t* length) override;
    uint32_t makeDirectory(uint32_t handle, const char* path) override;
    uint32_t removePath(uint32_t handle, const char* path) override;
    uint32_t flush(uint32_t handle) override;

private:
    struct HandleRecord {
        std::string path;
        uint32_t mode = 4;
        bool deferred = false;
    };
    uint32_t check(uint32_t handle) const;
    uint32_t fullPath(const char* relative, std::string* out) const;
    uint32_t openNow(uint32_t handle, const std::string& relative, uint32_t mode);
    uint32_t completeDeferred(uint32_t handle);
    bool isSystemlogFolder() const;
    uint32_t computeHash(uint32_t handle, const char* path, uint8_t* identifier, uint32_t* length);

    bool initialised_ = false;
    std::string base_;
    uint32_t bufferSize_ = 0;
    char separator_ = '/';
    std::string scratch_;
    std::unique_ptr<FILECACHE::FileAccessor[]> handles_;
    uint32_t handleCount_ = 0;
    FileHashCache* hashCache_ = nullptr;
    std::vector<HandleRecord> records_;
};

uint32_t mapFileResult(uint32_t result);
uint32_t mapHashResult(uint32_t result);

} // namespace ComControl
