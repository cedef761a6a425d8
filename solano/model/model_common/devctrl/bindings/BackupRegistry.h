// The item registry as the history backup task sees it: each memory the task
// backs up is reached through a facade of the task's own, acquired from the
// broker while the memory is published and released once it is withdrawn, so
// that a memory device control rebuilds (a card fitted or taken out) never
// leaves the backup holding a facade of the old one.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Facade.h"
#include "FieldWrapper.h"
#include "HistoryBackup.h"

namespace DeviceControl {

class BrokerBackupFacade : public HistoryBackup::IBackupFacade {
public:
    explicit BrokerBackupFacade(IFacade* facade) : facade_(facade), field_(facade) {}
    IFacade* facade() const { return facade_; }

    uint32_t getRootNum(uint32_t* count) override;
    uint32_t getRootId(char* id24, uint32_t index) override;
    uint32_t isChanged(uint8_t* changed, const char* rootId, bool reset) override;
    MMS::IField* asField() override { return &field_; }
    uint32_t getExportDataSize(uint32_t* size, const char* rootName) override;
    uint32_t exportData(void* buffer, uint32_t size, uint32_t* written, const char* rootName) override;

private:
    // No root name: the memory's own (first) root.
    const char* rootOf(const char* rootName);

    IFacade* facade_;
    IFieldWrapper field_;
    char firstRoot_[24] = {};
};

class BrokerBackupRegistry : public HistoryBackup::IBackupRegistry {
public:
    uint32_t syncFacade(HistoryBackup::IBackupFacade** facade, const char* path) override;
    uint32_t releaseFacade(HistoryBackup::IBackupFacade** facade, const char* path) override;

private:
    std::mutex mutex_;
    // The adapters handed out, by the facade they stand for.
    std::map<HistoryBackup::IBackupFacade*, std::unique_ptr<BrokerBackupFacade>> handedOut_;
};

// The history backup's answer to the latest write-everything request (a
// source for setBackupOutcomeSource).
bool historyBackupOutcome(uint32_t* result, uint32_t* missing, uint32_t* failedExports);

} // namespace DeviceControl
