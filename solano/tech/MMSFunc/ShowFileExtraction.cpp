// Extracting a show file's items: into a staging folder first, then in
// place of the item folders' contents, undone when any part fails.
#include "ProjectFile.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/stat.h>

#include "Field.h"
#include "FileAccessor.h"
#include "LibraryKind.h"
#include "LoadItemSelector.h"
#include "MBDFFileBlock.h"
#include "MBDFMMSBlocks.h"
#include "ModelSetting.h"
#include "ProjectFileDetail.h"
#include "SelectedItemLoader.h"
#include "fsw.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"

namespace MMSFUNC {

using FILECACHE::FileAccessor;
using FILECACHE::IMBDFObserver;
using namespace project_detail;

namespace {

constexpr const char* kExtracting = "Extracting files...";
constexpr const char* kFinished = "Finshed.";  // spelt so by the console
constexpr const char* kAbortedText = "Aborted.";
// What an item file is decoded into and written out by at a time: each piece
// is one write, so small pieces only multiply the calls for the same bytes.
constexpr uint32_t kExtractPieceSize = 64 * 1024;

// What an extraction's failure code says about the block.
std::string extractionWords(uint32_t code)
{
    switch (code) {
    case FILECACHE::kCorrupt: return "its contents are damaged";
    case FILECACHE::kDiskFull: return "the disk is full";
    case FILECACHE::kIoError: return "it could not be written into the console's working folder";
    case FILECACHE::kBadArgument: return "its stored name leads outside its item folder";
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "it could not be extracted (0x%08X)", unsigned(code));
        return text;
    }
    }
}

bool isDirectory(const std::string& path)
{
    bool directory = false;
    return FILECACHE::getAttributes(path.c_str(), nullptr, nullptr, nullptr, &directory) == 0 && directory;
}

uint32_t moveEntry(const std::string& from, const std::string& to)
{
    if (FILECACHE::renamePath(from.c_str(), to.c_str()) == 0)
        return 0;
    // Another file system: a file is copied, then the copy's source removed.
    if (isDirectory(from) || FILECACHE::copyFile(from.c_str(), to.c_str()) != 0)
        return 0x80000000u;
    if (FILECACHE::removePath(from.c_str(), false) != 0) {
        FILECACHE::removePath(to.c_str(), false);
        return 0x80000000u;
    }
    return 0;
}

std::string withoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Below the working folder, or below the show-file folder when the working
// folder is unknown.
std::string workingPlace(const char* fallback, const char* name)
{
    std::string w = tables().working;
    if (w.empty())
        w = std::string(fallback ? fallback : ".") + "/";
    return w + name;
}

struct Move {
    std::string from;
    std::string to;
};

// True when a file (or an entry that cannot be listed) lies anywhere below path.
bool holdsAnyFile(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return true;
    FileItemList entries;
    uint32_t unlisted = 0;
    if (ProjectFile::addItem(entries, path.c_str(), &unlisted) != 0 || unlisted != 0)
        return true;
    return std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        return holdsAnyFile(FILECACHE::joinPath(entry.first.c_str(), entry.second.c_str()));
    });
}

// Moves back what was moved, last first; false when anything stayed.
bool undoMoves(std::vector<Move>& done)
{
    bool complete = true;
    for (auto it = done.rbegin(); it != done.rend(); ++it)
        complete = moveEntry(it->to, it->from) == 0 && complete;
    done.clear();
    return complete;
}

} // namespace

