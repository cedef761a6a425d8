// Global paste: chosen parameters of the console's present state copied into
// many stored scenes at once. The choice is made with the focus switches held
// under "GlobalPaste" in the console setup. The setting data captures the
// scene fields as they stand (the paste source) and keeps the filter that
// marks what is not pasted, together with the focus of the captured scene
// settings; the scene item merges the captured data into each scene file.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "filters/CachedSceneFilter.h"
#include "filters/FilterRules.h"

namespace MMS {
class Field;
}

namespace MMSFUNC {

class FocusRecallImplForNimbus;
class MBDFMMSFieldBlock;

class GlobalPasteFilterImplForNimbus final : public CachedSceneFilter {
public:
    uint32_t initialize(FieldCollection* source, void* unused, MMS::IField* ownField) override;
    uint32_t refresh(void* unused) override;
    uint32_t refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record, bool skipPortRules) override;
    uint32_t refreshField(IDataContainer* cache, const SceneRecallRecord* record,
                          IFilterCheckCommand* extraCheck) override;
    uint32_t refreshPortsWithCache(void*, void*, IDataContainer*) override { return 0; }
    AbstractFilter* getFieldFilter(uint32_t fieldIndex) override;
    AbstractFilter* findFieldFilter(uint32_t fieldIndex) override;

    uint32_t check(uint32_t kind, uint32_t index, uint32_t subIndex, uint32_t fieldIndex,
                   const FilterAddress& address) override;
    bool needsCache() override { return true; }

private:
    FilterHelper::Options options(IDataContainer* cache = nullptr) const;

    bool initialised_ = false;
    MMS::IField* ownField_ = nullptr;
    std::vector<ResolvedChannelRule> channelTree_;
    ResolvedSimpleItem simpleItem_;
    ResolvedRackRule pluginRacks_;
    ResolvedRackRule geqRacks_;
    ResolvedPortTable ports_;
    ResolvedHeadAmpTable headAmps_;
    // The scene's own settings: only its focus settings are pasted.
    AbstractFilter sceneInfo_;
};

// The paths of the scene information a paste carries (every element of
// each); the rest of the information stays the target scene's.
extern const char* const kGlobalPasteSceneInfoPaths[];
extern const uint32_t kGlobalPasteSceneInfoPathCount;

class GlobalPasteSettingDataImplForNimbus {
public:
    GlobalPasteSettingDataImplForNimbus();
    ~GlobalPasteSettingDataImplForNimbus();
    GlobalPasteSettingDataImplForNimbus(const GlobalPasteSettingDataImplForNimbus&) = delete;
    GlobalPasteSettingDataImplForNimbus& operator=(const GlobalPasteSettingDataImplForNimbus&) = delete;

    uint32_t initialize(FieldCollection* collection, void* unused, MMS::IField* ownField);
    // Captures every scene field and the scene information; with
    // applyOverlay and the overlay switched on, the mixing field is captured
    // as the overlay leaves it (the console's own field is not changed).
    uint32_t capture(bool applyOverlay, uint8_t value);
    uint32_t refreshFilter();
    uint32_t refreshFilterWithCache(IDataContainer* cache);
    const MBDFMMSFieldBlock* getFieldBlock(uint32_t fieldIndex) const;
    AbstractFilter* getPasteFieldFilter(uint32_t fieldIndex);
    const AbstractFilter* getFocusFieldFilter(uint32_t fieldIndex);
    bool getCaptureValue() const { return value_ != 0; }

private:
    FieldCollection* collection_ = nullptr;
    std::vector<std::unique_ptr<MBDFMMSFieldBlock>> blocks_;
    std::unique_ptr<MMS::Field> temporary_;
    GlobalPasteFilterImplForNimbus filter_;
    std::unique_ptr<FocusRecallImplForNimbus> focus_;
    uint8_t value_ = 0;
    bool overlayReady_ = false;
};

// The owner the scene list is handed: answers with defaults while it holds
// no implementation.
class GlobalPasteSettingData {
public:
    GlobalPasteSettingData();
    ~GlobalPasteSettingData();
    // Makes and initialises the implementation: 0x80000000 when either
    // fails (the implementation is kept).
    uint32_t create(FieldCollection* collection, void* unused, MMS::IField* ownField);
    uint32_t capture(bool applyOverlay, uint8_t value);
    uint32_t refreshFilter();
    uint32_t refreshFilterWithCache(IDataContainer* cache);
    const MBDFMMSFieldBlock* getFieldBlock(uint32_t fieldIndex) const;
    AbstractFilter* getPasteFieldFilter(uint32_t fieldIndex);
    const AbstractFilter* getFocusFieldFilter(uint32_t fieldIndex);
    bool getCaptureValue() const;

private:
    std::unique_ptr<GlobalPasteSettingDataImplForNimbus> impl_;
};

} // namespace MMSFUNC
