// The library contents of one library item: its entries (one "#MMS FIELD"
// block per stored subtree, the form a store writes) or the custom-library
// block of the text form (the copy buffer's form, and the form older files
// hold), the field data a recall of text prepares (one per field) and the
// filters that let only the item's own values through. A recall of text
// reads it into the field data and copies the kind's subtrees into the
// console; a recall of entries imports each entry where the kind's scope
// names it at the destination. The name, DCA and mute kinds (8 to 12)
// carry the settings of each channel pair's first channel over to its
// partner before the copy. LibraryParamCopyPasteImplForNimbus is the
// console's parameter copy and paste on top of it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FieldData.h"
#include "MBDF.h"
#include "MBDFBlock.h"
#include "contents/CustomLibraryText.h"
#include "contents/ParameterSetTables.h"
#include "filters/LibraryFilterSet.h"

namespace MMSFUNC {

class ChannelCopyGranularityFilter;
class ISceneFilterImpl;
class MBDFMMSFieldBlock;

class LibraryContentsImplForNimbus;

// How a recall is made: 0 a plain recall, 1 a channel copy whose groups the
// console's copy granularity picks (the filter, when given, is set up for
// the destination), 2 a paste.
struct LibraryRecallOptions {
    uint32_t mode = 0;
    ChannelCopyGranularityFilter* granularity = nullptr;
};

// A recall of entries that carried part of them: the rest is named in the
// contents' left-out list.
inline constexpr uint32_t kEntriesLeftOut = 0x80000012u;

// One stored parameter subtree of an entries-form item: the export data of
// a path (no indices) in one field.
struct LibraryContentsEntry {
    FieldData data;
    uint32_t fieldIndex = 166;
    std::string path;
};

// The block whose data part is the custom-library text (without a
// terminating zero). The show files' start-up registers its factory, so a
// read file hands back this kind and its validity rule applies.
class HaldenPresetCustomBlock : public FILECACHE::MBDFAbstractBlock {
public:
    static constexpr const char* kTag = kHaldenCustomLibraryTag;
    HaldenPresetCustomBlock() { setTag(kHaldenCustomLibraryTag); }
    uint32_t setText(const std::string& text)
    {
        return setData(text.data(), uint32_t(text.size()));
    }
    // A cleared block with the tag and the text.
    uint32_t setText(const char* text, uint32_t length);
    // The exact tag and a data part that is not empty.
    bool isValid() const override;
    // Registers the kind's factory once per process.
    static uint32_t registerFactory();
    std::string text() const
    {
        const uint8_t* data = getData();
        return data ? std::string(reinterpret_cast<const char*>(data), getDataLength()) : std::string();
    }
};

// The procedures of the library kinds. They are bound once to the field
// collection and to the contents' block container and index list.
class AbstractLibraryContentsProc {
public:
    virtual ~AbstractLibraryContentsProc() = default;
    uint32_t bind(FieldCollection* collection, FILECACHE::MBDF* mbdf, std::vector<uint32_t>* indexList);
    // Writes the item's text into a fresh block. A text that cannot be built
    // leaves the contents empty and answers the failure.
    virtual uint32_t store(uint32_t kind, const char* firstPattern, const char* secondPattern,
                           const PlaceholderMap& map, bool useDefaults);
    virtual uint32_t recall(LibraryContentsImplForNimbus& contents, uint32_t kind, const char* firstPattern,
                            const char* secondPattern, const PlaceholderMap& map, bool useAddressFilter,
                            ISceneFilterImpl* recallFilter) = 0;

protected:
    const HaldenPresetCustomBlock* firstBlock() const;
    // Reads the item's text into the contents, answering what the read gave;
    // false with nothing read when the proc is unbound or the item has no text.
    bool readItemText(LibraryContentsImplForNimbus& contents, uint32_t kind, const char* firstPattern,
                      const char* secondPattern, const PlaceholderMap& map, bool useAddressFilter,
                      uint32_t* result) const;
    // The same for the item's block at index (a pair's second channel: 1).
    bool readBlockText(LibraryContentsImplForNimbus& contents, uint32_t index, uint32_t kind,
                       const char* firstPattern, const char* secondPattern, const PlaceholderMap& map,
                       bool useAddressFilter, uint32_t* result) const;
    // A GEQ or GEQ-side EQ item goes onto the map's side and, when that side
    // is linked (getLinkedChannelMap), onto its partner as well.
    uint32_t recallLinked(LibraryContentsImplForNimbus& contents, uint32_t kind, const char* firstPattern,
                          const char* secondPattern, const PlaceholderMap& map, bool useAddressFilter,
                          ISceneFilterImpl* recallFilter);

