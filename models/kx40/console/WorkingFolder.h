// The console software's working folder ("Working" in this process's own
// working area, see plfu_openWorkingArea): each KX40 object starts from an
// empty one, as a console starts from its own memory, so that nothing of an
// earlier conversion (scenes, libraries, backups) leaks into the next, and
// a cancelled conversion leaves nothing behind for it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Kx40Host {

// The folder the console software works in, from its platform; empty with
// the reason in *error when it cannot be told exactly.
std::filesystem::path consoleWorkingFolder(std::string* error = nullptr);

struct WipeOutcome {
    bool wiped = false;
    std::string refusedBecause;  // set when nothing was touched
    std::size_t removed = 0;
    std::vector<std::string> notRemoved;
};

// Removes every file below the folder and keeps the folders. Only an
// absolute folder named "Working" that is itself no link is emptied; a link
// below it is removed as a link, never followed, so nothing outside the
// folder is touched. keepInitialScene keeps the files named
// "InitialSceneData.dms", which a running console goes on using. The
// program's settings files at the top of the folder ("*.ini") and hidden
// entries are left alone, and a folder that does not exist is not made.
WipeOutcome wipeWorkingFolder(const std::filesystem::path& folder, bool keepInitialScene);

} // namespace Kx40Host
