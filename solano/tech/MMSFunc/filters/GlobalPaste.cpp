#include "filters/GlobalPaste.h"

#include <algorithm>
#include <new>

#include "Field.h"
#include "FieldCollection.h"
#include "FieldImpl.h"
#include "ItemFiles.h"
#include "MBDFMMSBlocks.h"
#include "contents/LibraryContents.h"
#include "filters/FocusRecallImplForNimbus.h"
#include "filters/IsolateImplForNimbus.h"
#include "filters/RecallSafeImplForNimbus.h"
#include "filters/RecallFilters.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

namespace {

constexpr uint32_t kMixingField = 0;
constexpr uint32_t kSetupField = 4;
constexpr uint32_t kOverlayField = 5;
constexpr uint32_t kSceneInfoFieldIndex = 11;

} // namespace

const char* const kGlobalPasteSceneInfoPaths[] = {
    "Focus/On", "Focus/Halden/Target",
    "Focus/InputChannel/All", "Focus/InputChannel/ChannelPatch", "Focus/InputChannel/ChannelName",
    "Focus/InputChannel/Phase", "Focus/InputChannel/ChannelGain", "Focus/InputChannel/Filters",
    "Focus/InputChannel/EQ", "Focus/InputChannel/EQTheatreSelect", "Focus/InputChannel/Dynamics",
    "Focus/InputChannel/DynamicsTheatreSelect", "Focus/InputChannel/Delay", "Focus/InputChannel/DirectOutPatch",
    "Focus/InputChannel/DirectOutOn", "Focus/InputChannel/Insert", "Focus/InputChannel/DCAAssignment",
    "Focus/InputChannel/MuteAssignment", "Focus/InputChannel/ChannelOn", "Focus/InputChannel/Fader",
    "Focus/InputChannel/PanRouting", "Focus/InputChannel/HeadAmp/Gain", "Focus/InputChannel/HeadAmp/Sheen",
    "Focus/InputChannel/HeadAmp/Phase", "Focus/InputChannel/HeadAmp/MSDecode", "Focus/InputChannel/ToMix/On",
    "Focus/InputChannel/ToMatrix/On", "Focus/InputChannel/ToSurround/On",
    "Focus/Mix/All", "Focus/Mix/ChannelPatch", "Focus/Mix/ChannelName", "Focus/Mix/Filters", "Focus/Mix/EQ",
    "Focus/Mix/Dynamics", "Focus/Mix/Delay", "Focus/Mix/Insert", "Focus/Mix/DCAAssignment",
    "Focus/Mix/MuteAssignment", "Focus/Mix/ChannelOn", "Focus/Mix/Fader", "Focus/Mix/PanRouting",
    "Focus/Mix/BusType", "Focus/Mix/ToMatrix/On",
    "Focus/Matrix/All", "Focus/Matrix/ChannelPatch", "Focus/Matrix/ChannelName", "Focus/Matrix/Filters",
    "Focus/Matrix/EQ", "Focus/Matrix/Dynamics", "Focus/Matrix/Delay", "Focus/Matrix/Insert",
    "Focus/Matrix/DCAAssignment", "Focus/Matrix/MuteAssignment", "Focus/Matrix/ChannelOn", "Focus/Matrix/Fader",
    "Focus/Matrix/PanRouting",
    "Focus/Stereo/All", "Focus/Stereo/ChannelPatch", "Focus/Stereo/ChannelName", "Focus/Stereo/Filters",
    "Focus/Stereo/EQ", "Focus/Stereo/Dynamics", "Focus/Stereo/Delay", "Focus/Stereo/Insert",
    "Focus/Stereo/DCAAssignment", "Focus/Stereo/MuteAssignment", "Focus/Stereo/ChannelOn", "Focus/Stereo/Fader",
    "Focus/Stereo/PanRouting", "Focus/Stereo/ToMatrix/On",
    "Focus/ChLink/On",
    "Focus/DCA/ChannelName", "Focus/DCA/ChannelOn", "Focus/DCA/Fader",
    "Focus/Console/Course/SelectedBlock/BlockID",
    "InputChannel/Focus/On", "Mix/Focus/On", "Matrix/Focus/On", "Stereo/Focus/On", "DCA/Focus/On",
    "SurroundSetup/Focus/On", "ChannelLink/Focus/On", "MixBusType/Focus/On", "RackAllocation/Focus/On",
    "GEQRack/LR/Focus/On", "CoralRack/PlugIn/LR/Focus/On", "Console/Focus/On", "SubIn/Focus/On",
};
const uint32_t kGlobalPasteSceneInfoPathCount =
    uint32_t(sizeof kGlobalPasteSceneInfoPaths / sizeof kGlobalPasteSceneInfoPaths[0]);
