// The information of many scene files read ahead on a few workers, for a
// list read anew (a show load lists every scene of the show at once).
#pragma once
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileCacheResult.h"
#include "scenelist/SceneItem.h"

namespace MMSFUNC {

// Each worker reads and checks its own files (work that touches nothing
// but the file: SceneItemImplForNimbus::decodeInformationAhead); the caller
// takes the results in its own order and imports them on its own thread.
// Workers keep at most kWindow files ahead of the caller, so the memory
// held stays small whatever the number of files. Without a worker the
// caller reads each file itself when it asks for it.
class SceneInfoReadAhead {
public:
    SceneInfoReadAhead(std::string folder, std::vector<std::string> fileNames);
    ~SceneInfoReadAhead() { stop(); }
    SceneInfoReadAhead(const SceneInfoReadAhead&) = delete;
    SceneInfoReadAhead& operator=(const SceneInfoReadAhead&) = delete;

    // The information of file k, waiting for the worker that reads it (for
    // its answer, never for a clock); null where the read ahead did not
    // succeed, leaving the file to the item's own read. Each k once.
    std::unique_ptr<SceneItemImplForNimbus::DecodedInformation> take(size_t k);
    // No file is started after this; the reads running are stopped and
    // waited for.
    void stop();

private:
    static constexpr unsigned kMaxWorkers = 3;
    static constexpr size_t kWindow = 16;

    void work();
    // Claims the next file; false when none is left, the work stopped, or a
    // worker would run too far ahead of the caller (it then waits).
    bool claim(size_t* k, bool worker);
    void run(size_t k);

    const std::string folder_;
    const std::vector<std::string> fileNames_;
    std::vector<std::unique_ptr<SceneItemImplForNimbus::DecodedInformation>> results_;
    std::vector<bool> done_;
    FILECACHE::AbortFlag abort_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;
    size_t taken_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace MMSFUNC
