// Small functions the console tasks share: the prefetch candidate lists of
// the remote-information memory, the card-name parameters of DSP units, snake
// I/O units and the local I/O, the 5.1 surround mode texts, whole-array
// assignment and the text splitter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class OVariant;
class OVariantArray;

namespace MMS {
class IField;
}

namespace DeviceControl {

class IFacade;

// The remote-information memory ("RemoteInfo" root): the first registration
// wins until it is cleared.
uint32_t setRemoteInfoField(MMS::IField* field);
uint32_t clearRemoteInfoField();
MMS::IField* getRemoteInfoField();

// Writes up to the list's limit of texts (kinds 0 to 2) into
// "<list>/Candidate/SceneNumber"; the answer is the last entry write's.
uint32_t writePrefetchCandidates(uint32_t kind, const char* texts, uint32_t textSize, uint32_t count);
// Numbers in hundredths, written "%d.%02d" into 8-byte slots (100 to 99998;
// others empty).
uint32_t writePrefetchSceneNumbers(uint32_t kind, const uint32_t* numbers, uint32_t count, uint32_t slots);

uint32_t getCardNamePath(uint32_t unitType, uint32_t* indices, uint32_t* levels, uint32_t unit, uint32_t cardKind,
                         uint32_t slot, const char** path);
uint32_t setCardName(uint32_t unitType, uint32_t unit, uint32_t cardKind, uint32_t slot, const char* name,
                     IFacade* facade);

bool isSurround51Mode1(const char* text);
bool isSurround51Mode2(const char* text);
uint32_t assignToAllElements(const OVariant& value, OVariantArray& values);
uint32_t splitText(const char* text, std::vector<std::string>* pieces, char separator);

} // namespace DeviceControl
