#include "chlink/ChannelLinkAPI.h"

#include <cstring>

#include "Field.h"
#include "FieldCollection.h"
#include "chlink/ChannelLinkManager.h"
#include "contents/Results.h"

namespace MMSFUNC {

using namespace ChannelLink;

namespace {

constexpr uint32_t kArgument = 0x80000001u;
constexpr uint32_t kCapacity = 0x80000002u;
constexpr uint32_t kNotBound = 0x80000003u;
constexpr uint32_t kNoSnapshot = 0x80000005u;
constexpr uint32_t kExportFailed = 0x80000006u;

// Holds the entry point's mutex when it exists.
class Guard {
public:
    explicit Guard(std::recursive_mutex* m) : m_(m)
    {
        if (m_)
            m_->lock();
    }
    ~Guard()
    {
        if (m_)
            m_->unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    std::recursive_mutex* m_;
};

} // namespace

ChannelLinkAPI& ChannelLinkAPI::getInstance()
{
    static ChannelLinkAPI instance;
    return instance;
}

uint32_t ChannelLinkAPI::initialize(FieldCollection* primaryCollection, ChannelLinkManager* primary,
                                    FieldCollection* secondaryCollection, ChannelLinkManager* secondary)
{
    if (!primaryCollection)
        return kArgument;
    if (current_ || currentManager_)
        return kNotBound;
    mutex_ = &storage_;
    Guard guard(mutex_);
    primary_ = primaryCollection;
    primaryManager_ = primary;
    secondary_ = secondaryCollection;
    secondaryManager_ = secondary;
    current_ = primary_;
    currentManager_ = primaryManager_;
    takeSnapshot(0, true);
    takeSnapshot(1, true);
    return kResultOk;
}

uint32_t ChannelLinkAPI::releaseLock()
{
    mutex_ = nullptr;
    return kResultOk;
}

uint32_t ChannelLinkAPI::takeSnapshot(uint32_t side, bool fresh)
{
    MMS::IField* field = current_ ? current_->getField(sideDescriptor(side).field) : nullptr;
    if (!field)
        return kArgument;
    const char* path = sideDescriptor(side).path;
    const uint32_t length = uint32_t(std::strlen(path) + 1);
    std::vector<uint8_t>& buffer = snapshots_[side];
    if (fresh) {
        uint32_t size = 0;
        if (MMS::isFailure(field->getExportDataSize(&size, nullptr, path, length, true)) || size == 0) {
            buffer.clear();
            return kNoSnapshot;
        }
        buffer.assign(size, 0);
    }
    if (buffer.empty())
        return kNoSnapshot;
    uint32_t written = 0;
    const uint32_t zero[5] = {};
    if (MMS::isFailure(field->exportData(buffer.data(), uint32_t(buffer.size()), &written, nullptr, path, length, zero,
                                         sideDescriptor(side).levels, true, MMS::kOrderHost, false, false, 0, nullptr,
                                         0)))
        return kExportFailed;
    return kResultOk;
}

uint32_t ChannelLinkAPI::selectPreview(uint32_t flag)
{
    Guard guard(mutex_);
    if (flag != 0) {
        if (secondary_) {
            current_ = secondary_;
            currentManager_ = secondaryManager_;
        }
    } else {
        current_ = primary_;
        currentManager_ = primaryManager_;
    }
    // A snapshot of another collection's layout is taken afresh.
    takeSnapshot(0, true);
    takeSnapshot(1, true);
    return kResultOk;
}

uint32_t ChannelLinkAPI::getChannelGroup(uint8_t* temporaryOff, uint32_t kind, uint32_t channel)
{
    if (temporaryOff)
        *temporaryOff = 0;
    return currentManager_ ? currentManager_->getChannelGroup(temporaryOff, kind, channel) : 0;
}

uint32_t ChannelLinkAPI::getGroupChannels(uint32_t* channels, uint32_t* kinds, uint32_t* count, uint32_t capacity,
                                          uint32_t side, uint32_t group, bool includeIsolated)
{
    Guard guard(mutex_);
    const bool collecting = channels || kinds;
    if (collecting && capacity == 0)
        return kArgument;
    if (!currentManager_)
        return kNotBound;
    int32_t members[kChannels];
    if (!currentManager_->copyGroupMembers(side, group, members))
        return kArgument;
    uint32_t n = 0;
    uint32_t result = kResultOk;
    for (uint32_t i = 0; i < kChannels && members[i] != kEndOfList; ++i) {
        if (isIsolated(members[i]) && !includeIsolated)
            continue;
        if (collecting && n >= capacity) {
            result = kCapacity;
            break;
        }
        if (channels)
            channels[n] = memberChannel(members[i]);
        if (kinds)
            kinds[n] = memberKind(members[i]);
        ++n;
    }
    if (count)
        *count = n;
    return result;
}

bool ChannelLinkAPI::isParameterFlagOn(uint32_t side, uint32_t group, const char* flagPath, uint32_t subIndex)
{
    return currentManager_ ? currentManager_->isParameterFlagOn(side, group, flagPath, subIndex) : false;
}

void ChannelLinkAPI::reset()
{
    Guard guard(mutex_);
    current_ = primary_ = secondary_ = nullptr;
    currentManager_ = primaryManager_ = secondaryManager_ = nullptr;
    snapshots_[0].clear();
    snapshots_[1].clear();
}

} // namespace MMSFUNC
