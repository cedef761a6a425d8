#include "scenelist/SceneInfoReadAhead.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "FileAccessor.h"
#include "FieldTables.h"
#include "MBDF.h"
#include "MBDFBlock.h"
#include "MBDFMMSBlocks.h"
#include "scenelist/SceneItemShared.h"

namespace MMSFUNC {

using namespace sceneitem;

std::unique_ptr<SceneItemImplForNimbus::DecodedInformation>
SceneItemImplForNimbus::decodeInformationAhead(const std::string& folder, const std::string& fileName,
                                               const FILECACHE::AbortFlag* abort)
{
    if (fileName.empty())
        return nullptr;
    const std::string path = FILECACHE::joinPath(folder.c_str(), fileName.c_str());
    // The same reading as readInformation: every block's header and stored
    // size, the information blocks decoded.
    FileStamp before;
    FILECACHE::MBDF container;
    if (!readSceneFileAhead(path, false, abort, container, &before))
        return nullptr;
    auto decoded = std::make_unique<DecodedInformation>();
    const char* infoTag = fieldInfoOf(kSceneInfoField).tag;
    FILECACHE::FileAccessor file;
    for (auto it = container.begin(); it != container.end() && infoTag != nullptr; ++it) {
        FILECACHE::MBDFAbstractBlock* block = container.getBlock(it);
        if (block == nullptr || block->getTag() != MBDFMMSFieldBlock::kTag || block->getSubName() != infoTag)
            continue;
        if (!file.isOpen() && file.open(path.c_str(), FILECACHE::FileAccessor::kReadOnly) != 0)
            return nullptr;
        if (container.loadBlockData(it, &file) & 0x80000000u)
            return nullptr;
        if (block->getData() == nullptr)
            continue;
        decoded->blocks.emplace_back(block->getData(), block->getData() + block->getDataLength());
    }
    FileStamp after;
    if (!stillAsReadAhead(path, before, abort, &after))
        return nullptr;
    decoded->fileName = fileName;
    decoded->stamp = after;
    std::memcpy(decoded->id, container.getUniqueId(), sizeof decoded->id);
    return decoded;
}

void SceneItemImplForNimbus::offerDecodedInformation(std::unique_ptr<DecodedInformation> decoded)
{
    decodedInformation_ = std::move(decoded);
}

bool SceneItemImplForNimbus::informationIsCurrent(const DecodedInformation& decoded,
                                                  const std::string& fileName) const
{
    FileStamp now;
    if (decoded.fileName != fileName || !fileStampOf(pathOf(fileName), &now) || !(now == decoded.stamp))
        return false;
    FILECACHE::MBDF top;
    return top.readFile(pathOf(fileName).c_str(), false, nullptr, nullptr, 1) == 0 &&
           std::memcmp(top.getUniqueId(), decoded.id, sizeof decoded.id) == 0;
}

SceneInfoReadAhead::SceneInfoReadAhead(std::string folder, std::vector<std::string> fileNames)
    : folder_(std::move(folder)), fileNames_(std::move(fileNames)), results_(fileNames_.size()),
      done_(fileNames_.size(), false)
{
    // The block kinds are registered once, before any worker reads.
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned workers = std::min<unsigned>(kMaxWorkers, cores > 1 ? cores - 1 : 0);
    for (unsigned i = 0; i < workers && i < fileNames_.size(); ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer workers: the caller reads the rest itself
        }
    }
}

std::unique_ptr<SceneItemImplForNimbus::DecodedInformation> SceneInfoReadAhead::take(size_t k)
{
    if (k >= fileNames_.size())
        return nullptr;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (k >= taken_)
                taken_ = k + 1;
            changed_.notify_all();  // a worker waiting on the window may go on
            if (done_[k])
                return std::move(results_[k]);
            if (next_ > k) {
                changed_.wait(lock, [&] { return bool(done_[k]); });
                return std::move(results_[k]);
            }
        }
        size_t mine = 0;
        if (!claim(&mine, false))
            return nullptr;
        run(mine);
    }
}

void SceneInfoReadAhead::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    abort_.store(1);
    changed_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
    threads_.clear();
}

void SceneInfoReadAhead::work()
{
    size_t k = 0;
    while (claim(&k, true))
        run(k);
}

bool SceneInfoReadAhead::claim(size_t* k, bool worker)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (worker)
        changed_.wait(lock, [&] { return stopped_ || next_ >= fileNames_.size() || next_ < taken_ + kWindow; });
    if (stopped_ || next_ >= fileNames_.size())
        return false;
    *k = next_++;
    return true;
}

void SceneInfoReadAhead::run(size_t k)
{
    auto result = SceneItemImplForNimbus::decodeInformationAhead(folder_, fileNames_[k], &abort_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[k] = std::move(result);
        done_[k] = true;
    }
    changed_.notify_all();
}

} // namespace MMSFUNC