static_assert(sizeof kGlobalPasteSceneInfoPaths / sizeof kGlobalPasteSceneInfoPaths[0] == 88);

// ---- the filter -------------------------------------------------------------

uint32_t GlobalPasteFilterImplForNimbus::initialize(FieldCollection* source, void*, MMS::IField* ownField)
{
    if (ownField == nullptr || initialised_)
        return 0x80000000u;
    initialised_ = true;
    source_ = source;
    ownField_ = ownField;
    uint32_t r = own_.createAll(source, false);
    cache_.copyFrom(own_);  // the same cleared export, made once
    AddressHelper helper(source, "GlobalPaste", ownField);
    r |= helper.resolve(kFocusChannelTree, kFocusChannelTreeCount, &channelTree_) |
         helper.resolve(kFocusSimpleItem, &simpleItem_) | helper.resolve(kFocusPluginRackRule, &pluginRacks_) |
         helper.resolve(kFocusGeqRackRule, &geqRacks_) | helper.resolve(kFocusPortTable, &ports_) |
         helper.resolve(kFocusHeadAmpTable, &headAmps_);
    MMS::IField* info = source != nullptr ? source->getField(kSceneInfoFieldIndex) : nullptr;
    if (info == nullptr || sceneInfo_.create(source, kSceneInfoFieldIndex, true) != 0)
        return r | 0x80000000u;
    for (uint32_t n = 0; n < kGlobalPasteSceneInfoPathCount; ++n) {
        FilterAddress address;
        if (address.bind(info, nullptr, kGlobalPasteSceneInfoPaths[n]) != 0) {
            r |= 0x80000000u;
            continue;
        }
        r |= sceneInfo_.clearAddress(address);
    }
    return r;
}

FilterHelper::Options GlobalPasteFilterImplForNimbus::options(IDataContainer* cache) const
{
    FilterHelper::Options o;
    o.source = source_;
    o.cache = cache;
    return o;
}

uint32_t GlobalPasteFilterImplForNimbus::refresh(void*)
{
    // No master switch: the paste always takes what the switches name.
    active_ = &own_;
    own_.setAll();
    own_.active = true;
    FilterHelper helper(&own_, false);
    return helper.applyChannelTree(channelTree_) | helper.applySimpleItem(simpleItem_);
}

uint32_t GlobalPasteFilterImplForNimbus::refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record,
                                                          bool skipPortRules)
{
    active_ = &cache_;
    cache_.copyFrom(own_);
    // The racks are compared with the target scene's, so they need its data.
    FilterHelper helper(&cache_, false, options(cache));
    if (cache != nullptr) {
        helper.applyPluginRackRule(pluginRacks_);
        helper.applyGeqRackRule(geqRacks_, false);
    }
    if (!skipPortRules)
        refreshField(cache, record, nullptr);
    helper.applyHeadAmpPatchTable(headAmps_, true);
    return 0;
}

uint32_t GlobalPasteFilterImplForNimbus::refreshField(IDataContainer* cache, const SceneRecallRecord*,
                                                      IFilterCheckCommand* extraCheck)
{
    if (active_ == nullptr)
        return 0x80000000u;
    applyPortRules(active_, false, options(), ports_, this, extraCheck, cache);
    return 0;
}

