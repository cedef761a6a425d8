#include "ProgressMonitor.h"

#include "CommandRepository.h"
#include "comctrl_Result.h"

namespace ComControl {

// ---- the progress monitor of queued commands -----------------------------------------------------

uint32_t ProgressMonitor::bind(TCM::IRepository* repository, uint32_t handle)
{
    if (repository == nullptr)
        return 0x80000002;
    if (target_)
        return 0x80000003;
    target_ = repository;
    handle_ = handle;
    return 0;
}

void ProgressMonitor::unbind()
{
    target_ = nullptr;
    handle_ = 0;
}

namespace {

uint32_t monitorResult(uint32_t r)
{
    switch (r & 0x7FFFFFFF) {
    case 1:
        return ComControl::failed(r) ? 0x80000001 : 1;
    case 2:
        return ComControl::failed(r) ? 0x80000002 : 2;
    case 4:
    case 5:
        return ComControl::failed(r) ? 0x80000003 : 3;
    default:
        return ComControl::failed(r) ? 0x80000000 : 0;
    }
}

} // namespace

uint32_t ProgressMonitor::answerOf(uint32_t code)
{
    if (!ComControl::failed(code))
        return 0;
    const uint32_t low = code & 0x7FFFFFFF;
    switch (low) {
    case 1:
        return 4;
    case 2:
        return 5;
    case 3:
        return 6;
    case 5:
        return 7;
    case 6:
        return 8;
    case 0x3000:
        return 20;
    case 0x3001:
        return 21;
    case 0x3002:
        return 22;
    default:
        if (low >= 0x2000 && low <= 0x200A)
            return 9 + (low - 0x2000);
        return 3;
    }
}

uint32_t ProgressMonitor::start(const char*, uint32_t, uint32_t size)
{
    if (size == 0)
        return 0x80000002;
    if (target_ == nullptr)
        return 0x80000003;
    return monitorResult(target_->setTotal(handle_, size));
}

uint32_t ProgressMonitor::done(const char*, uint32_t, uint32_t size, const uint8_t*, uint32_t, bool finished)
{
    if (target_ == nullptr)
        return 0x80000003;
    return monitorResult(target_->addProgress(handle_, size, 0, 0, finished));
}

uint32_t ProgressMonitor::failed(const char*, uint32_t, uint32_t code)
{
    if (target_ == nullptr)
        return 0x80000003;
    return monitorResult(target_->end(handle_, answerOf(code)));
}

} // namespace ComControl
