#include "scene_list_standins.h"

#include <cstring>
#include <new>

#include "scene_lists.h"

namespace {

class StandinSceneList : public MMSFUNC::ISceneList {
public:
    StandinSceneList() { ++listStandins().liveLists; }
    ~StandinSceneList() override { --listStandins().liveLists; }
    uint32_t findItem(MMSFUNC::ListItemHandle*, const char*) override { return 0; }
    // No item: the handle's index lies outside the list.
    uint32_t paste(const MMSFUNC::ListItemHandle&, const void*, uint32_t) override { return 0x8000000f; }
    uint32_t checkModification() override { return listStandins().modificationResult; }
};

// The locking proxy owns its decorator only; the list and mutex stay the
// caller's.
class StandinProxy : public MMSFUNC::ExclusiveSceneList {
public:
    StandinProxy(MMSFUNC::ISceneList* list, MMSFUNC::RecursiveMutex* mutex) : ExclusiveSceneList(list, mutex)
    {
        ++listStandins().liveLists;
    }
    ~StandinProxy() override { --listStandins().liveLists; }
};

class StandinLibraryList : public MMSFUNC::LibraryListForNimbusConsole {
public:
    StandinLibraryList() { ++listStandins().liveLists; }
    ~StandinLibraryList() override { --listStandins().liveLists; }
    uint32_t getStoredItemCount() override { return 0; }
    uint32_t initialize(void*, void*, void*, void*, const char* presetFolder, void*, void*) override
    {
        LIST_STANDIN_CONTROL& c = listStandins();
        std::strncpy(c.lastPresetFolder, presetFolder ? presetFolder : "", sizeof c.lastPresetFolder - 1);
        return c.initializeResult;
    }
};

class StandinCommunicator : public MMSFUNC::ILibraryList {
public:
    explicit StandinCommunicator(MMSFUNC::ILibraryList* list) : list_(list) { ++listStandins().liveLists; }
    ~StandinCommunicator() override { --listStandins().liveLists; }
    uint32_t getStoredItemCount() override { return list_->getStoredItemCount(); }

private:
    MMSFUNC::ILibraryList* list_;
};

} // namespace

LIST_STANDIN_CONTROL& listStandins()
{
    static LIST_STANDIN_CONTROL control;
    return control;
}

MMSFUNC::ISceneList* createSceneListForNimbusConsole(const SCENE_EXECUTOR_REQUEST* request)
{
    if (request == nullptr || request->field == nullptr || listStandins().failSceneList)
        return nullptr;
    return new (std::nothrow) StandinSceneList;
}

MMSFUNC::ISceneList* createProxySceneListForNimbusConsole(MMSFUNC::ISceneList* sceneList,
                                                          MMSFUNC::RecursiveMutex* mutex, void*, void*, void*)
{
    // A proxy whose mutex has no semaphore would serialise nothing.
    if (sceneList == nullptr || mutex == nullptr || !mutex->isCreated() || listStandins().failProxy)
        return nullptr;
    return new (std::nothrow) StandinProxy(sceneList, mutex);
}

MMSFUNC::LibraryListForNimbusConsole* createLibraryListForNimbusConsole()
{
    if (listStandins().failLibraryList)
        return nullptr;
    return new (std::nothrow) StandinLibraryList;
}

MMSFUNC::ILibraryList* createLibraryListForNimbusConsoleWithCommunicator(MMSFUNC::ILibraryList* list,
                                                                        void* communicator, void*, void*, void*)
{
    if (list == nullptr || communicator == nullptr || listStandins().failCommunicator)
        return nullptr;
    return new (std::nothrow) StandinCommunicator(list);
}
