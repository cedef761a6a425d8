// The few port-code tests the library contents make on patch sources: class
// in bits 30-31; for an I/O port (class 0) the kind in bits 21-28 and the
// slot in bits 15-19; for a rack port (class 1) the rack kind in bits 21-28,
// the rack number in bits 12-19 and the port in bits 0-11.
#pragma once
#include <cstdint>

namespace MMSFUNC::PortCodes {

constexpr uint32_t classOf(uint32_t code) { return code >> 30; }
constexpr uint32_t kindOf(uint32_t code) { return (code >> 21) & 0xFF; }
constexpr uint32_t slotOf(uint32_t code) { return (code >> 15) & 0x1F; }
constexpr uint32_t portOf(uint32_t code) { return code & 0xFFF; }

// Output ports of the console's own I/O (kinds 31-33, 40, 41, 43, 47, 48 on
// slot 0 or 6): what an output patch library keeps.
constexpr bool isKind31To48Slot0Or6(uint32_t code)
{
    if (classOf(code) != 0)
        return false;
    const uint32_t kind = kindOf(code), slot = slotOf(code);
    const bool kindOk = kind == 31 || kind == 32 || kind == 33 || kind == 40 || kind == 41 || kind == 43 || kind == 47
                        || kind == 48;
    return kindOk && (slot == 0 || slot == 6);
}

// Direct-out sources (kind 30 on slot 1).
constexpr bool isKind30Slot1(uint32_t code) { return classOf(code) == 0 && kindOf(code) == 30 && slotOf(code) == 1; }

// Dante ports, and recording ports (kind 30 on slot 5).
constexpr bool isKind21OrKind30Slot5(uint32_t code)
{
    return classOf(code) == 0 && (kindOf(code) == 21 || (kindOf(code) == 30 && slotOf(code) == 5));
}

// The cue, monitor, phones and surround-monitor buses (kinds 168-170, 176).
constexpr bool isKind168To170Or176(uint32_t code)
{
    if (classOf(code) != 0)
        return false;
    const uint32_t kind = kindOf(code);
    return (kind >= 168 && kind <= 170) || kind == 176;
}

} // namespace MMSFUNC::PortCodes