AbstractFilter* GlobalPasteFilterImplForNimbus::getFieldFilter(uint32_t fieldIndex)
{
    if (active_ == nullptr)
        return &NullFilter::instance();
    if (fieldIndex == kSceneInfoFieldIndex)
        return &sceneInfo_;
    return CachedSceneFilter::getFieldFilter(fieldIndex);
}

AbstractFilter* GlobalPasteFilterImplForNimbus::findFieldFilter(uint32_t fieldIndex)
{
    return fieldIndex == kSceneInfoFieldIndex ? &sceneInfo_ : getFieldFilter(fieldIndex);
}

uint32_t GlobalPasteFilterImplForNimbus::check(uint32_t kind, uint32_t index, uint32_t subIndex,
                                               uint32_t fieldIndex, const FilterAddress& address)
{
    if (active_ == nullptr || source_ == nullptr)
        return 0x80000000u;
    return FilterHelper(active_, false, options()).decidePort(kind, index, subIndex, fieldIndex, address,
                                                              ports_.channels);
}

// ---- the setting data ---------------------------------------------------------

GlobalPasteSettingDataImplForNimbus::GlobalPasteSettingDataImplForNimbus() = default;
GlobalPasteSettingDataImplForNimbus::~GlobalPasteSettingDataImplForNimbus() = default;

uint32_t GlobalPasteSettingDataImplForNimbus::initialize(FieldCollection* collection, void* unused,
                                                         MMS::IField* ownField)
{
    if (ownField == nullptr || collection == nullptr || collection_ != nullptr)
        return 0x80000000u;
    filter_.initialize(collection, unused, ownField);
    const uint32_t count = collection->getFieldCount();
    try {
        blocks_.clear();
        blocks_.resize(count);
        for (uint32_t n = 0; n < count; ++n)
            if (isSceneFieldIndex(n) || n == kSceneInfoFieldIndex)
                blocks_[n] = std::make_unique<MBDFMMSFieldBlock>();
    } catch (const std::bad_alloc&) {
        blocks_.clear();
        return 0x80000000u;
    }
    MBDFMMSFieldBlock::registerFactory();
    temporary_.reset();
    if (MMS::IField* mixing = collection->getField(kMixingField)) {
        auto copy = std::make_unique<MMS::Field>(nullptr, nullptr);
        if (!MMS::isFailure(defineSameRoots(copy.get(), mixing)) &&
            !MMS::isFailure(mixing->copyPrm(nullptr, copy.get(), nullptr, 0, 0, 0, false, 0, 0)))
            temporary_ = std::move(copy);
    }
    overlayReady_ = collection->getField(kMixingField) != nullptr && collection->getField(kOverlayField) != nullptr &&
                    collection->getField(kSetupField) != nullptr;
    collection_ = collection;
    return 0;
}

uint32_t GlobalPasteSettingDataImplForNimbus::capture(bool applyOverlay, uint8_t value)
{
    if (collection_ == nullptr || !temporary_)
        return 0x80000000u;
    value_ = value;
    bool overlay = false;
    if (applyOverlay && overlayReady_) {
        OVariant on;
        const uint32_t zero[5] = {};
        overlay = !MMS::isFailure(collection_->getField(kOverlayField)
                                      ->getPrm(&on, nullptr, nullptr, "Overlay/On", 10, zero, 2, false, 0)) &&
                  on.getInteger() != 0;
    }
    const uint32_t count = std::min<uint32_t>(collection_->getFieldCount(), uint32_t(blocks_.size()));
    for (uint32_t n = 0; n < count; ++n) {
        if (!isSceneFieldIndex(n) || !blocks_[n])
            continue;
        MMS::IField* field = collection_->getField(n);
        if (field == nullptr)
            return 0x80000000u;
        if (n == kMixingField && overlay) {
            if (MMS::isFailure(field->copyPrm(nullptr, temporary_.get(), nullptr, 0, 0, 0, false, 0, 0)))
                return 0x80000000u;
            if (const uint32_t r = applyIsolateToSendLevels(temporary_.get(), collection_->getField(kOverlayField),
                                                            collection_->getField(kSetupField)))
                return r;
            field = temporary_.get();
        }
        if (const uint32_t r = blocks_[n]->exportField(fieldInfoOf(n).tag, field, nullptr, 6))
            return r;
    }
    MMS::IField* info = collection_->getField(kSceneInfoFieldIndex);
    if (info == nullptr)
        return 0;
    auto focus = std::make_unique<FocusRecallImplForNimbus>();
    if (focus->initialize(collection_, nullptr, info) != 0) {
        focus_.reset();
        return 0;
    }
    focus->refresh(nullptr);
    focus_ = std::move(focus);
    if (kSceneInfoFieldIndex < blocks_.size() && blocks_[kSceneInfoFieldIndex])
        return blocks_[kSceneInfoFieldIndex]->exportField(fieldInfoOf(kSceneInfoFieldIndex).tag, info, nullptr, 6);
    return 0;
}

