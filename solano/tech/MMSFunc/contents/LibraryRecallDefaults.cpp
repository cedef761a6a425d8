// The settings a recall resets or carries over besides the item's own
// parameters: rack and plug-in names, GEQ notches, send defaults and the
// filter elements of a channel.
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

constexpr uint32_t kLibraryNameLength = 16;

// The rack, slot and side an effect entry is recalled onto.
bool rackSlotOf(const PlaceholderMap& map, uint32_t* rack, uint32_t* slot, uint32_t* side)
{
    return getPlaceholderNumber(map, "#RackNo", rack) == kResultOk &&
           getPlaceholderNumber(map, "#SlotNo", slot) == kResultOk &&
           getPlaceholderNumber(map, "#LR", side) == kResultOk;
}

// Writes the default of every element the address reaches when the given
// level runs over its whole array, the other indices as they are set.
uint32_t writeDefaults(LibraryContentsImplForNimbus& contents, uint32_t fieldIndex, MMSAddress at, uint32_t level,
                       uint32_t count)
{
    uint32_t result = kResultOk;
    for (uint32_t i = 0; i < count; ++i) {
        OVariant value;
        if (isFailed(at.setIndex(level, int32_t(i))) || isFailed(at.getDefault(&value))) {
            result |= kResultFailed;
            continue;
        }
        result |= contents.setValue(fieldIndex, at, value);
    }
    return result;
}

} // namespace

uint32_t setRackLibraryName(LibraryContentsImplForNimbus& contents, const PlaceholderMap& map)
{
    FieldCollection* collection = contents.fieldCollection();
    uint32_t rack = 0, slot = 0, side = 0;
    if (!collection || !rackSlotOf(map, &rack, &slot, &side))
        return kResultFailed;
    MMSAddress at(collection, 2, nullptr, "CoralRack2/PlugIn/LR/LibraryName");
    if (!at.isBound() || isFailed(at.setIndices(rack, slot, side, 0, 0)))
        return kResultFailed;
    const std::optional<std::string>& title = contents.sourceTitle();
    if (!title)
        return contents.filterSet().keepOut(2, toFilterAddress(at));
    const std::string name = title->substr(0, kLibraryNameLength);
    OVariant value;
    value.setString(name.c_str(), uint32_t(name.size()));
    return contents.setValue(2, at, value);
}

uint32_t markPluginName(LibraryContentsImplForNimbus& contents, const PlaceholderMap& map)
{
    FieldCollection* collection = contents.fieldCollection();
    uint32_t rack = 0, slot = 0, side = 0;
    if (!collection || !rackSlotOf(map, &rack, &slot, &side))
        return kResultFailed;
    MMSAddress at(collection, 2, nullptr, "CoralRack2/PlugIn/PluginName");
    if (!at.isBound() || isFailed(at.setIndices(rack, slot, 0, 0, 0)))
        return kResultFailed;
    return contents.filterSet().keepOut(2, toFilterAddress(at));
}

uint32_t resetGEQNotches(LibraryContentsImplForNimbus& contents, uint32_t kind, const char* firstPattern,
                         const PlaceholderMap& map)
{
    if ((kind != 1 && kind != 88) || firstPattern == nullptr || std::strcmp(firstPattern, "PEQ on GEQ") != 0)
        return kResultOk;
    FieldCollection* collection = contents.fieldCollection();
    uint32_t rack = 0, side = 0, notches = 0;
    if (!collection || getPlaceholderNumber(map, "#RackNo", &rack) != kResultOk ||
        getPlaceholderNumber(map, "#ABNo", &side) != kResultOk ||
        getPlaceholderNumber(map, "#AllNotch", &notches) != kResultOk)
        return kResultFailed;
    uint32_t result = kResultOk;
    for (const char* path :
         {"GEQRack2/AB/NotchFilter/On", "GEQRack2/AB/NotchFilter/Frequency", "GEQRack2/AB/NotchFilter/Q"}) {
        MMSAddress at(collection, 0, nullptr, path);
        if (!at.isBound() || isFailed(at.setIndices(rack, side, 0, 0, 0))) {
            result |= kResultFailed;
            continue;
        }
        result |= writeDefaults(contents, 0, at, 2, std::min(notches, at.getArraySize(2)));
    }
    return result;
}

uint32_t resetSendDefaults(LibraryContentsImplForNimbus& contents, uint32_t kind, const std::string& channelKind,
                           uint32_t channel)
{
    if (kind != 7)
        return kResultOk;
    FieldCollection* collection = contents.fieldCollection();
    if (!collection)
        return kResultFailed;
    static const char* const kSends[] = {
        "/ToMatrix/Pre",           "/ToMatrix/PrePoint",        "/ToMatrix/PostPoint",     "/ToMatrix/Level",
        "/ToMatrix/Pan",           "/ToMatrix/PanType",         "/ToMatrix/On",            "/ToMatrix/FollowOn",
        "/ToMatrix/FollowFader",   "/ToMatrix/FollowDCA",       "/ToMatrix/FollowPan",     "/ToMatrix/FollowPanMode",
        "/ToMatrix/FollowBalance", "/ToMatrix/FollowBalanceMode", "/ToStereo/PanMode",     "/ToStereo/CSR",
        "/ToStereo/PanType",       "/ToStereo/Pan",             "/ToStereo/ToStereoA",     "/ToStereo/ToStereoB",
        "/ToStereo/ToLCR",         "/ToStereo/Point",           "/ToStereo/FollowOn",      "/ToStereo/FollowFader",
        "/ToStereo/FollowDCA"};
    uint32_t result = kResultOk;
    for (const char* send : kSends) {
        // A channel kind without the send has nothing to reset there.
        MMSAddress at(collection, 0, nullptr, (channelKind + send).c_str());
        if (!at.isBound())
            continue;
        if (isFailed(at.setIndices(channel, 0, 0, 0, 0))) {
            result |= kResultFailed;
            continue;
        }
        result |= writeDefaults(contents, 0, at, 1, at.getArraySize(1));
    }
    return result;
}

uint32_t copyFilterElements(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel)
{
    FieldCollection* collection = contents.fieldCollection();
    if (!collection)
        return kResultFailed;
    uint32_t result = kResultOk;
    // Copies element 0 of the last level to element 1 at the given outer
    // indices; a kind without the parameter has nothing to copy.
    auto copyElement = [&](const std::string& path, uint32_t outer, bool dynamics) {
        MMSAddress at(collection, 0, nullptr, path.c_str());
        if (!at.isBound())
            return;
        uint32_t read = kResultFailed;
        at.setIndices(channel, dynamics ? outer : 0, 0, 0, 0);
        const OVariant value = contents.getValue(0, at, &read);
        if (isFailed(read)) {
            result |= kResultFailed;
            return;
        }
        at.setIndices(channel, dynamics ? outer : 1, dynamics ? 1 : 0, 0, 0);
        result |= contents.setValue(0, at, value);
    };
    for (const char* filter : {"/HPF", "/LPF"})
        for (const char* member : {"/On", "/Frequency", "/Slope"})
            copyElement(kind + filter + member, 0, false);
    MMSAddress dynamics(collection, 0, nullptr, (kind + "/Dynamics").c_str());
    const uint32_t count = dynamics.isBound() ? dynamics.getArraySize(1) : 0;
    for (uint32_t i = 0; i < count; ++i)
        for (const char* member : {"/FilterType", "/FilterQ", "/FilterFrequency"})
            copyElement(kind + "/Dynamics/KeyIn" + member, i, true);
    return result;
}

} // namespace MMSFUNC
