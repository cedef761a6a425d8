#include "TqSoloCue.h"

#include "TqAccess.h"

namespace vega::tq {

namespace {
int32_t AssertHook() { return memErrorHook(kRelatedSource); }
constexpr int32_t kNoObject = int32_t(0x80000000u);
}  // namespace

int32_t SoloChannelId(uint32_t n)
{
    if (n < 72) return int32_t(n);
    if (n < 88) return int32_t(72 + (n - 72) / 2);
    if (n <= 122) return int32_t(kSoloInputs + (n - 88));
    return -1;
}

uint32_t soloChannelNumber(uint32_t kind, uint32_t index)
{
    switch (kind) {
    case 0: return index < 88 ? index : 0;
    case 1: return index < 24 ? 88 + index : 0;
    case 2: return index < 8 ? 112 + index : 0;
    case 3: return index < 3 ? 120 + index : 0;
    default: return 0;
    }
}

bool TqSolo::IsChannelMuted(uint32_t kind, uint32_t channel)
{
    static const uint32_t kLimits[4] = {88, 24, 8, 3};
    if (kind > 3 || channel >= kLimits[kind]) return false;
    return IsMutedId(SoloChannelId(soloChannelNumber(kind, channel)));
}

bool TqSolo::IsMutedId(int32_t id) const { return id >= 0 && uint32_t(id) < kSoloChannels && muted_[uint32_t(id)]; }

bool TqSolo::IsDcaMember(uint32_t dca, int32_t id) const
{
    return dca < 17 && id >= 0 && uint32_t(id) < kSoloChannels && members_[dca][uint32_t(id)];
}

int32_t TqSolo::RecomputeSoloed()
{
    soloed_ = own_;
    int32_t count = 0;
    for (uint32_t d = 0; d < 16; ++d)
        if (dcaSolo_[d]) soloed_ |= members_[d];
    for (uint32_t i = 0; i < kSoloChannels; ++i) count += soloed_[i];
    return count;
}

int32_t TqSolo::RecomputeMuted()
{
    muted_.reset();
    if (!active_ || !mode_) return 0;
    const bool anyIn = IsAnyInputSoloed(), anyOut = IsAnyOutputSoloed();
    int32_t count = 0;
    for (uint32_t i = 0; i < kSoloChannels; ++i) {
        const bool any = i < kSoloInputs ? anyIn : anyOut;
        muted_[i] = any && !soloed_[i] && !safe_[i];
        count += muted_[i];
    }
    return count;
}

void TqSolo::Recompute()
{
    RecomputeSoloed();
    RecomputeMuted();
}

int32_t TqSolo::SetChannelSolo(int32_t id, bool on)
{
    if (id >= 0 && uint32_t(id) < kSoloChannels) own_[uint32_t(id)] = on;
    Recompute();
    return 0;
}

int32_t TqSolo::SetChannelSoloSafe(int32_t id, bool on)
{
    if (id >= 0 && uint32_t(id) < kSoloChannels) safe_[uint32_t(id)] = on;
    Recompute();
    return 0;
}

int32_t TqSolo::SetDcaSolo(uint32_t dca, bool on)
{
    if (dca < 16) dcaSolo_[dca] = on;
    Recompute();
    return 0;
}

int32_t TqSolo::SetDcaAssignment(uint32_t dca, int32_t id, uint32_t mode)
{
    if (!active_) return 0;
    if (mode > 1) {
        AssertHook();
        return kNoObject;
    }
    const uint32_t set = dca > 15 ? 16 : dca;
    if (id < 0 || uint32_t(id) >= kSoloChannels) return 0;
    if (mode == 0) {
        members_[set][uint32_t(id)] = true;
        Recompute();
    } else if (members_[set][uint32_t(id)]) {
        members_[set][uint32_t(id)] = false;
        Recompute();
    }
    return 0;
}

bool TqSolo::IsAnyInputSoloed() const
{
    for (uint32_t i = 0; i < kSoloInputs; ++i)
        if (soloed_[i]) return true;
    return false;
}

bool TqSolo::IsAnyOutputSoloed() const
{
    for (uint32_t i = kSoloInputs; i < kSoloChannels; ++i)
        if (soloed_[i]) return true;
    return false;
}

int32_t TqSolo::SetMode(bool on)
{
    mode_ = on;
    if (on && !modeInitialised_) modeInitialised_ = true;
    Recompute();
    return 0;
}

int32_t TqSolo::SetFlagA(bool on)
{
    if (!active_) return 0;
    flagA_ = on;
    Recompute();
    return 0;
}

int32_t TqSolo::SetFlagB(bool on)
{
    if (!active_) return 0;
    flagB_ = on;
    Recompute();
    return 0;
}

int32_t TqSolo::Refresh()
{
    if (active_) Recompute();
    return 0;
}

int32_t TqSolo::Apply()
{
    const bool was = active_;
    active_ = true;  // the mute picture is computed for an active object
    const int32_t a = RecomputeSoloed();
    const int32_t b = RecomputeMuted();
    if (a < 0 || b < 0) {
        active_ = was;
        memErrorHook(kPostRecallSource);
    }
    return a | b;
}

int32_t TqSolo::Clear()
{
    active_ = false;
    muted_.reset();
    return 0;
}

TqSolo* soloInstance(CElement* const* elements)
{
    TqRuleState* s = StateOf(elements);
    if (!s || !s->solo) {
        AssertHook();
        return nullptr;
    }
    return s->solo.get();
}

int32_t specCueIsOn(uint32_t, uint32_t, uint32_t) { return 0; }
int32_t specCueSetPair(uint32_t, uint32_t, int32_t, uint32_t) { return 0; }
int32_t specCueSetChannel(uint32_t, uint32_t, int32_t, int32_t) { return 0; }
int32_t specCueSetMonitorSource(uint32_t, int32_t) { return 0; }
int32_t specCueSetOption(int32_t, uint32_t) { return 0; }
int32_t specCueSelectOutput(int32_t, uint32_t) { return 0; }
int32_t specCueSetFlag(uint8_t) { return kNoObject; }
int32_t specCueOnRecall(uint8_t) { return 0; }
int32_t specCueRefreshBus(uint32_t, uint32_t) { return 0; }
int32_t specCueResetLayer(uint32_t) { return 0; }
int32_t specCueReloadFlags()
{
    AssertHook();
    return kNoObject;
}
int32_t specCueRefresh()
{
    AssertHook();
    return kNoObject;
}
int32_t specCueReset()
{
    AssertHook();
    return kNoObject;
}
int32_t specCueUpdateMode(uint32_t)
{
    AssertHook();
    return kNoObject;
}
int32_t specCueCheck(uint32_t)
{
    AssertHook();
    return kNoObject;
}

}  // namespace vega::tq
