#include "SelectedItemLoader.h"

#include <atomic>

#include "FileAccessor.h"

namespace MMSFUNC {

namespace {
std::atomic<SelectedItemLoader*> g_loader{nullptr};
}

uint32_t SelectedItemLoader::registerInstance(SelectedItemLoader* loader)
{
    SelectedItemLoader* none = nullptr;
    if (!loader || !g_loader.compare_exchange_strong(none, loader))
        return 0x80000001u;
    return 0;
}

SelectedItemLoader* SelectedItemLoader::getInstance()
{
    return g_loader.load();
}

void SelectedItemLoader::unregisterInstance(SelectedItemLoader* loader)
{
    g_loader.compare_exchange_strong(loader, nullptr);
}

uint32_t SelectedItemLoader::makePreloadDirectory(std::string* path)
{
    if (!path)
        return 0x80000000u;
    *path = ProjectFile::preloadFolder();
    if (path->empty())
        return 0x80000000u;
    FILECACHE::makeDirectory(path->c_str());
    // A preload folder that is a link would carry extracted files elsewhere.
    if (!FILECACHE::isFolderInside(workingFolderRoot().c_str(), path->c_str())) {
        path->clear();
        return 0x80000000u;
    }
    return 0;
}

} // namespace MMSFUNC
