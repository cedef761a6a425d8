#include "scenelist/SceneFileWriter.h"

#include <atomic>
#include <deque>
#include <thread>

#include "MBDF.h"

namespace MMSFUNC {

namespace {

constexpr std::size_t kMostInFlight = 2;

std::atomic<SceneWriteCheck> g_writeCheck{nullptr};

thread_local int t_deferred = 0;
thread_local bool t_kept = false;
// The writes this thread handed over and has not yet been told the end of.
thread_local std::vector<std::shared_ptr<PendingSceneWrite>> t_submitted;

// One thread writing the files in the order they were handed over: a scene
// file's later write (an information edit after its store) never overtakes
// the earlier one.
class Writer {
public:
    ~Writer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();  // what was handed over is still written
    }

    void submit(std::shared_ptr<PendingSceneWrite> write)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
        room_.wait(lock, [&] { return inFlight_ < kMostInFlight; });
        ++inFlight_;
        queue_.push_back(std::move(write));
        wake_.notify_all();
    }

    void drain()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return inFlight_ == 0; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            std::shared_ptr<PendingSceneWrite> write = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            write->run();
            write.reset();
            lock.lock();
            --inFlight_;
            room_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, room_;
    std::deque<std::shared_ptr<PendingSceneWrite>> queue_;
    std::size_t inFlight_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

Writer& writer()
{
    static Writer instance;
    return instance;
}

} // namespace

PendingSceneWrite::PendingSceneWrite(Kind kind, std::string number, std::string path,
                                     std::unique_ptr<FILECACHE::MBDF> container, WriteFunction write)
    : kind_(kind), number_(std::move(number)), path_(std::move(path)), container_(std::move(container)), write_(write)
{
}

PendingSceneWrite::~PendingSceneWrite() = default;

void PendingSceneWrite::run()
{
    uint32_t r = 0;
    if (const SceneWriteCheck check = g_writeCheck.load())
        r = check(path_);
    if (r == 0)
        r = container_ && write_ ? write_(*container_, path_) : 0x80000000u;
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = r;
    done_ = true;
    finished_.notify_all();
}

uint32_t PendingSceneWrite::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return done_; });
    return result_;
}

bool PendingSceneWrite::isDone() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

void setSceneWriteCheckForTest(SceneWriteCheck check) { g_writeCheck.store(check); }

DeferredSceneWrites::DeferredSceneWrites() { ++t_deferred; }
DeferredSceneWrites::~DeferredSceneWrites() { --t_deferred; }
bool DeferredSceneWrites::active() { return t_deferred > 0 || t_kept; }
void DeferredSceneWrites::keepOnThisThread(bool on) { t_kept = on; }

void submitSceneWrite(const std::shared_ptr<PendingSceneWrite>& write)
{
    // Writes that ended well need no word; failed ones stay until told.
    std::erase_if(t_submitted, [](const std::shared_ptr<PendingSceneWrite>& w) {
        return w->isDone() && (w->wait() & 0x80000000u) == 0;
    });
    t_submitted.push_back(write);
    writer().submit(write);
}

void waitForSceneWritesToDrain() { writer().drain(); }

std::vector<std::shared_ptr<PendingSceneWrite>> finishDeferredSceneWrites()
{
    std::vector<std::shared_ptr<PendingSceneWrite>> failed;
    for (const auto& write : t_submitted)
        if (write->wait() & 0x80000000u)
            failed.push_back(write);
    t_submitted.clear();
    return failed;
}

} // namespace MMSFUNC
