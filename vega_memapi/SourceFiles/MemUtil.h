// Routines of the console memory shared by the element, library and handler
// code of the TQ family: fills and copies of stored arrays, the effective
// on-state of a channel, and the head-amplifier addresses behind an input port.
#pragma once

#include "MixerMemory.h"

namespace vega {

// The framework's error hook: called on refused or impossible paths; the caller goes on.
int32_t memErrorHook(const char* sourcePath);

// Value reads the TQ-family rules share; an element missing from a partial
// table reads 0 and has no channels. An element table is never indexed past
// its own memory's element count: the memory is found through element 0.
CMixerMemory* MemoryOf(CElement* const* elements);
int32_t memRaw(CMixerMemory* memory, uint32_t elementId, uint32_t ch, uint32_t prm);
int32_t memValue(CMixerMemory* memory, uint32_t elementId, uint32_t ch, uint32_t prm);
uint32_t memChannels(CMixerMemory* memory, uint32_t elementId);
// Eight characters held in two big-endian words (parameters first and first + 1).
void memReadName8(CMixerMemory* memory, uint32_t elementId, uint32_t ch, uint32_t firstParam, char out[9]);

// Fill the first byteLength / 2 (/ 4) slots with value, stored big-endian.
void memFill16(uint8_t* array, uint32_t byteLength, uint16_t value);
void memFill32(uint8_t* array, uint32_t byteLength, uint32_t value);
// Exchanges two non-overlapping ranges of equal length.
void memSwapBytes(uint8_t* a, uint8_t* b, uint32_t length);
// Copies count stored values into host order by their width (the type's low seven bits).
void memCopyStoredValues(void* destination, const uint8_t* source, uint32_t count, uint8_t valueType);

// Effective on-state of a channel of the on element 53, 82, 99 or 113; 0 for any other.
uint8_t memIsChannelOn(CElement* const* elements, uint32_t onElement, uint32_t channel);
// Rewrites the effective-on elements 486 to 489 from 53, 82, 99 and 113.
void memUpdateChannelOnStates(CElement* const* elements, uint32_t planes);

// Address of one value; a part 0x8000 means none.
struct MemAddress {
    uint16_t element = 0x8000;
    uint16_t parameter = 0x8000;
    uint16_t channel = 0x8000;
    bool Complete() const { return element != 0x8000 && parameter != 0x8000 && channel != 0x8000; }
};

// Fills the head-amplifier addresses behind a port; the compensation pair is
// asked for by passing both of its outputs. Returns 1 when the port resolved.
uint8_t memResolvePortAddresses(CElement* const* elements, uint32_t port, MemAddress* gain, MemAddress* phantom,
                                MemAddress* hpfOn, MemAddress* hpfFreq, MemAddress* compensationOn,
                                MemAddress* compensationGain);
// Rewrites element 479 for the 88 input channels from their patched ports.
void memRebuildInputHeadAmps(CElement* const* elements, uint32_t planes);

}  // namespace vega
