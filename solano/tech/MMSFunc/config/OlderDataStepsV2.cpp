// Steps of the version row 2.00 and the collection import they share.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "MmsStruct.h"
#include "config/DataConverterImplForNimbus.h"
#include "config/OlderDataSteps.h"
#include "krnl_services.h"

namespace MMSFUNC {

namespace {

std::string firstComponents(const char* path, uint32_t count)
{
    const char* end = path;
    for (uint32_t n = 0; n < count && end != nullptr; ++n) {
        end = std::strchr(end, '/');
        if (end != nullptr && n + 1 < count)
            ++end;
    }
    return end != nullptr ? std::string(path, size_t(end - path)) : std::string(path);
}

// Which of the first two levels of path holds at least count elements: 0,
// 1, or -1 when neither does.
int channelLevelStored(const Stored& stored, const char* path, uint32_t count)
{
    for (uint32_t level = 0; level < 2; ++level) {
        uint32_t n = 0;
        if (storedArraySize(&n, stored, firstComponents(path, level + 1).c_str()) == 0 && n >= count)
            return int(level);
    }
    return -1;
}

int channelLevelLive(MMS::IField* field, const char* path, uint32_t count)
{
    for (uint32_t level = 0; level < 2; ++level) {
        const std::string owner = firstComponents(path, level + 1);
        uint32_t n = 0;
        if (!MMS::isFailure(field->getArraySize(&n, nullptr, owner.c_str(), uint32_t(owner.size()))) && n >= count)
            return int(level);
    }
    return -1;
}
constexpr int kUInt = OVariant::TYPE_UINT;
}

uint32_t convertForGpiOutPortV20(MMS::IField* field, const Stored& sceneInfo)
{
    if (!field || !sceneInfo)
        return 0x80000000u;
    const uint32_t present = presence(sceneInfo, "GPI/OutPort/ToConsole/On");
    if (present != 0)
        return present & 0x80000000u;
    OVariant value;
    const uint32_t idx[2] = {};
    if (mms_getExportedPrm(&value, sceneInfo.data, sceneInfo.size, nullptr, "GPI/On", 6, idx, 2) & 0x80000000u)
        return 0x80000000u;
    writeLiveValue(value, field, "GPI/OutPort/ToConsole/On", {0, 0, 0, 0});
    writeLiveValue(value, field, "GPI/OutPort/ToConsole/On", {0, 0, 1, 0});
    writeLiveValue(value, field, "GPI/OutPort/ToEngine/On", {0, 0, 0, 0});
    return 0;
}

uint32_t convertForMixBusTypeKeyV20(MMS::IField* field, const Stored& stored, const char* newPath,
                                    const char* oldSwitchPath, const char* keyCollection)
{
    if (!field || !stored)
        return 0x80000000u;
    const uint32_t present = presence(stored, newPath);
    if (present != 0)
        return present & 0x80000000u;
    // The console's trees keep one element per channel at the first level
    // ("Mix" 72 / "Focus" / "On"); older notes of the layout keep it at the
    // second ("Mix" / "Focus" 72 / "On"). Each path is read where its own
    // tree keeps the channels.
    const int oldLevel = channelLevelStored(stored, oldSwitchPath, 72);
    const int newLevel = channelLevelLive(field, newPath, 36);
    // Switches of another count would be taken for the wrong mixes.
    if (oldLevel < 0 || newLevel < 0)
        return 0x80000000u;
    const bool oldFirst = oldLevel == 0, newFirst = newLevel == 0;
    OVariantArray switches(kUInt, 1, 72);
    if (readStored(switches, stored, oldSwitchPath,
                   oldFirst ? Range({0, 0, 0}, {71, 0, 0}) : Range({0, 0, 0}, {0, 71, 0})) != 0)
        return 0x80000000u;
    OVariantArray busTypes(kUInt, 1, 36);
    for (uint32_t i = 0; i < 72; ++i) {
        if (switches.getIntegerAt(i) == 0)
            continue;
        const uint32_t idx[2] = {0, i};
        uint32_t size = 0;
        if (mms_getSubExportSize(&size, stored.data, stored.size, nullptr, keyCollection, pathLength(keyCollection),
                                 idx, 2, false, false) & 0x80000000u)
            return 0x80000000u;
        std::vector<uint8_t> cut(size);
        uint32_t written = 0;
        if (mms_extractSubExport(cut.data(), &written, size, stored.data, stored.size, nullptr, keyCollection,
                                 pathLength(keyCollection), idx, 2, false, false) & 0x80000000u)
            return 0x80000000u;
        uint8_t* leaf = nullptr;
        uint32_t count = 0, elementSize = 0;
        if (mms_getFirstLeafData(&leaf, nullptr, &count, &elementSize, nullptr, cut.data(), written, nullptr) != 0 ||
            !leaf)
            continue;
        const uint64_t bytes = uint64_t(count) * (elementSize ? elementSize : 1);
        for (uint64_t b = 0; b < bytes && leaf + b < cut.data() + written; ++b) {
            if (leaf[b] != 0) {
                busTypes.setAt(i / 2, static_cast<unsigned char>(1));
                break;
            }
        }
    }
    return writeLive(busTypes, field, newPath, newFirst ? Range({0, 0, 0}, {35, 0, 0}) : Range({0, 0, 0}, {0, 35, 0}));
}

uint32_t convertForMidiParamV20(MMS::IField* field, const Stored& setup)
{
    if (!field || !setup)
        return 0x80000000u;
    const uint32_t present = presence(setup, "MIDI/V2Convert");
    if (present != 0)
        return present & 0x80000000u;
    struct Copy {
        const char* path;
        Range range;
        uint32_t size;
    };
    const Copy copies[] = {
        {"MIDI/Channel/Tx", Range({0, 0, 0}, {0, 0, 0}), 4},
        {"MIDI/Channel/Rx", Range({0, 0, 0}, {0, 0, 0}), 4},
        {"MIDI/ProgramChange/Tx", Range({0, 0, 0}, {0, 0, 0}), 4},
        {"MIDI/ProgramChange/Rx", Range({0, 0, 0}, {0, 0, 0}), 4},
        {"MIDI/ProgramChange/Echo", Range({0, 0, 0}, {0, 0, 0}), 4},
        {"MIDI/ProgramChange/Mode/Type", Range({0, 0, 0, 0}, {0, 0, 0, 0}), 4},
        {"MIDI/ProgramChange/Mode/Omni", Range({0, 0, 0, 0}, {0, 0, 0, 0}), 4},
        {"MIDI/ProgramChange/Mode/Bank", Range({0, 0, 0, 0}, {0, 0, 0, 0}), 4},
        {"MIDI/ProgramChange/Bank/ProgramNumber/AssignedType", Range({0, 0, 0, 0, 0}, {0, 0, 15, 127, 0}), 1},
        {"MIDI/ProgramChange/Bank/ProgramNumber/AssignedNumber", Range({0, 0, 0, 0, 0}, {0, 0, 15, 127, 0}), 4},
        {"MIDI/ControlChange/Tx", Range({0, 0, 0}, {0, 0, 0}), 4},
        {"MIDI/ControlChange/Rx", Range({0, 0, 0}, {0, 0, 0}), 4},
        {"MIDI/ControlChange/Echo", Range({0, 0, 0}, {0, 0, 0}), 4},
        {"MIDI/ControlChange/Event/Param", Range({0, 0, 0, 0}, {0, 0, 119, 3}), 2},
        {"MIDI/OtherCommand/Echo", Range({0, 0, 0}, {0, 0, 0}), 4},
    };
    for (const Copy& c : copies)
        if (copyRange(field, setup, c.path, c.range, kUInt, c.size) != 0)
            return 0x80000000u;
    return 0;
}

uint32_t convertForCueButtonV20(MMS::IField* field, const Stored& setup)
{
    if (!field || !setup)
        return 0x80000000u;
    const uint32_t present = presence(setup, "Cue/CueButton/Course/Assign");
    if (present != 1)
        return present & 0x80000000u;
    uint32_t inputs = 0;
    storedArraySize(&inputs, setup, "Cue/CueButton/InputChannel");
    const uint32_t max = olderDataServices().inputChannelMax;
    inputs = inputs < max ? inputs : max;
    const struct {
        const char* source;
        const char* target;
        uint32_t n;
    } rows[] = {
        {"Cue/CueButton/Course/Assign", "Cue/CueButton/Console/Course/Assign", 3},
        {"Cue/CueButton/InputChannel/Assign", "Cue/CueButton/Console/InputChannel/Assign", inputs},
        {"Cue/CueButton/Mix/Assign", "Cue/CueButton/Console/Mix/Assign", 72},
        {"Cue/CueButton/Matrix/Assign", "Cue/CueButton/Console/Matrix/Assign", 36},
        {"Cue/CueButton/Stereo/Assign", "Cue/CueButton/Console/Stereo/Assign", 4},
        {"Cue/CueButton/DCA/Assign", "Cue/CueButton/Console/DCA/Assign", 24},
    };
    uint32_t result = 0;
    for (const auto& row : rows) {
        if (row.n == 0)
            continue;
        OVariantArray values(kUInt, 4, row.n);
        if (readStored(values, setup, row.source, Range({0, 0, 0, 0}, {0, 0, row.n - 1, 0})) != 0)
            continue;
        if (writeLive(values, field, row.target, Range({0, 0, 0, 0, 0}, {0, 0, 0, row.n - 1, 0})) == 0)
            result = 1;
    }
    return result;
}

namespace {

// Cuts the collection path at [index] out of the stored data and imports it
// into the live field; trace tells each step's result (0 size, 1 cut, 2
// import). A failing size query answers 0x80000000, anything later 0.
uint32_t importCollection(MMS::IField* field, void* filter, uint32_t filterSize, const Stored& stored,
                          const char* path, uint32_t index, const std::function<void(int, uint32_t)>& trace)
{
    const uint32_t idx[1] = {index};
    uint32_t size = 0;
    uint32_t r = mms_getSubExportSize(&size, stored.data, stored.size, nullptr, path, pathLength(path), idx, 1, false,
                                      false);
    trace(0, r);
    if (r & 0x80000000u)
        return 0x80000000u;
    std::vector<uint8_t> cut(size);
    uint32_t written = 0;
    r = mms_extractSubExport(cut.data(), &written, size, stored.data, stored.size, nullptr, path, pathLength(path),
                             idx, 1, false, false);
    trace(1, r);
    if (r & 0x80000000u)
        return 0;
    r = field->importData(cut.data(), written, filter, filterSize, nullptr, path, pathLength(path), idx, 1, false, 0,
                          0, 0, nullptr);
    trace(2, r);
    return 0;
}

} // namespace

uint32_t convertForCollection(MMS::IField* field, void* filter, uint32_t filterSize, const Stored& stored,
                              const char* path, uint32_t index)
{
    if (!field || !stored)
        return 0x80000000u;
    static const char* const kTexts[] = {"convertFor \"%s\" getExportSize err[0x%x]\n",
                                         "convertFor \"%s\" export err[0x%x]\n",
                                         "convertFor \"%s\" import err[0x%x]\n"};
    return importCollection(field, filter, filterSize, stored, path, index, [path](int step, uint32_t r) {
        if (r & 0x80000000u)
            dbgPrint(kTexts[step], path, r);
    });
}

uint32_t convertForToPhonesParamV20(MMS::IField* field, const Stored& backup)
{
    dbgPrint("convertForToPhonesParamV20 start\n");
    if (!field || !backup)
        return 0x80000000u;
    const uint32_t present = presence(backup, "ToPhones/Cue/Point");
    if (present & 0x80000000u)
        return present;
    if (!present) {
        dbgPrint("convertForToPhonesParamV20 ignore\n");
        return 0;
    }
    static const char* const kTexts[] = {"convertForToPhonesParamV20 getExportSize err[0x%x]\n",
                                         "convertForToPhonesParamV20 export err[0x%x]\n",
                                         "convertForToPhonesParamV20 import err[0x%x]\n"};
    return importCollection(field, nullptr, 0, backup, "ToPhones", 0,
                            [](int step, uint32_t r) { dbgPrint(kTexts[step], r); });
}

uint32_t convertForSceneParamV20(MMS::IField* field, void* filter, uint32_t filterSize, const Stored& backup)
{
    dbgPrint("convertForSceneParamV20 start\n");
    if (!field || !backup)
        return 0x80000000u;
    const uint32_t present = presence(backup, "Scene/Current/EditFlag");
    if (present == 1)
        return convertForCollection(field, filter, filterSize, backup, "Scene", 0);
    if (present == 0)
        dbgPrint("convertForSceneParamV20 ignore\n");
    return present & 0x80000000u;
}

uint32_t convertForInsertPatchV20(MMS::IField* field, const Stored& setup)
{
    if (!field || !setup)
        return 0x80000000u;
    const uint32_t present = presence(setup, "Cue/Insert/Line/Patch/Source");
    if (present != 1)
        return present & 0x80000000u;
    copyRange(field, setup, "Cue/Insert/Line/Patch/Source", Range({0, 0, 0, 0, 0}, {1, 0, 1, 0, 0}), kUInt, 4);
    copyRange(field, setup, "Monitor/Insert/Line/Patch/Source", Range({0, 0, 0, 0, 0}, {1, 0, 2, 0, 0}), kUInt, 4);
    return 1;
}

uint32_t convertForToPhonesInsertPatchV20(MMS::IField* field, const Stored& backup)
{
    if (!field || !backup)
        return 0x80000000u;
    const uint32_t present = presence(backup, "ToPhones/Insert/Line/Patch/Source");
    if (present != 1)
        return present & 0x80000000u;
    copyRange(field, backup, "ToPhones/Insert/Line/Patch/Source", Range({0, 0, 0, 0, 0}, {1, 0, 1, 0, 0}), kUInt, 4);
    return 1;
}

uint32_t convertForSurroundDefaultsV20(MMS::IField* field, const Stored& mixing)
{
    if (!field || !mixing)
        return 0x80000000u;
    OlderDataServices& s = olderDataServices();
    if (!s.defaultValue)
        return kErrNoService;
    const struct {
        const char* path;
        Range range;
    } rows[] = {
        {"Surround/BusAssign/Assign", Range({0, 0, 0}, {1, 5, 0})},
        {"Surround/BusName/SurroundBus/Name", Range({0, 0, 0, 0}, {1, 0, 5, 0})},
        {"Surround/BusName/DownMix/Name", Range({0, 0, 0, 0}, {1, 0, 1, 0})},
        {"Surround/DownMix/SurroundBus/ToL", Range({0, 0, 0, 0}, {1, 0, 5, 0})},
        {"Surround/DownMix/SurroundBus/ToR", Range({0, 0, 0, 0}, {1, 0, 5, 0})},
        {"Surround/DownMix/SurroundBus/Level", Range({0, 0, 0, 0}, {1, 0, 5, 0})},
        {"CoralRackDisplay/StartDspNo", Range({0, 0}, {1, 0})},
    };
    for (const auto& row : rows) {
        if (presence(mixing, row.path) != 0)
            continue;
        uint32_t ids[5] = {}, levels = 0;
        if (field->getNodeIds(ids, &levels, 5, nullptr, row.path, pathLength(row.path)) & 0x80000000u ||
            levels != row.range.levels)
            continue;
        uint32_t idx[5] = {};
        for (uint32_t k = 0; k < levels; ++k)
            idx[k] = row.range.from[k];
        do {
            OVariant value;
            if (s.defaultValue(&value, row.path, idx, levels) == 0)
                field->setPrmById(value, nullptr, ids, idx, levels, false, 0, 0, 0, nullptr);
        } while (mms_nextIndex(idx, row.range.from, row.range.to, levels) == 0);
    }
    return 0;
}

uint32_t runStepsV200(uint32_t flags, uint32_t index, MMS::IField* field, void* filter, uint32_t filterSize,
                      IDataContainer* c)
{
    uint32_t result = 0;
    auto take = [&result](uint32_t r) {
        if (r & 0x80000000u)
            result |= r;
        else if (r > 0 && !(result & 0x80000000u))
            result = r;
    };
    if (index == 11)
        take(convertForGpiOutPortV20(field, storedOf(c, 11)));
    if ((flags & kConvertSceneInfo) && index == 11)
        take(convertForMixBusTypeKeyV20(field, storedOf(c, 11), "MixBusType/Focus/On", "Mix/Focus/On", "Focus/Mix"));
    if ((flags & kConvertSetupSecondPass) && index == 4)
        take(convertForMixBusTypeKeyV20(field, storedOf(c, 4), "MixBusType/RecallSafe/On", "Mix/RecallSafe/On",
                                        "RecallSafe/Mix"));
    if (index == 149) {
        take(convertForMidiParamV20(field, storedOf(c, 4)));
        take(convertForCueButtonV20(field, storedOf(c, 4)));
        take(convertForMixBusTypeKeyV20(field, storedOf(c, 149), "MixBusType/GlobalPaste/On", "Mix/GlobalPaste/On",
                                        "GlobalPaste/Mix"));
    }
    if ((flags & kConvertSetup) && index == 4) {
        take(convertForToPhonesParamV20(field, storedOf(c, 16)));
        take(convertForSceneParamV20(field, filter, filterSize, storedOf(c, 16)));
    }
    if ((flags & kConvertScene) && index == 0) {
        take(convertForInsertPatchV20(field, storedOf(c, 4)));
        take(convertForToPhonesInsertPatchV20(field, storedOf(c, 16)));
        take(convertForSurroundDefaultsV20(field, storedOf(c, 0)));
    }
    return result;
}

} // namespace MMSFUNC
