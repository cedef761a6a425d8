#include "FaderLevelTask.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>

#include "Facade.h"
#include "olib_OVariant.h"
#include "plfu_nic.h"

namespace FaderExchange {

namespace {

constexpr uint32_t kFailure = 0x80000000;
constexpr uint32_t kMessageHead = 12;
constexpr uint8_t kUnitEngineA = 3;
constexpr uint8_t kUnitEngineB = 6;

// The channel counts of the console this program runs (categories 0-6).
constexpr std::array<uint32_t, kCategories> kCounts = {1, 144, 72, 36, 4, 24, 20};

// The level and fading parameters of categories 1-5; category 6 has none.
const char* const kLevelPaths[kCategories] = {
    nullptr, "InputChannel/Fader/Level", "Mix/Fader/Level", "Matrix/Fader/Level", "Stereo/Fader/Level",
    "DCA/Fader/Level", nullptr};
const char* const kFadingPaths[kCategories] = {
    nullptr, "Fading/InputChannel/On", "Fading/Mix/On", "Fading/Matrix/On", "Fading/Stereo/On", "Fading/DCA/On",
    nullptr};

const PLATFORM_FACADE_ENTRY kConsoleFacades[] = {{"Mixing", 7, 1}, {"Status", 7, 1}};
const PLATFORM_FACADE_ENTRY kEngineFacades[] = {{"Engine00/Mixing", 16, 1}, {"Engine00/Status", 16, 1}};

bool isEngine(uint8_t category) { return category == kUnitEngineA || category == kUnitEngineB; }

uint32_t platformClockMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t pathLength(const char* path) { return uint32_t(std::strlen(path) + 1); }

// The level path of a category, or null with the call's whole result in
// *result: nothing to do for a category without levels, a failure while
// the mixing memory is away.
const char* levelPathOf(uint32_t category, bool mixingAttached, uint32_t* result)
{
    *result = 0;
    if (category >= kCategories || kLevelPaths[category] == nullptr)
        return nullptr;
    if (!mixingAttached) {
        *result = kFailure;
        return nullptr;
    }
    return kLevelPaths[category];
}

} // namespace

uint32_t configuredFaderAddress(uint8_t unitCategory)
{
    if (unitCategory != kUnitConsole && !isEngine(unitCategory))
        return 0;
    uint32_t address = 0, mask = 0;
    // The console network's adapter as the INI file names it; the engines'
    // own network otherwise.
    if (plfu_getNicAddress(0, unitCategory == kUnitConsole ? 5 : 0, &address, &mask) != 0)
        return 0;
    return ntohl(address);
}

FaderLevelTask::FaderLevelTask()
{
    cycles_[0].periodMs = kCycleMs;
    cycles_[0].bits = kEventCycle;
    cycles_[1].periodMs = 1000;
    cycles_[1].bits = kEventSecond;
}

FaderLevelTask::~FaderLevelTask() = default;

uint32_t FaderLevelTask::getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count)
{
    *events = cycles_;
    *count = 2;
    return 0;
}

uint32_t FaderLevelTask::getEventTimeout(int32_t* ms)
{
    *ms = -1;
    return 0;
}

uint32_t FaderLevelTask::getEventPattern(uint32_t* pattern)
{
    *pattern = kEventCycle | kEventSecond | kEventReadable;
    return 0;
}

uint32_t FaderLevelTask::onCommand(KRNL_COMMAND* command)
{
    if (command == nullptr || (command->commandWord & 0x7F) != kCommandStartStop || !com_)
        return kFailure;
    // The exchange reads the command as the console's whole message, whose
    // 12-byte head (size, sender, word, pointer) the payload follows.
    uint8_t message[kMessageHead + KRNL_COMMAND_PAYLOAD] = {};
    std::memcpy(message + kMessageHead, command->payload, KRNL_COMMAND_PAYLOAD);
    return com_->command(message, sizeof message);
}

void FaderLevelTask::onEvent(uint32_t events)
{
    if (!com_)
        return;
    // The socket has no wake-up of its own here: each cycle also takes in
    // what arrived, which keeps a received level at most one cycle late.
    if ((events & kEventCycle) && com_->hasSocket())
        events |= kEventReadable;
    com_->onEvent(events);
}

void FaderLevelTask::onFacadeChanged(const char* rootName, DeviceControl::IFacade*)
{
    if (!com_ || mixing_ == nullptr || status_ == nullptr || com_->peer() == 0)
        return;
    if (isMixing(rootName))
        com_->readLevels();
}

