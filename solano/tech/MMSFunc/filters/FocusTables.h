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

// Rack rule: the allocation switch, the rack contents compared between the
// console and the scene (name or type), the rack size, the per-slot (or
// per-rack) switch and the parameters it covers.
struct RackRule {
    RuleRow enable;
    RuleRow name;
    RuleRow size;
    RuleRow flag;
    const RuleRow* targets;
    uint32_t targetCount;
};

// A unit or card-slot switch with the parameters it covers (with-recall).
using ItemRule = SimpleItemRule;

// One output-patch family of a port table: the card-name row (kind = card
// kind) and the port sources of those cards.
struct PortPair {
    RuleRow cardName;
    RuleRow patch;
};

struct PortUnitRule {
    RuleRow unit;
    const PortPair* pairs;
    uint32_t pairCount;
};

// Output ports, and the channel tree that decides whether a port's source
// channel counts: level-1 rows hold the channel switch of a source kind,
// their categories the patch switch (both kinds equal the source kind).
struct PortTable {
    const PortUnitRule* units;
    uint32_t unitCount;
    const ChannelRule* channels;
    uint32_t channelCount;
};

// Head amps that follow a patch: items of a channel switch, the channel's
// patch switch and its patch source (rows without path for a fixed patch),
// with the head-amp categories (word 6 the bit each lets through); the tree
// of head-amp parameters by unit kind (level 1) and card kind (level 2),
// slot at word 2, port at word 3 (kind 2: one element per two ports); and
// the rows of the remote Dante units a Dante card's port leads to.
struct HeadAmpItem {
    RuleRow channel;
    RuleRow patchFlag;
    RuleRow patchSource;
    const RuleRow* categories;
    uint32_t categoryCount;
};

struct DanteLookupRows {
    RuleRow inputPatch;   // the Dante card's input patch, slot and port
    RuleRow targetSlot;   // per remote unit: network and rack it serves
    RuleRow deviceMount;
    RuleRow productName;
};

struct HeadAmpPatchTable {
    const HeadAmpItem* items;
    uint32_t itemCount;
    const ChannelRule* tree;
    uint32_t treeCount;
    DanteLookupRows dante;
};

extern const ChannelRule* const kFocusChannelTree;
extern const uint32_t kFocusChannelTreeCount;
extern const SimpleItemRule kFocusSimpleItem;
extern const RackRule kFocusPluginRackRule;
extern const RackRule kFocusGeqRackRule;
extern const PortTable kFocusPortTable;
// The input channels' patches, under the filter's name.
extern const HeadAmpPatchTable kFocusHeadAmpTable;
// The talkback input's patch, as written.
extern const HeadAmpPatchTable kTalkbackHeadAmpTable;

extern const ChannelRule* const kIsolateChannelTree;
extern const uint32_t kIsolateChannelTreeCount;
extern const PortTable kIsolatePortTable;
extern const PortTable kIsolateAlternatePortTable;
extern const ItemRule kWithRecallItems[2];
// The isolate switches of the five channel kinds, flags at level 1.
extern const ChannelRule kIsolateChannelList[5];

} // namespace MMSFUNC
