#include "CoralRack.h"

#include "RackDescriptors.h"
#include "RackGeometry.h"
#include "RackHostCallback.h"
#include "RackPlugins.h"

namespace tq::rack {
namespace {

constexpr uint32_t kMixingNotify = 0x40000;
// The rack threads that keep change marks of the Mixing memory: the service
// thread, which the follower's walks run as, and rack thread 3. The worker
// (thread 0) writes the memory and reads no marks; this memory takes 0 as
// "the writing thread itself" and keeps no marks for it.
constexpr uint32_t kChangeClients[] = {kFollowerClient, 3};

} // namespace

std::unique_ptr<CoralRack> CoralRack::Start(MMS::Result* result, const std::string& programFolder)
{
    MMS::Result ignored = 0;
    MMS::Result& r = result ? *result : ignored;
    std::unique_ptr<CoralRack> rack(new CoralRack);
    r = createRackField(&rack->mixing_, "Mixing", kCoralRackDescriptor, kMixingNotify, &rack->sections_, 0, 1);
    if (r & 0x80000000u)
        return nullptr;
    r = createRackField(&rack->meter_, "Meter", kMeterDescriptor, 0, &rack->sections_, 2, 3);
    if (r & 0x80000000u)
        return nullptr;
    r = createRackField(&rack->copy_, "Mixing", kCoralRackDescriptor, 0, nullptr, 0, 0);
    if (r & 0x80000000u)
        return nullptr;
    r = rack->accessor_.bindRackAccessor(rack->mixing_.field.get());
    if (r & 0x80000000u)
        return nullptr;
    // The follower's change marks: what the worker writes, the running
    // plug-ins can take up later. A client that cannot keep marks fails the
    // start: the rack would follow the memory only in part.
    for (uint32_t client : kChangeClients) {
        r = rack->mixing_.field->registerEventFlags(0, client, 1, false);
        if (r & 0x80000000u)
            return nullptr;
    }
    rack->staging_ = StagingTree::Make(&r);
    if (!rack->staging_)
        return nullptr;
    rack->store_ = std::make_unique<CoralRackMmsStore>(rack->mixing_.field.get(), rack->copy_.field.get(),
                                                       &rack->accessor_);
    if (!rack->store_->ok()) {
        r = rack->store_->status();
        return nullptr;
    }
    rack->threads_.registerRackThread(0);
    rack->startHost(programFolder);
    rack->startService();
    r = 0;
    return rack;
}

void CoralRack::startHost(const std::string& programFolder)
{
    // The callback knows the rack threads, so that each takes the changes it
    // has not seen yet.
    memory_ = std::make_shared<RackMemoryCallback>(accessor_, &threads_);
    memory_->bindMeters(meter_.field.get());
    // Without a program folder there is no plug-in folder to load from: a
    // folder relative to the working directory is never searched.
    if (!programFolder.empty()) {
        hostStatus_ = KestrelHost::startTqRack(
            programFolder, 1,
            [](const std::string& name, int32_t* span) {
                bool dual = false;
                uint32_t n = 0;
                if (isDualMonoPluginName(&dual, &n, name) & 0x80000000u)
                    return int32_t(kRackFailed);
                *span = int32_t(n);
                return 0;
            },
            &racks_);
    }
    host_ = std::make_unique<KestrelHost::CKestrelHostVega>(&racks_, memory_);
    if (hostStatus_ >= 0 && !host_->isOpen())
        hostStatus_ = int32_t(kRackFailed);
    // What a running instance reports reaches the slot table and the rack
    // memory through the binding.
    if (hostStatus_ >= 0 && racks_.registry)
        racks_.registry->setCallback(std::make_shared<KestrelHost::CKestrelHostVegaLibCallback>(host_.get()));
    // The store's host operations reach a host only while it runs plug-ins.
    store_->registerHost(hostStatus_ >= 0 ? host_.get() : nullptr);
    store_->setInitialValues([this](uint32_t slot, uint32_t side, std::vector<int32_t>* values) {
        return initialValuesOf(slot, side, values);
    });
}

void CoralRack::startService()
{
    service_ = std::make_unique<SystemAdapter>(
        [this](ISystemAdapter& adapter) {
            return makeRackServiceController(adapter, {accessor_, racks_, *host_, mode_, staging_.get()});
        },
        &threads_);
    service_->createHostThread();
    service_->postSetMode(0, 0, 1);
    service_->postSetMode(0, 1, 1);
    service_->startHostThread();
    // The first commands (mode 0, mode 1, a refresh of every slot) run
    // before the model reads or writes anything, so that nothing they do can
    // meet a file being read into the rack memory.
    service_->waitUntilIdle();
}

size_t CoralRack::pluginCount() const
{
    if (hostStatus_ < 0 || !racks_.registry)
        return 0;
    std::lock_guard lock(racks_.registry->mutex());
    return racks_.registry->isOpen() ? racks_.registry->catalogue().size() : 0;
}

bool CoralRack::initialValuesOf(uint32_t slot, uint32_t side, std::vector<int32_t>* values)
{
    values->clear();
    if (!host_ || !host_->isOpen() || side > 1)
        return false;
    std::lock_guard lock(racks_.registry->mutex());
    std::string name;
    std::vector<uint32_t> all;
    int32_t dual = 0;
    if (racks_.host->getPluginName(0, int32_t(slot), &name) < 0 || racks_.registry->getClassDefaultValues(name, &all) < 0 ||
        racks_.registry->isDualMonoPlugin(name, &dual) < 0)
        return false;
    const size_t perSide = dual ? all.size() / 2 : all.size();
    if (side == 1 && !dual)
        return false;
    for (size_t n = 0; n < perSide; ++n) {
        values->push_back(int32_t(all[side * perSide + n]));
        // The running plug-in takes them too, so that it keeps matching the memory.
        racks_.host->setParameterValue(0, int32_t(slot), int32_t(side), uint32_t(n), all[side * perSide + n]);
    }
    return true;
}

CoralRack::~CoralRack()
{
    // The thread uses the host, the racks and the memory: it ends first.
    if (service_) {
        service_->stopHostThread();
        service_->deleteHostThread();
        service_.reset();
    }
    if (store_)
        store_->registerHost(nullptr);
    if (racks_.registry)
        racks_.registry->setCallback(nullptr);
    host_.reset();
    racks_.host.reset();
    racks_.registry.reset();
    memory_.reset();
    accessor_.unbindRackAccessor();
    store_.reset();
}

bool CoralRack::mountRackPlugin(uint32_t slot, const std::string& displayName, int32_t bypassL, int32_t bypassR,
                                int32_t flag)
{
    if (slot >= kRackSlots)
        return false;
    const auto lock = hostLock();
    if (displayName.empty())
        return host_->umount(0, int32_t(slot)) >= 0;
    int32_t span = 0;
    if (host_->checkPluginFits(0, int32_t(slot), displayName, &span) < 0)
        return false;
    return host_->mountWithOrigin(0, int32_t(slot), flag == 0 ? 1 : 0, displayName, bypassL, bypassR) >= 0;
}

std::unique_lock<std::recursive_mutex> CoralRack::hostLock()
{
    return racks_.registry ? std::unique_lock(racks_.registry->mutex()) : std::unique_lock<std::recursive_mutex>();
}

MMS::Result CoralRack::setSlotPluginName(uint32_t slot, const std::string& name)
{
    if (slot >= kRackSlots)
        return kRackFailed;
    const auto lock = hostLock();
    // A recall or a reset writes the memory without the host: the slot is
    // taken as mounted only when its instance and its memory agree.
    std::string mounted, named;
    accessor_.getRackPluginName(&named, slot);
    if (host_->isOpen() && isCoralRackPluginName(name) && host_->getPluginName(0, int32_t(slot), 0, &mounted) >= 0 &&
        mounted == name && named == name)
        return 0;
    int32_t bypass[2] = {0, 0};
    accessor_.getRackBypass(&bypass[0], slot, 0);
    accessor_.getRackBypass(&bypass[1], slot, 1);
    if (host_->isOpen() && isCoralRackPluginName(name) &&
        mountRackPlugin(slot, name, bypass[0] == 1 ? 1 : 0, bypass[1] == 1 ? 1 : 0, 0))
        return 0;
    // The instance of a plug-in renamed away no longer matches the slot.
    if (host_->isOpen())
        host_->destroyInstancesInSpan(0, int32_t(slot), std::string());
    return accessor_.setRackPluginName(slot, name);
}

MMS::Result CoralRack::setSlotBypass(uint32_t slot, uint32_t side, int32_t value)
{
    const auto lock = hostLock();
    int32_t id = 0;
    if (host_->isOpen() && racks_.host->getInstanceId(0, int32_t(slot), &id) >= 0 && value >= 0 && value <= 1 &&
        host_->setBypass(0, int32_t(slot), int32_t(side), value) >= 0)
        return 0;
    return accessor_.setRackBypass(slot, side, value);
}

MMS::Result CoralRack::setSlotParameter(uint32_t slot, uint32_t side, uint32_t number, int32_t value)
{
    const auto lock = hostLock();
    int32_t id = 0;
    if (host_->isOpen() && racks_.host->getInstanceId(0, int32_t(slot), &id) >= 0 &&
        host_->setParameter(0, int32_t(slot), int32_t(side), number, value) >= 0)
        return 0;
    return accessor_.setRackParameter(slot, side, number, value);
}

} // namespace tq::rack
