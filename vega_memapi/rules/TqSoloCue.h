// The solo object of the TQ model and the cue operations. The console's cue
// object is never made in this program, so every cue operation answers the
// fixed result it gives for a missing object and changes nothing.
//
// Solo state (designed: the console's own recomputations are not known):
// solo channel numbers 0-71 are mono inputs, 72-87 the halves of the eight
// stereo inputs (one solo channel per pair), 88-122 the 35 outputs. The
// first recomputation builds the soloed picture: a channel is soloed by its
// own flag or as a member of a soloed DCA. The second builds the mute
// picture: while the object is active and its mode is on, an input that is
// neither soloed nor solo-safe is muted when any input is soloed, and an
// output likewise when any output is soloed. Each returns the number of
// soloed channels, or -1 when a DCA member set names a channel that does not
// exist.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "MixerMemory.h"

namespace vega::tq {

constexpr uint32_t kSoloInputs = 80;
constexpr uint32_t kSoloOutputs = 35;
constexpr uint32_t kSoloChannels = kSoloInputs + kSoloOutputs;

// Index of a solo channel number (0-122) in the solo object; -1 for none.
int32_t SoloChannelId(uint32_t soloChannelNumber);
// Solo channel number of (kind 0 input, 1 mix, 2 matrix, 3 stereo; index); 0 for anything else.
uint32_t soloChannelNumber(uint32_t kind, uint32_t index);

class TqSolo final : public ISoloState {
public:
    bool IsChannelMuted(uint32_t kind, uint32_t channel) override;
    bool IsMutedId(int32_t id) const;
    int32_t SetChannelSolo(int32_t id, bool on);
    int32_t SetChannelSoloSafe(int32_t id, bool on);
    int32_t SetDcaSolo(uint32_t dca, bool on);
    int32_t SetDcaAssignment(uint32_t dca, int32_t id, uint32_t mode);
    bool IsAnyInputSoloed() const;
    bool IsAnyOutputSoloed() const;
    int32_t SetMode(bool on);
    int32_t SetFlagA(bool on);
    int32_t SetFlagB(bool on);
    int32_t Refresh();
    int32_t Apply();
    int32_t Clear();
    bool IsActive() const { return active_; }
    bool IsSoloed(int32_t id) const { return id >= 0 && uint32_t(id) < kSoloChannels && soloed_[uint32_t(id)]; }
    bool IsSoloSafe(int32_t id) const { return id >= 0 && uint32_t(id) < kSoloChannels && safe_[uint32_t(id)]; }
    bool IsDcaMember(uint32_t dca, int32_t id) const;

private:
    int32_t RecomputeSoloed();
    int32_t RecomputeMuted();
    void Recompute();

    std::bitset<kSoloChannels> own_, safe_, soloed_, muted_;
    std::array<std::bitset<kSoloChannels>, 17> members_{};  // 16 DCAs and one spare set
    std::bitset<16> dcaSolo_;
    bool active_ = false, mode_ = false, modeInitialised_ = false, flagA_ = false, flagB_ = false;
};

// The solo object of the memory's rule state; none without one (the assert hook runs).
TqSolo* soloInstance(CElement* const* elements);

// Cue operations (fixed results for the missing cue object).
int32_t specCueIsOn(uint32_t kind, uint32_t index, uint32_t layerMask);
int32_t specCueSetPair(uint32_t zero, uint32_t output, int32_t value, uint32_t planes);
int32_t specCueSetChannel(uint32_t kind, uint32_t index, int32_t a, int32_t b);
int32_t specCueSetMonitorSource(uint32_t zero, int32_t source);
int32_t specCueSetOption(int32_t value, uint32_t planes);
int32_t specCueSelectOutput(int32_t output, uint32_t planes);
int32_t specCueSetFlag(uint8_t option);
int32_t specCueOnRecall(uint8_t value);
int32_t specCueRefreshBus(uint32_t bus, uint32_t planes);
int32_t specCueResetLayer(uint32_t layer);
int32_t specCueReloadFlags();
int32_t specCueRefresh();
int32_t specCueReset();
int32_t specCueUpdateMode(uint32_t mode);
int32_t specCueCheck(uint32_t ignored);

}  // namespace vega::tq
