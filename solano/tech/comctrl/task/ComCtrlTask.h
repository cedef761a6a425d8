// The communication task "COMCLI": it connects this console (or an editor
// station) to up to two DSP engines and, through them, follows the I/O units
// behind each engine. It owns the two unit objects, drives their protocol
// components, answers the socket layer's wake-ups, serves the commands other
// tasks queue for it, runs the keep-alive, publishes connection progress in
// sysinfo and answers the device-control task's pause and resume.
//
// The task only ever connects to the engines the controlled-unit list names
// ("CtrledUnitList"); nothing in the program writes that list, so unless a
// user configures one the task starts, registers its items, answers the
// pause handshake and otherwise waits for its one-second tick.
//
// ComCtrlAbstractTask is the skeleton (event loop, tick, keep-alive, queued
// commands, roots and folders of each unit); ComCtrlClientTask is the
// console's role (which units to connect to, the connection and
// synchronisation records, AutoSync, progress publication).
#pragma once

#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AbstractUnit.h"
#include "CommandRepository.h"
#include "EventExecutor.h"
#include "ItemBroker.h"
#include "MmsSynchronizer.h"
#include "ProgressMonitor.h"
#include "RemoteFileAccessor.h"
#include "VComSocket.h"
#include "krnl.h"
#include "sysinfo.h"

