#include "SceneExecutor.h"

#include <string>

#include "krnl_services.h"
#include "plfu_paths.h"

SceneExecutor::SceneExecutor() : mutex_(std::make_unique<MMSFUNC::RecursiveMutex>()) {}

SceneExecutor::~SceneExecutor()
{
    finalize();
}

uint32_t SceneExecutor::initialize(const SCENE_EXECUTOR_REQUEST* request)
{
    dbgPrint("SceneExecutor::initialize  begin\n");
    if (request == nullptr || request->field == nullptr || request->engine == nullptr)
        return 0x80000001;
    if (sceneList_ != nullptr)
        return 0x80000002;
    sceneList_ = createSceneListForNimbusConsole(request);
    if (sceneList_ == nullptr)
        return 0x80000006;
    proxy_ = createProxySceneListForNimbusConsole(sceneList_, mutex_.get(), request->proxyValues[0],
                                                  request->proxyValues[1], request->proxyValues[2]);
    if (proxy_ == nullptr)
        return 0x80000000;
    engine_ = request->engine;
    return 0;
}

uint32_t SceneExecutor::callProxySlot51(uint32_t)
{
    if (proxy_ == nullptr)
        return 0x80000000;
    return (proxy_->checkModification() & 0x80000000u) ? 0x80000004 : 0;
}

void SceneExecutor::finalize()
{
    delete proxy_;
    proxy_ = nullptr;
    delete sceneList_;
    sceneList_ = nullptr;
    mutex_.reset();
}

uint32_t LibraryListPair::initialize(const LIBRARY_LIST_REQUEST* request)
{
    if (request == nullptr || request->librarySettings == nullptr || request->communicator == nullptr)
        return 0x80000001;
    if (list_ != nullptr)
        return 0x80000002;
    std::string folder;
    if (request->presetSubfolder != nullptr) {
        // Without the folder table the folder would land at the file-system
        // root: refused.
        const char* preset = plfu_getFolderPath("Preset");
        if (preset == nullptr || preset[0] == '\0')
            return 0x80000001;
        folder = preset;
        if (folder.back() != '/' && folder.back() != '\\')
            folder += '/';
        folder += request->presetSubfolder;
    }
    MMSFUNC::LibraryListForNimbusConsole* list = createLibraryListForNimbusConsole();
    if (list == nullptr)
        return 0x80000006;
    const uint32_t r = list->initialize(request->owner, nullptr, request->librarySettings, request->settings2,
                                        request->presetSubfolder ? folder.c_str() : nullptr, request->values[0],
                                        request->values[1]);
    if (r & 0x80000000u) {
        delete list;
        return r;
    }
    MMSFUNC::ILibraryList* communicator = createLibraryListForNimbusConsoleWithCommunicator(
        list, request->communicator, request->communicatorValues[0], request->communicatorValues[1],
        request->communicatorValues[2]);
    if (communicator == nullptr) {
        delete list;
        return 0x80000000;
    }
    list_ = list;
    communicator_ = communicator;
    return r;
}

void LibraryListPair::release()
{
    delete communicator_;
    communicator_ = nullptr;
    delete list_;
    list_ = nullptr;
}

bool LibraryListPair::contains(const void* pointer) const
{
    return pointer != nullptr && (pointer == list_ || pointer == communicator_);
}
