// The console's current memories as raw bytes: an image taken once and
// compared later tells whether anything at all moved in between.
#include "RealKx40Console.h"
#include "RealKx40ConsoleDetail.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "BridgePlatform.h"
#include "Broker.h"
#include "CollectionBuilder.h"
#include "ConsoleBoot.h"
#include "ConsoleLibraryLists.h"
#include "ConsoleLinks.h"
#include "DevCtrlAbstractTask.h"
#include "DevCtrlCommon.h"
#include "Facade.h"
#include "FieldImpl.h"
#include "FieldWrapper.h"
#include "LibraryFunctions.h"
#include "ModelAccess.h"
#include "ModelDataCollection.h"
#include "ModelResults.h"
#include "PlatformInterface.h"
#include "PrmSemaphore.h"
#include "ProjectFile.h"
#include "RackTypes.h"
#include "Root.h"
#include "SceneListFunc.h"
#include "ShowFileCheck.h"
#include "WorkingFolder.h"
#include "krnl.h"
#include "olib_log.h"
#include "plfu_paths.h"
#include "scenelist/SceneFileWriter.h"
#include "snapshot_api.h"


namespace Kx40 {

using console_detail::failedWith;
using console_detail::gui;
using console_detail::isFailure;
using console_detail::noPlatform;

namespace {

// The current-memory roots of the model data's cores, by the memory that
// holds them: mixing (and its current view), processing, scene information
// and Coral racks, in both their plain and current kinds (the same registry
// item serves both; a memory met twice is taken once).
bool isCurrentMemoryKind(uint32_t rootKind)
{
    switch (rootKind) {
    case 0: case 1:    // Mixing, CurrentMixing
    case 4: case 5:    // Processing, CurrentProcessing
    case 25: case 26:  // SceneInfo, CurrentSceneInfo
    case 33: case 34:  // CoralRack, CurrentCoralRack
        return true;
    default:
        return false;
    }
}

// The memory a model core reads and writes through: the facade's memory
// (its local copy while one is in force), not the facade's own face, which
// gives no raw bytes.
MMS::IField* memoryOf(ModelFramework::IModelAccess* access)
{
    MMS::IField* field = access ? access->getField() : nullptr;
    if (auto* wrapper = dynamic_cast<DeviceControl::IFieldWrapper*>(field)) {
        auto* facade = dynamic_cast<DeviceControl::ReadonlyFacade*>(wrapper->facade());
        return facade ? facade->currentField() : nullptr;
    }
    return field;
}

struct RootImage {
    MMS::IField* field = nullptr;
    std::string rootId;
    const uint8_t* memory = nullptr;
    std::vector<uint8_t> bytes;
};

// Holds a memory's read lock for a scope.
class ReadLock {
public:
    explicit ReadLock(MMS::IField* field) : mutex_(field->getMutex())
    {
        if (mutex_ && isFailure(mutex_->lockRead()))
            mutex_ = nullptr, failed_ = true;
    }
    ~ReadLock()
    {
        if (mutex_)
            mutex_->unlockRead();
    }
    bool failed() const { return failed_; }

private:
    MMS::IMutex* mutex_;
    bool failed_ = false;
};

// Visits every root of the current memories under its memory's read lock,
// with its data bytes; false when a memory or root cannot be reached or the
// visitor says so.
template <typename Visit>
bool forEachCurrentRoot(Visit visit)
{
    UI::PAPlatformInterface* platform = gui();
    ModelFramework::ModelCoreCollectionBuilder* builder = platform ? platform->builder() : nullptr;
    if (!builder)
        return false;
    std::vector<MMS::IField*> seen;
    const uint32_t entries = builder->getEntryCount();
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t unitType = 0, unitNumber = 0, rootKind = 0;
        ModelFramework::IModelAccess* access = builder->getEntry(i, &unitType, &unitNumber, &rootKind);
        if (!access || !isCurrentMemoryKind(rootKind))
            continue;
        MMS::IField* field = memoryOf(access);
        if (!field)
            return false;
        if (std::find(seen.begin(), seen.end(), field) != seen.end())
            continue;
        seen.push_back(field);
        // The whole root's memory record (the one by node ids leaves the data
        // out), under the memory's read lock, as is the copy or comparison.
        auto* memory = dynamic_cast<MMS::Field*>(field);
        if (!memory)
            return false;
        const ReadLock lock(field);
        if (lock.failed())
            return false;
        uint32_t roots = 0;
        if (isFailure(field->getRootNum(&roots)))
            return false;
        for (uint32_t r = 0; r < roots; ++r) {
            char id[25] = {};
            MMS::RootMemoryInfo info;
            if (isFailure(field->getRootId(id, r)) || isFailure(memory->base().getMemoryInfo(id, &info)))
                return false;
            if (!visit(field, std::string(id, strnlen(id, 24)), info.dataMemory, info.dataSize))
                return false;
        }
    }
    return !seen.empty();
}

} // namespace

ConsoleResult RealKx40Console::keepMemoryImage(MemoryImage& image)
{
    image = MemoryImage{};
    auto roots = std::make_shared<std::vector<RootImage>>();
    const bool taken = forEachCurrentRoot([&](MMS::IField* field, std::string id, const uint8_t* memory,
                                              uint32_t size) {
        if (size && !memory)
            return false;
        roots->push_back(RootImage{field, std::move(id), memory, std::vector<uint8_t>(memory, memory + size)});
        return true;
    });
    if (!taken)
        return ConsoleResult::failure(ConsoleStatus::Failed, 0x80000000u,
                                      "the console's current memory could not be copied");
    image.owner = this;
    image.bytes = std::move(roots);
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::compareMemoryImage(const MemoryImage& image, bool& same)
{
    same = false;
    if (image.empty() || image.owner != this)
        return ConsoleResult::failure(ConsoleStatus::Refused, 0, "no memory image of this console to compare with");
    const auto& roots = *static_cast<const std::vector<RootImage>*>(image.bytes.get());
    std::size_t at = 0;
    bool equal = true;
    const bool reached = forEachCurrentRoot([&](MMS::IField* field, const std::string& id, const uint8_t* memory,
                                                uint32_t size) {
        // The same roots in the same memories, in the same order and place.
        equal = at < roots.size() && roots[at].field == field && roots[at].rootId == id &&
                roots[at].memory == memory && roots[at].bytes.size() == size &&
                (size == 0 || std::memcmp(roots[at].bytes.data(), memory, size) == 0);
        ++at;
        return equal;
    });
    if (!reached && equal)
        return ConsoleResult::failure(ConsoleStatus::Failed, 0x80000000u,
                                      "the console's current memory could not be compared");
    same = equal && at == roots.size();
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::reset()
{
    while (openWrites_ > 0)
        closeConversionWrites();
    if (!hasPlatform())
        return startError_.empty() ? noPlatform()
                                   : ConsoleResult::failure(ConsoleStatus::NoPlatform, 0x80000000u, startError_);
    for (WaitProcessing kind : {WaitProcessing::Load, WaitProcessing::Save, WaitProcessing::Recall,
                                WaitProcessing::Store})
        setFinished(kind, false);
    return ConsoleResult::success();
}

} // namespace Kx40
