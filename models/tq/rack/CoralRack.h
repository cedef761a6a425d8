// The Coral rack of one TQ model object: its parameter memory (the guarded
// Mixing field, a copy field for the library store, the meters), the
// parameter accessor and the rack library store. Made with the model and
// torn down with it; two models have two racks.
//
// Plug-ins run in the model's own plug-in host, loaded only from the
// "TQ/CoralRack" folder beside the program; a mounted plug-in is a running
// instance and its record in the rack memory.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "RackAccessor.h"
#include "RackController.h"
#include "RackHostBinding.h"
#include "RackMemory.h"
#include "RackMemoryCallback.h"
#include "RackService.h"
#include "RackStore.h"

namespace tq::rack {

class CoralRack {
public:
    // startCoralRack: null with the failure in *result when a field, the
    // store or the accessor cannot be made. The plug-in host loads the
    // plug-ins of <programFolder>/TQ/CoralRack; with no program folder, or
    // when the host cannot start, the rack runs without plug-ins and
    // hostStatus() tells why.
    static std::unique_ptr<CoralRack> Start(MMS::Result* result, const std::string& programFolder = {});
    // The rack service thread runs from Start, which returns once the
    // thread has switched the rack to its running mode and refreshed the
    // slots, to the destructor, which stops it before anything else goes.
    // stopCoralRack: unbinds the accessor, then frees store and fields.
    ~CoralRack();
    CoralRack(const CoralRack&) = delete;
    CoralRack& operator=(const CoralRack&) = delete;

    CKestrelParameterAccessor& accessor() { return accessor_; }
    const CKestrelParameterAccessor& accessor() const { return accessor_; }
    CoralRackMmsStore& store() { return *store_; }
    const CoralRackMmsStore& store() const { return *store_; }
    MMS::IField& mixing() { return *mixing_.field; }
    RackThreadTable& threads() { return threads_; }

    // The rack service thread's adapter (refreshes are posted through it).
    SystemAdapter& service() { return *service_; }

    // 0, or why the plug-in host did not start (no plug-in can be mounted).
    int32_t hostStatus() const { return hostStatus_; }
    KestrelHost::CKestrelHostVega& host() { return *host_; }
    // The plug-ins the host could load (0 when it did not start).
    size_t pluginCount() const;

    // Mounts a plug-in by display name into a slot (0-7) through the host
    // when it fits there; an empty name unmounts the slot. False when the
    // fit check or the mount fails (the slot then keeps what it held).
    bool mountRackPlugin(uint32_t slot, const std::string& displayName, int32_t bypassL = 0, int32_t bypassR = 0,
                         int32_t flag = 0);

    // The model's writes of a slot. A name that is a plug-in of the host
    // mounts it, keeping the slot's bypass switches (any other text, as a
    // name being spelt word by word, is kept as the slot's name only).
    // Values of a running instance go to it and to the memory together.
    MMS::Result setSlotPluginName(uint32_t slot, const std::string& name);
    MMS::Result setSlotBypass(uint32_t slot, uint32_t side, int32_t value);
    MMS::Result setSlotParameter(uint32_t slot, uint32_t side, uint32_t number, int32_t value);

    // The running plug-ins follow the rack memory (after a file, a recall or
    // a reset wrote it): see RackController.
    MMS::Result refreshFromMemory(uint32_t* failedSlots = nullptr)
    {
        return controller().refreshAllSlots(true, failedSlots);
    }
    // The running plug-ins take the memory's changes since the last call
    // (see RackController::synchronize).
    MMS::Result synchronize(const std::function<void(uint8_t origin)>& edited = {})
    {
        return controller().synchronize(edited);
    }
    // The mode the service thread last switched the rack to.
    int32_t mode() const { return mode_.mode(); }
    // The running instances themselves (tests look at them apart from the memory).
    KestrelHost::ModelRack& racks() { return racks_; }

private:
    CoralRack() = default;
    RackController controller() { return RackController(accessor_, racks_, *host_, &mode_, staging_.get()); }
    void startHost(const std::string& programFolder);
    void startService();
    // The host's lock (none without a host): the rack service thread mounts
    // and unmounts under it, so a look at a slot's instance and what is done
    // with it must hold it too.
    std::unique_lock<std::recursive_mutex> hostLock();
    bool initialValuesOf(uint32_t slot, uint32_t side, std::vector<int32_t>* values);

    RackSections sections_;
    RackThreadTable threads_;
    RackField mixing_;
    RackField copy_;
    RackField meter_;
    CKestrelParameterAccessor accessor_;
    std::unique_ptr<CoralRackMmsStore> store_;
    // The host goes before the racks and the memory callback it uses.
    KestrelHost::ModelRack racks_;
    std::shared_ptr<RackMemoryCallback> memory_;
    std::unique_ptr<KestrelHost::CKestrelHostVega> host_;
    int32_t hostStatus_ = int32_t(kRackFailed);
    RackMode mode_;
    // A refresh's copy of one slot; guarded by the host lock.
    std::unique_ptr<StagingTree> staging_;
    std::unique_ptr<SystemAdapter> service_;
};

} // namespace tq::rack