    FieldCollection* collection_ = nullptr;
    FILECACHE::MBDF* mbdf_ = nullptr;
    std::vector<uint32_t>* indexList_ = nullptr;
};

class BasicLibraryContentsProcForNimbus : public AbstractLibraryContentsProc {
public:
    uint32_t recall(LibraryContentsImplForNimbus& contents, uint32_t kind, const char* firstPattern,
                    const char* secondPattern, const PlaceholderMap& map, bool useAddressFilter,
                    ISceneFilterImpl* recallFilter) override;
};

class NameDCAMuteLibraryContentsProcForNimbus : public AbstractLibraryContentsProc {
public:
    uint32_t recall(LibraryContentsImplForNimbus& contents, uint32_t kind, const char* firstPattern,
                    const char* secondPattern, const PlaceholderMap& map, bool useAddressFilter,
                    ISceneFilterImpl* recallFilter) override;
};

// The channel a channel entry is stored from or recalled onto (the map's
// "#Ch") and its stereo partner: by index for the "Stereo" kinds, else by
// the channel's "<kind>/Signal/Relation" (128: the next channel, 1: the one
// before). kNoChannel where there is none.
class NimbusModuleInfo {
public:
    static constexpr uint32_t kNoChannel = 0xFFFF;
    NimbusModuleInfo(FieldCollection* collection, const PlaceholderMap& map, const char* firstName);
    virtual ~NimbusModuleInfo() = default;
    uint32_t channel() const { return channel_; }
    uint32_t partner() const { return partner_; }

private:
    uint32_t channel_ = kNoChannel;
    uint32_t partner_ = kNoChannel;
};

// The map of a pair's partner: "#Ch" names it, and so do the patch and
// relation keys where the map carries the channel's own patch or relation
// ("INVALID" stays: what the channel does not carry, its partner does not).
void setPartnerPlaceholders(PlaceholderMap* out, const PlaceholderMap& source, uint32_t channel);

// Channel entries in the text form (the channel kinds 6 and 7, and the EQ
// and dynamics kinds 0, 1, 2 and 88, whose item lands on both channels of a
// stereo pair): a channel of a stereo pair is stored with its partner (a
// second block, kinds 6 and 7), and a recall reshapes the entry for the
// channel it lands on: a pair onto a mono
// channel gives its first channel, panned "PAN", mono and without gangs; a
// mono channel onto a pair lands on both, balanced, as a pair; a pair onto a
// pair gives its lower channel to the lower one. The sends are made to fit
// the console's buses before the copy (see adjustSends). Text handed over
// without the channels it was stored from (setCustomText) lands on the
// map's channel only: its reader places a pair's channels itself.
class ChLibraryContentsImplForNimbus : public AbstractLibraryContentsProc {
public:
    uint32_t store(uint32_t kind, const char* firstPattern, const char* secondPattern, const PlaceholderMap& map,
                   bool useDefaults) override;
    uint32_t recall(LibraryContentsImplForNimbus& contents, uint32_t kind, const char* firstPattern,
                    const char* secondPattern, const PlaceholderMap& map, bool useAddressFilter,
                    ISceneFilterImpl* recallFilter) override;
};

// A channel's pan type and balance, relation and gangs as a recall sets them
// in the contents' field data, so they reach the console with the entry.
uint32_t setCachedPanType(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel,
                          const char* name);
uint32_t setCachedMono(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel);
uint32_t setCachedPair(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel,
                       uint32_t partner);
uint32_t clearCachedGangs(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel);

// The second element of a channel's HPF and LPF, and of each dynamics'
// key-in filter, takes the first element's values in the contents' field
// data: an entry keeps only the first.
uint32_t copyFilterElements(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel);

// Effect entries (kinds 29 to 87) on a rack slot side (the map's "#RackNo",
// "#SlotNo", "#LR"): the side's library name becomes the recall's title,
// cut to 16 characters, or stays the side's own when the recall names no
// title. The running plug-in's name is the rack's, never the entry's.
uint32_t setRackLibraryName(LibraryContentsImplForNimbus& contents, const PlaceholderMap& map);
uint32_t markPluginName(LibraryContentsImplForNimbus& contents, const PlaceholderMap& map);
// A PEQ entry recalled onto a GEQ rack side (kinds 1 and 88, "PEQ on GEQ"):
// the side's notches up to "#AllNotch" start from their defaults, so an
// entry stored without notches leaves none of the side's old ones.
uint32_t resetGEQNotches(LibraryContentsImplForNimbus& contents, uint32_t kind, const char* firstPattern,
                         const PlaceholderMap& map);
// Output channel entries (kind 7): the channel's matrix and stereo sends
// start from their defaults, so sends the stored channel kind does not have
// are not left over from the destination.
uint32_t resetSendDefaults(LibraryContentsImplForNimbus& contents, uint32_t kind, const std::string& channelKind,
                           uint32_t channel);

// Carries each pair head's settings to its partner in the contents' field
// data (kinds 8 to 12); the group level takes the group number when asked.
uint32_t propagatePairSettings(LibraryContentsImplForNimbus& contents, uint32_t kind, bool useGroupNumber,
                               uint32_t groupNumber);

class LibraryContentsImplForNimbus {
public:
    LibraryContentsImplForNimbus();
    virtual ~LibraryContentsImplForNimbus();
    LibraryContentsImplForNimbus(const LibraryContentsImplForNimbus&) = delete;
    LibraryContentsImplForNimbus& operator=(const LibraryContentsImplForNimbus&) = delete;

