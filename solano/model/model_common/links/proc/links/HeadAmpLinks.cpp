// The head-amp links: the gain gang of head amps, the pair gain
// compensation and the Sheen pair link, with the strategies that say which
// input channels follow a channel.
#include <cstring>
#include <vector>

#include "ChannelIds.h"
#include "LinkChannelIds.h"
#include "LinkSettings.h"
#include "Links.h"

using namespace ParameterLink;
using ParameterProc::TriggerContext;

namespace ParameterIHALinkStrategy {

uint32_t PairHAStrategy::count()
{
    const uint32_t low = relation_ & 0xFF;
    return low == 128 || low == 1 ? 1 : 0;
}

uint32_t PairHAStrategy::next(uint32_t* out, uint32_t current)
{
    const uint32_t low = relation_ & 0xFF;
    if (!out || (low != 128 && low != 1))
        return kLinkFailure;
    *out = low == 128 ? current + 1 : current - 1;
    return 1;
}

uint32_t ChannelLinkHAStrategy::count()
{
    memberCount_ = 0;
    IChannelLinkGroups* groups = linkSettings().channelLinkGroups;
    if (!groups)
        return 0;
    uint8_t temporaryOff = 0;
    const uint32_t group = groups->getGroup(&temporaryOff, 0, channel_);
    if (group == 0 || !groups->isItemLinked(0, group, item_) || (temporaryOff && respectTemporaryOff_))
        return 0;
    uint32_t n = 0;
    if (isLinkFailure(groups->getGroupMembers(members_, &n, 144, 0, group, false)))
        return 0;
    memberCount_ = n;
    for (uint32_t i = 0; i < n; ++i)
        if (members_[i] == channel_)
            return n - 1;
    memberCount_ = 0;
    return 0;
}

uint32_t ChannelLinkHAStrategy::next(uint32_t* out, uint32_t current)
{
    if (!out)
        return kLinkFailure;
    uint32_t i = 0;
    if (current != channel_) {
        while (i < memberCount_ && members_[i] != current)
            ++i;
        if (i == memberCount_)
            return kLinkFailure;
        ++i;
    }
    while (i < memberCount_ && members_[i] == channel_)
        ++i;
    if (i >= memberCount_)
        return kLinkFailure;
    *out = members_[i];
    return 0;
}

uint32_t PairAndChannelLinkHAStrategy::count()
{
    pairCount_ = pair_.count();
    linkCount_ = link_.count();
    return pairCount_ + linkCount_;
}

uint32_t PairAndChannelLinkHAStrategy::next(uint32_t* out, uint32_t current)
{
    const uint32_t call = calls_++;
    uint32_t r;
    if (call < pairCount_) {
        r = pair_.next(out, current);
        return isLinkFailure(r) ? r : (call + 1 == pairCount_ ? 1 : 0);
    }
    if (call < pairCount_ + linkCount_) {
        r = link_.next(out, current);
        return isLinkFailure(r) ? r : (call + 1 == pairCount_ + linkCount_ ? 1 : 0);
    }
    return kLinkFailure;
}

void PairAndChannelLinkHAStrategy::reset(uint32_t relation, uint32_t channel)
{
    pair_.reset(relation);
    link_.reset(channel);
    calls_ = 0;
    pairCount_ = linkCount_ = 0;
}

} // namespace ParameterIHALinkStrategy