namespace ComControl {

// The kernel task body of "COMCLI" (bind it by that name at boot).
int comcli_main(const char* parent, const char* own, void* startArgument);

// The debug monitor's "status" command: the next tick prints the state of
// every unit once.
void comctrl_requestStatusDump();

// ---- constants ------------------------------------------------------------------------------

constexpr uint32_t COMCLI_UNIT_ORDERS = 2;
constexpr uint32_t COMCLI_ENGINE_ROOTS = 19;
constexpr uint32_t COMCLI_IO_ROOTS = 6;
constexpr uint32_t COMCLI_RACKS = 24;
constexpr uint32_t COMCLI_CSIO_UNITS = 2;
constexpr uint32_t COMCLI_RACK_BASE = 19;
constexpr uint32_t COMCLI_CSIO_BASE = 163;
constexpr uint32_t COMCLI_ROOTS = 175;
constexpr uint16_t COMCLI_ENGINE_PORT = 49472;
constexpr uint16_t COMCLI_FADER_PORT = 50432;
constexpr int32_t COMCLI_DEVCTRL_TASK = 6;
constexpr int32_t COMCLI_FADER_TASK = 0x16;

// Event bits of the task's event flag.
constexpr uint32_t COMCLI_EVT_CONNECTION = 0x1;
constexpr uint32_t COMCLI_EVT_TICK = 0x2;
constexpr uint32_t COMCLI_EVT_SOCKET = 0x8;
constexpr uint32_t COMCLI_EVT_COUNTS = 0x10;
constexpr uint32_t COMCLI_EVT_DIRCHANGE = 0x40;
constexpr uint32_t COMCLI_EVT_COMMANDS = 0x10000;
constexpr uint32_t COMCLI_EVT_AUTOSYNC_OFF = 0x20000;
constexpr uint32_t COMCLI_EVT_LOAD_RESYNC = 0x40000;
constexpr uint32_t COMCLI_EVT_SNAPSHOT_SYNC = 0x80000;
constexpr uint32_t COMCLI_EVT_PAUSE = 0x2000000;
constexpr uint32_t COMCLI_EVT_RESUME = 0x8000000;
// Posted to the device-control task once communication is paused.
constexpr uint32_t COMCLI_EVT_PAUSED = 0x4000000;
constexpr uint32_t COMCLI_EVENT_PATTERN = 0x0A0E005B;

// How many times a refused fader-communication command is sent again before
// the task gives up on it until the next change.
constexpr uint32_t COMCLI_FADER_RETRIES = 10;
// How long a hold raised by an event stays without its release.
constexpr uint32_t COMCLI_HOLD_LIMIT_MS = 30000;

// One memory root of a unit.
struct ComCtrlRootEntry {
    const char* name;
    char code;
    uint8_t connectionRoot;
    uint32_t fixedDirection;  // 0 the record's, 2 always from the unit, 3 two-way
    uint32_t mirror;          // 2: mirrors the remote unit's state
};
extern const ComCtrlRootEntry kComCtrlEngineRoots[COMCLI_ENGINE_ROOTS];
extern const ComCtrlRootEntry kComCtrlIoRoots[COMCLI_IO_ROOTS];

// The 3-byte synchronizer name of a root index of a unit order (the tag is
// 'M' and these bytes); false for an index beyond the table.
bool comctrl_rootTagName(uint32_t rootIndex, char name[4]);
// The status text of a unit id ("DSP 1 (or 1A)", "HKio M3", "CS1 I/O", ...).
uint32_t comctrl_unitName(char* buffer, uint32_t size, uint32_t unitId);
// Whether a program version is new enough for the parameter synchronisation.
bool comctrl_isMmsSyncCapable(const char* version);

// An IPv4 address in network byte order (0 for none or IPv6).
inline uint32_t comctrl_ipv4(const VCOM::VComSocketAddress& a)
{
    uint32_t v = 0;
    if (a.get().family == 4)
        std::memcpy(&v, a.get().bytes, 4);
    return v;
}

// ---- what the task asks of its surroundings -------------------------------------------------

// The kernel as the task sees it. The console's is the kernel itself; tests
// give their own.
class ITaskLink {
public:
    virtual uint32_t postEvent(int32_t taskId, uint32_t bits) = 0;
    // A request to the kernel (8 state, 14 and 20 connection values).
    virtual uint32_t request(uint32_t command, const char* name, const KRNL_REQUEST_PARAMS& params) = 0;
    // A routed command (0x606 to device control, 0x1601 to the fader task).
    virtual uint32_t command(KRNL_COMMAND* command) = 0;
    virtual uint32_t registerCyclic(KRNL_CYCLIC_EVENT* record, uint32_t bits, uint32_t initialMs,
                                    uint32_t periodMs) = 0;
    virtual uint32_t unregisterCyclic(KRNL_CYCLIC_EVENT* record) = 0;
    virtual ~ITaskLink() = default;
};

// Facilities of other parts of the console the task consults. Each may be
// left null: the defaults are the console's own (adapter list, scene list,
// model setting, operating mode, folders) or, where no such part exists in
// this program, the answer that keeps the task from acting on its own
// (no mirroring, so no automatic synchronisation).
struct ComCtrlTaskHooks {
    // The console network adapter's IPv4 address (network byte order).
    uint32_t (*nicAddress)(uint32_t unitId, uint32_t* address) = nullptr;
    bool (*sceneListReady)() = nullptr;
    // Console execution mode with console model type 2.
    bool (*consoleModelType2)() = nullptr;
    const char* (*operatingModeName)() = nullptr;
    // The mirroring document's state of a unit order, and whether it runs.
    int (*mirroringState)(uint32_t unitOrder) = nullptr;
    bool (*mirroringRunning)() = nullptr;
    // Folders of the two directory synchronizers and the system log.
    const char* (*folderPath)(const char* name, uint32_t unitOrder) = nullptr;
    // The console's event buffer for "preana_ssaction" (at most 256 bytes).
    uint32_t (*preAnalysisContent)(char* buffer, uint32_t size) = nullptr;
    // The engines' port (0: the console network's 49472).
    uint16_t enginePort = 0;
};
void comctrl_setTaskHooks(const ComCtrlTaskHooks& hooks);
const ComCtrlTaskHooks& comctrl_taskHooks();

// ---- small helpers handed to the components ---------------------------------------------------

// The lock of every command repository: kernel semaphore 7.
class TcmMutex : public TCM::IMutex {
public:
    void lock() override;
    void unlock() override;
};

// The wake-up of every command repository: a posted command wakes the task.
class TcmTrigger : public TCM::ITrigger {
public:
    TcmTrigger(ITaskLink* link, int32_t taskId) : link_(link), taskId_(taskId) {}
    void posted(uint32_t clientId) override;
    void finished(uint32_t clientId) override;

private:
    ITaskLink* link_;
    int32_t taskId_;
};

// Leaves out empty scene files (".dms" or ".DMS" of size 0) of a folder.
class DirSyncNbsStrategy : public IDirSyncStrategy {
public:
    void setAccessor(IFileAccessor* accessor) { accessor_ = accessor; }
    bool isIgnored(const char* path) override;

private:
    IFileAccessor* accessor_ = nullptr;
};

// ---- the task --------------------------------------------------------------------------------

struct ComCtrlSyncRecord {
    int32_t state = 0;
    uint8_t ack = 0;
    uint8_t tentative = 0;
    uint8_t resync = 0;
    uint8_t rootChanged[16] = {};
    uint8_t loadResync = 0;
    uint8_t candidate = 0;
    uint32_t direction = 2;
    uint32_t timer = 0;
    uint32_t unitId = 0;

