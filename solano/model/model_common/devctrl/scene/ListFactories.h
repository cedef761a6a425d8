// The console library list the library executor makes (scene_lists.h's
// LibraryListForNimbusConsole): device control's list of one kind, bound to
// its folder and the console's fields when initialised.
#pragma once

#include <memory>
#include <string>

#include "ConsoleLibraryLists.h"
#include "scene_lists.h"

namespace DeviceControl {

class ExecutorLibraryList final : public MMSFUNC::LibraryListForNimbusConsole {
public:
    // owner: the MMSFUNC::FieldCollection; settings: a LIBRARY_LIST_SETTINGS.
    // 0x80000001 without either, 0x80000002 when initialised already;
    // otherwise what binding the kind's list to the folder answers.
    uint32_t initialize(void* owner, void* reserved, void* settings, void* settings2, const char* presetFolder,
                        void* value1, void* value2) override;

    uint32_t getStoredItemCount() override;
    uint32_t store(const char* number, const char* channelType, uint32_t a, const char* title, uint32_t b,
                   const MMSFUNC::LibraryChannelMap* map, const char* presetType, const char* presetOption, uint32_t c,
                   uint32_t d, uint32_t sender, uint32_t e) override;
    uint32_t recall(const MMSFUNC::ListItemHandle& handle, const char* firstName, uint32_t a, uint32_t b,
                    const MMSFUNC::LibraryChannelMap* map, const char* secondName, uint32_t sender, uint32_t c,
                    const MMSFUNC::LibraryRecallRecord* record, void* alternativeFields) override;
    uint32_t findItem(MMSFUNC::ListItemHandle* handle, const char* number) override;
    uint32_t loadItem(const MMSFUNC::ListItemHandle& handle) override;
    uint32_t writeItem(const MMSFUNC::ListItemHandle& handle) override;
    uint32_t setItemInfo(const MMSFUNC::ListItemHandle& handle, const char* key, const uint32_t* indices,
                         uint32_t count, const OVariant& value, uint32_t sender) override;
    uint32_t getItemInfo(const MMSFUNC::ListItemHandle& handle, const char* key, const uint32_t* indices,
                         uint32_t count, OVariant* value, uint32_t* result) override;
    uint32_t getItemFileName(const MMSFUNC::ListItemHandle& handle, std::string* name) override;

    // Device control's list, once initialised.
    DeviceControl::LibraryListForNimbusConsole* inner() const { return inner_.get(); }

private:
    std::unique_ptr<DeviceControl::LibraryListForNimbusConsole> inner_;
};

} // namespace DeviceControl
