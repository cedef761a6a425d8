// Where an input channel's head amp lives. Head-amp settings belong to the
// input port that feeds the channel, not to the channel: a port of an I/O
// rack, of a console I/O unit, of the engine itself, or of a remote Dante
// unit reached through a Dante card. InputPatchAddressSet follows the
// channel's selected patch bank to that port, so that a channel library
// entry stores and recalls the head amp of the port the channel is patched
// to at that moment.
#pragma once
#include <cstdint>
#include <string>

#include "contents/ParameterSetTables.h"

namespace MMS {
class IField;
}

namespace MMSFUNC {

class FieldCollection;

// The input port kinds a channel entry knows: 1 none or a local port,
// 2 Trestle card, 3 PX card, 4 Dante remote unit.
enum InputPortKind : uint32_t { kPortKindNone = 1, kPortKindTrestle = 2, kPortKindPx = 3, kPortKindDante = 4 };

// The kind a port text names ("Trestle", "PX", "Dante"; anything else none).
uint32_t getInputPortKind(const char* text);

class InputPatchAddressSet {
public:
    enum UnitKind : uint32_t { kNoUnit = 0, kCsioUnit = 1, kEngine = 2, kTarnRack = 3 };
    enum PortFamily : uint32_t { kNoPort = 0, kTrestlePort = 1, kPxPort = 2, kDantePort = 3 };

    // Decodes the patch of channel (the bank it selects, that bank's
    // source). result(): 0x80000000 when the patch or the Dante tables are
    // not in the console; a port without head amp is simply not valid.
    InputPatchAddressSet(FieldCollection* collection, uint32_t channel);

    uint32_t result() const { return result_; }
    bool isValid() const { return valid_; }
    uint32_t getPortKind() const;
    // The root of the unit's processing memory ("TARN105_Processing",
    // "CSIO01_Processing", "Processing", "Mixing" for a Dante port reached
    // from the engine); empty when the port has none.
    std::string getUnitPath() const;
    // Sets the port placeholders of the map (Dante unit and port for a
    // Dante port); a port that is not valid leaves the map as it is.
    uint32_t applyTo(PlaceholderMap* map) const;

    uint32_t channel() const { return channel_; }
    uint32_t bank() const { return bank_; }
    uint32_t portCode() const { return portCode_; }
    uint32_t unitKind() const { return unitKind_; }
    uint32_t unitNumber() const { return unitNumber_; }
    uint32_t rackFamily() const { return rackFamily_; }
    uint32_t portFamily() const { return portFamily_; }
    uint32_t rawPortType() const { return rawPortType_; }
    uint32_t slot() const { return slot_; }
    uint32_t port() const { return port_; }
    uint32_t danteUnit() const { return danteUnit_; }
    uint32_t dantePort() const { return dantePort_; }

private:
    void decode(FieldCollection* collection);
    bool findDanteUnit(MMS::IField* setup);

    uint32_t channel_ = 0;
    uint32_t bank_ = 0;
    uint32_t portCode_ = 0;
    uint32_t rackFamily_ = 0;
    uint32_t unitNumber_ = 1;
    uint32_t slot_ = 0;
    uint32_t port_ = 0;
    uint32_t danteUnit_ = 0;
    uint32_t dantePort_ = 0;
    bool valid_ = false;
    uint32_t unitKind_ = kNoUnit;
    uint32_t portFamily_ = kNoPort;
    uint32_t rawPortType_ = 9;
    uint32_t result_ = 0;
};

// The head-amp placeholders of a channel entry: "#HAInPort" and
// "#HAMSDecode" name the input port and M/S decoder of the port channel is
// patched to, "#CompensationOn" and "#CompensationGain" the spelling of the
// gain compensation there. Only maps that ask for head amps
// ("#_WithHAForInputCH") get a port; every other map, and a channel whose
// port has no head amp, gets "INVALID", so its entry leaves head amps out.
uint32_t setHeadAmpPlaceholders(FieldCollection* collection, uint32_t channel, PlaceholderMap* map);

// One head amp as an entry keeps it: the memory of its unit (with its
// number in the field collection) and the indices of its port: slot and
// port on a card, remote unit and port on a Dante unit.
struct HeadAmpPort {
    MMS::IField* field = nullptr;
    uint32_t fieldIndex = 0;
    uint32_t first = 0;
    uint32_t second = 0;
};

// Copies a stored head amp onto a destination head amp of another port
// kind, parameter by parameter as far as both kinds have it: between a
// Trestle card and a Dante unit only 48V, gain and the gain compensation;
// from or onto a PX card only the phase. A console I/O unit's Trestle card
// keeps its own phase and gain compensation. word is "InputPort" or
// "MSDecode"; 0x80000000 for another word or a port kind without a list.
uint32_t copyHeadAmpParams(const HeadAmpPort& destination, const HeadAmpPort& stored, uint32_t destinationKind,
                           uint32_t storedKind, const char* word);

} // namespace MMSFUNC