    bool synchronised() const { return state == 0 && ack == 2; }
    bool hasMarks() const;
    bool hasUnit() const { return unitId != 0 && (unitId & 0xFF) != 0xFF; }
};

struct ComCtrlConnection {
    int32_t state = 0;
    VCOM::VComSocketAddress peer;
    uint16_t port = 0;
    uint16_t disappeared = 0;
    uint32_t unitId = 0;
};

class ComCtrlAbstractTask : public VCOM::IVComWakeupFunction, public IEventObserver {
public:
    class ComCtrlNotificationAdjuster : public INotificationAdjuster {
    public:
        uint32_t adjust(bool ignored, int32_t unitOrder, bool notify) override;
        uint32_t purpose[COMCLI_UNIT_ORDERS] = {0, 0};
    };

    ComCtrlAbstractTask();
    ~ComCtrlAbstractTask() override;
    ComCtrlAbstractTask(const ComCtrlAbstractTask&) = delete;
    ComCtrlAbstractTask& operator=(const ComCtrlAbstractTask&) = delete;

    // The task body: resolves the tasks, starts, loops until told to end.
    int run(const char* parent, const char* own, uint32_t value);

    // The parts of run, for a task driven by its owner (tests): start with
    // the given link, task ids and sysinfo accessor; one pass of the loop for
    // the task flags and event bits; the orderly end.
    uint32_t start(ITaskLink* link, int32_t ownTask, uint16_t ownMailbox, uint16_t kernelMailbox,
                   uint16_t replyMailbox, SysInfo* info);
    void handle(uint32_t flags, uint32_t events);
    void stop();
    // A message of the task's mailbox; answers whether it ends the task.
    bool onMessage(uint32_t receipt, KRNL_COMMAND* buffer, uint16_t state);

    // VCOM::IVComWakeupFunction
    uint32_t wakeup(uint16_t id, VCOM::IVCom* socket) override;

    // IEventObserver
    uint32_t publishDirection(uint32_t unitOrder, uint32_t unitId, uint32_t ownUnitId, uint32_t direction,
                              uint32_t purpose) override;
    uint32_t hold() override;
    bool isSynchronisedAndPaired(uint32_t unitOrder) override;
    bool isUnitMode(const char* text, uint32_t length) override;
    uint32_t getConnectState(uint32_t unitOrder, uint32_t* progress, uint32_t* snapshotState) override;
    IMemoryFacade* findMemoryRoot(uint32_t unitOrder, uint32_t kind, uint32_t index, const char* rootName) override;