namespace {

constexpr uint32_t kListSize = 144;

struct PortList {
    uint32_t codes[kListSize] = {};
    uint32_t count = 0;
    bool contains(uint32_t code) const
    {
        for (uint32_t i = 0; i < count; ++i)
            if (codes[i] == code)
                return true;
        return false;
    }
    // 1 added, 0 already there, a failure when full.
    uint32_t add(uint32_t code)
    {
        if (contains(code))
            return 0;
        if (count >= kListSize)
            return kLinkFailure;
        codes[count++] = code;
        return 1;
    }
};

// The rows of an input channel's relation, source bank select and bank
// sources, by link.
struct ChannelRows {
    uint32_t relation, gang, select, sources;  // gang: ~0u when not used
};

struct ChannelArrays {
    std::vector<uint32_t> relation, gang, select, sources;
    uint32_t sourceOf(uint32_t channel) const
    {
        const uint32_t bank = select[channel] ? 1 : 0;
        return sources[2 * channel + bank];
    }
};

void readArray(TriggerContext& context, uint32_t row, const uint32_t* first, const uint32_t* last, uint32_t n,
               std::vector<uint32_t>& out)
{
    out.assign(n, 0);
    if (n == 0 || n > OVariantArray::MAX_OWNED_COUNT)
        return;
    OVariantArray values(OVariant::TYPE_UINT, 4, n);
    if (isLinkFailure(context.getValues(&values, row, first, last)))
        return;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = values.getIntegerAt(i);
}

ChannelArrays readChannels(TriggerContext& context, const ChannelRows& rows, uint32_t n)
{
    ChannelArrays a;
    const uint32_t first[5] = {}, last[5] = {n ? n - 1 : 0, 0, 0, 0, 0};
    readArray(context, rows.relation, first, last, n, a.relation);
    if (rows.gang != ~0u)
        readArray(context, rows.gang, first, last, n, a.gang);
    readArray(context, rows.select, first, last, n, a.select);
    const uint32_t lastBank[5] = {n ? n - 1 : 0, 0, 1, 0, 0};
    readArray(context, rows.sources, first, lastBank, 2 * n, a.sources);
    return a;
}

bool readUnsigned(TriggerContext& context, uint32_t row, const uint32_t* at, uint32_t* out)
{
    OVariant v;
    if (isLinkFailure(context.getValue(&v, row, at)) || v.getType() != OVariant::TYPE_UINT)
        return false;
    *out = v.getInteger();
    return true;
}

// Decides for a follower's source whether it is a remote I/O unit's input
// behind a console Dante port (gives its class-1 code) or a head amp.
using RemoteOf = bool (*)(TriggerContext& context, uint32_t code, uint32_t* remote, const uint32_t* rows);

// The passes over the channels: every code a pass adds is looked for in the
// sources of the next. A follower beyond the channels or a full list fails.
uint32_t collectFollowers(TriggerContext& context, const ChannelArrays& channels, uint32_t n, bool useGang,
                          const char* item, bool respectTemporaryOff, RemoteOf remoteOf, const uint32_t* remoteRows,
                          PortList& ganged, PortList* remote)
{
    ParameterIHALinkStrategy::PairAndChannelLinkHAStrategy strategy(0, 0, item, respectTemporaryOff);
    uint32_t windowStart = 0, windowEnd = ganged.count;
    for (uint32_t pass = 0; pass <= n; ++pass) {
        uint32_t added = 0;
        for (uint32_t t = 0; t < n; ++t) {
            const uint32_t rel = useGang && channels.gang[t] == 0 ? 0 : channels.relation[t];
            strategy.reset(rel, t);
            const uint32_t src = channels.sourceOf(t);
            bool inWindow = false;
            for (uint32_t i = windowStart; i < windowEnd && !inWindow; ++i)
                inWindow = ganged.codes[i] == src;
            if (!inWindow)
                continue;
            const uint32_t followers = strategy.count();
            uint32_t current = t;
            for (uint32_t k = 0; k < followers; ++k) {
                uint32_t j = 0;
                const uint32_t r = strategy.next(&j, current);
                if (isLinkFailure(r))
                    continue;
                current = r == 1 ? t : j;
                if (j >= n)
                    return kLinkFailure;
                const uint32_t srcJ = channels.sourceOf(j);
                uint32_t remoteCode = 0;
                if (remote && remoteOf && remoteOf(context, srcJ, &remoteCode, remoteRows)) {
                    if (isLinkFailure(remote->add(remoteCode)))
                        return kLinkFailure;
                } else if (!isKind10OrRackPortCode(srcJ)) {
                    continue;
                }
                const uint32_t a = ganged.add(srcJ);
                if (isLinkFailure(a))
                    return kLinkFailure;
                added += a;
            }
        }
        if (added == 0)
            break;
        windowStart = windowEnd;
        windowEnd = ganged.count;
    }
    return kLinkOk;
}

// Rows of the remote-unit lookups: TargetSlot, ProductName, Dante patch source.
enum RemoteRow : uint32_t { kTargetSlot, kProductName, kDanteSource };

// The gain gang's lookup: the unit whose TargetSlot is exactly the network and rack.
uint32_t unitBySlotExact(TriggerContext& context, uint32_t network, uint32_t rackIndex, const uint32_t* rows,
                         uint32_t* unit)
{
    if (network > 3 || rackIndex > 23)
        return kLinkFailure;
    const uint32_t wanted = (network + 1) * 65536 + (rackIndex + 1) * 256;
    for (uint32_t u = 0; u < 48; ++u) {
        const uint32_t at[5] = {0, u, 0, 0, 0};
        uint32_t slot = 0;
        if (readUnsigned(context, rows[kTargetSlot], at, &slot) && slot == wanted) {
            *unit = u;
            return kLinkOk;
        }
    }
    return kLinkFailure;
}

// The gain compensation's lookup: network and rack from the slot's bytes.
uint32_t unitBySlotBytes(TriggerContext& context, uint32_t network, uint32_t rackIndex, const uint32_t* rows,
                         uint32_t* unit)
{
    for (uint32_t u = 0; u < 48; ++u) {
        const uint32_t at[5] = {0, u, 0, 0, 0};
        uint32_t slot = 0;
        if (!readUnsigned(context, rows[kTargetSlot], at, &slot) || slot == 0)
            continue;
        const uint32_t b2 = (slot >> 16) & 0xFF, b1 = (slot >> 8) & 0xFF;
        if (uint8_t(b2 ? b2 - 1 : 0) == uint8_t(network) && uint8_t(b1 ? b1 - 1 : 0) == uint8_t(rackIndex)) {
            *unit = u;
            return kLinkOk;
        }
    }
    return kLinkFailure;
}

template <uint32_t (*FindUnit)(TriggerContext&, uint32_t, uint32_t, const uint32_t*, uint32_t*)>
bool remoteHeadAmpOfDantePort(TriggerContext& context, uint32_t code, uint32_t* remote, const uint32_t* rows)
{
    if (code == 0 || portCodeClass(code) != 0 || (portCodeKind(code) & 0xFF) != 21)
        return false;
    const uint32_t network = portCodeSlot(code), port = portCodePort(code);
    const uint32_t at[5] = {network, port, 0, 0, 0};
    uint32_t v = 0;
    if (!readUnsigned(context, rows[kDanteSource], at, &v) || v == 0)
        return false;
    const uint32_t rack = portCodeRackNumber(v) & 0xFF;
    if (rack < 1 || rack > 24)
        return false;
    uint32_t unit = 0;
    if (isLinkFailure(FindUnit(context, network, rack - 1, rows, &unit)))
        return false;
    const uint32_t unitAt[5] = {0, unit, 0, 0, 0};
    OVariant name;
    uint8_t ok = 0;
    if (isLinkFailure(context.getValue(&name, rows[kProductName], unitAt)) || !name.getString(&ok) || !ok ||
        !ParameterUtil::isKnownDeviceModelName(name.getString(), name.getStringSize()))
        return false;
    *remote = encodePortCode(1, network + 1, rack, 0, portCodePort(v));
    return true;
}

// The Dante input port that carries a remote input, else the remote input itself.
uint32_t danteOrRemote(TriggerContext& context, uint32_t g, uint32_t network, const uint32_t* rows)
{
    for (uint32_t p = 0; p < 256; ++p) {
        const uint32_t at[5] = {network, p, 0, 0, 0};
        uint32_t source = 0;
        if (readUnsigned(context, rows[kDanteSource], at, &source) && source == g)
            return encodePortCode(0, 21, network, 0, p);
    }
    return g;
}

// The row and address of a rack card input's setting, for the rows of the
// first of 24 I/O-rack units.
bool rackCardAddress(uint32_t code, uint32_t base, uint32_t* row, uint32_t* at)
{
    if (!isRackCardInput(code))
        return false;
    const uint32_t kind = portCodeRackKind(code) & 0xFF, rack = portCodeRackNumber(code) & 0xFF;
    if (rack > 12)
        return false;
    *row = base + 12 * (kind - 1) + rack - 1;
    const uint32_t port = portCodePort(code);
    at[0] = (port - 32) / 16;
    at[1] = port % 16;
    return true;
}

// The input port of the channel a relation trigger names, read through the
// bank its select points at. A channel past the list is no failure: *inList
// says false and the trigger has nothing to follow.
uint32_t relatedChannelSource(TriggerContext& context, uint32_t* source, bool* inList)
{
    *inList = false;
    const uint32_t c = context.index(0);
    uint32_t n = 0;
    const uint32_t count = context.getElementCount(&n, 0, 0);
    if (isLinkFailure(count))
        return count;
    if (c >= n)
        return kLinkOk;
    const uint32_t own[5] = {c, 0, 0, 0, 0};
    OVariant select;
    context.getValue(&select, 1, own);
    const uint32_t bank[5] = {c, 0, select.getInteger() ? 1u : 0u, 0, 0};
    OVariant sourceValue;
    context.getValue(&sourceValue, 2, bank);
    *source = sourceValue.getInteger();
    *inList = true;
    return kLinkOk;
}

} // namespace

