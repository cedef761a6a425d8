// Constant values the link nodes write and compare against. Indexes 25 and
// above give one shared empty value.
#pragma once
#include <cstdint>

class OVariant;

namespace ParameterLink {

enum LinkConstant : uint32_t {
    kConstRelationFirst = 0,   // unsigned 128
    kConstRelationSecond = 1,  // unsigned 1
    kConstUnsignedZero = 2,
    kConstSignedZero = 3,
    kConstPanLeft = 4,         // signed -63
    kConstPanRight = 5,        // signed 63
    kConstOn = 7,              // unsigned 1
    kConstOff = 8,             // unsigned 0
    kConstPan = 15,            // "PAN"
    kConstBalance = 16,        // "BALANCE"
    kConstLastCue = 17,        // "LAS"
    kConstMixCue = 18,         // "MIX"
    kConstStereo = 19,         // "STEREO"
    kConstVari = 20,           // "VARI"
    kConstFixed = 21,          // "FIXED"
    kConstMixMinus = 22,       // "MIXMINUS"
    kConstMinusInfinity = 23,  // signed -32768
};

const OVariant& getLinkConstant(uint32_t index);

// The text of a value compared whole (false for a value that is no text).
bool isText(const OVariant& value, const char* text);

} // namespace ParameterLink
