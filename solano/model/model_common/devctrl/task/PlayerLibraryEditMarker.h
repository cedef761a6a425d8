// The per-channel edit flag of the player (actor) library: raised for every
// input channel whose player settings changed since its player library entry
// was last recalled, cleared when that entry is recalled onto the channel.
#pragma once

#include <cstdint>
#include <memory>

#include "MemoryAddress.h"

namespace MMSFUNC {
class FieldCollection;
}

namespace DeviceControl {

class PlayerLibraryEditMarker {
public:
    class ICommand {
    public:
        virtual ~ICommand() = default;
        virtual uint32_t execute(uint32_t entry, const OVariant& value, const uint32_t* indices, uint32_t count,
                                 uint32_t channelAt) = 0;
    };

    PlayerLibraryEditMarker() = default;
    ~PlayerLibraryEditMarker() = default;
    PlayerLibraryEditMarker(const PlayerLibraryEditMarker&) = delete;
    PlayerLibraryEditMarker& operator=(const PlayerLibraryEditMarker&) = delete;

    uint32_t initialize(MMSFUNC::FieldCollection* fields, int32_t taskId);
    // Raises the flags of the channels whose watched settings changed.
    uint32_t notify();
    uint32_t clearEditFlag(uint32_t channel);
    uint32_t clearChannelChangeMarks(uint32_t channel);
    uint32_t clearAllChangeMarks();

    bool isInitialized() const { return fields_ != nullptr; }

private:
    friend class RaiseCommand;
    uint32_t raise(uint32_t channel);
    uint32_t bindWatchAddresses(std::unique_ptr<MemoryAddress[]>* array, char table, uint32_t count, bool registerTask);
    uint32_t forEachChangedElement(ICommand& command, char table, const MemoryAddress* addresses, uint32_t count);

    MMSFUNC::FieldCollection* fields_ = nullptr;
    MemoryAddress editFlag_;
    std::unique_ptr<MemoryAddress[]> watchA_;
    std::unique_ptr<MemoryAddress[]> watchB_;
    int32_t taskId_ = 0;
};

} // namespace DeviceControl
