// The Coral rack of one TQ model object: its parameter memory (the guarded
// Mixing field, a copy field for the library store, the meters), the
// parameter accessor and the rack library store. Made with the model and
// torn down with it; two models have two racks.
//
// No plug-in host runs here: mounting a plug-in writes its name into the rack
// memory and nothing else.
#pragma once

#include <memory>
#include <string>

#include "RackAccessor.h"
#include "RackMemory.h"
#include "RackStore.h"

namespace tq::rack {

class CoralRack {
public:
    // startCoralRack: null with the failure in *result when a field, the
    // store or the accessor cannot be made.
    static std::unique_ptr<CoralRack> Start(MMS::Result* result);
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

    // Mounts a plug-in by display name into a slot (0-7): writes the name.
    // An empty name empties the slot; a name the rack does not know is
    // refused (kRackFailed).
    MMS::Result mountRackPlugin(uint32_t slot, const std::string& displayName);

private:
    CoralRack() = default;

    RackSections sections_;
    RackThreadTable threads_;
    RackField mixing_;
    RackField copy_;
    RackField meter_;
    CKestrelParameterAccessor accessor_;
    std::unique_ptr<CoralRackMmsStore> store_;
};

} // namespace tq::rack
