// The rule tables of the focus recall (also used under the names of the
// global paste and recall-safe filters: "#Filter" in a path stands for the
// filter's name). Rows are generated from filters/data.
#pragma once
#include <cstdint>

namespace MMSFUNC {

// One rule row: field index (-1 the filter's own field), path, the levels
// that receive the channel, the sub-index and a third index (-1 none), the
// row's kind (targets: 1 marks elements 2i and 2i + 1, 2 marks i / 2) and
// its head-amp mask.
struct RuleRow {
    int32_t field;
    const char* path;
    int32_t channelLevel;
    int32_t subLevel;
    int32_t thirdLevel;
    uint32_t kind;
    uint32_t mask;
};

struct CategoryRule {
    RuleRow row;
    const RuleRow* targets;
    uint32_t targetCount;
};

struct ChannelRule {
    RuleRow row;
    const CategoryRule* categories;
    uint32_t categoryCount;
};

struct SimpleItemRule {
    RuleRow row;
    const RuleRow* targets;
    uint32_t targetCount;
};

extern const ChannelRule* const kFocusChannelTree;
extern const uint32_t kFocusChannelTreeCount;
extern const SimpleItemRule kFocusSimpleItem;

} // namespace MMSFUNC
