// Shared by the show-file load and save and the item extraction: the item
// tables and the reason the load under way failed.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "FileAccessor.h"
#include "ProjectFile.h"
#include "fsw.h"

namespace MMSFUNC::project_detail {

struct Tables {
    std::mutex mutex;
    bool built = false;
    ItemTable current;
    ItemTable preload;
    std::string preloadFolder;
    std::string working;
};

Tables& tables();

// Notes the first reason the load under way failed.
void noteLoadProblem(const std::string& text);

inline bool exists(const std::string& path)
{
    uint32_t attributes = 0;
    return fsw_getAttributes(&attributes, path.c_str()) == 0;
}

// A name stored in a show file names a file directly inside its item folder.
inline bool isBareFileName(const std::string& name)
{
    return FILECACHE::isBareFileName(name.c_str());
}

} // namespace MMSFUNC::project_detail
