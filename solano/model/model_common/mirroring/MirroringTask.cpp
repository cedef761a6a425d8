#include "MirroringTask.h"

#include <cstring>

#include "Facade.h"
#include "olib_OVariant.h"

namespace Mirroring {

namespace {

constexpr uint32_t kFailure = 0x80000000;
constexpr uint32_t kRequestMirrorApiReady = 26;
constexpr uint16_t kCommandRevertTable = 0x801;
constexpr uint16_t kCommandMask = 0x7f;
constexpr uint16_t kCommandRevert = 1;
constexpr char kRunningModePath[] = "UnitStatus/Mirroring/RunningMode";

const PLATFORM_FACADE_ENTRY kFacades[] = {
    {"Engine00/Setup", 15, 1},          {"Engine00/Property", 18, 1},       {"Engine01/Property", 18, 1},
    {"Engine00/SnakeNetwork", 22, 1},   {"Engine01/SnakeNetwork", 22, 1},   {"Engine00/ConsoleNetwork", 24, 1},
    {"Engine01/ConsoleNetwork", 24, 1},
};

int propertyEngine(const char* rootName)
{
    if (rootName == nullptr)
        return -1;
    if (std::strcmp(rootName, "Engine00/Property") == 0)
        return 0;
    if (std::strcmp(rootName, "Engine01/Property") == 0)
        return 1;
    return -1;
}

} // namespace

MirroringTask::MirroringTask(IMirroringPort* port) : port_(port != nullptr ? port : this)
{
    cycle_.initialMs = 0;
    cycle_.periodMs = kCycleMs;
    cycle_.bits = kCycleBit;
}

MirroringTask::~MirroringTask() = default;

uint32_t MirroringTask::getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count)
{
    *events = &cycle_;
    *count = 1;
    return 0;
}

// A bounded wait: the task also wakes when its cycle should have and
// never blocks the kernel's stop on a missed event.
uint32_t MirroringTask::getEventTimeout(int32_t* ms)
{
    *ms = int32_t(kCycleMs);
    return 0;
}

uint32_t MirroringTask::getEventPattern(uint32_t* pattern)
{
    *pattern = kCycleBit | MirroringDoc::kEventRequest | MirroringDoc::kEventNotify;
    return 0;
}

void MirroringTask::onSysInfoChanged(SysInfo*) { doc_->onSystemInfoChanged(); }

uint32_t MirroringTask::onCommand(KRNL_COMMAND* command)
{
    if (command != nullptr && (command->commandWord & kCommandMask) == kCommandRevert)
        doc_->mergeRevertTable(command->payload);
    return 0;
}

void MirroringTask::onEvent(uint32_t events)
{
    if (events & kCycleBit)
        doc_->onCycle(kCycleMs);
    if (events & MirroringDoc::kEventRequest)
        doc_->processPendingRequest();
    if (events & MirroringDoc::kEventNotify)
        doc_->notifyObservers(0);
}

void MirroringTask::onFacadeChanged(const char* rootName, DeviceControl::IFacade*)
{
    const int engine = propertyEngine(rootName);
    if (engine >= 0)
        doc_->onRunningModeChanged(uint32_t(engine));
}

void MirroringTask::onStart()
{
    getTaskId(&taskId_);
    doc_->initialize(port_);
    doc_->onSystemInfoChanged();
    setMirroringDoc(doc_);
    KRNL_REQUEST_PARAMS ready{};
    ready.p2 = 1;
    sendRequest(kRequestMirrorApiReady, &ready);
}

void MirroringTask::onIdle() {}

void MirroringTask::onStop() { resetMirroringDoc(); }

void MirroringTask::getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count)
{
    *list = kFacades;
    *count = uint32_t(sizeof kFacades / sizeof kFacades[0]);
}

void MirroringTask::onFacadeAttached(const char* rootName, DeviceControl::IFacade* facade)
{
    const int engine = propertyEngine(rootName);
    if (engine >= 0)
        property_[engine] = facade;
}

bool MirroringTask::hasProperty(uint32_t engine)
{
    return engine <= 1 && property_[engine].load() != nullptr;
}

void MirroringTask::onFacadeDetached(const char* rootName, DeviceControl::IFacade*)
{
    const int engine = propertyEngine(rootName);
    if (engine >= 0)
        property_[engine] = nullptr;
}

uint32_t MirroringTask::runningMode(uint32_t engine, uint32_t* mode)
{
    DeviceControl::IFacade* property = engine > 1 ? nullptr : property_[engine].load();
    if (mode == nullptr || property == nullptr)
        return kFailure;
    OVariant value;
    const uint32_t indices[3] = {0, 0, 0};
    const uint32_t r = uint32_t(property->getPrm(&value, nullptr, nullptr, kRunningModePath,
                                                         uint32_t(sizeof kRunningModePath), indices, 3, false));
    if (r & kFailure)
        return r;
    uint8_t ok = 0;
    *mode = value.getInteger(&ok);
    return ok ? 0 : kFailure;
}

uint32_t MirroringTask::communication(CommunicationInfo* info)
{
    if (info == nullptr)
        return kFailure;
    SysInfo* sys = getSysInfo();
    CommunicationInfo read;
    for (uint32_t e = 0; e < 2; ++e) {
        EngineLink& link = read.engines[e];
        uint32_t r = sys->getInt("Communication", e, "TargetUnitID", 0, &link.unitId);
        r |= sys->getInt("Communication", e, "ConnectProgress", 0, &link.progress);
        for (uint32_t i = 0; i < kRacks; ++i) {
            r |= sys->getInt("Communication", e, "TargetRIOID", i, &link.rackIds[i]);
            r |= sys->getInt("Communication", e, "ConnectTRNProgress", i, &link.rackProgress[i]);
        }
        for (uint32_t i = 0; i < kCsio; ++i) {
            r |= sys->getInt("Communication", e, "TargetCSIOID", i, &link.csioIds[i]);
            r |= sys->getInt("Communication", e, "ConnectCSIOProgress", i, &link.csioProgress[i]);
        }
        // A console without the collection keeps the document's last view.
        if (r & kFailure)
            return r;
    }
    *info = read;
    return 0;
}

uint32_t MirroringTask::postEvent(uint32_t bits) { return krnl_postEvent(taskId_, bits); }

// Engine events go out through the console's event sender, which a desktop
// without engines does not run: the request is refused, not dropped
// silently.
uint32_t MirroringTask::sendMirroringEvent(uint32_t, uint32_t, uint32_t) { return kFailure; }

uint32_t MirroringTask::sendRevertTable(const uint8_t* table, uint32_t size)
{
    if (table == nullptr || size > KRNL_COMMAND_PAYLOAD)
        return kFailure;
    uint8_t payload[KRNL_COMMAND_PAYLOAD] = {};
    std::memcpy(payload, table, size);
    return sendCommand(kCommandRevertTable, payload, nullptr);
}

} // namespace Mirroring

int mirror_main(const char* parentName, const char* ownName, void*)
{
    auto task = std::make_unique<Mirroring::MirroringTask>();
    task->run(parentName, ownName);
    return 0;
}
