#include "contents/RackRules.h"

#include <atomic>
#include <cstring>

#include "Field.h"
#include "FieldCollection.h"
#include "LibraryKind.h"
#include "address/MMSAddress.h"
#include "contents/PortCodes.h"
#include "contents/Results.h"

namespace MMSFUNC {

namespace {

std::atomic<PluginInstanceLookup> g_pluginLookup{nullptr};

bool readAt(FieldCollection* collection, uint32_t field, const char* path, std::initializer_list<uint32_t> indices,
            OVariant* value)
{
    MMSAddress address(collection, field, nullptr, path);
    if (!address.isBound())
        return false;
    std::vector<uint32_t> all(indices);
    all.resize(MMSAddress::kMaxLevels, 0);
    if (address.setIndices(all.data(), address.levelCount()) != kResultOk)
        return false;
    return address.getValue(value) == kResultOk;
}

bool readUnsigned(FieldCollection* collection, uint32_t field, const char* path,
                  std::initializer_list<uint32_t> indices, uint32_t* out)
{
    OVariant value;
    uint8_t ok = 0;
    if (!readAt(collection, field, path, indices, &value))
        return false;
    *out = value.getInteger(&ok);
    return ok != 0;
}

bool isPEQOnGEQ(uint32_t kind, const char* firstPattern)
{
    return (kind == 1 || kind == 88) && firstPattern && std::strcmp(firstPattern, "PEQ on GEQ") == 0;
}

} // namespace

void setPluginInstanceLookup(PluginInstanceLookup lookup)
{
    g_pluginLookup.store(lookup);
}

bool isGEQRackKind(uint32_t kind, const char* firstPattern)
{
    return kind == 3 || isPEQOnGEQ(kind, firstPattern);
}

bool isEffectKind(uint32_t kind)
{
    return kind >= 29 && kind <= 87;
}

bool isGEQRackOfType(FieldCollection* collection, uint32_t rack, const char* typeName)
{
    OVariant type;
    if (!typeName || !readAt(collection, 0, "GEQRack2/Type", {rack, 0}, &type)
        || type.getType() != OVariant::TYPE_STRING || !type.getString())
        return false;
    const char* stored = type.getString();
    return std::strncmp(stored, typeName, std::strlen(stored) + 1) == 0;
}

bool isRackSlotInputFromMonitorBus(FieldCollection* collection, uint32_t rack, uint32_t slot, uint32_t port)
{
    uint32_t code = 0;
    return readUnsigned(collection, 0, "CoralRack/Slot/InputPort/Patch/Source", {rack, slot, port, 0, 0}, &code)
           && PortCodes::isKind168To170Or176(code);
}

bool isGEQRackInputFromMonitorBus(FieldCollection* collection, uint32_t rack, uint32_t side)
{
    uint32_t code = 0;
    return readUnsigned(collection, 0, "GEQRack2/AB/Patch/Source", {rack, side, 0, 0}, &code)
           && PortCodes::isKind168To170Or176(code);
}

bool isRackInputFromMonitorBus(uint32_t kind, FieldCollection* collection, const PlaceholderMap& map)
{
    uint32_t rack = 0;
    if (getPlaceholderNumber(map, "#RackNo", &rack) != kResultOk)
        return false;
    if (kind == 1 || kind == 3 || kind == 88) {
        uint32_t side = 0;
        return getPlaceholderNumber(map, "#ABNo", &side) == kResultOk
               && isGEQRackInputFromMonitorBus(collection, rack, side);
    }
    uint32_t slot = 0, port = 0;
    return getPlaceholderNumber(map, "#SlotNo", &slot) == kResultOk
           && getPlaceholderNumber(map, "#LR", &port) == kResultOk
           && isRackSlotInputFromMonitorBus(collection, rack, slot, port);
}

uint32_t getRackPluginName(std::string* name, FieldCollection* collection, uint32_t rack, uint32_t slot)
{
    OVariant value;
    if (!name || !readAt(collection, 2, "CoralRack2/PlugIn/PluginName", {rack, slot, 0}, &value)
        || value.getType() != OVariant::TYPE_STRING || !value.getString())
        return kResultFailed;
    *name = value.getString();
    return kResultOk;
}

uint32_t getItemPresetOption(int32_t* option, MMS::IField* itemField)
{
    if (!option)
        return kResultFailed;
    *option = 0;
    if (!itemField)
        return kResultOk;
    const char* path = "Info/PresetOption";
    const uint32_t indices[5] = {};
    OVariant value;
    if (MMS::isFailure(itemField->getPrm(&value, nullptr, nullptr, path, uint32_t(std::strlen(path) + 1), indices, 2,
                                         false, 0))
        || value.getType() != OVariant::TYPE_STRING || !value.getString())
        return kResultFailed;
    char* end = nullptr;
    const long n = std::strtol(value.getString(), &end, 10);
    if (end == value.getString())
        return kResultFailed;
    *option = int32_t(n);
    return kResultOk;
}

bool isPluginOfKind(const char* pluginName, uint32_t kind)
{
    const char* const* names = nullptr;
    uint32_t count = 0;
    if (!pluginName || kind > 90 || getLibraryKindPlugins(&names, &count, kind) != 0)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (names[i] && std::strcmp(pluginName, names[i]) == 0)
            return true;
    return false;
}

bool canRecallRackItem(FieldCollection* collection, uint32_t kind, const char* firstPattern,
                       const PlaceholderMap& map, MMS::IField* itemField)
{
    uint32_t rack = 0, side = 0;
    if (kind == 1 || kind == 88) {
        if (!isPEQOnGEQ(kind, firstPattern))
            return true;
        return getPlaceholderNumber(map, "#RackNo", &rack) == kResultOk
               && getPlaceholderNumber(map, "#ABNo", &side) == kResultOk
               && isGEQRackOfType(collection, rack, "8BandPEQ");
    }
    if (kind == 3) {
        if (getPlaceholderNumber(map, "#RackNo", &rack) != kResultOk
            || getPlaceholderNumber(map, "#ABNo", &side) != kResultOk)
            return false;
        if (isGEQRackOfType(collection, rack, "31BandGEQ"))
            return side == 0;
        if (isGEQRackOfType(collection, rack, "Vario15GEQ")) {
            int32_t option = 0;
            return getItemPresetOption(&option, itemField) == kResultOk && option < 16;
        }
        return false;
    }
    if (isEffectKind(kind)) {
        uint32_t slot = 0, lr = 0;
        std::string plugin;
        if (getRackPlaceholders(map, &rack, &slot, &lr) != kResultOk
            || getRackPluginName(&plugin, collection, rack, slot) != kResultOk)
            return false;
        const PluginInstanceLookup lookup = g_pluginLookup.load();
        const int32_t instances = lookup ? lookup(plugin.c_str()) : -1;
        if (instances < 0 || (lr != 0 && instances <= 1))
            return false;
        return isPluginOfKind(plugin.c_str(), kind);
    }
    return true;
}

bool getLinkedRackMap(FieldCollection* collection, uint32_t kind, const char* firstPattern, const char* typeName,
                      const PlaceholderMap& map, PlaceholderMap* partner)
{
    uint32_t rack = 0, side = 0;
    if (!partner || getPlaceholderNumber(map, "#RackNo", &rack) != kResultOk
        || getPlaceholderNumber(map, "#ABNo", &side) != kResultOk)
        return false;
    const char* linkPath = nullptr;
    uint32_t linkRack = rack;
    bool abLink = true;
    if (isPEQOnGEQ(kind, firstPattern)) {
        linkPath = "GEQRack2/PEQLRLink";
    } else if (kind == 3 && typeName && std::strcmp(typeName, "Vario15GEQ") == 0) {
        linkPath = "GEQRack2/GEQLRLink";
    } else if (kind == 3 && typeName && std::strcmp(typeName, "31BandGEQ") == 0) {
        linkPath = "GEQRack2/GEQLink";
        linkRack = rack & ~1u;
        abLink = false;
    } else {
        return false;
    }
    uint32_t linked = 0;
    if (!readUnsigned(collection, 0, linkPath, {linkRack, 0}, &linked) || linked == 0)
        return false;
    *partner = map;
    if (abLink)
        setPlaceholder(partner, "#ABNo", side != 0 ? "0" : "1");
    else
        setPlaceholder(partner, "#RackNo", decimalText(rack ^ 1u).c_str());
    return true;
}

bool isLinkedCustomKind(uint32_t kind, const char* firstPattern)
{
    return isGEQRackKind(kind, firstPattern);
}

bool getLinkedChannelMap(FieldCollection* collection, uint32_t kind, const char* firstPattern,
                         const char* /*secondPattern*/, const PlaceholderMap& map, PlaceholderMap* partner)
{
    uint32_t rack = 0;
    if (!partner || !isLinkedCustomKind(kind, firstPattern) || getPlaceholderNumber(map, "#RackNo", &rack) != kResultOk)
        return false;
    // The rack's type picks the link of a GEQ item; the EQ of a side has one
    // link whatever the type.
    OVariant type;
    std::string typeName;
    if (readAt(collection, 0, "GEQRack2/Type", {rack, 0}, &type) && type.getType() == OVariant::TYPE_STRING
        && type.getString())
        typeName = type.getString();
    PlaceholderMap linked;
    if (!getLinkedRackMap(collection, kind, firstPattern, typeName.c_str(), map, &linked))
        return false;
    // A rack pair carries the GEQ only onto a rack that holds the same GEQ.
    uint32_t linkedRack = rack;
    if (getPlaceholderNumber(linked, "#RackNo", &linkedRack) != kResultOk
        || (linkedRack != rack && !isGEQRackOfType(collection, linkedRack, typeName.c_str())))
        return false;
    *partner = std::move(linked);
    return true;
}

} // namespace MMSFUNC
