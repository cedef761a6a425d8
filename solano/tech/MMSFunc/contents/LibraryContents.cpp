#include "contents/LibraryContents.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "Field.h"
#include "FieldCollection.h"
#include "FieldTables.h"
#include "LibraryKind.h"
#include "contents/ChannelPairs.h"
#include "contents/InputPatch.h"
#include "contents/LibraryScope.h"
#include "contents/RackRules.h"
#include "contents/Results.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "filters/SceneFilter.h"

namespace MMSFUNC {

uint32_t HaldenPresetCustomBlock::setText(const char* text, uint32_t length)
{
    clear();
    if (setTag(kTag) != FILECACHE::kOk)
        return 0x80000001;
    return setData(text, text == nullptr ? 0 : length);
}

bool HaldenPresetCustomBlock::isValid() const
{
    return getTag() == kTag && getDataLength() != 0;
}

uint32_t HaldenPresetCustomBlock::registerFactory()
{
    static FILECACHE::MBDFBlockFactory<HaldenPresetCustomBlock> factory;
    static std::once_flag once;
    std::call_once(once, [] { FILECACHE::MBDF::registerBlockFactory(kTag, &factory); });
    return 0;
}

namespace {

// The fields a kind's row reaches (text and copy entries after the
// substitution and the expansion).
std::set<uint32_t> fieldsOfKind(uint32_t kind, const char* firstPattern, const char* secondPattern,
                                const PlaceholderMap& map)
{
    std::set<uint32_t> fields;
    uint32_t textCount = 0, copyCount = 0;
    const char* const* texts = nullptr;
    const char* const* copies = nullptr;
    if (isFailed(selectParameterSetRow(kind, firstPattern, secondPattern, &textCount, &texts, &copyCount, &copies)))
        return fields;
    uint32_t pairCount = 0;
    const SubstitutionPair* pairs = nullptr;
    selectSubstitutionRow(kind, firstPattern, &pairCount, &pairs);
    const bool setupRoot = useSetupRoot(kind, firstPattern, map);
    auto add = [&](const char* templ) {
        std::string t = templ;
        applySubstitution(&t, pairCount, pairs);
        if (setupRoot)
            replaceAll(&t, "Mixing", "Setup");
        std::string path, root;
        uint32_t index = kNoField;
        if (expandTemplate(&path, t, firstPattern, map) == kResultOk && splitRootPath(path, &root, nullptr) == 0
            && getFieldIndexOfRoot(root.c_str(), &index) == 0 && index < kNoField)
            fields.insert(index);
    };
    for (uint32_t i = 0; i < textCount; ++i)
        add(texts[i]);
    for (uint32_t i = 0; i < copyCount; ++i)
        add(copies[i]);
    return fields;
}

// A channel entry keeps the head amp of the port its channel is patched to
// now, and recalls onto the head amp of the destination channel's port.
void addHeadAmpPlaceholders(uint32_t kind, FieldCollection* collection, PlaceholderMap* map)
{
    uint32_t channel = 0;
    if ((kind == 6 || kind == 7) && channelOfMap(*map, &channel))
        setHeadAmpPlaceholders(collection, channel, map);
}

} // namespace

// --- contents -----------------------------------------------------------------------

LibraryContentsImplForNimbus::LibraryContentsImplForNimbus() : fieldData_(kFieldCount) {}

LibraryContentsImplForNimbus::~LibraryContentsImplForNimbus() = default;

uint32_t LibraryContentsImplForNimbus::initialize(FieldCollection* collection)
{
    if (!collection)
        return kResultFailed;
    if (collection_)
        return collection_ == collection ? kResultOk : kResultFailed;
    collection_ = collection;
    filters_.bind(collection);
    basic_.bind(collection, &mbdf_, &indexList_);
    names_.bind(collection, &mbdf_, &indexList_);
    channels_.bind(collection, &mbdf_, &indexList_);
    return kResultOk;
}

// The channel procedure serves the kinds whose item belongs to a channel and
// its stereo partner. The focus kind has none: its text lists no parameter,
// so a focus entry is only ever stored and recalled as entries (recallFocus),
// and text of it is refused rather than taken as a recall that did nothing.
AbstractLibraryContentsProc* LibraryContentsImplForNimbus::procedureOf(uint32_t kind)
{
    if (kind >= 8 && kind <= 12)
        return &names_;
    if (kind <= 2 || kind == 6 || kind == 7 || kind == 88)
        return &channels_;
    if (kind == kFocusLibraryKind)
        return nullptr;
    return &basic_;
}

uint32_t LibraryContentsImplForNimbus::store(uint32_t kind, const char* firstPattern, const char* secondPattern,
                                             const PlaceholderMap& map, bool useDefaults)
{
    if (!collection_)
        return kResultFailed;
    clear();
    const std::string firstName = firstPattern ? firstPattern : "";
    const std::string secondName = secondPattern ? secondPattern : "";
    PlaceholderMap full = map;
    if (!firstName.empty() && full.find("#ChType") == full.end())
        setPlaceholder(&full, "#ChType", firstName.c_str());
    addChannelCountPlaceholders(&full, collection_);
    addHeadAmpPlaceholders(kind, collection_, &full);
    uint32_t channel = 0;
    const bool named = channelOfMap(full, &channel);
    const uint32_t subtype = getLibrarySubtype(kind, firstName.c_str(), secondName.c_str());
    uint32_t result = kResultOk;
    if (kind == 6 || kind == 7) {
        // A relation that cannot be read counts as mono.
        uint32_t relation = kMonoChannel;
        if (named)
            readChannelRelation(collection_->getField(0), firstName, channel, &relation);
        result = storeChannelPair(kind, subtype, full, useDefaults, channel, relation);
    } else {
        uint32_t count = 0;
        result = storeEntries(kind, subtype, full, useDefaults, &count);
        if (!isFailed(result)) {
            storedChannels_.push_back(channel);
            blockCounts_.push_back(count);
        }
    }
    if (isFailed(result)) {
        // Nothing of a failed store stays: only why it failed.
        const std::vector<std::string> why = leftOut_;
        clear();
        leftOut_ = why;
        return kResultFailed;
    }
    storedKind_ = int32_t(kind);
    storedFirst_ = firstName;
    storedSecond_ = secondName;
    return kResultOk;
}

uint32_t LibraryContentsImplForNimbus::storeCustomLibrary(uint32_t kind, const char* firstPattern,
                                                         const char* secondPattern, const PlaceholderMap& map,
                                                         bool useDefaults)
{
    if (!collection_)
        return kResultFailed;
    PlaceholderMap full = map;
    addChannelCountPlaceholders(&full, collection_);
    addHeadAmpPlaceholders(kind, collection_, &full);
    entriesMode_ = false;
    entries_.clear();
    leftOut_.clear();
    readLeftOut_.clear();
    AbstractLibraryContentsProc* procedure = procedureOf(kind);
    return procedure ? procedure->store(kind, firstPattern, secondPattern, full, useDefaults) : kResultFailed;
}

uint32_t LibraryContentsImplForNimbus::prepareFieldData(uint32_t kind, const char* firstPattern,
                                                        const char* secondPattern, const PlaceholderMap& map)
{
    if (!collection_)
        return kResultFailed;
    filters_.clear();
    for (FieldData& data : fieldData_)
        data.clear();
    uint32_t result = kResultOk;
    for (uint32_t index : fieldsOfKind(kind, firstPattern, secondPattern, map)) {
        MMS::IField* field = collection_->getField(index);
        if (field)
            result |= fieldData_[index].exportFrom(field, nullptr);
    }
    return isFailed(result) ? kResultFailed : kResultOk;
}

uint32_t LibraryContentsImplForNimbus::recall(uint32_t kind, const char* firstPattern, const char* secondPattern,
                                              const PlaceholderMap& map, bool useAddressFilter,
                                              ISceneFilterImpl* recallFilter, const LibraryRecallOptions& options)
{
    if (!collection_)
        return kResultFailed;
    // A built-in preset is recalled as the user library it belongs to.
    kind = toUserLibraryKind(kind);
    PlaceholderMap full = map;
    addChannelCountPlaceholders(&full, collection_);
    addHeadAmpPlaceholders(kind, collection_, &full);
    report_ = CustomLibraryReadReport{};
    if (entriesMode_) {
        leftOut_ = readLeftOut_;
        return recallEntries(kind, firstPattern ? firstPattern : "", secondPattern ? secondPattern : "", full,
                             recallFilter, options);
    }
    leftOut_.clear();
    AbstractLibraryContentsProc* procedure = procedureOf(kind);
    if (!procedure) {
        const LibraryKindInfo* info = getLibraryKindInfo(kind);
        leftOut_.push_back(std::string("an entry of the ") + (info ? info->title : "library") +
                           " held as text: nothing of it can be recalled");
        return kResultFailed;
    }
    if (keepsIsolatedDestination(kind, firstPattern, full, recallFilter, options.mode))
        return kResultOk;
    mode_ = options.mode;
    granularity_ = options.granularity;
    const uint32_t prepared = prepareFieldData(kind, firstPattern, secondPattern, full);
    if (isFailed(prepared))
        return prepared;
    // The library recall filter starts with every flag set; what this item
    // writes is let through there as in the own filters.
    filters_.shareWith(dynamic_cast<LibraryRecallFilterForNimbus*>(recallFilter));
    const uint32_t r =
        procedure->recall(*this, kind, firstPattern, secondPattern, full, useAddressFilter, recallFilter);
    filters_.shareWith(nullptr);
    mode_ = 0;
    granularity_ = nullptr;
    releaseRecallState();
    // What had no place at the destination is named; the rest went in.
    for (const std::string& element : report_.outsideArrays)
        leftOut_.push_back("stored parameters \"" + element + "\": no such element at the destination");
    return isFailed(r) || report_.outsideArrays.empty() ? r : kEntriesLeftOut;
}

// The snapshot and the filters of a recall live only inside it: an item
// that kept them would hold a copy of whole fields for as long as it is
// listed.
void LibraryContentsImplForNimbus::releaseRecallState()
{
    filters_.clear();
    for (FieldData& data : fieldData_)
        data = FieldData();
}

std::string LibraryContentsImplForNimbus::customText() const
{
    if (mbdf_.getBlockCount() == 0)
        return std::string();
    auto& self = const_cast<FILECACHE::MBDF&>(mbdf_);
    const auto* block = dynamic_cast<const HaldenPresetCustomBlock*>(self.getBlock(self.at(0)));
    return block ? block->text() : std::string();
}

uint32_t LibraryContentsImplForNimbus::setCustomText(const std::string& text)
{
    // Text alone names no stored channel: a channel entry lands on the
    // channel it is recalled onto only.
    return setCustomBlocks({text}, {});
}

uint32_t LibraryContentsImplForNimbus::setCustomBlocks(const std::vector<std::string>& texts,
                                                      const std::vector<uint32_t>& channels)
{
    if (texts.empty() || (!channels.empty() && channels.size() != texts.size()))
        return kResultFailed;
    entriesMode_ = false;
    entries_.clear();
    leftOut_.clear();
    readLeftOut_.clear();
    mbdf_.clear();
    indexList_.clear();
    for (const std::string& text : texts) {
        auto block = std::make_unique<HaldenPresetCustomBlock>();
        if (isFailed(block->setText(text)) || isFailed(mbdf_.addBlock(std::move(block)))) {
            mbdf_.clear();
            return kResultFailed;
        }
    }
    indexList_ = channels;
    return kResultOk;
}

OVariant LibraryContentsImplForNimbus::getValue(uint32_t fieldIndex, const MMSAddress& address,
                                                uint32_t* result) const
{
    if (fieldIndex >= fieldData_.size()) {
        if (result)
            *result = kResultFailed;
        return OVariant();
    }
    return fieldData_[fieldIndex].getValue(address, result);
}

uint32_t LibraryContentsImplForNimbus::setValue(uint32_t fieldIndex, const MMSAddress& address, const OVariant& value)
{
    if (fieldIndex >= fieldData_.size())
        return kResultFailed;
    const uint32_t written = fieldData_[fieldIndex].setValue(address, value);
    if (isFailed(written))
        return written;
    // A value put into the recall's data is one the recall must carry.
    return filters_.clearWritten(fieldIndex, toFilterAddress(address));
}

void addChannelCountPlaceholders(PlaceholderMap* map, FieldCollection* collection)
{
    if (!map || !collection)
        return;
    static const struct {
        const char* key;
        const char* path;
    } kCounts[] = {{"#AllInput", "InputChannel"}, {"#AllMix", "Mix"}, {"#AllMatrix", "Matrix"},
                   {"#AllStereo", "Stereo"},      {"#AllDCA", "DCA"}};
    for (const auto& c : kCounts) {
        if (map->count(c.key))
            continue;
        MMSAddress address(collection, 0, nullptr, c.path);
        if (address.isBound())
            setPlaceholder(map, c.key, decimalText(address.getArraySize(0)).c_str());
    }
}

} // namespace MMSFUNC
