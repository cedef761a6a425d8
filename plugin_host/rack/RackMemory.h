// What the rack controller needs of the parameter memory that describes the
// Coral racks: a view of the memory for one client (the controller), with
// the client's change flags, reads and writes by node ids and indices, and a
// snapshot ("local copy") the controller can read a whole pass from while
// the live memory goes on changing. The console binds it to its memory
// facades; MemoryRack is a self-contained memory of the rack layout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KestrelHost {

// An element of the memory: node ids of its path and one index per level.
struct MemoryAddress {
    std::vector<uint32_t> ids;
    std::vector<uint32_t> indices;
};

// A value of the memory: parameters are numbers, names are texts.
struct MemoryValue {
    uint32_t number = 0;
    std::string text;
};

// One slot of the rack as a whole: what a slot export carries and an import
// writes in one step.
struct RackSlotRecord {
    struct Side {
        std::string libraryName;
        uint32_t bypass = 0;
        uint32_t tempoAssign = 0;
        uint32_t values[64] = {};
    };
    std::string name;
    uint32_t slotSize = 0;
    uint32_t itemNum = 0;
    Side side[2];
};

// The options a writer passes through to the memory unchanged.
struct WriteOptions {
    uint32_t option = 0;
    uint32_t second = 0;
    uint32_t notify = 0;
};

class RackMemory {
public:
    virtual ~RackMemory() = default;

    virtual int32_t getRootNum(uint32_t* count) = 0;
    virtual int32_t getRootId(uint32_t index, std::string* id) = 0;
    // The node ids of a path of the root (at most maxLevels).
    virtual int32_t getNodeIds(const std::string& root, const std::string& path, uint32_t maxLevels,
                               std::vector<uint32_t>* ids) = 0;

    // Whether the client's change flag of the element (or of anything below
    // it, for a collection) is set; clears it when asked.
    virtual int32_t testChangeFlag(const std::string& root, const MemoryAddress& at, bool clear, bool* flagged) = 0;
    virtual int32_t clearChangeFlags(const std::string& root, const MemoryAddress& at) = 0;
    // Whether any element of the root is flagged for the client.
    virtual int32_t isRootChanged(const std::string& root, bool* changed) = 0;
    // The next flagged parameter after `previous` (null: from the start),
    // with its value; clears its flag. 0x80000007 when none is left.
    virtual int32_t nextChangedElement(const std::string& root, const MemoryAddress* previous, MemoryAddress* next,
                                       MemoryValue* value) = 0;

    virtual int32_t getPrm(const std::string& root, const MemoryAddress& at, MemoryValue* value) = 0;
    // `count` consecutive numbers from the address's last index on.
    virtual int32_t getPrmArray(const std::string& root, const MemoryAddress& at, uint32_t count,
                                uint32_t* values) = 0;
    // A write that sets no change flag (mirroring what was already applied).
    virtual int32_t setPrm(const std::string& root, const MemoryAddress& at, const MemoryValue& value) = 0;

    // Writes on the host's behalf, with the writer's options.
    virtual int32_t writePrm(const std::string& root, const MemoryAddress& at, const MemoryValue& value,
                             const WriteOptions& options) = 0;
    // A whole slot (the address of a slot) out and in.
    virtual int32_t exportSlot(const std::string& root, const MemoryAddress& slot, RackSlotRecord* record) = 0;
    virtual int32_t importSlot(const std::string& root, const MemoryAddress& slot, const RackSlotRecord& record,
                               const WriteOptions& options) = 0;

    // Reads go to the snapshot after a swap and back to the live memory
    // after the next; syncLocalCopy refreshes the snapshot from the live
    // memory.
    virtual int32_t swapLocalCopy(bool flag) = 0;
    virtual int32_t syncLocalCopy(uint32_t flag) = 0;
};

// A memory of the rack layout ("CoralRack2/PlugIn/{PluginName, SlotSize,
// ItemNum, LR/{LibraryName, Bypass, TempoAssign, Parameter/Value}}") for one
// client: racks x 16 slots x 2 sides x 64 values. Writes through `write`
// flag the element for the client, as another client's write would.
class MemoryRack : public RackMemory {
public:
    explicit MemoryRack(uint32_t racks, std::string rootId = "CoralRack");
    ~MemoryRack() override;

    // A writer's side: sets the value and the client's change flags.
    void writeName(uint32_t rack, uint32_t slot, const std::string& name);
    void writeValue(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number, uint32_t value);
    void writeBypass(uint32_t rack, uint32_t slot, uint32_t side, uint32_t value);
    std::string name(uint32_t rack, uint32_t slot) const;
    uint32_t value(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number) const;
    uint32_t bypass(uint32_t rack, uint32_t slot, uint32_t side) const;
    bool flagged(uint32_t rack, uint32_t slot) const;
    std::string libraryName(uint32_t rack, uint32_t slot, uint32_t side) const;
    uint32_t slotSize(uint32_t rack, uint32_t slot) const;
    uint32_t racks() const;

    int32_t getRootNum(uint32_t* count) override;
    int32_t getRootId(uint32_t index, std::string* id) override;
    int32_t getNodeIds(const std::string& root, const std::string& path, uint32_t maxLevels,
                       std::vector<uint32_t>* ids) override;
    int32_t testChangeFlag(const std::string& root, const MemoryAddress& at, bool clear, bool* flagged) override;
    int32_t clearChangeFlags(const std::string& root, const MemoryAddress& at) override;
    int32_t isRootChanged(const std::string& root, bool* changed) override;
    int32_t nextChangedElement(const std::string& root, const MemoryAddress* previous, MemoryAddress* next,
                               MemoryValue* value) override;
    int32_t getPrm(const std::string& root, const MemoryAddress& at, MemoryValue* value) override;
    int32_t getPrmArray(const std::string& root, const MemoryAddress& at, uint32_t count, uint32_t* values) override;
    int32_t setPrm(const std::string& root, const MemoryAddress& at, const MemoryValue& value) override;
    int32_t swapLocalCopy(bool flag) override;
    int32_t syncLocalCopy(uint32_t flag) override;
    int32_t writePrm(const std::string& root, const MemoryAddress& at, const MemoryValue& value,
                     const WriteOptions& options) override;
    int32_t exportSlot(const std::string& root, const MemoryAddress& slot, RackSlotRecord* record) override;
    int32_t importSlot(const std::string& root, const MemoryAddress& slot, const RackSlotRecord& record,
                       const WriteOptions& options) override;
    // How many writes and slot imports the host made, and the last options.
    uint32_t hostWrites() const;
    uint32_t imports() const;
    WriteOptions lastOptions() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace KestrelHost
