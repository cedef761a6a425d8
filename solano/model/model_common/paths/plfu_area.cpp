// The console's working area of this process.
//
// The console software keeps its working data (scene and library files,
// backups, logs, the files of the show being loaded or saved) in its working
// folder and empties it at every conversion's start. On a console that folder
// is the unit's own. In this program it must not be the user's: every
// conversion the user starts is a process of its own, and processes sharing
// one folder would empty and fill each other's data mid-conversion. So the
// working folder is per process, not per user: a private area made fresh
// under the system's temporary folder when the console first boots, and
// removed when the process ends. The program's settings (the ".ini" file)
// stay in the user's settings folder, where the user keeps them.
//
// The process holds its area open and locked for as long as it uses it, and
// the console reaches it through that descriptor, never by its name in the
// temporary folder. The lock tells a later run that an area left behind (its
// process was killed) has no owner any more, so that run removes it.
#include "plfu_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char kAreaPrefix[] = "mixport-console-";
constexpr const char kWorking[] = "Working";

// Plain storage: the area is removed at process exit, after the static
// objects of the program may already be gone.
struct Area {
    bool open = false;
    char parent[PLFU_PATH_SIZE] = "";  // the temporary folder the area lies in
    char name[64] = "";                // the area's own name in it
    char reach[PLFU_PATH_SIZE] = "";   // the path the console works by
    int folder = -1;                   // the area, open and locked while it is in use
    dev_t device = 0;
    ino_t inode = 0;
};
Area g_area;
std::mutex g_areaMutex;
bool g_exitHookSet = false;

