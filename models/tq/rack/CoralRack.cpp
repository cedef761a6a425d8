#include "CoralRack.h"

#include "RackDescriptors.h"
#include "RackGeometry.h"
#include "RackPlugins.h"

namespace tq::rack {
namespace {

constexpr uint32_t kMixingNotify = 0x40000;

} // namespace

std::unique_ptr<CoralRack> CoralRack::Start(MMS::Result* result)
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
    rack->store_ = std::make_unique<CoralRackMmsStore>(rack->mixing_.field.get(), rack->copy_.field.get(),
                                                       &rack->accessor_);
    if (!rack->store_->ok()) {
        r = rack->store_->status();
        return nullptr;
    }
    rack->threads_.registerRackThread(0);
    r = 0;
    return rack;
}

CoralRack::~CoralRack()
{
    accessor_.unbindRackAccessor();
    store_.reset();
}

MMS::Result CoralRack::mountRackPlugin(uint32_t slot, const std::string& displayName)
{
    if (slot >= kRackSlots || (!displayName.empty() && !isCoralRackPluginName(displayName)))
        return kRackFailed;
    return accessor_.setRackPluginName(slot, displayName);
}

} // namespace tq::rack
