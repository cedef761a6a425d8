// The table-driven links of the console, engine and I/O-rack frameworks.
// Each is a SimpleLink over its own trigger table (data/trigger_rows.txt);
// the behaviour sits in its reaction.
#pragma once
#include <cstdint>
#include <memory>

#include "LinkBase.h"
#include "LinkTables.h"
#include "olib_OVariant.h"

namespace ParameterSimpleSampleLinkConsole {
class SimpleSampleLinkConsole : public ParameterProc::SimpleLink<1> {
public:
    SimpleSampleLinkConsole() : SimpleLink(ParameterLink::tables::kSimpleSampleLinkConsoleRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;
};
} // namespace ParameterSimpleSampleLinkConsole

namespace ParameterDelayGangLink {
// The delay time of a ganged pair moves by the same step on both channels.
class DelayGangLinkAbstract : public ParameterProc::SimpleLink<3> {
public:
    using SimpleLink::SimpleLink;

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;
    virtual uint32_t getRelation(uint32_t* relation, ParameterProc::TriggerContext& context);
};
class DelayGangLinkInputCh : public DelayGangLinkAbstract {
public:
    DelayGangLinkInputCh() : DelayGangLinkAbstract(ParameterLink::tables::kDelayGangInputChRows) {}
};
class DelayGangLinkMix : public DelayGangLinkAbstract {
public:
    DelayGangLinkMix() : DelayGangLinkAbstract(ParameterLink::tables::kDelayGangMixRows) {}
};
class DelayGangLinkMatrix : public DelayGangLinkAbstract {
public:
    DelayGangLinkMatrix() : DelayGangLinkAbstract(ParameterLink::tables::kDelayGangMatrixRows) {}
};
// Stereo buses pair by parity.
class DelayGangLinkStereo : public DelayGangLinkAbstract {
public:
    DelayGangLinkStereo() : DelayGangLinkAbstract(ParameterLink::tables::kDelayGangStereoRows) {}

protected:
    uint32_t getRelation(uint32_t* relation, ParameterProc::TriggerContext& context) override;
};
} // namespace ParameterDelayGangLink

namespace ParameterGainGangLinkInputCh {
// The digital input gain of a ganged input pair moves by the same step.
class GainGangLinkInputCh : public ParameterProc::SimpleLink<3> {
public:
    GainGangLinkInputCh() : SimpleLink(ParameterLink::tables::kGainGangInputChRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;
};
} // namespace ParameterGainGangLinkInputCh

namespace ParameterProc {
// The pair step of the gang links: row 2 of the context moves by the step
// the request makes, on the channel and on its partner, the partner kept
// within low..high.
uint32_t gangStep(const OVariant& value, uint32_t relation, TriggerContext& context, int32_t low, int32_t high);
} // namespace ParameterProc

namespace ParameterCueButtonRotateLink {
class CueButtonRotateLink : public ParameterProc::SimpleLink<19> {
public:
    CueButtonRotateLink() : SimpleLink(ParameterLink::tables::kCueButtonRotateRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    uint32_t partnerOf(uint32_t channel, uint32_t row, ParameterProc::TriggerContext& context, bool* has,
                       uint32_t* partner);
};
} // namespace ParameterCueButtonRotateLink

namespace ParameterTempRecallSafeLink {
class TempRecallSafeLink : public ParameterProc::SimpleLink<13> {
public:
    TempRecallSafeLink() : SimpleLink(ParameterLink::tables::kTempRecallSafeRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    uint32_t partnerOf(uint32_t row, ParameterProc::TriggerContext& context, bool* has, uint32_t* partner);
};
} // namespace ParameterTempRecallSafeLink

namespace ParameterSurroundMonitor {
class SurroundMonitorLink : public ParameterProc::SimpleLink<2> {
public:
    SurroundMonitorLink();
    bool isValid() const { return saved_.isSetUp(); }

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    OVariantArray saved_;
};
} // namespace ParameterSurroundMonitor

namespace ParameterMixingMode {
class MixingModeLink : public ParameterProc::SimpleLink<2> {
public:
    MixingModeLink() : SimpleLink(ParameterLink::tables::kMixingModeRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;
};
} // namespace ParameterMixingMode

namespace ParameterPluginLink {
class PluginLink : public ParameterProc::SimpleLink<1> {
public:
    PluginLink() : SimpleLink(ParameterLink::tables::kPluginLinkRows) {}
    // The slot partner step: takes only a three-level address.
    uint32_t writeSlotPartner(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context);

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;
};
} // namespace ParameterPluginLink

namespace ParameterMuteLink {
// A channel's temporary-off flag and on switch follow its mute groups,
// DCAs, mute safe and isolation.
class MuteLinkAbstract : public ParameterProc::SimpleLink<9> {
public:
    using SimpleLink::SimpleLink;

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    bool isIsolated(uint32_t channel, ParameterProc::TriggerContext& context);
    uint32_t clearTemporaryOff(uint32_t channel, ParameterProc::TriggerContext& context);
    bool isMutedByOthers(uint32_t channel, uint32_t type, uint32_t index, bool isolated,
                         ParameterProc::TriggerContext& context);
    uint32_t releaseChannel(uint32_t channel, uint32_t type, uint32_t index, bool isolated,
                            ParameterProc::TriggerContext& context);
};
class MuteLinkInputCh : public MuteLinkAbstract {
public:
    MuteLinkInputCh() : MuteLinkAbstract(ParameterLink::tables::kMuteInputChRows) {}
};
class MuteLinkMix : public MuteLinkAbstract {
public:
    MuteLinkMix() : MuteLinkAbstract(ParameterLink::tables::kMuteMixRows) {}
};
class MuteLinkMatrix : public MuteLinkAbstract {
public:
    MuteLinkMatrix() : MuteLinkAbstract(ParameterLink::tables::kMuteMatrixRows) {}
};
class MuteLinkStereo : public MuteLinkAbstract {
public:
    MuteLinkStereo() : MuteLinkAbstract(ParameterLink::tables::kMuteStereoRows) {}
};
} // namespace ParameterMuteLink

namespace ParameterSelLink {
class SelLink : public ParameterProc::SimpleLink<24> {
public:
    SelLink() : SimpleLink(ParameterLink::tables::kSelLinkRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    bool isHGSelLinkOn(uint32_t course, ParameterProc::TriggerContext& context);
    bool isBayLinkOn(uint32_t bay, ParameterProc::TriggerContext& context);
    void linkedCourses(uint32_t pos, bool* linked, bool* shown, ParameterProc::TriggerContext& context);
    void clearChJobRunning(uint32_t course, ParameterProc::TriggerContext& context);
    void clearBlockStripNumbers(uint32_t row, uint32_t blocks, ParameterProc::TriggerContext& context);
    void resetCourseState(ParameterProc::TriggerContext& context);
};
} // namespace ParameterSelLink

namespace ParameterSelKeyWorkLink {
class selKeyWorkLink : public ParameterProc::SimpleLink<18> {
public:
    selKeyWorkLink() : SimpleLink(ParameterLink::tables::kSelKeyWorkRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    uint32_t pairPartner(uint32_t channelId, uint32_t* partnerId, bool* paired, ParameterProc::TriggerContext& context);
    void clearMoveTargets(ParameterProc::TriggerContext& context);
};
} // namespace ParameterSelKeyWorkLink

namespace ParameterOverlayLink {
class OverlayLink : public ParameterProc::SimpleLink<38> {
public:
    OverlayLink() : SimpleLink(ParameterLink::tables::kOverlayRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    struct Impl;
};
} // namespace ParameterOverlayLink

namespace ParameterPairLink {
// The pair links of one channel kind: a relation written to a channel is
// written to its partner, which gets the channel's focus settings and joins
// the monitor source definitions; focus settings of a pair follow each other.
class PairLinkAbstract : public ParameterProc::SimpleLink<60> {
public:
    // kind: 0 input channels, 1 mixes, 2 matrices, 3 stereo buses.
    PairLinkAbstract(const ParameterProc::TriggerRow* table, uint32_t kind) : SimpleLink(table), kind_(kind) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    uint32_t relationStep(const OVariant& value, ParameterProc::TriggerContext& context);
    uint32_t destinationStep(uint32_t row, const OVariant& value, ParameterProc::TriggerContext& context);
    uint32_t sendStep(uint32_t row, const OVariant& value, uint32_t channel, bool paired, uint32_t partner,
                      ParameterProc::TriggerContext& context);
    uint32_t direction(uint32_t channel, ParameterProc::TriggerContext& context, uint32_t* dir);
    void copyFocus(uint32_t from, uint32_t to, ParameterProc::TriggerContext& context);
    void relinkMonitorSources(uint32_t channel, uint32_t partner, ParameterProc::TriggerContext& context,
                              uint32_t* result);
    uint32_t channelCount() const;

