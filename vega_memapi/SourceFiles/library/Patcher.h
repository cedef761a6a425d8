// The patch model: the memory's signal patching (which port feeds which
// channel input, which bus feeds which output port) mirrored as a graph of
// named ports. Each destination has at most one source, a source any number
// of destinations. The graph is rebuilt from the patch values of the
// elements and never written back to them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MixerMemory.h"

namespace vega {

// One group of ports of a port table. Address words with bit 15 set name no
// address; 0x4000 in the parameter (or else the channel) word adds the port index.
struct PatchPortRow {
    const char* name;
    uint16_t count;
    uint16_t first;
    uint16_t addressElement;
    uint16_t addressParameter;
    uint16_t addressChannel;
    uint16_t patchElement;
    uint16_t patchParameter;
    uint16_t patchChannel;
};

struct PatchAddress {
    uint16_t element = 0x8000;
    uint16_t parameter = 0x8000;
    uint16_t channel = 0x8000;
    bool IsNone() const { return (element | parameter | channel) & 0x8000; }
};

struct PatcherDesc {
    const PatchPortRow* sources;
    uint32_t sourceRows;
    const PatchPortRow* destinations;
    uint32_t destinationRows;
    // Patch values a destination never takes (the wanted source becomes none).
    bool (*refuses)(uint32_t element, uint32_t channel, int32_t value);
};

// The TQ family's input and output patchers.
const PatcherDesc& InputPatcherDesc();
const PatcherDesc& OutputPatcherDesc();

class CPatcher;

class CPatchPortBase {
public:
    CPatchPortBase(const char* name, int32_t index, const PatchAddress& address, int32_t tag)
        : name_(name), index_(index), address_(address), tag_(tag)
    {
    }
    virtual ~CPatchPortBase() = default;
    const char* GetName() const { return name_; }
    int32_t GetIndex() const { return index_; }
    const PatchAddress* GetInfo() const { return &address_; }
    uint8_t GetPriority() const { return priority_; }
    void SetPriority(uint8_t p) { priority_ = p; }
    bool Matches(const char* name, int32_t index) const;
    virtual bool Connect(CPatchPortBase* port) = 0;
    virtual bool Disconnect(CPatchPortBase* port) = 0;
    virtual bool IsConnectedTo(const CPatchPortBase* port) const = 0;
    virtual bool CanConnect(const CPatchPortBase* port) const = 0;
    virtual CPatchPortBase* GetConnection(uint32_t n) const = 0;
    virtual uint32_t GetConnectionCount() const = 0;
    int32_t GetTag() const { return tag_; }
    virtual const PatchAddress* GetDstInfo() const = 0;

private:
    const char* name_;
    int32_t index_;
    PatchAddress address_;
    uint8_t priority_ = 0;
    int32_t tag_;
};

class CPatchPortDst final : public CPatchPortBase {
public:
    CPatchPortDst(const char* name, int32_t index, const PatchAddress& address, int32_t tag, const PatchAddress& patch)
        : CPatchPortBase(name, index, address, tag), patch_(patch)
    {
    }
    bool Connect(CPatchPortBase* port) override;
    bool Disconnect(CPatchPortBase* port) override;
    bool IsConnectedTo(const CPatchPortBase* port) const override { return port && port == source_; }
    bool CanConnect(const CPatchPortBase* port) const override;
    CPatchPortBase* GetConnection(uint32_t) const override { return source_; }
    uint32_t GetConnectionCount() const override { return source_ ? 1 : 0; }
    const PatchAddress* GetDstInfo() const override { return &patch_; }

private:
    PatchAddress patch_;
    CPatchPortBase* source_ = nullptr;
};

// Nodes of the source lists; sized to the destination count so that
// connecting never allocates while each destination holds one source.
class CPatchNodePool {
public:
    struct Node {
        CPatchPortBase* port = nullptr;
        int32_t next = -1;
    };
    explicit CPatchNodePool(uint32_t count);
    int32_t Take(CPatchPortBase* port);
    void Give(int32_t node);
    Node& operator[](int32_t i) { return nodes_[uint32_t(i)]; }
    const Node& operator[](int32_t i) const { return nodes_[uint32_t(i)]; }
    uint32_t FreeCount() const;

private:
    std::vector<Node> nodes_;
    int32_t free_ = -1;
};

class CPatchPortSrc final : public CPatchPortBase {
public:
    CPatchPortSrc(const char* name, int32_t index, const PatchAddress& address, int32_t tag, CPatchNodePool& pool)
        : CPatchPortBase(name, index, address, tag), pool_(pool)
    {
    }
    ~CPatchPortSrc() override;
    bool Connect(CPatchPortBase* port) override;
    bool Disconnect(CPatchPortBase* port) override;
    bool IsConnectedTo(const CPatchPortBase* port) const override;
    bool CanConnect(const CPatchPortBase*) const override { return true; }
    CPatchPortBase* GetConnection(uint32_t n) const override;
    uint32_t GetConnectionCount() const override;
    const PatchAddress* GetDstInfo() const override;

private:
    CPatchNodePool& pool_;
    int32_t head_ = -1;
};

class CPatcher : public IMemAttachment {
public:
    struct Group {
        uint32_t firstPosition;
        uint32_t lastPosition;
        const char* name;
        int32_t firstIndex;
    };
    struct CCompositePort {
        std::vector<std::unique_ptr<CPatchPortBase>> ports;
        std::vector<Group> groups;
    };

    explicit CPatcher(const PatcherDesc& desc);
    ~CPatcher() override;
    void RebuildFromMemory(CElement* const* elements, uint32_t elementCount);
    const CCompositePort& Sources() const { return sources_; }
    const CCompositePort& Destinations() const { return destinations_; }
    CPatchPortSrc* Source(uint32_t i) const { return static_cast<CPatchPortSrc*>(sources_.ports[i].get()); }
    CPatchPortDst* Destination(uint32_t i) const
    {
        return static_cast<CPatchPortDst*>(destinations_.ports[i].get());
    }
    const CPatchNodePool& Pool() const { return *pool_; }

private:
    const PatcherDesc& desc_;
    CPatchNodePool* pool_ = nullptr;
    CCompositePort destinations_;
    std::unique_ptr<CPatchNodePool> ownedPool_;
    CCompositePort sources_;
    CElement* const* elements_ = nullptr;
};

// Rebuilds both patchers of the memory from its patch values, making them on first use.
void RebuildPatchers(CMixerMemory& memory);

}  // namespace vega
