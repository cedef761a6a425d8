#include "RackService.h"

#include "RackController.h"

namespace tq::rack {
namespace {

class ServiceController final : public IRackServiceController {
public:
    ServiceController(ISystemAdapter& adapter, const RackServiceParts& parts) : adapter_(adapter), parts_(parts) {}

    MMS::Result synchronizeUnit(int32_t, uint32_t unit) override
    {
        // Unit 1 has no rack memory to walk.
        const MMS::Result r = unit == 0 ? controller().synchronize() : kRackFailed;
        adapter_.notifySynchronizeFinished(0);
        return r;
    }

    MMS::Result switchMode(uint32_t unit, int32_t mode, int32_t rateCode) override
    {
        if (unit > 1)
            return kRackFailed;
        if ((mode != 0 && mode != 1) || !parts_.mode.isOtherMode(mode))
            return 0;
        MMS::Result r = 0;
        if (mode == 1 && unit == 0) {
            KestrelHost::ModelRack& racks = parts_.racks;
            if (racks.registry && racks.registry->isOpen()) {
                racks.registry->setSampleRate(sampleRateOfCode(rateCode));
                // The running plug-ins have their values at the new rate:
                // the memory takes them, slot by slot, where the worker has
                // nothing newer waiting.
                r = controller().rewriteRunningSlots();
            }
        }
        if (mode == 1)
            adapter_.notifyModeChanged(1, 0);
        parts_.mode.storeMode(mode);
        return r;
    }

    MMS::Result refreshUnit(int32_t, uint32_t unit, int32_t flag) override
    {
        if (unit > 1)
            return kRackFailed;
        if (unit == 1)
            return 0;
        return controller().refreshAllSlots(flag != 0);
    }

private:
    RackController controller()
    {
        return RackController(parts_.memory, parts_.racks, parts_.host, &parts_.mode, parts_.staging);
    }

    ISystemAdapter& adapter_;
    RackServiceParts parts_;
};

} // namespace

int32_t sampleRateOfCode(int32_t rateCode)
{
    uint32_t rate = 48000;
    RackController::sampleRateOfCode(uint32_t(rateCode), &rate);
    return int32_t(rate);
}

std::unique_ptr<IRackServiceController> makeRackServiceController(ISystemAdapter& adapter,
                                                                  const RackServiceParts& parts)
{
    return std::make_unique<ServiceController>(adapter, parts);
}

RackServiceThread::RackServiceThread(ISystemAdapter& adapter, IRackServiceOwner* owner, RackControllerFactory factory,
                                     RackThreadTable* threads)
    : adapter_(adapter), owner_(owner), factory_(std::move(factory)), threads_(threads)
{
}

RackServiceThread::~RackServiceThread()
{
    requestStop();
}

void RackServiceThread::postCommand(const HostCommand& command)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(command);
    }
    wake_.notify_all();
}

bool RackServiceThread::takeCommand(HostCommand* command)
{
    std::lock_guard lock(mutex_);
    if (queue_.empty())
        return false;
    *command = queue_.front();
    queue_.pop_front();
    return true;
}

bool RackServiceThread::start()
{
    std::lock_guard lock(mutex_);
    if (thread_.joinable() || ended_)
        return false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void RackServiceThread::requestStop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Only the owning thread starts and stops: nothing else joins.
    if (thread_.joinable())
        thread_.join();
}

void RackServiceThread::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    // A thread never started waits for nothing: its commands would never run.
    idle_.wait(lock, [this] { return ended_ || !thread_.joinable() || (queue_.empty() && !busy_); });
}

void RackServiceThread::run()
{
    if (!controller_ && factory_)
        controller_ = factory_(adapter_);
    if (threads_)
        threads_->registerRackThread(kRackServiceThreadNumber);
    std::unique_lock lock(mutex_);
    while (!stop_) {
        while (!stop_ && !queue_.empty()) {
            const HostCommand command = queue_.front();
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            // Posting from inside a command (a mode switch queues a refresh)
            // needs the queue: it is never held while the controller runs.
            if (controller_) {
                switch (command.type) {
                case HostCommand::SetMode:
                    controller_->switchMode(0, command.a, command.b);
                    break;
                case HostCommand::Refresh:
                    controller_->refreshUnit(command.a, 0, command.b);
                    if (owner_)
                        owner_->refreshed();
                    break;
                case HostCommand::Synchronize:
                    controller_->synchronizeUnit(command.a, 0);
                    break;
                default:
                    break;
                }
            }
            lock.lock();
            busy_ = false;
        }
        idle_.notify_all();
        // Tested under the lock before blocking: a post or a stop that came
        // while the commands ran is not missed.
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    }
    lock.unlock();
    // The controller is the thread's: it goes on the thread that used it.
    controller_.reset();
    lock.lock();
    ended_ = true;
    lock.unlock();
    idle_.notify_all();
}

SystemAdapter::SystemAdapter(RackControllerFactory factory, RackThreadTable* threads, IRackServiceOwner* owner)
    : factory_(std::move(factory)), threads_(threads), owner_(owner)
{
}

SystemAdapter::~SystemAdapter()
{
    thread_.reset();
}

MMS::Result SystemAdapter::createHostThread()
{
    if (!thread_)
        thread_ = std::make_unique<RackServiceThread>(*this, owner_, factory_, threads_);
    return 0;
}

MMS::Result SystemAdapter::deleteHostThread()
{
    thread_.reset();
    return 0;
}

MMS::Result SystemAdapter::startHostThread()
{
    if (!thread_)
        return kRackFailed;
    // A thread that cannot start again (it ran already) is no failure of the
    // one that runs.
    thread_->start();
    return 0;
}

MMS::Result SystemAdapter::stopHostThread()
{
    if (!thread_)
        return kRackFailed;
    thread_->requestStop();
    return 0;
}

MMS::Result SystemAdapter::requestSynchronize(int32_t caller)
{
    if (!thread_)
        return kRackFailed;
    if (caller != int32_t(kRackServiceThreadNumber))
        return 0;
    return post({HostCommand::Synchronize, caller, 0, 0});
}

MMS::Result SystemAdapter::notifyModeChanged(int32_t mode, int32_t)
{
    if (mode == 1)
        postRefresh(int32_t(kRackServiceThreadNumber), 1);
    return 0;
}

MMS::Result SystemAdapter::notifySynchronizeFinished(int32_t)
{
    if (owner_)
        owner_->synchronizeFinished();
    return 0;
}

MMS::Result SystemAdapter::postSetMode(int32_t, int32_t mode, int32_t rateCode)
{
    return post({HostCommand::SetMode, mode, rateCode, 0});
}

MMS::Result SystemAdapter::postRefresh(int32_t caller, int32_t flag)
{
    return post({HostCommand::Refresh, caller, flag, 0});
}

MMS::Result SystemAdapter::waitUntilIdle()
{
    if (!thread_)
        return kRackFailed;
    thread_->waitUntilIdle();
    return 0;
}

MMS::Result SystemAdapter::post(const HostCommand& command)
{
    if (!thread_)
        return kRackFailed;
    thread_->postCommand(command);
    return 0;
}

} // namespace tq::rack
