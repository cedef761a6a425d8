#include "WorkingFolder.h"

#include "olib_log.h"
#include "plfu_paths.h"

namespace fs = std::filesystem;

namespace Kx40Host {

namespace {

bool isHidden(const fs::path& p)
{
    const std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

} // namespace

fs::path consoleWorkingFolder(std::string* error)
{
    char folder[PLFU_PATH_SIZE] = "";
    // A truncated answer is refused: a shortened path names another folder.
    if (plfu_getWorkingFolder(folder, sizeof folder) != 0) {
        if (error)
            *error = "the console's working folder cannot be told";
        return {};
    }
    return fs::path(folder);
}

WipeOutcome wipeWorkingFolder(const fs::path& given, bool keepInitialScene)
{
    WipeOutcome out;
    fs::path folder = given;
    if (!folder.empty() && !folder.has_filename())
        folder = folder.parent_path();
    if (folder.empty() || !folder.is_absolute())
        out.refusedBecause = "not an absolute path";
    else if (folder.lexically_normal() != folder)
        out.refusedBecause = "not a plain path";
    else if (folder.filename() != "Working")
        out.refusedBecause = "not the console's Working folder";
    if (!out.refusedBecause.empty()) {
        olib_log("working folder [%s] left alone: %s\n", given.c_str(), out.refusedBecause.c_str());
        return out;
    }
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (ec || status.type() == fs::file_type::not_found) {
        out.wiped = true;  // nothing to empty
        return out;
    }
    if (status.type() != fs::file_type::directory) {
        out.refusedBecause = "not a folder of its own";
        olib_log("working folder [%s] left alone: %s\n", given.c_str(), out.refusedBecause.c_str());
        return out;
    }

    std::vector<fs::path> files;
    // The iterator does not enter linked folders; a link is an entry like a file.
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        if (isHidden(p)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                it.disable_recursion_pending();
            continue;
        }
        const fs::file_type type = it->symlink_status(ec).type();
        if (type == fs::file_type::directory)
            continue;
        if (keepInitialScene && p.filename() == "InitialSceneData.dms")
            continue;
        // The program's own settings (unit, descriptor folders) live beside
        // the console's data; they are not a conversion's.
        if (it.depth() == 0 && p.extension() == ".ini")
            continue;
        files.push_back(p);
    }
    if (ec)
        olib_log("working folder [%s] not listed whole: %s\n", folder.c_str(), ec.message().c_str());
    for (const fs::path& p : files) {
        std::error_code rc;
        if (fs::remove(p, rc) && !rc) {
            ++out.removed;
        } else {
            olib_log("Error:QFile::remove(path = %s)\n", p.c_str());
            out.notRemoved.push_back(p.string());
        }
    }
    out.wiped = true;
    return out;
}

} // namespace Kx40Host