    uint32_t initialize(FieldCollection* collection);
    FieldCollection* fieldCollection() const { return collection_; }

    // Stores the console's data of the kind in the entries form: one
    // "#MMS FIELD" block per subtree of the kind's scope at the map's
    // channel (a channel of a stereo pair with its partner, kinds 6 and 7).
    // A subtree that cannot be taken fails the whole store: the contents are
    // left empty and nothing partial is kept as if it were the entry.
    uint32_t store(uint32_t kind, const char* firstPattern, const char* secondPattern, const PlaceholderMap& map,
                   bool useDefaults = false);
    // The custom-library form: the kind's text in one block (the copy
    // buffer keeps its copy so); a channel of a stereo pair (kinds 6 and 7)
    // with its partner's in a second one.
    uint32_t storeCustomLibrary(uint32_t kind, const char* firstPattern, const char* secondPattern,
                                const PlaceholderMap& map, bool useDefaults = false);
    // Appends one entry and one block per subtree of the kind's scope at the
    // map; count, when given, is how many. useDefaults takes a whole root's
    // defaults in place of its values. 0x80000000, with nothing appended,
    // when the scope cannot be gathered or a subtree cannot be taken.
    uint32_t storeEntries(uint32_t kind, uint32_t subtype, const PlaceholderMap& map, bool useDefaults,
                          uint32_t* count);
    const std::vector<uint32_t>& storedChannels() const { return storedChannels_; }
    const std::vector<uint32_t>& blockCounts() const { return blockCounts_; }
    uint32_t recall(uint32_t kind, const char* firstPattern, const char* secondPattern, const PlaceholderMap& map,
                    bool useAddressFilter, ISceneFilterImpl* recallFilter,
                    const LibraryRecallOptions& options = LibraryRecallOptions());

