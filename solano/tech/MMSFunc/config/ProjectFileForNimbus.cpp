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
    for (const auto& item : items) {
        FileItemList list;
        addItem(list, item.second.c_str());
        for (const auto& pair : list)
            FILECACHE::removePath(FILECACHE::joinPath(pair.first.c_str(), pair.second.c_str()).c_str(), true);
    }
    return 0;
}

uint32_t ProjectFileForNimbus::transferFiles(const std::string& target, const std::string& source,
                                             IFileStrategy& strategy)
{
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
        clearItemFolders(preloadItems());
        const auto current = currentItems().find("SceneList");
        const auto preload = preloadItems().find("SceneList");
        if (current != currentItems().end() && preload != preloadItems().end())
            copyFiles(preload->second, current->second);
    }
    return loadItems(preloadItems(), name, abort, observer, selector, importOption);
}

uint32_t ProjectFileForNimbus::commitPreload(LoadItemSelector* selector)
{
    if (!selector || isNamed(selector, "All")) {
        clearItemFolders(currentItems());
    } else if (isNamed(selector, "Snapshot")) {
        if (SelectedItemLoaderForNimbus* loader = dynamic_cast<SelectedItemLoaderForNimbus*>(
                SelectedItemLoader::getInstance()))
            loader->removeSelectedItems(currentItems(), selector);
    }
    uint32_t failure = 0;
    for (const auto& item : preloadItems()) {
        const auto current = currentItems().find(item.first);
        if (current != currentItems().end())
            failure |= moveFiles(current->second, item.second);
    }
    if (!failure && !preloadFolder().empty())
        FILECACHE::removePath(preloadFolder().c_str(), true);
    return failure ? 0x80000000u : 0;
}

} // namespace MMSFUNC
