// Steps of the version rows 1.15 and 1.50.
#include <cstdio>
#include <cstring>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "config/DataConverterImplForNimbus.h"
#include "config/OlderDataSteps.h"

namespace MMSFUNC {

namespace {
constexpr int kUInt = OVariant::TYPE_UINT;
constexpr int kText = OVariant::TYPE_STRING;

bool twoDigits(const char* p, uint32_t* out)
{
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9')
        return false;
    *out = uint32_t(p[0] - '0') * 10 + uint32_t(p[1] - '0');
    return true;
}

// Plug-in slot assignment of a rack slot: true with (a, b, c) for "PLUGINaa-bb-cc".
bool pluginSlotOf(const char* text, uint32_t* a, uint32_t* b, uint32_t* c)
{
    uint32_t kind = 0;
    return decodeRackSlotAssign(text, &kind, a, b, c) == 1 && kind == 0;
}
} // namespace

uint32_t decodeRackSlotAssign(const char* text, uint32_t* kind, uint32_t* a, uint32_t* b, uint32_t* c)
{
    if (!text || !kind || !a || !b || !c)
        return 0x80000000u;
    if (text[0] == '\0')
        return 0;
    const size_t n = std::strlen(text);
    if (n == 8 && std::strncmp(text, "GEQ", 3) == 0 && text[5] == '-' && twoDigits(text + 3, a) &&
        twoDigits(text + 6, b)) {
        *kind = 1;
        return 1;
    }
    if (n == 14 && std::strncmp(text, "PLUGIN", 6) == 0 && text[8] == '-' && text[11] == '-' &&
        twoDigits(text + 6, a) && twoDigits(text + 9, b) && twoDigits(text + 12, c)) {
        *kind = 0;
        return 1;
    }
    return 0x80000000u;
}

bool decodePortCodeKind53(uint32_t code)
{
    return code != 0 && (code >> 30) == 0 && ((code >> 21) & 0xFF) == 53;
}

uint32_t convertForLocalCardNameV115(MMS::IField* field, const Stored& setup)
{
    if (!field || !setup)
        return 0;
    OVariantArray names(kText, 16, 2);
    if (readStored(names, setup, "ConsoleUnit/PX/CardName", Range({0, 0, 0}, {0, 1, 0})) != 0)
        return 0;
    return writeLive(names, field, "ConsoleNetwork/LocalIO/PX/CardName", Range({0, 0, 0, 0}, {0, 0, 1, 0})) == 0 ? 1
                                                                                                              : 0;
}

uint32_t convertForGEQRackV15(MMS::IField* field, const Stored& mixing)
{
    OlderDataServices& s = olderDataServices();
    if (!s.findGeqType)
        return kErrNoService;
    const Range racks({0, 0}, {47, 0});
    OVariantArray names(kText, 12, 48);
    if (readStored(names, mixing, "GEQRack/Type", racks) != 0)
        return 0x80000000u;
    OVariantArray types(kText, 12, 48), slots(kUInt, 1, 48), items(kUInt, 1, 48);
    for (uint32_t i = 0; i < 48; ++i) {
        OVariant name;
        names.getAt(&name, i);
        uint8_t slot = 0, item = 0;
        const char* text = name.getString();
        if (text && s.findGeqType(text, &slot, &item)) {
            types.setStringAt(i, text, 12);
            slots.setAt(i, static_cast<unsigned char>(slot));
            items.setAt(i, static_cast<unsigned char>(item));
        }
    }
    if (writeLive(types, field, "GEQRack2/Type", racks) != 0 || writeLive(slots, field, "GEQRack2/SlotSize", racks) ||
        writeLive(items, field, "GEQRack2/ItemNum", racks))
        return 0x80000000u;
    const char* links[][2] = {{"GEQRack/GEQLink", "GEQRack2/GEQLink"},
                              {"GEQRack/GEQLRLink", "GEQRack2/GEQLRLink"},
                              {"GEQRack/PEQLRLink", "GEQRack2/PEQLRLink"}};
    for (const auto& link : links) {
        OVariantArray values(kUInt, 1, 48);
        if (readStored(values, mixing, link[0], racks) == 0)
            writeLive(values, field, link[1], racks);
    }
    // Both sides of a rack move: a cut of the first side alone would lose the second.
    uint32_t sides = 0;
    if (storedArraySize(&sides, mixing, "GEQRack/AB") != 0)
        return 0x80000000u;
    for (uint32_t i = 0; i < 48; ++i) {
        for (uint32_t side = 0; side < sides; ++side) {
            const uint32_t r = cutAndImport(field, mixing, "GEQRack/AB", {i, side}, nullptr, 0, "GEQRack2/AB");
            if (r == 0x80000000u)
                return r;
        }
    }
    return 0;
}

uint32_t convertForCoralRackV15(MMS::IField* field, const Stored& coral)
{
    OlderDataServices& s = olderDataServices();
    if (!s.findPluginType)
        return kErrNoService;
    uint32_t n = 0;
    if (storedArraySize(&n, coral, "CoralRack") != 0)
        return 0x80000000u;
    n = n < s.coralRackMax ? n : s.coralRackMax;
    if (n == 0)
        return 0;
    const Range slots({0, 0, 0}, {n - 1, 15, 0});
    OVariantArray names(kText, 17, slots.count());
    if (readStored(names, coral, "CoralRack/PlugIn/PluginName", slots) != 0)
        return 0x80000000u;
    OVariantArray types(kText, 17, slots.count()), sizes(kUInt, 1, slots.count()), items(kUInt, 1, slots.count());
    for (uint32_t i = 0; i < slots.count(); ++i) {
        OVariant name;
        names.getAt(&name, i);
        uint8_t size = 0, item = 0;
        const char* text = name.getString();
        if (text && s.findPluginType(text, &size, &item)) {
            types.setStringAt(i, text, 17);
            sizes.setAt(i, static_cast<unsigned char>(size));
            items.setAt(i, static_cast<unsigned char>(item));
        }
    }
    if (writeLive(types, field, "CoralRack2/PlugIn/PluginName", slots) != 0 ||
        writeLive(sizes, field, "CoralRack2/PlugIn/SlotSize", slots) != 0 ||
        writeLive(items, field, "CoralRack2/PlugIn/ItemNum", slots) != 0)
        return 0x80000000u;
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t slot = 0; slot < 16; ++slot)
            cutAndImport(field, coral, "CoralRack/PlugIn/LR", {r, slot, 0}, nullptr, 0, "CoralRack2/PlugIn/LR");
    return 0;
}

