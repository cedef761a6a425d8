// Clearing folders below the working folder, the reset-on-start request and
// the start-up repair of the list backups.
#include "plfu_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fsw.h"

namespace {

constexpr const char* kResetFile = "Initialized";

uint32_t mapDeleteError(int error)
{
    return (error == EBUSY || error == ETXTBSY || error == EAGAIN) ? 0x8000000c : 0x8000000a;
}

// Deletes every file below the open folder (which it closes), sub-folders
// staying, emptied. The walk goes by descriptors and never follows a symbolic
// link: a link is removed as itself, and only real folders are entered.
uint32_t clearFolderAt(int folder)
{
    DIR* dir = fdopendir(folder);
    if (dir == nullptr) {
        close(folder);
        return 13;
    }
    const int at = dirfd(dir);
    uint32_t first = 0;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st {};
        if (fstatat(at, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        uint32_t r = 0;
        if (S_ISDIR(st.st_mode)) {
            const int sub = openat(at, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            r = sub < 0 ? mapDeleteError(errno) : clearFolderAt(sub);
            if (r == 13)
                r = 0;
        } else {
            if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
                fchmodat(at, e->d_name, st.st_mode | S_IWUSR, 0);
            if (unlinkat(at, e->d_name, 0) != 0)
                r = mapDeleteError(errno);
        }
        if (first == 0 && (r & 0x80000000u))
            first = r;
    }
    closedir(dir);
    return first;
}

// Opens path as a folder whose last component is no link; 13 when there is
// no such folder, a failure when a link stands in its place.
uint32_t openFolder(int base, const char* path, int* folder)
{
    *folder = openat(base, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (*folder >= 0)
        return 0;
    struct stat st {};
    if (fstatat(base, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return 0x8000000a;
    return 13;
}

// The working folder with '/' at its end, or empty.
std::string workingFolder()
{
    char folder[PLFU_PATH_SIZE] = "";
    if (plfu_getWorkingFolder(folder, sizeof folder) != 0)
        return std::string();
    return folder;
}

bool escapes(const std::string& relative)
{
    if (relative.empty() || relative[0] == '/')
        return true;
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t end = relative.find('/', start);
        const std::string segment = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment == "..")
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

} // namespace

uint32_t plfu_deleteFolderContents(const char* path, uint32_t size)
{
    if (path == nullptr || size == 0)
        return 0x80000001;
    std::string folder(path, strnlen(path, size));
    if (folder.size() >= PLFU_PATH_SIZE)
        return 0x80000002;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    int dir = -1;
    const uint32_t r = openFolder(AT_FDCWD, folder.c_str(), &dir);
    return r != 0 ? r : clearFolderAt(dir);
}

uint32_t plfu_clearWorkingSubfolder(uint32_t size, const char* workingFolder, const char* name, uint32_t nameSize,
                                    const char* subName, uint32_t subNameSize)
{
    if (workingFolder == nullptr || name == nullptr)
        return 0x80000001;
    std::string relative(name, strnlen(name, nameSize ? nameSize : PLFU_PATH_SIZE));
    if (subName)
        relative += "/" + std::string(subName, strnlen(subName, subNameSize ? subNameSize : PLFU_PATH_SIZE));
    // Only folders inside the working folder are cleared.
    if (escapes(relative))
        return 0x80000001;
    std::string base(workingFolder, strnlen(workingFolder, size ? size : PLFU_PATH_SIZE));
    if (base.size() + relative.size() + 1 >= PLFU_PATH_SIZE)
        return 0x80000002;
    if (base.empty())
        base = ".";
    // Each folder below the working folder is entered as itself: a link in
    // its place (to a folder elsewhere) is refused, never cleared.
    int folder = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 13;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        int next = -1;
        const uint32_t r = openFolder(folder, part.c_str(), &next);
        close(folder);
        if (r != 0)
            return r;
        folder = next;
    }
    return clearFolderAt(folder);
}

uint32_t plfu_clearWorkingData(bool scenes, bool presets, bool currentData)
{
    const std::string w = workingFolder();
    uint32_t first = 0;
    // A folder that is not there has nothing to clear (13); the first real
    // failure is the answer, and the other folders are still cleared.
    auto clear = [&](const char* name, const char* sub) {
        const uint32_t r = plfu_clearWorkingSubfolder(uint32_t(w.size() + 1), w.c_str(), name,
                                                      uint32_t(std::strlen(name) + 1), sub,
                                                      sub ? uint32_t(std::strlen(sub) + 1) : 0);
        if (first == 0 && (r & 0x80000000u))
            first = r;
    };
    if (w.empty())
        return 0;
    if (scenes) {
        clear("Snapshot", nullptr);
        clear("Backup", "SceneListParam");
    }
    if (presets) {
        clear("Preset", nullptr);
        clear("Backup", "PresetListParam");
    }
    if (currentData) {
        clear("Backup", "CurrentParam");
        clear("Backup", "SetupParam");
    }
    return first;
}

uint32_t plfu_requestWorkingReset(bool scenes, bool presets, bool currentData, bool maintenance)
{
    const std::string w = workingFolder();
    const std::string path = w + kResetFile;
    if (w.empty() || path.size() >= PLFU_PATH_SIZE)
        return 0x80000002;
    const uint32_t flags = (scenes ? 1u : 0u) | (presets ? 2u : 0u) | (currentData ? 4u : 0u) | (maintenance ? 8u : 0u);
    const uint8_t bytes[4] = {uint8_t(flags), uint8_t(flags >> 8), uint8_t(flags >> 16), uint8_t(flags >> 24)};
    int32_t handle = FSW_INVALID_HANDLE;
    // A request that cannot be stored is reported: the caller believes the
    // next start clears the data.
    uint32_t r = fsw_open(&handle, path.c_str(), FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW);
    if (r != 0)
        return r;
    uint32_t written = 0;
    r = fsw_write(bytes, &written, 4, &handle);
    const uint32_t closed = fsw_close(&handle);
    if (r == 0 && written != 4)
        r = FSW_E_DISKFULL;
    return r != 0 ? r : closed;
}

uint32_t plfu_applyWorkingReset(uint32_t* flags, bool deleteFile, void (*maintenance)())
{
    if (flags == nullptr)
        return 0x80000000;
    *flags = 0;
    const std::string w = workingFolder();
    const std::string path = w + kResetFile;
    if (w.empty() || path.size() >= PLFU_PATH_SIZE)
        return 0x80000002;
    int32_t handle = FSW_INVALID_HANDLE;
    if (fsw_open(&handle, path.c_str(), FSW_MODE_READ | FSW_MODE_EXISTING) != 0)
        return 0x80000009;
    uint8_t bytes[4] = {};
    uint32_t read = 0;
    fsw_read(bytes, &read, 4, &handle);
    fsw_close(&handle);
    *flags = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    const uint32_t cleared = plfu_clearWorkingData(*flags & 1, *flags & 2, *flags & 4);
    if ((*flags & 8) && maintenance)
        maintenance();
    // A reset that could not clear everything stays requested, so the next
    // start tries again rather than carrying on with data the user meant gone.
    if (cleared != 0)
        return cleared;
    if (deleteFile)
        fsw_remove(path.c_str());
    return 0;
}

uint32_t plfu_recoverListBackups()
{
    const char* backup = plfu_getFolderPath("Backup");
    if (backup == nullptr)
        return 0;
    const struct {
        const char* format;
        const char* folder;
    } pairs[] = {{"SceneList_%d", "SceneListParam"}, {"LibraryList_%d", "PresetListParam"}};
    auto exists = [](const std::string& p) {
        int32_t handle = FSW_INVALID_HANDLE;
        if (fsw_open(&handle, p.c_str(), FSW_MODE_READ | FSW_MODE_EXISTING) != 0)
            return false;
        fsw_close(&handle);
        return true;
    };
    uint32_t result = 0;
    for (const auto& pair : pairs) {
        std::string names[2];
        bool present[2];
        for (int n = 0; n < 2; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, pair.format, n + 1);
            names[n] = name;
            present[n] = exists(std::string(backup) + "/" + name);
        }
        if (!present[0] && !present[1])
            continue;
        const std::string listFolder = std::string(backup) + "/" + pair.folder;
        // With a copy in the list folder already, the loose backups are stale;
        // otherwise each goes only once its copy is there.
        bool gone[2] = {true, true};
        if (!exists(listFolder + "/" + names[0]) && !exists(listFolder + "/" + names[1])) {
            fsw_makeDir(listFolder.c_str());
            for (int n = 0; n < 2; ++n) {
                if (!present[n])
                    continue;
                const uint32_t r =
                    fsw_copy((std::string(backup) + "/" + names[n]).c_str(), (listFolder + "/" + names[n]).c_str());
                gone[n] = r == 0;
                if (r != 0 && result == 0)
                    result = r;
            }
        }
        for (int n = 0; n < 2; ++n)
            if (present[n] && gone[n])
                fsw_remove((std::string(backup) + "/" + names[n]).c_str());
    }
    return result;
}
