#include "DevCtrlAdvancedTask.h"

#include <mutex>

namespace DeviceControl {

// --- library recall mailbox -------------------------------------------------------------

LibraryRecallMailbox& LibraryRecallMailbox::getInstance()
{
    static LibraryRecallMailbox* instance = new LibraryRecallMailbox;
    return *instance;
}

uint32_t LibraryRecallMailbox::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_)
        return 0x80000000;
    started_ = true;
    return 0;
}

uint32_t LibraryRecallMailbox::put(const LibraryRecallRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ != 0)
        return 0x80000000;
    pending_ = request;
    count_ = 1;
    return 0;
}

uint32_t LibraryRecallMailbox::take(LibraryRecallRequest* out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == 0 || out == nullptr)
        return 0x80000000;
    *out = pending_;
    pending_ = LibraryRecallRequest{};
    count_ = 0;
    return 0;
}

void LibraryRecallMailbox::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = LibraryRecallRequest{};
    count_ = 0;
    started_ = false;
}

} // namespace DeviceControl