namespace ParameterGainGangLink {

namespace {
constexpr uint32_t kRows[3] = {4, 5, 6};  // TargetSlot, ProductName, Dante patch source
constexpr int32_t kLowest = -600, kHighest = 6600;
const ChannelRows kChannelRows{0, 1, 2, 3};

// Where a ganged port's gain lives; false for a port without one here.
bool gainAddress(TriggerContext& context, uint32_t code, bool remote, uint32_t* row, uint32_t* at, uint32_t* lookup)
{
    std::memset(at, 0, 5 * sizeof(uint32_t));
    if (remote) {
        if (portCodeClass(code) != 1)
            return false;
        uint32_t unit = 0;
        *lookup = unitBySlotExact(context, (portCodeRackKind(code) & 0xFF) - 1, (portCodeRackNumber(code) & 0xFF) - 1,
                                  kRows, &unit);
        if (isLinkFailure(*lookup))
            return false;
        *row = 33;
        at[1] = unit;
        at[2] = portCodePort(code);
        return true;
    }
    if (portCodeClass(code) == 0 && (portCodeKind(code) & 0xFF) == 10) {
        const uint32_t sub = portCodeSubSlot(code);
        if (sub != 1 && sub != 2)
            return false;
        *row = 30 + sub;
        at[1] = portCodePort(code);
        return true;
    }
    return rackCardAddress(code, 7, row, at);
}
} // namespace

uint32_t GainGangLink::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    if (row <= 1)
        return kLinkNotTaken;
    if (row <= 6)
        return context.setValue(value, row, context.address);
    if (row > 33)
        return kLinkOk;

