// One engine or I/O unit as the console talks to it: the port of its
// connection and the protocol components that share it (event messengers,
// parameter synchronizers, file transferers, directory synchronizers). The
// unit registers the components in the port when the connection comes up and
// takes them out when it goes down, keeps the times of the last traffic for
// the keep-alive and tells its observer (the communication task) what
// happened. ServerUnit is the unit over a TCP client socket; it is the one
// the console makes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DirectorySynchronizer.h"
#include "Esp.h"
#include "EventMessenger.h"
#include "FileTransferer.h"
#include "MmsSynchronizer.h"
#include "UnitComponent.h"
#include "VComSocket.h"

namespace ComControl {

class IUnitConnectObserver {
public:
    virtual uint32_t connected(int32_t unitId) = 0;
    virtual uint32_t connectFailed(int32_t unitId) = 0;
    virtual uint32_t disconnected(int32_t unitId) = 0;
    virtual uint32_t onRootStateChanged(int32_t unitId, uint32_t rootIndex) = 0;
    virtual uint32_t onDirectoryTransferDone(int32_t unitId, uint32_t index) = 0;
    virtual uint32_t onDirectoryFileChanged(int32_t unitId, uint32_t index, uint32_t kind, const char* path,
                                            const uint8_t* hash, uint32_t hashLength) = 0;
    virtual uint32_t onUnitChanged(int32_t) { return 0; }
    virtual ~IUnitConnectObserver() = default;
};

// Component results as the unit reports them.
uint32_t unitResult(uint32_t r);
// Socket results as the unit reports them.
uint32_t unitSocketResult(uint32_t r);

class AbstractUnit : public IUnitComponentObserver {
public:
    AbstractUnit();
    ~AbstractUnit() override;
    AbstractUnit(const AbstractUnit&) = delete;
    AbstractUnit& operator=(const AbstractUnit&) = delete;

    // IUnitComponentObserver
    uint32_t onComponentStateChanged(UnitComponent* component) override;
    uint32_t onDirectoryFileChanged(UnitComponent* component, uint32_t kind, const char* path, const uint8_t* hash,
                                    uint32_t hashLength) override;

    virtual uint32_t open(int32_t unitId, uint32_t messengers, uint32_t synchronizers, uint32_t transferers,
                          uint32_t directories, IUnitConnectObserver* observer, uint32_t bufferSize);
    virtual bool isServerUnit() const = 0;
    virtual uint32_t disconnect() = 0;
    uint32_t setFactor(uint32_t factor);
    uint32_t setPeerFactor(uint32_t factor);
    uint32_t sendChanges(uint32_t index);
    uint32_t sendAllChanges();
    uint32_t periodicHandle(uint32_t elapsedMs);
    const VCOM::VComSocketAddress& getPeerAddress() const { return peer_; }

    uint32_t setEventMessengerName(uint32_t index, const char* name);
    uint32_t setMmsSynchronizerName(uint32_t index, const char* name);
    uint32_t setFileTransfererName(uint32_t index, const char* name);
    uint32_t setDirectorySynchronizerName(uint32_t index, const char* name);

    uint32_t setupEventMessenger(uint32_t index, const char* name, IEventExecutor* handler, uint32_t factor);
    IEventExecutor* getEventHandler(uint32_t index);
    uint32_t sendEvent(uint32_t index, uint32_t senderFactor, const char* name, const char* text);

    uint32_t attachMms(uint32_t index, const char* fieldId, IMemoryFacade* facade, const uint8_t* filter,
                       uint32_t filterSize, uint32_t factor, bool mirror, int filterMode,
                       INotificationAdjuster* adjuster);
    IMemoryFacade* getFacade(uint32_t index);
    // direction 1 or 2: whether this side receives depends on the role.
    uint32_t associateAll(uint32_t index, uint32_t direction);
    uint32_t establishAnalyzed(uint32_t index);
    uint32_t markRoot(uint32_t index, const char* rootId, bool receives);
    uint32_t markAllPending(uint32_t index, bool receives);
    uint32_t associateMarked(uint32_t index);
    uint32_t endSync(uint32_t index);
    uint32_t startSync(uint32_t index);
    uint32_t sendAllDumps(uint32_t index);
    uint32_t sendFieldDump(uint32_t index);
    uint32_t isSynchronised(uint32_t index);
    uint32_t getSyncStatus(uint32_t index, int* status);
    bool hasEstablishedRoots(uint32_t index);
    bool hasPendingRoots(uint32_t index);
    bool knowsAllRoots(uint32_t index);
    uint32_t getAnalysisResult(uint32_t index);
    uint32_t refreshRoots(uint32_t index);
    uint32_t setAllRootsMode(int mode);

