// Rule tables resolved against the console's fields once at initialisation,
// and the evaluation of the channel tree and the simple item into the flags
// of a scene-field filter set.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "filters/AbstractFilter.h"
#include "filters/FocusTables.h"

class OVariant;

namespace MMSFUNC {

class IDataContainer;
class IFilterCheckCommand;

struct ResolvedRow {
    const RuleRow* rule = nullptr;
    FilterAddress address;  // empty for a row without path
    std::string path;       // as resolved ("#Filter" replaced); reads of cached scene data go by path
};

struct ResolvedCategory {
    ResolvedRow row;
    std::vector<ResolvedRow> targets;
};

struct ResolvedChannelRule {
    ResolvedRow row;
    std::vector<ResolvedCategory> categories;
};

struct ResolvedSimpleItem {
    ResolvedRow row;
    std::vector<ResolvedRow> targets;
};

struct ResolvedRackRule {
    ResolvedRow enable, name, size, flag;
    std::vector<ResolvedRow> targets;
};

struct ResolvedPortPair {
    ResolvedRow cardName, patch;
};

struct ResolvedPortUnit {
    ResolvedRow unit;
    std::vector<ResolvedPortPair> pairs;
};

struct ResolvedPortTable {
    std::vector<ResolvedPortUnit> units;
    std::vector<ResolvedChannelRule> channels;
};

struct ResolvedHeadAmpItem {
    ResolvedRow channel, patchFlag, patchSource;
    std::vector<ResolvedRow> categories;
};

struct ResolvedHeadAmpTable {
    std::vector<ResolvedHeadAmpItem> items;
    std::vector<ResolvedChannelRule> tree;
    ResolvedRow danteInputPatch, danteTargetSlot, danteDeviceMount, danteProductName;
};

// Resolves rows by path: "#Filter" becomes the filter's name, field -1 the
// filter's own field; the rows of every I/O rack unit share the first unit's
// field, the two CSIO units the first CSIO field.
class AddressHelper {
public:
    AddressHelper(FieldCollection* source, const char* filterName, MMS::IField* ownField)
        : source_(source), filterName_(filterName != nullptr ? filterName : ""), ownField_(ownField)
    {
    }
    // Each answers 0, or 0x80000000 with the table left empty when a row's
    // field or path is missing.
    uint32_t resolve(const ChannelRule* rules, uint32_t count, std::vector<ResolvedChannelRule>* out);
    uint32_t resolve(const SimpleItemRule& rule, ResolvedSimpleItem* out);
    uint32_t resolve(const SimpleItemRule* rules, uint32_t count, std::vector<ResolvedSimpleItem>* out);
    uint32_t resolve(const RackRule& rule, ResolvedRackRule* out);
    uint32_t resolve(const PortTable& table, ResolvedPortTable* out);
    uint32_t resolve(const HeadAmpPatchTable& table, ResolvedHeadAmpTable* out);

private:
    uint32_t resolveRow(const RuleRow& rule, ResolvedRow* out);
    uint32_t resolveRows(const RuleRow* rules, uint32_t count, std::vector<ResolvedRow>* out);
    // The source's field of a (normalised) index, asked of the source once
    // per helper: the tables name the same few fields hundreds of times.
    MMS::IField* sourceField(uint32_t index);

    FieldCollection* source_;
    std::string filterName_;
    MMS::IField* ownField_;
    std::vector<std::pair<uint32_t, MMS::IField*>> fields_;
};

// The channel kinds and their flat numbers: inputs 0..I-1, then 72 mixes,
// 36 matrices, 4 stereo buses and 24 DCA groups.
inline constexpr uint32_t kChannelKindBase = 0x10001;
inline constexpr uint32_t kNonInputChannels = 136;
// First flat number and count of a channel kind (0x10001..0x10005); false
// for any other kind.
bool channelSegment(uint32_t kind, uint32_t inputMax, uint32_t* first, uint32_t* count);
// Slots a card of a port-table kind has (7 and 10: PX, 8: HC, 12 to 14: the
// local I/O's AES, DA and recorder ports, 16 to 18: an I/O unit's cards);
// 0 for the unit kinds.
uint32_t slotsOfCard(uint32_t cardKind);

// A patch source decoded into the source kind of the port rules, the
// channel (or port) index and the sub-index; false for a source no rule
// follows.
bool decodePatchSource(uint32_t code, uint32_t* kind, uint32_t* index, uint32_t* sub);

// One evaluation step over a target set: value true keeps the marked
// elements out, false lets them through. With a cache, reads the rules take
// from the scene come from the cached scene data; a selection (one byte per
// flat channel number) counts its channels as switched on in every
// category; a check command takes the port decisions in the helper's place.
class FilterHelper {
public:
    struct Options {
        FieldCollection* source = nullptr;
        IDataContainer* cache = nullptr;
        const std::vector<uint8_t>* selection = nullptr;
        uint32_t inputMax = 0;
        IFilterCheckCommand* check = nullptr;
    };