    // The triggering head amp's port.
    uint32_t code = 0;
    if (row <= 30) {
        const uint32_t e = row - 7;
        code = encodePortCode(1, e / 12 + 1, e % 12 + 1, 0,
                              32 + 16 * (context.index(0) & 0xFFFF) + (context.index(1) & 0xFFFF));
    } else if (row <= 32) {
        if (context.index(0) != 0)
            return kLinkFailure;
        code = encodePortCode(0, 10, 0, row - 30, context.index(1));
    } else {
        const uint32_t unit = context.index(1), input = context.index(2);
        if (unit >= 48 || input >= 256)
            return kLinkFailure;
        const uint32_t at[5] = {0, unit, 0, 0, 0};
        OVariant slot;
        const uint32_t r = context.getValue(&slot, 4, at);
        if (isLinkFailure(r))
            return r;
        if (slot.getType() != OVariant::TYPE_UINT)
            return kLinkFailure;
        const uint32_t s = slot.getInteger();
        const uint32_t g = encodePortCode(1, (s >> 16) & 0xFF, (s >> 8) & 0xFF, 0, input);
        if (g == 0)
            return kLinkFailure;
        const uint32_t network = portCodeRackKind(g) - 1;
        if (network > 3)
            return kLinkFailure;
        code = danteOrRemote(context, g, network, kRows);
    }
    if (code == 0)
        return kLinkFailure;

