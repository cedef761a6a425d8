// Memory utilities and helpers of the JN8S memory rules that libraries,
// the global paste and the model call on their own.
#pragma once

#include <cstddef>

#include "Jn8sMemory.h"

namespace jn8s {

// ---- fill, swap ----
void memFill16(void* destination, uint32_t bytes, uint16_t value);
void memFill32(void* destination, uint32_t bytes, uint32_t value);
void memSwap(void* a, void* b, uint32_t bytes);

// ---- channel state and head amps ----
bool memIsChannelOn(CElement* const* elements, uint32_t onElement, uint32_t channel);

struct PortUnit {
    uint16_t unit = 0;    // 6: the console's own head amps; 0..5 an external unit slot
    uint16_t input = 0;
    int16_t gain = 0;
    uint8_t unitType = 0;
    uint8_t hpfFrequency = 0;
    uint8_t hpfOn = 0;
    uint8_t phantom = 0;
};
void memGetPortUnit(CElement* const* elements, uint32_t port, PortUnit* unit, uint8_t* found);

struct ParamAddress {
    uint16_t element = 0x8000;
    uint16_t parameter = 0x8000;
    uint16_t channel = 0x8000;
};
bool memGetHeadAmpAddresses(CElement* const* elements, uint8_t port, ParamAddress* gain, ParamAddress* phantom,
                            ParamAddress* filter, ParamAddress* frequency);
MemStatus memUpdateHeadAmpSummary(CElement* const* elements, uint32_t planes);

// The first or last entry of a library whose undo kinds meet mask.
uint16_t memGetLibraryLimit(CElement* const* elements, uint32_t mask, uint32_t library, bool wantLast);

// Runs the post-initialisation procedures of the model table, keeping the
// edited marks of the eleven libraries as they were.
MemStatus memRunPostInitProcs(CElement* const* elements);

// ---- helpers of the recall procedures ----
void UpdateChannelOnSummaries(CElement* const* elements, uint32_t planes);
// Element 436 channels 0 and 1: whether any input (43) or mix (72) has LCR on.
void UpdateLcrIndicators(CElement* const* elements, uint32_t planes);
void AdjustInitialScene(CElement* const* elements, uint32_t planes, bool force, bool skipEditionPatch);
void ApplyEditionOutputPatch(CElement* const* elements, uint32_t planes, bool force);
const uint8_t* GetEditionOutputTable();
MemStatus PatchInitialSceneRecord(uint8_t* record, uint32_t* length);
void ApplyFaderTrim(CElement* const* elements, uint32_t row, uint32_t planes);
void SyncPairPartners(CElement* const* elements, uint32_t a, uint32_t b, uint32_t planes);
void CheckDynamicsKey(CElement* const* elements, uint32_t planes);

// Whether the global paste takes (element, channel, parameter) from its
// source, by the paste items of element 168 (inputs) or 169 (outputs).
bool memIsPasteSelected(CElement* const* elements, uint32_t element, uint32_t parameter, uint32_t itemElement,
                        uint32_t channel);

// The scene list's pre-recall procedure (recall safe, focus and pairs).
void PrScene(CElement* const* elements, ProcRecord& record, uint32_t planes, uint32_t undo, uint32_t applyRules);

// Procedure tables of this library (index 0 never runs).
extern const ExceptionProc kExceptionProcs[59];
extern const DefaultProc kDefaultProcs[20];
extern const WriteFilter kWriteFilters[7];
extern const MinMaxProc kMinMaxProcs[26];
extern const ElementProc kPostInitProcs[25];
extern const StoreProc kPreStoreProcs[9];
extern const StoreProc kPostStoreProcs[3];
extern const RecallProc kPreRecallProcs[9];
extern const RecallProc kPostRecallProcs[26];

inline CMixerMemory& MemoryOf(CElement* const* elements) { return *elements[0]->GetMemory(); }
inline bool IsSecondEdition(CElement* const* elements) { return MemoryOf(elements).IsSecondEdition(); }

}  // namespace jn8s
