// The FADCOM task: the fader level exchange on a thread of the console's
// kernel. It reads and writes the levels through the unit's Mixing and
// Status memories, and takes its address from the network adapter the INI
// file names for the console network; with none named (a desktop) it opens
// no socket, and its start command answers that the exchange is not
// available.
#pragma once

#include <cstdint>
#include <memory>

#include "FaderLevelCom.h"
#include "PlatformTask.h"

namespace FaderExchange {

class FaderLevelTask : public PlatformTask, public ILevelStore {
public:
    static constexpr uint16_t kCommandStartStop = 1;

    FaderLevelTask();
    ~FaderLevelTask() override;

    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override;
    uint32_t getEventTimeout(int32_t* ms) override;
    uint32_t getEventPattern(uint32_t* pattern) override;
    uint32_t onCommand(KRNL_COMMAND* command) override;
    void onEvent(uint32_t events) override;
    void onFacadeChanged(const char* rootName, DeviceControl::IFacade* facade) override;
    void onStart() override;
    void onIdle() override {}
    void onStop() override;
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override;
    void onFacadeAttached(const char* rootName, DeviceControl::IFacade* facade) override;
    void onFacadeDetached(const char* rootName, DeviceControl::IFacade* facade) override;

    // The exchange, once the task started (null before and after).
    const FaderLevelCom* exchange() const { return com_.get(); }

    // The exchange's view of the unit's levels, through the attached facades.
    uint32_t readLevels(uint32_t category, int16_t* levels, uint8_t* factors, uint32_t count) override;
    uint32_t readFading(uint32_t category, uint8_t* flags, uint32_t count) override;
    uint32_t writeLevels(uint32_t category, uint32_t first, const int16_t* levels, const uint8_t* factors,
                         uint32_t count, const FaderFactorChecker& checker) override;

private:
    bool isMixing(const char* rootName) const;
    bool isStatus(const char* rootName) const;

    PLATFORM_CYCLIC_EVENT cycles_[2]{};
    uint8_t unitCategory_ = 0;
    bool categoryKnown_ = false;
    DeviceControl::IFacade* mixing_ = nullptr;
    DeviceControl::IFacade* status_ = nullptr;
    std::unique_ptr<FaderLevelCom> com_;
};

// The console network's address this unit would exchange on (host order),
// or 0 when no adapter is configured for it.
uint32_t configuredFaderAddress(uint8_t unitCategory);

} // namespace FaderExchange

// The FADCOM task body (a kernel task binding).
int fadcom_main(const char* parentName, const char* ownName, void* startArgument);
