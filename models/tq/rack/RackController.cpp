#include "RackController.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "DescriptorLoader.h"
#include "RackDescriptors.h"
#include "RackGeometry.h"
#include "RackMemoryCallback.h"
#include "olib_OVariant.h"

namespace tq::rack {
namespace {

constexpr MMS::Result kFailed = 0x80000000u;
constexpr const char kStagingRoot[] = "KestrelPlugin20120214";
constexpr const char kSlotPath[] = "Slot/Plugin";
// Room for one exported slot with its path records.
constexpr uint32_t kSlotExportBytes = 10240;

bool IsFailure(MMS::Result r) { return (r & 0x80000000u) != 0; }

MMS::Result SlotAddress(MMS::IField& field, std::array<uint32_t, 5>* ids, uint32_t* levels)
{
    return field.getNodeIds(ids->data(), levels, 5, nullptr, kSlotPath, uint32_t(sizeof kSlotPath - 1));
}

// Holds a field's whole lock (every section of it) for a scope.
class WholeFieldLock {
public:
    explicit WholeFieldLock(MMS::IField& field) : mutex_(field.getMutex())
    {
        if (mutex_)
            mutex_->lock();
    }
    ~WholeFieldLock()
    {
        if (mutex_)
            mutex_->unlock();
    }
    WholeFieldLock(const WholeFieldLock&) = delete;
    WholeFieldLock& operator=(const WholeFieldLock&) = delete;

private:
    MMS::IMutex* mutex_;
};

} // namespace

std::unique_ptr<StagingTree> StagingTree::Make(MMS::Result* result)
{
    MMS::Result ignored = 0;
    MMS::Result& r = result ? *result : ignored;
    std::unique_ptr<StagingTree> tree(new StagingTree);
    tree->field_.field = std::make_unique<MMS::Field>(nullptr, nullptr);
    MMS::DescriptorLoadReport report;
    r = mms_loadDefinitionXmlText(tree->field_.field.get(), kStagingRoot, uint32_t(sizeof kStagingRoot - 1),
                                  kStagingRoot, uint32_t(sizeof kStagingRoot - 1), kPluginSlotDescriptor,
                                  uint32_t(std::strlen(kPluginSlotDescriptor)), MMS::kFinishReady, nullptr, 0, &report);
    if (!IsFailure(r) && (report.skippedCollections || report.skippedParameters || report.refusedValues))
        r = kFailed;
    if (!IsFailure(r))
        r = SlotAddress(*tree->field_.field, &tree->ids_, &tree->levels_);
    if (!IsFailure(r))
        r = tree->accessor_.bindRackAccessor(tree->field_.field.get());
    if (IsFailure(r))
        return nullptr;
    r = 0;
    return tree;
}

MMS::Result StagingTree::copySlot(MMS::IField& mixing, uint32_t slot)
{
    std::array<uint32_t, 5> ids{};
    uint32_t levels = 0;
    if (slot >= kRackSlots || IsFailure(SlotAddress(mixing, &ids, &levels)) || levels != levels_)
        return kFailed;
    std::vector<uint8_t> buffer(kSlotExportBytes);
    const uint32_t from[5] = {slot, 0, 0, 0, 0};
    uint32_t written = 0;
    // The export takes the follower's marks of the slot with it.
    MMS::Result r = mixing.exportDataFast(buffer.data(), uint32_t(buffer.size()), &written, nullptr, ids.data(), from,
                                          levels, false, 0, true, true, kFollowerClient, nullptr, 0);
    if (IsFailure(r))
        return (r << 4) | 0x80000003u;
    const uint32_t to[5] = {};
    r = field_.field->importDataById(buffer.data(), written, nullptr, 0, nullptr, ids_.data(), to, levels_, false, 0,
                                     0, 0, nullptr);
    if (IsFailure(r))
        return (r << 4) | 0x80000005u;
    return 0;
}

MMS::Result RackController::refreshSlot(uint32_t slot, bool unmountEmpty)
{
    if (slot >= kRackSlots || !host_.isOpen())
        return kFailed;
    std::lock_guard lock(racks_.registry->mutex());
    // With a staging tree the slot is read from one copy of it.
    const CKestrelParameterAccessor& source = staging_ ? staging_->slot() : memory_;
    const uint32_t at = staging_ ? 0 : slot;
    if (staging_ && (!memory_.field() || IsFailure(staging_->copySlot(*memory_.field(), slot))))
        return kFailed;
    std::string name;
    if (source.getRackPluginName(&name, at) & 0x80000000u)
        return kFailed;
    if (name.empty()) {
        if (unmountEmpty && host_.mountWithValues(0, int32_t(slot), name, nullptr, 0, nullptr, 0, 0, 0) < 0)
            return kFailed;
        return 0;
    }
    std::vector<uint32_t> defaults;
    int32_t dual = 0;
    if (racks_.registry->getClassDefaultValues(name, &defaults) < 0 ||
        racks_.registry->isDualMonoPlugin(name, &dual) < 0)
        return kFailed;
    const size_t perSide = dual ? defaults.size() / 2 : defaults.size();
    if (perSide > kRackValuesPerSide)
        return kFailed;
    std::vector<uint32_t> values[2];
    int32_t bypass[2] = {0, 0};
    for (uint32_t side = 0; side < 2; ++side) {
        const size_t count = side == 0 || dual ? perSide : 0;
        for (size_t n = 0; n < count; ++n) {
            int32_t v = 0;
            if (source.getRackParameter(&v, at, side, uint32_t(n)) & 0x80000000u)
                return kFailed;
            values[side].push_back(uint32_t(v));
        }
        if (source.getRackBypass(&bypass[side], at, side) & 0x80000000u)
            return kFailed;
    }
    return host_.mountWithValues(0, int32_t(slot), name, values[0].data(), uint32_t(values[0].size() * 4),
                                 values[1].data(), uint32_t(values[1].size() * 4), bypass[0], bypass[1]) < 0
               ? kFailed
               : 0;
}

MMS::Result RackController::refreshAllSlots(bool unmountEmpty, uint32_t* failedSlots)
{
    uint32_t failed = 0;
    for (uint32_t slot = 0; slot < kRackSlots; ++slot)
        if (refreshSlot(slot, unmountEmpty) & 0x80000000u)
            ++failed;
    if (failedSlots)
        *failedSlots = failed;
    return failed ? kFailed : 0;
}

MMS::Result RackController::sampleRateOfCode(uint32_t code, uint32_t* rate)
{
    if (!rate)
        return kFailed;
    *rate = code <= 16 && code % 4 == 0 ? 44100 : 48000;
    return 0;
}

std::vector<RackController::Run> RackController::runsOf(const std::vector<std::pair<uint32_t, uint32_t>>& numbered)
{
    std::vector<Run> runs;
    for (const auto& [number, value] : numbered) {
        if (runs.empty() || runs.back().first + runs.back().values.size() != number)
            runs.push_back(Run{number, {}});
        runs.back().values.push_back(value);
    }
    return runs;
}

MMS::Result RackController::synchronize(const std::function<void(uint8_t)>& edited)
{
    MMS::IField* field = memory_.field();
    if (!field || !host_.isOpen())
        return kFailed;
    std::lock_guard lock(racks_.registry->mutex());
    const int32_t now = mode();
    // A root marked changed as a whole (one added after the clients were
    // registered) is refused before the first switch, its marks kept for a
    // later walk; otherwise the walk below takes its marked elements.
    const MMS::Result whole = field->getTaskFlag(nullptr, kFollowerClient, false);
    if (!IsFailure(whole) && whole != 0) {
        if (now == RackMode::kUnset)
            return kFailed;
        field->getTaskFlag(nullptr, kFollowerClient, true);
    }
    bool remount[kRackSlots] = {};
    // (slot, side) -> changed (number, value), in the order the walk finds them.
    std::map<std::pair<uint32_t, uint32_t>, std::map<uint32_t, uint32_t>> values;
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, int32_t>> bypasses;
    auto report = [&](uint8_t origin) {
        if (edited && origin != kQuietOrigin)
            edited(origin);
    };
    uint32_t ids[8] = {};
    uint32_t indices[8] = {};
    uint32_t levels = 0;
    for (;;) {
        OVariant value;
        uint8_t origin = 0;
        if (field->getNextChangedPrmById(&value, &origin, ids, indices, &levels, 8, nullptr, true, kFollowerClient) &
            0x80000000u)
            break;
        const uint32_t slot = indices[0];
        // In mode 0 a change is taken and goes no further.
        if (origin == kInstanceOrigin || slot >= kRackSlots || now == 0)
            continue;
        switch (memory_.entryOf(ids, levels)) {
        case CKestrelParameterAccessor::kPluginName:
            remount[slot] = true;
            report(origin);
            break;
        case CKestrelParameterAccessor::kParameter:
            values[{slot, indices[2]}][indices[3]] = uint32_t(value.getInteger());
            report(origin);
            break;
        case CKestrelParameterAccessor::kBypass:
            bypasses.push_back({{slot, indices[2]}, int32_t(value.getInteger())});
            report(origin);
            break;
        default:
            break;
        }
    }
    uint32_t failed = 0;
    for (uint32_t slot = 0; slot < kRackSlots; ++slot)
        if (remount[slot] && (refreshSlot(slot, true) & 0x80000000u))
            ++failed;
    for (const auto& [at, changed] : values) {
        const auto [slot, side] = at;
        // A remounted slot took every value from the memory already.
        uint32_t count = 0;
        if (remount[slot] || racks_.host->getSideParameterCount(0, int32_t(slot), int32_t(side), &count) < 0)
            continue;
        std::vector<std::pair<uint32_t, uint32_t>> kept;
        for (const auto& [number, v] : changed)
            if (number < count)
                kept.push_back({number, v});
        for (const Run& run : runsOf(kept))
            if (racks_.host->setParameterValues(0, int32_t(slot), int32_t(side), run.first, run.values.data(),
                                                uint32_t(run.values.size())) < 0)
                ++failed;
    }
    for (const auto& [at, bypass] : bypasses) {
        int32_t id = 0;
        if (!remount[at.first] && racks_.host->getInstanceId(0, int32_t(at.first), &id) >= 0 &&
            racks_.host->setBypass(0, int32_t(at.first), int32_t(at.second), bypass) < 0)
            ++failed;
    }
    return failed ? kFailed : 0;
}

} // namespace tq::rack

