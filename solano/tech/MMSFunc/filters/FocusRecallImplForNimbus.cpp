#include "filters/FocusRecallImplForNimbus.h"

#include <cstring>

#include "Field.h"
#include "krnl_services.h"
#include "oswrap.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

namespace {

// The focus settings of older software carry another format name; their
// rows cannot be trusted to mean what these tables say.
bool isHaldenFormat(MMS::IField* field)
{
    FilterAddress format;
    if (format.bind(field, nullptr, "Focus/DataFormat") != 0)
        return false;
    OVariant value;
    const uint32_t zero[FilterAddress::kMaxLevels] = {};
    if (MMS::isFailure(field->getPrmById(&value, nullptr, nullptr, format.ids, zero, format.levels, false, 0)))
        return false;
    const char* text = value.getString();
    return text != nullptr && std::strncmp(text, "Halden", 7) == 0;
}

} // namespace

uint32_t FocusRecallImplForNimbus::initialize(FieldCollection* source, void*, MMS::IField* ownField)
{
    if (ownField == nullptr || initialised_)
        return 0x80000000u;
    initialised_ = true;
    source_ = source;
    ownField_ = ownField;
    if (!isHaldenFormat(ownField))
        return 0x80000000u;
    focusOn_.bind(ownField, nullptr, "Focus/On");
    setsSource_ = source;
    ownPending_ = cachePending_ = true;
    AddressHelper helper(source, "Focus", ownField);
    return helper.resolve(kFocusChannelTree, kFocusChannelTreeCount, &channelTree_) |
           helper.resolve(kFocusSimpleItem, &simpleItem_) | helper.resolve(kFocusPluginRackRule, &pluginRacks_) |
           helper.resolve(kFocusGeqRackRule, &geqRacks_) | helper.resolve(kFocusPortTable, &ports_) |
           helper.resolve(kFocusHeadAmpTable, &headAmps_);
}

namespace {

int32_t filterNumberOf(uint32_t fieldIndex)
{
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n)
        if (SceneFieldFilterSet::fieldIndexAt(n) == fieldIndex)
            return int32_t(n);
    return -1;
}

} // namespace

void FocusRecallImplForNimbus::makeOwn()
{
    if (!ownPending_)
        return;
    ownPending_ = false;
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        if (((ownGiven_ >> n) & 1u) != 0)
            continue;
        const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
        own_.fieldFilter(field)->create(setsSource_, field, false);
    }
}

void FocusRecallImplForNimbus::makeCache()
{
    if (!cachePending_)
        return;
    cachePending_ = false;
    cache_.createAll(setsSource_, false);
}

void FocusRecallImplForNimbus::makeActive()
{
    if (active_ == &own_)
        makeOwn();
    else if (active_ == &cache_)
        makeCache();
}

uint32_t FocusRecallImplForNimbus::setFieldFilterData(uint32_t fieldIndex, const void* bytes, uint32_t length)
{
    const int32_t n = filterNumberOf(fieldIndex);
    if (!ownPending_ || n < 0 || ((ownGiven_ >> n) & 1u) != 0)
        return CachedSceneFilter::setFieldFilterData(fieldIndex, bytes, length);
    active_ = &own_;
    ownGiven_ |= uint64_t(1) << n;
    if (own_.fieldFilter(fieldIndex)->createWithData(setsSource_, fieldIndex, bytes, length) != 0)
        return 0x80000000u;
    own_.active = true;
    return 0;
}

uint32_t FocusRecallImplForNimbus::takeFieldFilterData(uint32_t fieldIndex, std::vector<uint8_t>&& bytes)
{
    const int32_t n = filterNumberOf(fieldIndex);
    if (!ownPending_ || n < 0 || ((ownGiven_ >> n) & 1u) != 0)
        return setFieldFilterData(fieldIndex, bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()));
    active_ = &own_;
    ownGiven_ |= uint64_t(1) << n;
    if (own_.fieldFilter(fieldIndex)->createWithData(setsSource_, fieldIndex, std::move(bytes)) != 0)
        return 0x80000000u;
    own_.active = true;
    return 0;
}

