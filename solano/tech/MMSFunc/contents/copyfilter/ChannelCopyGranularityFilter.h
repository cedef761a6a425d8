// Which parameter groups of a channel travel when its settings are copied
// onto another channel, from the console's channel copy granularity
// settings: one filter per field, every element kept out except those the
// switched-on settings release. The library contents merge these filters
// into the filters of a recall in copy mode.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "contents/ParameterSetTables.h"
#include "filters/AbstractFilter.h"

namespace MMSFUNC {

class FieldCollection;

class ChannelCopyGranularityFilter {
public:
    static constexpr uint32_t kSettingsField = 149;
    static constexpr uint32_t kLastSetIndex = 8;

    // kind: "InputChannel", "Mix", "Matrix" or "Stereo"; setIndex 0 to 8.
    ChannelCopyGranularityFilter(FieldCollection* collection, const char* kind, uint32_t setIndex);
    virtual ~ChannelCopyGranularityFilter() = default;
    ChannelCopyGranularityFilter(const ChannelCopyGranularityFilter&) = delete;
    ChannelCopyGranularityFilter& operator=(const ChannelCopyGranularityFilter&) = delete;

    // Builds the filters for the destination the map names ("#Ch" and, for
    // head-amp rows, "#FieldName", "#SlotNo", "#PortNo" ...). 0, or
    // 0x80000000 for another kind, a set index above 8, no collection, a
    // filter that cannot be made or a last setting that could not be read.
    uint32_t setup(const PlaceholderMap& map);
    // Null for a field the kind does not filter.
    AbstractFilter* getFieldFilter(uint32_t fieldIndex);

private:
    uint32_t buildFilters();
    uint32_t applySettings(PlaceholderMap map);
    uint32_t release(const char* templ, const PlaceholderMap& map);

    FieldCollection* collection_;
    std::string kind_;
    uint32_t setIndex_;
    std::map<uint32_t, std::unique_ptr<AbstractFilter>> filters_;
};

} // namespace MMSFUNC
