#include "RackHost.h"

#include <algorithm>

#include <kestrel/Interfaces.h>

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
} // namespace

RackHost::RackHost(CKestrelHostLib& registry, int32_t rackCount, RackGeometry geometry)
    : registry_(registry), rackCount_(rackCount), geometry_(std::move(geometry))
{
    bridge_.open(std::make_shared<Kestrel::NullSystemBridgeCallback>());
}

int32_t RackHost::findInstanceOfSlot(int32_t rackKey, int32_t slot, int32_t* id) const
{
    return bridge_.findInstanceOfSlot(rackKey, slot, id);
}

int32_t RackHost::findSlotOfInstance(int32_t id, int32_t* rackKey, int32_t* slot) const
{
    return bridge_.findSlotOfInstance(id, rackKey, slot);
}

int32_t RackHost::getMirror(int32_t rackKey, int32_t slot, std::vector<uint32_t>* values, int32_t bypass[2]) const
{
    return bridge_.getMirror(rackKey, slot, values, bypass);
}

int32_t RackHost::updateMirrorValues(int32_t rackKey, int32_t slot, uint32_t first, const uint32_t* values,
                                     uint32_t count)
{
    return bridge_.updateValues(0, rackKey, slot, first, values, count * 4, 0);
}

int32_t RackHost::updateMirrorBypass(int32_t rackKey, int32_t slot, int32_t side, int32_t value)
{
    return bridge_.updateSideValue(0, rackKey, slot, side, value);
}

int32_t RackHost::addSlotEntry(int32_t rackKey, int32_t slot, int32_t id, const UnitState& state)
{
    if (rackKey < 1 || rackKey > rackCount_ || slot < 0 || slot >= geometry_.slots)
        return code(0x80000003);
    return bridge_.addSlotEntry(0, rackKey, slot, id, state, 1);
}

int32_t RackHost::removeSlotEntry(int32_t rackKey, int32_t slot)
{
    return bridge_.removeSlotEntry(0, rackKey, slot);
}

int32_t RackHost::exportSlotTable(RackSet* set) const { return bridge_.exportSlotTable(set); }

int32_t RackHost::clearSlotsFor(int32_t rack, int32_t first, const std::string& name)
{
    std::lock_guard lock(registry_.mutex());
    int32_t n = 1;
    if (!name.empty()) {
        size_t index = 0;
        int32_t r = registry_.catalogue().findAvailablePluginByName(name, &index);
        if (r < 0)
            return compose(r, 0x80000003);
        if ((r = spanOf(name, &n)) < 0)
            return compose(r, 0x80000004);
    }
    for (int32_t s = first; s < first + n; ++s) {
        int32_t id = 0;
        if (findInstanceOfSlot(rack + 1, s, &id) < 0)
            continue;
        const int32_t r = unmountInstance(rack, s);
        if (r < 0)
            return compose(r, 0x80000005);
    }
    return 0;
}

int32_t RackHost::getInstanceId(int32_t rack, int32_t slot, int32_t* id) const
{
    const int32_t r = findInstanceOfSlot(rack + 1, slot, id);
    return r < 0 ? compose(r, 0x80000003) : r;
}

int32_t RackHost::spanOf(const std::string& name, int32_t* span) const
{
    if (!geometry_.span)
        return registry_.getClassTableValue(name, span);
    const int32_t r = geometry_.span(name, span);
    if (r < 0)
        return r;
    // A plug-in that covers no slot would never end a walk over the rack.
    return *span > 0 ? r : code(0x80000013);
}

int32_t RackHost::checkPluginFits(int32_t rack, int32_t slot, const std::string& name, int32_t* span)
{
    (void)rack;
    std::lock_guard lock(registry_.mutex());
    if (!span)
        return code(0x80000002);
    *span = 0;
    size_t index = 0;
    int32_t r = registry_.catalogue().findAvailablePluginByName(name, &index);
    if (r < 0)
        return compose(r, 0x80000003);
    int32_t n = 0;
    if ((r = spanOf(name, &n)) < 0)
        return compose(r, 0x80000004);
    if (n > geometry_.slots || slot < 0 || slot + n > geometry_.slots)
        return code(0x80000005);
    if (slot % n != 0)
        return code(0x80000006);
    *span = n;
    return r;
}