    PortList ganged, remote;
    ganged.add(code);
    const uint32_t n = inputChannelMax();
    const ChannelArrays channels = readChannels(context, kChannelRows, n);
    uint32_t r = collectFollowers(context, channels, n, true, "ChannelLink/Input/HeadAmp/Gain", true,
                                  remoteHeadAmpOfDantePort<unitBySlotExact>, kRows, ganged, &remote);
    if (isLinkFailure(r))
        return r;
    if (ganged.count == 1) {
        context.setValue(value, row, context.address);
        return kLinkFailure;
    }

    // Narrow the step so that no head amp leaves its range.
    OVariant old;
    const int32_t oldGain = isLinkFailure(context.getValue(&old, row, context.address)) ? 0 : int32_t(old.getInteger());
    int32_t step = int32_t(value.getInteger()) - oldGain;
    uint32_t lookup = kLinkOk;
    auto eachPort = [&](auto&& visit) {
        for (const PortList* list : {&ganged, &remote}) {
            const bool isRemote = list == &remote;
            for (uint32_t i = 0; i < list->count; ++i) {
                uint32_t gainRow = 0, at[5];
                uint32_t found = kLinkOk;
                const bool addressable = gainAddress(context, list->codes[i], isRemote, &gainRow, at, &found);
                if (isRemote)
                    lookup = found;
                if (!addressable)
                    continue;
                OVariant gain;
                if (isLinkFailure(context.getValue(&gain, gainRow, at)))
                    continue;
                visit(gainRow, at, int32_t(gain.getInteger()));
            }
        }
    };
    eachPort([&](uint32_t, const uint32_t*, int32_t gain) {
        if (step > 0 && step > kHighest - gain)
            step = kHighest - gain;
        if (step < 0 && step < kLowest - gain)
            step = kLowest - gain;
    });
    if (isLinkFailure(lookup))
        return lookup;
    const uint8_t flags = context.flags;
    eachPort([&](uint32_t gainRow, const uint32_t* at, int32_t gain) {
        context.setValue(OVariant(int(gain + step)), gainRow, at);
        context.flags |= 0x80;
    });
    context.flags = flags;
    return isLinkFailure(lookup) ? lookup : kLinkOk;
}

} // namespace ParameterGainGangLink

