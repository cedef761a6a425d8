#include "contents/copyfilter/ChannelCopyGranularityFilter.h"

#include <cstring>
#include <vector>

#include "Field.h"
#include "FieldCollection.h"
#include "address/MMSAddress.h"
#include "contents/LibraryScope.h"
#include "contents/Results.h"
#include "contents/copyfilter/ChannelCopyGranularityRows.h"

namespace MMSFUNC {

namespace {

bool isInput(const std::string& kind) { return kind == "InputChannel"; }
bool isOutput(const std::string& kind) { return kind == "Mix" || kind == "Matrix" || kind == "Stereo"; }

// The fields an input channel's copy reaches: mixing, setup, the engine's
// own I/O, the 24 I/O racks and the two console I/O units.
std::vector<uint32_t> filteredFieldsOf(const std::string& kind)
{
    if (!isInput(kind))
        return {0};
    std::vector<uint32_t> fields = {0, 4, 3};
    for (uint32_t f = 19; f <= 42; ++f)
        fields.push_back(f);
    fields.push_back(139);
    fields.push_back(140);
    return fields;
}

uint32_t levelsOf(const char* path)
{
    uint32_t n = 1;
    for (const char* p = path; *p; ++p)
        n += *p == '/';
    return n;
}

// A setting of granularity set n: level 1 is the set, the last level the
// element.
uint32_t readSetting(MMS::IField* settings, const char* path, uint32_t set, uint32_t element, uint32_t* value)
{
    uint32_t indices[5] = {0, set, 0, 0, 0};
    const uint32_t levels = levelsOf(path);
    if (levels < 2 || levels > 5)
        return kResultFailed;
    if (levels > 2)
        indices[levels - 1] = element;
    OVariant read;
    if (MMS::isFailure(settings->getPrm(&read, nullptr, nullptr, path, uint32_t(std::strlen(path) + 1), indices,
                                        levels, false, 0)))
        return kResultFailed;
    *value = read.getInteger();
    return kResultOk;
}

// How many elements the setting's last level holds (1 for a single switch).
uint32_t elementCountOf(MMS::IField* settings, const char* path)
{
    MMSAddress address(settings, nullptr, path);
    if (!address.isBound())
        return 0;
    const uint32_t levels = levelsOf(path);
    return levels > 2 ? address.getArraySize(levels - 1) : 1;
}

} // namespace

ChannelCopyGranularityFilter::ChannelCopyGranularityFilter(FieldCollection* collection, const char* kind,
                                                           uint32_t setIndex)
    : collection_(collection), kind_(kind ? kind : ""), setIndex_(setIndex)
{
}

AbstractFilter* ChannelCopyGranularityFilter::getFieldFilter(uint32_t fieldIndex)
{
    const auto it = filters_.find(fieldIndex);
    return it == filters_.end() ? nullptr : it->second.get();
}

uint32_t ChannelCopyGranularityFilter::setup(const PlaceholderMap& map)
{
    if (collection_ == nullptr || setIndex_ > kLastSetIndex)
        return kResultFailed;
    if (isFailed(buildFilters()))
        return kResultFailed;
    return applySettings(map) & kResultFailed;
}

uint32_t ChannelCopyGranularityFilter::buildFilters()
{
    if (!isInput(kind_) && !isOutput(kind_))
        return kResultFailed;
    filters_.clear();
    for (uint32_t fieldIndex : filteredFieldsOf(kind_)) {
        // A console without some I/O has no field for it, and so nothing
        // there to copy or to keep.
        if (collection_->getField(fieldIndex) == nullptr)
            continue;
        auto filter = std::make_unique<AbstractFilter>();
        if (isFailed(filter->create(collection_, fieldIndex, true)) || isFailed(filter->setAll()))
            return kResultFailed;
        filters_[fieldIndex] = std::move(filter);
    }
    return kResultOk;
}

uint32_t ChannelCopyGranularityFilter::release(const char* templ, const PlaceholderMap& map)
{
    PlaceholderTextMap texts;
    if (isFailed(makePlaceholderTextMap(&texts, map, kind_.c_str())))
        return kResultFailed;
    uint32_t fieldIndex = 0;
    std::string path;
    MMSAddress address;
    if (isFailed(parseTemplateAddress(&fieldIndex, &path, &address, collection_, templ, texts)) ||
        !address.isBound())
        return kResultOk;  // a parameter this console does not have
    AbstractFilter* filter = getFieldFilter(fieldIndex);
    return filter ? filter->clearAddress(toFilterAddress(address)) : kResultOk;
}

uint32_t ChannelCopyGranularityFilter::applySettings(PlaceholderMap map)
{
    const GranularityRow* rows = nullptr;
    uint32_t rowCount = 0;
    if (isInput(kind_)) {
        rows = kInputGranularityRows;
        rowCount = kInputGranularityRowCount;
    } else if (isOutput(kind_)) {
        rows = kOutputGranularityRows;
        rowCount = kOutputGranularityRowCount;
    } else {
        return kResultFailed;
    }
    MMS::IField* settings = collection_->getField(kSettingsField);
    if (settings == nullptr)
        return kResultFailed;
    bool anyOn = false;
    uint32_t lastSelection = kResultOk;
    for (uint32_t r = 0; r < rowCount; ++r) {
        const GranularityRow& row = rows[r];
        if (row.condition != nullptr) {
            uint32_t enabled = 0;
            if (isFailed(readSetting(settings, row.condition, setIndex_, 0, &enabled)) || enabled == 0)
                continue;
        }
        const uint32_t count = elementCountOf(settings, row.setting);
        for (uint32_t element = 0; element < count; ++element) {
            uint32_t on = 0;
            lastSelection = readSetting(settings, row.setting, setIndex_, element, &on);
            if (isFailed(lastSelection) || on == 0)
                continue;
            anyOn = true;
            if (row.placeholder != nullptr)
                setPlaceholder(&map, row.placeholder, decimalText(element).c_str());
            for (uint32_t p = 0; p < row.parameterCount; ++p)
                release(row.parameters[p], map);
        }
    }
    if (isInput(kind_) && anyOn)
        release(kStereoInputTypeRelease, map);
    return lastSelection;
}

} // namespace MMSFUNC