namespace {

// One item file of the show to be written into the staging folder: its
// block and where the block begins in the show file.
struct ExtractJob {
    FILECACHE::MBDFFileBlock* file = nullptr;
    uint64_t offset = 0;
    std::string into;
    // The most the file may inflate to.
    uint64_t limit = FILECACHE::kDefaultExtractLimit;
    // A file of its own (a memory copy, a scene, an entry): when damaged it
    // is left out, and the load goes on without it.
    bool leftOutWhenDamaged = false;
};

// The item files are inflated and written by a few workers at once: each
// takes its own block, reads it through its own handle of the show file at
// the offset found before the work began and writes its own target, so
// nothing but the job counter and the results is shared. An extraction
// rereads its block's header, so no other block is looked at meanwhile.
// The caller goes through the results in the file's order: what it reports
// (progress, problems, the first failure) is what one block after the other
// would report, and the files written are the same. Without a worker the
// caller does every job itself.
class ParallelExtraction {
public:
    ParallelExtraction(const std::string& showFile, std::vector<ExtractJob>& jobs, bool sync,
                       const FILECACHE::AbortFlag* abort)
        : showFile_(showFile), jobs_(jobs), results_(jobs.size(), 0), done_(jobs.size(), false), sync_(sync),
          abort_(abort)
    {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned workers = std::min<unsigned>(kMaxWorkers, cores > 1 ? cores - 1 : 0);
        for (unsigned i = 0; i < workers && i < jobs_.size(); ++i) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // fewer workers: the caller does the rest itself
            }
        }
    }
    ~ParallelExtraction() { stop(); }
    ParallelExtraction(const ParallelExtraction&) = delete;
    ParallelExtraction& operator=(const ParallelExtraction&) = delete;

    // The result of job k once it is done; the caller does jobs up to k
    // itself while no worker has taken them.
    uint32_t resultOf(size_t k)
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (done_[k])
                    return results_[k];
                if (next_ > k) {
                    // A worker has it: wait until it tells it is done.
                    changed_.wait(lock, [&] { return bool(done_[k]); });
                    return results_[k];
                }
            }
            if (!runNext(false))
                return 0x80000000u;  // stopped before the job was done
        }
    }

    // No job is started after this; the ones running are waited for, so
    // that nothing writes into the staging folder once it is removed.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        for (std::thread& t : threads_)
            if (t.joinable())
                t.join();
        threads_.clear();
    }

private:
    static constexpr unsigned kMaxWorkers = 3;

    void work()
    {
        while (runNext()) {
        }
    }

    // Takes and does the next job; false when none is left or the work
    // stopped. An abort stops the workers; the caller still does what it waits for.
    bool runNext(bool worker = true)
    {
        size_t k = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_ || next_ >= jobs_.size() || (worker && FILECACHE::isAborted(abort_)))
                return false;
            k = next_++;
        }
        const uint32_t r = extract(jobs_[k]);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            results_[k] = r;
            done_[k] = true;
        }
        changed_.notify_all();
        return true;
    }

    uint32_t extract(ExtractJob& job)
    {
        FileAccessor file;
        uint32_t r = FILECACHE::makeDirectory(job.into.c_str());
        if (r == 0 && (file.open(showFile_.c_str(), FileAccessor::kReadOnly) != 0 || file.seekTo(job.offset) != 0))
            r = FILECACHE::kIoError;
        if (r == 0)
            r = job.file->extractFromStream(job.into.c_str(), file, kExtractPieceSize, job.limit, sync_);
        return r;
    }

    const std::string showFile_;
    std::vector<ExtractJob>& jobs_;
    std::vector<uint32_t> results_;
    std::vector<bool> done_;
    const bool sync_;
    const FILECACHE::AbortFlag* abort_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

// A block of the show file as the extraction meets it in the file's order.
struct Met {
    uint32_t count = 0;       // its place among all blocks, for the progress
    uint64_t offset = 0;      // where it begins in the show file
    FILECACHE::MBDFFileBlock* block = nullptr;
    std::string target;       // where it goes, for the progress
    std::string refusal;      // why it is refused, or empty
    size_t job = 0;           // its extraction job when not refused
    std::string copyOf;       // a memory or list copy: its item and name without the copy number

    // What a problem with the block names it by (as describeBlock does).
    std::string described() const
    {
        return FILECACHE::describeBlockHeader(size_t(count) + 1, offset, block->getHeader(), block->getPath());
    }
};

} // namespace