AbstractFilter* FocusRecallImplForNimbus::getFieldFilter(uint32_t fieldIndex)
{
    makeActive();
    return CachedSceneFilter::getFieldFilter(fieldIndex);
}

uint32_t FocusRecallImplForNimbus::clear()
{
    makeOwn();
    return CachedSceneFilter::clear();
}

FilterHelper::Options FocusRecallImplForNimbus::options(IDataContainer* cache, IFilterCheckCommand* check) const
{
    FilterHelper::Options o;
    o.source = source_;
    o.cache = cache;
    o.check = check;
    return o;
}

bool FocusRecallImplForNimbus::focusOn()
{
    std::vector<uint8_t> on;
    return !focusOn_.isEmpty() && readFlags(focusOn_, focusOn_.levels - 1, 1, nullptr, &on) == 0 && on[0] != 0;
}

uint32_t FocusRecallImplForNimbus::refresh(void*)
{
    active_ = &own_;
    makeOwn();
    if (!focusOn())
        return clear();
    own_.setAll();
    own_.active = true;
    FilterHelper helper(&own_, false);
    return helper.applyChannelTree(channelTree_) | helper.applySimpleItem(simpleItem_);
}

uint32_t FocusRecallImplForNimbus::refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record,
                                                    bool skipPortRules)
{
    active_ = &cache_;
    if (!focusOn()) {
        cache_.active = false;
        return 0;
    }
    const int32_t start = oswrap_getTimeMs();
    makeOwn();
    cache_.copyFrom(own_);
    cachePending_ = false;
    const int32_t copied = oswrap_getTimeMs();
    // The racks are compared with the scene's, so they need its data.
    FilterHelper helper(&cache_, false, options(cache));
    if (cache != nullptr)
        helper.applyPluginRackRule(pluginRacks_);
    const int32_t plugins = oswrap_getTimeMs();
    if (cache != nullptr)
        helper.applyGeqRackRule(geqRacks_, true);
    const int32_t geqs = oswrap_getTimeMs();
    if (!skipPortRules)
        refreshField(cache, record, nullptr);
    const int32_t ports = oswrap_getTimeMs();
    // A head amp follows the scene's patch where the patch is recalled.
    helper.applyHeadAmpPatchTable(headAmps_, false);
    const int32_t end = oswrap_getTimeMs();
    dbgPrint("FocusRecallImplForNimbus::refreshWithCache (%d) (%d) (%d) (%d) (%d) (%d - %d) : (%d) \n",
             copied - start, plugins - copied, geqs - plugins, ports - geqs, end - ports, start, end, end - start);
    return 0;
}

uint32_t FocusRecallImplForNimbus::refreshField(IDataContainer* cache, const SceneRecallRecord*,
                                                IFilterCheckCommand* extraCheck)
{
    if (active_ == nullptr)
        return 0x80000000u;
    makeActive();
    applyPortRules(active_, false, options(), ports_, this, extraCheck, cache);
    return 0;
}

uint32_t FocusRecallImplForNimbus::refreshPortsWithCache(void*, void*, IDataContainer* cache)
{
    active_ = &own_;
    makeOwn();
    if (cache != nullptr)
        FilterHelper(&own_, false, options(cache)).applyPortTable(ports_);
    return 0;
}

uint32_t FocusRecallImplForNimbus::check(uint32_t kind, uint32_t index, uint32_t subIndex, uint32_t fieldIndex,
                                         const FilterAddress& address)
{
    if (active_ == nullptr || source_ == nullptr)
        return 0x80000000u;
    makeActive();
    return FilterHelper(active_, false, options())
        .decidePort(kind, index, subIndex, fieldIndex, address, ports_.channels);
}

} // namespace MMSFUNC
