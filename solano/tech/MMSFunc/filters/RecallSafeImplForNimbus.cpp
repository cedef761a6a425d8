#include "filters/RecallSafeImplForNimbus.h"

#include "krnl_services.h"
#include "oswrap.h"

namespace MMSFUNC {

namespace {

// Input channels of a console whose trees do not say.
constexpr uint32_t kDefaultInputMax = 144;
constexpr uint32_t kMaxTemporaryBytes = 37;

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

bool decodeTemporarySafeText(const char* text, uint32_t length, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    uint32_t buffer = 0, bits = 0;
    for (uint32_t i = 0; i < length && text[i] != '='; ++i) {
        const int v = base64Value(text[i]);
        if (v < 0)
            return false;
        buffer = (buffer << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            if (bytes->size() == kMaxTemporaryBytes)
                return false;
            bytes->push_back(uint8_t(buffer >> bits));
            buffer &= (1u << bits) - 1;
        }
    }
    // The bits of a last, partial character count too: 49 characters carry
    // 294 channels.
    if (bits > 0) {
        if (bytes->size() == kMaxTemporaryBytes)
            return false;
        bytes->push_back(uint8_t(buffer << (8 - bits)));
    }
    return true;
}

FilterHelper::Options RecallSafeImplForNimbus::options(IDataContainer* cache, IFilterCheckCommand* check) const
{
    FilterHelper::Options o;
    o.source = source_;
    o.cache = cache;
    o.selection = &selection_;
    o.inputMax = inputMax_;
    o.check = check;
    return o;
}

uint32_t RecallSafeImplForNimbus::initialize(FieldCollection* source, void*, MMS::IField* ownField)
{
    if (ownField == nullptr || initialised_)
        return 0x80000000u;
    initialised_ = true;
    source_ = source;
    ownField_ = ownField;
    own_.createAll(source, false);
    cache_.copyFrom(own_);  // the same cleared export, made once
    AddressHelper helper(source, "RecallSafe", ownField);
    uint32_t result = helper.resolve(kIsolateChannelList, 5, &isolateList_);
    // The selection has a byte for every channel the console has.
    inputMax_ = isolateList_.empty() ? 0 : arraySizeAt(isolateList_[0].row.address, 1);
    if (inputMax_ == 0)
        inputMax_ = kDefaultInputMax;
    selection_.assign(inputMax_ + kNonInputChannels, 0);
    result |= helper.resolve(kFocusChannelTree, kFocusChannelTreeCount, &channelTree_);
    result |= helper.resolve(kFocusSimpleItem, &simpleItem_);
    result |= helper.resolve(kFocusPluginRackRule, &pluginRacks_);
    result |= helper.resolve(kFocusGeqRackRule, &geqRacks_);
    result |= helper.resolve(kFocusPortTable, &ports_);
    result |= helper.resolve(kFocusHeadAmpTable, &headAmps_);
    result |= helper.resolve(kTalkbackHeadAmpTable, &talkback_);
    result |= helper.resolve(kWithRecallItems, 2, &withRecall_);
    return result;
}

uint32_t RecallSafeImplForNimbus::refresh(void*)
{
    if (source_ == nullptr)
        return 0x80000000u;
    const int32_t start = oswrap_getTimeMs();
    active_ = &own_;
    own_.clearAll();
    own_.active = false;
    const int32_t cleared = oswrap_getTimeMs();
    buildChannelSelection(&selection_, inputMax_, isolateList_);
    const int32_t selected = oswrap_getTimeMs();
    FilterHelper helper(&own_, true, options());
    const uint32_t result = helper.applyChannelTree(channelTree_) | helper.applySimpleItem(simpleItem_) |
                            helper.applyHeadAmpPatchTable(talkback_, false) | helper.applyWithRecall(withRecall_);
    own_.active = true;
    const int32_t end = oswrap_getTimeMs();
    dbgPrint("RecallSafeImplForNimbus::refresh (%d) (%d) (%d) (%d - %d) : (%d) \n", cleared - start,
             selected - cleared, end - selected, start, end, end - start);
    return result;
}

void RecallSafeImplForNimbus::applyTemporaryText(const SceneRecallRecord* record)
{
    if (record == nullptr || record->temporarySafeChannels == nullptr || record->temporarySafeLength == 0 ||
        record->temporarySafeLength > kMaxTemporaryText)
        return;
    std::vector<uint8_t> bytes;
    if (!decodeTemporarySafeText(record->temporarySafeChannels, record->temporarySafeLength, &bytes))
        return;
    uint32_t n = 0;
    for (uint8_t byte : bytes)
        for (int bit = 7; bit >= 0; --bit, ++n)
            setTemporarySafe(n, (byte >> bit) & 1);
}

uint32_t RecallSafeImplForNimbus::refreshWithCache(IDataContainer* cache, const SceneRecallRecord* record,
                                                   bool skipPortRules)
{
    if (source_ == nullptr)
        return 0x80000000u;
    const int32_t start = oswrap_getTimeMs();
    active_ = &cache_;
    cache_.copyFrom(own_);
    const int32_t copied = oswrap_getTimeMs();
    buildChannelSelection(&selection_, inputMax_, isolateList_);
    applyTemporaryText(record);
    const int32_t selected = oswrap_getTimeMs();
    FilterHelper helper(&cache_, true, options(cache));
    if (cache != nullptr)
        helper.applyPluginRackRule(pluginRacks_);
    const int32_t plugins = oswrap_getTimeMs();
    if (cache != nullptr)
        helper.applyGeqRackRule(geqRacks_, false);
    const int32_t geqs = oswrap_getTimeMs();
    if (!skipPortRules)
        refreshField(cache, record, nullptr);
    const int32_t ports = oswrap_getTimeMs();
    // A safe patch keeps the console's head amps, any other the scene's.
    helper.applyHeadAmpPatchTable(headAmps_, true);
    const int32_t end = oswrap_getTimeMs();
    dbgPrint("RecallSafeImplForNimbus::refreshWithCache (%d) (%d) (%d) (%d) (%d) (%d) (%d - %d) : (%d) \n",
             copied - start, selected - copied, plugins - selected, geqs - plugins, ports - geqs, end - ports, start,
             end, end - start);
    return 0;
}

uint32_t RecallSafeImplForNimbus::refreshField(IDataContainer* cache, const SceneRecallRecord*,
                                               IFilterCheckCommand* extraCheck)
{
    if (active_ == nullptr)
        return 0x80000000u;
    applyPortRules(active_, true, options(), ports_, this, extraCheck, cache);
    return 0;
}

uint32_t RecallSafeImplForNimbus::check(uint32_t kind, uint32_t index, uint32_t subIndex, uint32_t fieldIndex,
                                        const FilterAddress& address)
{
    if (active_ == nullptr || source_ == nullptr)
        return 0x80000000u;
    return FilterHelper(active_, true, options())
        .decidePort(kind, index, subIndex, fieldIndex, address, ports_.channels);
}

uint32_t RecallSafeImplForNimbus::setTemporarySafe(uint32_t flatChannel, bool on)
{
    if (active_ == nullptr || source_ == nullptr)
        return 0x80000000u;
    if (!on)
        return 0;
    if (flatChannel >= inputMax_ + kNonInputChannels)
        return 0x80000000u;
    selection_[flatChannel] = 1;
    for (uint32_t kind = kChannelKindBase; kind < kChannelKindBase + 5; ++kind) {
        uint32_t first = 0, count = 0;
        if (channelSegment(kind, inputMax_, &first, &count) && flatChannel >= first && flatChannel < first + count)
            return FilterHelper(active_, true, options()).applyChannelAll(channelTree_, kind, flatChannel - first);
    }
    return 0x80000000u;
}

} // namespace MMSFUNC
