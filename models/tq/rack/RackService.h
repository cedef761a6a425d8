// The rack service thread of one TQ model: it owns the rack's controller and
// carries out, one by one and in the order posted, the small commands that
// switch the rack's mode and bring its running plug-ins in line with the rack
// memory. The model and the controller reach it only through the system
// adapter; only the service thread ever calls the controller.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "RackAccessor.h"
#include "RackController.h"
#include "RackHostBinding.h"
#include "RackMemory.h"
#include "rack/ModelRack.h"

namespace tq::rack {

inline constexpr uint32_t kRackServiceThreadNumber = 2;

struct HostCommand {
    enum Type : int32_t { SetMode = 1, Refresh = 2, Synchronize = 3 };
    // Any other type is taken off the queue and ignored.
    int32_t type = 0;
    // SetMode: the mode (0 or 1); Refresh, Synchronize: the caller's rack
    // thread number.
    int32_t a = 0;
    // SetMode: the sample-rate code; Refresh: the flag handed to the
    // controller.
    int32_t b = 0;
    int32_t c = 0;
};

// What the service thread drives. Its answers are not looked at: a failing
// command never stops the thread.
class IRackServiceController {
public:
    virtual ~IRackServiceController() = default;
    virtual MMS::Result synchronizeUnit(int32_t client, uint32_t unit) = 0;
    virtual MMS::Result switchMode(uint32_t unit, int32_t mode, int32_t rateCode) = 0;
    virtual MMS::Result refreshUnit(int32_t client, uint32_t unit, int32_t flag) = 0;
};

// Told on the service thread after each synchronisation and refresh. The TQ
// model gives none.
class IRackServiceOwner {
public:
    virtual ~IRackServiceOwner() = default;
    virtual void synchronizeFinished() = 0;
    virtual void refreshed() = 0;
};

// The model's and the controller's way to the service thread. Every
// operation answers 0, or 0x80000000 when the thread does not exist.
class ISystemAdapter {
public:
    virtual ~ISystemAdapter() = default;
    virtual MMS::Result createHostThread() = 0;
    virtual MMS::Result deleteHostThread() = 0;
    virtual MMS::Result startHostThread() = 0;
    // Returns once the thread has ended; commands still queued are dropped.
    virtual MMS::Result stopHostThread() = 0;
    virtual MMS::Result requestSynchronize(int32_t caller) = 0;
    // Mode 1 queues one refresh of every slot from the memory.
    virtual MMS::Result notifyModeChanged(int32_t mode, int32_t) = 0;
    virtual MMS::Result notifySynchronizeFinished(int32_t) = 0;
    virtual MMS::Result postSetMode(int32_t, int32_t mode, int32_t rateCode) = 0;
    virtual MMS::Result postRefresh(int32_t caller, int32_t flag) = 0;
    // Notices nothing here sends; each answers 0.
    virtual MMS::Result notice8(int32_t, int32_t, int32_t) = 0;
    virtual MMS::Result notice11(int32_t, int32_t, int32_t) = 0;
    virtual MMS::Result notice12(int32_t) = 0;
    virtual MMS::Result notice13(int32_t, int32_t, int32_t) = 0;
    virtual MMS::Result notifyPluginMounted(uint32_t slot, const std::string& name, bool dualMono, bool failed) = 0;
};

// Makes the controller the thread drives, on the thread itself, for the
// adapter it was made for.
using RackControllerFactory = std::function<std::unique_ptr<IRackServiceController>(ISystemAdapter&)>;

// What the rack's controller works on; all of it outlives the service thread.
struct RackServiceParts {
    CKestrelParameterAccessor& memory;
    KestrelHost::ModelRack& racks;
    KestrelHost::CKestrelHostVega& host;
    RackMode& mode;
    // Guarded by the host lock (see StagingTree).
    StagingTree* staging = nullptr;
};

// The TQ rack's controller over its memory and its plug-in host. A switch
// to another mode stores it; mode 1 gives the plug-ins the rate of its code
// (44100 for codes 0, 4, 8, 12 and 16, else 48000), lets the memory take
// what the running plug-ins hold (RackController::rewriteRunningSlots: never
// a slot the worker wrote that its plug-in has not taken) and queues a
// refresh of every slot. A refresh of unit 0 brings each slot's running
// plug-in in line with the memory, a synchronisation forwards the memory's
// changes by mode (unit 1 has no memory: nothing to refresh).
std::unique_ptr<IRackServiceController> makeRackServiceController(ISystemAdapter& adapter,
                                                                  const RackServiceParts& parts);
int32_t sampleRateOfCode(int32_t rateCode);

class RackServiceThread {
public:
    // threads: where the thread registers itself as rack thread 2 (none:
    // it registers nowhere).
    RackServiceThread(ISystemAdapter& adapter, IRackServiceOwner* owner, RackControllerFactory factory,
                      RackThreadTable* threads);
    // Stops the thread first when it still runs.
    ~RackServiceThread();
    RackServiceThread(const RackServiceThread&) = delete;
    RackServiceThread& operator=(const RackServiceThread&) = delete;

    void postCommand(const HostCommand& command);
    bool takeCommand(HostCommand* command);
    // False when it runs already or has run.
    bool start();
    void requestStop();
    // Returns once the queue is empty and no command is being carried out,
    // or the thread has stopped: what was posted before, and what those
    // commands posted in turn, has then run.
    void waitUntilIdle();

private:
    void run();

    ISystemAdapter& adapter_;
    IRackServiceOwner* owner_;
    RackControllerFactory factory_;
    RackThreadTable* threads_;
    std::unique_ptr<IRackServiceController> controller_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool stop_ = false;
    bool busy_ = false;
    bool ended_ = false;
    std::deque<HostCommand> queue_;
    std::thread thread_;
};

class SystemAdapter final : public ISystemAdapter {
public:
    explicit SystemAdapter(RackControllerFactory factory, RackThreadTable* threads = nullptr,
                           IRackServiceOwner* owner = nullptr);
    ~SystemAdapter() override;

    MMS::Result createHostThread() override;
    MMS::Result deleteHostThread() override;
    MMS::Result startHostThread() override;
    MMS::Result stopHostThread() override;
    MMS::Result requestSynchronize(int32_t caller) override;
    MMS::Result notifyModeChanged(int32_t mode, int32_t) override;
    MMS::Result notifySynchronizeFinished(int32_t) override;
    MMS::Result postSetMode(int32_t, int32_t mode, int32_t rateCode) override;
    MMS::Result postRefresh(int32_t caller, int32_t flag) override;
    MMS::Result notice8(int32_t, int32_t, int32_t) override { return 0; }
    MMS::Result notice11(int32_t, int32_t, int32_t) override { return 0; }
    MMS::Result notice12(int32_t) override { return 0; }
    MMS::Result notice13(int32_t, int32_t, int32_t) override { return 0; }
    MMS::Result notifyPluginMounted(uint32_t, const std::string&, bool, bool) override { return 0; }

    // See RackServiceThread::waitUntilIdle; 0x80000000 without a thread.
    MMS::Result waitUntilIdle();

private:
    MMS::Result post(const HostCommand& command);

    RackControllerFactory factory_;
    RackThreadTable* threads_;
    IRackServiceOwner* owner_;
    // Made and deleted on the owning thread only.
    std::unique_ptr<RackServiceThread> thread_;
};

} // namespace tq::rack
