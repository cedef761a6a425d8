#include "TqRackStore.h"

#include <algorithm>
#include <cstring>

#include "ExportData.h"
#include "RackGeometry.h"
#include "RackPlugins.h"

namespace tq::rack {
namespace {

// Byte layout of the rack tree's values (as the descriptor packs them).
constexpr uint32_t kDebugBytes = 8;
constexpr uint32_t kNameBytes = 17;
constexpr uint32_t kSideValues = 64;
constexpr uint32_t kSideBytes = kNameBytes + 1 + 4 * kSideValues;   // 274
constexpr uint32_t kSlotBytes = kDebugBytes + kNameBytes + 2 * kSideBytes;  // 573
constexpr uint32_t kRackBytes = 8 * kSlotBytes;

// The value bytes of an export image: where they begin and how many.
struct Values {
    uint32_t at = 0;
    uint32_t length = 0;
    bool bigEndian = true;
};

bool ValuesOf(const uint8_t* data, uint32_t length, Values* out)
{
    MMS::ExportHeader h;
    if (!data || (MMS::readExportHeader(data, length, &h) & 0x80000000u))
        return false;
    *out = Values{h.headerLength + h.tagLength, h.dataLength, h.bigEndian};
    return true;
}

// Where a subtree's value bytes lie within a whole-rack image's values.
bool SubtreeRange(vega::RackSubtree part, uint32_t slot, uint32_t side, uint32_t* at, uint32_t* n)
{
    if (slot >= kRackSlots || side > 1)
        return false;
    *at = slot * kSlotBytes;
    *n = kSlotBytes;
    if (part == vega::RackSubtree::PluginName) {
        *at += kDebugBytes;
        *n = kNameBytes;
    } else if (part == vega::RackSubtree::Side) {
        *at += kDebugBytes + kNameBytes + side * kSideBytes;
        *n = kSideBytes;
    }
    return true;
}

int32_t Load32(const uint8_t* p, bool big)
{
    return big ? int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
               : int32_t(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

} // namespace

uint32_t TqRackStore::getMountLock(uint32_t k)
{
    return k < kRackLibraryCount ? rack_.store().getMountLock() : 0;
}

uint32_t TqRackStore::setMountLock(uint32_t value, uint32_t) { return rack_.store().setMountLock(value); }

uint32_t TqRackStore::getEntrySize(uint32_t* size, uint32_t k) { return rack_.store().getEntrySize(size, k); }

uint32_t TqRackStore::readEntry(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t n)
{
    return rack_.store().readEntry(buffer, length, k, n);
}

uint32_t TqRackStore::writeEntry(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t n)
{
    return rack_.store().writeEntry(buffer, length, k, n);
}

uint32_t TqRackStore::removeEntry(uint32_t k, uint32_t n) { return rack_.store().removeEntry(k, n); }

uint32_t TqRackStore::storeEntry(uint32_t k, uint32_t n, uint32_t channel)
{
    return rack_.store().storeEntry(k, n, channel);
}

uint32_t TqRackStore::recallEntry(uint32_t k, uint32_t n, uint32_t channel, const uint8_t* mask, uint32_t)
{
    return rack_.store().recallEntry(k, n, channel, 0, mask);
}

uint32_t TqRackStore::undoStore(uint32_t k, uint32_t n) { return rack_.store().undoStore(k, n); }

uint32_t TqRackStore::undoRecall(uint32_t k, uint32_t channel) { return rack_.store().undoRecall(k, channel); }

uint32_t TqRackStore::undoClear(uint32_t k, uint32_t n) { return rack_.store().restoreEntry(k, n); }

uint32_t TqRackStore::getData(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t channel)
{
    return rack_.store().exportCurrent(buffer, length, k, channel);
}

uint32_t TqRackStore::recallFromData(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t channel, uint32_t)
{
    return rack_.store().importCurrent(buffer, length, k, channel);
}

uint32_t TqRackStore::hasLibrary(const uint8_t* buffer, uint32_t k) { return rack_.store().hasLibrary(buffer, k); }

uint32_t TqRackStore::readUndo(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t kind)
{
    return rack_.store().readUndo(buffer, length, k, kind);
}

uint32_t TqRackStore::writeUndo(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t kind)
{
    return rack_.store().writeUndo(buffer, length, k, kind);
}

uint32_t TqRackStore::clearMask(uint8_t* mask, uint32_t length)
{
    // A mask is an image of the whole rack whose value bytes say what to keep:
    // a buffer that is no image yet takes the rack's present image first.
    Values v;
    if (!ValuesOf(mask, length, &v) && (rack_.store().exportCurrent(mask, length, 0, 0) & 0x80000000u))
        return kRackFailed;
    if (!ValuesOf(mask, length, &v))
        return kRackFailed;
    std::memset(mask + v.at, 0, v.length);
    return 0;
}

uint32_t TqRackStore::markSubtree(uint8_t* mask, uint32_t length, vega::RackSubtree part, uint32_t slot, uint32_t side)
{
    Values v;
    uint32_t at = 0, n = 0;
    if (!ValuesOf(mask, length, &v) || v.length != kRackBytes || !SubtreeRange(part, slot, side, &at, &n))
        return kRackFailed;
    std::memset(mask + v.at + at, 1, n);
    return 0;
}

uint32_t TqRackStore::copySubtree(uint8_t* target, const uint8_t* source, uint32_t length, vega::RackSubtree part,
                                  uint32_t slot, uint32_t side)
{
    Values to, from;
    uint32_t at = 0, n = 0;
    if (!ValuesOf(target, length, &to) || !ValuesOf(source, length, &from) || to.length != kRackBytes ||
        from.length != kRackBytes || to.bigEndian != from.bigEndian || !SubtreeRange(part, slot, side, &at, &n))
        return kRackFailed;
    std::memcpy(target + to.at + at, source + from.at + at, n);
    return 0;
}

uint32_t TqRackStore::readSlotName(const uint8_t* data, uint32_t length, uint32_t slot, char* name17)
{
    if (!name17)
        return kRackFailed;
    std::memset(name17, 0, kNameBytes);
    Values v;
    uint32_t at = 0, n = 0;
    if (!ValuesOf(data, length, &v) || v.length != kRackBytes ||
        !SubtreeRange(vega::RackSubtree::PluginName, slot, 0, &at, &n))
        return kRackFailed;
    std::memcpy(name17, data + v.at + at, n);
    name17[kNameBytes - 1] = 0;
    return 0;
}

uint32_t TqRackStore::readEffectValue(const uint8_t* data, uint32_t length, uint32_t parameter, uint32_t channel,
                                      int32_t* value, char* text17)
{
    Values v;
    if (!value || !ValuesOf(data, length, &v))
        return kRackFailed;
    *value = 0;
    const bool whole = v.length == kRackBytes;
    if (!whole && v.length != 4 * kSideValues)
        return kRackFailed;
    const uint8_t* values = data + v.at;
    if (parameter <= 5 && !whole)
        return kRackFailed;
    if (whole && channel >= kRackSlots)
        return kRackFailed;
    const uint8_t* slot = values + (whole ? channel * kSlotBytes : 0);
    if (parameter <= 3) {
        const uint8_t* name = slot + kDebugBytes;
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b)
            word = word << 8 | name[4 * parameter + b];
        *value = int32_t(word);
        if (text17) {
            std::memcpy(text17, name, kNameBytes);
            text17[kNameBytes - 1] = 0;
        }
        return 0;
    }
    if (parameter <= 5) {
        *value = slot[kDebugBytes + kNameBytes + (parameter - 4) * kSideBytes + kNameBytes];
        return 0;
    }
    if (parameter > 133)
        return kRackFailed;
    const uint32_t side = parameter >= 70 ? 1 : 0;
    const uint32_t number = parameter - (side ? 70 : 6);
    const uint8_t* at = whole ? slot + kDebugBytes + kNameBytes + side * kSideBytes + kNameBytes + 1 + 4 * number
                              : values + 4 * number;
    *value = Load32(at, v.bigEndian);
    return 0;
}

uint32_t TqRackStore::isDualMonoPluginName(uint8_t* dualMono, uint32_t* span, const char* name, bool second)
{
    if (!dualMono || !span || !name)
        return kRackFailed;
    bool dual = false;
    const MMS::Result r = rack_.store().isDualMonoPluginName(&dual, span, name, second ? 1 : 0);
    *dualMono = dual ? 1 : 0;
    if (r != 0)
        *span = 0;
    return r;
}

uint32_t TqRackStore::getRackSlotName(char* buffer, uint32_t size, uint32_t slot, bool second)
{
    return slot < kRackSlots ? rack_.store().getHostPluginName(buffer, size, slot, second ? 1 : 0) : kRackFailed;
}

// The initial library of a slot is named after the plug-in running there,
// up to its first space ("Q58 Dual" gives "Q58"), in at most 16 characters
// and without a terminator. While the host runs nothing in the slot, the
// plug-in named in the rack memory stands in for it.
uint32_t TqRackStore::getRackSlotDefaultName(char* buffer, uint32_t size, uint32_t slot, uint32_t)
{
    if (!buffer || size == 0 || slot >= kRackSlots)
        return kRackFailed;
    std::string name;
    if (rack_.host().getPluginName(0, int32_t(slot), 0, &name) < 0 || name.empty()) {
        char stored[17] = {};
        if (rack_.store().getHostPluginName(stored, sizeof stored, slot) != 0)
            return kRackFailed;
        name = stored;
    }
    name = name.substr(0, 16);
    const size_t n = std::min<size_t>({name.find(' '), name.size(), size});
    std::memcpy(buffer, name.data(), n);
    return 0;
}

uint32_t TqRackStore::setRackLibraryName(const char* name, uint32_t length, uint32_t slot, uint32_t side,
                                         bool second)
{
    if (slot >= kRackSlots || side > 1)
        return kRackFailed;
    return rack_.store().setHostLibraryName(name, length, slot, side, second ? 1 : 0) & 0x80000000u ? kRackFailed
                                                                                                     : 0;
}

uint32_t TqRackStore::getRackParameter(int32_t* value, uint32_t slot, uint32_t side, uint32_t parameter, bool second)
{
    return rack_.store().readRackParameterValue(value, slot, side, parameter, second ? 1 : 0);
}

uint32_t TqRackStore::setRackParameter(int32_t value, uint32_t slot, uint32_t side, uint32_t parameter, bool second)
{
    return rack_.store().writeRackParameterValue(slot, side, parameter, value, second ? 1 : 0) & 0x80000000u
               ? kRackFailed
               : 0;
}

uint32_t TqRackStore::getRackMasterSlot(uint32_t slot, uint8_t* out)
{
    uint32_t master = 0;
    if (!out || rack::getRackMasterSlot(&master, slot, memory_) != 0)
        return kRackFailed;
    *out = uint8_t(master);
    return 0;
}

uint32_t TqRackStore::clearRackSlot(uint32_t slot, bool)
{
    if (slot >= kRackSlots)
        return kRackFailed;
    return rack_.accessor().setRackPluginName(slot, "") & 0x80000000u ? kRackFailed : 0;
}

} // namespace tq::rack
