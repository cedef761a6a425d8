// The console-side host's system bridge and its rack slot table: for every
// (rack key, slot) with a running plug-in, the instance id and a mirror of
// the instance's parameter values and two side values (the bypass of sides L
// and R). Every change the bridge is told of goes to its callback first and
// into the table second. This program has no console shell behind the
// bridge: its callback does nothing, so the bridge is the host's slot table.
//
// Codes: an operation on a bridge that is not open answers 0x80000001; a
// failing callback or table step rc gives (rc << 4) | C, C being the step's
// code given with each operation.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "units/PreShellBridge.h"
#include "units/UnitHost.h"

namespace Kestrel {

// Told of every change before the slot table takes it.
class ISystemBridgeCallback_217 {
public:
    virtual ~ISystemBridgeCallback_217() = default;
    virtual int32_t valueChanged(uint32_t value1, int32_t rackKey, int32_t slot, uint32_t index,
                                 const uint32_t* value) = 0;
    virtual int32_t valuesChanged(uint32_t value1, int32_t rackKey, int32_t slot, uint32_t index,
                                  const uint32_t* values, uint32_t bytes, uint32_t value2) = 0;
    virtual int32_t sideValueChanged(uint32_t value1, int32_t rackKey, int32_t slot, int32_t side,
                                     int32_t value) = 0;
    virtual int32_t name(uint32_t value1, uint32_t value2, const char* name, uint32_t length) = 0;
};

class NullSystemBridgeCallback final : public ISystemBridgeCallback_217 {
public:
    int32_t valueChanged(uint32_t, int32_t, int32_t, uint32_t, const uint32_t*) override { return 0; }
    int32_t valuesChanged(uint32_t, int32_t, int32_t, uint32_t, const uint32_t*, uint32_t, uint32_t) override
    {
        return 0;
    }
    int32_t sideValueChanged(uint32_t, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t name(uint32_t, uint32_t, const char*, uint32_t) override { return 0; }
};

// The rack slot table: rack groups in order of first use, each with its slot
// entries in order of first use. A group whose last entry goes goes too.
class RackSlotInfo {
public:
    struct Entry {
        int32_t slot = 0;
        int32_t id = 0;
        std::vector<uint32_t> values;
        int32_t side[2] = {0, 0};
    };
    struct Group {
        int32_t rackKey = 0;
        std::vector<Entry> entries;
    };

    // 0x80000001 null output, 0x80000002 no group with the rack key,
    // 0x80000003 no entry with the slot.
    int32_t lookup(int32_t rackKey, int32_t slot, const Entry** entry) const;
    // The first entry with the instance id: 0x80000001 null outputs,
    // 0x80000002 none.
    int32_t reverseLookup(int32_t id, int32_t* rackKey, int32_t* slot) const;
    // Finds or appends the group and the entry.
    Entry& add(int32_t rackKey, int32_t slot);
    // 0x80000001 no group, 0x80000002 no entry.
    int32_t remove(int32_t rackKey, int32_t slot);
    // Values from index on into the mirror; those past its end are dropped.
    // 0x80000001 no group, 0x80000002 no entry, 0x80000003 null values or
    // fewer than 4 bytes.
    int32_t updateMirror(int32_t rackKey, int32_t slot, uint32_t index, const uint32_t* values, uint32_t bytes);
    // 0x80000001 no group, 0x80000002 no entry, 0x80000003 a side above 1.
    int32_t setSide(int32_t rackKey, int32_t slot, int32_t side, int32_t value);
    void clear() { groups_.clear(); }
    const std::vector<Group>& groups() const { return groups_; }

private:
    enum class Found { Entry, NoGroup, NoEntry };
    const Entry* find(int32_t rackKey, int32_t slot, Found* found) const;
    Entry* find(int32_t rackKey, int32_t slot, Found* found);
    std::vector<Group> groups_;
};

class NullSystemBridge {
public:
    // An empty callback 0x80000001; else the table is emptied and the bridge
    // opened (again).
    int32_t open(std::shared_ptr<ISystemBridgeCallback_217> callback);
    bool isOpen() const { return open_; }

    // A null name 0x80000003, one of more than 16 characters 0x80000002;
    // the callback's failure C = 0x80000001.
    int32_t sendName(uint32_t value1, uint32_t value2, const char* name);
    // Rack key 0 or instance id 0 0x80000003, an empty value list 0x80000004,
    // a (rack key, slot) already present 0x80000006 (the first entry stays).
    int32_t addSlotEntry(uint32_t value1, int32_t rackKey, int32_t slot, int32_t id,
                         const KestrelHost::UnitState& initial, uint32_t value2);
    // Rack key 0 0x80000003, no entry 0x80000005.
    int32_t removeSlotEntry(uint32_t value1, int32_t rackKey, int32_t slot);
    // A null value 0x80000003; callback C = 0x80000005, mirror C = 0x80000008.
    int32_t updateValue(uint32_t value1, int32_t rackKey, int32_t slot, uint32_t index, const uint32_t* value);
    // Null values or no bytes 0x80000003; callback C = 0x80000005, mirror
    // C = 0x80000009.
    int32_t updateValues(uint32_t value1, int32_t rackKey, int32_t slot, uint32_t index, const uint32_t* values,
                         uint32_t bytes, uint32_t value2);
    // Callback C = 0x80000004, table C = 0x80000008.
    int32_t updateSideValue(uint32_t value1, int32_t rackKey, int32_t slot, int32_t side, int32_t value);
    // Table C = 0x80000003.
    int32_t findSlotOfInstance(int32_t id, int32_t* rackKey, int32_t* slot) const;
    int32_t findInstanceOfSlot(int32_t rackKey, int32_t slot, int32_t* id) const;
    // For every entry, the rack set's entry of its instance id (found, or
    // appended) takes a copy of the values and the two side values.
    int32_t exportSlotTable(KestrelHost::RackSet* set) const;
    // The mirror of a slot (as findInstanceOfSlot answers a slot it lacks).
    int32_t getMirror(int32_t rackKey, int32_t slot, std::vector<uint32_t>* values, int32_t side[2]) const;

private:
    bool open_ = false;
    RackSlotInfo table_;
    std::shared_ptr<ISystemBridgeCallback_217> callback_;
};

} // namespace Kestrel
