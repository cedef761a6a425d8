#include "config/DataConverterImplForNimbus.h"

#include <cstring>

#include "FieldCollection.h"
#include "config/OlderDataSteps.h"
#include "olib_makeVersion.h"

namespace MMSFUNC {

const VersionStepRow kVersionStepTable[kVersionStepRowCount] = {
    {1, 1, 5, runStepsV115, {4}, 1},
    {1, 2, 0, nullptr, {}, 0},
    {1, 5, 0, runStepsV150, {0, 2, 11, 4}, 4},
    {2, 0, 0, runStepsV200, {11}, 1},
    {2, 2, 0, runStepsV220, {4}, 1},
    {2, 5, 0, runStepsV250, {0}, 1},
    {3, 0, 0, runStepsV300, {16, 11}, 2},
    {3, 5, 0, nullptr, {}, 0},
};

const ProductStepRow kProductStepTable[kProductStepRowCount] = {
    {"TL-V40-K", 0},
    {"Editor", 1},
    {nullptr, 2},
};

OlderDataServices& olderDataServices()
{
    static OlderDataServices services;
    return services;
}

uint32_t DataConverterImplForNimbus::convertField(uint32_t flags, uint32_t fieldIndex, MMS::IField* field,
                                                  void* filterData, uint32_t filterSize, uint32_t versionLimit,
                                                  const char* productName, const char*, uint32_t, uint32_t,
                                                  const char* modeName, IDataContainer* container)
{
    failed_ = 0;
    bool changed = false;
    auto account = [&](uint32_t r) {
        if (r & 0x80000000u)
            ++failed_;
        else if (r > 0)
            changed = true;
    };
    const bool tleV4 = modeName && std::strcmp(modeName, "TLE-V4") == 0;
    for (const VersionStepRow& row : kVersionStepTable) {
        uint32_t version = 0;
        if (versionLimit != 0 && olib_makeVersion(&version, 1, row.major, row.digit1, row.digit2, 'a') == 0 &&
            versionLimit < version)
            continue;
        if (!row.step && tleV4)
            account(convertForTLEV4ModeMIDIControlChangeEventParamV35(flags, fieldIndex, field, container));
        if (row.step)
            account(row.step(flags, fieldIndex, field, filterData, filterSize, container));
    }
    if (fieldIndex == 4 && field)
        convertForDanteRemoteControlTargetSlot(field, storedOf(container, 4));
    for (const ProductStepRow& row : kProductStepTable) {
        if (row.productName && (!productName || std::strcmp(row.productName, productName) != 0))
            continue;
        if (fieldIndex != 149)
            continue;
        const ProductStep step = olderDataServices().consoleSetup[row.slot];
        account(step ? step(field, "ConsoleSetup") : kErrNoService);
    }
    return changed ? 1 : 0;
}

uint32_t DataConverterImplForNimbus::convertFields(uint32_t flags, FieldCollection* fields, const uint32_t* indices,
                                                   uint32_t count, uint32_t versionLimit, const char* productName,
                                                   const char* productSubName, uint32_t unused1, uint32_t unused2,
                                                   const char* modeName, IDataContainer* container)
{
    if (!fields || (!indices && count))
        return 0;
    uint32_t changed = 0;
    uint32_t failed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        changed |= convertField(flags, indices[i], fields->getField(indices[i]), nullptr, 0, versionLimit,
                                productName, productSubName, unused1, unused2, modeName, container);
        failed += failed_;
    }
    failed_ = failed;
    return changed;
}

} // namespace MMSFUNC