    // --- entries form ------------------------------------------------------------
    // An item file may keep its contents as one "#MMS FIELD" block per
    // stored subtree (sub-name: the field's tag, label: the path) instead of
    // the custom-library text. clear() empties the contents and switches to
    // that form; a custom-library text set afterwards switches back.
    uint32_t clear();
    bool isEntriesMode() const { return entriesMode_; }
    // The field whose tag is the block's sub-name and the label resolved in
    // it; 0x80000000 when either is missing or the data cannot be taken.
    uint32_t loadEntryFromBlock(LibraryContentsEntry* entry, FILECACHE::MBDFAbstractBlock& block) const;
    // Appends the block as an entry; a block that cannot be one is named in
    // the left-out list and answers 0x80000000.
    uint32_t addEntryBlock(FILECACHE::MBDFAbstractBlock& block);
    // The kind and names the entries were stored with, the stored channels
    // and how many entries each contributed.
    void setStoredEntries(int32_t kind, const std::string& firstName, const std::string& secondName,
                          const std::vector<uint32_t>& channels, const std::vector<uint32_t>& blockCounts);
    const std::vector<LibraryContentsEntry>& entries() const { return entries_; }
    // The blocks of the item as kept: the custom-library text, or every
    // entry block as it was read (those no entry could be made of too).
    FILECACHE::MBDF& contentsContainer() { return mbdf_; }
    // The collection a recall works on; the previous one is answered. A
    // null collection changes nothing and answers null.
    FieldCollection* setFieldCollection(FieldCollection* collection);
    int32_t storedKind() const { return storedKind_; }
    // What the last read or recall of entries could not carry, one text each.
    const std::vector<std::string>& leftOut() const { return leftOut_; }
    void clearLeftOut() { leftOut_.clear(); }
    // What a recall made through other contents (another console's fields,
    // a channel pair) left out, taken over as this one's.
    void setLeftOut(std::vector<std::string> texts) { leftOut_ = std::move(texts); }
    // The item's isolate rule: a destination channel whose "Isolate/<kind>"
    // switch (setup memory) is on keeps what it has.
    bool isIsolated(const std::string& firstName, uint32_t channel) const;
    // A plain recall through a recall filter of a kind that honours
    // isolation (EQ, dynamics, delay, channel, surround, immersive, actor)
    // leaves an isolated destination alone: true when the map's channel is
    // isolated (a stereo destination: both of its channels).
    bool keepsIsolatedDestination(uint32_t kind, const char* firstName, const PlaceholderMap& map,
                                  ISceneFilterImpl* recallFilter, uint32_t mode) const;
    // Merges the granularity filter of a channel copy into the item's own
    // filters (set bits keep an element out); nothing outside a channel copy.
    uint32_t applyGranularity(const PlaceholderMap& map);

    // The item's text as kept in its (first) block; setting it replaces the
    // blocks with this one, stored from no known channel.
    std::string customText() const;
    uint32_t setCustomText(const std::string& text);
    // The text form as an item file keeps it: one block per text, each
    // stored from the channel at the same place in channels (a pair: the
    // stored channel, then its partner). No channels: the texts name no
    // stored channel, as with setCustomText.
    uint32_t setCustomBlocks(const std::vector<std::string>& texts, const std::vector<uint32_t>& channels);
    bool isEmpty() const { return mbdf_.getBlockCount() == 0; }

    std::vector<FieldData>& fieldData() { return fieldData_; }
    // Frees what one recall built: the field snapshot and the recall's own filters.
    void releaseRecallState();
    LibraryFilterSet& filterSet() { return filters_; }
    // The field data of the fields a kind's templates reach, exported afresh
    // from the console; the filters start with every flag set.
    uint32_t prepareFieldData(uint32_t kind, const char* firstPattern, const char* secondPattern,
                              const PlaceholderMap& map);
    OVariant getValue(uint32_t fieldIndex, const MMSAddress& address, uint32_t* result) const;
    uint32_t setValue(uint32_t fieldIndex, const MMSAddress& address, const OVariant& value);
    // The title of the entry being recalled, for the effect kinds' library
    // name; none when the recall does not come from a titled entry.
    void setSourceTitle(std::optional<std::string> title) { sourceTitle_ = std::move(title); }
    const std::optional<std::string>& sourceTitle() const { return sourceTitle_; }
    // What the last recall's text carried and what it had to leave out.
    const CustomLibraryReadReport& lastReport() const { return report_; }
    CustomLibraryReadReport& report() { return report_; }

private:
    AbstractLibraryContentsProc* procedureOf(uint32_t kind);
    uint32_t recallEntries(uint32_t kind, const std::string& firstName, const std::string& secondName,
                           const PlaceholderMap& map, ISceneFilterImpl* recallFilter,
                           const LibraryRecallOptions& options);
    uint32_t applyEntries(const std::vector<const LibraryContentsEntry*>& entries, uint32_t kind, uint32_t subtype,
                          const PlaceholderMap& map, ISceneFilterImpl* recallFilter, const LibraryRecallOptions& options,
                          std::vector<bool>* used);
    uint32_t convertOutputChannelEntry(LibraryContentsEntry* out, const LibraryContentsEntry& stored,
                                       const std::string& kindText, uint32_t channel);
    uint32_t recallHeadAmpEntries(const std::vector<const LibraryContentsEntry*>& list, uint32_t channel,
                                  std::vector<const LibraryContentsEntry*>* rest);
    uint32_t convertOutputEq(uint32_t subtype, const std::string& firstName, uint32_t storedSubtype,
                             const PlaceholderMap& map);
    uint32_t recallGroup(uint32_t kind, const PlaceholderMap& map, ISceneFilterImpl* recallFilter);
    uint32_t recallFocus(const PlaceholderMap& map);
    uint32_t storeChannelPair(uint32_t kind, uint32_t subtype, const PlaceholderMap& map, bool useDefaults,
                              uint32_t channel, uint32_t relation);
    uint32_t recallChannelEntries(uint32_t kind, const std::string& firstName, const std::string& secondName,
                                  const PlaceholderMap& map, ISceneFilterImpl* recallFilter,
                                  const LibraryRecallOptions& options);