uint32_t GlobalPasteSettingDataImplForNimbus::refreshFilter()
{
    filter_.refresh(nullptr);
    return 0;
}

uint32_t GlobalPasteSettingDataImplForNimbus::refreshFilterWithCache(IDataContainer* cache)
{
    return filter_.refreshWithCache(cache, nullptr, false);
}

const MBDFMMSFieldBlock* GlobalPasteSettingDataImplForNimbus::getFieldBlock(uint32_t fieldIndex) const
{
    return fieldIndex < blocks_.size() ? blocks_[fieldIndex].get() : nullptr;
}

AbstractFilter* GlobalPasteSettingDataImplForNimbus::getPasteFieldFilter(uint32_t fieldIndex)
{
    return filter_.getFieldFilter(fieldIndex);
}

const AbstractFilter* GlobalPasteSettingDataImplForNimbus::getFocusFieldFilter(uint32_t fieldIndex)
{
    return focus_ ? focus_->findFieldFilter(fieldIndex) : &emptyRecallFilter();
}

// ---- the owner ------------------------------------------------------------------

GlobalPasteSettingData::GlobalPasteSettingData() = default;
GlobalPasteSettingData::~GlobalPasteSettingData() = default;

uint32_t GlobalPasteSettingData::create(FieldCollection* collection, void* unused, MMS::IField* ownField)
{
    impl_.reset(new (std::nothrow) GlobalPasteSettingDataImplForNimbus());
    if (!impl_ || impl_->initialize(collection, unused, ownField) != 0)
        return 0x80000000u;
    return 0;
}

uint32_t GlobalPasteSettingData::capture(bool applyOverlay, uint8_t value)
{
    return impl_ ? impl_->capture(applyOverlay, value) : 0x80000000u;
}

uint32_t GlobalPasteSettingData::refreshFilter() { return impl_ ? impl_->refreshFilter() : 0x80000000u; }

uint32_t GlobalPasteSettingData::refreshFilterWithCache(IDataContainer* cache)
{
    return impl_ ? impl_->refreshFilterWithCache(cache) : 0x80000000u;
}

const MBDFMMSFieldBlock* GlobalPasteSettingData::getFieldBlock(uint32_t fieldIndex) const
{
    return impl_ ? impl_->getFieldBlock(fieldIndex) : nullptr;
}

AbstractFilter* GlobalPasteSettingData::getPasteFieldFilter(uint32_t fieldIndex)
{
    return impl_ ? impl_->getPasteFieldFilter(fieldIndex) : nullptr;
}

const AbstractFilter* GlobalPasteSettingData::getFocusFieldFilter(uint32_t fieldIndex)
{
    return impl_ ? impl_->getFocusFieldFilter(fieldIndex) : &emptyRecallFilter();
}

bool GlobalPasteSettingData::getCaptureValue() const { return impl_ && impl_->getCaptureValue(); }

} // namespace MMSFUNC
