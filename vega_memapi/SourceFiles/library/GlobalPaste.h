// Global paste: chosen settings of chosen channels of the current memory are
// captured once (Prepare) and pasted into stored scenes, one scene and one
// category of settings per call (Paste). The paste writes into the stored
// scene's record through the scene library's record writer with a filter per
// category; the current memory itself is never changed.
#pragma once

#include <cstdint>
#include <vector>

#include "MixerMemory.h"

namespace vega {

class CLibraryBase;

enum : int32_t {
    kPasteOutOfRange = -1,
    kPasteNotPrepared = -3,
    kPasteReadOnly = -5,
    kPasteProtected = -11,
    kPasteRefused = -23,
};

enum PasteKind : uint32_t {
    kPasteInputs = 0,
    kPasteOutputs = 1,
    kPasteRacks = 2,
    kPastePatches = 3,
    kPasteLinks = 4,
    kPasteDcas = 5,
    kPasteSceneWide = 6,
    kPasteBusSetup = 7,
    kPasteKinds = 9,
};

class CGlobalPaste : public IMemAttachment {
public:
    static constexpr uint32_t kGeqRacks = 19;
    static constexpr uint32_t kEffectRacks = 8;

    explicit CGlobalPaste(CMixerMemory& memory);
    ~CGlobalPaste() override;
    // Made with the memory's libraries (the memory's global-paste hook).
    static void Attach(CMixerMemory& memory);
    static CGlobalPaste* Of(CMixerMemory& memory);

    void Init();
    bool IsPrepared() const { return prepared_ != 0; }
    int32_t Prepare(uint32_t planes, uint32_t access);
    int32_t Paste(uint32_t kind, uint32_t scene, uint32_t planes, uint32_t access);
    bool AddPasteCallback(uint32_t planes, MemCallback callback);
    bool AddEventCallback(uint32_t stack, uint32_t planes, MemCallback callback);
    bool RemoveEventCallback(uint32_t stack, uint32_t planes, MemCallback callback);
    const uint8_t* GetSourceData() const { return source_.data(); }

    // ---- for the filters and fix-ups while a paste runs ----
    CMixerMemory& Memory() const { return memory_; }
    uint16_t TargetScene() const { return target_; }
    // A value of the captured source; the element context returns to the target afterwards.
    int32_t Source(uint32_t elementId, uint32_t ch, uint32_t prm);
    // A value of the target scene (the element context points at it during a paste).
    int32_t Target(uint32_t elementId, uint32_t ch, uint32_t prm) const;
    int32_t SourceMount(uint32_t rack) const { return rack < kGeqRacks ? sourceMounts_[rack] : 0; }
    int32_t SourceEffectMount(uint32_t rack) const { return rack < kEffectRacks ? sourceEffectMounts_[rack] : 0; }
    int32_t TargetMount(uint32_t rack) const { return rack < kGeqRacks ? targetMounts_[rack] : 0; }

private:
    CLibraryBase* Scenes() const;
    bool Refused(uint32_t access);
    void Dispatch(uint32_t event, uint32_t value, uint32_t channel, uint32_t planes);
    void PointAtTarget();
    void PointHome();

    CMixerMemory& memory_;
    uint32_t sourceSize_ = 0;
    std::vector<uint8_t> source_;
    uint8_t prepared_ = 0;
    uint16_t target_ = 0;
    int32_t sourceMounts_[kGeqRacks] = {};
    int32_t sourceEffectMounts_[kEffectRacks] = {};
    int32_t targetMounts_[kGeqRacks] = {};
};

// The filter of a paste kind; null for a kind without one.
RecallFilter GlobalPasteFilter(uint32_t kind);
// The fix-ups a kind runs after its record write.
void GlobalPasteFixUps(CGlobalPaste& paste, uint32_t kind, uint32_t planes);

}  // namespace vega