int32_t RackHost::runningSlots(int32_t rack, int32_t slot, int32_t* slots)
{
    int32_t id = 0;
    if (findInstanceOfSlot(rack + 1, slot, &id) < 0) {
        *slots = 0;
        return 0;
    }
    CKestrelUnitHostImpl* u = registry_.unit(id);
    if (!u)
        return code(0x80000002);
    return spanOf(u->pluginName(), slots);
}

int32_t RackHost::kindOf(const std::string& name, uint8_t* kind) const
{
    return geometry_.kind ? geometry_.kind(name, kind) : registry_.getClassTableFlag(name, kind);
}

int32_t RackHost::checkKindMix(int32_t rack, int32_t first, int32_t count, uint8_t kind)
{
    if (!registry_.isOpen())
        return code(0x80000001);
    if (count == 0)
        return code(0x80000002);
    if (kind == 0)
        return 0;
    for (int32_t p = 0; p < geometry_.slots;) {
        int32_t size = 0;
        int32_t r = runningSlots(rack, p, &size);
        if (r < 0)
            return compose(r, 0x80000003);
        if (size == 0) {
            ++p;
            continue;
        }
        if (p < first || p >= first + count) {
            int32_t id = 0;
            CKestrelUnitHostImpl* u = findInstanceOfSlot(rack + 1, p, &id) < 0 ? nullptr : registry_.unit(id);
            uint8_t other = 0;
            if ((r = u ? kindOf(u->pluginName(), &other) : code(0x80000002)) < 0)
                return compose(r, 0x80000004);
            if (other != 0 && other != kind)
                return code(0x80000005);
        }
        p += size;
    }
    return 0;
}

int32_t RackHost::checkFit(int32_t rack, int32_t slot, const std::string& name, int32_t* slots)
{
    std::lock_guard lock(registry_.mutex());
    if (!registry_.isOpen())
        return code(0x80000001);
    const int32_t rackSlots = geometry_.slots;
    if (!slots || rack < 0 || rack >= rackCount_ || slot < 0 || slot >= rackSlots)
        return code(0x80000002);
    *slots = 0;
    int32_t n = 0;
    uint8_t kind = 0;
    int32_t r = 0;
    if (geometry_.aligned) {
        if ((r = checkPluginFits(rack, slot, name, &n)) < 0)
            return compose(r, 0x80000004);
    } else if ((r = spanOf(name, &n)) < 0 || (r = kindOf(name, &kind)) < 0) {
        return compose(r, 0x80000004);
    }
    if (slot + n > rackSlots)
        return code(0x80000005);
    int32_t m = 0;
    if ((r = runningSlots(rack, slot, &m)) < 0)
        return compose(r, 0x80000006);
    if (m == 0) {
        for (int32_t s = slot + 1; s < slot + n; ++s) {
            int32_t there = 0;
            if ((r = runningSlots(rack, s, &there)) < 0)
                return compose(r, 0x80000006);
            if (there)
                return code(0x80000007);
        }
        for (int32_t p = 0; p < slot + n;) {
            int32_t size = 0;
            if ((r = runningSlots(rack, p, &size)) < 0)
                return compose(r, 0x80000006);
            if (size == 0) {
                ++p;
                continue;
            }
            if (slot >= p && slot < p + size)
                return code(0x80000008);
            p += size;
        }
    } else if (m < n) {
        for (int32_t s = slot + 1; s < slot + n; ++s) {
            int32_t there = 0;
            if ((r = runningSlots(rack, s, &there)) < 0)
                return compose(r, 0x80000006);
            if (there)
                return code(0x80000007);
        }
    }
    if (kind != 0 && (r = checkKindMix(rack, slot, n, kind)) < 0)
        return compose(r, 0x80000009);
    *slots = n;
    return 0;
}

int32_t RackHost::mountInstance(int32_t rack, int32_t slot, int32_t id, const std::string& name,
                                const UnitState& state)
{
    const int32_t rackKey = rack + 1;
    int32_t f1 = 0, f2 = 0;
    int32_t r = registry_.createInstance(rackKey, id, name, state, &f1, &f2);
    if (r < 0)
        return compose(r, 0x80000004);
    CKestrelUnitHostImpl* u = registry_.unit(id);
    UnitState readBack;
    r = u ? u->getUnitState(&readBack) : code(0x80000002);
    if (r < 0) {
        // No instance stays without a slot entry.
        registry_.deleteInstance(rackKey, id);
        return compose(r, 0x80000005);
    }
    if ((r = bridge_.addSlotEntry(0, rackKey, slot, id, readBack, 1)) < 0) {
        registry_.deleteInstance(rackKey, id);
        return compose(r, 0x80000008);
    }
    return 0;
}

