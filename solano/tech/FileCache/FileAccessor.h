// The file cache's only road to the disk: an owned file handle with four open
// modes, the path functions its users share, and the safe forms of writing a
// file (beside the target, then moved over it) and of placing a stored path
// under a destination folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "FileCacheResult.h"
#include "fsw.h"

namespace FILECACHE {

class FileAccessor {
public:
    // Open modes.
    static constexpr int kCreateReadWrite = 0;  // created or truncated
    static constexpr int kOpenOrCreate = 1;     // contents kept
    static constexpr int kOpenExisting = 2;     // read and write, must exist
    static constexpr int kReadOnly = 3;         // must exist

    FileAccessor() = default;
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    Result open(const char* path, int mode);
    // Without sync the data need not have reached the disk when this answers
    // (scratch files only); errors are answered either way.
    Result close(bool sync = true);
    // 0, or 1 when no byte was left.
    Result read(void* buffer, uint32_t count, uint32_t* countRead);
    Result write(const void* buffer, uint32_t count, uint32_t* countWritten);
    Result seek(uint32_t origin, int32_t offset);
    uint32_t tell() const;
    bool isOpen() const { return handle_ != FSW_INVALID_HANDLE; }

    // Positions beyond the reach of one 32-bit signed seek.
    Result seekTo(uint64_t position);
    Result skip(uint64_t count);
    // The size of the open file (0 when closed or unknown).
    uint64_t size() const;

private:
    mutable int32_t handle_ = FSW_INVALID_HANDLE;
};

// Path functions; paths are UTF-8 with "/" between components.
bool fileExists(const char* path);
uint32_t getFileSize(const char* path);
// which: 0 creation, 1 last access, 2 last write.
Result getFileTime(const char* path, int which, FSW_DATETIME* record, bool local);
Result getAttributes(const char* path, bool* readOnly, bool* hidden, bool* third, bool* directory);
Result setAttributes(const char* path, bool readOnly, bool hidden, bool third);
Result renamePath(const char* oldPath, const char* newPath);
Result copyFile(const char* source, const char* target);
Result removePath(const char* path, bool recursive);
Result makeDirectory(const char* path);
std::string joinPath(const char* directory, const char* name);
bool isValidFileName(const char* name);
Result unsupportedFileOperation();

// A path taken from inside a file may only name something below the folder
// it is placed in: relative, no "..", no "\\", and a valid file name.
bool isSafeRelativePath(const char* path);
// True when no component of relative below directory exists as a symbolic
// link, so that writing there cannot leave the directory.
bool staysInside(const char* directory, const char* relative);
// A name that stands for one entry directly inside a folder: a valid file
// name without "/" or "\\", and neither "." nor "..".
bool isBareFileName(const char* name);
// True when folder is root or lies below it, and no component below root is a
// symbolic link: what is done inside it stays inside root.
bool isFolderInside(const char* root, const char* folder);
// Removes folder/name without following any link: name must be a bare file
// name and folder must lie inside root (isFolderInside). A link is removed as
// itself; a folder only when recursive is set. kBadArgument when the target
// would lie outside, kNotFound when there is no such entry, kIoError for a
// folder without recursive, else the file layer's result.
Result removeEntryInside(const char* root, const char* folder, const char* name, bool recursive);

// Removes from the folder the temporary files of ReplacingFile objects whose
// process ended before they were committed or discarded: plain files of this
// user named "<target>.part-<process>-<n>", whose target name `accepts`
// answers true for, whose process no longer runs and whose lock is free.
// Follows no link. Answers how many files went.
uint32_t removeAbandonedParts(const char* folder, bool (*accepts)(const std::string& target));

// Removes from the folder the plain files of this user that `ownerOf` names
// a process for (0: not such a file), when that process no longer runs and
// no one holds the file's lock. Follows no link. Answers how many files went.
uint32_t removeAbandonedFiles(const char* folder, const std::function<pid_t(const std::string& name)>& ownerOf);

// A file written under a temporary name beside its target and moved over the
// target only by commit(); destroying it uncommitted removes the temporary
// file and leaves the target as it was. The temporary file is locked for as
// long as it exists under its name, so that it is known as in use.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // An existing read-only target is refused with kIoError, as opening it
    // for writing would be; an open failure answers the file layer's code.
    Result open(const char* target);
    FileAccessor& accessor() { return file_; }
    Result commit(bool sync = true);
    void discard();
    const std::string& temporaryPath() const { return temp_; }

private:
    void unlock();

    FileAccessor file_;
    std::string target_;
    std::string temp_;
    int lock_ = -1;
};

}  // namespace FILECACHE
