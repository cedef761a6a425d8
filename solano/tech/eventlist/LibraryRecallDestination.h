// Where a library-recall event sends its item: an input channel (with which
// of its two dynamics processors), a mix, matrix or stereo output, the
// monitor or cue output, a GEQ rack side, or a plug-in slot of the effect
// rack. The destination travels as one 32-bit id: the packed address, with
// the dynamics position in bits 21-23 for the channel kinds.
//
// The same unit numbers the libraries an event may recall (0 to 58) and maps
// them to the console's library kind numbers.
#pragma once

#include <cstdint>

namespace EventList {

class AbstractLibraryRecallDestination {
public:
    virtual uint32_t getDestinationId() const = 0;
    virtual uint32_t setDestinationId(uint32_t id) = 0;
    virtual ~AbstractLibraryRecallDestination() = default;
};

} // namespace EventList

// Packed: bits 30-31 class, bits 24-29 kind, bits 16-23 group, bits 0-15 index.
class LibraryRecallAddress {
public:
    static constexpr uint32_t kGeq = 24;
    static constexpr uint32_t kPlugin = 25;

    void clear() { *this = LibraryRecallAddress(); }
    uint32_t getKind() const { return kind_; }
    // The kind must address a channel (kinds 1-3, 8-10, 16-20).
    uint32_t setChannel(uint32_t kind, uint32_t index);
    uint32_t getChannel(uint32_t* kind, uint32_t* index) const;
    // Rack numbers keep their low byte.
    uint32_t setGeq(uint32_t rack, uint32_t side);
    uint32_t getGeq(uint32_t* rack, uint32_t* side) const;
    uint32_t setPlugin(uint32_t rack, uint32_t slot, uint32_t subSlot);
    uint32_t getPlugin(uint32_t* rack, uint32_t* slot, uint32_t* subSlot) const;
    uint32_t pack(uint32_t* id) const;
    uint32_t unpack(uint32_t id);

    // 0 none, 1 channel, 2 GEQ, 3 plug-in, 4 any other kind.
    static int form(uint32_t kind);

private:
    uint8_t class_ = 0;
    uint32_t kind_ = 0;
    uint8_t group_ = 0;
    uint16_t index_ = 0;
};

class KX40LibraryRecallDestination : public EventList::AbstractLibraryRecallDestination {
public:
    static constexpr uint8_t kNoPosition = 255;
    // Destination types of the channel kinds, and the GEQ and plug-in types.
    enum Type : uint32_t { InputChannel = 0, Mix, Matrix, Stereo, Monitor, Cue, Geq, Plugin, None = 9 };

    KX40LibraryRecallDestination() = default;
    // Only a destination of this class is copied; any other gives an empty one.
    explicit KX40LibraryRecallDestination(const EventList::AbstractLibraryRecallDestination& other);
    KX40LibraryRecallDestination(const KX40LibraryRecallDestination& other) = default;
    KX40LibraryRecallDestination& operator=(const KX40LibraryRecallDestination& other) = default;

    uint32_t getDestinationId() const override;
    uint32_t setDestinationId(uint32_t id) override;

    uint32_t setChannel(uint32_t type, uint32_t index);
    uint32_t getChannel(uint32_t* type, uint32_t* index) const;
    uint32_t setGeq(uint32_t rack, uint32_t side) { return address_.setGeq(rack, side); }
    uint32_t getGeq(uint32_t* rack, uint32_t* side) const;
    uint32_t setPlugin(uint32_t rack, uint32_t slot, uint32_t subSlot) { return address_.setPlugin(rack, slot, subSlot); }
    uint32_t getPlugin(uint32_t* rack, uint32_t* slot, uint32_t* subSlot) const;
    uint32_t setPosition(uint8_t position);
    uint32_t getPosition(uint8_t* position) const;
    uint32_t setAddress(const LibraryRecallAddress& address);
    uint32_t getAddress(LibraryRecallAddress* address) const;
    // "" for kinds without a destination type.
    const char* getTypeName() const;
    bool isMonitor() const { return address_.getKind() == 18; }
    bool isCue() const { return address_.getKind() == 20; }
    bool isGeq() const { return address_.getKind() == LibraryRecallAddress::kGeq; }

    // Null when the destination is of another class.
    static KX40LibraryRecallDestination* cast(EventList::AbstractLibraryRecallDestination* destination);
    static const KX40LibraryRecallDestination* cast(const EventList::AbstractLibraryRecallDestination* destination);

private:
    LibraryRecallAddress address_;
    uint8_t position_ = kNoPosition;
};

namespace KX40EventListLibraryRecallUtility {

constexpr int32_t kEventListKinds = 59;

// The console's library kind of an event-list kind; -1 for 59 and up.
int32_t eventListKindToLibraryKind(int32_t kind);
// The event-list kind of a console library kind; -1 for a kind no event recalls.
int32_t libraryKindToEventListKind(int32_t libraryKind);

} // namespace KX40EventListLibraryRecallUtility
