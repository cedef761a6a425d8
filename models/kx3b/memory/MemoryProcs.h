// The procedures of the KX3B memory itself that its tables point to: the
// default procedures, the recall filters with the safe-and-focus rules, and
// the usage counters. The model's rules reach them too.
#pragma once

#include "Kx3bTypes.h"

namespace kx3b {

int32_t DefaultCompressor(ElementTable, CLibraryBase* const*, uint32_t element, uint32_t word, uint32_t channel);
int32_t DefaultEffect(ElementTable, CLibraryBase* const*, uint32_t element, uint32_t word, uint32_t channel);
int32_t DefaultGate(ElementTable, CLibraryBase* const*, uint32_t element, uint32_t word, uint32_t channel);
int32_t DefaultAttenuator(ElementTable, CLibraryBase* const*, uint32_t element, uint32_t word, uint32_t channel);
int32_t DefaultElement20(ElementTable, CLibraryBase* const*, uint32_t element, uint32_t word, uint32_t channel);

bool memCheckElementRule(ElementTable, uint32_t element, uint32_t word, uint32_t channel, uint32_t ruleArgument);
bool memCheckSendRule(ElementTable, uint32_t element, uint32_t word, uint32_t channel, uint32_t ruleArgument);
bool memCheckElementGroup(ElementTable, uint32_t element, uint32_t channel, uint32_t ruleArgument);
bool memCheckGroupRule(ElementTable, uint32_t channel, uint32_t safe, uint32_t focus, bool allow, uint32_t mask);
bool memCheckPairRule(ElementTable, uint32_t channel, uint32_t safe, uint32_t focus, bool allow, uint32_t mask);
bool memCheckScopeRule(ElementTable, uint32_t channel);

// Usage counters: how many channels of the source elements hold each value
// 0-255, into element 343 (the four VSC elements) and 344 (the ten patch
// elements). A count above 255 stays 255.
void CountVscValueUsage(ElementTable);
void CountValueUsage(ElementTable);

// Whether a channel of the input (37), mix (60), matrix (79) or stereo (93)
// kind is audibly on: its on switch, mute groups, DCA and mute-safe states.
bool memIsChannelOn(ElementTable, uint32_t onElement, uint32_t channel);
// Refreshes the effective on states 339-342 from 37, 60, 79 and 93.
void memUpdateChannelOnStates(ElementTable, uint32_t planes);

// Minimum and maximum procedures 1-5 of the memory (the model's are 6-37).
int32_t MinMaxRange64(ElementTable, ValueRecord*, int maximum);
int32_t MinMaxByWord2(ElementTable, ValueRecord*, int maximum);
int32_t MinMaxByWord5(ElementTable, ValueRecord*, int maximum);
int32_t MinMaxLibraryEntry(ElementTable, ValueRecord*, int maximum);
int32_t MinMaxByWord3(ElementTable, ValueRecord*, int maximum);

// Channel number 0-99 into kind (0 input .. 3 stereo) and index; kOutOfRange above.
Status memSplitChannel(uint32_t number, uint32_t* kind, uint32_t* index);
// A library's last entry when mask meets its undo kinds and wantLast is set, else its first.
uint32_t memGetLibraryLimit(ElementTable, uint32_t mask, uint32_t library, bool wantLast);

// The external unit feeding an input port and that input's settings.
struct PortUnit {
    uint16_t unit, input, gain;
    uint8_t status, hpfFrequency, hpf, phantom;
};
void memGetPortUnit(ElementTable, uint32_t port, PortUnit* out, bool* found);
// The focus counters of element 347 and the recall-safe counters of 348.
void UpdateFlagCounters347(ElementTable);
void UpdateFlagCounters348(ElementTable);
// The update procedures that recompute derived elements after the memory is
// built or reset; the libraries' edited flags come out as they went in.
void RunUpdateProcs(ElementTable);

// Get procedures 1-14 (read rules of mirrors and switches).
Status GetProcByIndex(uint32_t index, ElementTable, ValueRecord*);
// The initial procedures run when the memory is reset: default tables of
// selections, patch and substitution maps, then every edited flag cleared.
void RunInitialProcs(ElementTable);
// The initial name (four characters, big-endian) of a channel of the name
// tables 186-191 with count channels; 0 for other elements.
uint32_t InitialChannelName(uint32_t element, uint32_t channel, uint32_t count);

// The stored-record checksum in the byte order it is stored in.
uint32_t memRecordChecksum(const void* record, uint32_t size);

} // namespace kx3b
