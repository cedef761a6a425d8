// The TQ rack's binding of the plug-in host: plug-ins addressed by rack and
// slot as the console addresses them, the rack memory kept in step with the
// running instances, mounts refused while the mount lock is set, and every
// failure turned into one console return code: a failing step r answers
// (r << 4) | the step's own code, an exception the operation's barrier code.
// One host-wide recursive lock (the plug-in registry's) serialises the
// conversion worker and the rack service thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "RackMemoryCallback.h"
#include "rack/ModelRack.h"

namespace KestrelHost {

class CKestrelHostVega {
public:
    // Open only when both the racks and a memory callback are given and the
    // plug-in registry is open; every guarded operation answers 0x80000001
    // otherwise.
    CKestrelHostVega(ModelRack* racks, std::shared_ptr<tq::rack::IRackMemoryCallback> memory);
    bool isOpen() const { return open_; }

    // What the operations by position (RackOperations.h) work on; the
    // mount lock is read under the host lock.
    ModelRack& racks() const { return *racks_; }
    tq::rack::IRackMemoryCallback& memory() const { return *memory_; }
    int32_t mountLock() const { return mountLock_; }

    // The lock and its reader take the host lock only; exactly 1 refuses the
    // mounting operations.
    int32_t setMountLock(int32_t value);
    int32_t getMountLock(int32_t* value);

    // The span of a plug-in when it may sit at the slot (a whole multiple of
    // the span); 0x80000005 past the rack, 0x80000006 unaligned.
    int32_t checkPluginFits(int32_t rack, int32_t slot, const std::string& name, int32_t* span);
    // Starts an instance of the plug-in with its own initial values and the
    // given bypass, and writes its record into the rack memory. A failure
    // leaves the slot's former instance and memory as they were.
    int32_t mountWithOrigin(int32_t rack, int32_t slot, int32_t origin, const std::string& name, int32_t bypassL,
                            int32_t bypassR);
    // Removes the instance (and those of the slots it covered) and clears
    // the slot's memory.
    int32_t umount(int32_t rack, int32_t slot);

    // Values by side: the running instance and the rack memory together.
    int32_t setParameter(int32_t rack, int32_t slot, int32_t side, uint32_t index, int32_t value);
    int32_t setBypass(int32_t rack, int32_t slot, int32_t side, int32_t value);
    // Source 0 the running instance, 1 the rack memory; any other 0x80000002.
    int32_t getParameter(int32_t rack, int32_t slot, int32_t side, uint32_t index, uint8_t source, int32_t* value);
    int32_t getBypass(int32_t rack, int32_t slot, int32_t side, uint8_t source, int32_t* value);
    // Whether a plug-in of the catalogue is dual mono: its "$GuiType" is
    // "DualMono". 0x80000002 for a missing output, (r << 4) | 0x80000003
    // when the catalogue has no plug-in of that name; barrier 0x80000004.
    int32_t isDualMonoPlugin(const std::string& name, bool* dualMono);

    // The name of the plug-in in a slot: 0 its instance, 1 the rack memory.
    int32_t getPluginName(int32_t rack, int32_t slot, uint8_t source, std::string* name);

    // Running instances only; the rack memory is not written.
    // Takes out the instances of the slots a plug-in of this name would
    // cover (one slot for an empty name); a slot without one counts as done.
    int32_t destroyInstancesInSpan(int32_t rack, int32_t slot, const std::string& name);
    // Starts an instance with the given values (byte length a multiple of
    // 4); values the list does not reach keep the plug-in's own. An empty
    // name starts nothing and answers 0.
    int32_t mountInstanceWithValues(int32_t rack, int32_t slot, const std::string& name, const uint32_t* values,
                                    uint32_t bytes, int32_t bypassL, int32_t bypassR);
    // What the slots the plug-in covers ran is taken out first (that
    // answer is not tested); then, given a name and values of side L, the
    // instance starts with them (a dual-mono plug-in's side R from the
    // second half of its values on). Without a name or values: the answer of the removal.
    int32_t mountWithValues(int32_t rack, int32_t slot, const std::string& name, const uint32_t* left,
                            uint32_t leftBytes, const uint32_t* right, uint32_t rightBytes, int32_t bypassL,
                            int32_t bypassR);

    // The rack memory takes what the running instances hold: each slot with
    // an instance gets its name, values and bypass switches (library names
    // and the following slots are left alone). A slot with no instance is
    // left as the memory has it, so that a plug-in this host does not carry
    // keeps its name and values.
    int32_t writeSlotToMemory(int32_t rack, int32_t slot);
    // writeSlotToMemory for every slot of every rack, in order, each rack
    // followed up; the first failure ends the walk, with the slots before it
    // written.
    int32_t syncAllSlots(int32_t quiet);

    // Starts an instance under the given id with its whole state (values of
    // a byte length that is a multiple of 4, both bypasses) and enters it in
    // the slot table, then follows the rack up. The outputs take the
    // registry's two flags of the plug-in. A failure after the start
    // removes the instance again (and its slot entry, when the follow-up
    // fails). The rack memory is not written.
    int32_t createInstance(int32_t rack, int32_t slot, int32_t id, const std::string& name, const uint32_t* values,
                           uint32_t bytes, int32_t bypassL, int32_t bypassR, int32_t* first, int32_t* second);
    // Stops the instance in the slot and takes its slot entry out, then
    // follows the rack up; all three run whatever the others answer.
    int32_t destroyInstance(int32_t rack, int32_t slot);
    // After a rack changed: with a quiet flag of 0 the registry is asked
    // for its sampling rate (its answer is the result, the rate is not
    // used); any other flag answers 0 at once.
    int32_t followUpRack(int32_t rackNumber, int32_t quiet);

private:
    template <typename Step>
    int32_t guarded(uint32_t barrier, Step step);
    int32_t writeRecord(int32_t rack, int32_t slot, int32_t span, int32_t origin, const std::string& name,
                        const UnitState& state, bool dualMono);
    int32_t writeSlotUnlocked(int32_t rack, int32_t slot);

    bool open_ = false;
    ModelRack* racks_ = nullptr;
    std::shared_ptr<tq::rack::IRackMemoryCallback> memory_;
    int32_t mountLock_ = 0;
};

} // namespace KestrelHost
