// Scenes read ahead of their recall by the console's prefetch task: the data
// stay with the scene until the limit of their kind, a trim, a removal or a
// refresh lets them go.
#include <algorithm>
#include <cstring>

#include "scenelist/ConsoleSceneList.h"

namespace MMSFUNC {

namespace {

// Passes the read's progress on and notes when the read was stopped.
class WrappedObserver : public FILECACHE::IMBDFObserver {
public:
    explicit WrappedObserver(FILECACHE::IMBDFObserver* inner) : inner_(inner) {}
    FILECACHE::Result onMBDFProgressChanged(int kind, uint32_t position, uint32_t total, const char* path,
                                            const char* text, bool done) override
    {
        if (done && text != nullptr && std::memcmp(text, "Aborted.", 9) == 0)
            aborted_ = true;
        return inner_ != nullptr ? inner_->onMBDFProgressChanged(kind, position, total, path, text, done) : 0;
    }
    FILECACHE::Result onMBDFErrorOccurred(int kind, const char* path, FILECACHE::Result code) override
    {
        return inner_ != nullptr ? inner_->onMBDFErrorOccurred(kind, path, code) : 0;
    }
    bool aborted() const { return aborted_; }

private:
    FILECACHE::IMBDFObserver* inner_;
    bool aborted_ = false;
};

constexpr size_t kPrefetchNameLimit = 40;
constexpr uint32_t kOnDemandKind = 3;

} // namespace

bool SceneListForNimbusConsole::isPrefetched(const std::string& number) const
{
    return prefetched_->containsNumber(number.c_str(), nullptr);
}

void SceneListForNimbusConsole::releasePrefetched(const std::string& number)
{
    // Another kind may still hold the same scene.
    if (number.empty() || isPrefetched(number))
        return;
    if (SceneItemImplForNimbus* item = itemOf(find(number)))
        item->releaseData();
}

uint32_t SceneListForNimbusConsole::prefetchItem(bool force, uint32_t kind, const std::string& number, uint32_t mode,
                                                 const FILECACHE::AbortFlag* abort,
                                                 FILECACHE::IMBDFObserver* observer)
{
    if (mode != 1)
        return 0x80000000u;
    SceneItemImplForNimbus* item = itemOf(find(number));
    if (item == nullptr)
        return 0;
    const std::string fileName = item->getFileName();
    if (fileName.size() > kPrefetchNameLimit)
        return 0x80000001u;
    WrappedObserver watch(observer);
    PrefetchedSceneItem held;
    const bool had = prefetched_->containsNumber(number.c_str(), &held);
    uint32_t r = 0;
    if (!item->isLoaded()) {
        r = item->load(number, fileName, true, abort, &watch);
    } else if (had && force) {
        item->releaseData();
        r = item->load(number, fileName, true, abort, &watch);
    }
    if (watch.aborted() || r != 0) {
        // Nothing half read is kept for a recall.
        prefetched_->removeByNumber(number.c_str());
        item->releaseData();
        return watch.aborted() ? 0x80000013u : r;
    }
    if (had) {
        if (kind == kOnDemandKind)
            return 0;
        if (held.kind == kOnDemandKind)
            prefetched_->removeByNumber(number.c_str());
    }
    if (prefetched_->isFull()) {
        PrefetchedSceneItem oldest;
        prefetched_->popOldestOfKind(&oldest, kOnDemandKind);
        releasePrefetched(oldest.getNumber());
    }
    PrefetchedSceneItem evicted;
    prefetched_->add(PrefetchedSceneItem(number.c_str(), fileName.c_str(), nullptr, 0, kind), &evicted);
    releasePrefetched(evicted.getNumber());
    return 0;
}

uint32_t SceneListForNimbusConsole::trimPrefetched(uint32_t kind, const std::vector<std::string>& keepNumbers)
{
    for (uint32_t n = prefetched_->countOfKind(kind); n > 0; --n) {
        PrefetchedSceneItem oldest;
        prefetched_->popOldestOfKind(&oldest, kind);
        if (std::find(keepNumbers.begin(), keepNumbers.end(), std::string(oldest.getNumber())) != keepNumbers.end())
            prefetched_->add(oldest, nullptr);
        else
            releasePrefetched(oldest.getNumber());
    }
    return 0;
}

} // namespace MMSFUNC
