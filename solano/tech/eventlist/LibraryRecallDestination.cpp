#include "LibraryRecallDestination.h"

#include <iterator>

namespace {

constexpr uint32_t kFail = 0x80000000;

// Kinds whose id carries the dynamics position, with their destination type.
struct ChannelKind {
    uint32_t kind;
    uint32_t type;
    const char* name;
};
constexpr ChannelKind kTypedKinds[] = {
    {1, KX40LibraryRecallDestination::InputChannel, "InputChannel"},
    {8, KX40LibraryRecallDestination::Mix, "Mix"},
    {9, KX40LibraryRecallDestination::Matrix, "Matrix"},
    {10, KX40LibraryRecallDestination::Stereo, "Stereo"},
    {18, KX40LibraryRecallDestination::Monitor, "Monitor"},
    {20, KX40LibraryRecallDestination::Cue, "Cue"},
    {LibraryRecallAddress::kGeq, KX40LibraryRecallDestination::Geq, "GEQ"},
    {LibraryRecallAddress::kPlugin, KX40LibraryRecallDestination::Plugin, "Plug-In"},
};

const ChannelKind* typedKind(uint32_t kind)
{
    for (const ChannelKind& k : kTypedKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

bool carriesPosition(uint32_t kind)
{
    const ChannelKind* k = typedKind(kind);
    return k != nullptr && k->type <= KX40LibraryRecallDestination::Cue;
}

constexpr uint32_t kPositionShift = 21;
constexpr uint32_t kPositionMask = 7u << kPositionShift;

// The console's library kind of each event-list kind: first the channel,
// EQ, dynamics, GEQ and user setup libraries, then the effect types.
constexpr int32_t kLibraryKinds[KX40EventListLibraryRecallUtility::kEventListKinds] = {
    6, 7, 0, 1, 2, 3, 25, 29, 65, 64, 30, 31, 32, 33, 34, 35, 36, 37, 38, 76,
    39, 40, 41, 43, 44, 42, 66, 67, 68, 51, 52, 77, 45, 46, 47, 48, 49, 50, 69, 70,
    58, 78, 62, 56, 63, 75, 71, 72, 59, 73, 60, 61, 55, 74, 79, 80, 53, 54, 57,
};
static_assert(std::size(kLibraryKinds) == 59);

} // namespace

// ---------------------------------------------------------------- address

int LibraryRecallAddress::form(uint32_t kind)
{
    switch (kind) {
    case 0: return 0;
    case 1: case 2: case 3: case 8: case 9: case 10:
    case 16: case 17: case 18: case 19: case 20: return 1;
    case kGeq: return 2;
    case kPlugin: return 3;
    default: return 4;
    }
}

uint32_t LibraryRecallAddress::setChannel(uint32_t kind, uint32_t index)
{
    if (form(kind) != 1)
        return kFail;
    class_ = 0;
    kind_ = kind;
    group_ = 0;
    index_ = uint16_t(index);
    return 0;
}

uint32_t LibraryRecallAddress::getChannel(uint32_t* kind, uint32_t* index) const
{
    if (form(kind_) != 1)
        return kFail;
    *kind = kind_;
    *index = index_;
    return 0;
}

uint32_t LibraryRecallAddress::setGeq(uint32_t rack, uint32_t side)
{
    class_ = 0;
    kind_ = kGeq;
    index_ = uint8_t(rack);
    group_ = uint8_t(side);
    return 0;
}

uint32_t LibraryRecallAddress::getGeq(uint32_t* rack, uint32_t* side) const
{
    if (form(kind_) != 2)
        return kFail;
    *rack = index_ & 0xFF;
    *side = group_;
    return 0;
}

uint32_t LibraryRecallAddress::setPlugin(uint32_t rack, uint32_t slot, uint32_t subSlot)
{
    class_ = 0;
    kind_ = kPlugin;
    index_ = uint8_t(rack);
    group_ = uint8_t(slot * 4 + (subSlot & 3));
    return 0;
}

uint32_t LibraryRecallAddress::getPlugin(uint32_t* rack, uint32_t* slot, uint32_t* subSlot) const
{
    if (form(kind_) != 3)
        return kFail;
    *rack = index_ & 0xFF;
    *slot = group_ >> 2;
    *subSlot = group_ & 3;
    return 0;
}

uint32_t LibraryRecallAddress::pack(uint32_t* id) const
{
    *id = (uint32_t(class_ & 3) << 30) | ((kind_ & 0x3F) << 24) | (uint32_t(group_) << 16) | index_;
    return 0;
}

uint32_t LibraryRecallAddress::unpack(uint32_t id)
{
    class_ = uint8_t(id >> 30);
    kind_ = (id >> 24) & 0x3F;
    group_ = uint8_t(id >> 16);
    index_ = uint16_t(id);
    return 0;
}

// ---------------------------------------------------------------- destination

KX40LibraryRecallDestination::KX40LibraryRecallDestination(const EventList::AbstractLibraryRecallDestination& other)
{
    if (const KX40LibraryRecallDestination* same = cast(&other))
        *this = *same;
}

KX40LibraryRecallDestination* KX40LibraryRecallDestination::cast(EventList::AbstractLibraryRecallDestination* destination)
{
    return dynamic_cast<KX40LibraryRecallDestination*>(destination);
}

const KX40LibraryRecallDestination* KX40LibraryRecallDestination::cast(
    const EventList::AbstractLibraryRecallDestination* destination)
{
    return dynamic_cast<const KX40LibraryRecallDestination*>(destination);
}

uint32_t KX40LibraryRecallDestination::getDestinationId() const
{
    uint32_t id = 0;
    address_.pack(&id);
    if (carriesPosition(address_.getKind()))
        id |= uint32_t(position_ & 7) << kPositionShift;
    return id;
}

uint32_t KX40LibraryRecallDestination::setDestinationId(uint32_t id)
{
    LibraryRecallAddress scratch;
    scratch.unpack(id);
    uint8_t position = kNoPosition;
    if (carriesPosition(scratch.getKind())) {
        const uint32_t stored = (id & kPositionMask) >> kPositionShift;
        position = stored > 1 ? kNoPosition : uint8_t(stored);
        id &= ~kPositionMask;
    }
    position_ = position;
    address_.unpack(id);
    return 0;
}

uint32_t KX40LibraryRecallDestination::setChannel(uint32_t type, uint32_t index)
{
    for (const ChannelKind& k : kTypedKinds)
        if (k.type == type && type <= Cue) {
            address_.setChannel(k.kind, index);
            return 0;
        }
    return kFail;
}

uint32_t KX40LibraryRecallDestination::getChannel(uint32_t* type, uint32_t* index) const
{
    const ChannelKind* k = typedKind(address_.getKind());
    *type = k ? k->type : uint32_t(None);
    if (*type > Cue)
        return kFail;
    uint32_t kind = 0;
    return address_.getChannel(&kind, index);
}

uint32_t KX40LibraryRecallDestination::getGeq(uint32_t* rack, uint32_t* side) const
{
    return isGeq() ? address_.getGeq(rack, side) : kFail;
}

uint32_t KX40LibraryRecallDestination::getPlugin(uint32_t* rack, uint32_t* slot, uint32_t* subSlot) const
{
    return address_.getKind() == LibraryRecallAddress::kPlugin ? address_.getPlugin(rack, slot, subSlot) : kFail;
}

uint32_t KX40LibraryRecallDestination::setPosition(uint8_t position)
{
    position_ = position;
    return 0;
}

uint32_t KX40LibraryRecallDestination::getPosition(uint8_t* position) const
{
    *position = position_ <= 1 ? position_ : kNoPosition;
    return 0;
}

uint32_t KX40LibraryRecallDestination::setAddress(const LibraryRecallAddress& address)
{
    address_ = address;
    return 0;
}

uint32_t KX40LibraryRecallDestination::getAddress(LibraryRecallAddress* address) const
{
    *address = address_;
    return 0;
}

const char* KX40LibraryRecallDestination::getTypeName() const
{
    const ChannelKind* k = typedKind(address_.getKind());
    return k ? k->name : "";
}

// ---------------------------------------------------------------- library kinds

int32_t KX40EventListLibraryRecallUtility::eventListKindToLibraryKind(int32_t kind)
{
    if (kind < 0 || kind >= kEventListKinds)
        return -1;
    return kLibraryKinds[kind];
}

int32_t KX40EventListLibraryRecallUtility::libraryKindToEventListKind(int32_t libraryKind)
{
    for (int32_t kind = 0; kind < kEventListKinds; ++kind)
        if (kLibraryKinds[kind] == libraryKind)
            return kind;
    return -1;
}