uint32_t convertForInPatchBankSourceV15(MMS::IField* field, const Stored& mixing)
{
    uint32_t n = 0;
    if (storedArraySize(&n, mixing, "InputChannel") != 0)
        return 0x80000000u;
    const uint32_t max = olderDataServices().inputChannelMax;
    n = n < max ? n : max;
    if (n == 0)
        return 0;
    const Range range({0, 0, 0, 0}, {n - 1, 0, 1, 0});
    OVariantArray codes(kUInt, 4, range.count());
    if (readLive(codes, field, "InputChannel/InPatch/Bank/Source", range) != 0)
        return 0x80000000u;
    bool changed = false;
    for (uint32_t i = 0; i < range.count(); ++i) {
        if (decodePortCodeKind53(codes.getIntegerAt(i))) {
            codes.setAt(i, 0u);
            changed = true;
        }
    }
    if (changed)
        writeLive(codes, field, "InputChannel/InPatch/Bank/Source", range);
    return 0;
}

uint32_t convertForRackTypeV15(uint32_t index, MMS::IField* field, const Stored& stored)
{
    struct Sub {
        uint32_t index;
        const char* marker;
        uint32_t (*step)(MMS::IField*, const Stored&);
    };
    static const Sub subs[] = {{0, "GEQRack2/Type", convertForGEQRackV15},
                               {2, "CoralRack2/PlugIn/PluginName", convertForCoralRackV15},
                               {0, "GEQRack2/Type", convertForInPatchBankSourceV15}};
    uint32_t failures = 0;
    bool ran = false;
    for (const Sub& sub : subs) {
        if (sub.index != index)
            continue;
        const uint32_t present = presence(stored, sub.marker);
        if (present & 0x80000000u) {
            failures |= present;
            continue;
        }
        if (present)
            continue;
        const uint32_t r = sub.step(field, stored);
        if (r & 0x80000000u)
            failures |= r;
        ran = true;
    }
    if (failures)
        return failures;
    return ran ? 1 : 0;
}

