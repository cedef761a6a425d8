#include "UnitLinkPlugins.h"

#include <cstring>
#include <new>

#include "GEQRackLink.h"
#include "LinkConstants.h"
#include "LinkLog.h"
#include "LinkResult.h"
#include "LinkTables.h"
#include "olib_OVariant.h"

namespace ParameterProc {

uint32_t ILinkPluginFactory::destroy(MMS::ILinkPlugin*& plugin)
{
    delete plugin;
    plugin = nullptr;
    return 0;
}

} // namespace ParameterProc

namespace ParameterLink {

int32_t storedWriteAnswer(uint32_t result, const char* plugin)
{
    if (!isLinkFailure(result))
        return int32_t(result & 0x7FFFFFFF);
    linkWarning("%s: the change was stored but could not be followed (0x%08X)", plugin, result);
    return 0;
}

} // namespace ParameterLink

namespace ParameterGainCompensationLink {

using ParameterLink::isLinkFailure;
using ParameterLink::kLinkFailure;

namespace {
enum : uint32_t { kOn = 0, kCompensationGain = 1, kGain = 2, kRemoteOn = 3, kRemoteCompensationGain = 4, kRemoteGain = 5 };
}

GainCompensationLink::GainCompensationLink()
{
    for (uint32_t i = 0; i < 6; ++i)
        entries_[i] = MMS::WatchedAddress{ParameterLink::tables::kGainCompensationEntries[i], {}, 0, 0};
}

MMS::Result GainCompensationLink::getWatchedAddresses(MMS::WatchedAddress** table, uint32_t* count)
{
    if (!table || !count)
        return MMS::kErrArgument;
    *table = entries_;
    *count = 6;
    return MMS::kOk;
}

uint32_t GainCompensationLink::findEntry(const uint32_t* ids, uint32_t levels) const
{
    if (!ids || levels > 5)
        return 6;
    for (uint32_t i = 0; i < 6; ++i)
        if (entries_[i].resolved && std::memcmp(entries_[i].nodeIds, ids, levels * sizeof(uint32_t)) == 0)
            return i;
    return 6;
}

uint32_t GainCompensationLink::copyEntry(uint32_t destination, uint32_t source, uint32_t element,
                                         const uint32_t* indices, MMS::MMS_PLUGIN_STRUCT* context)
{
    MMS::CollectionWrapper* access = getCollection();
    if (!access)
        return kLinkFailure;
    const MMS::WatchedAddress& from = entries_[source];
    const MMS::WatchedAddress& to = entries_[destination];
    OVariant value(int(0));
    uint32_t r = access->getPrm(&value, element, from.nodeIds, indices, from.levels, context);
    if (isLinkFailure(r))
        return r;
    r = access->setPrm(value, element, to.nodeIds, indices, to.levels, context);
    return isLinkFailure(r) ? r : 1;
}

uint32_t GainCompensationLink::set(const OVariant& newValue, uint32_t element, const uint32_t* ids,
                                   const uint32_t* indices, uint32_t levels, MMS::MMS_PLUGIN_STRUCT* context)
{
    const uint32_t e = findEntry(ids, levels);
    MMS::CollectionWrapper* access = getCollection();
    uint32_t written = kLinkFailure;
    if (access)
        written = access->setPrm(newValue, element, ids, indices, levels, context);
    const uint32_t w = access && !isLinkFailure(written) ? 1 : 0;
    if (e == kOn || e == kRemoteOn) {
        uint8_t ok = 0;
        const uint32_t v = newValue.getInteger(&ok);
        if (ok && (v == 0 || v == 1)) {
            const uint32_t gain = e == kOn ? kGain : kRemoteGain;
            const uint32_t compensation = e == kOn ? kCompensationGain : kRemoteCompensationGain;
            const uint32_t r = v == 1 ? copyEntry(compensation, gain, element, indices, context)
                                      : copyEntry(gain, compensation, element, indices, context);
            return isLinkFailure(r) ? r : w + 1;
        }
    }
    if (!access)
        return 0;
    return isLinkFailure(written) ? written : w;
}

int32_t GainCompensationLink::changeHook(const OVariant& newValue, const OVariant*, uint32_t element,
                                         const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                         MMS::ILinkReason*, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (gateClosed())
        return 0;
    return ParameterLink::storedWriteAnswer(set(newValue, element, ids, indices, levels, context),
                                            "gain compensation");
}

MMS::ILinkPlugin* GainCompensationLinkFactory::create()
{
    return new (std::nothrow) GainCompensationLink;
}

} // namespace ParameterGainCompensationLink