    virtual uint32_t releaseUnits() = 0;
    virtual void onStarted() {}
    virtual void afterEvents() {}
    virtual void onStopping() {}
    virtual uint32_t getEventPattern() = 0;
    virtual uint32_t onUnitIdChanged(uint32_t id) = 0;
    virtual uint32_t onUnitCodeChanged(uint32_t code) = 0;
    virtual uint32_t updateTargetUnits(IMemoryFacade* list, bool initial) = 0;
    virtual uint32_t onConnectProgressChanged(uint32_t unitOrder, uint32_t progress);
    virtual void handleEvents(uint32_t events) = 0;
    virtual uint32_t handleUnitFlags(uint32_t flags) = 0;
    virtual uint32_t getConnectProgress(uint32_t unitOrder) = 0;
    virtual ServerUnit* getServerUnit(uint32_t unitOrder) = 0;
    virtual AbstractUnit* getUnit(uint32_t unitOrder) { return getServerUnit(unitOrder); }
    static uint32_t toDirection(uint32_t kind);
    uint32_t formatUnitItemName(char* buffer, uint32_t size, uint32_t unitType, uint32_t index, const char* item,
                                uint32_t engine);
    virtual uint32_t requestResync() { return 0; }
    virtual uint32_t onCommand(KRNL_COMMAND*) { return 0; }
    virtual uint32_t checkStartUpCondition(bool initial);
    virtual uint32_t startDirectorySync(uint32_t direction) = 0;
    uint32_t setAutoSyncPermission(uint32_t value);
    uint32_t getAutoSyncPermission(bool force);
    virtual uint32_t onDirectoryFileChanged(int32_t unitOrder, uint32_t index, uint32_t kind, const char* path,
                                            const uint8_t* hash, uint32_t hashLength);
    virtual uint32_t getUnitIdOfPeer(uint32_t unitOrder);
    virtual uint32_t acquireConsoleFacades(uint32_t notify) { (void)notify; return 0; }
    uint32_t setRemoteInfo(uint32_t unitOrder, int32_t scene, int32_t library);
    virtual uint32_t checkSnapshotSyncDone(uint32_t unitOrder);
    IMemoryFacade* getUnitFacade(uint32_t unitOrder, const char* rootName);

    // State for the owner and the tests.
    uint32_t ownUnitId() const { return ownUnitId_; }
    uint32_t ownUnitCode() const { return ownUnitCode_; }
    uint32_t cachedAutoSyncPermission() const { return autoSyncPermission_; }
    uint32_t holdCount() const { return hold_; }
    uint16_t reportedState() const { return reportedState_; }
    IMemoryFacade* rootFacade(uint32_t unitOrder, uint32_t rootIndex) const;
    TCM::CommandRepository* repository(uint32_t unitOrder, uint32_t item) const;

protected:
    // The one-second tick and its parts.
    virtual void tick();
    void keepAlive();
    void printStatus();
    void processQueuedCommands();
    void reportState(uint16_t state);
    uint32_t postEvent(int32_t taskId, uint32_t bits);
    uint32_t writeCommunication(uint32_t unitOrder, const char* name, uint32_t value, uint32_t unitId);
    uint32_t writeCommunication2(uint32_t unitOrder, uint32_t index, const char* name, uint32_t value,
                                 uint32_t unitId);
    uint32_t controlFaderCommunication(uint32_t enable, uint32_t engineAddress, uint16_t port);
    uint32_t readSysInfo(const char* collection, uint32_t index, const char* name, uint32_t element = 0);

    // Roots, facades and folders of the units.
    uint32_t createRepositories(TcmTrigger* trigger, TcmMutex* mutex);
    void removeRepositories();
    uint32_t bindUnit(uint32_t unitOrder);
    uint32_t attachRoot(uint32_t unitOrder, uint32_t rootIndex);
    uint32_t refreshRoots();
    void releaseRoots();
    uint32_t rootItemName(char* buffer, uint32_t size, uint32_t unitOrder, uint32_t rootIndex);
    const ComCtrlRootEntry* rootEntry(uint32_t rootIndex, uint32_t* position) const;
    void buildFaderMask(IMemoryFacade* mixing);
    uint32_t copyAutoSyncRecord(IMemoryFacade* from, const char* fromRoot, IMemoryFacade* to, const char* toRoot);
    uint32_t recordLastChangedFile(const char* path, uint32_t kind, const uint8_t* hash, uint32_t hashLength);
    void publishTransferCounts(uint32_t unitOrder);
    bool isEngineUnit() const { return ownUnitId_ >= 0x100 && ownUnitId_ <= 0x1FF; }
    bool isSurfaceUnit() const { return (ownUnitId_ >> 8) == 3 || (ownUnitId_ >> 8) == 6; }

