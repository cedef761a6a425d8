// The constant description of the KX40 console model that each UI side's
// platform interface is built with: how many engines and I/O units the
// console has, the 54 kinds of memory root, and which roots each kind of
// unit has (1 engine x 33 + 24 TARN x 8 + 19 console + 2 CSIO x 6 = 256).
#pragma once
#include <cstdint>

namespace UI {

// One root row. unitType: 0 console, 1 engine, 2 TARN I/O rack, 3 CSIO unit.
struct RootDefinition {
    uint8_t unitType;
    int32_t rootKind;
    uint8_t hasPreviewTwin;    // the item also exists as "Preview" + name
    uint8_t hasNumberedTwins;  // the item exists for unit 0 and unit 1
    uint8_t instanceNo;        // 1 for the second instance rows
    uint8_t coreFlag;          // the model core clears change marks as it reads them
    uint32_t sideMask;         // bit 0 GUI side, bit 1 HUI side, bit 2 a third side
};

inline constexpr uint32_t kRootKindCount = 54;

class IModelDefineInterface {
public:
    virtual ~IModelDefineInterface() = default;
    virtual uint8_t getEngineCount() const = 0;
    virtual uint8_t getTarnUnitsPerGroup() const = 0;
    virtual uint8_t getCsioUnitCount() const = 0;
    virtual uint8_t getTarnGroupCount() const = 0;
    virtual const char* getRootEntryName(uint32_t kind) const = 0;
    virtual const char* getRootItemName(uint32_t kind) const = 0;
    virtual uint32_t getConsoleRootCount() const = 0;
    virtual uint32_t getCsioRootCount() const = 0;
    virtual uint32_t getEngineRootCount() const = 0;
    virtual uint32_t getTarnRootCount() const = 0;
    virtual const RootDefinition* getConsoleRoot(uint32_t index) const = 0;
    virtual const RootDefinition* getCsioRoot(uint32_t index) const = 0;
    virtual const RootDefinition* getEngineRoot(uint32_t index) const = 0;
    virtual const RootDefinition* getTarnRoot(uint32_t index) const = 0;
};

class ModelDefineInterface : public IModelDefineInterface {
public:
    uint8_t getEngineCount() const override { return 1; }
    uint8_t getTarnUnitsPerGroup() const override { return 12; }
    uint8_t getCsioUnitCount() const override { return 2; }
    uint8_t getTarnGroupCount() const override { return 2; }
    const char* getRootEntryName(uint32_t kind) const override;
    const char* getRootItemName(uint32_t kind) const override;
    uint32_t getConsoleRootCount() const override { return 19; }
    uint32_t getCsioRootCount() const override { return 6; }
    uint32_t getEngineRootCount() const override { return 33; }
    uint32_t getTarnRootCount() const override { return 8; }
    const RootDefinition* getConsoleRoot(uint32_t index) const override;
    const RootDefinition* getCsioRoot(uint32_t index) const override;
    const RootDefinition* getEngineRoot(uint32_t index) const override;
    const RootDefinition* getTarnRoot(uint32_t index) const override;
};

// "ZX", "PX", "WX" for card kinds 0, 1, 2; null otherwise.
const char* getCardKindName(uint32_t kind);

} // namespace UI
