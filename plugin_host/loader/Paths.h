// Path texts of the plug-in folders ("/" separated) and the listing of the
// plug-in library files of a folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KestrelHost {

std::string toSlashPath(const std::string& path);
std::string getParentPath(const std::string& path);
std::string getFileName(const std::string& path);
std::string getExtension(const std::string& path);
std::string getCurrentFolder();
// Absolute folder in slash form ending in "/"; a path with an extension
// names a file and gives its folder. Empty for an empty path.
std::string toAbsoluteFolder(const std::string& path);

// Whether a file name is a plug-in library candidate: it ends in ".dll" and
// is not an editor library ("_GUI.dll", "_GUI2.dll", the default editor).
bool isPluginLibraryName(const std::string& fileName);

// Appends the plug-in library files of a folder (not its sub-folders), in
// name order. 0, or 0x80000001 when the folder does not exist.
int32_t listPluginFiles(const std::string& folder, std::vector<std::string>& list);

// Whether a path names a regular file lying directly or deeper inside the
// folder once links are resolved.
bool isFileInsideFolder(const std::string& path, const std::string& folder);

// The folder as the system resolves it now: absolute, with no link, "." or
// ".." left; empty when it does not exist. Kept from one moment, it pins the
// folder: a folder on the way swapped for a link later leads somewhere else,
// and a file reached through it no longer lies below the pinned folder.
std::string resolveFolder(const std::string& folder);

// A library file opened once for loading. The check is made on the open
// file itself (where the system says the descriptor leads), and the library
// is loaded through the descriptor, so a name swapped for a link between
// the check and the load changes nothing: what loads is what was checked.
// Every plug-in and editor library is loaded this way; the name a library
// is known by (catalogue, editor names) is never itself given to the loader.
class CheckedFile {
public:
    CheckedFile() = default;
    ~CheckedFile();
    CheckedFile(CheckedFile&& other) noexcept;
    CheckedFile& operator=(CheckedFile&& other) noexcept;
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    // Opens a regular file that lies inside the folder once links are
    // resolved; not open otherwise.
    static CheckedFile openInside(const std::string& path, const std::string& folder);
    // The same below a folder pinned earlier by resolveFolder, taken as it
    // was then. An empty root opens nothing.
    static CheckedFile openBelow(const std::string& path, const std::string& resolvedRoot);
    bool isOpen() const { return fd_ >= 0; }
    // A path that reaches the opened file and nothing else for as long as
    // this object lives.
    const std::string& loadPath() const { return loadPath_; }
    // A loader's text with the descriptor's name put back to the name the
    // file is known by, for the user.
    std::string naming(std::string text, const std::string& name) const;

private:
    void close();
    int fd_ = -1;
    std::string loadPath_;
};

inline constexpr const char* kDefaultEditorName = "DefaultEditor-win32-kes_GUI.dll";

} // namespace KestrelHost
