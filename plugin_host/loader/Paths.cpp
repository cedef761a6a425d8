#include "Paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <kestrel/Interfaces.h>

namespace KestrelHost {
namespace fs = std::filesystem;

std::string toSlashPath(const std::string& path)
{
    std::string s = path;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string getParentPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string getFileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

std::string getExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > dot)
        return {};
    return path.substr(dot + 1);
}

std::string getCurrentFolder()
{
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer))
        return {};
    return toSlashPath(buffer);
}

std::string toAbsoluteFolder(const std::string& path)
{
    std::string s = toSlashPath(path);
    if (s.empty())
        return {};
    if (getExtension(s).empty() && s.back() != '/')
        s += "/";
    const std::string r = toSlashPath(s);
    const std::string parent = toSlashPath(getParentPath(r));
    // On this system a path beginning with "/" is absolute; the drive form
    // is kept for paths written that way.
    const bool drive = r.size() > 2 && r[1] == ':' && r[2] == '/';
    const bool rooted = r.size() > 1 && r[0] == '/' && r[1] != '/';
    if (drive || rooted)
        return parent + "/";
    return toSlashPath(getCurrentFolder()) + "/" + parent + "/";
}

bool isPluginLibraryName(const std::string& name)
{
    auto endsWith = [&](const char* tail) {
        const std::string t(tail);
        return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
    };
    // Only real plug-in libraries are loaded on trial: loading runs a
    // library's start-up code, so editor libraries and leftovers such as
    // "x.dll.old" are never opened.
    return name.size() > 4 && endsWith(".dll") && !endsWith("_GUI.dll") && !endsWith("_GUI2.dll") &&
           name != kDefaultEditorName;
}

int32_t listPluginFiles(const std::string& given, std::vector<std::string>& list)
{
    const std::string folder = toSlashPath(toAbsoluteFolder(given));
    struct stat st {};
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Kestrel::code(0x80000001);
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = toSlashPath(folder + it->path().filename().string());
        struct stat entry {};
        if (stat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode))
            continue;
        if (isPluginLibraryName(getFileName(path)))
            found.push_back(path);
    }
    // Sorted, so that catalogue positions do not depend on the file system.
    std::sort(found.begin(), found.end());
    list.insert(list.end(), found.begin(), found.end());
    return 0;
}

namespace {

// Whether a resolved path lies below a resolved folder.
bool liesBelow(const fs::path& file, const fs::path& root)
{
    auto f = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f)
        if (f == file.end() || *f != *r)
            return false;
    return f != file.end();
}

} // namespace

bool isFileInsideFolder(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    const fs::path file = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(file, ec))
        return false;
    const fs::path root = fs::canonical(folder, ec);
    if (ec)
        return false;
    return liesBelow(file, root);
}

CheckedFile::~CheckedFile() { close(); }

CheckedFile::CheckedFile(CheckedFile&& other) noexcept : fd_(other.fd_), loadPath_(std::move(other.loadPath_))
{
    other.fd_ = -1;
    other.loadPath_.clear();
}

CheckedFile& CheckedFile::operator=(CheckedFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        loadPath_ = std::move(other.loadPath_);
        other.fd_ = -1;
        other.loadPath_.clear();
    }
    return *this;
}

void CheckedFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    loadPath_.clear();
}

std::string resolveFolder(const std::string& folder)
{
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec) || ec)
        return {};
    return root.string();
}

CheckedFile CheckedFile::openInside(const std::string& path, const std::string& folder)
{
    return openBelow(path, resolveFolder(folder));
}

std::string CheckedFile::naming(std::string text, const std::string& name) const
{
    if (loadPath_.empty() || loadPath_ == name)
        return text;
    for (size_t at = text.find(loadPath_); at != std::string::npos; at = text.find(loadPath_, at + name.size()))
        text.replace(at, loadPath_.size(), name);
    return text;
}

CheckedFile CheckedFile::openBelow(const std::string& path, const std::string& resolvedRoot)
{
    CheckedFile file;
    if (resolvedRoot.empty() || resolvedRoot.front() != '/')
        return file;
    const fs::path root(resolvedRoot);
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    if (ec)
        return file;
    // The resolved name holds no link of its own; one put there since is not
    // followed.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return file;
    file.fd_ = fd;
    struct stat st {};
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // Where the open file really lies: a folder on the way swapped for a
    // link shows here, whatever the name said.
    const fs::path opened = fs::read_symlink(self, ec);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ec || !liesBelow(opened, root)) {
        file.close();
        return file;
    }
    file.loadPath_ = self;
    return file;
}

} // namespace KestrelHost
