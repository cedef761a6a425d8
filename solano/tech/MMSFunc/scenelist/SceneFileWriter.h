// Scene files compressed and written away from the thread that stored them.
//
// A store takes everything the file will hold (the exported fields, the
// information, the filters, the file id) on its own thread under the list's
// lock, as always; only the compression of that private copy, the file's
// bytes and the rename under the final name are left to one writer thread.
// Whoever reads the file or the folder afterwards waits for the write first
// (see SceneItemImplForNimbus::finishWrites and SceneList).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace FILECACHE {
class MBDF;
}

namespace MMSFUNC {

// One scene file given to the writer.
class PendingSceneWrite {
public:
    enum class Kind { Store, InfoEdit };
    // write: the item's own writing of a container under a path (compression,
    // bytes, rename); answers 0 or the file layer's failure.
    using WriteFunction = uint32_t (*)(FILECACHE::MBDF& container, const std::string& path);

    PendingSceneWrite(Kind kind, std::string number, std::string path, std::unique_ptr<FILECACHE::MBDF> container,
                      WriteFunction write);
    ~PendingSceneWrite();
    PendingSceneWrite(const PendingSceneWrite&) = delete;
    PendingSceneWrite& operator=(const PendingSceneWrite&) = delete;

    // Waits until the file is written or its write failed: the write's answer.
    uint32_t wait();
    bool isDone() const;
    Kind kind() const { return kind_; }
    const std::string& number() const { return number_; }
    // The scene's number as its list knows it, for the words of a failure
    // (set by the storing thread; the writer never reads it).
    void setNumber(std::string number) { number_ = std::move(number); }
    const std::string& path() const { return path_; }
    // The container as written (its blocks keep the streams they were
    // written with); only once wait() answered.
    FILECACHE::MBDF& container() { return *container_; }

    // Runs the write on the calling thread; the writer's thread calls it.
    void run();

private:
    const Kind kind_;
    std::string number_;
    const std::string path_;
    std::unique_ptr<FILECACHE::MBDF> container_;
    const WriteFunction write_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    uint32_t result_ = 0;
};

// While an object of this class lives on a thread, stores and information
// edits of scene items made on that thread leave the compression and writing
// of their file to the writer thread. Only a conversion opens one: its
// working folder is its own, so nothing but the conversion itself reads the
// file before it waited for it.
class DeferredSceneWrites {
public:
    DeferredSceneWrites();
    ~DeferredSceneWrites();
    DeferredSceneWrites(const DeferredSceneWrites&) = delete;
    DeferredSceneWrites& operator=(const DeferredSceneWrites&) = delete;
    static bool active();
    // Leaves the deferral on for this thread beyond any object's life, until
    // switched off (a conversion's stores and the edits of their information
    // that follow them, up to its save).
    static void keepOnThisThread(bool on);
};

// Hands a write to the writer thread. At most two writes wait or run at a
// time: a third waits here until the oldest is done. The write is noted as
// this thread's (see finishDeferredSceneWrites).
void submitSceneWrite(const std::shared_ptr<PendingSceneWrite>& write);

// Waits until the writer has no write left, whichever thread handed it over:
// for what replaces or empties a folder that writes may still go to.
void waitForSceneWritesToDrain();

// For tests: a check the writer thread asks before each write; a non-zero
// answer fails that write with it, nothing written (null: none).
using SceneWriteCheck = uint32_t (*)(const std::string& path);
void setSceneWriteCheckForTest(SceneWriteCheck check);

// Waits for every write this thread handed to the writer and answers those
// that failed, each once (a later call does not answer them again).
std::vector<std::shared_ptr<PendingSceneWrite>> finishDeferredSceneWrites();

} // namespace MMSFUNC
