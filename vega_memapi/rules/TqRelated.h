// Shared pieces of the TQ related handlers (the rows of the related table).
#pragma once

#include <vector>

#include "TqAccess.h"
#include "TqBusLink.h"
#include "TqChannelLink.h"
#include "TqSoloCue.h"

namespace vega::tq {

using Row = bool (*)(CElement* const*, ChangeRecord&, uint32_t);

// The mute safes of the mixes and matrices (the model table keeps the mix's
// after the matrix's, where the converters' parameter names put them).
constexpr uint32_t kMuteSafeMatrix = 286;
constexpr uint32_t kMuteSafeMix = 287;
struct RowEntry {
    uint16_t row;
    Row proc;
};
// Each handler family lists its rows.
std::vector<RowEntry> InputRows();
std::vector<RowEntry> OutputRows();
std::vector<RowEntry> SetupRows();
std::vector<RowEntry> PairingRows();
std::vector<RowEntry> PortRows();

// The memory's channel link (a temporary one when no rule state is bound).
CChannelLink& LinkOf(const Tq& t);
// CChannelLink::PropagateChange with kind 0, the identity channel map and no bus mask.
int32_t Propagate(const Tq& t, uint32_t planes, ChangeRecord& r, uint32_t category, const LinkCallback& cb = {},
                  int32_t mirror = -1, const uint32_t* busMask = nullptr);
int32_t OutputLink(const Tq& t, uint32_t planes, const ChangeRecord& r, uint32_t rule, uint32_t column,
                   IOutputChLinkAdditionalRelatedProc* additional = nullptr);
bool FollowPairPartner(const Tq& t, const ChangeRecord& r, uint32_t planes, uint32_t pairElement, uint32_t pairParam);
void MirrorPairPartner(const Tq& t, ChangeRecord& r, uint32_t planes);
void FollowMatrixSendPair(const Tq& t, const ChangeRecord& r, uint32_t planes, uint32_t pairElement);
void FaderFollow(const Tq& t, const ChangeRecord& r, uint32_t planes, uint32_t pairElement, uint32_t soloElement,
                 uint32_t mirrorElement);
void FaderToReferenceOffset(const Tq& t, const ChangeRecord& r, uint32_t planes, uint32_t pairElement,
                            uint32_t offsetElement, uint32_t referenceElement);
void RefreshCueInRange(const Tq& t, uint32_t soloElement, uint32_t cueTarget, uint32_t output, int32_t low,
                       int32_t high);
void ReadOutputFaders(const Tq& t, int32_t (&out)[35]);
void RefreshCueForOutputFaders(const Tq& t, const int32_t (&before)[35], const int32_t (&after)[35]);
void MarkOthers(const Tq& t, const ChangeRecord& r, uint32_t first, uint32_t last, uint32_t planes);
// A trigger parameter: marked changed in planes 0x12 with the event, never stored.
bool Trigger(const Tq& t, const ChangeRecord& r);

// Output channel helpers shared by the output and pairing families.
class ChannelOnAdditionalRelatedProc final : public IOutputChLinkAdditionalRelatedProc {
public:
    int32_t Run(CElement* const* elements, const ChangeRecord& change, uint32_t kind, uint32_t channel,
                uint32_t planes) override;
};
class OutputDCAChangedAdditionalProc final : public IOutputChLinkAdditionalRelatedProc {
public:
    int32_t Run(CElement* const* elements, const ChangeRecord& change, uint32_t kind, uint32_t channel,
                uint32_t planes) override;
};
class MixToMatrixRelatedProcOnOutChLinked final : public IOutputChLinkAdditionalRelatedProc {
public:
    int32_t Run(CElement* const* elements, const ChangeRecord& change, uint32_t kind, uint32_t channel,
                uint32_t planes) override;
};

}  // namespace vega::tq
