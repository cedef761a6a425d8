// The pair settings of a recalled channel in the contents' field data: pan
// type, mono, pair and gangs, and each pair head's settings carried to its
// partner.
#include "contents/LibraryContents.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "Field.h"
#include "FieldCollection.h"
#include "FieldTables.h"
#include "LibraryKind.h"
#include "contents/ChannelPairs.h"
#include "contents/InputPatch.h"
#include "contents/LibraryScope.h"
#include "contents/RackRules.h"
#include "contents/Results.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "filters/SceneFilter.h"

namespace MMSFUNC {

namespace {

constexpr int32_t kPairHead = 128;

struct PairRow {
    const char* channelKind;
    bool evenOdd;  // every even channel heads a pair; else the relation value decides
};

// Writes value at the channel into the contents' field data: into every
// element of level 1 when each is asked for. A kind without the parameter
// fails where it must have it and is left alone where it need not.
uint32_t setCachedAt(LibraryContentsImplForNimbus& contents, const std::string& path, uint32_t channel,
                     const OVariant& value, bool everyElement, bool required)
{
    FieldCollection* collection = contents.fieldCollection();
    if (!collection)
        return kResultFailed;
    MMSAddress at(collection, 0, nullptr, path.c_str());
    if (!at.isBound())
        return required ? kResultFailed : kResultOk;
    if (isFailed(at.setIndices(channel, 0, 0, 0, 0)))
        return kResultFailed;
    const uint32_t count = everyElement && at.levelCount() > 1 ? at.getArraySize(1) : 1;
    uint32_t result = kResultOk;
    for (uint32_t i = 0; i < count; ++i) {
        if (everyElement && at.levelCount() > 1 && isFailed(at.setIndex(1, int32_t(i)))) {
            result |= kResultFailed;
            continue;
        }
        result |= contents.setValue(0, at, value);
    }
    return result;
}

} // namespace

uint32_t setCachedPanType(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel,
                          const char* name)
{
    if (name == nullptr)
        return kResultFailed;
    return setCachedAt(contents, kind + "/ToStereo/PanType", channel,
                       OVariant(name, uint32_t(std::strlen(name) + 1)), true, true) |
           setCachedAt(contents, kind + "/Out/Balance", channel, OVariant(int32_t(0)), true, true);
}

uint32_t setCachedMono(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel)
{
    return setCachedAt(contents, kind + "/Signal/Relation", channel, OVariant(uint32_t(0)), false, false);
}

uint32_t setCachedPair(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel,
                       uint32_t partner)
{
    const uint32_t low = std::min(channel, partner), high = std::max(channel, partner);
    return setCachedAt(contents, kind + "/Signal/Relation", low, OVariant(uint32_t(kPairHead)), false, false) |
           setCachedAt(contents, kind + "/Signal/Relation", high, OVariant(uint32_t(1)), false, false);
}

uint32_t clearCachedGangs(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel)
{
    return setCachedAt(contents, kind + "/GainGang", channel, OVariant(uint32_t(0)), false, false) |
           setCachedAt(contents, kind + "/DelayGang", channel, OVariant(uint32_t(0)), false, false);
}

uint32_t propagatePairSettings(LibraryContentsImplForNimbus& contents, uint32_t kind, bool useGroupNumber,
                               uint32_t groupNumber)
{
    static const PairRow kAllKinds[] = {
        {"InputChannel", false}, {"Mix", false}, {"Matrix", false}, {"Stereo", true}};
    static const PairRow kInputs[] = {{"InputChannel", false}};
    static const PairRow kMixStereo[] = {{"Mix", false}, {"Stereo", true}};
    static const PairRow kMatrices[] = {{"Matrix", false}};
    static const char* const kDca[] = {"/DCA/Assign"};
    static const char* const kMute[] = {"/MuteGroup/Assign"};
    static const char* const kLabels[] = {"/Label/Name", "/Label/Color", "/Label/Icon"};
    const PairRow* rows = nullptr;
    size_t rowCount = 0;
    const char* const* parameters = nullptr;
    size_t parameterCount = 0;
    switch (kind) {
    case 8:
    case 9:
        rows = kAllKinds;
        rowCount = 4;
        parameters = kind == 8 ? kDca : kMute;
        parameterCount = 1;
        break;
    case 10:
        rows = kInputs;
        rowCount = 1;
        break;
    case 11:
        rows = kMixStereo;
        rowCount = 2;
        break;
    case 12:
        rows = kMatrices;
        rowCount = 1;
        break;
    default:
        return kResultFailed;
    }
    if (kind >= 10) {
        parameters = kLabels;
        parameterCount = 3;
    }
    FieldCollection* collection = contents.fieldCollection();
    if (!collection)
        return kResultFailed;
    // The group level of the assignments (Kind/DCA/Assign: level 2).
    constexpr uint32_t kGroupLevel = 2;
    uint32_t result = kResultOk;
    for (size_t k = 0; k < rowCount; ++k) {
        const std::string channelKind = rows[k].channelKind;
        MMSAddress relation(collection, 0, nullptr, (channelKind + "/Signal/Relation").c_str());
        MMSAddress channel(collection, 0, nullptr, channelKind.c_str());
        if (!channel.isBound())
            continue;
        const uint32_t channels = channel.getArraySize(0);
        for (uint32_t n = 0; n < channels; ++n) {
            bool head = false;
            if (rows[k].evenOdd) {
                head = n % 2 == 0;
            } else {
                if (!relation.isBound())
                    continue;
                relation.setIndex(0, int32_t(n));
                uint32_t read = kResultOk;
                const OVariant value = contents.getValue(0, relation, &read);
                if (isFailed(read)) {
                    result |= read;
                    continue;
                }
                head = int32_t(value.getInteger()) == kPairHead;
            }
            if (!head)
                continue;
            for (size_t p = 0; p < parameterCount; ++p) {
                MMSAddress parameter(collection, 0, nullptr, (channelKind + parameters[p]).c_str());
                if (!parameter.isBound()) {
                    result |= kResultFailed;
                    continue;
                }
                if (useGroupNumber && parameter.levelCount() > kGroupLevel)
                    parameter.setIndex(kGroupLevel, int32_t(groupNumber));
                uint32_t r = parameter.setIndex(0, int32_t(n));
                uint32_t read = kResultFailed;
                OVariant value;
                if (r == kResultOk)
                    value = contents.getValue(0, parameter, &read);
                r |= read;
                if (r == kResultOk)
                    r = parameter.setIndex(0, int32_t(n + 1));
                if (r == kResultOk)
                    r = contents.setValue(0, parameter, value);
                result |= r;
            }
        }
    }
    return result;
}

} // namespace MMSFUNC