void FaderLevelTask::onStart()
{
    if (!categoryKnown_) {
        getUnitCategory(&unitCategory_);
        categoryKnown_ = true;
    }
    FaderConfig config;
    config.unitCategory = unitCategory_;
    config.localAddress = configuredFaderAddress(unitCategory_);
    com_ = std::make_unique<FaderLevelCom>(config, kCounts, static_cast<ILevelStore*>(this), &platformClockMs);
}

void FaderLevelTask::onStop() { com_.reset(); }

void FaderLevelTask::getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count)
{
    if (!categoryKnown_) {
        getUnitCategory(&unitCategory_);
        categoryKnown_ = true;
    }
    if (unitCategory_ == kUnitConsole) {
        *list = kConsoleFacades;
        *count = 2;
    } else if (isEngine(unitCategory_)) {
        *list = kEngineFacades;
        *count = 2;
    } else {
        *list = nullptr;
        *count = 0;
    }
}

bool FaderLevelTask::isMixing(const char* rootName) const
{
    return rootName != nullptr && (std::strcmp(rootName, "Mixing") == 0 || std::strcmp(rootName, "Engine00/Mixing") == 0);
}

bool FaderLevelTask::isStatus(const char* rootName) const
{
    return rootName != nullptr && (std::strcmp(rootName, "Status") == 0 || std::strcmp(rootName, "Engine00/Status") == 0);
}

void FaderLevelTask::onFacadeAttached(const char* rootName, DeviceControl::IFacade* facade)
{
    if (isMixing(rootName))
        mixing_ = facade;
    else if (isStatus(rootName))
        status_ = facade;
    if (com_ && mixing_ != nullptr && status_ != nullptr && com_->peer() != 0)
        com_->readLevels();
}

void FaderLevelTask::onFacadeDetached(const char* rootName, DeviceControl::IFacade* facade)
{
    if (facade == mixing_ || isMixing(rootName))
        mixing_ = nullptr;
    if (facade == status_ || isStatus(rootName))
        status_ = nullptr;
}

uint32_t FaderLevelTask::readLevels(uint32_t category, int16_t* levels, uint8_t* factors, uint32_t count)
{
    uint32_t result = 0;
    const char* path = levelPathOf(category, mixing_ != nullptr, &result);
    if (path == nullptr)
        return result;
    for (uint32_t i = 0; i < count; ++i) {
        OVariant value;
        uint8_t writer = 0;
        const uint32_t indices[3] = {i, 0, 0};
        const uint32_t r = uint32_t(mixing_->getPrm(&value, &writer, nullptr, path, pathLength(path), indices, 3, false));
        if (r & kFailure) {
            result = r;
            continue;
        }
        levels[i] = int16_t(int32_t(value.getInteger()));
        factors[i] = writer;
    }
    return result;
}

uint32_t FaderLevelTask::readFading(uint32_t category, uint8_t* flags, uint32_t count)
{
    if (unitCategory_ != kUnitConsole || category >= kCategories || kFadingPaths[category] == nullptr)
        return 0;
    if (status_ == nullptr)
        return kFailure;
    const char* path = kFadingPaths[category];
    uint32_t result = 0;
    for (uint32_t i = 0; i < count; ++i) {
        OVariant value;
        const uint32_t indices[3] = {0, i, 0};
        const uint32_t r = uint32_t(status_->getPrm(&value, nullptr, nullptr, path, pathLength(path), indices, 3, false));
        flags[i] = (r & kFailure) ? 0 : uint8_t(value.getInteger() != 0);
        if (r & kFailure)
            result = r;
    }
    return result;
}

uint32_t FaderLevelTask::writeLevels(uint32_t category, uint32_t first, const int16_t* levels,
                                     const uint8_t* factors, uint32_t count, const FaderFactorChecker& checker)
{
    uint32_t result = 0;
    const char* path = levelPathOf(category, mixing_ != nullptr, &result);
    if (path == nullptr)
        return result;
    for (uint32_t i = 0; i < count; ++i) {
        if (!checker.accepts(factors[i]))
            continue;
        int32_t level = levels[i];
        OVariantArray one(&level, OVariant::TYPE_INT, sizeof level, 1);
        const uint32_t indices[3] = {first + i, 0, 0};
        const uint32_t r = uint32_t(mixing_->setPrmArray(one, nullptr, path, pathLength(path), indices, 3, false, true,
                                                         0, 0, &factors[i], nullptr));
        if (r & kFailure)
            result = r;
    }
    return result;
}

} // namespace FaderExchange

int fadcom_main(const char* parentName, const char* ownName, void*)
{
    auto task = std::make_unique<FaderExchange::FaderLevelTask>();
    task->run(parentName, ownName);
    return 0;
}