    FieldCollection* collection_ = nullptr;
    FILECACHE::MBDF mbdf_;
    std::vector<uint32_t> indexList_;
    std::vector<FieldData> fieldData_;
    LibraryFilterSet filters_;
    BasicLibraryContentsProcForNimbus basic_;
    NameDCAMuteLibraryContentsProcForNimbus names_;
    ChLibraryContentsImplForNimbus channels_;
    CustomLibraryReadReport report_;
    std::optional<std::string> sourceTitle_;
    bool entriesMode_ = false;
    std::vector<LibraryContentsEntry> entries_;
    int32_t storedKind_ = -1;
    std::string storedFirst_;
    std::string storedSecond_;
    std::vector<uint32_t> storedChannels_;
    std::vector<uint32_t> blockCounts_;
    std::vector<std::string> leftOut_;
    std::vector<std::string> readLeftOut_;
    ChannelCopyGranularityFilter* granularity_ = nullptr;
    uint32_t mode_ = 0;
    // Elements of one field an entries recall leaves as they are (an effect
    // slot's running plug-in name); null for none.
    const AbstractFilter* keptOut_ = nullptr;
    uint32_t keptOutField_ = 166;
};

// Channel counts the templates enumerate ("#AllInput", "#AllMix",
// "#AllMatrix", "#AllStereo", "#AllDCA"), from the mixing memory, for the
// keys the map does not give.
void addChannelCountPlaceholders(PlaceholderMap* map, FieldCollection* collection);

// Rewrites live fader and send levels by adding the overlay offsets, channel
// by channel, sparing isolated channels, excluded sends and fixed mix buses.
uint32_t applyIsolateToSendLevels(MMS::IField* live, MMS::IField* overlay, MMS::IField* isolate);

// Told before a paste (its value is always 0).
class ILibraryPasteNotifier {
public:
    virtual ~ILibraryPasteNotifier() = default;
    virtual uint32_t beforePaste(uint32_t value) = 0;
};

// Wraps a copy or paste (the device-control task's lock).
class ILibraryLockHooks {
public:
    virtual ~ILibraryLockHooks() = default;
    virtual uint32_t begin() = 0;
    virtual uint32_t end() = 0;
};

class LibraryParamCopyPasteImplForNimbus : public LibraryContentsImplForNimbus {
public:
    // granularity: the channel copy groups a paste carries (none: every
    // group); borrowed until the next initialize.
    uint32_t initialize(FieldCollection* collection, ILibraryPasteNotifier* notifier, ISceneFilterImpl* recallFilter,
                        ILibraryLockHooks* hooks, ChannelCopyGranularityFilter* granularity = nullptr);
    uint32_t copy(uint32_t kind, const char* firstPattern, const char* secondPattern, const PlaceholderMap& map,
                  const char* title, bool useDefaults = false);
    // A channel copy (recall mode 1) through the recall filter and the
    // copy granularity; keepFilter: a paste (mode 2) of everything copied,
    // without either.
    uint32_t paste(uint32_t kind, const char* firstPattern, const char* secondPattern, const PlaceholderMap& map,
                   bool keepFilter);
    int32_t getCopiedKind() const { return copiedKind_; }
    std::string getCopiedFirstPattern() const { return copiedFirst_; }
    std::string getCopiedSecondPattern() const { return copiedSecond_; }
    std::string getCopiedTitle() const { return copiedTitle_; }

private:
    int32_t copiedKind_ = -1;
    std::string copiedFirst_;
    std::string copiedSecond_;
    std::string copiedTitle_;
    ILibraryPasteNotifier* notifier_ = nullptr;
    ISceneFilterImpl* recallFilter_ = nullptr;
    ILibraryLockHooks* hooks_ = nullptr;
    ChannelCopyGranularityFilter* granularity_ = nullptr;
};

} // namespace MMSFUNC