    FilterHelper(SceneFieldFilterSet* target, bool value) : target_(target), value_(value) {}
    FilterHelper(SceneFieldFilterSet* target, bool value, const Options& options)
        : target_(target), value_(value), options_(options)
    {
    }

    uint32_t applyChannelTree(const std::vector<ResolvedChannelRule>& tree);
    uint32_t applySimpleItem(const ResolvedSimpleItem& item);
    // Every category of one channel, without reading its switches.
    uint32_t applyChannelAll(const std::vector<ResolvedChannelRule>& tree, uint32_t kind, uint32_t index);
    uint32_t applyWithRecall(const std::vector<ResolvedSimpleItem>& items);
    uint32_t applyPluginRackRule(const ResolvedRackRule& rule);
    uint32_t applyGeqRackRule(const ResolvedRackRule& rule, bool firstFromCache);
    uint32_t applyPortTable(const ResolvedPortTable& table);
    uint32_t decidePort(uint32_t kind, uint32_t index, uint32_t sub, uint32_t fieldIndex,
                        const FilterAddress& address, const std::vector<ResolvedChannelRule>& portChannels);
    bool isChannelOn(uint32_t kind, uint32_t index, uint32_t sub, const std::vector<ResolvedChannelRule>& portChannels);
    // The head amps of the ports patched to the table's channels (or to its
    // fixed patch). With a cache, a channel whose patch switch equals
    // cacheChoice follows the console's patch, any other the scene's.
    uint32_t applyHeadAmpPatchTable(const ResolvedHeadAmpTable& table, bool cacheChoice);
    // The head-amp parameters of the port a patch source names, those whose
    // bit is in mask.
    uint32_t markPortHeadAmp(uint32_t code, uint32_t mask, const ResolvedHeadAmpTable& table);

private:
    uint32_t applyCategory(const ResolvedCategory& category, uint32_t channel, bool selected);
    uint32_t applyRow(const ResolvedRow& row, uint32_t channel, uint32_t sub);
    uint32_t markAt(const ResolvedRow& row, uint32_t fieldIndex, const int32_t* indices);
    uint32_t markAddress(uint32_t fieldIndex, const FilterAddress& address);
    uint32_t applySlotPorts(const ResolvedRow& patch, uint32_t fieldIndex, const uint32_t* fixed,
                            const std::vector<ResolvedChannelRule>& portChannels);
    bool selected(uint32_t kind, uint32_t index) const;
    uint32_t followHeadAmpPatch(const ResolvedHeadAmpItem& item, const ResolvedHeadAmpTable& table, bool cacheChoice);
    uint32_t fixedHeadAmpPatch(const ResolvedHeadAmpItem& item, const ResolvedHeadAmpTable& table);
    uint32_t applyHeadAmpEntry(const ResolvedHeadAmpTable& table, uint32_t unitKind, uint32_t cardKind,
                               uint32_t fieldIndex, uint32_t slot, uint32_t port, uint32_t mask);
    bool findRemoteDantePort(const ResolvedHeadAmpTable& table, uint32_t slot, uint32_t port, bool* decoded,
                             uint32_t* unit, uint32_t* remotePort);

    SceneFieldFilterSet* target_;
    bool value_;
    Options options_;
};

// The port rules of a filter: first with the filter's own check (bridged to
// extraCheck when there is one), then, given a cache and a command that needs
// it, once more over the scene's own patches for the commands that follow
// them. options gives everything but the cache and the check.
void applyPortRules(SceneFieldFilterSet* target, bool value, FilterHelper::Options options,
                    const ResolvedPortTable& table, IFilterCheckCommand* self, IFilterCheckCommand* extraCheck,
                    IDataContainer* cache);

// Fills selection (I + 136 bytes) from the isolate switches of the five
// channel kinds; rows of other kinds are passed over.
uint32_t buildChannelSelection(std::vector<uint8_t>* selection, uint32_t inputMax,
                               const std::vector<ResolvedChannelRule>& level1);

// One value of row at indices: from the cached scene data of fieldIndex
// (cache != null), or from the console's field of that index; false when
// it cannot be read.
bool readAt(const ResolvedRow& row, FieldCollection* source, IDataContainer* cache, uint32_t fieldIndex,
            const uint32_t* indices, OVariant* value);

// One value of a row's parameter at the given index per level (read as an
// unsigned integer); false when it cannot be read.
bool readValue(const FilterAddress& address, const uint32_t* indices, uint32_t* value);
// One text, from the console or (stored != null) from cached field data.
bool readText(const ResolvedRow& row, const uint32_t* indices, IDataContainer* cache, uint32_t fieldIndex,
              std::string* text);

// count flags of a row's parameter over the level `level`, starting at the
// index fixed gives that level (every level at fixed's index, or 0).
uint32_t readFlags(const FilterAddress& address, uint32_t level, uint32_t count, const uint32_t* fixed,
                   std::vector<uint8_t>* flags);
uint32_t arraySizeAt(const FilterAddress& address, uint32_t level);

} // namespace MMSFUNC