namespace tq::rack {

MMS::Result RackController::rewriteRunningSlots(uint32_t* written)
{
    if (written)
        *written = 0;
    MMS::IField* field = memory_.field();
    if (!field || !host_.isOpen())
        return kFailed;
    // Host first, then the memory: the order every mount takes them in.
    std::lock_guard lock(racks_.registry->mutex());
    WholeFieldLock whole(*field);
    // The slots the worker wrote that their plug-ins have not taken yet.
    bool pending[kRackSlots] = {};
    uint32_t ids[8] = {};
    uint32_t indices[8] = {};
    uint32_t levels = 0;
    while (!IsFailure(field->getNextChangedAddressById(ids, indices, &levels, 8, nullptr, false, kFollowerClient))) {
        if (levels == 0)
            break;
        if (indices[0] < kRackSlots)
            pending[indices[0]] = true;
    }
    uint32_t failed = 0;
    for (uint32_t slot = 0; slot < kRackSlots; ++slot) {
        int32_t id = 0;
        if (pending[slot] || racks_.host->getInstanceId(0, int32_t(slot), &id) < 0)
            continue;
        if (host_.writeSlotToMemory(0, int32_t(slot)) < 0)
            ++failed;
        else if (written)
            ++*written;
    }
    return failed ? kFailed : 0;
}

} // namespace tq::rack
