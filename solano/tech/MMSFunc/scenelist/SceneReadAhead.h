// One scene file read and decoded ahead of its recall on a worker thread:
// while a scene is in use, the next one's file is read, decompressed and
// checked (work that touches nothing but the file), and its recall takes the
// result in place of reading. One file at a time, so one scene's data at
// most are held.
#pragma once
#include <memory>
#include <string>
#include <thread>

#include "FileCacheResult.h"
#include "scenelist/SceneItem.h"

namespace MMSFUNC {

class SceneReadAhead {
public:
    SceneReadAhead() = default;
    ~SceneReadAhead() { cancel(); }
    SceneReadAhead(const SceneReadAhead&) = delete;
    SceneReadAhead& operator=(const SceneReadAhead&) = delete;

    // Starts reading fileName of folder; a read still running is stopped
    // first and its result dropped. A worker that cannot be started leaves
    // the file to be read at its recall.
    void start(const std::string& folder, const std::string& fileName);
    // The result for fileName: waits for its read to end (for the worker's
    // answer, never for a clock). Null when the read was of another file
    // (which is then stopped) or did not succeed; either way no read is
    // running afterwards.
    std::unique_ptr<SceneItemImplForNimbus::DecodedFile> take(const std::string& fileName);
    // Stops a running read and drops any result.
    void cancel();
    const std::string& fileName() const { return fileName_; }

private:
    std::thread worker_;
    std::string fileName_;
    FILECACHE::AbortFlag abort_{0};
    // Written by the worker alone; read only once it is joined.
    std::unique_ptr<SceneItemImplForNimbus::DecodedFile> result_;
};

} // namespace MMSFUNC
