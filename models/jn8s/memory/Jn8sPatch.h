// Console-side objects of the JN8S memory: the four patchers, the global
// paste and the channel link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Jn8sMemory.h"

namespace jn8s {

// One patch graph: destination ports know their source, source ports their
// destinations in port-number order. Rebuilt from the patch values.
class CPatcher {
public:
    struct Address {
        uint16_t element = 0x8000, parameter = 0x8000, channel = 0x8000;
        bool Absent() const { return (element | parameter | channel) & 0x8000; }
    };
    struct Port {
        std::string name;
        uint32_t index = 0;
        uint32_t number = 0;
        Address address;
        Address patch;
        int32_t source = -1;                 // destinations: the source port number
        std::vector<uint32_t> destinations;  // sources: destination port numbers, ascending
    };
    explicit CPatcher(uint32_t which);
    void Rebind(CElement* const* elements);
    const std::vector<Port>& Sources() const { return sources_; }
    const std::vector<Port>& Destinations() const { return destinations_; }

private:
    std::vector<Port> sources_;
    std::vector<Port> destinations_;
};

class CGlobalPaste {
public:
    explicit CGlobalPaste(CMixerMemory* memory);
    bool IsPrepared() const { return prepared_; }
    MemStatus Prepare(uint32_t planes, uint32_t access);
    MemStatus Paste(uint32_t kind, uint32_t scene, uint32_t planes, uint32_t access);
    const uint8_t* GetSourceData() const { return scene_.data(); }

private:
    CMixerMemory* memory_;
    std::vector<uint8_t> scene_;
    bool prepared_ = false;
};

class CChannelLink {
public:
    explicit CChannelLink(CMixerMemory* memory) : memory_(memory) {}
    CMixerMemory* Memory() const { return memory_; }
    // Highest fader position whose level lies below (or at) the level.
    static uint32_t SearchFaderLevel(const int16_t* table, int32_t level);

private:
    CMixerMemory* memory_;
};

}  // namespace jn8s
