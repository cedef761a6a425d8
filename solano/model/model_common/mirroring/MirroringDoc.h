// The mirroring document of the MIRROR task: which of the two engines is
// active and which stands by, the switch requests of the user interface,
// and, after a failover, which units the communication task has to revert
// (they were connected to the failed engine) or resume (they were in step on
// the old engine and connect to the new one).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "IMirroringDoc.h"

namespace Mirroring {

constexpr uint32_t kRacks = 24;
constexpr uint32_t kCsio = 2;
constexpr uint32_t kRevertTableSize = 108;

// Running modes of an engine.
constexpr uint32_t kModeNone = 0;
constexpr uint32_t kModeSingle = 1;   // active without mirroring
constexpr uint32_t kModeActive = 2;
constexpr uint32_t kModeStandby = 3;

// One engine's connection as the console's system information holds it.
struct EngineLink {
    uint32_t unitId = 0;
    uint32_t progress = 0;  // above 1 connected, 5 in step
    uint32_t snapshotSync = 0;
    std::array<uint32_t, kRacks> rackIds{};  // 0-11 of one rack kind, 12-23 of the other
    std::array<uint32_t, kRacks> rackProgress{};
    std::array<uint32_t, kCsio> csioIds{};
    std::array<uint32_t, kCsio> csioProgress{};
};

struct CommunicationInfo {
    std::array<EngineLink, 2> engines{};
};

// What the document needs of its task and of the console.
class IMirroringPort {
public:
    virtual ~IMirroringPort() = default;
    // The running mode an engine's "Property" memory reports.
    virtual uint32_t runningMode(uint32_t engine, uint32_t* mode) = 0;
    virtual uint32_t communication(CommunicationInfo* info) = 0;
    // Event bits to the MIRROR task (0x2 a request, 0x4 a notification).
    virtual uint32_t postEvent(uint32_t bits) = 0;
    // "MirroringEvent" with its type to an engine.
    virtual uint32_t sendMirroringEvent(uint32_t engine, uint32_t unitId, uint32_t type) = 0;
    // The revert table to the communication task.
    virtual uint32_t sendRevertTable(const uint8_t* table, uint32_t size) = 0;
    // Whether the engine's "Property" memory is reachable; by default, whether
    // its running mode can be read.
    virtual bool hasProperty(uint32_t engine)
    {
        uint32_t mode = 0;
        return (runningMode(engine, &mode) & 0x80000000u) == 0;
    }
};

class MirroringDoc : public IMirroringDoc {
public:
    static constexpr uint32_t kEventRequest = 0x2;
    static constexpr uint32_t kEventNotify = 0x4;

    MirroringDoc() = default;
    uint32_t initialize(IMirroringPort* port);

    bool isReady() override;
    uint32_t setSimulationMode(int mode) override;
    uint32_t simulateSwitch(bool toB) override;
    uint32_t addObserver(IMirroringObserver* observer) override;
    uint32_t removeObserver(IMirroringObserver* observer) override;
    bool isUnitMirrored(uint32_t unitId) override;
    uint32_t getActiveUnit(uint32_t* unitId, uint32_t* engineIndex) override;
    uint32_t getStandbyUnit(uint32_t* unitId, uint32_t* engineIndex) override;
    uint32_t getRunningModeOfUnit(uint32_t* mode, uint32_t unitId) override;
    uint32_t getRunningMode(uint32_t* mode, uint32_t engineIndex) override;
    uint32_t requestSwitch(uint32_t side, bool force) override;
    bool isPairMismatch() override;
    bool isDualActive() override;
    bool isStandbyOnly() override;
    uint32_t resolveDualActive(uint32_t unitId) override;
    uint32_t activateUnit(uint32_t unitId) override;
    uint32_t activateStandby() override;
    uint32_t dumpInfo() override;

    // The task's side.
    uint32_t processPendingRequest();
    void notifyObservers(int kind = 0);
    uint32_t onRunningModeChanged(uint32_t engine);
    uint32_t onSystemInfoChanged();
    void onCycle(uint32_t elapsedMs);
    void mergeRevertTable(const uint8_t* table);
    uint32_t sendRevertTable();

    int state() const { return state_; }
    const uint8_t* revertTable() const { return revert_.data(); }

private:
    struct Request {
        uint32_t kind = 0;  // 1 switch, 2 deactivate others, 3 activate
        uint32_t argument = 0;
        bool force = false;
    };

    uint32_t modeOf(uint32_t engine);
    uint32_t findUnitByRunningMode(uint32_t mode, uint32_t* unitId, uint32_t* index);
    int32_t findEngineOfUnit(uint32_t unitId);
    uint32_t requestRefusal() const;
    uint32_t queue(const Request& request);
    bool markFailedEngineUnits(uint32_t engine, bool checkOnly);
    bool markResumedUnits(uint32_t engine, bool checkOnly);
    void toIdle();
    void startTimeout(uint32_t ms) { timeoutMs_ = int32_t(ms); }

    std::recursive_mutex lock_;
    IMirroringPort* port_ = nullptr;
    bool initialised_ = false;
    CommunicationInfo info_;
    std::array<IMirroringObserver*, 4> observers_{};
    int state_ = 0;
    uint32_t lastActive_ = 2;
    bool validSnapshot_ = false;
    CommunicationInfo snapshot_;
    uint32_t pendingTarget_ = 2;
    std::array<uint8_t, kRevertTableSize> revert_{};
    Request pending_;
    // Fault-check time: -1 stopped, 0 expired, else milliseconds left.
    int32_t timeoutMs_ = -1;
    uint32_t accumulatorMs_ = 0;
    int simulation_ = 0;
    uint32_t simulatedActive_ = 0x101, simulatedActiveIndex_ = 0;
    uint32_t simulatedStandby_ = 0x102, simulatedStandbyIndex_ = 1;
};

} // namespace Mirroring
