#include "filters/IsolateImplForNimbus.h"

namespace MMSFUNC {

uint32_t IsolateImplForNimbus::initialize(FieldCollection* source, void*, MMS::IField* ownField)
{
    if (initialised_)
        return 0x80000000u;
    initialised_ = true;
    source_ = source;
    ownField_ = ownField;
    set_.createAll(source, false);
    // Its paths name the console's isolate settings as they stand.
    AddressHelper helper(source, nullptr, ownField);
    return helper.resolve(kIsolateChannelTree, kIsolateChannelTreeCount, &channelTree_) |
           helper.resolve(kIsolatePortTable, &ports_) | helper.resolve(kIsolateAlternatePortTable, &alternatePorts_) |
           helper.resolve(kWithRecallItems, 2, &withRecall_) | helper.resolve(kTalkbackHeadAmpTable, &talkback_);
}

uint32_t IsolateImplForNimbus::refresh(void*)
{
    set_.clearAll();
    set_.active = false;
    FilterHelper::Options options;
    options.source = source_;
    FilterHelper helper(&set_, true, options);
    uint32_t result = 0;
    if (!alternate_)
        result |= helper.applyChannelTree(channelTree_);
    // The talkback microphone keeps its head amp through every recall.
    result |= helper.applyHeadAmpPatchTable(talkback_, false);
    return result | helper.applyWithRecall(withRecall_);
}

uint32_t IsolateImplForNimbus::refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record,
                                                bool skipPortRules)
{
    if (source_ == nullptr)
        return 0x80000000u;
    if (!skipPortRules)
        refreshField(cache, record, nullptr);
    return 0;
}

uint32_t IsolateImplForNimbus::refreshField(IDataContainer* cache, const SceneRecallRecord*,
                                            IFilterCheckCommand* extraCheck)
{
    const ResolvedPortTable& table = alternate_ ? alternatePorts_ : ports_;
    FilterHelper::Options options;
    options.source = source_;
    applyPortRules(&set_, true, options, table, this, extraCheck, cache);
    return 0;
}

uint32_t IsolateImplForNimbus::check(uint32_t kind, uint32_t index, uint32_t subIndex, uint32_t fieldIndex,
                                     const FilterAddress& address)
{
    if (source_ == nullptr)
        return 0x80000000u;
    FilterHelper::Options options;
    options.source = source_;
    // The alternate filter leaves the channels, and so the ports they feed,
    // to the other filters.
    const ResolvedPortTable& table = alternate_ ? alternatePorts_ : ports_;
    return FilterHelper(&set_, true, options).decidePort(kind, index, subIndex, fieldIndex, address, table.channels);
}

uint32_t IsolateImplForNimbus::setFieldFilterData(uint32_t fieldIndex, const void* bytes, uint32_t length)
{
    AbstractFilter* filter = set_.fieldFilter(fieldIndex);
    if (filter == nullptr || filter->setData(bytes, length) != 0)
        return 0x80000000u;
    set_.active = true;
    return 0;
}

bool IsolateImplForNimbus::isFieldActive(uint32_t fieldIndex)
{
    return set_.active && getFieldFilter(fieldIndex)->isActive();
}

AbstractFilter* IsolateImplForNimbus::getFieldFilter(uint32_t fieldIndex)
{
    AbstractFilter* filter = set_.fieldFilter(fieldIndex);
    return filter != nullptr ? filter : &NullFilter::instance();
}

uint32_t IsolateImplForNimbus::clear()
{
    set_.clearAll();
    set_.active = false;
    return 0;
}

FieldCollection* IsolateImplForNimbus::setSource(FieldCollection* source)
{
    if (source == nullptr)
        return nullptr;
    FieldCollection* previous = source_;
    source_ = source;
    return previous;
}

} // namespace MMSFUNC
