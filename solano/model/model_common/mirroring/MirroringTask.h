// The MIRROR task: keeps the mirroring document, feeds it the engines'
// running modes and connection states, and carries its requests and
// notifications onto the task's own thread. On a desktop with one engine
// no Property facade attaches, so the document stays not ready and the
// task only ticks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "MirroringDoc.h"
#include "PlatformTask.h"

namespace Mirroring {

class MirroringTask : public PlatformTask, private IMirroringPort {
public:
    static constexpr uint32_t kCycleBit = 0x1;
    static constexpr uint32_t kCycleMs = 100;

    // port: where the document's reads and sends go; null for the task's own
    // port over the Property facades, the system information and the kernel.
    explicit MirroringTask(IMirroringPort* port = nullptr);
    ~MirroringTask() override;

    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override;
    uint32_t getEventTimeout(int32_t* ms) override;
    uint32_t getEventPattern(uint32_t* pattern) override;
    void onSysInfoChanged(SysInfo* info) override;
    uint32_t onCommand(KRNL_COMMAND* command) override;
    void onEvent(uint32_t events) override;
    void onFacadeChanged(const char* rootName, DeviceControl::IFacade* facade) override;
    void onStart() override;
    void onIdle() override;
    void onStop() override;
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override;
    void onFacadeAttached(const char* rootName, DeviceControl::IFacade* facade) override;
    void onFacadeDetached(const char* rootName, DeviceControl::IFacade* facade) override;

    MirroringDoc& doc() { return *doc_; }

private:
    uint32_t runningMode(uint32_t engine, uint32_t* mode) override;
    uint32_t communication(CommunicationInfo* info) override;
    uint32_t postEvent(uint32_t bits) override;
    uint32_t sendMirroringEvent(uint32_t engine, uint32_t unitId, uint32_t type) override;
    uint32_t sendRevertTable(const uint8_t* table, uint32_t size) override;
    bool hasProperty(uint32_t engine) override;

    IMirroringPort* port_;
    // Shared so that a caller holding the document outlives the task's stop.
    std::shared_ptr<MirroringDoc> doc_ = std::make_shared<MirroringDoc>();
    PLATFORM_CYCLIC_EVENT cycle_{};
    // Set on the task's thread, asked from any caller of the document.
    std::atomic<DeviceControl::IFacade*> property_[2] = {nullptr, nullptr};
    int32_t taskId_ = 0;
};

} // namespace Mirroring

// The MIRROR task body (a kernel task binding): runs the task until the
// kernel ends it.
int mirror_main(const char* parentName, const char* ownName, void* startArgument);