    ITaskLink* link_ = nullptr;
    std::unique_ptr<ITaskLink> ownLink_;
    uint16_t kernelTask_ = 0;
    uint16_t kernelMailbox_ = 0;
    int32_t ownTask_ = 0;
    uint16_t ownMailbox_ = 0;
    uint16_t replyMailbox_ = 0;
    KRNL_CYCLIC_EVENT tickEvent_{};
    bool tickRegistered_ = false;
    ProgressMonitor monitors_[COMCLI_UNIT_ORDERS];
    DirSyncNbsStrategy strategies_[COMCLI_UNIT_ORDERS * 2];
    TCM::CommandRepository* repositories_[COMCLI_UNIT_ORDERS][2] = {};
    bool repositoriesPublished_[COMCLI_UNIT_ORDERS][2] = {};
    TCM::CommandRepository* acquiredRepositories_[COMCLI_UNIT_ORDERS][2] = {};
    uint32_t hold_ = 0;
    uint32_t holdSinceMs_ = 0;
    uint32_t withheldEvents_ = 0;
    uint32_t withheldFlags_ = 0;
    IMemoryFacade* remoteInfo_ = nullptr;
    IMemoryFacade* cache_ = nullptr;
    SysInfo ownSysInfo_;
    SysInfo* info_ = &ownSysInfo_;
    IMemoryFacade* unitList_ = nullptr;
    uint32_t ownUnitId_ = 0;
    uint32_t ownUnitCode_ = 0;
    EventExecutor* executor_ = nullptr;
    uint32_t autoSyncPermission_ = 0;
    uint32_t snapshotState_[COMCLI_UNIT_ORDERS] = {0, 0};
    uint32_t lastDirection_[COMCLI_UNIT_ORDERS] = {0, 0};
    std::vector<uint8_t> faderMask_;
    IMemoryFacade* roots_[COMCLI_UNIT_ORDERS][COMCLI_ROOTS] = {};
    IMemoryFacade* property_[COMCLI_UNIT_ORDERS] = {};
    ComCtrlNotificationAdjuster adjuster_;
    std::unique_ptr<FileAccessor> logAccessors_[COMCLI_UNIT_ORDERS];
    std::unique_ptr<FileAccessor> folderAccessors_[COMCLI_UNIT_ORDERS][2];
    bool ownBroker_ = false;
    std::unique_ptr<LocalItemBroker> localBroker_;
    std::unique_ptr<TcmTrigger> trigger_;
    TcmMutex mutex_;
    uint16_t reportedState_ = 0;
    uint32_t faderResult_[COMCLI_UNIT_ORDERS] = {0, 0};
    uint32_t faderTries_[COMCLI_UNIT_ORDERS] = {0, 0};
    uint32_t faderAddress_[COMCLI_UNIT_ORDERS] = {0, 0};
    bool stopped_ = false;
};

class ComCtrlClientTask : public ComCtrlAbstractTask, public IUnitConnectObserver {
public:
    ComCtrlClientTask();
    ~ComCtrlClientTask() override;