int32_t RackHost::unmountInstance(int32_t rack, int32_t slot)
{
    std::lock_guard lock(registry_.mutex());
    const int32_t rackKey = rack + 1;
    int32_t id = 0;
    int32_t r = findInstanceOfSlot(rackKey, slot, &id);
    if (r < 0)
        return compose(r, 0x80000003);
    const int32_t d = registry_.deleteInstance(rackKey, id);
    const int32_t e = bridge_.removeSlotEntry(0, rackKey, slot);
    return (d | e) < 0 ? compose(d | e, 0x80000008) : 0;
}

int32_t RackHost::mount(int32_t rack, int32_t slot, const std::string& name, const UnitState& given)
{
    std::lock_guard lock(registry_.mutex());
    if (!registry_.isOpen())
        return code(0x80000001);
    int32_t span = 1;
    UnitState state = given;
    if (!name.empty()) {
        int32_t r = checkFit(rack, slot, name, &span);
        if (r < 0)
            return compose(r, 0x80000002);
        std::vector<uint32_t> defaults;
        if ((r = registry_.getClassDefaultValues(name, &defaults)) < 0)
            return compose(r, 0x80000003);
        // Checked before anything is taken out: a state that does not fit
        // the plug-in (a dual-mono plug-in given one side only) is refused
        // with the rack as it was.
        if (state.values.empty())
            state.values = defaults;
        else if (state.values.size() != defaults.size())
            return code(0x80000006);
    }
    // Take out what lies in the covered slots, keeping it to put back.
    std::vector<std::pair<int32_t, RackSlotState>> removed;
    for (int32_t s = slot; s < slot + span && s < geometry_.slots; ++s) {
        int32_t id = 0;
        if (findInstanceOfSlot(rack + 1, s, &id) < 0)
            continue;
        RackSlotState kept;
        if (CKestrelUnitHostImpl* u = registry_.unit(id)) {
            kept.name = u->pluginName();
            u->getUnitState(&kept.state);
        }
        const int32_t r = unmountInstance(rack, s);
        if (r < 0)
            return compose(r, 0x80000005);
        removed.emplace_back(s, std::move(kept));
    }
    if (name.empty())
        return 0;
    int32_t id = 0;
    int32_t r = registry_.newInstanceId(&id);
    if (r >= 0)
        r = mountInstance(rack, slot, id, name, state);
    else
        r = compose(r, 0x80000002);
    if (r < 0) {
        for (auto& [s, kept] : removed) {
            int32_t back = 0;
            if (!kept.name.empty() && registry_.newInstanceId(&back) >= 0)
                mountInstance(rack, s, back, kept.name, kept.state);
        }
        return compose(r, 0x80000007);
    }
    return 0;
}

int32_t RackHost::slotParameters(int32_t rack, int32_t slot, uint32_t countFailure, SlotParameters* out)
{
    int32_t r = findInstanceOfSlot(rack + 1, slot, &out->id);
    if (r < 0)
        return compose(r, 0x80000003);
    CKestrelUnitHostImpl* u = registry_.unit(out->id);
    if (!u)
        return code(0x80000004);
    int32_t dual = 0;
    registry_.isDualMonoPlugin(u->pluginName(), &dual);
    if ((r = u->getParameterCount(&out->count)) < 0)
        return compose(r, countFailure);
    out->dual = dual != 0;
    out->perSide = out->dual ? out->count / 2 : out->count;
    return 0;
}

int32_t RackHost::toFlat(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t* flat, int32_t* id)
{
    SlotParameters p;
    const int32_t r = slotParameters(rack, slot, 0x80000004, &p);
    *id = p.id;
    if (r < 0)
        return r;
    // A side the plug-in does not have, or a number past the side's count.
    if (side < 0 || side > (p.dual ? 1 : 0) || number >= p.perSide)
        return compose(code(0x80000006), 0x80000003);
    *flat = number + (side == 1 ? p.perSide : 0);
    return 0;
}

