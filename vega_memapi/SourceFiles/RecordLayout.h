// Record layouts: which parameters of which elements a stored record holds,
// in which order and for which channels, and how they are packed.
//
// Packing: items in layout order; within an item its parameters first..last;
// within a parameter the item's channels in ascending order. A bit parameter
// takes one bit per channel (lowest bit first) in a run that starts on a
// fresh byte and ends padded to a byte boundary; 1-byte values are not
// aligned; 2- and 4-byte runs start at a multiple of their width. Multi-byte
// values are big-endian. The record size is the packed length rounded up to
// an even number; its last whole word holds the record checksum.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ModelTable.h"

namespace vega {

struct RecordLayoutItem {
    uint16_t count;    // channels the item covers (modes 0 to 3)
    uint16_t element;  // element id
    uint16_t last;     // last parameter
    uint16_t first;    // first parameter
    uint16_t flags;    // kItem* bits and the channel mode in bits 11-13
    uint16_t reserved;
};
static_assert(sizeof(RecordLayoutItem) == 12);

struct RecordLayout {
    uint32_t itemCount;
    const RecordLayoutItem* items;
};

enum : uint16_t {
    kItemFromMemory = 0x8000,  // packed from memory even when a default record is built
    kItemRecalled = 0x4000,    // written back into memory when the record is unpacked
};

// Channel modes of an item, for the channel argument c of an operation.
enum : uint32_t {
    kChannelModeFixed = 0,     // channels 0 .. count-1 (mode 1 alike)
    kChannelModeArgument = 2,  // c .. c+count-1
    kChannelModeStatus = 3,    // statusChannel .. statusChannel+count-1
    kChannelModeShare = 4,     // share c of channelCount / channelDivisor channels
};
constexpr uint32_t ItemChannelMode(uint16_t flags) { return (flags >> 11) & 7u; }
// Channel argument that names every share of a share item.
constexpr uint32_t kEveryShare = 0x8000;

// The element shapes a layout walk needs.
class IRecordShapes {
public:
    virtual ~IRecordShapes() = default;
    // False when the element does not exist.
    virtual bool GetShape(uint32_t elementId, uint32_t* channelCount, uint32_t* paramCount) const = 0;
    virtual uint8_t GetValueType(uint32_t elementId, uint32_t parameter) const = 0;
};

// One parameter of one item as packed: values stored at offset (bits from
// bit 0 of that byte on).
struct LayoutRun {
    uint32_t itemIndex;
    const RecordLayoutItem* item;
    uint32_t parameter;
    uint8_t valueType;
    uint32_t offset;
    uint32_t values;      // channels stored in the record
    uint32_t itemStart;   // offset of the item's first run
};

// Values an item stores per parameter: its count, or the share size.
uint32_t ItemValueCount(const RecordLayoutItem& item, uint32_t elementChannels, uint32_t channelDivisor);

// Where the run of a value of `valueType` starts at cursor, and the cursor after `values` of them.
uint32_t AlignRun(uint32_t cursor, uint8_t valueType);
uint32_t RunBytes(uint8_t valueType, uint32_t values);

inline constexpr uint32_t kLayoutInvalid = 0xFFFFFFFFu;

// Walks the layout as packing lays it out and calls visit(const LayoutRun&)
// for every parameter run; visit returns false to stop early. Returns the
// packed length (not rounded), or kLayoutInvalid for a layout naming a
// missing element, a parameter outside the element or an unknown type.
template <typename Visit>
uint32_t WalkRecordLayout(const RecordLayout& layout, const IRecordShapes& shapes, uint32_t channelDivisor,
                          Visit&& visit)
{
    uint32_t cursor = 0;
    for (uint32_t i = 0; i < layout.itemCount; ++i) {
        const RecordLayoutItem& item = layout.items[i];
        uint32_t channels = 0;
        uint32_t params = 0;
        if (!shapes.GetShape(item.element, &channels, &params) || item.first > item.last || item.last >= params)
            return kLayoutInvalid;
        const uint32_t values = ItemValueCount(item, channels, channelDivisor);
        uint32_t itemStart = kLayoutInvalid;
        for (uint32_t prm = item.first; prm <= item.last; ++prm) {
            const uint8_t type = shapes.GetValueType(item.element, prm);
            const uint32_t width = TypeWidth(type);
            if (width != 0 && width != 1 && width != 2 && width != 4)
                return kLayoutInvalid;
            const uint32_t offset = AlignRun(cursor, type);
            if (itemStart == kLayoutInvalid)
                itemStart = offset;
            cursor = offset + RunBytes(type, values);
            if (!visit(LayoutRun{i, &item, prm, type, offset, values, itemStart}))
                return cursor;
        }
    }
    return cursor;
}

// Where each (element, parameter) of a layout lies, its runs in the order
// a walk meets them, so that a value is found without walking the layout;
// and the walk's runs themselves, for a pass over the whole record.
// Taken from the layout as it stands: the items it was taken from are kept
// to tell a layout given other items.
struct LayoutRunIndex {
    struct Run {
        uint32_t offset;
        uint32_t values;
        uint16_t itemFlags;
        uint8_t valueType;
    };
    const RecordLayout* layout = nullptr;
    const RecordLayoutItem* items = nullptr;
    uint32_t itemCount = 0;
    uint32_t channelDivisor = 0;
    bool invalid = false;  // the walk stopped at an item it could not lay out
    std::unordered_map<uint64_t, std::vector<Run>> runs;
    // Every run the walk visits, in its order (up to an item it could not lay out).
    std::vector<LayoutRun> walk;

