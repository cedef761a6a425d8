// The process-wide loader that saves and loads a chosen part of a show file
// (the items a load item selector picks). The KX40 engine's loader is
// SelectedItemLoaderForNimbus (config/).
#pragma once
#include <cstdint>
#include <string>

#include "FileCacheResult.h"
#include "MBDF.h"
#include "ProjectFile.h"

namespace FILECACHE {
class FileAccessor;
}

namespace MMSFUNC {

class LoadItemSelector;

// Told of what a show file holds (listItems).
class IItemReport {
public:
    virtual ~IItemReport() = default;
    virtual void item(const char* key) = 0;
    virtual void entry(const char* number, const char* title) = 0;
    virtual void setupFile(const char* path) = 0;
};

class SelectedItemLoader {
public:
    virtual ~SelectedItemLoader() = default;
    virtual uint32_t saveProject(const ItemTable&, const char*, FILECACHE::MBDF&, const FILECACHE::AbortFlag*,
                                 FILECACHE::IMBDFObserver*, LoadItemSelector*)
    {
        return 0;
    }
    virtual uint32_t loadProject(const ItemTable&, const char*, FILECACHE::FileAccessor&, FILECACHE::MBDF&,
                                 const FILECACHE::AbortFlag*, FILECACHE::IMBDFObserver*, LoadItemSelector*, uint32_t)
    {
        return 0;
    }
    virtual uint32_t listItems(IItemReport*, const ItemTable&, const char*, FILECACHE::FileAccessor&,
                               FILECACHE::MBDF&, const FILECACHE::AbortFlag*, FILECACHE::IMBDFObserver*,
                               LoadItemSelector*)
    {
        return 0;
    }
    virtual uint32_t reserved5() { return 0x80000000u; }
    virtual uint32_t reserved6() { return 0; }
    virtual bool canLoad(FILECACHE::MBDF&, FILECACHE::IMBDFObserver*, LoadItemSelector*, const FILECACHE::AbortFlag*)
    {
        return true;
    }

    static uint32_t registerInstance(SelectedItemLoader* loader);
    static SelectedItemLoader* getInstance();
    // Forgets the registered loader (the owner's end).
    static void unregisterInstance(SelectedItemLoader* loader);
    // The working folder followed by "__preload/", created.
    static uint32_t makePreloadDirectory(std::string* path);
};

} // namespace MMSFUNC
