#include "AbstractUnit.h"

#include <cstdio>
#include <cstring>

#include "comctrl_Result.h"
#include "krnl_services.h"
#include "oswrap.h"

namespace ComControl {

namespace {

constexpr uint32_t kClosed = 0x80000003;
constexpr uint32_t kRange = 0x80000002;

uint32_t now()
{
    uint32_t ms = 0;
    oswrap_getTimeMs(&ms);
    return ms;
}

} // namespace

uint32_t unitResult(uint32_t r)
{
    if (!failed(r))
        return 0;
    switch (r & 0x7FFFFFFF) {
    case 1:
        return 0x80000002;
    case 2:
        return 0x80000005;
    case 3:
        return 0x80000008;
    case 5:
        return 0x80000007;
    case 6:
        return 0x80000009;
    default:
        return 0x8000000F;
    }
}

uint32_t unitSocketResult(uint32_t r)
{
    if (!failed(r))
        return 0;
    switch (r & 0x7FFFFFFF) {
    case 3:
    case 4:
        return 0x80000008;
    case 5:
        return 0x80000006;
    case 0x80:
        return 0x80000002;
    case 0x81:
        return 0x80000007;
    case 0x82:
        return 0x80000004;
    case 0x83:
        return 0x80000005;
    default:
        return 0x8000000F;
    }
}

AbstractUnit::AbstractUnit() = default;

AbstractUnit::~AbstractUnit() = default;

uint32_t AbstractUnit::open(int32_t unitId, uint32_t messengers, uint32_t synchronizers, uint32_t transferers,
                            uint32_t directories, IUnitConnectObserver* observer, uint32_t bufferSize)
{
    if (open_)
        return 1;
    if (unitId < 0)
        return 0x80000002;
    unitId_ = unitId;
    slots_ = messengers + synchronizers + transferers + 2 * directories;
    try {
        port_ = std::make_unique<ESP>(slots_, bufferSize);
        for (uint32_t i = 0; i < messengers; ++i)
            messengers_.push_back(std::make_unique<EventMessenger>());
        for (uint32_t i = 0; i < synchronizers; ++i)
            synchronizers_.push_back(std::make_unique<MmsSynchronizer>());
        for (uint32_t i = 0; i < transferers; ++i)
            transferers_.push_back(std::make_unique<FileTransferer>());
        for (uint32_t i = 0; i < directories; ++i)
            directories_.push_back(std::make_unique<DirectorySynchronizer>());
    } catch (...) {
        return 0x80000005;
    }
    const bool serverSide = !isServerUnit();
    for (auto& m : messengers_)
        m->open(serverSide, this, unitId);
    for (auto& s : synchronizers_)
        s->open(serverSide, this, unitId);
    for (auto& t : transferers_)
        t->open(serverSide, this, unitId);
    for (auto& d : directories_)
        d->openPool(serverSide, this, unitId, 1);
    observer_ = observer;
    open_ = 1;
    return 0;
}

EventMessenger* AbstractUnit::messenger(uint32_t i) const
{
    return open_ && i < messengers_.size() ? messengers_[i].get() : nullptr;
}

MmsSynchronizer* AbstractUnit::synchronizer(uint32_t i) const
{
    return open_ && i < synchronizers_.size() ? synchronizers_[i].get() : nullptr;
}

FileTransferer* AbstractUnit::transferer(uint32_t i) const
{
    return open_ && i < transferers_.size() ? transferers_[i].get() : nullptr;
}

DirectorySynchronizer* AbstractUnit::directory(uint32_t i) const
{
    return open_ && i < directories_.size() ? directories_[i].get() : nullptr;
}

UnitComponent* AbstractUnit::componentAt(uint32_t index) const
{
    if (!open_)
        return nullptr;
    if (index < messengers_.size())
        return messengers_[index].get();
    index -= uint32_t(messengers_.size());
    if (index < synchronizers_.size())
        return synchronizers_[index].get();
    index -= uint32_t(synchronizers_.size());
    if (index < transferers_.size())
        return transferers_[index].get();
    index -= uint32_t(transferers_.size());
    if (index / 2 < directories_.size()) {
        DirectorySynchronizer* d = directories_[index / 2].get();
        return index % 2 == 0 ? static_cast<UnitComponent*>(d) : d->getTransferer(0);
    }
    return nullptr;
}

uint32_t AbstractUnit::onComponentStateChanged(UnitComponent* component)
{
    if (observer_ == nullptr)
        return 0;
    for (uint32_t i = 0; i < synchronizers_.size(); ++i) {
        MmsSynchronizer* s = synchronizers_[i].get();
        if (s != component)
            continue;
        if (s->getStatus() == 2)
            dbgPrint("--------------------------------%s", s->fieldId());
        else if (s->getAnalysisResult() != 0)
            dbgPrint("--------------------------------%s (analyzed)", s->fieldId());
        observer_->onRootStateChanged(unitId_, i);
        break;
    }
    for (uint32_t j = 0; j < directories_.size(); ++j)
        if (static_cast<UnitComponent*>(directories_[j].get()) == component)
            observer_->onDirectoryTransferDone(unitId_, j);
    observer_->onUnitChanged(unitId_);
    return 0;
}

uint32_t AbstractUnit::onDirectoryFileChanged(UnitComponent* component, uint32_t kind, const char* path,
                                              const uint8_t* hash, uint32_t hashLength)
{
    if (observer_ == nullptr)
        return 0;
    for (uint32_t j = 0; j < directories_.size(); ++j)
        if (static_cast<UnitComponent*>(directories_[j].get()) == component)
            observer_->onDirectoryFileChanged(unitId_, j, kind, path, hash, hashLength);
    return 0;
}

uint32_t AbstractUnit::setFactor(uint32_t factor)
{
    for (uint32_t i = 0; i < slots_; ++i)
        if (UnitComponent* c = componentAt(i))
            c->setFactor(factor);
    return 0;
}

uint32_t AbstractUnit::setPeerFactor(uint32_t factor)
{
    for (uint32_t i = 0; i < slots_; ++i)
        if (UnitComponent* c = componentAt(i))
            c->setPeerFactor(factor);
    return 0;
}

uint32_t AbstractUnit::sendChanges(uint32_t index)
{
    if (MmsSynchronizer* s = synchronizer(index))
        s->sendChanges();
    return 0;
}

uint32_t AbstractUnit::sendAllChanges()
{
    for (auto& s : synchronizers_)
        s->sendChanges();
    return 0;
}

uint32_t AbstractUnit::periodicHandle(uint32_t elapsed)
{
    if (!open_)
        return kClosed;
    for (auto& m : messengers_)
        m->periodicHandle(elapsed);
    for (auto& s : synchronizers_)
        s->periodicHandle(elapsed);
    for (auto& t : transferers_)
        t->periodicHandle(elapsed);
    for (auto& d : directories_)
        d->periodicHandle(elapsed);
    return 0;
}

namespace {

uint32_t setName(UnitComponent* c, char kind, const char* name)
{
    if (c == nullptr || name == nullptr || std::strlen(name) > 3)
        return 0x80000002;
    char tag[5] = {kind, 0, 0, 0, 0};
    std::memcpy(tag + 1, name, std::strlen(name));
    return unitResult(c->setTag(tag));
}

} // namespace

uint32_t AbstractUnit::setEventMessengerName(uint32_t index, const char* name)
{
    if (!open_)
        return kClosed;
    return setName(messenger(index), 'E', name);
}

uint32_t AbstractUnit::setMmsSynchronizerName(uint32_t index, const char* name)
{
    if (!open_)
        return kClosed;
    return setName(synchronizer(index), 'M', name);
}

uint32_t AbstractUnit::setFileTransfererName(uint32_t index, const char* name)
{
    if (!open_)
        return kClosed;
    return setName(transferer(index), 'F', name);
}

uint32_t AbstractUnit::setDirectorySynchronizerName(uint32_t index, const char* name)
{
    if (!open_)
        return kClosed;
    if (index >= 256)
        return kRange;
    DirectorySynchronizer* d = directory(index);
    const uint32_t r = setName(d, 'D', name);
    if (r == 0 && d->getTransferer(0)) {
        char tag[5];
        std::snprintf(tag, sizeof tag, "d%02X%01X", index, 0u);
        d->getTransferer(0)->setTag(tag);
    }
    return r;
}

uint32_t AbstractUnit::setupEventMessenger(uint32_t index, const char* name, IEventExecutor* handler,
                                           uint32_t factor)
{
    if (!open_)
        return kClosed;
    EventMessenger* m = messenger(index);
    return m ? unitResult(m->setup(name, handler, factor)) : kRange;
}

IEventExecutor* AbstractUnit::getEventHandler(uint32_t index)
{
    EventMessenger* m = messenger(index);
    return m ? m->handler() : nullptr;
}

uint32_t AbstractUnit::sendEvent(uint32_t index, uint32_t senderFactor, const char* name, const char* text)
{
    if (!open_)
        return kClosed;
    EventMessenger* m = messenger(index);
    if (m == nullptr || name == nullptr)
        return kRange;
    return unitResult(m->sendEvent(senderFactor, name, text));
}

uint32_t AbstractUnit::attachMms(uint32_t index, const char* fieldId, IMemoryFacade* facade, const uint8_t* filter,
                                 uint32_t filterSize, uint32_t factor, bool mirror, int filterMode,
                                 INotificationAdjuster* adjuster)
{
    if (!open_)
        return kClosed;
    MmsSynchronizer* s = synchronizer(index);
    if (s == nullptr)
        return kRange;
    return unitResult(s->attach(fieldId, facade, filter, filterSize, nullptr, 0, factor, mirror ? 1 : 0, filterMode,
                                adjuster));
}

IMemoryFacade* AbstractUnit::getFacade(uint32_t index)
{
    MmsSynchronizer* s = synchronizer(index);
    return s ? s->getFacade() : nullptr;
}

bool AbstractUnit::directionFlag(uint32_t direction) const
{
    return (!isServerUnit() && direction == 1) || (isServerUnit() && direction == 2);
}

#define WITH_SYNC(index)                 \
    if (!open_)                          \
        return kClosed;                  \
    MmsSynchronizer* s = synchronizer(index); \
    if (s == nullptr)                    \
        return kRange

uint32_t AbstractUnit::associateAll(uint32_t index, uint32_t direction)
{
    WITH_SYNC(index);
    if (direction != 1 && direction != 2)
        return kRange;
    return unitResult(s->associateAll(directionFlag(direction)));
}

uint32_t AbstractUnit::establishAnalyzed(uint32_t index)
{
    WITH_SYNC(index);
    return unitResult(s->establishAnalyzed());
}

uint32_t AbstractUnit::markRoot(uint32_t index, const char* rootId, bool receives)
{
    WITH_SYNC(index);
    if (rootId == nullptr)
        return kRange;
    return unitResult(s->markRoot(rootId, receives));
}

uint32_t AbstractUnit::markAllPending(uint32_t index, bool receives)
{
    WITH_SYNC(index);
    return unitResult(s->markAllPending(receives));
}

uint32_t AbstractUnit::associateMarked(uint32_t index)
{
    WITH_SYNC(index);
    return unitResult(s->associateMarked());
}

uint32_t AbstractUnit::endSync(uint32_t index)
{
    WITH_SYNC(index);
    return unitResult(s->endSync());
}

uint32_t AbstractUnit::startSync(uint32_t index)
{
    WITH_SYNC(index);
    return unitResult(s->startSync());
}

uint32_t AbstractUnit::sendAllDumps(uint32_t index)
{
    WITH_SYNC(index);
    return unitResult(s->sendAllDumps());
}

uint32_t AbstractUnit::sendFieldDump(uint32_t index)
{
    WITH_SYNC(index);
    return unitResult(s->sendFieldDump());
}

uint32_t AbstractUnit::isSynchronised(uint32_t index)
{
    WITH_SYNC(index);
    return s->getStatus() == 2 ? 1 : 0;
}

uint32_t AbstractUnit::getSyncStatus(uint32_t index, int* status)
{
    WITH_SYNC(index);
    if (status == nullptr)
        return kRange;
    *status = s->getStatus();
    return 0;
}

uint32_t AbstractUnit::getAnalysisResult(uint32_t index)
{
    WITH_SYNC(index);
    return uint32_t(s->getAnalysisResult());
}

uint32_t AbstractUnit::refreshRoots(uint32_t index)
{
    WITH_SYNC(index);
    return unitResult(s->refreshRoots(false));
}

#undef WITH_SYNC

bool AbstractUnit::hasEstablishedRoots(uint32_t index)
{
    MmsSynchronizer* s = synchronizer(index);
    return s && s->hasEstablishedRoots();
}

bool AbstractUnit::hasPendingRoots(uint32_t index)
{
    MmsSynchronizer* s = synchronizer(index);
    return s && s->hasPendingRoots();
}

bool AbstractUnit::knowsAllRoots(uint32_t index)
{
    MmsSynchronizer* s = synchronizer(index);
    return s && s->knowsAllRoots();
}

uint32_t AbstractUnit::setAllRootsMode(int mode)
{
    if (!open_)
        return kClosed;
    for (auto& s : synchronizers_)
        s->setAllRootsMode(mode);
    return 0;
}

uint32_t AbstractUnit::attachFileTransferer(uint32_t index, const char* name, IFileAccessor* accessor,
                                            uint32_t factor)
{
    if (!open_)
        return kClosed;
    FileTransferer* t = transferer(index);
    if (t == nullptr || name == nullptr)
        return kRange;
    return unitResult(t->attach(name, accessor, factor));
}

IFileAccessor* AbstractUnit::getFileAccessor(uint32_t index)
{
    FileTransferer* t = transferer(index);
    return t ? t->accessor() : nullptr;
}

uint32_t AbstractUnit::setMonitor(uint32_t index, IProgressMonitor* monitor)
{
    if (!open_)
        return kClosed;
    FileTransferer* t = transferer(index);
    return t ? unitResult(t->setMonitor(monitor)) : kRange;
}

uint32_t AbstractUnit::startTransfer(uint32_t index, const char* path, uint32_t direction)
{
    if (!open_)
        return kClosed;
    FileTransferer* t = transferer(index);
    if (t == nullptr || path == nullptr)
        return kRange;
    // The transferer fetches when this side receives.
    return unitResult(t->startTransfer(directionFlag(direction) ? false : true, path));
}

uint32_t AbstractUnit::cancelTransfer(uint32_t index)
{
    if (!open_)
        return kClosed;
    FileTransferer* t = transferer(index);
    return t ? unitResult(t->cancel()) : kRange;
}

uint32_t AbstractUnit::attachDirectory(uint32_t index, const char* folderName, const char* folderPath,
                                       uint32_t itemLimit, uint32_t factor, uint8_t useMap, IDirSyncStrategy* ignore,
                                       IFileAccessor* accessor, int option)
{
    if (!open_)
        return kClosed;
    DirectorySynchronizer* d = directory(index);
    if (d == nullptr)
        return kRange;
    d->setFolderOption(option);
    const uint32_t r = d->attach(folderName, folderPath, itemLimit, factor, useMap, ignore);
    if (r == 0 && d->getTransferer(0))
        d->getTransferer(0)->attach(folderName, accessor, factor);
    return unitResult(r);
}

uint32_t AbstractUnit::startDirectorySync(uint32_t index, uint32_t direction)
{
    if (!open_)
        return kClosed;
    DirectorySynchronizer* d = directory(index);
    if (d == nullptr)
        return kRange;
    return unitResult(d->startSync(directionFlag(direction)));
}

uint32_t AbstractUnit::finishDirectorySync(uint32_t index)
{
    if (!open_)
        return kClosed;
    DirectorySynchronizer* d = directory(index);
    return d ? unitResult(d->finishSync()) : kRange;
}

uint32_t AbstractUnit::getDirectoryState(int* state, uint32_t index)
{
    if (!open_)
        return kClosed;
    DirectorySynchronizer* d = directory(index);
    if (d == nullptr || state == nullptr)
        return kRange;
    *state = d->getState();
    return 0;
}

uint32_t AbstractUnit::getDirectoryCounts(uint32_t* walk, uint32_t* queue, uint32_t index)
{
    if (walk)
        *walk = 0;
    if (queue)
        *queue = 0;
    if (!open_)
        return kClosed;
    DirectorySynchronizer* d = directory(index);
    if (d == nullptr)
        return kRange;
    if (walk)
        *walk = d->getCounts(true);
    if (queue)
        *queue = d->getCounts(false);
    return 0;
}

uint32_t AbstractUnit::pumpQueue(uint32_t index)
{
    if (!open_)
        return kClosed;
    DirectorySynchronizer* d = directory(index);
    return d ? unitResult(d->pumpQueue()) : kRange;
}

uint32_t AbstractUnit::applyRemoteChange(uint32_t index, uint32_t kind, const char* path)
{
    if (!open_)
        return kClosed;
    DirectorySynchronizer* d = directory(index);
    if (d == nullptr)
        return kRange;
    return (kind == 2 || kind == 3) ? d->forgetIncoming(kind, path) : 0;
}

bool AbstractUnit::isFileTransferBusy() const
{
    for (const auto& d : directories_)
        if (d->anyReceivingOrParked())
            return true;
    for (const auto& t : transferers_)
        if (t->isReceivingOrParked())
            return true;
    return false;
}

bool AbstractUnit::isDirectorySyncBusy() const
{
    for (const auto& d : directories_)
        if (d->anySending())
            return true;
    return false;
}

uint32_t AbstractUnit::getLastRxTime() const
{
    return received_ ? lastRx_ : now();
}

uint32_t AbstractUnit::getLastTxTime() const
{
    return sent_ ? lastTx_ : now();
}

uint32_t AbstractUnit::connectionUp(VCOM::IVCom* socket)
{
    port_->attachSocket(socket);
    for (uint32_t i = 0; i < slots_; ++i) {
        UnitComponent* c = componentAt(i);
        if (c == nullptr)
            continue;
        if (c->attachPort(port_.get()) != 0 || port_->registerComponent(i, c->tag(), c) != 0 ||
            port_->enableComponent(i) != 0)
            return 0x80000006;
    }
    received_ = sent_ = 0;
    lastRx_ = lastTx_ = 0;
    if (observer_)
        observer_->connected(unitId_);
    return 0;
}

uint32_t AbstractUnit::connectionDown()
{
    uint32_t r = 0;
    for (uint32_t i = 0; i < slots_ && r == 0; ++i) {
        UnitComponent* c = componentAt(i);
        if (c == nullptr)
            continue;
        if (port_->disableComponent(i) != 0 || port_->registerComponent(i, c->tag(), nullptr) != 0 ||
            c->attachPort(nullptr) != 0)
            r = 0x80000006;
    }
    port_->attachSocket(nullptr);
    if (r != 0)
        return r;
    received_ = sent_ = 0;
    lastRx_ = lastTx_ = 0;
    if (observer_)
        observer_->disconnected(unitId_);
    return 0;
}

uint32_t AbstractUnit::traffic(bool received)
{
    if (received) {
        received_ = 1;
        lastRx_ = now();
        return port_->onReceived();
    }
    sent_ = 1;
    lastTx_ = now();
    return port_->onSent();
}

// ---- the unit over a TCP client socket -----------------------------------------------------------------

ServerUnit::~ServerUnit()
{
    if (socket_)
        socket_->detach();
}

uint32_t ServerUnit::open(int32_t unitId, uint32_t messengers, uint32_t synchronizers, uint32_t transferers,
                          uint32_t directories, const VCOM::VComSocketAddress& local,
                          VCOM::IVComWakeupFunction* wakeup, IUnitConnectObserver* observer, uint32_t bufferSize)
{
    if (open_)
        return kClosed;
    try {
        socket_ = std::make_unique<VCOM::VComTcpClientSocket>();
    } catch (...) {
        return 0x80000005;
    }
    socket_->attach(unitId, wakeup);
    local_ = local;
    return AbstractUnit::open(unitId, messengers, synchronizers, transferers, directories, observer, bufferSize);
}

uint32_t ServerUnit::connect(const VCOM::VComSocketAddress& remote, uint16_t port)
{
    if (!open_)
        return kClosed;
    peer_ = remote;
    const uint32_t r = socket_->connect(local_, remote, port);
    if (r == 0)
        return 0;
    if (r == VCOM::VCOM_CONNECTED_ALREADY)
        return 1;
    if (r == VCOM::VCOM_PENDING)
        return 2;
    return unitSocketResult(r);
}

uint32_t ServerUnit::disconnect()
{
    if (!open_)
        return kClosed;
    const uint32_t r = socket_->close();
    peer_.clear();
    return unitSocketResult(r);
}

uint32_t ServerUnit::processSocketEvents()
{
    if (!open_)
        return kClosed;
    return unitSocketResult(socket_->processEvents(this));
}

uint32_t ServerUnit::notifyConnected()
{
    return socket_ ? onConnected(socket_->getId(), 0) : 0;
}

uint32_t ServerUnit::onConnected(int32_t, int32_t)
{
    if (!open_)
        return kClosed;
    dbgPrint("ServerUnit::onConnected unitId = %d", unitId_);
    return connectionUp(socket_.get());
}

uint32_t ServerUnit::onDisconnected(int32_t, int32_t)
{
    if (!open_)
        return kClosed;
    dbgPrint("ServerUnit::onDisconnected unitId = %d", unitId_);
    return connectionDown();
}

uint32_t ServerUnit::onConnectionFailed(int32_t id, int32_t sub, uint32_t code)
{
    if (!open_)
        return kClosed;
    dbgPrint("ServerUnit::onConnectionFailed unitId = %d, err = 0x%x", unitId_, code);
    if (observer_)
        observer_->connectFailed(unitId_);
    return onDisconnected(id, sub);
}

uint32_t ServerUnit::onCommunicationFailed(int32_t id, int32_t sub, uint32_t code)
{
    if (!open_)
        return kClosed;
    dbgPrint("ServerUnit::onCommunicationFailed unitId = %d, err = 0x%x", unitId_, code);
    if (observer_)
        observer_->connectFailed(unitId_);
    return onDisconnected(id, sub);
}

uint32_t ServerUnit::onReceived(int32_t, int32_t)
{
    if (!open_)
        return kClosed;
    return traffic(true);
}

uint32_t ServerUnit::onSent(int32_t, int32_t)
{
    if (!open_)
        return kClosed;
    return traffic(false);
}

} // namespace ComControl
