#include "scenelist/SceneReadAhead.h"

#include <system_error>

namespace MMSFUNC {

void SceneReadAhead::start(const std::string& folder, const std::string& fileName)
{
    cancel();
    if (fileName.empty())
        return;
    fileName_ = fileName;
    abort_.store(0);
    try {
        worker_ = std::thread([this, folder, fileName] {
            result_ = SceneItemImplForNimbus::decodeAhead(folder, fileName, &abort_);
        });
    } catch (const std::system_error&) {
        fileName_.clear();
    }
}

std::unique_ptr<SceneItemImplForNimbus::DecodedFile> SceneReadAhead::take(const std::string& fileName)
{
    if (!worker_.joinable() || fileName_ != fileName) {
        cancel();
        return nullptr;
    }
    worker_.join();
    fileName_.clear();
    return std::move(result_);
}

void SceneReadAhead::cancel()
{
    if (worker_.joinable()) {
        abort_.store(1);
        worker_.join();
    }
    fileName_.clear();
    result_.reset();
}

} // namespace MMSFUNC
