// The scene executor owns the engine's scene list and the locking proxy that
// every task reaches it through; the library-list pair is a console library
// list with the communicator decorator over it.
#pragma once

#include <cstdint>
#include <memory>

#include "scene_lists.h"

class SceneExecutor {
public:
    SceneExecutor();
    ~SceneExecutor();
    SceneExecutor(const SceneExecutor&) = delete;
    SceneExecutor& operator=(const SceneExecutor&) = delete;

    uint32_t initialize(const SCENE_EXECUTOR_REQUEST* request);
    // Polls the scene folder through the proxy.
    uint32_t callProxySlot51(uint32_t value);
    void finalize();

    MMSFUNC::ISceneList* sceneList() const { return sceneList_; }
    MMSFUNC::ISceneList* proxy() const { return proxy_; }
    void* engine() const { return engine_; }

private:
    MMSFUNC::ISceneList* sceneList_ = nullptr;
    MMSFUNC::ISceneList* proxy_ = nullptr;
    void* engine_ = nullptr;
    std::unique_ptr<MMSFUNC::RecursiveMutex> mutex_;
};

class LibraryListPair {
public:
    LibraryListPair() = default;
    LibraryListPair(const LibraryListPair&) = delete;
    LibraryListPair& operator=(const LibraryListPair&) = delete;

    uint32_t initialize(const LIBRARY_LIST_REQUEST* request);
    void release();
    bool contains(const void* pointer) const;

    MMSFUNC::LibraryListForNimbusConsole* list() const { return list_; }
    MMSFUNC::ILibraryList* communicator() const { return communicator_; }

private:
    MMSFUNC::LibraryListForNimbusConsole* list_ = nullptr;
    MMSFUNC::ILibraryList* communicator_ = nullptr;
};