int32_t RackHost::callAtSlot(int32_t rack, int32_t slot, const std::function<int32_t(IKestrelPluginHost&)>& call)
{
    return atSlotUnit(rack, slot, code(0x80000001), [&](CKestrelUnitHostImpl& u) { return u.callPlugin(call); });
}

int32_t RackHost::callAtUnit(int32_t rack, int32_t slot, const std::function<int32_t(CKestrelUnitHostImpl&)>& call)
{
    return atSlotUnit(rack, slot, code(0x80000002), call);
}

int32_t RackHost::atSlotUnit(int32_t rack, int32_t slot, int32_t noUnit,
                             const std::function<int32_t(CKestrelUnitHostImpl&)>& call)
{
    std::lock_guard lock(registry_.mutex());
    int32_t id = 0;
    int32_t r = findInstanceOfSlot(rack + 1, slot, &id);
    if (r < 0)
        return compose(r, 0x80000003);
    CKestrelUnitHostImpl* u = registry_.unit(id);
    if (!u)
        return compose(noUnit, 0x80000004);
    r = call(*u);
    return r < 0 ? compose(r, 0x80000004) : r;
}

int32_t RackHost::callAtParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number,
                                  const std::function<int32_t(IKestrelPluginHost&, int32_t flat)>& call)
{
    std::lock_guard lock(registry_.mutex());
    uint32_t flat = 0;
    int32_t id = 0;
    int32_t r = toFlat(rack, slot, side, number, &flat, &id);
    if (r < 0)
        return compose(r, 0x80000002);
    r = registry_.unit(id)->callPlugin([&](IKestrelPluginHost& h) { return call(h, int32_t(flat)); });
    return r < 0 ? compose(r, 0x80000003) : r;
}

int32_t RackHost::flatIndexOf(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t* flat)
{
    std::lock_guard lock(registry_.mutex());
    if (!flat)
        return code(0x80000002);
    int32_t id = 0;
    return toFlat(rack, slot, side, number, flat, &id);
}

int32_t RackHost::sideOfFlatIndex(int32_t rack, int32_t slot, uint32_t flat, int32_t* side, uint32_t* number)
{
    std::lock_guard lock(registry_.mutex());
    if (!side || !number)
        return code(0x80000002);
    SlotParameters p;
    const int32_t r = slotParameters(rack, slot, 0x80000005, &p);
    if (r < 0)
        return r;
    if (flat >= p.count)
        return code(0x80000006);
    *side = flat >= p.perSide ? 1 : 0;
    *number = flat - (*side ? p.perSide : 0);
    return 0;
}

int32_t RackHost::isDualMonoAt(int32_t rack, int32_t slot, int32_t* dual)
{
    std::lock_guard lock(registry_.mutex());
    if (!dual)
        return code(0x80000002);
    *dual = 0;
    int32_t id = 0;
    const int32_t r = findInstanceOfSlot(rack + 1, slot, &id);
    if (r < 0)
        return compose(r, 0x80000003);
    CKestrelUnitHostImpl* u = registry_.unit(id);
    return u ? registry_.isDualMonoPlugin(u->pluginName(), dual) : code(0x80000004);
}

int32_t RackHost::getPluginName(int32_t rack, int32_t slot, std::string* name)
{
    std::lock_guard lock(registry_.mutex());
    int32_t id = 0;
    const int32_t r = findInstanceOfSlot(rack + 1, slot, &id);
    if (r < 0)
        return compose(r, 0x80000003);
    CKestrelUnitHostImpl* u = registry_.unit(id);
    *name = u ? u->pluginName() : std::string();
    return 0;
}

int32_t RackHost::getSideParameterCount(int32_t rack, int32_t slot, int32_t side, uint32_t* count)
{
    std::lock_guard lock(registry_.mutex());
    if (!count)
        return code(0x80000002);
    *count = 0;
    int32_t id = 0;
    int32_t r = findInstanceOfSlot(rack + 1, slot, &id);
    if (r < 0)
        return compose(r, 0x80000003);
    CKestrelUnitHostImpl* u = registry_.unit(id);
    uint32_t all = 0;
    if (!u || (r = u->getParameterCount(&all)) < 0)
        return compose(r, 0x80000003);
    int32_t dual = 0;
    registry_.isDualMonoPlugin(u->pluginName(), &dual);
    *count = dual ? all / 2 : (side == 0 ? all : 0);
    return 0;
}

