#pragma once
// Internal to the related procedures' source files: the building blocks they
// share, and the parts of the procedure table each of them fills.

#include <cstdint>

#include "Jn8sMemory.h"
#include "Jn8sSupport.h"

namespace jn8s::detail {

bool Paired(CElement* const* el, uint32_t pairElement, uint32_t channel);
uint32_t PairElementOf(uint32_t element);
uint32_t Channels(CElement* const* el, uint32_t id);
void WriteNow(CElement* const* el, const ChangeRecord& r, uint32_t planes);
void PartnerCopy(CElement* const* el, const ChangeRecord& r, uint32_t planes);
void PairCopy(CElement* const* el, const ChangeRecord& r, uint32_t planes, uint32_t pairElement);
MemStatus Link(CElement* const* el, ChangeRecord& r, uint32_t planes, uint32_t mask,
               const uint32_t* selector = nullptr, uint32_t reference = 0x8000,
               const CChannelLink::CallbackFrame* frame = nullptr, uint32_t key = CChannelLink::kIdentityKey);
void RefreshAllMirrors(CElement* const* el, uint32_t planes);
void RefreshMirror(CElement* const* el, uint32_t onElement, uint32_t channel, uint32_t planes);
void DynamicsType(CElement* const* el, uint32_t id, uint32_t channel, int32_t type, uint32_t planes);
void FaderOffset(CElement* const* el, const ChangeRecord& r, uint32_t planes, uint32_t offset, uint32_t reference,
                 bool paired);

void AddStripRules(RelatedProc* table);
void AddHeadAmpRules(RelatedProc* table);
void AddBusRules(RelatedProc* table);
void AddInsertRules(RelatedProc* table);
void AddPairingRules(RelatedProc* table);

}  // namespace jn8s::detail