    // ComCtrlAbstractTask
    uint32_t releaseUnits() override;
    void onStarted() override;
    void onStopping() override;
    uint32_t getEventPattern() override { return COMCLI_EVENT_PATTERN; }
    uint32_t onUnitIdChanged(uint32_t id) override;
    uint32_t onUnitCodeChanged(uint32_t code) override;
    uint32_t updateTargetUnits(IMemoryFacade* list, bool initial) override;
    uint32_t onConnectProgressChanged(uint32_t unitOrder, uint32_t progress) override;
    void handleEvents(uint32_t events) override;
    uint32_t handleUnitFlags(uint32_t flags) override;
    uint32_t getConnectProgress(uint32_t unitOrder) override;
    ServerUnit* getServerUnit(uint32_t unitOrder) override;
    uint32_t requestResync() override;
    uint32_t onCommand(KRNL_COMMAND* command) override;
    uint32_t startDirectorySync(uint32_t direction) override;
    uint32_t onDirectoryFileChanged(int32_t unitOrder, uint32_t index, uint32_t kind, const char* path,
                                    const uint8_t* hash, uint32_t hashLength) override;
    uint32_t acquireConsoleFacades(uint32_t notify) override;

    // IEventObserver
    uint32_t onFullConnectReply(uint32_t result, uint32_t unitOrder, int32_t target, int32_t answering,
                                int32_t reason) override;
    uint32_t onPreAnalysisRequest(uint32_t unitOrder, int32_t kind, uint32_t value) override;
    uint32_t markRootChanged(uint32_t unitOrder, uint32_t unitType, uint32_t index, uint32_t kind,
                             uint32_t flagIndex, uint32_t unitCode) override;

    // IUnitConnectObserver
    uint32_t connected(int32_t unitOrder) override;
    uint32_t connectFailed(int32_t unitOrder) override;
    uint32_t disconnected(int32_t unitOrder) override;
    uint32_t onRootStateChanged(int32_t unitOrder, uint32_t rootIndex) override;
    uint32_t onDirectoryTransferDone(int32_t unitOrder, uint32_t index) override;

    // The controlled-unit list's view of one engine.
    uint32_t targetUnitAppeared(uint32_t unitOrder, uint32_t unitId, const char* version, uint32_t localAddress,
                                uint32_t peerAddress);
    uint32_t targetUnitDisappeared(bool initial, uint32_t unitOrder);
    uint32_t retrySocketConnection();
    void connectionWork();
    uint32_t connectionBaseFunc(uint32_t base, uint32_t unitOrder, ComCtrlSyncRecord* record,
                                const ComCtrlRootEntry* table, uint32_t count, IMemoryFacade* property,
                                uint32_t unitId);
    uint32_t handleConnectionRequests(const uint8_t* payload, uint32_t size);
    uint32_t pause();
    uint32_t resume();