namespace ParameterPairLinkGC {

namespace {
constexpr uint32_t kRows[3] = {28, 29, 30};
const ChannelRows kChannelRows{0, ~0u, 1, 2};
constexpr uint32_t kRemoteSwitch = 27;

uint32_t collectPorts(TriggerContext& context, const OVariant& value, uint32_t row, const uint32_t* address,
                      PortList& ports, PortList& remote)
{
    uint32_t start = 0;
    if (row >= 3 && row <= 26) {
        const uint32_t e = row - 3;
        start = encodePortCode(1, e / 12 + 1, e % 12 + 1, 0, 32 + 16 * address[0] + address[1]);
    } else if (row == kRemoteSwitch) {
        const uint32_t unit = address[1], input = address[2];
        const uint32_t at[5] = {0, unit, 0, 0, 0};
        uint32_t slot = 0;
        if (!readUnsigned(context, kRows[kTargetSlot], at, &slot))
            return kLinkFailure;
        const uint32_t g = encodePortCode(1, (slot >> 16) & 0xFF, (slot >> 8) & 0xFF, 0, input);
        const uint32_t kind = portCodeRackKind(g) & 0xFF;
        start = danteOrRemote(context, g, kind ? kind - 1 : 0, kRows);
    } else {
        return kLinkOk;
    }
    ports.add(start);
    uint32_t n = 0;
    if (isLinkFailure(context.getElementCount(&n, 0, 0)))
        n = 0;
    const ChannelArrays channels = readChannels(context, kChannelRows, n);
    const uint32_t r = collectFollowers(context, channels, n, false, "ChannelLink/Input/HeadAmp/Gain", false,
                                        remoteHeadAmpOfDantePort<unitBySlotBytes>, kRows, ports, &remote);
    if (isLinkFailure(r))
        return r;
    if (ports.count == 1) {
        context.setValue(value, row, address);
        return kLinkFailure;
    }
    return kLinkOk;
}

uint32_t writePorts(TriggerContext& context, const OVariant& value, uint32_t row, const PortList& ports,
                    const PortList& remote)
{
    if (row < 3 || row > 27)
        return kLinkFailure;
    const uint8_t flags = context.flags;
    uint32_t result = kLinkOk;
    for (uint32_t i = 0; i < ports.count; ++i) {
        uint32_t target = 0, at[5] = {};
        if (!rackCardAddress(ports.codes[i], 3, &target, at))
            continue;
        context.setValue(value, target, at);
        context.flags |= 0x80;
    }
    for (uint32_t i = 0; i < remote.count; ++i) {
        const uint32_t code = remote.codes[i];
        if (portCodeClass(code) != 1)
            continue;
        uint32_t unit = 0;
        const uint32_t found = unitBySlotBytes(context, (portCodeRackKind(code) & 0xFF) - 1,
                                               (portCodeRackNumber(code) & 0xFF) - 1, kRows, &unit);
        if (isLinkFailure(found)) {
            result |= found;
            continue;
        }
        const uint32_t at[5] = {0, unit, portCodePort(code), 0, 0};
        context.setValue(value, kRemoteSwitch, at);
        context.flags |= 0x80;
        result = kLinkOk;
    }
    context.flags = flags;
    return result;
}
} // namespace

uint32_t PairLinkGC::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    if (row >= 28)
        return kLinkFailure;
    if (row == 1 || row == 2)
        return context.setValue(value, row, context.address);
    if (row >= 3) {
        PortList ports, remote;
        const uint32_t r = collectPorts(context, value, row, context.address, ports, remote);
        return isLinkFailure(r) ? r : writePorts(context, value, row, ports, remote);
    }
    // A channel's relation: its head amp's switch goes to the head amps of its new relatives.
    context.setValue(value, 0, context.address);
    if ((value.getInteger() & 0xFF) == 0)
        return kLinkOk;
    uint32_t src = 0;
    bool inList = false;
    const uint32_t found = relatedChannelSource(context, &src, &inList);
    if (isLinkFailure(found) || !inList)
        return found;
    uint32_t switchRow = 0, at[5] = {};
    uint32_t remoteCode = 0;
    if (remoteHeadAmpOfDantePort<unitBySlotBytes>(context, src, &remoteCode, kRows)) {
        uint32_t unit = 0;
        if (isLinkFailure(unitBySlotBytes(context, (portCodeRackKind(remoteCode) & 0xFF) - 1,
                                          (portCodeRackNumber(remoteCode) & 0xFF) - 1, kRows, &unit)))
            return kLinkOk;
        switchRow = kRemoteSwitch;
        at[1] = unit;
        at[2] = portCodePort(remoteCode);
    } else if (portCodeClass(src) == 0 && (portCodeKind(src) & 0xFF) == 10) {
        return kLinkFailure;
    } else if (!rackCardAddress(src, 3, &switchRow, at)) {
        return kLinkOk;
    }
    OVariant compensation;
    if (isLinkFailure(context.getValue(&compensation, switchRow, at)))
        return kLinkOk;
    PortList ports, remote;
    const uint32_t r = collectPorts(context, compensation, switchRow, at, ports, remote);
    if (isLinkFailure(r))
        return r;
    writePorts(context, compensation, switchRow, ports, remote);
    return kLinkOk;
}

} // namespace ParameterPairLinkGC

