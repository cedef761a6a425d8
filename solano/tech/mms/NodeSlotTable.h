// One pointer-sized slot per node of every root of a field, laid out as a
// compact mirror of each tree and addressed by root name and node ids. The
// table-driven parameter links keep in each parameter's slot the head of the
// list of links that watch it. Slots are read and written through small
// command objects run at the addressed node.
//
// Slots hold full pointer width: the links keep list heads in them.
#pragma once
#include <cstdint>

#include "MmsResult.h"

namespace MMS {

class IField;

using NodeSlot = uintptr_t;

class ICommand {
public:
    // kind 1: p is a parameter's slot (NodeSlot*); kind 0: p is a collection
    // block, whose own slot is NodeSlotTable::collectionSlot(p).
    virtual void execute(uint32_t kind, void* p) = 0;
    virtual ~ICommand() = default;
};

class SetCommand : public ICommand {
public:
    explicit SetCommand(NodeSlot value) : value_(value) {}
    void execute(uint32_t kind, void* p) override;

private:
    NodeSlot value_;
};

class GetCommand : public ICommand {
public:
    void execute(uint32_t kind, void* p) override;
    NodeSlot value() const { return value_; }
    uint32_t kind() const { return kind_; }

protected:
    NodeSlot value_ = 0;
    uint32_t kind_ = 0;
};

class UnsetCommand : public GetCommand {
public:
    void execute(uint32_t kind, void* p) override;
};

class AssignCommand : public ICommand {
public:
    explicit AssignCommand(NodeSlot value) : set_(value) {}
    void execute(uint32_t kind, void* p) override;
    const GetCommand& previous() const { return get_; }

private:
    SetCommand set_;
    GetCommand get_;
};

class NodeSlotTable {
public:
    NodeSlotTable() = default;
    ~NodeSlotTable();
    NodeSlotTable(const NodeSlotTable&) = delete;
    NodeSlotTable& operator=(const NodeSlotTable&) = delete;

    // A block for every root of the (ready) field; the first failure is
    // answered after every root was tried. A root already present: 0x80000009.
    Result addRoots(IField& field);
    Result getRootCount(uint32_t* count) const;
    Result getRootName(char* buffer, uint32_t bufferSize, uint32_t index) const;

    Result get(NodeSlot* value, uint32_t* kind, const char* rootName, const uint32_t* ids, uint32_t levels) const;
    Result unset(NodeSlot* value, uint32_t* kind, const char* rootName, const uint32_t* ids, uint32_t levels);
    // Stores the value only into an empty slot; answers the previous value.
    Result assign(NodeSlot* previous, uint32_t* kind, NodeSlot value, const char* rootName, const uint32_t* ids,
                  uint32_t levels);
    // The next non-empty slot after the start position (none: the first),
    // depth first in node-id order; a collection's own slot comes before its
    // contents. 0x80000007 when there is none.
    Result findNext(NodeSlot* value, uint32_t* kind, uint32_t* ids, uint32_t* levels, uint32_t capacity,
                    const char* rootName, const uint32_t* startIds, uint32_t startLevels) const;

    // Runs a command at the addressed node.
    Result execute(ICommand& command, const char* rootName, const uint32_t* ids, uint32_t levels) const;

    static NodeSlot* collectionSlot(void* block);

private:
    friend void mms_freeNodeChain(NodeSlotTable* table);
    struct RootBlock;
    const RootBlock* findBlock(const char* rootName) const;

    RootBlock* head_ = nullptr;
};

// Frees every root block; the table is empty afterwards.
void mms_freeNodeChain(NodeSlotTable* table);

} // namespace MMS
