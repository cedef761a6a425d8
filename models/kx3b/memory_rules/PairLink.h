// Pairs and link groups of the channel strips: the helpers the pair, link,
// structure, cue and recall rules share.
#pragma once

#include "RuleSupport.h"

namespace kx3b::rules {

// A link group rule: the switch word whose bit N-1 turns group N on, and per
// channel kind the element of the link numbers, of the data and of the pair.
struct LinkRow {
    uint32_t switchElement, switchParameter, kinds;
    uint32_t link[3], data[3], pair[3];
};
extern const LinkRow kInputDynamicsRow, kInputFilterRow, kInputEqRow, kGeqRow, kGeqEqRow;
// Dynamics and EQ rows of the mix (0), matrix (1) and stereo (2) kinds, own kind first.
extern const LinkRow kOutputDynamicsRows[3], kOutputEqRows[3];

bool PairOn(ElementTable e, uint32_t pairElement, uint32_t channel, uint32_t parameter = 0);
bool PairFollow(ElementTable e, const ValueRecord* r, uint32_t planes, uint32_t pairElement, uint32_t pairParameter);
bool PairFollowIfSet(ElementTable e, const ValueRecord* r, uint32_t planes, uint32_t flagElement,
                     uint32_t flagParameter);
void PairGang(ElementTable e, ValueRecord* r, uint32_t planes, uint32_t modeParameter);
void MatrixSendPair(ElementTable e, const ValueRecord* r, uint32_t planes, uint32_t pairElement);
void LinkJoin(ElementTable e, const ValueRecord* r, uint32_t planes, const LinkRow& row, uint32_t channel);
void LinkPropagate(ElementTable e, const ValueRecord* r, uint32_t planes, const LinkRow& row);
void LinkPropagateThroughPairs(ElementTable e, const ValueRecord* r, uint32_t planes, const LinkRow& row,
                               uint32_t pairElement);
void CopyChannelToPartner(ElementTable e, uint32_t element, uint32_t from, uint32_t to, uint32_t planes);
void UpdateChannelOnState(ElementTable e, uint32_t onElement, uint32_t summaryElement, uint32_t channel,
                          uint32_t planes);
void UpdateAllChannelOnStates(ElementTable e, uint32_t planes);

} // namespace kx3b::rules