uint32_t extractWholeShowFile(FILECACHE::MBDF& container, const ItemTable& items, const std::string& fullPath,
                              const FILECACHE::AbortFlag* abort, IMBDFObserver& watch)
{
    const std::string staging = workingPlace(fullPath.substr(0, fullPath.rfind('/')).c_str(), "__loading");
    const std::string root = withoutSlash(staging.substr(0, staging.rfind('/')));
    if (!FILECACHE::isFolderInside(root.c_str(), staging.c_str()))
        return 0x80000000u;
    // Inside the console's own working area, which a crash loses whole, the
    // staged files need not wait for the disk one by one; beside a show file
    // they do. A failed write fails the load either way.
    const bool inWorkingArea = !tables().working.empty();
    FILECACHE::removePath(staging.c_str(), true);
    if (FILECACHE::makeDirectory(staging.c_str()) != 0)
        return 0x80000000u;
    const uint32_t total = uint32_t(container.getBlockCount());
    uint32_t count = 0;
    uint32_t failure = 0;
    ItemTable staged;
    std::set<std::pair<std::string, std::string>> taken;
    // Which blocks are item files, where each goes and which are refused.
    std::vector<Met> met;
    std::vector<ExtractJob> jobs;
    // Each block begins where the one before it ends.
    uint64_t offset = container.begin() == container.end() ? 0 : container.getBlockOffset(container.begin());
    for (auto it = container.begin(); it != container.end(); ++it, ++count) {
        const uint64_t at = offset;
        const FILECACHE::MBDFAbstractBlock* stored = it->get();
        offset += FILECACHE::MBDFAbstractBlock::kHeaderSize + stored->getInfoSize(true) + stored->getDataSize(true);
        ItemTable::const_iterator item;
        FILECACHE::MBDFFileBlock* block = itemFileBlock(it->get(), items, &item);
        if (!block)
            continue;
        const std::string name = block->getPath();
        if (!taken.emplace(item->first, name).second)
            continue;
        Met m;
        m.count = count;
        m.offset = at;
        m.block = block;
        m.target = FILECACHE::joinPath(item->second.c_str(), name.c_str());
        if (!isBareFileName(name) || block->isDirectory()) {
            m.refusal = block->isDirectory() ? ": it stores a folder where a file belongs"
                                             : ": its stored name is not a bare file name";
        } else {
            const std::string into = staging + "/" + item->first;
            staged[item->first] = into;
            m.job = jobs.size();
            ExtractJob job{block, at, into};
            if (const char* type = itemFileContainerType(item->first)) {
                job.limit = kLargestItemFile;
                job.leftOutWhenDamaged = true;
                if (std::string(type) == "Backup")
                    m.copyOf = item->first + "/" + name.substr(0, name.find_last_of('_'));
            }
            jobs.push_back(std::move(job));
        }
        met.push_back(std::move(m));
    }
    ParallelExtraction extraction(fullPath, jobs, !inWorkingArea, abort);
    auto giveUp = [&](uint32_t code) {
        extraction.stop();
        FILECACHE::removePath(staging.c_str(), true);
        return code;
    };
    // The memories and lists of which a copy came through whole; a damaged
    // copy is left out only beside such a one, never leaving the memory
    // without a copy.
    std::set<std::string> sound;
    for (const Met& m : met)
        if (!m.copyOf.empty() && m.refusal.empty() && extraction.resultOf(m.job) == 0)
            sound.insert(m.copyOf);
    for (const Met& m : met) {
        if (FILECACHE::isAborted(abort)) {
            watch.onMBDFProgressChanged(0, m.count, total, m.target.c_str(), kAbortedText, true);
            return giveUp(ProjectFile::kLoadAborted);
        }
        watch.onMBDFProgressChanged(0, m.count, total, m.target.c_str(), kExtracting, false);
        if (!m.refusal.empty()) {
            noteLoadProblem(m.described() + m.refusal);
            failure = 0x80000000u;  // refused: it would not land inside its item folder
            continue;
        }
        const uint32_t r = extraction.resultOf(m.job);
        // Damaged contents (they do not decode, or inflate past what such a
        // file holds) leave nothing behind; the file is missing from the load
        // as if the show file had not held it.
        if (r == FILECACHE::kCorrupt && jobs[m.job].leftOutWhenDamaged && (m.copyOf.empty() || sound.count(m.copyOf)))
            continue;
        if (r != 0) {
            if (!exists(fullPath)) {
                noteLoadProblem("the file went away while it was read");
                watch.onMBDFErrorOccurred(0, fullPath.c_str(), 0x80000004u);
                return giveUp(0x8000000Du);
            }
            noteLoadProblem(m.described() + ": " + extractionWords(r));
            failure = 0x80000000u;
        }
    }
    extraction.stop();
    watch.onMBDFProgressChanged(0, count, total, fullPath.c_str(), kFinished, true);
    if (failure)
        return giveUp(failure);
    // Every item was extracted: only now do the item folders change.
    const uint32_t replaced = replaceItemFolders(items, staged);
    if (replaced != 0)
        watch.onMBDFErrorOccurred(0, fullPath.c_str(), 0x80000004u);
    return giveUp(replaced);
}

