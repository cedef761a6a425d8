#include "config/ProjectFileForNimbus.h"

#include <cstring>

#include "FileAccessor.h"
#include "LoadItemSelector.h"
#include "config/SelectedItemLoaderForNimbus.h"

namespace MMSFUNC {

namespace {

class CopyStrategy : public ProjectFileForNimbus::IFileStrategy {
public:
    uint32_t transfer(const char* source, const char* target) override
    {
        return FILECACHE::copyFile(source, target);
    }
};

class MoveStrategy : public ProjectFileForNimbus::IFileStrategy {
public:
    uint32_t transfer(const char* source, const char* target) override
    {
        return FILECACHE::renamePath(source, target);
    }
};

bool isNamed(LoadItemSelector* selector, const char* name)
{
    const char* own = selector ? selector->getLoadTypeName() : nullptr;
    return own && std::strcmp(own, name) == 0;
}

} // namespace

uint32_t ProjectFileForNimbus::listItemFiles(const char* key, FileItemList& list, bool preload)
{
    if (!key)
        return 0x80000000u;
    const ItemTable& items = preload ? preloadItems() : currentItems();
    const auto it = items.find(key);
    if (it == items.end())
        return 0x80000000u;
    return addItem(list, it->second.c_str());
}

uint32_t ProjectFileForNimbus::listSnapshotFiles(FileItemList& list, bool preload)
{
    return listItemFiles("Snapshot", list, preload);
}

uint32_t ProjectFileForNimbus::clearItemFolders(const ItemTable& items)
{
    const std::string root = workingFolderRoot();
    uint32_t failure = 0;
    for (const auto& item : items) {
        // A folder that is a link (or lies outside) is not emptied: its
        // entries are not the working folder's.
        if (!FILECACHE::isFolderInside(root.c_str(), item.second.c_str())) {
            failure = 0x80000000u;
            continue;
        }
        FileItemList list;
        uint32_t unlisted = 0;
        addItem(list, item.second.c_str(), &unlisted);
        if (unlisted)
            failure = 0x80000000u;
        for (const auto& pair : list)
            if (FILECACHE::removeEntryInside(root.c_str(), pair.first.c_str(), pair.second.c_str(), true) != 0)
                failure = 0x80000000u;
    }
    return failure;
}

uint32_t ProjectFileForNimbus::transferFiles(const std::string& target, const std::string& source,
                                             IFileStrategy& strategy)
{
    const std::string root = workingFolderRoot();
    if (!FILECACHE::isFolderInside(root.c_str(), target.c_str()) ||
        !FILECACHE::isFolderInside(root.c_str(), source.c_str()))
        return 0x80000000u;
    FILECACHE::makeDirectory(target.c_str());
    if (!FILECACHE::fileExists(source.c_str()))
        return 0;  // nothing was preloaded for this item
    FileItemList list;
    const uint32_t r = addItem(list, source.c_str());
    if (r != 0)
        return r;
    uint32_t failure = 0;
    for (const auto& pair : list) {
        const std::string from = FILECACHE::joinPath(pair.first.c_str(), pair.second.c_str());
        const std::string to = FILECACHE::joinPath(target.c_str(), pair.second.c_str());
        if (strategy.transfer(from.c_str(), to.c_str()) != 0)
            failure = 0x80000000u;
    }
    return failure;
}

uint32_t ProjectFileForNimbus::copyFiles(const std::string& target, const std::string& source)
{
    CopyStrategy copy;
    return transferFiles(target, source, copy);
}

uint32_t ProjectFileForNimbus::moveFiles(const std::string& target, const std::string& source)
{
    MoveStrategy move;
    return transferFiles(target, source, move);
}

uint32_t ProjectFileForNimbus::loadToPreload(const char* name, const FILECACHE::AbortFlag* abort,
                                             FILECACHE::IMBDFObserver* observer, LoadItemSelector* selector,
                                             uint32_t importOption)
{
    if (isNamed(selector, "Snapshot")) {
        // Files left in the preload folder would be merged as if they came from the show file.
        if (clearItemFolders(preloadItems()) != 0)
            return 0x80000000u;
        const auto current = currentItems().find("SceneList");
        const auto preload = preloadItems().find("SceneList");
        if (current != currentItems().end() && preload != preloadItems().end() &&
            copyFiles(preload->second, current->second) != 0)
            return 0x80000000u;
    }
    return loadItems(preloadItems(), name, abort, observer, selector, importOption);
}

uint32_t ProjectFileForNimbus::commitPreload(LoadItemSelector* selector)
{
    uint32_t failure = 0;
    if (!selector || isNamed(selector, "All")) {
        // The whole working folder changes in one step, or not at all.
        failure = replaceItemFolders(currentItems(), preloadItems());
    } else {
        if (isNamed(selector, "Snapshot")) {
            if (SelectedItemLoaderForNimbus* loader = dynamic_cast<SelectedItemLoaderForNimbus*>(
                    SelectedItemLoader::getInstance()))
                failure |= loader->removeSelectedItems(currentItems(), selector);
        }
        for (const auto& item : preloadItems()) {
            const auto current = currentItems().find(item.first);
            if (current != currentItems().end())
                failure |= moveFiles(current->second, item.second);
        }
    }
    if (!failure && !preloadFolder().empty())
        FILECACHE::removePath(preloadFolder().c_str(), true);
    return failure ? 0x80000000u : 0;
}

} // namespace MMSFUNC
