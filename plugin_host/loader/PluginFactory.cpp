#include "PluginFactory.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "accessors/ClassAccessor.h"

namespace KestrelHost {

namespace {

constexpr char kDescriptorPath[] = "/proc/self/fd/";

// The descriptor a path names, when it is one of this process's.
bool descriptorOf(const std::string& path, int* fd)
{
    const std::string prefix(kDescriptorPath);
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size())
        return false;
    int n = 0;
    for (size_t i = prefix.size(); i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9' || n > 100000)
            return false;
        n = n * 10 + (path[i] - '0');
    }
    *fd = n;
    return true;
}

// Whether a loaded library was mapped from the file: the mapping that holds
// its dynamic section names the file's device and inode.
bool mappedFrom(void* handle, const struct stat& file)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld)
        return false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(map->l_ld);
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    bool same = false;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        uintptr_t start = 0, end = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %x:%x %llu", &start, &end, &major, &minor,
                        &inode) != 5)
            continue;
        if (at >= start && at < end) {
            same = inode == file.st_ino && makedev(major, minor) == file.st_dev;
            break;
        }
    }
    std::fclose(maps);
    return same;
}

// Loads the file an open descriptor leads to. The loader remembers a
// library by the name it was loaded under, and a descriptor's name is used
// again once the number is free: a name still held by a library loaded
// through an earlier descriptor of that number would hand out that library.
// So a name the loader knows is taken only when it leads to this very file;
// otherwise the file is loaded under another number of the same descriptor.
// Mounted plug-ins keep their libraries loaded, each known by the number it
// was loaded under, so as many numbers may be taken as there are libraries:
// the search ends only at a free name or when no number is left.
OpenResult openDescriptor(const std::string& path, int fd, std::string* errorText)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        if (errorText)
            *errorText = "doOpen ERROR! : " + path + " :the descriptor is not open\n";
        return {};
    }
    std::vector<int> others;
    std::string name = path;
    OpenResult result;
    std::string reason = "no free descriptor name";
    for (;;) {
        if (void* known = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
            if (mappedFrom(known, file)) {
                result = {true, known};
                break;
            }
            dlclose(known);
            const int other = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (other < 0)
                break;
            others.push_back(other);
            name = kDescriptorPath + std::to_string(other);
            continue;
        }
        dlerror();
        if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))
            result = {true, handle};
        else if (const char* why = dlerror())
            reason = why;
        else
            reason = "unknown error";
        break;
    }
    for (int other : others)
        ::close(other);
    if (!result.opened && errorText)
        *errorText = "doOpen ERROR! : " + path + " :" + reason + "\n";
    return result;
}

} // namespace

OpenResult doOpen(const std::string& path, std::string* errorText)
{
    int fd = -1;
    if (descriptorOf(path, &fd))
        return openDescriptor(path, fd, errorText);
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle)
        return {true, handle};
    if (errorText) {
        const char* reason = dlerror();
        *errorText = "doOpen ERROR! : " + path + " :" + (reason ? reason : "unknown error") + "\n";
    }
    return {};
}

void* doGetProcAddress(void* handle, const char* name)
{
    return handle && name ? dlsym(handle, name) : nullptr;
}

int32_t doClose(void* handle)
{
    if (!handle)
        return Kestrel::kNotProvided;
    return dlclose(handle) == 0 ? 0 : Kestrel::kNotProvided;
}

CKestrelPluginFactory::~CKestrelPluginFactory()
{
    for (const Record& r : records_)
        doClose(r.handle);
}

KestrelPlugin::IKestrelPlugin_203* CKestrelPluginFactory::createKestrelPlugin(int32_t key, const std::string& path,
                                                                             Kestrel::IKestrelSystem_213* system,
                                                                             std::string* errorText)
{
    for (const Record& r : records_)
        if (r.key == key) {
            if (errorText)
                *errorText = "instance key already in use";
            return nullptr;
        }
    const OpenResult opened = doOpen(path, errorText);
    if (!opened.opened)
        return nullptr;
    records_.push_back({key, opened.handle});
    auto entry = reinterpret_cast<CreateKestrelPluginFn>(doGetProcAddress(opened.handle, "createKestrelPlugin_203"));
    if (!entry) {
        if (errorText)
            *errorText = path + ": no entry point createKestrelPlugin_203";
        return nullptr;
    }
    Foundation::IUnknown* object = nullptr;
    try {
        object = entry(system);
    } catch (...) {
        object = nullptr;
    }
    if (!object) {
        if (errorText)
            *errorText = path + ": the entry point made no plug-in";
        return nullptr;
    }
    KestrelPlugin::IKestrelPlugin_203* accessor = KestrelPlugin::makePluginClassAccessor(object);
    object->Release();
    if (!accessor && errorText)
        *errorText = path + ": the plug-in does not answer IKestrelPlugin_203";
    return accessor;
}

int32_t CKestrelPluginFactory::deleteKestrelPlugin(int32_t key)
{
    for (auto it = records_.begin(); it != records_.end(); ++it)
        if (it->key == key) {
            const int32_t r = doClose(it->handle);
            records_.erase(it);
            return r;
        }
    return Kestrel::kNotProvided;
}

} // namespace KestrelHost