    // State for the tests.
    const ComCtrlConnection& connection(uint32_t unitOrder) const { return connections_[unitOrder]; }
    const ComCtrlSyncRecord& engineRecord(uint32_t unitOrder) const { return engines_[unitOrder]; }
    const ComCtrlSyncRecord& rackRecord(uint32_t unitOrder, uint32_t index) const
    {
        return racks_[unitOrder][index];
    }
    uint32_t pauseState() const { return pauseState_; }
    bool changed() const { return changed_ != 0; }
    bool replyPending() const { return replyPending_ != 0; }

protected:
    void tick() override;

private:
    uint32_t recreateUnits();
    void deleteUnits();
    uint32_t ioProgress(uint32_t unitOrder, const ComCtrlSyncRecord& record) const;
    uint32_t notifyChangedEngineConnection(uint32_t unitOrder);
    uint32_t notifyChangedCommonConnection(uint32_t unitOrder, uint32_t unitType, uint32_t index,
                                           const char* name);
    void publishRecord(uint32_t unitOrder, uint32_t recordIndex);
    ComCtrlSyncRecord* recordAt(uint32_t unitOrder, uint32_t recordIndex);
    uint32_t countIoTargets(uint32_t unitOrder, bool changedOnly);
    void applyIoEntry(uint32_t unitOrder, uint32_t recordIndex, uint32_t unitId, uint32_t status);
    void clearMirrorRoots(uint32_t unitOrder, uint32_t base, const ComCtrlRootEntry* table, uint32_t count,
                          int resetMode);
    bool rootPresent(IMemoryFacade* property, const ComCtrlRootEntry& entry, bool io) const;
    bool takesPart(int32_t state, const ComCtrlRootEntry& entry, bool present) const;
    uint32_t rootDirection(const ComCtrlSyncRecord& record, const ComCtrlRootEntry& entry, int32_t state) const;
    uint32_t tellRoot(ServerUnit* unit, uint32_t index, uint32_t direction, bool acceptPeer);
    uint32_t attachStep(uint32_t base, uint32_t unitOrder, ComCtrlSyncRecord* record,
                        const ComCtrlRootEntry* table, uint32_t count, IMemoryFacade* property);
    uint32_t analysisStep(uint32_t base, uint32_t unitOrder, const ComCtrlRootEntry* table, uint32_t count,
                          IMemoryFacade* property, bool io);
    void startAnalysis(uint32_t base, uint32_t unitOrder, const ComCtrlRootEntry* table, uint32_t count,
                       IMemoryFacade* property, bool io);
    bool autoSyncChecks(uint32_t base, uint32_t unitOrder, ComCtrlSyncRecord* record,
                        const ComCtrlRootEntry* table, uint32_t count, IMemoryFacade* property, bool io);
    bool lastChangedFileMatches(IMemoryFacade* property);
    uint32_t startFullConnection(uint32_t direction, uint32_t targetUnitId, ServerUnit* unit, uint32_t reason);
    uint32_t sendPreAnalysisReply(uint32_t result, uint32_t code);
    bool engineLive(uint32_t unitOrder) const;
    bool engineTransferRunning(uint32_t unitOrder);
    void logSyncEvent(const char* what, uint32_t direction, uint32_t unitId);
    IMemoryFacade* facadeFor(uint32_t unitOrder, const char* rootName, IMemoryFacade** slot);
    void copyNetworkConfig(std::vector<uint8_t>* out);
    void startSnapshotSync();
    bool peerHasRoot(uint32_t unitOrder, uint32_t rootIndex) const;
    bool pendingDifferences(uint32_t unitOrder, uint32_t rootIndex, uint32_t direction, bool* acted);
    void resetRecord(ComCtrlSyncRecord& record);

    uint8_t changed_ = 0;
    uint32_t pauseState_ = 0;
    std::unique_ptr<ServerUnit> units_[COMCLI_UNIT_ORDERS];
    VCOM::VComSocketAddress local_;
    ComCtrlConnection connections_[COMCLI_UNIT_ORDERS];
    ComCtrlSyncRecord engines_[COMCLI_UNIT_ORDERS];
    ComCtrlSyncRecord racks_[COMCLI_UNIT_ORDERS][COMCLI_RACKS];
    ComCtrlSyncRecord csio_[COMCLI_UNIT_ORDERS][COMCLI_CSIO_UNITS];
    IMemoryFacade* snakeNetwork_[COMCLI_UNIT_ORDERS] = {};
    IMemoryFacade* consoleNetwork_[COMCLI_UNIT_ORDERS] = {};
    IMemoryFacade* consoleStatus_ = nullptr;
    IMemoryFacade* consoleSetup_ = nullptr;
    uint32_t rackEngines_[COMCLI_UNIT_ORDERS] = {0, 0};
    uint32_t csioEngines_[COMCLI_UNIT_ORDERS] = {0, 0};
    uint32_t transfersDone_[COMCLI_UNIT_ORDERS] = {0, 0};
    KRNL_COMMAND reply_{};
    uint8_t replyPending_ = 0;
    struct NetworkConfig {
        std::vector<uint8_t> first, second;
        int state = 0;
    } network_[COMCLI_UNIT_ORDERS];
    // Roots whose differences were sent for resolution and are examined
    // again once their association is over.
    std::bitset<COMCLI_ROOTS> resolving_[COMCLI_UNIT_ORDERS];
    bool fullConnectOutstanding_[COMCLI_UNIT_ORDERS] = {false, false};
};

} // namespace ComControl
