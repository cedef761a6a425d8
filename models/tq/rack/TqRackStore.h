// The console memory's view of the Coral rack (vega::CoralRackMmsStore) over
// the rack of one TQ model: its library store, accessor and slot geometry.
// Rack data images are the rack memory's export images; their value bytes
// lie in the rack tree's layout (eight slots of debug words, plug-in name and
// two sides of library name, bypass and 64 values).
#pragma once

#include "CoralRack.h"
#include "CoralRackMmsStore.h"
#include "SceneUpgrade.h"

namespace tq::rack {

class TqRackStore final : public vega::CoralRackMmsStore {
public:
    // memory: the console memory whose rack slot and plug-in list elements
    // give the slot geometry (may be null: every slot is its own master).
    TqRackStore(CoralRack& rack, const ILiveValues* memory) : rack_(rack), memory_(memory) {}

    uint32_t getMountLock(uint32_t k) override;
    uint32_t setMountLock(uint32_t value, uint32_t k) override;
    uint32_t getEntrySize(uint32_t* size, uint32_t k) override;
    uint32_t readEntry(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t n) override;
    uint32_t writeEntry(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t n) override;
    uint32_t removeEntry(uint32_t k, uint32_t n) override;
    uint32_t storeEntry(uint32_t k, uint32_t n, uint32_t channel) override;
    uint32_t recallEntry(uint32_t k, uint32_t n, uint32_t channel, const uint8_t* mask, uint32_t mode) override;
    uint32_t undoStore(uint32_t k, uint32_t n) override;
    uint32_t undoRecall(uint32_t k, uint32_t channel) override;
    uint32_t undoClear(uint32_t k, uint32_t n) override;
    uint32_t getData(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t channel) override;
    uint32_t recallFromData(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t channel,
                            uint32_t mode) override;
    uint32_t hasLibrary(const uint8_t* buffer, uint32_t k) override;
    uint32_t readUndo(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t kind) override;
    uint32_t writeUndo(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t kind) override;

    uint32_t clearMask(uint8_t* mask, uint32_t length) override;
    uint32_t markSubtree(uint8_t* mask, uint32_t length, vega::RackSubtree part, uint32_t slot,
                         uint32_t side) override;
    uint32_t copySubtree(uint8_t* target, const uint8_t* source, uint32_t length, vega::RackSubtree part,
                         uint32_t slot, uint32_t side) override;
    uint32_t readSlotName(const uint8_t* data, uint32_t length, uint32_t slot, char* name17) override;
    uint32_t readEffectValue(const uint8_t* data, uint32_t length, uint32_t parameter, uint32_t channel,
                             int32_t* value, char* text17) override;

    uint32_t isDualMonoPluginName(uint8_t* dualMono, uint32_t* span, const char* name, bool second) override;
    uint32_t getRackSlotName(char* buffer, uint32_t size, uint32_t slot, bool second) override;
    uint32_t getRackSlotDefaultName(char* buffer, uint32_t size, uint32_t slot, uint32_t side) override;
    uint32_t setRackLibraryName(const char* name, uint32_t length, uint32_t slot, uint32_t side,
                                bool second) override;
    uint32_t getRackParameter(int32_t* value, uint32_t slot, uint32_t side, uint32_t parameter, bool second) override;
    uint32_t setRackParameter(int32_t value, uint32_t slot, uint32_t side, uint32_t parameter, bool second) override;
    uint32_t getRackMasterSlot(uint32_t slot, uint8_t* out) override;
    uint32_t clearRackSlot(uint32_t slot, bool second) override;

    void SetMemory(const ILiveValues* memory) { memory_ = memory; }

private:
    CoralRack& rack_;
    const ILiveValues* memory_;
};

} // namespace tq::rack