int32_t RackHost::setParameterValue(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value)
{
    std::lock_guard lock(registry_.mutex());
    uint32_t flat = 0;
    int32_t id = 0;
    int32_t r = toFlat(rack, slot, side, number, &flat, &id);
    if (r < 0)
        return compose(r, 0x80000002);
    r = registry_.unit(id)->setHeldValueAndApply(flat, value, 1);
    if (r < 0)
        return compose(r, 0x80000003);
    // The plug-in may have changed the value (clamped it to its range): the
    // held value and the slot table follow what the plug-in holds now.
    uint32_t held = value;
    if (registry_.unit(id)->getPluginParameterValue(int32_t(flat), &held) >= 0 && held != value)
        registry_.unit(id)->setHeldValueAndApply(flat, held, 1);
    bridge_.updateValue(0, rack + 1, slot, flat, &held);
    return r;
}

int32_t RackHost::setParameterValues(int32_t rack, int32_t slot, int32_t side, uint32_t first,
                                     const uint32_t* values, uint32_t count)
{
    std::lock_guard lock(registry_.mutex());
    if (count && !values)
        return code(0x80000001);
    int32_t r = 0;
    for (uint32_t i = 0; i < count; ++i)
        if ((r = setParameterValue(rack, slot, side, first + i, values[i])) < 0)
            return r;
    return r;
}

int32_t RackHost::getParameterValue(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t* value)
{
    std::lock_guard lock(registry_.mutex());
    uint32_t flat = 0;
    int32_t id = 0;
    int32_t r = toFlat(rack, slot, side, number, &flat, &id);
    if (r < 0)
        return compose(r, 0x80000002);
    r = registry_.unit(id)->getHeldValue(flat, value);
    return r < 0 ? compose(r, 0x80000003) : r;
}

int32_t RackHost::getParameterName(int32_t rack, int32_t slot, int32_t side, uint32_t number, std::string* name)
{
    std::lock_guard lock(registry_.mutex());
    if (!name)
        return code(0x80000001);
    uint32_t flat = 0;
    int32_t id = 0;
    int32_t r = toFlat(rack, slot, side, number, &flat, &id);
    if (r < 0)
        return compose(r, 0x80000002);
    char buffer[65] = {};
    r = registry_.unit(id)->getParameterName(int32_t(flat), buffer, sizeof buffer - 1);
    if (r < 0)
        return compose(r, 0x80000003);
    *name = buffer;
    return r;
}

int32_t RackHost::setBypass(int32_t rack, int32_t slot, int32_t side, int32_t value)
{
    std::lock_guard lock(registry_.mutex());
    int32_t id = 0;
    int32_t r = findInstanceOfSlot(rack + 1, slot, &id);
    if (r < 0)
        return compose(r, 0x80000003);
    r = registry_.unit(id)->setBypass(uint32_t(side), value);
    if (r >= 0 && side >= 0 && side <= 1)
        bridge_.updateSideValue(0, rack + 1, slot, side, value);
    return r < 0 ? compose(r, 0x80000004) : r;
}

int32_t RackHost::getBypass(int32_t rack, int32_t slot, int32_t side, int32_t* value)
{
    std::lock_guard lock(registry_.mutex());
    int32_t id = 0;
    int32_t r = findInstanceOfSlot(rack + 1, slot, &id);
    if (r < 0)
        return compose(r, 0x80000003);
    r = registry_.unit(id)->getBypass(uint32_t(side), value);
    return r < 0 ? compose(r, 0x80000004) : r;
}

int32_t RackHost::store(int32_t rack, int32_t slot, RackSlotState* entry)
{
    std::lock_guard lock(registry_.mutex());
    if (!entry)
        return code(0x80000002);
    int32_t id = 0;
    int32_t r = findInstanceOfSlot(rack + 1, slot, &id);
    if (r < 0)
        return compose(r, 0x80000003);
    // The slot table may still name an instance the registry has dropped
    // (closed, or deleted by id).
    CKestrelUnitHostImpl* u = registry_.unit(id);
    if (!u)
        return compose(code(0x80000002), 0x80000004);
    entry->name = u->pluginName();
    r = u->getUnitState(&entry->state);
    return r < 0 ? compose(r, 0x80000004) : 0;
}

} // namespace KestrelHost
