#include "BackupRegistry.h"

#include "BackupOutcome.h"

#include "Broker.h"

namespace DeviceControl {

namespace {

// One bank of change marks for the backup task: it asks per root whether
// anything changed since its last backup of that kind.
constexpr uint32_t kChangeBanks = 1;

} // namespace

uint32_t BrokerBackupFacade::getRootNum(uint32_t* count)
{
    return facade_->getRootNum(count);
}

uint32_t BrokerBackupFacade::getRootId(char* id24, uint32_t index)
{
    return facade_->getRootId(id24, index);
}

uint32_t BrokerBackupFacade::isChanged(uint8_t* changed, const char* rootId, bool reset)
{
    return facade_->isChanged(changed, rootId, "", 0, nullptr, 0, reset);
}

const char* BrokerBackupFacade::rootOf(const char* rootName)
{
    if (rootName)
        return rootName;
    facade_->getRootId(firstRoot_, 0);
    return firstRoot_;
}

uint32_t BrokerBackupFacade::getExportDataSize(uint32_t* size, const char* rootName)
{
    return facade_->getExportDataSizeFast(size, rootOf(rootName), nullptr, 0, false);
}

uint32_t BrokerBackupFacade::exportData(void* buffer, uint32_t size, uint32_t* written, const char* rootName)
{
    return facade_->exportDataFast(buffer, size, written, rootOf(rootName), nullptr, nullptr, 0, false, 2, false,
                                   false);
}

uint32_t BrokerBackupRegistry::syncFacade(HistoryBackup::IBackupFacade** facade, const char* path)
{
    if (facade == nullptr || path == nullptr)
        return 0x80000002;
    std::lock_guard<std::mutex> lock(mutex_);
    IFacade* inner = nullptr;
    if (*facade != nullptr) {
        auto it = handedOut_.find(*facade);
        if (it == handedOut_.end())
            return 0x80000002;  // not one of ours: left alone
        inner = it->second->facade();
    }
    const uint32_t r = Broker::getInstance().syncFacade(&inner, path, 0, kChangeBanks, 0, nullptr);
    if (*facade == nullptr && inner != nullptr) {
        auto adapter = std::make_unique<BrokerBackupFacade>(inner);
        *facade = adapter.get();
        handedOut_[*facade] = std::move(adapter);
    } else if (*facade != nullptr && inner == nullptr) {
        handedOut_.erase(*facade);
        *facade = nullptr;
    }
    return r;
}

uint32_t BrokerBackupRegistry::releaseFacade(HistoryBackup::IBackupFacade** facade, const char* path)
{
    if (facade == nullptr || *facade == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handedOut_.find(*facade);
    if (it == handedOut_.end())
        return 0x80000002;
    IFacade* inner = it->second->facade();
    const uint32_t r = Broker::getInstance().releaseFacade(&inner, path);
    handedOut_.erase(it);
    *facade = nullptr;
    return r;
}

bool historyBackupOutcome(uint32_t* result, uint32_t* missing, uint32_t* failedExports)
{
    const HistoryBackup::RequestOutcome outcome = HistoryBackup::getLastRequestOutcome();
    *result = outcome.result;
    *missing = outcome.missing;
    *failedExports = outcome.failedExports;
    return outcome.request != HistoryBackup::kEventWriteAll || outcome.result == 0;
}

} // namespace DeviceControl