namespace ParameterLink {

namespace {
enum : uint32_t { kLevel = 0, kMode = 1 };

bool isSine2ch(const OVariant& v)
{
    uint8_t ok = 0;
    const char* text = v.getString(&ok);
    return ok && text && std::strncmp(text, "SINE 2CH", 9) == 0;
}
} // namespace

OscillatorLevelLink::OscillatorLevelLink()
{
    for (uint32_t i = 0; i < 2; ++i)
        entries_[i] = MMS::WatchedAddress{tables::kOscillatorEntries[i], {}, 0, 0};
}

MMS::Result OscillatorLevelLink::getWatchedAddresses(MMS::WatchedAddress** table, uint32_t* count)
{
    if (!table || !count)
        return MMS::kErrArgument;
    *table = entries_;
    *count = 2;
    return MMS::kOk;
}

uint32_t OscillatorLevelLink::findEntry(const uint32_t* ids) const
{
    for (uint32_t i = 0; i < 2; ++i)
        if (entries_[i].resolved && entries_[i].nodeIds[0] == ids[0])
            return i;
    return 2;
}

uint32_t OscillatorLevelLink::set(const OVariant& newValue, const OVariant* current, uint32_t element,
                                  const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                  MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!ids || !indices || !context)
        return kLinkNoMemory;
    if (levels != 1)
        return 0;
    const uint32_t e = findEntry(ids);
    MMS::CollectionWrapper* access = getCollection();
    if (!access)
        return kLinkFailure;
    uint32_t count = 0;
    uint32_t failure = 0;
    uint32_t r = access->setPrm(newValue, element, ids, indices, 1, context);
    if (isLinkFailure(r))
        failure = r;
    else
        ++count;
    const MMS::WatchedAddress& level = entries_[kLevel];
    const MMS::WatchedAddress& mode = entries_[kMode];
    if (e == kMode && level.resolved && newValue.getType() == OVariant::TYPE_STRING && !isSine2ch(newValue) &&
        current && isSine2ch(*current)) {
        const uint32_t first[5] = {0, 0, 0, 0, 0}, second[5] = {1, 0, 0, 0, 0};
        OVariant value;
        r = access->getPrm(&value, element, level.nodeIds, first, level.levels, context);
        if (!isLinkFailure(r))
            r = access->setPrm(value, element, level.nodeIds, second, level.levels, context);
        if (isLinkFailure(r))
            failure = r;
        else
            ++count;
    } else if (e == kLevel && mode.resolved) {
        const uint32_t first[5] = {0, 0, 0, 0, 0};
        OVariant value;
        r = access->getPrm(&value, element, mode.nodeIds, first, mode.levels, context);
        if (isLinkFailure(r)) {
            failure = r;
        } else if (value.getType() == OVariant::TYPE_STRING && !isSine2ch(value)) {
            uint32_t other[5] = {indices[0] == 0 ? 1u : 0u, 0, 0, 0, 0};
            r = access->setPrm(newValue, element, ids, other, 1, context);
            if (isLinkFailure(r))
                failure = r;
            else
                ++count;
        }
    }
    return failure ? failure : count;
}

int32_t OscillatorLevelLink::changeHook(const OVariant& newValue, const OVariant* oldValue, uint32_t element,
                                        const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                        MMS::ILinkReason*, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (gateClosed())
        return 0;
    return storedWriteAnswer(set(newValue, oldValue, element, ids, indices, levels, context), "oscillator level");
}

MMS::ILinkPlugin* OscillatorLevelLinkFactory::create()
{
    return new (std::nothrow) OscillatorLevelLink;
}

MMS::ILinkPlugin* GEQRackLinkFactory::create()
{
    return new (std::nothrow) GEQRackLink;
}

} // namespace ParameterLink
