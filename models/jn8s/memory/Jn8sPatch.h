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
        uint32_t index = 0;                  // within its group
        uint32_t number = 0;                 // over its side
        uint8_t priority = 0;
        Address address;                     // the port's own parameters
        Address patch;                       // destinations: the parameter holding the patch value
        int32_t source = -1;                 // destinations: the connected source's port number
        std::vector<uint32_t> destinations;  // sources: connected destinations, ascending
        bool isSource = false;
    };
    // Consecutive ports of one side sharing a name.
    struct NameRange {
        uint32_t first, last;
        std::string name;
    };
    explicit CPatcher(uint32_t which);
    void Rebind(CElement* const* elements);
    const std::vector<Port>& Sources() const { return sources_; }
    const std::vector<Port>& Destinations() const { return destinations_; }
    const std::vector<NameRange>& NameRanges(bool sourceSide) const { return sourceSide ? sourceNames_ : destinationNames_; }
    // The port of a side with this name (byte-wise) and index within its group.
    const Port* Matches(bool sourceSide, const std::string& name, uint32_t index) const;
    void SetPriority(bool sourceSide, uint32_t number, uint8_t priority);
    // A destination takes a source unless a connected one has a higher priority.
    bool CanConnect(const Port& destination, const Port& source) const;
    bool Connect(uint32_t destination, uint32_t source);
    bool Disconnect(uint32_t destination);
    const Port* GetConnection(const Port& port, uint32_t i) const;
    uint32_t GetConnectionCount(const Port& port) const;

private:
    std::vector<Port> sources_;
    std::vector<Port> destinations_;
    std::vector<NameRange> sourceNames_;
    std::vector<NameRange> destinationNames_;
};

// Global paste: copies chosen parts of the current console state (the
// prepared scene) into a stored scene through one of four write filters.
class CGlobalPaste {
public:
    struct HeadAmpRow {
        uint32_t patchElement, selectionElement, offset;
    };
    explicit CGlobalPaste(CMixerMemory* memory);
    bool IsPrepared() const { return prepared_; }
    MemStatus Prepare(uint32_t planes, uint32_t access);
    MemStatus Paste(uint32_t kind, uint32_t scene, uint32_t planes, uint32_t access);
    bool AddPasteCallback(uint32_t planes, Callback callback);
    const uint8_t* GetSourceData() const { return scene_; }
    const uint8_t* GetPortRow(uint32_t channel) const { return ports_ + 24 * channel; }
    // A value of the prepared scene.
    int32_t SourceValue(uint32_t element, uint32_t parameter, uint32_t channel) const;
    // A value of the current memory while the context points at the stored scene.
    int32_t CurrentValue(uint32_t element, uint32_t parameter, uint32_t channel) const;

private:
    void PasteHeadAmps(uint32_t scene, const HeadAmpRow& row, uint32_t planes);
    CMixerMemory* memory_;
    uint8_t* scene_ = nullptr;   // a scene record, in the memory's work area
    uint32_t sceneSize_ = 0;
    uint8_t* ports_ = nullptr;   // 56 rows of 24 bytes
    bool prepared_ = false;
};

// Input link groups 1-30: a change of a linked parameter on one member is
// repeated on the others; faders and head-amp gains may keep their offsets.
class CChannelLink {
public:
    struct CallbackFrame {
        void (*function)(CElement* const* elements, void* user, uint32_t word, uint32_t channel, uint32_t planes);
        void* user;
        uint32_t word;
    };
    static constexpr uint32_t kIdentityKey = 20021965;
    static constexpr uint32_t kAlways = 0x3FFFFFFF;

    explicit CChannelLink(CMixerMemory* memory) : memory_(memory) {}
    CMixerMemory* Memory() const { return memory_; }

    MemStatus PropagateChange(uint32_t planes, ChangeRecord& record, uint32_t kind, uint32_t categoryMask,
                              const uint32_t* selectorWord, uint32_t referenceWord, const CallbackFrame* frame,
                              uint32_t key);
    int32_t SyncChannel(const uint32_t masks[2], uint32_t destination, uint32_t source, uint32_t kind,
                        uint32_t planes);
    void SyncAllGroups(uint32_t kind, const uint32_t masks[2]);
    void CopyFaderToLinkReference(uint32_t planes, uint32_t kind, const uint32_t masks[2], uint32_t group,
                                  uint32_t channel);
    MemStatus AssignToGroup(uint32_t planes, ChangeRecord& record, uint32_t kind);
    int32_t FindFirstInGroup(uint32_t group, uint32_t groupElement, uint32_t channelCount) const;
    int32_t IsGroupOffsetOff(uint32_t group) const;
    // Highest fader position whose level lies below (or at) the level.
    static uint32_t SearchFaderLevel(const int16_t* table, int32_t level);

private:
    CMixerMemory* memory_;
    uint32_t exclusion_[2] = {0, 0};
};

}  // namespace jn8s
