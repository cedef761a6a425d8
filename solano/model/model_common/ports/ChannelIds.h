// Channel ids and patch port codes: pure functions on their bit layouts.
//
// ChannelId: kind in bits 24-31, group (flat index / 12) in bits 16-23,
// index within the group in bits 0-15.
// PortCode: class in bits 30-31. Class 0 (I/O port): kind 21-28, slot 15-19,
// sub-slot 12-14, port 0-11; class 1 (rack port): rack kind 21-28, rack
// number 12-19, port 0-11; bits 20 and 29 are flags the encoder keeps.
// Classes 2 and 3 carry nothing but their class.
#pragma once

#include <cstdint>
#include <string>

namespace ParameterUtil {

inline constexpr uint32_t kGroupSize = 12;

// --- channel ids ------------------------------------------------------------------
uint32_t channelIdFromIndex(uint32_t* id, uint32_t kindWord, uint32_t flatIndex, uint32_t groupSize);
uint32_t channelIdToIndex(uint32_t id);
bool isChannelKind(uint32_t id, uint32_t kindWord);
// Grid kinds only (Cue, ToPhones, Monitor, the surround ones); 0 outside the grid.
uint32_t makeChannelIdForKind(uint32_t* id, uint32_t kindWord, uint32_t row, uint32_t column);
std::string channelKindName(uint32_t id);
const std::string& channelKindNameRef(uint32_t id);
uint32_t stereoPartnerChannelId(uint32_t* partner, uint32_t id);
// Pair format 128: paired with the next channel, 1: with the previous one.
uint32_t pairedChannelId(uint32_t* partner, uint32_t id, uint32_t pairFormat);
bool isStereoPairFormat(uint32_t pairFormat);

// --- port codes ---------------------------------------------------------------------
inline constexpr uint32_t kPortCodeAnyMarker = 0x5FEFFFFF;
uint32_t getPortCodeClass(uint32_t code);
uint32_t getPortCodeKind(uint32_t code);
uint32_t getPortCodeSlot(uint32_t code);
uint32_t getPortCodeSubSlot(uint32_t code);
uint32_t getPortCodeRackKind(uint32_t code);
uint32_t getPortCodeRackNumber(uint32_t code);
uint32_t getPortCodePort(uint32_t code);
uint32_t encodePortCode(uint32_t portClass, uint32_t kind, uint32_t slot, uint32_t subSlot, uint32_t port,
                        uint32_t oldCode);
uint32_t decodePortCode(uint8_t* portClass, uint8_t* kind, uint8_t* slot, uint8_t* subSlot, uint16_t* port,
                        uint32_t code);

class PortCode {
public:
    explicit PortCode(uint32_t code = 0) : code_(code) {}
    uint32_t value() const { return code_; }
    uint32_t getClass() const { return getPortCodeClass(code_); }
    uint32_t getKind() const { return getPortCodeKind(code_); }
    uint8_t getSlot() const { return uint8_t(getPortCodeSlot(code_)); }
    uint8_t getSubSlot() const { return uint8_t(getPortCodeSubSlot(code_)); }
    uint32_t getPort() const { return getPortCodePort(code_); }
    uint32_t getRackKind() const { return getPortCodeRackKind(code_); }
    uint32_t getRackNumber() const { return getPortCodeRackNumber(code_); }
    uint32_t set(uint32_t portClass, uint32_t kind, uint32_t slot, uint32_t subSlot, uint32_t port)
    {
        code_ = encodePortCode(portClass, kind, slot, subSlot, port, code_);
        return code_;
    }

private:
    uint32_t code_;
};

bool isPortCodeNone(uint32_t code);
bool isPortCodeZero(uint32_t code);
bool isPortCodeAnyMarker(uint32_t code);
bool isPortCodeKind168To170Or176(uint32_t code);
bool isPortCodeKind31To48Slot0Or6(uint32_t code);
bool isPortCodeKind30Slot1(uint32_t code);
bool isPortCodeKind21OrKind30Slot5(uint32_t code);
bool isKind10OrRackPortCode(uint32_t code);
bool isKnownDeviceModelName(const char* text, uint32_t length);

// --- decoders (outputs must be given; a code that does not fit answers false) -------
bool busPortCodeToChannelId(uint32_t code, uint32_t* channelId, uint8_t* slot, uint8_t* subSlot);
bool decodeLocalPortCode(uint32_t code, uint32_t* kind, uint32_t* second, uint32_t* port);
bool decodeIOPortCode(uint32_t code, const uint8_t* subSlots, uint32_t subSlotCount, uint8_t* subSlot,
                      uint8_t* category, uint8_t* slot, uint16_t* port);
bool decodeIOPortCodeSub0(uint32_t code, uint8_t* subSlot, uint8_t* category, uint8_t* slot, uint16_t* port);
bool decodeIOPortCodeSub1Or2(uint32_t code, uint8_t* subSlot, uint8_t* category, uint8_t* slot, uint16_t* port);
bool decodePortCodeKind51(uint32_t code, uint32_t* slot, uint32_t* row, uint32_t* column);
bool decodePortCodeKind52(uint32_t code, uint32_t* row, uint32_t* column);
// The low byte of the answer is 1 when decoded, else 0.
uint32_t decodePortCodeKind53(uint32_t code, uint32_t* slot, uint32_t* row, uint32_t* column);
bool decodeRackPortCode(uint32_t code, uint8_t* kindFlag, uint8_t* rackNumber, uint8_t* portGroup, uint8_t* row,
                        uint8_t* column);
bool decodeRackKind3Or4PortCode(uint32_t code, uint32_t* category, uint32_t* seven, uint32_t* rackNumber,
                                uint32_t* port);
// 1 when decoded, 0 for a code the test refuses, 0x80000000 for a class-0 kind-10 code.
uint32_t decodeRackPortCode1Based(uint32_t code, uint32_t* rackKind, uint32_t* rackNumber, uint32_t* port);
uint32_t decodeRackPortCodeToGrid(uint32_t code, uint32_t* kindIndex, uint32_t* rackIndex, uint32_t* row,
                                  uint32_t* column);

} // namespace ParameterUtil