    bool Indexes(const RecordLayout& l, uint32_t divisor) const
    {
        return layout == &l && items == l.items && itemCount == l.itemCount && channelDivisor == divisor;
    }
    // The runs of (element, parameter), or null where the layout has none.
    const std::vector<Run>* Find(uint32_t element, uint32_t parameter) const
    {
        const auto found = runs.find((uint64_t(element) << 32) | parameter);
        return found == runs.end() ? nullptr : &found->second;
    }
};
LayoutRunIndex IndexLayoutRuns(const RecordLayout& layout, const IRecordShapes& shapes, uint32_t channelDivisor);

// The record size of a layout: its packed length rounded up to even; 0 for
// no layout or an invalid one.
uint32_t CalcLayoutSize(const RecordLayout* layout, const IRecordShapes& shapes, uint32_t channelDivisor);

// One value of a run in its stored form: bits lowest first; 1-, 2- and
// 4-byte values big-endian, zero- or sign-extended by the type. Read and
// written for every value a record or a recall moves: inline.
inline int32_t ReadStoredValue(const uint8_t* run, uint8_t valueType, uint32_t index)
{
    switch (valueType) {
    case kTypeBit:
        return (run[index / 8] >> (index % 8)) & 1;
    case kTypeU8:
        return run[index];
    case kTypeS8:
        return static_cast<int8_t>(run[index]);
    case kTypeU16:
        return LoadBE16(run + 2 * index);
    case kTypeS16:
        return static_cast<int16_t>(LoadBE16(run + 2 * index));
    default:
        return static_cast<int32_t>(LoadBE32(run + 4 * index));
    }
}

inline void WriteStoredValue(uint8_t* run, uint8_t valueType, uint32_t index, int32_t value)
{
    switch (TypeWidth(valueType)) {
    case 0: {
        const uint8_t bit = static_cast<uint8_t>(1u << (index % 8));
        if (value != 0)
            run[index / 8] |= bit;
        else
            run[index / 8] &= static_cast<uint8_t>(~bit);
        break;
    }
    case 1:
        run[index] = static_cast<uint8_t>(value);
        break;
    case 2:
        StoreBE16(run + 2 * index, static_cast<uint16_t>(value));
        break;
    default:
        StoreBE32(run + 4 * index, static_cast<uint32_t>(value));
        break;
    }
}

// Whether a value lies within [minimum, maximum], comparing as the type
// stores it: unsigned for the unsigned types, signed otherwise.
bool StoredValueInRange(uint8_t valueType, int32_t value, int32_t minimum, int32_t maximum, bool* above);

} // namespace vega
