// Engine mirroring as the rest of the console software sees it: the
// document of which engine is active and which stands by, reached through
// getMirroringDoc. Until the MIRROR task has registered its document, and
// after it has stopped, a null document answers every query as not ready.
#pragma once

#include <cstdint>
#include <memory>

namespace Mirroring {

class IMirroringObserver {
public:
    // kind 0: a running mode changed or a simulated switch happened; 1: a
    // fault condition persists.
    virtual void notify(int kind) = 0;
    virtual ~IMirroringObserver() = default;
};

class IMirroringDoc {
public:
    virtual ~IMirroringDoc() = default;
    virtual bool isReady() = 0;
    virtual uint32_t setSimulationMode(int mode) = 0;
    virtual uint32_t simulateSwitch(bool toB) = 0;
    virtual uint32_t addObserver(IMirroringObserver* observer) = 0;
    virtual uint32_t removeObserver(IMirroringObserver* observer) = 0;
    virtual bool isUnitMirrored(uint32_t unitId) = 0;
    virtual uint32_t getActiveUnit(uint32_t* unitId, uint32_t* engineIndex) = 0;
    virtual uint32_t getStandbyUnit(uint32_t* unitId, uint32_t* engineIndex) = 0;
    virtual uint32_t getRunningModeOfUnit(uint32_t* mode, uint32_t unitId) = 0;
    virtual uint32_t getRunningMode(uint32_t* mode, uint32_t engineIndex) = 0;
    virtual uint32_t requestSwitch(uint32_t side, bool force) = 0;
    virtual bool isPairMismatch() = 0;
    virtual bool isDualActive() = 0;
    virtual bool isStandbyOnly() = 0;
    virtual uint32_t resolveDualActive(uint32_t unitId) = 0;
    virtual uint32_t activateUnit(uint32_t unitId) = 0;
    virtual uint32_t activateStandby() = 0;
    virtual uint32_t dumpInfo() = 0;
};

// Not ready; every request 0x80000000; isPairMismatch true, the other fault
// tests false.
class NullMirroringDoc : public IMirroringDoc {
public:
    bool isReady() override { return false; }
    uint32_t setSimulationMode(int) override { return 0x80000000; }
    uint32_t simulateSwitch(bool) override { return 0x80000000; }
    uint32_t addObserver(IMirroringObserver*) override { return 0x80000000; }
    uint32_t removeObserver(IMirroringObserver*) override { return 0x80000000; }
    bool isUnitMirrored(uint32_t) override { return false; }
    uint32_t getActiveUnit(uint32_t*, uint32_t*) override { return 0x80000000; }
    uint32_t getStandbyUnit(uint32_t*, uint32_t*) override { return 0x80000000; }
    uint32_t getRunningModeOfUnit(uint32_t*, uint32_t) override { return 0x80000000; }
    uint32_t getRunningMode(uint32_t*, uint32_t) override { return 0x80000000; }
    uint32_t requestSwitch(uint32_t, bool) override { return 0x80000000; }
    bool isPairMismatch() override { return true; }
    bool isDualActive() override { return false; }
    bool isStandbyOnly() override { return false; }
    uint32_t resolveDualActive(uint32_t) override { return 0x80000000; }
    uint32_t activateUnit(uint32_t) override { return 0x80000000; }
    uint32_t activateStandby() override { return 0x80000000; }
    uint32_t dumpInfo() override { return 0x80000000; }
};

// The registered document, or the shared null document. A caller's
// reference keeps the document alive while it works with it, also when the
// MIRROR task stops and registers the null document meanwhile.
std::shared_ptr<IMirroringDoc> getMirroringDoc();
// 0x80000000 for null.
uint32_t setMirroringDoc(std::shared_ptr<IMirroringDoc> doc);
void resetMirroringDoc();

} // namespace Mirroring
