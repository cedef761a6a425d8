// Steps of the version rows 2.20 to 3.50, the Dante remote-control step and
// the conversion cache.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "config/DataConverterImplForNimbus.h"
#include "config/OlderDataSteps.h"
#include "krnl_services.h"

namespace MMSFUNC {

namespace {
constexpr int kUInt = OVariant::TYPE_UINT;
}

SceneConvertCacheForNimbus& SceneConvertCacheForNimbus::getInstance()
{
    static SceneConvertCacheForNimbus cache;
    return cache;
}

uint32_t SceneConvertCacheForNimbus::clear()
{
    coralEntries_ = 0;
    geqEntries_ = 0;
    return 0;
}

uint32_t convertForDanteRemoteOnlyOptionV22(MMS::IField* field, const Stored& mixing)
{
    if (!field || !mixing)
        return 0;
    if (presence(mixing, "DanteRemoteControl/IOUnit/ReadOnlyOption") != 1)
        return 0;
    OVariantArray values(kUInt, 4, 48);
    if (readStored(values, mixing, "DanteRemoteControl/IOUnit/ReadOnlyOption", Range({0, 0, 0}, {0, 47, 0})) == 0)
        writeLive(values, field, "DanteRemoteControl/IOUnit/RemoteOnlyOption", Range({0, 0, 0}, {0, 47, 0}));
    return 1;
}

uint32_t convertForFilterBankV25(MMS::IField* field, const Stored& mixing)
{
    if (!field || !mixing)
        return 0;
    OVariant probe;
    const uint32_t second[3] = {0, 1, 0};
    const uint32_t probeResult =
        mms_getExportedPrm(&probe, mixing.data, mixing.size, nullptr, "InputChannel/HPF/On", 19, second, 3);
    if (probeResult == 0)
        return 0;
    if (probeResult != 0x80000006u && probeResult != 0x80000007u && probeResult != 0x80000005u &&
        probeResult != 0x80000002u)
        return 0x80000000u;
    static const char* const kPaths[] = {"InputChannel/HPF", "InputChannel/LPF", "InputChannel/Dynamics/KeyIn",
                                         "Mix/HPF",          "Mix/LPF",          "Mix/Dynamics/KeyIn",
                                         "Matrix/HPF",       "Matrix/LPF",       "Matrix/Dynamics/KeyIn",
                                         "Stereo/HPF",       "Stereo/LPF",       "Stereo/Dynamics/KeyIn"};
    for (const char* path : kPaths) {
        uint32_t ids[5] = {}, levels = 0;
        if (field->getNodeIds(ids, &levels, 5, nullptr, path, pathLength(path)) & 0x80000000u || levels == 0)
            continue;
        // The element counts of the levels before the last, from the stored data.
        uint32_t counts[5] = {};
        bool known = true;
        std::string prefix;
        const char* p = path;
        for (uint32_t k = 0; k + 1 < levels; ++k) {
            const char* slash = std::strchr(p, '/');
            prefix.append(p, slash ? size_t(slash - p) : std::strlen(p));
            if (storedArraySize(&counts[k], mixing, prefix.c_str()) != 0 || counts[k] == 0)
                known = false;
            prefix += '/';
            p = slash ? slash + 1 : p + std::strlen(p);
        }
        if (!known)
            continue;
        uint32_t idx[5] = {};
        std::vector<uint8_t> cut;
        for (;;) {
            idx[levels - 1] = 0;
            uint32_t size = 0;
            if (!(mms_getSubExportSize(&size, mixing.data, mixing.size, nullptr, path, pathLength(path), idx, levels,
                                       false, false) &
                  0x80000000u)) {
                cut.resize(size);
                uint32_t written = 0;
                if (!(mms_extractSubExport(cut.data(), &written, size, mixing.data, mixing.size, nullptr, path,
                                           pathLength(path), idx, levels, false, false) &
                      0x80000000u)) {
                    idx[levels - 1] = 1;
                    field->importDataById(cut.data(), written, nullptr, 0, nullptr, ids, idx, levels, false, 0, 0, 0,
                                          nullptr);
                }
            }
            // Next combination of the leading levels, the one before the last fastest.
            int32_t k = int32_t(levels) - 2;
            while (k >= 0 && ++idx[k] >= counts[k])
                idx[k--] = 0;
            if (k < 0)
                break;
        }
    }
    return 1;
}

uint32_t convertSetupToCurrentFormatV30(MMS::IField* field, const Stored& setup)
{
    dbgPrint("SceneConverterForNimbus::convertSetupToCurrentFormatV30\n");
    if (!field)
        return 0x80000000u;
    if (!setup)
        return 0;
    const Range units({0, 0, 0}, {0, 47, 0});
    OVariantArray mount(kUInt, 1, 48), in(kUInt, 2, 48), out(kUInt, 2, 48);
    if (readStored(mount, setup, "DanteRemoteControl/IOUnit/DeviceMount", units) != 0 ||
        readStored(in, setup, "DanteRemoteControl/IOUnit/InPortNum", units) != 0 ||
        readStored(out, setup, "DanteRemoteControl/IOUnit/OutPortNum", units) != 0)
        return 0;
    OVariantArray assigned(kUInt, 4, 48);
    if (readStored(assigned, setup, "DantePool/IOUnit/Port/Assign", Range({0, 0, 0, 0}, {0, 47, 0, 0})) == 0) {
        int32_t first = -1;
        for (uint32_t u = 0; u < 48 && first < 0; ++u)
            if (mount.getIntegerAt(u) != 0 && (in.getIntegerAt(u) != 0 || out.getIntegerAt(u) != 0))
                first = int32_t(u);
        if (first < 0 || assigned.getIntegerAt(uint32_t(first)) != 0)
            return 0;
    }
    uint32_t ids[5] = {}, levels = 0;
    if (field->getNodeIds(ids, &levels, 5, nullptr, "DantePool/IOUnit/Port/Assign", 28) & 0x80000000u)
        return 0;
    uint32_t total = 0;
    for (uint32_t u = 0; u < 48; ++u) {
        if (mount.getIntegerAt(u) == 0)
            continue;
        const uint32_t a = in.getIntegerAt(u), b = out.getIntegerAt(u);
        const uint32_t n = a > b ? a : b;
        if (n == 0 || n > 256)
            continue;
        if (total + n > 1536)
            break;
        OVariantArray pool(kUInt, 4, 256);
        for (uint32_t j = 0; j < n; ++j)
            pool.setAt(j, total + j + 1);
        const uint32_t from[4] = {0, u, 0, 0}, to[4] = {0, u, 255, 0};
        field->setPrmArrayRangeById(pool, nullptr, ids, from, to, levels, false, false, 0, 0, 0, nullptr, nullptr);
        total += n;
    }
    return 0;
}

uint32_t convertForCsioSetupV30(MMS::IField* field, void* filter, uint32_t filterSize, const Stored& backup)
{
    if (!field || !backup)
        return 0x80000000u;
    const struct {
        const char* path;
        uint32_t levels;
    } rows[] = {{"WordClock/Source", 2}, {"NetworkConfig/MulticastPacket/On", 3}, {"Unit/48VMaster", 2}};
    uint32_t result = 0;
    for (const auto& row : rows) {
        const uint32_t present = presence(backup, row.path);
        if (present & 0x80000000u)
            return 0x80000000u;
        if (!present)
            continue;
        const uint32_t idx[3] = {};
        if (filter && filterSize) {
            OVariant held;
            if (mms_getExportedPrm(&held, filter, filterSize, nullptr, row.path, pathLength(row.path), idx,
                                   row.levels) == 0) {
                const bool set = held.getType() == OVariant::TYPE_STRING
                                     ? (held.getString() && held.getString()[0] != '\0')
                                     : (held.getType() == OVariant::TYPE_FLOAT ? held.getFloat() != 0.0f
                                                                               : held.getInteger() != 0);
                if (set && held.isValid())
                    continue;
            }
        }
        OVariant value;
        if (mms_getExportedPrm(&value, backup.data, backup.size, nullptr, row.path, pathLength(row.path), idx,
                               row.levels) &
            0x80000000u)
            return 0x80000000u;
        if (field->setPrm(value, nullptr, row.path, pathLength(row.path), idx, row.levels, false, 0, 0, 0, nullptr) &
            0x80000000u)
            return 0x80000000u;
        result |= 1;
    }
    return result;
}

uint32_t convertForKeySplitV30(MMS::IField* field, const Stored& stored, const char* root)
{
    if (!field || !stored || !root)
        return 0x80000000u;
    const std::string r = root;
    uint32_t n = 0;
    if (storedArraySize(&n, stored, (r + "/InputChannel").c_str()) != 0)
        return 0x80000000u;
    const uint32_t max = olderDataServices().inputChannelMax;
    n = n < max ? n : max;
    const struct {
        const char* source;
        const char* marker;
        uint32_t last;  // last channel index; 0 means the input count
        uint32_t lastInner;
        const char* target;
    } rows[] = {
        {"/InputChannel/EQ", "/InputChannel/DirectOutOn", 0, 0, "/InputChannel/EQTheatreSelect"},
        {"/InputChannel/Dynamics", "/InputChannel/DirectOutOn", 0, 1, "/InputChannel/DynamicsTheatreSelect"},
        {"/InputChannel/DirectOutPatch", "/InputChannel/DirectOutOn", 0, 0, "/InputChannel/DirectOutOn"},
        {"/Mix/EQ", "/Mix/EQTheatreSelect", 71, 0, "/Mix/EQTheatreSelect"},
        {"/Mix/Dynamics", "/Mix/DynamicsTheatreSelect", 71, 0, "/Mix/DynamicsTheatreSelect"},
        {"/Matrix/EQ", "/Matrix/EQTheatreSelect", 35, 0, "/Matrix/EQTheatreSelect"},
        {"/Matrix/Dynamics", "/Matrix/DynamicsTheatreSelect", 35, 0, "/Matrix/DynamicsTheatreSelect"},
        {"/Stereo/EQ", "/Stereo/EQTheatreSelect", 3, 0, "/Stereo/EQTheatreSelect"},
        {"/Stereo/Dynamics", "/Stereo/DynamicsTheatreSelect", 3, 0, "/Stereo/DynamicsTheatreSelect"},
    };
    uint32_t last = 0;
    for (const auto& row : rows) {
        const std::string source = r + row.source, marker = r + row.marker, target = r + row.target;
        if (presence(stored, source.c_str()) != 1 || presence(stored, marker.c_str()) != 0)
            continue;
        const uint32_t lastChannel = row.last ? row.last : n - 1;
        if (!row.last && n == 0)
            continue;
        // The console's trees keep one key per channel where older notes of
        // the layout keep two dynamics keys; the keys both sides hold are
        // carried over.
        uint32_t inner = row.lastInner;
        uint32_t storedKeys = 0, liveKeys = 0;
        if (storedArraySize(&storedKeys, stored, source.c_str()) == 0 && storedKeys != 0)
            inner = std::min(inner, storedKeys - 1);
        if (!MMS::isFailure(field->getArraySize(&liveKeys, nullptr, target.c_str(), uint32_t(target.size()))) &&
            liveKeys != 0)
            inner = std::min(inner, liveKeys - 1);
        const Range range({0, 0, 0}, {0, lastChannel, inner});
        OVariantArray values(kUInt, 1, range.count());
        uint32_t res = readStored(values, stored, source.c_str(), range);
        if (res == 0)
            res = writeLive(values, field, target.c_str(), range);
        if (res != 0)
            return res;
        last = res;
    }
    return last;
}

uint16_t remapControlChangeEvent(uint16_t v)
{
    if (v >= 121 && v <= 180)
        return uint16_t(v + 24);
    if (v >= 181 && v <= 204)
        return uint16_t(v + 36);
    if (v >= 205 && v <= 209)
        return uint16_t(v + 48);
    if (v >= 210)
        return 0;
    return v;
}

uint32_t convertForTLEV4ModeMIDIControlChangeEventParamV35(uint32_t flags, uint32_t index, MMS::IField* field,
                                                           IDataContainer* c)
{
    if (!(flags & kConvertSetup) || index != 149)
        return 0;
    dbgPrint("convertForTLEV4ModeMIDIControlChangeEventParamV35 start\n");
    const Stored console = storedOf(c, 149), setup = storedOf(c, 4);
    if (!field || !console || !setup)
        return 0x80000000u;
    if (presence(setup, "ImmersiveSound/Unit/ProductName") == 1) {
        dbgPrint("convertForTLEV4ModeMIDIControlChangeEventParamV35 ignore\n");
        return 0;
    }
    const Range range({0, 0, 0, 0}, {0, 0, 119, 0});
    OVariantArray values(kUInt, 2, 120);
    if (readStored(values, console, "MIDI/ControlChange/Event/Param", range) != 0)
        return 0x80000000u;
    for (uint32_t i = 0; i < 120; ++i)
        values.setAt(i, static_cast<unsigned short>(remapControlChangeEvent(uint16_t(values.getIntegerAt(i)))));
    return writeLive(values, field, "MIDI/ControlChange/Event/Param", range) == 0 ? 0 : 0x80000000u;
}

uint32_t resetRemoteIOUnit(void* data, uint32_t size)
{
    const uint32_t idx[1] = {0};
    auto put = [&](const char* path, const OVariant& v) {
        mms_setExportedPrm(v, data, size, nullptr, path, pathLength(path), idx, 1, 0);
    };
    put("DeviceMount", OVariant(0u));
    put("ProductName", OVariant("        ", 8));
    put("DeviceLabel", OVariant("", 32));
    put("InPortNum", OVariant(0u));
    put("OutPortNum", OVariant(0u));
    put("WithRecall", OVariant(1u));
    put("TargetSlot", OVariant(0u));
    put("RemoteOnlyOption", OVariant(0u));
    OVariantArray zeros(kUInt, 4, 256);
    const uint32_t from[3] = {0, 0, 0}, to[3] = {0, 255, 0};
    mms_setExportedArrayValues(zeros, data, size, nullptr, "OutputPort/Patch/Source", 23, from, to, 3, false, 0);
    return 0;
}

uint32_t convertForDanteRemoteControlTargetSlot(MMS::IField* field, const Stored& setup)
{
    if (!field || !setup)
        return 0x80000000u;
    if (presence(setup, "DanteRemoteControl/IOUnit/TargetSlot") != 1)
        return 0;
    // Only data of an older layout are repaired: a setup stored in the
    // current layout already holds what the console chose.
    if (field->isSameLayout(nullptr, setup.data, setup.size) == 1)
        return 0;
    OVariantArray zeros(kUInt, 4, 256);
    for (uint32_t k : {0u, 1u, 3u})
        writeLive(zeros, field, "DanteNetwork/InputPort/Patch/Source", Range({k, 0, 0, 0}, {k, 255, 0, 0}));
    OVariantArray slots(kUInt, 4, 48);
    if (readLive(slots, field, "DanteRemoteControl/IOUnit/TargetSlot", Range({0, 0, 0}, {0, 47, 0})) != 0)
        return 0x80000000u;
    std::vector<uint8_t> reset;
    for (uint32_t u = 0; u < 48; ++u) {
        if (((slots.getIntegerAt(u) >> 16) & 0xFF) == 3)
            continue;
        const uint32_t idx[2] = {0, u};
        if (reset.empty()) {
            uint32_t size = 0, written = 0;
            if (field->getExportDataSize(&size, nullptr, "DanteRemoteControl/IOUnit", 25, false) & 0x80000000u)
                return 0x80000000u;
            reset.resize(size);
            if (field->exportData(reset.data(), size, &written, nullptr, "DanteRemoteControl/IOUnit", 25, idx, 2, false,
                                  0, false, false, 0, nullptr, 0) &
                0x80000000u)
                return 0x80000000u;
            reset.resize(written);
            resetRemoteIOUnit(reset.data(), written);
        }
        field->importData(reset.data(), uint32_t(reset.size()), nullptr, 0, nullptr, "DanteRemoteControl/IOUnit", 25,
                          idx, 2, false, 0, 0, 0, nullptr);
    }
    return 0;
}

uint32_t runStepsV220(uint32_t flags, uint32_t index, MMS::IField* field, void*, uint32_t, IDataContainer* c)
{
    if ((flags & kConvertSetup) && index == 0)
        return convertForDanteRemoteOnlyOptionV22(field, storedOf(c, 0));
    return 0;
}

uint32_t runStepsV250(uint32_t flags, uint32_t index, MMS::IField* field, void*, uint32_t, IDataContainer* c)
{
    if ((flags & kConvertScene) && index == 0)
        return convertForFilterBankV25(field, storedOf(c, 0));
    return 0;
}

uint32_t runStepsV300(uint32_t flags, uint32_t index, MMS::IField* field, void* filter, uint32_t filterSize,
                      IDataContainer* c)
{
    if ((flags & kConvertSetup) && index == 4) {
        convertSetupToCurrentFormatV30(field, storedOf(c, 4));
        const Stored backup = storedOf(c, 16);
        const struct {
            const char* name;
            const char* marker;
            const char* collection;
            bool filtered;
            const char* ignore;
        } steps[] = {
            {"convertToNetworkConfigFormatV30", "NetworkConfig/WX/IPv4Address", "NetworkConfig", true,
             "convertToNetworkConfigFormatV30 ignore\n"},
            {"convertToWordClockParamFormatV30", "WordClock/Source", "WordClock", true,
             "convertToWordClockParamFormatV30 ignore \n"},
            {"convertToDanteNetworkFormatV30", "DanteNetwork/Config/DeviceID", "DanteNetwork", true,
             "convertToDanteNetworkFormatV30 ignore\n"},
            {"convertToTollandAutoMixerFormatV30", "TollandAutomixer/MeterType", "TollandAutomixer", false,
             "convertToTollandAutoMixerFormatV30 ignore\n"},
            {"convertToEventListFormatV30", "EventList/Enable", "EventList", false,
             "convertToEventListFormatV30 ignore\n"},
        };
        for (const auto& step : steps) {
            dbgPrint("%s start\n", step.name);
            if (!backup)
                return 0x80000000u;
            const uint32_t present = presence(backup, step.marker);
            uint32_t r = present & 0x80000000u;
            if (present == 1)
                r = convertForCollection(field, step.filtered ? filter : nullptr, step.filtered ? filterSize : 0,
                                         backup, step.collection, 0);
            else if (present == 0)
                dbgPrint("%s", step.ignore);
            if (r & 0x80000000u)
                return r;
        }
        return 0;
    }
    if ((flags & kConvertSetup) && (index == 141 || index == 142))
        return convertForCsioSetupV30(field, filter, filterSize, storedOf(c, index + 2));
    if ((flags & kConvertSetupSecondPass) && index == 4)
        return convertForKeySplitV30(field, storedOf(c, 4), "RecallSafe");
    if ((flags & kConvertSceneInfo) && index == 11)
        return convertForKeySplitV30(field, storedOf(c, 11), "Focus");
    if ((flags & kConvertSetup) && index == 149)
        return convertForKeySplitV30(field, storedOf(c, 149), "GlobalPaste");
    return 0;
}

} // namespace MMSFUNC