namespace {
// Rack slot focus or recall safe moves to the plug-in racks.
uint32_t moveRackSlotFlags(MMS::IField* field, const Stored& flags, const char* source, const Stored& mixing,
                           const char* target)
{
    if (!field || !flags || !mixing)
        return 0x80000000u;
    const uint32_t present = presence(flags, target);
    if (present != 0)
        return present & 0x80000000u;
    OVariantArray values(kUInt, 1, 48);
    if (readStored(values, flags, source, Range({0, 0, 0, 0}, {3, 11, 0, 0})) != 0)
        return 0x80000000u;
    OVariantArray assigns(kText, 16, 48);
    if (readStored(assigns, mixing, "SendReturnRack/Slot/Assign", Range({0, 0, 0}, {3, 11, 0})) != 0)
        return 0x80000000u;
    for (uint32_t i = 0; i < 48; ++i) {
        OVariant text;
        assigns.getAt(&text, i);
        uint32_t a = 0, b = 0, c = 0;
        if (!text.getString() || !pluginSlotOf(text.getString(), &a, &b, &c))
            continue;
        writeLiveValue(OVariant(values.getIntegerAt(i)), field, target, {a, b, c, 0, 0});
    }
    return 0;
}
} // namespace

uint32_t convertForRackFocusV15(MMS::IField* field, const Stored& sceneInfo, const Stored& mixing)
{
    return moveRackSlotFlags(field, sceneInfo, "Rack/Slot/Focus/On", mixing, "CoralRack/PlugIn/LR/Focus/On");
}

uint32_t convertForRackRecallSafeV15(MMS::IField* field, const Stored& setup, const Stored& mixing)
{
    return moveRackSlotFlags(field, setup, "Rack/Slot/RecallSafe/On", mixing, "CoralRack/PlugIn/LR/RecallSafe/On");
}

uint32_t convertForCsio2trRecV15(MMS::IField* field, const Stored& setup, const Stored& processing)
{
    if (!field || !setup || !processing)
        return 0x80000000u;
    const uint32_t present = presence(setup, "2trRec/RecIn/Gain");
    if (present != 0)
        return present & 0x80000000u;
    uint32_t result = 0;
    for (const char* path : {"2trRec/RecIn/Gain", "2trRec/PbOut/Gain"}) {
        OVariant value;
        const uint32_t idx[3] = {};
        const uint32_t r = mms_getExportedPrm(&value, processing.data, processing.size, nullptr, path,
                                              pathLength(path), idx, 3);
        if (r == 0x80000006u || r == 0x80000007u)
            continue;
        if (r & 0x80000000u)
            return 0x80000000u;
        if (writeLiveValue(value, field, path, {0, 0, 0}) != 0)
            return 0x80000000u;
        result = 1;
    }
    return result;
}

uint32_t runStepsV115(uint32_t flags, uint32_t index, MMS::IField* field, void*, uint32_t, IDataContainer* c)
{
    if ((flags & kConvertSetup) && index == 4)
        return convertForLocalCardNameV115(field, storedOf(c, 4));
    return 0;
}

uint32_t runStepsV150(uint32_t flags, uint32_t index, MMS::IField* field, void*, uint32_t, IDataContainer* c)
{
    if ((flags & kConvertScene) && (index == 0 || index == 2))
        return convertForRackTypeV15(index, field, storedOf(c, index));
    if ((flags & kConvertSceneInfo) && index == 11)
        return convertForRackFocusV15(field, storedOf(c, 11), storedOf(c, 0));
    if ((flags & kConvertSetupSecondPass) && index == 4)
        return convertForRackRecallSafeV15(field, storedOf(c, 4), storedOf(c, 0));
    if ((flags & kConvertSetup) && (index == 141 || index == 142))
        return convertForCsio2trRecV15(field, storedOf(c, index), storedOf(c, index - 2));
    return 0;
}

} // namespace MMSFUNC
