// Channel ids, pair relations and patch port codes as the links read them.
//
// A channel id holds the kind in its top byte (0x01 input channel, 0x02 mix,
// 0x03 matrix, 0x04 DCA, 0x05 stereo), the group of twelve in byte 2 and the
// index within the group in the low 16 bits. A port code holds its class in
// the top two bits: class 0 an I/O port (kind bits 21 up, slot 15-19,
// sub-slot 12-14), class 1 a rack port (rack kind bits 21 up, rack number
// 12-20); the port sits in the low 12 bits.
#pragma once
#include <cstdint>

namespace ParameterLink {

inline constexpr uint32_t kKindInput = 0x01;
inline constexpr uint32_t kKindMix = 0x02;
inline constexpr uint32_t kKindMatrix = 0x03;
inline constexpr uint32_t kKindDCA = 0x04;
inline constexpr uint32_t kKindStereo = 0x05;

// The relation values of a pair: first channel (partner above), second (partner below).
inline constexpr uint32_t kRelationFirst = 128;
inline constexpr uint32_t kRelationSecond = 1;

uint32_t channelIdFromIndex(uint32_t kind, uint32_t flatIndex, uint32_t groupSize = 12);
uint32_t channelIdToIndex(uint32_t id);
inline uint32_t channelKind(uint32_t id) { return id >> 24; }
inline bool isChannelKind(uint32_t id, uint32_t kind) { return channelKind(id) == kind; }
inline bool isPairedRelation(uint32_t relation) { return relation == kRelationFirst || relation == kRelationSecond; }
// The id of the same kind one above (relation 128) or below (relation 1); 0 otherwise.
uint32_t relationPartnerId(uint32_t id, uint32_t relation);
// Stereo buses pair by parity; 0 for other kinds.
uint32_t stereoPartnerId(uint32_t id);

// ---- port codes --------------------------------------------------------------------------

uint32_t encodePortCode(uint32_t portClass, uint32_t kind, uint32_t slot, uint32_t subSlot, uint32_t port,
                        uint32_t previous = 0);
inline uint32_t portCodeClass(uint32_t code) { return code >> 30; }
uint32_t portCodeKind(uint32_t code);
uint32_t portCodeSlot(uint32_t code);
uint32_t portCodeSubSlot(uint32_t code);
uint32_t portCodeRackKind(uint32_t code);
uint32_t portCodeRackNumber(uint32_t code);
inline uint32_t portCodePort(uint32_t code) { return code & 0xFFF; }

// A class-0 code of kind 10 (a console I/O unit input) or a rack card input
// (class 1, rack kind 1 or 2, rack number 1 to 24, port 32 to 127).
bool isKind10OrRackPortCode(uint32_t code);
bool isRackCardInput(uint32_t code);

} // namespace ParameterLink
