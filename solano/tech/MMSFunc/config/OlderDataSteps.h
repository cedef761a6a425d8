// The conversion steps of the older-data converter, one function per step.
// Each reads the stored data of one or two field indices, looks for a
// marker that tells whether the data already have the newer layout, and
// writes the converted values into the live field.
#pragma once
#include <cstdint>

#include "config/OlderDataSupport.h"

namespace MMSFUNC {

// Version rows: run the steps of the row that apply to (flags, field index).
uint32_t runStepsV115(uint32_t flags, uint32_t index, MMS::IField* field, void* filter, uint32_t filterSize,
                      IDataContainer* c);
uint32_t runStepsV150(uint32_t flags, uint32_t index, MMS::IField* field, void* filter, uint32_t filterSize,
                      IDataContainer* c);
uint32_t runStepsV200(uint32_t flags, uint32_t index, MMS::IField* field, void* filter, uint32_t filterSize,
                      IDataContainer* c);
uint32_t runStepsV220(uint32_t flags, uint32_t index, MMS::IField* field, void* filter, uint32_t filterSize,
                      IDataContainer* c);
uint32_t runStepsV250(uint32_t flags, uint32_t index, MMS::IField* field, void* filter, uint32_t filterSize,
                      IDataContainer* c);
uint32_t runStepsV300(uint32_t flags, uint32_t index, MMS::IField* field, void* filter, uint32_t filterSize,
                      IDataContainer* c);

uint32_t convertForLocalCardNameV115(MMS::IField* field, const Stored& setup);

uint32_t convertForRackTypeV15(uint32_t index, MMS::IField* field, const Stored& stored);
uint32_t convertForGEQRackV15(MMS::IField* field, const Stored& mixing);
uint32_t convertForCoralRackV15(MMS::IField* field, const Stored& coral);
uint32_t convertForInPatchBankSourceV15(MMS::IField* field, const Stored& mixing);
uint32_t convertForRackFocusV15(MMS::IField* field, const Stored& sceneInfo, const Stored& mixing);
uint32_t convertForRackRecallSafeV15(MMS::IField* field, const Stored& setup, const Stored& mixing);
uint32_t convertForCsio2trRecV15(MMS::IField* field, const Stored& setup, const Stored& processing);

uint32_t convertForGpiOutPortV20(MMS::IField* field, const Stored& sceneInfo);
uint32_t convertForMixBusTypeKeyV20(MMS::IField* field, const Stored& stored, const char* newPath,
                                    const char* oldSwitchPath, const char* keyCollection);
uint32_t convertForMidiParamV20(MMS::IField* field, const Stored& setup);
uint32_t convertForCueButtonV20(MMS::IField* field, const Stored& setup);
uint32_t convertForToPhonesParamV20(MMS::IField* field, const Stored& backup);
uint32_t convertForSceneParamV20(MMS::IField* field, void* filter, uint32_t filterSize, const Stored& backup);
uint32_t convertForInsertPatchV20(MMS::IField* field, const Stored& setup);
uint32_t convertForToPhonesInsertPatchV20(MMS::IField* field, const Stored& backup);
uint32_t convertForSurroundDefaultsV20(MMS::IField* field, const Stored& mixing);
uint32_t convertForCollection(MMS::IField* field, void* filter, uint32_t filterSize, const Stored& stored,
                              const char* path, uint32_t index);

uint32_t convertForDanteRemoteOnlyOptionV22(MMS::IField* field, const Stored& mixing);
uint32_t convertForFilterBankV25(MMS::IField* field, const Stored& mixing);
uint32_t convertSetupToCurrentFormatV30(MMS::IField* field, const Stored& setup);
uint32_t convertForCsioSetupV30(MMS::IField* field, void* filter, uint32_t filterSize, const Stored& backup);
uint32_t convertForKeySplitV30(MMS::IField* field, const Stored& stored, const char* root);
uint32_t convertForTLEV4ModeMIDIControlChangeEventParamV35(uint32_t flags, uint32_t index, MMS::IField* field,
                                                           IDataContainer* c);
uint32_t convertForDanteRemoteControlTargetSlot(MMS::IField* field, const Stored& setup);
uint32_t resetRemoteIOUnit(void* data, uint32_t size);
uint16_t remapControlChangeEvent(uint16_t value);

// Decoders of rack slot assignments and port codes the steps read.
uint32_t decodeRackSlotAssign(const char* text, uint32_t* kind, uint32_t* a, uint32_t* b, uint32_t* c);
bool decodePortCodeKind53(uint32_t code);

class SceneConvertCacheForNimbus {
public:
    static SceneConvertCacheForNimbus& getInstance();
    uint32_t clear();
    bool isEmpty() const { return coralEntries_ == 0 && geqEntries_ == 0; }

private:
    SceneConvertCacheForNimbus() = default;
    uint32_t coralEntries_ = 0;
    uint32_t geqEntries_ = 0;
};

} // namespace MMSFUNC