    uint32_t attachFileTransferer(uint32_t index, const char* name, IFileAccessor* accessor, uint32_t factor);
    IFileAccessor* getFileAccessor(uint32_t index);
    uint32_t setMonitor(uint32_t index, IProgressMonitor* monitor);
    uint32_t startTransfer(uint32_t index, const char* path, uint32_t direction);
    uint32_t cancelTransfer(uint32_t index);

    uint32_t attachDirectory(uint32_t index, const char* folderName, const char* folderPath, uint32_t itemLimit,
                             uint32_t factor, uint8_t useMap, IDirSyncStrategy* ignore, IFileAccessor* accessor,
                             int option);
    uint32_t startDirectorySync(uint32_t index, uint32_t direction);
    uint32_t finishDirectorySync(uint32_t index);
    uint32_t getDirectoryState(int* state, uint32_t index);
    uint32_t getDirectoryCounts(uint32_t* walk, uint32_t* queue, uint32_t index);
    uint32_t pumpQueue(uint32_t index);
    uint32_t applyRemoteChange(uint32_t index, uint32_t kind, const char* path);
    bool isFileTransferBusy() const;
    bool isDirectorySyncBusy() const;

    uint32_t getLastRxTime() const;
    uint32_t getLastTxTime() const;
    UnitComponent* componentAt(uint32_t index) const;
    uint32_t componentCount() const { return slots_; }
    bool isOpen() const { return open_ != 0; }
    int32_t unitId() const { return unitId_; }
    ESP* port() const { return port_.get(); }

    EventMessenger* messenger(uint32_t index) const;
    MmsSynchronizer* synchronizer(uint32_t index) const;
    FileTransferer* transferer(uint32_t index) const;
    DirectorySynchronizer* directory(uint32_t index) const;

protected:
    // What a connection's socket reports, in the unit's terms.
    uint32_t connectionUp(VCOM::IVCom* socket);
    uint32_t connectionDown();
    uint32_t traffic(bool received);
    bool directionFlag(uint32_t direction) const;

    uint8_t open_ = 0;
    int32_t unitId_ = -1;
    VCOM::VComSocketAddress peer_;
    IUnitConnectObserver* observer_ = nullptr;
    std::unique_ptr<ESP> port_;
    uint8_t received_ = 0;
    uint32_t lastRx_ = 0;
    uint8_t sent_ = 0;
    uint32_t lastTx_ = 0;
    std::vector<std::unique_ptr<EventMessenger>> messengers_;
    std::vector<std::unique_ptr<MmsSynchronizer>> synchronizers_;
    std::vector<std::unique_ptr<FileTransferer>> transferers_;
    std::vector<std::unique_ptr<DirectorySynchronizer>> directories_;
    uint32_t slots_ = 0;
};

class ServerUnit : public AbstractUnit, public VCOM::IVComCallback {
public:
    ServerUnit() = default;
    ~ServerUnit() override;

    uint32_t open(int32_t unitId, uint32_t messengers, uint32_t synchronizers, uint32_t transferers,
                  uint32_t directories, const VCOM::VComSocketAddress& local, VCOM::IVComWakeupFunction* wakeup,
                  IUnitConnectObserver* observer, uint32_t bufferSize);
    bool isServerUnit() const override { return true; }
    uint32_t connect(const VCOM::VComSocketAddress& remote, uint16_t port);
    uint32_t disconnect() override;
    uint32_t processSocketEvents();
    uint32_t notifyConnected();
    VCOM::VComTcpClientSocket* socket() const { return socket_.get(); }

    uint32_t onConnected(int32_t id, int32_t sub) override;
    uint32_t onConnectionFailed(int32_t id, int32_t sub, uint32_t code) override;
    uint32_t onDisconnected(int32_t id, int32_t sub) override;
    uint32_t onAccepted(int32_t, int32_t, int32_t) override { return 0; }
    uint32_t onReceived(int32_t id, int32_t sub) override;
    uint32_t onSent(int32_t id, int32_t sub) override;
    uint32_t onCommunicationFailed(int32_t id, int32_t sub, uint32_t code) override;

private:
    VCOM::VComSocketAddress local_;
    std::unique_ptr<VCOM::VComTcpClientSocket> socket_;
};

} // namespace ComControl
