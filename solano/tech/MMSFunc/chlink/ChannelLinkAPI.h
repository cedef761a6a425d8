// The process-wide entry point through which code outside the device-control
// task reads the channel link: a channel's group, a group's channels and
// whether a link flag is on for a group. Bound once to the two managers of
// the device-control task (current and preview) and switched between them
// when the edit target changes.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

namespace MMSFUNC {

class ChannelLinkManager;
class FieldCollection;

class ChannelLinkAPI {
public:
    static ChannelLinkAPI& getInstance();
    virtual ~ChannelLinkAPI() = default;

    uint32_t initialize(FieldCollection* primaryCollection, ChannelLinkManager* primary,
                        FieldCollection* secondaryCollection, ChannelLinkManager* secondary);
    uint32_t releaseLock();
    uint32_t selectPreview(uint32_t flag);
    uint32_t getChannelGroup(uint8_t* temporaryOff, uint32_t kind, uint32_t channel);
    uint32_t getGroupChannels(uint32_t* channels, uint32_t* kinds, uint32_t* count, uint32_t capacity, uint32_t side,
                              uint32_t group, bool includeIsolated);
    bool isParameterFlagOn(uint32_t side, uint32_t group, const char* flagPath, uint32_t subIndex);
    // Back to the empty state (tests; the console binds it once per process).
    void reset();

private:
    ChannelLinkAPI() = default;
    uint32_t takeSnapshot(uint32_t side, bool fresh);

    std::recursive_mutex* mutex_ = nullptr;
    std::recursive_mutex storage_;
    FieldCollection* current_ = nullptr;
    FieldCollection* primary_ = nullptr;
    FieldCollection* secondary_ = nullptr;
    ChannelLinkManager* currentManager_ = nullptr;
    ChannelLinkManager* primaryManager_ = nullptr;
    ChannelLinkManager* secondaryManager_ = nullptr;
    std::vector<uint8_t> snapshots_[2];
};

} // namespace MMSFUNC
