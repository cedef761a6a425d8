#include "SystemBridge.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <kestrel/Interfaces.h>

namespace Kestrel {

namespace {
constexpr int32_t kNotOpen = int32_t(0x80000001u);
constexpr size_t kLongestName = 16;

int32_t step(int32_t r, uint32_t c) { return r < 0 ? compose(r, c) : r; }
} // namespace

const RackSlotInfo::Entry* RackSlotInfo::find(int32_t rackKey, int32_t slot, Found* found) const
{
    for (const Group& g : groups_) {
        if (g.rackKey != rackKey)
            continue;
        for (const Entry& e : g.entries)
            if (e.slot == slot) {
                *found = Found::Entry;
                return &e;
            }
        *found = Found::NoEntry;
        return nullptr;
    }
    *found = Found::NoGroup;
    return nullptr;
}

RackSlotInfo::Entry* RackSlotInfo::find(int32_t rackKey, int32_t slot, Found* found)
{
    return const_cast<Entry*>(std::as_const(*this).find(rackKey, slot, found));
}

int32_t RackSlotInfo::lookup(int32_t rackKey, int32_t slot, const Entry** entry) const
{
    if (!entry)
        return code(0x80000001);
    Found found = Found::Entry;
    *entry = find(rackKey, slot, &found);
    if (found == Found::NoGroup)
        return code(0x80000002);
    return found == Found::NoEntry ? code(0x80000003) : 0;
}

int32_t RackSlotInfo::reverseLookup(int32_t id, int32_t* rackKey, int32_t* slot) const
{
    if (!rackKey || !slot)
        return code(0x80000001);
    for (const Group& g : groups_)
        for (const Entry& e : g.entries)
            if (e.id == id) {
                *rackKey = g.rackKey;
                *slot = e.slot;
                return 0;
            }
    return code(0x80000002);
}

RackSlotInfo::Entry& RackSlotInfo::add(int32_t rackKey, int32_t slot)
{
    auto g = std::find_if(groups_.begin(), groups_.end(), [&](const Group& x) { return x.rackKey == rackKey; });
    if (g == groups_.end())
        g = groups_.insert(groups_.end(), Group{rackKey, {}});
    auto e = std::find_if(g->entries.begin(), g->entries.end(), [&](const Entry& x) { return x.slot == slot; });
    if (e == g->entries.end())
        e = g->entries.insert(g->entries.end(), Entry{slot, 0, {}, {0, 0}});
    return *e;
}

int32_t RackSlotInfo::remove(int32_t rackKey, int32_t slot)
{
    auto g = std::find_if(groups_.begin(), groups_.end(), [&](const Group& x) { return x.rackKey == rackKey; });
    if (g == groups_.end())
        return code(0x80000001);
    auto e = std::find_if(g->entries.begin(), g->entries.end(), [&](const Entry& x) { return x.slot == slot; });
    if (e == g->entries.end())
        return code(0x80000002);
    g->entries.erase(e);
    if (g->entries.empty())
        groups_.erase(g);
    return 0;
}

int32_t RackSlotInfo::updateMirror(int32_t rackKey, int32_t slot, uint32_t index, const uint32_t* values,
                                   uint32_t bytes)
{
    Found found = Found::Entry;
    Entry* e = find(rackKey, slot, &found);
    if (!e)
        return found == Found::NoGroup ? code(0x80000001) : code(0x80000002);
    if (!values || bytes < 4)
        return code(0x80000003);
    for (uint32_t i = 0; i < bytes / 4; ++i)
        if (uint64_t(index) + i < e->values.size())
            e->values[index + i] = values[i];
    return 0;
}

int32_t RackSlotInfo::setSide(int32_t rackKey, int32_t slot, int32_t side, int32_t value)
{
    Found found = Found::Entry;
    Entry* e = find(rackKey, slot, &found);
    if (!e)
        return found == Found::NoGroup ? code(0x80000001) : code(0x80000002);
    if (side < 0 || side > 1)
        return code(0x80000003);
    e->side[side] = value;
    return 0;
}

int32_t NullSystemBridge::open(std::shared_ptr<ISystemBridgeCallback_217> callback)
{
    if (!callback)
        return kNotOpen;
    table_.clear();
    callback_ = std::move(callback);
    open_ = true;
    return 0;
}

int32_t NullSystemBridge::sendName(uint32_t value1, uint32_t value2, const char* name)
{
    if (!open_)
        return kNotOpen;
    if (!name)
        return code(0x80000003);
    const size_t length = strnlen(name, kLongestName + 1);
    if (length > kLongestName)
        return code(0x80000002);
    return step(callback_->name(value1, value2, name, uint32_t(length)), 0x80000001);
}

int32_t NullSystemBridge::addSlotEntry(uint32_t, int32_t rackKey, int32_t slot, int32_t id,
                                       const KestrelHost::UnitState& initial, uint32_t)
{
    if (!open_)
        return kNotOpen;
    if (rackKey == 0 || id == 0)
        return code(0x80000003);
    if (initial.values.empty())
        return code(0x80000004);
    const RackSlotInfo::Entry* present = nullptr;
    if (table_.lookup(rackKey, slot, &present) == 0)
        return code(0x80000006);
    RackSlotInfo::Entry& e = table_.add(rackKey, slot);
    e.id = id;
    e.values = initial.values;
    e.side[0] = initial.bypass[0];
    e.side[1] = initial.bypass[1];
    return 0;
}

int32_t NullSystemBridge::removeSlotEntry(uint32_t, int32_t rackKey, int32_t slot)
{
    if (!open_)
        return kNotOpen;
    if (rackKey == 0)
        return code(0x80000003);
    const RackSlotInfo::Entry* present = nullptr;
    if (table_.lookup(rackKey, slot, &present) != 0)
        return code(0x80000005);
    return step(table_.remove(rackKey, slot), 0x80000008);
}

int32_t NullSystemBridge::updateValue(uint32_t value1, int32_t rackKey, int32_t slot, uint32_t index,
                                      const uint32_t* value)
{
    if (!open_)
        return kNotOpen;
    if (!value)
        return code(0x80000003);
    const uint32_t copy = *value;
    int32_t r = callback_->valueChanged(value1, rackKey, slot, index, &copy);
    if (r < 0)
        return compose(r, 0x80000005);
    return step(table_.updateMirror(rackKey, slot, index, &copy, 4), 0x80000008);
}

int32_t NullSystemBridge::updateValues(uint32_t value1, int32_t rackKey, int32_t slot, uint32_t index,
                                       const uint32_t* values, uint32_t bytes, uint32_t value2)
{
    if (!open_)
        return kNotOpen;
    if (!values || bytes == 0)
        return code(0x80000003);
    int32_t r = callback_->valuesChanged(value1, rackKey, slot, index, values, bytes, value2);
    if (r < 0)
        return compose(r, 0x80000005);
    return step(table_.updateMirror(rackKey, slot, index, values, bytes), 0x80000009);
}

int32_t NullSystemBridge::updateSideValue(uint32_t value1, int32_t rackKey, int32_t slot, int32_t side,
                                          int32_t value)
{
    if (!open_)
        return kNotOpen;
    int32_t r = callback_->sideValueChanged(value1, rackKey, slot, side, value);
    if (r < 0)
        return compose(r, 0x80000004);
    return step(table_.setSide(rackKey, slot, side, value), 0x80000008);
}

int32_t NullSystemBridge::findSlotOfInstance(int32_t id, int32_t* rackKey, int32_t* slot) const
{
    if (!open_)
        return kNotOpen;
    return step(table_.reverseLookup(id, rackKey, slot), 0x80000003);
}

int32_t NullSystemBridge::findInstanceOfSlot(int32_t rackKey, int32_t slot, int32_t* id) const
{
    if (!open_)
        return kNotOpen;
    const RackSlotInfo::Entry* e = nullptr;
    const int32_t r = id ? table_.lookup(rackKey, slot, &e) : code(0x80000001);
    if (r < 0)
        return compose(r, 0x80000003);
    *id = e->id;
    return 0;
}

int32_t NullSystemBridge::exportSlotTable(KestrelHost::RackSet* set) const
{
    if (!open_)
        return kNotOpen;
    if (!set)
        return code(0x80000001);
    for (const RackSlotInfo::Group& g : table_.groups())
        for (const RackSlotInfo::Entry& e : g.entries) {
            auto it = std::find_if(set->entries.begin(), set->entries.end(),
                                   [&](const KestrelHost::RackSetEntry& x) { return x.id == uint32_t(e.id); });
            if (it == set->entries.end())
                it = set->entries.insert(set->entries.end(), KestrelHost::RackSetEntry{uint32_t(e.id), {}, 0, 0});
            it->values = e.values;
            it->firstOption = uint32_t(e.side[0]);
            it->secondOption = uint32_t(e.side[1]);
        }
    return 0;
}

int32_t NullSystemBridge::getMirror(int32_t rackKey, int32_t slot, std::vector<uint32_t>* values,
                                    int32_t side[2]) const
{
    int32_t id = 0;
    const int32_t r = findInstanceOfSlot(rackKey, slot, &id);
    if (r < 0)
        return r;
    const RackSlotInfo::Entry* e = nullptr;
    table_.lookup(rackKey, slot, &e);
    if (values)
        *values = e->values;
    if (side) {
        side[0] = e->side[0];
        side[1] = e->side[1];
    }
    return 0;
}

} // namespace Kestrel