    uint32_t kind_;
};

#define MIXPORT_PAIR_LINK(Name, Table, Kind)                                     \
    class Name : public PairLinkAbstract {                                       \
    public:                                                                      \
        Name() : PairLinkAbstract(ParameterLink::tables::Table, Kind) {}         \
    };
MIXPORT_PAIR_LINK(PairLinkInputChannel, kPairInputChannelRows, 0)
MIXPORT_PAIR_LINK(PairLinkMix, kPairMixRows, 1)
MIXPORT_PAIR_LINK(PairLinkMatrix, kPairMatrixRows, 2)
MIXPORT_PAIR_LINK(PairLinkStereo, kPairStereoRows, 3)
#undef MIXPORT_PAIR_LINK

// The console framework's copies: rows on the engine's "Mixing" and on "ConsoleSetup" only.
class PairLinkForConsoleSetup : public PairLinkAbstract {
public:
    using PairLinkAbstract::PairLinkAbstract;
    const char* getUnitName(const char* unit, const char* fieldName) const override;
    const char* convertName(const char* fieldName) const override;
};
// The console framework's scene copies: "Mixing" and "ConsoleSceneInfo" rows
// bound to the console's scene fields of one number.
class PairLinkForScene : public PairLinkAbstract {
public:
    PairLinkForScene(const ParameterProc::TriggerRow* table, uint32_t kind, uint32_t scene)
        : PairLinkAbstract(table, kind), scene_(scene)
    {
    }
    const char* convertName(const char* fieldName) const override;

private:
    uint32_t scene_;
};

#define MIXPORT_PAIR_LINK_SETUP(Name, Table, Kind)                                \
    class Name : public PairLinkForConsoleSetup {                                 \
    public:                                                                       \
        Name() : PairLinkForConsoleSetup(ParameterLink::tables::Table, Kind) {}   \
    };
MIXPORT_PAIR_LINK_SETUP(PairLinkInputChannelForConsoleSetup, kPairInputChannelRows, 0)
MIXPORT_PAIR_LINK_SETUP(PairLinkMixForConsoleSetup, kPairMixRows, 1)
MIXPORT_PAIR_LINK_SETUP(PairLinkMatrixForConsoleSetup, kPairMatrixRows, 2)
MIXPORT_PAIR_LINK_SETUP(PairLinkStereoForConsoleSetup, kPairStereoRows, 3)
#undef MIXPORT_PAIR_LINK_SETUP

#define MIXPORT_PAIR_LINK_SCENE(Name, Table, Kind, Scene)                           \
    class Name : public PairLinkForScene {                                          \
    public:                                                                         \
        Name() : PairLinkForScene(ParameterLink::tables::Table, Kind, Scene) {}     \
    };
MIXPORT_PAIR_LINK_SCENE(PairLinkInputChannelForScene0, kPairInputChannelRows, 0, 0)
MIXPORT_PAIR_LINK_SCENE(PairLinkInputChannelForScene1, kPairInputChannelRows, 0, 1)
MIXPORT_PAIR_LINK_SCENE(PairLinkInputChannelForScene2, kPairInputChannelRows, 0, 2)
MIXPORT_PAIR_LINK_SCENE(PairLinkMixForScene0, kPairMixRows, 1, 0)
MIXPORT_PAIR_LINK_SCENE(PairLinkMixForScene1, kPairMixRows, 1, 1)
MIXPORT_PAIR_LINK_SCENE(PairLinkMixForScene2, kPairMixRows, 1, 2)
MIXPORT_PAIR_LINK_SCENE(PairLinkMatrixForScene0, kPairMatrixRows, 2, 0)
MIXPORT_PAIR_LINK_SCENE(PairLinkMatrixForScene1, kPairMatrixRows, 2, 1)
MIXPORT_PAIR_LINK_SCENE(PairLinkMatrixForScene2, kPairMatrixRows, 2, 2)
MIXPORT_PAIR_LINK_SCENE(PairLinkStereoForScene0, kPairStereoRows, 3, 0)
MIXPORT_PAIR_LINK_SCENE(PairLinkStereoForScene1, kPairStereoRows, 3, 1)
MIXPORT_PAIR_LINK_SCENE(PairLinkStereoForScene2, kPairStereoRows, 3, 2)
#undef MIXPORT_PAIR_LINK_SCENE
} // namespace ParameterPairLink

namespace ParameterIHALinkStrategy {
// The channels that follow a channel's head amp.
class IHALinkStrategy {
public:
    virtual ~IHALinkStrategy() = default;
    virtual uint32_t count() = 0;
    // 0, 1 when this was the last channel (of the part), a failure when none.
    virtual uint32_t next(uint32_t* out, uint32_t current) = 0;
    virtual uint32_t release()
    {
        delete this;
        return 0;
    }
};

class PairHAStrategy : public IHALinkStrategy {
public:
    explicit PairHAStrategy(uint32_t relation) : relation_(relation) {}
    uint32_t count() override;
    uint32_t next(uint32_t* out, uint32_t current) override;
    void reset(uint32_t relation) { relation_ = relation; }

private:
    uint32_t relation_;
};

class ChannelLinkHAStrategy : public IHALinkStrategy {
public:
    ChannelLinkHAStrategy(uint32_t channel, const char* item, bool respectTemporaryOff)
        : channel_(channel), item_(item), respectTemporaryOff_(respectTemporaryOff)
    {
    }
    uint32_t count() override;
    uint32_t next(uint32_t* out, uint32_t current) override;
    void reset(uint32_t channel) { channel_ = channel; }

private:
    uint32_t channel_;
    const char* item_;
    bool respectTemporaryOff_;
    uint32_t members_[144] = {};
    uint32_t memberCount_ = 0;
};

class PairAndChannelLinkHAStrategy : public IHALinkStrategy {
public:
    PairAndChannelLinkHAStrategy(uint32_t relation, uint32_t channel, const char* item, bool respectTemporaryOff)
        : pair_(relation), link_(channel, item, respectTemporaryOff)
    {
    }
    uint32_t count() override;
    uint32_t next(uint32_t* out, uint32_t current) override;
    void reset(uint32_t relation, uint32_t channel);

private:
    PairHAStrategy pair_;
    ChannelLinkHAStrategy link_;
    uint32_t pairCount_ = 0;
    uint32_t linkCount_ = 0;
    uint32_t calls_ = 0;
};
} // namespace ParameterIHALinkStrategy

namespace ParameterGainGangLink {
// Head amps of ganged and channel-linked inputs move by the same step.
class GainGangLink : public ParameterProc::SimpleLink<34> {
public:
    GainGangLink() : SimpleLink(ParameterLink::tables::kGainGangRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    struct Walk;
};
} // namespace ParameterGainGangLink

namespace ParameterPairLinkGC {
// The head amps' gain-compensation switches of related inputs stay equal.
class PairLinkGC : public ParameterProc::SimpleLink<31> {
public:
    PairLinkGC() : SimpleLink(ParameterLink::tables::kPairGCRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    struct Walk;
};
} // namespace ParameterPairLinkGC

namespace ParameterPairLinkSheen {
// The Sheen settings of related inputs stay equal.
class PairLinkSheen : public ParameterProc::SimpleLink<81> {
public:
    PairLinkSheen() : SimpleLink(ParameterLink::tables::kPairSheenRows) {}

protected:
    uint32_t react(const OVariant& value, uint32_t row, ParameterProc::TriggerContext& context) override;

private:
    struct Walk;
};
} // namespace ParameterPairLinkSheen
