// The KX40 engine's show file: a load in two steps. The file is first
// extracted into the preload folder (the item folder layout below the
// working folder's "__preload/"), then the preloaded files are moved over
// the current item folders.
#pragma once
#include <cstdint>
#include <string>

#include "ProjectFile.h"

namespace MMSFUNC {

class ProjectFileForNimbus : public ProjectFile {
public:
    class IFileStrategy {
    public:
        virtual ~IFileStrategy() = default;
        virtual uint32_t transfer(const char* source, const char* target) = 0;
    };

    static uint32_t listItemFiles(const char* key, FileItemList& list, bool preload);
    static uint32_t listSnapshotFiles(FileItemList& list, bool preload);
    // Empties every item folder; a folder that is a link, or an entry that
    // cannot be listed or removed, makes the answer 0x80000000.
    static uint32_t clearItemFolders(const ItemTable& items);
    // Every entry of the source folder into the target folder. A transfer
    // that fails is reported (0x80000000) and its file left where it was.
    static uint32_t copyFiles(const std::string& target, const std::string& source);
    static uint32_t moveFiles(const std::string& target, const std::string& source);
    static uint32_t transferFiles(const std::string& target, const std::string& source, IFileStrategy& strategy);

    uint32_t loadToPreload(const char* name, const FILECACHE::AbortFlag* abort, FILECACHE::IMBDFObserver* observer,
                           LoadItemSelector* selector, uint32_t importOption);
    // Moves the preloaded items into place (a whole file all or nothing,
    // replaceItemFolders); the preload folder is removed only when every file
    // arrived, else kept and 0x80000000 answered.
    static uint32_t commitPreload(LoadItemSelector* selector);
};

} // namespace MMSFUNC