namespace {

uint32_t replaceItemFoldersOnce(const ItemTable& items, const ItemTable& staged)
{
    const std::string working = tables().working;
    if (working.empty())
        return 0x80000000u;
    const std::string root = withoutSlash(working);
    for (const auto& item : items) {
        const auto from = staged.find(item.first);
        if (!FILECACHE::isFolderInside(root.c_str(), item.second.c_str()) ||
            (from != staged.end() && !FILECACHE::isFolderInside(root.c_str(), from->second.c_str())))
            return 0x80000000u;  // a link would carry the change out of the working folder
    }
    const std::string aside = working + "__replaced";
    // What a replacement that could not be undone left aside stays until
    // someone has looked at it: it may be the only copy of a show.
    if (holdsAnyFile(aside)) {
        dbgPrint("[E] replaceItemFolders - [%s] still holds what an earlier load could not put back\n", aside.c_str());
        return 0x80000000u;
    }
    FILECACHE::removePath(aside.c_str(), true);

    std::vector<Move> done;
    auto moveAll = [&](const std::string& source, const std::string& target) -> uint32_t {
        if (!exists(source))
            return 0;
        FileItemList entries;
        uint32_t unlisted = 0;
        if (ProjectFile::addItem(entries, source.c_str(), &unlisted) != 0 || unlisted != 0)
            return 0x80000000u;
        if (!entries.empty() && FILECACHE::makeDirectory(target.c_str()) != 0)
            return 0x80000000u;
        for (const auto& entry : entries) {
            Move m{FILECACHE::joinPath(source.c_str(), entry.second.c_str()),
                   FILECACHE::joinPath(target.c_str(), entry.second.c_str())};
            if (moveEntry(m.from, m.to) != 0)
                return 0x80000000u;
            done.push_back(std::move(m));
        }
        return 0;
    };
    uint32_t r = 0;
    for (const auto& item : items) {
        if ((r = moveAll(item.second, aside + "/" + item.first)) != 0)
            break;
    }
    for (const auto& item : items) {
        if (r != 0)
            break;
        const auto from = staged.find(item.first);
        if (FILECACHE::makeDirectory(item.second.c_str()) != 0)
            r = 0x80000000u;
        else if (from != staged.end())
            r = moveAll(from->second, item.second);
    }
    if (r != 0) {
        // The item folders go back to what they held; the new files to where they were staged.
        if (undoMoves(done))
            FILECACHE::removePath(aside.c_str(), true);
        return r;
    }
    FILECACHE::removePath(aside.c_str(), true);
    return 0;
}

} // namespace

uint32_t replaceItemFolders(const ItemTable& items, const ItemTable& staged)
{
    const uint32_t r = replaceItemFoldersOnce(items, staged);
    if (r != 0)
        noteLoadProblem("the console's working folder could not take the show file's items");
    return r;
}

std::string workingFolderRoot()
{
    const std::string working = tables().working;
    return working.empty() ? working : withoutSlash(working);
}

uint32_t removeItemFile(const std::string& folder, const std::string& name)
{
    const std::string root = workingFolderRoot();
    if (root.empty())
        return 0x80000000u;
    return FILECACHE::removeEntryInside(root.c_str(), folder.c_str(), name.c_str(), false);
}
} // namespace MMSFUNC