// Removes everything below the open folder (which it closes), folders too.
// The walk goes by descriptors and never follows a link: a link is removed
// as itself, and only real folders are entered.
bool removeContentsAt(int folder)
{
    DIR* dir = fdopendir(folder);
    if (dir == nullptr) {
        close(folder);
        return false;
    }
    const int at = dirfd(dir);
    bool all = true;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st {};
        if (fstatat(at, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            all = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = openat(at, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const bool emptied = sub >= 0 && removeContentsAt(sub);
            all = emptied && unlinkat(at, e->d_name, AT_REMOVEDIR) == 0 && all;
        } else {
            all = unlinkat(at, e->d_name, 0) == 0 && all;
        }
    }
    closedir(dir);
    return all;
}

bool isSameFolder(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the folder `name` in `parent` with everything in it, when the name
// still leads to the folder open as `folder` (which stays open).
bool removeAreaFolderAt(int parent, const char* name, int folder)
{
    struct stat opened {};
    struct stat named {};
    if (fstat(folder, &opened) != 0 || fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(named.st_mode) || !isSameFolder(opened, named))
        return false;
    const int walk = dup(folder);
    if (walk < 0 || !removeContentsAt(walk))
        return false;
    // The name is looked at once more: it must not have been swapped while
    // the contents went.
    return fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && isSameFolder(opened, named) &&
           unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// Under g_areaMutex. The area is removed by its open descriptor, and its
// name only when it still leads to the folder this process made.
uint32_t removeAreaLocked()
{
    if (!g_area.open)
        return 0;
    g_area.open = false;
    const int folder = g_area.folder;
    g_area.folder = -1;
    uint32_t r = 0x8000000a;
    const int parent = open(g_area.parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        if (removeAreaFolderAt(parent, g_area.name, folder))
            r = 0;
        close(parent);
    }
    // Closing the descriptor gives up the area's lock.
    close(folder);
    return r;
}

void removeAreaAtExit()
{
    std::lock_guard<std::mutex> lock(g_areaMutex);
    removeAreaLocked();
}

// A folder others may put names into and take names out of: one whose
// names may be swapped under a path that leads through it.
bool othersMayRename(const struct stat& folder)
{
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (folder.st_mode & S_ISVTX) == 0;
}

} // namespace

// An area lies in the temporary folder for as long as its process runs and
// is removed by it at the end. A process that was killed leaves it behind;
// its lock goes with the process, so an area of this user whose lock can be
// taken has no owner any more.
uint32_t plfu_removeAbandonedAreas(const char* temporary, uint32_t* removed)
{
    if (removed)
        *removed = 0;
    if (temporary == nullptr)
        return 0x80000001;
    const int parent = open(temporary, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return 0x8000000a;
    const int listing = dup(parent);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (dir == nullptr) {
        if (listing >= 0)
            close(listing);
        close(parent);
        return 0x8000000a;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (std::strncmp(e->d_name, kAreaPrefix, sizeof kAreaPrefix - 1) == 0)
            names.emplace_back(e->d_name);
    closedir(dir);
    uint32_t r = 0;
    for (const std::string& name : names) {
        struct stat st {};
        if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        const int area = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (area < 0)
            continue;
        struct stat opened {};
        if (fstat(area, &opened) == 0 && isSameFolder(st, opened) && opened.st_uid == geteuid() &&
            flock(area, LOCK_EX | LOCK_NB) == 0) {
            if (removeAreaFolderAt(parent, name.c_str(), area)) {
                if (removed)
                    ++*removed;
            } else {
                r = 0x8000000a;
            }
        }
        close(area);
    }
    close(parent);
    return r;
}

uint32_t plfu_openWorkingArea(std::string* problem)
{
    std::lock_guard<std::mutex> lock(g_areaMutex);
    if (g_area.open)
        return 0;
    std::error_code ec;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (ec || !temporary.is_absolute())
        return 0x80000002;
    const std::string parentPath = temporary.string();
    if (parentPath.size() + sizeof kAreaPrefix + 6 + sizeof kWorking + 2 >= PLFU_PATH_SIZE)
        return 0x80000002;
    const int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat parentStat {};
    if (parent < 0 || fstat(parent, &parentStat) != 0) {
        if (parent >= 0)
            close(parent);
        return 0x8000000a;
    }
    // What earlier runs that were killed left behind goes first. Whatever
    // cannot be removed stays; it does not stop this run.
    plfu_removeAbandonedAreas(parentPath.c_str(), nullptr);

    uint32_t r = 0x8000000a;
    // A sweep of another process may take a fresh area before its lock is
    // held; a new one is made then.
    for (int attempt = 0; attempt < 100 && r == 0x8000000a; ++attempt) {
        std::string pattern = (temporary / kAreaPrefix).string() + "XXXXXX";
        // Made new, owner only, never a name that was there before.
        if (mkdtemp(pattern.data()) == nullptr)
            break;
        const std::string name = pattern.substr(pattern.rfind('/') + 1);
        const int area = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (area < 0)
            continue;
        // Taken by a sweep: it goes. Where the system keeps no locks, no
        // sweep can take the area either, and it is used without one.
        const bool taken = flock(area, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (taken || fstat(area, &st) != 0 || st.st_nlink == 0) {
            close(area);
            continue;
        }
        if (st.st_uid != geteuid() || (st.st_mode & 077) != 0 || mkdirat(area, kWorking, 0700) != 0 ||
            name.size() >= sizeof g_area.name) {
            removeAreaFolderAt(parent, name.c_str(), area);
            close(area);
            break;
        }
        // The console reaches the area through this process's descriptor of
        // it: a name swapped for a link in the temporary folder leads the
        // console nowhere else. Where the system offers no such path, the
        // name is used, and only in a folder no other user may rename in.
        char reach[PLFU_PATH_SIZE];
        std::snprintf(reach, sizeof reach, "/proc/self/fd/%d", area);
        struct stat reached {};
        if (stat(reach, &reached) != 0 || !isSameFolder(reached, st)) {
            if (othersMayRename(parentStat)) {
                removeAreaFolderAt(parent, name.c_str(), area);
                close(area);
                if (problem)
                    *problem = "the temporary folder " + parentPath +
                               " may be written by other users and lacks the sticky bit, so the console's working "
                               "folder is not made there; set TMPDIR to a folder of your own";
                r = 0x80000004;
                break;
            }
            std::snprintf(reach, sizeof reach, "%s", pattern.c_str());
        }
        std::snprintf(g_area.parent, sizeof g_area.parent, "%s", parentPath.c_str());
        std::snprintf(g_area.name, sizeof g_area.name, "%s", name.c_str());
        std::snprintf(g_area.reach, sizeof g_area.reach, "%s", reach);
        g_area.folder = area;
        g_area.device = st.st_dev;
        g_area.inode = st.st_ino;
        g_area.open = true;
        r = 0;
    }
    close(parent);
    if (r != 0)
        return r;
    if (!g_exitHookSet) {
        std::atexit(removeAreaAtExit);
        g_exitHookSet = true;
    }
    return 0;
}

uint32_t plfu_closeWorkingArea()
{
    std::lock_guard<std::mutex> lock(g_areaMutex);
    return removeAreaLocked();
}

bool plfu_getWorkingArea(std::string* area)
{
    std::lock_guard<std::mutex> lock(g_areaMutex);
    if (!g_area.open)
        return false;
    if (area)
        *area = g_area.reach;
    return true;
}

bool plfu_getWorkingAreaLocation(std::string* area)
{
    std::lock_guard<std::mutex> lock(g_areaMutex);
    if (!g_area.open)
        return false;
    if (area) {
        *area = g_area.parent;
        if (area->back() != '/')
            *area += '/';
        *area += g_area.name;
    }
    return true;
}
