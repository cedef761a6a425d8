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
#include "plfu_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char kAreaPrefix[] = "mixport-console-";
constexpr const char kWorking[] = "Working";

// Plain storage: the area is removed at process exit, after the static
// objects of the program may already be gone.
struct Area {
    bool open = false;
    char parent[PLFU_PATH_SIZE] = "";  // the temporary folder the area lies in
    char name[64] = "";                // the area's own name in it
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

// Under g_areaMutex. The area is entered from its parent by name, as itself
// (no link), and only when it is still the folder this process made.
uint32_t removeAreaLocked()
{
    if (!g_area.open)
        return 0;
    g_area.open = false;
    const int parent = open(g_area.parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return 0x8000000a;
    uint32_t r = 0;
    const int area = openat(parent, g_area.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (area < 0 || fstat(area, &st) != 0 || st.st_dev != g_area.device || st.st_ino != g_area.inode) {
        if (area >= 0)
            close(area);
        r = 0x8000000a;
    } else if (!removeContentsAt(area) || unlinkat(parent, g_area.name, AT_REMOVEDIR) != 0) {
        r = 0x8000000a;
    }
    close(parent);
    return r;
}

void removeAreaAtExit()
{
    std::lock_guard<std::mutex> lock(g_areaMutex);
    removeAreaLocked();
}

} // namespace

uint32_t plfu_openWorkingArea()
{
    std::lock_guard<std::mutex> lock(g_areaMutex);
    if (g_area.open)
        return 0;
    std::error_code ec;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (ec || !temporary.is_absolute())
        return 0x80000002;
    std::string pattern = (temporary / kAreaPrefix).string() + "XXXXXX";
    if (pattern.size() + sizeof kWorking + 2 >= PLFU_PATH_SIZE)
        return 0x80000002;
    // Made new, owner only, never a name that was there before.
    if (mkdtemp(pattern.data()) == nullptr)
        return 0x8000000a;
    const std::string::size_type slash = pattern.rfind('/');
    const std::string parent = pattern.substr(0, slash == 0 ? 1 : slash);
    const std::string name = pattern.substr(slash + 1);
    const int area = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    const bool made = area >= 0 && fstat(area, &st) == 0 && st.st_uid == geteuid() &&
                      mkdirat(area, kWorking, 0700) == 0;
    if (area >= 0)
        close(area);
    if (!made || name.size() >= sizeof g_area.name) {
        rmdir((pattern + "/" + kWorking).c_str());
        rmdir(pattern.c_str());
        return 0x8000000a;
    }
    std::memcpy(g_area.parent, parent.c_str(), parent.size() + 1);
    std::memcpy(g_area.name, name.c_str(), name.size() + 1);
    g_area.device = st.st_dev;
    g_area.inode = st.st_ino;
    g_area.open = true;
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
    if (area) {
        *area = g_area.parent;
        if (area->back() != '/')
            *area += '/';
        *area += g_area.name;
    }
    return true;
}
