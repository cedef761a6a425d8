// Keeps the rack's running plug-ins in line with the rack memory: each slot
// that names a plug-in gets an instance with the memory's values and bypass
// switches, an empty slot loses its instance. It reads the memory and never
// writes it, so it can run beside the conversion worker without touching
// what the worker converts; the one exception, the rewrite of a mode switch,
// leaves every slot the worker has written since its plug-in last followed.
// Instances are started and removed through the rack's host binding, as
// every other mount is.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "RackAccessor.h"
#include "RackHostBinding.h"
#include "RackMode.h"
#include "rack/ModelRack.h"

namespace tq::rack {

// The memory's change-mark client of the rack's follower (the worker that
// builds the model writes as client 0).
inline constexpr uint32_t kFollowerClient = 2;
// Writes of the running instances into the memory carry this origin: they
// are never sent back to the instance.
inline constexpr uint8_t kInstanceOrigin = 100;
inline constexpr uint8_t kQuietOrigin = 5;

// A one-slot tree of the rack's slot layout. A refresh copies the slot it
// mounts into it first, in one export of the memory that also takes the
// follower's change marks of the slot, so the plug-in starts from the slot
// as it stood at one moment and those changes are not sent again. Used
// under the host lock only, which therefore guards it.
class StagingTree {
public:
    // Null with the failure in *result when the tree cannot be built.
    static std::unique_ptr<StagingTree> Make(MMS::Result* result);
    MMS::Result copySlot(MMS::IField& mixing, uint32_t slot);
    // The copied slot, as slot 0.
    const CKestrelParameterAccessor& slot() const { return accessor_; }

private:
    StagingTree() = default;
    RackField field_;
    CKestrelParameterAccessor accessor_;
    std::array<uint32_t, 5> ids_{};
    uint32_t levels_ = 0;
};

class RackController {
public:
    // mode: the rack's operating mode (none: always 1); staging: where a
    // refresh copies a slot first (none: it reads the memory value by value).
    RackController(CKestrelParameterAccessor& memory, KestrelHost::ModelRack& racks,
                   KestrelHost::CKestrelHostVega& host, const RackMode* mode = nullptr, StagingTree* staging = nullptr)
        : memory_(memory), racks_(racks), host_(host), mode_(mode), staging_(staging)
    {
    }

    // Every slot of the rack in turn; a slot that fails (a name no plug-in
    // of the host carries) keeps the others from nothing. 0, or 0x80000000
    // when a slot failed (the number of such slots in *failedSlots).
    MMS::Result refreshAllSlots(bool unmountEmpty, uint32_t* failedSlots = nullptr);
    MMS::Result refreshSlot(uint32_t slot, bool unmountEmpty);

    // The rack memory's changes since the last walk (the follower client's
    // marks) reach the running plug-ins: a changed plug-in name remounts
    // its slot from the memory, changed values go to the plug-in in runs of
    // consecutive numbers, a changed bypass is set. Numbers at or above the
    // side's parameter count are dropped; a library name reaches no plug-in.
    // Marks are cleared as they are taken, also when forwarding fails.
    // `edited` hears the origin of each change that reached a plug-in
    // (origin 5 is not reported). 0, or 0x80000000 when something failed.
    // By mode: in mode 0 the changes are taken and reach no plug-in; before
    // the first switch a memory changed as a whole (an import) is refused
    // and its marks stay.
    MMS::Result synchronize(const std::function<void(uint8_t origin)>& edited = {});

    // A mode switch's rewrite: each slot with a running instance takes the
    // instance's name, values and bypass switches. A slot the worker wrote
    // since its plug-in last followed (it holds follower marks) is left
    // alone, so nothing the worker wrote is lost; the memory stays locked
    // from that test to the last write. *written: the slots rewritten.
    MMS::Result rewriteRunningSlots(uint32_t* written = nullptr);

    // The sample rate of a console rate code: 44100 for 0, 4, 8, 12 and 16,
    // 48000 for every other code.
    static MMS::Result sampleRateOfCode(uint32_t code, uint32_t* rate);
    // Changed values of one side, in ascending numbers, cut into runs of
    // consecutive numbers: each run is one write to the plug-in.
    struct Run {
        uint32_t first = 0;
        std::vector<uint32_t> values;
    };
    static std::vector<Run> runsOf(const std::vector<std::pair<uint32_t, uint32_t>>& numberedValues);

private:
    int32_t mode() const { return mode_ ? mode_->mode() : 1; }

    CKestrelParameterAccessor& memory_;
    KestrelHost::ModelRack& racks_;
    KestrelHost::CKestrelHostVega& host_;
    const RackMode* mode_;
    StagingTree* staging_;
};

} // namespace tq::rack
