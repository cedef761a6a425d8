// File layer of the console software: the only way it touches files and
// folders. Paths are UTF-8 ('\' counts as a separator, like '/'); every
// outcome is a 32-bit result word: 0 for success, 0x8000xxxx for failure,
// mapped from the system error.
//
// Files keep the sharing rule of the console: a file open with write access
// cannot be opened again, and a file open at all cannot be opened for writing,
// removed or replaced (0x80000006). The rule holds between the tasks of this
// process. Files written through this layer are flushed to the disk when they
// are closed.
#pragma once

#include <cstdint>

// Result words.
constexpr uint32_t FSW_OK = 0;
constexpr uint32_t FSW_E_NOTFOUND = 0x80000001;
constexpr uint32_t FSW_E_EXISTS = 0x80000002;
constexpr uint32_t FSW_E_HANDLE = 0x80000003;
constexpr uint32_t FSW_E_NAME = 0x80000004;
constexpr uint32_t FSW_E_ACCESS = 0x80000005;
constexpr uint32_t FSW_E_BUSY = 0x80000006;
constexpr uint32_t FSW_E_NAMETOOLONG = 0x80000010;
constexpr uint32_t FSW_E_TOOMANYFILES = 0x80000011;
constexpr uint32_t FSW_E_TOOLARGE = 0x80000012;  // size or position of 4 GiB or more
constexpr uint32_t FSW_E_DISKFULL = 0x80000014;
constexpr uint32_t FSW_E_MEMORYBLOCK = 0x80001000;
constexpr uint32_t FSW_E_NOMEMORY = 0x80001001;
constexpr uint32_t FSW_E_ARGUMENT = 0x8000F000;  // missing argument or closed handle
constexpr uint32_t FSW_E_OTHER = 0x8000FFFF;

// Open mode bits. Among the creation bits the strongest wins; a mode whose
// access is read only always opens an existing file.
constexpr uint32_t FSW_MODE_READ = 0x01;
constexpr uint32_t FSW_MODE_WRITE = 0x02;
constexpr uint32_t FSW_MODE_EXISTING = 0x10;
constexpr uint32_t FSW_MODE_OPEN = 0x20;       // creating the file when missing
constexpr uint32_t FSW_MODE_ALWAYSNEW = 0x40;  // creating it, emptying an existing one

// Attribute flags. On this system only read-only and directory are kept; a
// plain writable file answers the normal flag alone.
constexpr uint32_t FSW_ATTR_NORMAL = 0x01;
constexpr uint32_t FSW_ATTR_READONLY = 0x02;
constexpr uint32_t FSW_ATTR_SYSTEM = 0x04;
constexpr uint32_t FSW_ATTR_HIDDEN = 0x08;
constexpr uint32_t FSW_ATTR_ARCHIVE = 0x10;
constexpr uint32_t FSW_ATTR_TEMPORARY = 0x20;
constexpr uint32_t FSW_ATTR_DIRECTORY = 0x80;

// Seek origins.
constexpr uint32_t FSW_SEEK_BEGIN = 0;
constexpr uint32_t FSW_SEEK_CURRENT = 1;
constexpr uint32_t FSW_SEEK_END = 2;

// A closed file handle.
constexpr int32_t FSW_INVALID_HANDLE = -1;

struct FSW_DATETIME {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

// A directory listing made by fsw_openDir and freed by fsw_closeDir.
struct FSW_DIR;

// Maps a system error number to the layer's result word.
uint32_t fsw_mapError(int error);

// Converts a UTF-8 path (strictly checked) into a newly allocated wide text,
// freed with fsw_freePath.
uint32_t fsw_convertPath(wchar_t** widePath, const char* path);
void fsw_freePath(wchar_t* widePath);

// Files. The handle word belongs to the caller; the operations take its address.
uint32_t fsw_open(int32_t* handle, const char* path, uint32_t mode);
uint32_t fsw_close(int32_t* handle);
// Closes without waiting for the written data to reach the disk: only for
// scratch files that a crash would lose with their folder anyway. Every
// error the close itself reports is still answered.
uint32_t fsw_closeUnsynced(int32_t* handle);
// Reads up to n bytes: 1 when no byte was read (end of file), else 0.
uint32_t fsw_read(void* buffer, uint32_t* count, uint32_t n, int32_t* handle);
uint32_t fsw_write(const void* buffer, uint32_t* count, uint32_t n, int32_t* handle);
uint32_t fsw_seek(int32_t offset, uint32_t origin, int32_t* handle);
uint32_t fsw_tell(uint32_t* position, int32_t* handle);
uint32_t fsw_getSize(uint32_t* size, const char* path);
// At least one output; times in UTC. The creation time is the birth time
// where the file system keeps one, else the last status change.
uint32_t fsw_getFileTime(FSW_DATETIME* creation, FSW_DATETIME* lastAccess, FSW_DATETIME* lastWrite, const char* path);
// Conversions with the system's time-zone rules; on failure the output is
// 2000-01-01 00:00:00 and the answer 0x80000000.
uint32_t fsw_utcToLocal(FSW_DATETIME* local, const FSW_DATETIME* utc);
uint32_t fsw_localToUtc(FSW_DATETIME* utc, const FSW_DATETIME* local);
inline uint32_t fsw_convertToLocalTime(FSW_DATETIME* local, const FSW_DATETIME* utc)
{
    return fsw_utcToLocal(local, utc);
}
uint32_t fsw_getAttributes(uint32_t* flags, const char* path);
uint32_t fsw_setAttributes(uint32_t flags, const char* path);
uint32_t fsw_touch(const char* path);
uint32_t fsw_remove(const char* path);
// Moves, replacing an existing target file.
uint32_t fsw_rename(const char* oldPath, const char* newPath);
// Copies, replacing an existing target file (not a directory). The copy is
// written beside the target and moved into place only once complete, so a
// failed copy leaves an existing target as it was.
uint32_t fsw_copy(const char* source, const char* target);

// Directories.
// Creates the directory and its missing parents: 0 created, 2 it already
// existed, 0x80000004 any failure (also a path of more than 260 characters).
uint32_t fsw_makeDir(const char* path);
// Recursive removal never follows symbolic links: a link is removed as
// itself, never the folder it points to.
uint32_t fsw_removeDir(const char* path, int recursive);
uint32_t fsw_openDir(FSW_DIR** record, const char* path);
uint32_t fsw_getDirEntrySize(FSW_DIR* record, uint32_t* size);
uint32_t fsw_readDir(FSW_DIR* record, char* buffer, int32_t size);
uint32_t fsw_closeDir(FSW_DIR* record);
// A plain search by a pattern whose last part may hold '*' and '?'.
uint32_t fsw_findFirst(uint32_t* search, char* name, uint32_t size, const char* pattern);
uint32_t fsw_findNext(uint32_t search, char* name, uint32_t size);
uint32_t fsw_findClose(uint32_t* search);
uint32_t fsw_format(const char* volume);