namespace ParameterPairLinkSheen {

namespace {
const ChannelRows kChannelRows{0, ~0u, 1, 2};
constexpr uint32_t kTexture = 3, kOn = 29, kType = 55, kUnits = 26;

uint32_t startCode(uint32_t offset, const uint32_t* address, uint32_t* code)
{
    if (offset < 24) {
        *code = encodePortCode(1, offset / 12 + 1, offset % 12 + 1, 0, 32 + 16 * address[0] + address[1]);
        return kLinkOk;
    }
    if (address[0] != 0)
        return kLinkFailure;
    *code = encodePortCode(0, 10, 0, offset - 23, address[1]);
    return kLinkOk;
}

uint32_t collectPorts(TriggerContext& context, const OVariant& value, uint32_t row, const uint32_t* address,
                      PortList& ports)
{
    if (row < 3)
        return kLinkOk;
    uint32_t start = 0;
    const uint32_t r = startCode((row - 3) % kUnits, address, &start);
    if (isLinkFailure(r))
        return r;
    ports.add(start);
    uint32_t n = 0;
    if (isLinkFailure(context.getElementCount(&n, 0, 0)))
        n = 0;
    const ChannelArrays channels = readChannels(context, kChannelRows, n);
    const uint32_t c = collectFollowers(context, channels, n, false, "ChannelLink/Input/HeadAmp/Sheen", false,
                                        nullptr, nullptr, ports, nullptr);
    if (isLinkFailure(c))
        return c;
    if (ports.count == 1) {
        context.setValue(value, row, address);
        return kLinkFailure;
    }
    return kLinkOk;
}

uint32_t writePorts(TriggerContext& context, const OVariant& value, uint32_t base, const PortList& ports)
{
    if (base != kTexture && base != kOn && base != kType)
        return kLinkFailure;
    const uint32_t consoleBase = base + 24;
    const uint8_t flags = context.flags;
    for (uint32_t i = 0; i < ports.count; ++i) {
        const uint32_t code = ports.codes[i];
        uint32_t row = 0, at[5] = {};
        if (portCodeClass(code) == 0 && (portCodeKind(code) & 0xFF) == 10) {
            const uint32_t sub = portCodeSubSlot(code);
            if (sub == 1 || sub == 2) {
                at[1] = portCodePort(code);
                context.setValue(value, consoleBase + sub - 1, at);
            }
        } else if (rackCardAddress(code, base, &row, at)) {
            context.setValue(value, row, at);
        }
        context.flags |= 0x80;
    }
    context.flags = flags;
    return kLinkOk;
}
} // namespace

uint32_t PairLinkSheen::react(const OVariant& value, uint32_t row, TriggerContext& context)
{
    if (row == 1 || row == 2)
        return kLinkOk;
    if (row >= 3) {
        if (row > 80)
            return kLinkOk;
        PortList ports;
        const uint32_t r = collectPorts(context, value, row, context.address, ports);
        if (isLinkFailure(r))
            return r;
        return writePorts(context, value, kTexture + (row - 3) / kUnits * kUnits, ports);
    }
    if ((value.getInteger() & 0xFF) == 0)
        return kLinkOk;
    uint32_t src = 0;
    bool inList = false;
    const uint32_t found = relatedChannelSource(context, &src, &inList);
    if (isLinkFailure(found) || !inList)
        return found;
    uint32_t offset = 0, at[5] = {};
    if (isRackCardInput(src)) {
        uint32_t row0 = 0;
        if (!rackCardAddress(src, 0, &row0, at))
            return kLinkOk;
        offset = row0;
    } else if (portCodeClass(src) == 0 && (portCodeKind(src) & 0xFF) == 10) {
        const uint32_t sub = portCodeSubSlot(src);
        if (sub != 1 && sub != 2)
            return kLinkFailure;
        at[1] = portCodePort(src);
        offset = 23 + sub;
    } else {
        return kLinkOk;
    }
    OVariant texture(uint32_t(0)), on(uint32_t(0)), type("Red", 3);
    OVariant read;
    if (!isLinkFailure(context.getValue(&read, kTexture + offset, at)))
        texture = read;
    if (!isLinkFailure(context.getValue(&read, kOn + offset, at)))
        on = read;
    if (!isLinkFailure(context.getValue(&read, kType + offset, at)))
        type = read;
    PortList ports;
    const uint32_t r = collectPorts(context, texture, kTexture + offset, at, ports);
    if (isLinkFailure(r))
        return r;
    writePorts(context, texture, kTexture, ports);
    writePorts(context, on, kOn, ports);
    writePorts(context, type, kType, ports);
    return kLinkOk;
}

} // namespace ParameterPairLinkSheen
