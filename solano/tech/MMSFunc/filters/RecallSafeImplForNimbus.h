// Recall safe: chosen categories of chosen channels, every isolated channel
// and the channels a scene names for its own recall keep their parameters
// through the recall, with the ports they feed.
#pragma once
#include <vector>

#include "filters/FilterRules.h"
#include "filters/CachedSceneFilter.h"

namespace MMSFUNC {

class RecallSafeImplForNimbus final : public CachedSceneFilter, public ITemporarySafeCommand {
public:
    // The longest temporary text a scene may carry (294 channels).
    static constexpr uint32_t kMaxTemporaryText = 49;

    uint32_t initialize(FieldCollection* source, void* unused, MMS::IField* ownField) override;
    uint32_t refresh(void* unused) override;
    uint32_t refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record, bool skipPortRules) override;
    uint32_t refreshField(IDataContainer* cache, const SceneRecallRecord* record,
                          IFilterCheckCommand* extraCheck) override;
    uint32_t refreshPortsWithCache(void*, void*, IDataContainer*) override { return 0; }

    uint32_t setTemporarySafe(uint32_t flatChannel, bool on) override;

    uint32_t check(uint32_t kind, uint32_t index, uint32_t subIndex, uint32_t fieldIndex,
                   const FilterAddress& address) override;
    bool needsCache() override { return true; }

    // The channel selection of the last refresh (one byte per flat number).
    const std::vector<uint8_t>& selection() const { return selection_; }

private:
    FilterHelper::Options options(IDataContainer* cache = nullptr, IFilterCheckCommand* check = nullptr) const;
    void applyTemporaryText(const SceneRecallRecord* record);

    bool initialised_ = false;
    MMS::IField* ownField_ = nullptr;
    uint32_t inputMax_ = 0;
    std::vector<uint8_t> selection_;
    std::vector<ResolvedChannelRule> channelTree_;
    ResolvedSimpleItem simpleItem_;
    ResolvedRackRule pluginRacks_;
    ResolvedRackRule geqRacks_;
    ResolvedPortTable ports_;
    ResolvedHeadAmpTable headAmps_;
    ResolvedHeadAmpTable talkback_;
    std::vector<ResolvedChannelRule> isolateList_;
    std::vector<ResolvedSimpleItem> withRecall_;
};

// Decodes a scene's temporary recall-safe text (Base64, "=" ends it) into
// at most 37 bytes; false for a text that is not Base64 or holds more.
bool decodeTemporarySafeText(const char* text, uint32_t length, std::vector<uint8_t>* bytes);

} // namespace MMSFUNC
