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

constexpr int32_t kPairHead = 128;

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

struct PairRow {
    const char* channelKind;
    bool evenOdd;  // every even channel heads a pair; else the relation value decides
};

} // namespace

// --- procedures ------------------------------------------------------------------

uint32_t AbstractLibraryContentsProc::bind(FieldCollection* collection, FILECACHE::MBDF* mbdf,
                                           std::vector<uint32_t>* indexList)
{
    if (collection_ || mbdf_ || indexList_)
        return kResultFailed;
    collection_ = collection;
    mbdf_ = mbdf;
    indexList_ = indexList;
    return kResultOk;
}

const HaldenPresetCustomBlock* AbstractLibraryContentsProc::firstBlock() const
{
    if (!mbdf_ || mbdf_->getBlockCount() == 0)
        return nullptr;
    return dynamic_cast<const HaldenPresetCustomBlock*>(mbdf_->getBlock(mbdf_->at(0)));
}

bool AbstractLibraryContentsProc::readItemText(LibraryContentsImplForNimbus& contents, uint32_t kind,
                                               const char* firstPattern, const char* secondPattern,
                                               const PlaceholderMap& map, bool useAddressFilter,
                                               uint32_t* result) const
{
    const HaldenPresetCustomBlock* block = firstBlock();
    if (!collection_ || !block)
        return false;
    const std::string text = block->text();
    *result = readCustomLibraryText(text.c_str(), uint32_t(text.size() + 1), kind, collection_, &contents.fieldData(),
                                    &contents.filterSet(), firstPattern, secondPattern, map, useAddressFilter,
                                    &contents.report());
    return true;
}

uint32_t AbstractLibraryContentsProc::store(uint32_t kind, const char* firstPattern, const char* secondPattern,
                                            const PlaceholderMap& map, bool useDefaults)
{
    if (!collection_ || !mbdf_ || !indexList_)
        return kResultFailed;
    mbdf_->clear();
    indexList_->clear();
    std::string text;
    const PlaceholderMap copy = map;
    const uint32_t r = writeCustomLibraryText(&text, kind, firstPattern, secondPattern, copy, collection_, useDefaults);
    // An item stored without its text would recall nothing and look fine:
    // the failure is the store's.
    if (isFailed(r))
        return r;
    auto block = std::make_unique<HaldenPresetCustomBlock>();
    if (isFailed(block->setText(text)) || isFailed(mbdf_->addBlock(std::move(block))))
        return kResultFailed;
    indexList_->push_back(0);
    return kResultOk;
}

uint32_t BasicLibraryContentsProcForNimbus::recall(LibraryContentsImplForNimbus& contents, uint32_t kind,
                                                   const char* firstPattern, const char* secondPattern,
                                                   const PlaceholderMap& map, bool useAddressFilter,
                                                   ISceneFilterImpl* recallFilter)
{
    if (isLinkedCustomKind(kind, firstPattern))
        return recallLinked(contents, kind, firstPattern, secondPattern, map, useAddressFilter, recallFilter);
    uint32_t result = kResultOk;
    if (!readItemText(contents, kind, firstPattern, secondPattern, map, useAddressFilter, &result))
        return kResultFailed;
    if (kind >= 29 && kind <= 87)
        result |= setRackLibraryName(contents, map) | markPluginName(contents, map);
    result |= contents.applyGranularity(map);
    result |= copyParameterSets(kind, collection_, firstPattern, secondPattern, map, &contents.fieldData(),
                                &contents.filterSet(), recallFilter, true, &contents.report());
    return isFailed(result) ? (result == kCustomLibraryMalformed ? result : kResultFailed) : kResultOk;
}

uint32_t AbstractLibraryContentsProc::recallLinked(LibraryContentsImplForNimbus& contents, uint32_t kind,
                                                         const char* firstPattern, const char* secondPattern,
                                                         const PlaceholderMap& map, bool useAddressFilter,
                                                         ISceneFilterImpl* recallFilter)
{
    if (!collection_)
        return kResultFailed;
    PlaceholderMap partner;
    const bool linked = getLinkedChannelMap(collection_, kind, firstPattern, secondPattern, map, &partner);
    std::vector<const PlaceholderMap*> sides = {&map};
    if (linked)
        sides.push_back(&partner);
    // A side fed from a monitor bus keeps the recall filter as it is.
    const bool refresh = !isRackInputFromMonitorBus(kind, collection_, map);
    // Before the item's text, which brings its own notches where it has them.
    // A notch reset that fails leaves the side's notches; it does not fail
    // the recall.
    for (const PlaceholderMap* side : sides)
        resetGEQNotches(contents, kind, firstPattern, *side);
    uint32_t result = kResultOk;
    for (const PlaceholderMap* side : sides) {
        uint32_t read = kResultOk;
        if (!readItemText(contents, kind, firstPattern, secondPattern, *side, useAddressFilter, &read))
            return kResultFailed;
        result |= read;
    }
    for (const PlaceholderMap* side : sides) {
        result |= contents.applyGranularity(*side);
        result |= copyParameterSets(kind, collection_, firstPattern, secondPattern, *side, &contents.fieldData(),
                                    &contents.filterSet(), recallFilter, refresh, &contents.report());
    }
    return isFailed(result) ? (result == kCustomLibraryMalformed ? result : kResultFailed) : kResultOk;
}

uint32_t ChLibraryContentsImplForNimbus::recall(LibraryContentsImplForNimbus& contents, uint32_t kind,
                                                     const char* firstPattern, const char* secondPattern,
                                                     const PlaceholderMap& map, bool useAddressFilter,
                                                     ISceneFilterImpl* recallFilter)
{
    if (!collection_ || !mbdf_ || !indexList_ || !firstPattern || !secondPattern)
        return kResultFailed;
    const uint32_t blocks = uint32_t(mbdf_->getBlockCount());
    if (blocks == 0 || blocks > 2)
        return kResultFailed;
    // A GEQ side's EQ follows the rack side's link, not a channel pair.
    if (isLinkedCustomKind(kind, firstPattern))
        return recallLinked(contents, kind, firstPattern, secondPattern, map, useAddressFilter, recallFilter);
    const NimbusModuleInfo module(collection_, map, firstPattern);
    const uint32_t channel = module.channel();
    if (channel == NimbusModuleInfo::kNoChannel)
        return kResultFailed;
    // The stored channels, one per block; a text handed over alone lands
    // on the map's channel only.
    const bool known = indexList_->size() == blocks;
    if (!known && blocks != 1)
        return kResultFailed;
    const uint32_t partner = known ? module.partner() : NimbusModuleInfo::kNoChannel;
    const std::string kindText = firstPattern;
    const bool channelKind = kind == 6 || kind == 7;

    auto apply = [&](uint32_t block, const PlaceholderMap& onto) {
        uint32_t r = kResultOk;
        return readBlockText(contents, block, kind, firstPattern, secondPattern, onto, useAddressFilter, &r)
                   ? r
                   : kResultFailed;
    };
    auto fit = [&](uint32_t onto) {
        if (!channelKind)
            return kResultOk;
        return adjustSends(&contents.fieldData()[0], collection_->getField(0), kindText, onto) |
               copyFilterElements(contents, kindText, onto);
    };
    auto finish = [&](const PlaceholderMap& onto) {
        return contents.applyGranularity(onto) |
               copyParameterSets(kind, collection_, firstPattern, secondPattern, onto, &contents.fieldData(),
                                 &contents.filterSet(), recallFilter, true, &contents.report());
    };

    PlaceholderMap own = map;
    setHeadAmpPlaceholders(collection_, channel, &own);
    // Before the item's text, which brings the sends the stored channel has.
    uint32_t result = resetSendDefaults(contents, kind, kindText, channel);
    if (partner == NimbusModuleInfo::kNoChannel) {
        // Only the first stored channel lands; a pair's pan and gangs mean
        // nothing on a mono channel.
        result |= apply(0, own);
        if (blocks == 2 && channelKind)
            result |= setCachedPanType(contents, kindText, channel, "PAN") | setCachedMono(contents, kindText, channel) |
                      clearCachedGangs(contents, kindText, channel);
        result |= fit(channel);
        result |= finish(own);
    } else {
        PlaceholderMap other;
        setPartnerPlaceholders(&other, own, partner);
        setHeadAmpPlaceholders(collection_, partner, &other);
        result |= resetSendDefaults(contents, kind, kindText, partner);
        if (blocks == 1) {
            // A mono channel onto a pair: both channels, balanced, a pair.
            result |= apply(0, own) | apply(0, other);
            if (channelKind)
                result |= setCachedPanType(contents, kindText, channel, "BALANCE") |
                          setCachedPanType(contents, kindText, partner, "BALANCE") |
                          setCachedPair(contents, kindText, channel, partner);
        } else {
            // The lower stored channel goes to the lower channel of the pair.
            const uint32_t lowerBlock = (*indexList_)[0] > (*indexList_)[1] ? 1 : 0;
            const uint32_t ownBlock = channel < partner ? lowerBlock : 1 - lowerBlock;
            result |= apply(ownBlock, own) | apply(1 - ownBlock, other);
        }
        result |= fit(channel) | fit(partner);
        result |= finish(own) | finish(other);
    }
    return isFailed(result) ? (result == kCustomLibraryMalformed ? result : kResultFailed) : kResultOk;
}

uint32_t ChLibraryContentsImplForNimbus::store(uint32_t kind, const char* firstPattern,
                                                    const char* secondPattern, const PlaceholderMap& map,
                                                    bool useDefaults)
{
    if (!collection_ || !mbdf_ || !indexList_ || !firstPattern || !secondPattern)
        return kResultFailed;
    const NimbusModuleInfo module(collection_, map, firstPattern);
    if (module.channel() == NimbusModuleInfo::kNoChannel)
        return kResultFailed;
    mbdf_->clear();
    indexList_->clear();
    auto write = [&](const PlaceholderMap& from, uint32_t channel) {
        std::string text;
        const uint32_t r = writeCustomLibraryText(&text, kind, firstPattern, secondPattern, from, collection_,
                                                  useDefaults);
        if (isFailed(r))
            return r;
        auto block = std::make_unique<HaldenPresetCustomBlock>();
        if (isFailed(block->setText(text)) || isFailed(mbdf_->addBlock(std::move(block))))
            return kResultFailed;
        indexList_->push_back(channel);
        return kResultOk;
    };
    PlaceholderMap own = map;
    setHeadAmpPlaceholders(collection_, module.channel(), &own);
    uint32_t result = write(own, module.channel());
    if (!isFailed(result) && module.partner() != NimbusModuleInfo::kNoChannel && (kind == 6 || kind == 7)) {
        PlaceholderMap other;
        setPartnerPlaceholders(&other, own, module.partner());
        setHeadAmpPlaceholders(collection_, module.partner(), &other);
        result = write(other, module.partner());
    }
    // A pair kept without its partner would recall as if it were mono: the
    // whole store fails and nothing of it stays.
    if (isFailed(result)) {
        mbdf_->clear();
        indexList_->clear();
        return result;
    }
    return kResultOk;
}

NimbusModuleInfo::NimbusModuleInfo(FieldCollection* collection, const PlaceholderMap& map, const char* firstName)
{
    uint32_t channel = 0;
    if (!channelOfMap(map, &channel) || channel >= kNoChannel)
        return;
    channel_ = channel;
    if (firstName == nullptr)
        return;
    // Stereo channels are pairs by index; the others say so in their
    // relation, and one that cannot be read has no partner.
    const std::string kind = std::string(firstName).rfind("Stereo", 0) == 0 ? "Stereo" : firstName;
    uint32_t relation = kMonoChannel;
    if (isFailed(readChannelRelation(collection ? collection->getField(0) : nullptr, kind, channel, &relation)) ||
        relation == kMonoChannel)
        return;
    const uint32_t partner = partnerChannel(channel, relation);
    if (partner != channel && partner < kNoChannel)
        partner_ = partner;
}

void setPartnerPlaceholders(PlaceholderMap* out, const PlaceholderMap& source, uint32_t channel)
{
    if (out == nullptr)
        return;
    if (out != &source)
        *out = source;
    const std::string text = decimalText(channel);
    setChannelPlaceholder(out, channel);
    // The channel's own patch and relation go with the channel; the
    // partner's block carries the partner's.
    for (const char* key : {"#_ChForPatch", "#_ChForRelation"}) {
        const char* value = placeholderText(*out, key);
        if (value != nullptr && std::strcmp(value, "INVALID") != 0)
            setPlaceholder(out, key, text.c_str());
    }
}

bool AbstractLibraryContentsProc::readBlockText(LibraryContentsImplForNimbus& contents, uint32_t index, uint32_t kind,
                                                const char* firstPattern, const char* secondPattern,
                                                const PlaceholderMap& map, bool useAddressFilter,
                                                uint32_t* result) const
{
    if (!collection_ || !mbdf_ || index >= mbdf_->getBlockCount())
        return false;
    const auto* block = dynamic_cast<const HaldenPresetCustomBlock*>(mbdf_->getBlock(mbdf_->at(index)));
    if (!block)
        return false;
    const std::string text = block->text();
    *result = readCustomLibraryText(text.c_str(), uint32_t(text.size() + 1), kind, collection_, &contents.fieldData(),
                                    &contents.filterSet(), firstPattern, secondPattern, map, useAddressFilter,
                                    &contents.report());
    return true;
}

uint32_t NameDCAMuteLibraryContentsProcForNimbus::recall(LibraryContentsImplForNimbus& contents, uint32_t kind,
                                                         const char* firstPattern, const char* secondPattern,
                                                         const PlaceholderMap& map, bool useAddressFilter,
                                                         ISceneFilterImpl* recallFilter)
{
    uint32_t result = kResultOk;
    if (!readItemText(contents, kind, firstPattern, secondPattern, map, useAddressFilter, &result))
        return kResultFailed;
    if (kind >= 10 && kind <= 12) {
        result |= propagatePairSettings(contents, kind, false, 0);
    } else if (kind == 8 || kind == 9) {
        uint32_t group = 0;
        if (getPlaceholderNumber(map, "#Ch", &group) == kResultOk)
            result |= propagatePairSettings(contents, kind, true, group);
        else
            result |= kResultFailed;
    }
    result |= contents.applyGranularity(map);
    result |= copyParameterSets(kind, collection_, firstPattern, secondPattern, map, &contents.fieldData(),
                                &contents.filterSet(), recallFilter, true, &contents.report());
    return isFailed(result) ? kResultFailed : kResultOk;
}

namespace {

constexpr uint32_t kLibraryNameLength = 16;

// The rack, slot and side an effect entry is recalled onto.
bool rackSlotOf(const PlaceholderMap& map, uint32_t* rack, uint32_t* slot, uint32_t* side)
{
    return getPlaceholderNumber(map, "#RackNo", rack) == kResultOk &&
           getPlaceholderNumber(map, "#SlotNo", slot) == kResultOk &&
           getPlaceholderNumber(map, "#LR", side) == kResultOk;
}

// Writes the default of every element the address reaches when the given
// level runs over its whole array, the other indices as they are set.
uint32_t writeDefaults(LibraryContentsImplForNimbus& contents, uint32_t fieldIndex, MMSAddress at, uint32_t level,
                       uint32_t count)
{
    uint32_t result = kResultOk;
    for (uint32_t i = 0; i < count; ++i) {
        OVariant value;
        if (isFailed(at.setIndex(level, int32_t(i))) || isFailed(at.getDefault(&value))) {
            result |= kResultFailed;
            continue;
        }
        result |= contents.setValue(fieldIndex, at, value);
    }
    return result;
}

} // namespace

uint32_t setRackLibraryName(LibraryContentsImplForNimbus& contents, const PlaceholderMap& map)
{
    FieldCollection* collection = contents.fieldCollection();
    uint32_t rack = 0, slot = 0, side = 0;
    if (!collection || !rackSlotOf(map, &rack, &slot, &side))
        return kResultFailed;
    MMSAddress at(collection, 2, nullptr, "CoralRack2/PlugIn/LR/LibraryName");
    if (!at.isBound() || isFailed(at.setIndices(rack, slot, side, 0, 0)))
        return kResultFailed;
    const std::optional<std::string>& title = contents.sourceTitle();
    if (!title)
        return contents.filterSet().keepOut(2, toFilterAddress(at));
    const std::string name = title->substr(0, kLibraryNameLength);
    OVariant value;
    value.setString(name.c_str(), uint32_t(name.size()));
    return contents.setValue(2, at, value);
}

uint32_t markPluginName(LibraryContentsImplForNimbus& contents, const PlaceholderMap& map)
{
    FieldCollection* collection = contents.fieldCollection();
    uint32_t rack = 0, slot = 0, side = 0;
    if (!collection || !rackSlotOf(map, &rack, &slot, &side))
        return kResultFailed;
    MMSAddress at(collection, 2, nullptr, "CoralRack2/PlugIn/PluginName");
    if (!at.isBound() || isFailed(at.setIndices(rack, slot, 0, 0, 0)))
        return kResultFailed;
    return contents.filterSet().keepOut(2, toFilterAddress(at));
}

uint32_t resetGEQNotches(LibraryContentsImplForNimbus& contents, uint32_t kind, const char* firstPattern,
                         const PlaceholderMap& map)
{
    if ((kind != 1 && kind != 88) || firstPattern == nullptr || std::strcmp(firstPattern, "PEQ on GEQ") != 0)
        return kResultOk;
    FieldCollection* collection = contents.fieldCollection();
    uint32_t rack = 0, side = 0, notches = 0;
    if (!collection || getPlaceholderNumber(map, "#RackNo", &rack) != kResultOk ||
        getPlaceholderNumber(map, "#ABNo", &side) != kResultOk ||
        getPlaceholderNumber(map, "#AllNotch", &notches) != kResultOk)
        return kResultFailed;
    uint32_t result = kResultOk;
    for (const char* path :
         {"GEQRack2/AB/NotchFilter/On", "GEQRack2/AB/NotchFilter/Frequency", "GEQRack2/AB/NotchFilter/Q"}) {
        MMSAddress at(collection, 0, nullptr, path);
        if (!at.isBound() || isFailed(at.setIndices(rack, side, 0, 0, 0))) {
            result |= kResultFailed;
            continue;
        }
        result |= writeDefaults(contents, 0, at, 2, std::min(notches, at.getArraySize(2)));
    }
    return result;
}

uint32_t resetSendDefaults(LibraryContentsImplForNimbus& contents, uint32_t kind, const std::string& channelKind,
                           uint32_t channel)
{
    if (kind != 7)
        return kResultOk;
    FieldCollection* collection = contents.fieldCollection();
    if (!collection)
        return kResultFailed;
    static const char* const kSends[] = {
        "/ToMatrix/Pre",           "/ToMatrix/PrePoint",        "/ToMatrix/PostPoint",     "/ToMatrix/Level",
        "/ToMatrix/Pan",           "/ToMatrix/PanType",         "/ToMatrix/On",            "/ToMatrix/FollowOn",
        "/ToMatrix/FollowFader",   "/ToMatrix/FollowDCA",       "/ToMatrix/FollowPan",     "/ToMatrix/FollowPanMode",
        "/ToMatrix/FollowBalance", "/ToMatrix/FollowBalanceMode", "/ToStereo/PanMode",     "/ToStereo/CSR",
        "/ToStereo/PanType",       "/ToStereo/Pan",             "/ToStereo/ToStereoA",     "/ToStereo/ToStereoB",
        "/ToStereo/ToLCR",         "/ToStereo/Point",           "/ToStereo/FollowOn",      "/ToStereo/FollowFader",
        "/ToStereo/FollowDCA"};
    uint32_t result = kResultOk;
    for (const char* send : kSends) {
        // A channel kind without the send has nothing to reset there.
        MMSAddress at(collection, 0, nullptr, (channelKind + send).c_str());
        if (!at.isBound())
            continue;
        if (isFailed(at.setIndices(channel, 0, 0, 0, 0))) {
            result |= kResultFailed;
            continue;
        }
        result |= writeDefaults(contents, 0, at, 1, at.getArraySize(1));
    }
    return result;
}

uint32_t copyFilterElements(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel)
{
    FieldCollection* collection = contents.fieldCollection();
    if (!collection)
        return kResultFailed;
    uint32_t result = kResultOk;
    // Copies element 0 of the last level to element 1 at the given outer
    // indices; a kind without the parameter has nothing to copy.
    auto copyElement = [&](const std::string& path, uint32_t outer, bool dynamics) {
        MMSAddress at(collection, 0, nullptr, path.c_str());
        if (!at.isBound())
            return;
        uint32_t read = kResultFailed;
        at.setIndices(channel, dynamics ? outer : 0, 0, 0, 0);
        const OVariant value = contents.getValue(0, at, &read);
        if (isFailed(read)) {
            result |= kResultFailed;
            return;
        }
        at.setIndices(channel, dynamics ? outer : 1, dynamics ? 1 : 0, 0, 0);
        result |= contents.setValue(0, at, value);
    };
    for (const char* filter : {"/HPF", "/LPF"})
        for (const char* member : {"/On", "/Frequency", "/Slope"})
            copyElement(kind + filter + member, 0, false);
    MMSAddress dynamics(collection, 0, nullptr, (kind + "/Dynamics").c_str());
    const uint32_t count = dynamics.isBound() ? dynamics.getArraySize(1) : 0;
    for (uint32_t i = 0; i < count; ++i)
        for (const char* member : {"/FilterType", "/FilterQ", "/FilterFrequency"})
            copyElement(kind + "/Dynamics/KeyIn" + member, i, true);
    return result;
}

namespace {

// Writes value at the channel into the contents' field data: into every
// element of level 1 when each is asked for. A kind without the parameter
// fails where it must have it and is left alone where it need not.
uint32_t setCachedAt(LibraryContentsImplForNimbus& contents, const std::string& path, uint32_t channel,
                     const OVariant& value, bool everyElement, bool required)
{
    FieldCollection* collection = contents.fieldCollection();
    if (!collection)
        return kResultFailed;
    MMSAddress at(collection, 0, nullptr, path.c_str());
    if (!at.isBound())
        return required ? kResultFailed : kResultOk;
    if (isFailed(at.setIndices(channel, 0, 0, 0, 0)))
        return kResultFailed;
    const uint32_t count = everyElement && at.levelCount() > 1 ? at.getArraySize(1) : 1;
    uint32_t result = kResultOk;
    for (uint32_t i = 0; i < count; ++i) {
        if (everyElement && at.levelCount() > 1 && isFailed(at.setIndex(1, int32_t(i)))) {
            result |= kResultFailed;
            continue;
        }
        result |= contents.setValue(0, at, value);
    }
    return result;
}

} // namespace

uint32_t setCachedPanType(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel,
                          const char* name)
{
    if (name == nullptr)
        return kResultFailed;
    return setCachedAt(contents, kind + "/ToStereo/PanType", channel,
                       OVariant(name, uint32_t(std::strlen(name) + 1)), true, true) |
           setCachedAt(contents, kind + "/Out/Balance", channel, OVariant(int32_t(0)), true, true);
}

uint32_t setCachedMono(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel)
{
    return setCachedAt(contents, kind + "/Signal/Relation", channel, OVariant(uint32_t(0)), false, false);
}

uint32_t setCachedPair(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel,
                       uint32_t partner)
{
    const uint32_t low = std::min(channel, partner), high = std::max(channel, partner);
    return setCachedAt(contents, kind + "/Signal/Relation", low, OVariant(uint32_t(kPairHead)), false, false) |
           setCachedAt(contents, kind + "/Signal/Relation", high, OVariant(uint32_t(1)), false, false);
}

uint32_t clearCachedGangs(LibraryContentsImplForNimbus& contents, const std::string& kind, uint32_t channel)
{
    return setCachedAt(contents, kind + "/GainGang", channel, OVariant(uint32_t(0)), false, false) |
           setCachedAt(contents, kind + "/DelayGang", channel, OVariant(uint32_t(0)), false, false);
}

uint32_t propagatePairSettings(LibraryContentsImplForNimbus& contents, uint32_t kind, bool useGroupNumber,
                               uint32_t groupNumber)
{
    static const PairRow kAllKinds[] = {
        {"InputChannel", false}, {"Mix", false}, {"Matrix", false}, {"Stereo", true}};
    static const PairRow kInputs[] = {{"InputChannel", false}};
    static const PairRow kMixStereo[] = {{"Mix", false}, {"Stereo", true}};
    static const PairRow kMatrices[] = {{"Matrix", false}};
    static const char* const kDca[] = {"/DCA/Assign"};
    static const char* const kMute[] = {"/MuteGroup/Assign"};
    static const char* const kLabels[] = {"/Label/Name", "/Label/Color", "/Label/Icon"};
    const PairRow* rows = nullptr;
    size_t rowCount = 0;
    const char* const* parameters = nullptr;
    size_t parameterCount = 0;
    switch (kind) {
    case 8:
    case 9:
        rows = kAllKinds;
        rowCount = 4;
        parameters = kind == 8 ? kDca : kMute;
        parameterCount = 1;
        break;
    case 10:
        rows = kInputs;
        rowCount = 1;
        break;
    case 11:
        rows = kMixStereo;
        rowCount = 2;
        break;
    case 12:
        rows = kMatrices;
        rowCount = 1;
        break;
    default:
        return kResultFailed;
    }
    if (kind >= 10) {
        parameters = kLabels;
        parameterCount = 3;
    }
    FieldCollection* collection = contents.fieldCollection();
    if (!collection)
        return kResultFailed;
    // The group level of the assignments (Kind/DCA/Assign: level 2).
    constexpr uint32_t kGroupLevel = 2;
    uint32_t result = kResultOk;
    for (size_t k = 0; k < rowCount; ++k) {
        const std::string channelKind = rows[k].channelKind;
        MMSAddress relation(collection, 0, nullptr, (channelKind + "/Signal/Relation").c_str());
        MMSAddress channel(collection, 0, nullptr, channelKind.c_str());
        if (!channel.isBound())
            continue;
        const uint32_t channels = channel.getArraySize(0);
        for (uint32_t n = 0; n < channels; ++n) {
            bool head = false;
            if (rows[k].evenOdd) {
                head = n % 2 == 0;
            } else {
                if (!relation.isBound())
                    continue;
                relation.setIndex(0, int32_t(n));
                uint32_t read = kResultOk;
                const OVariant value = contents.getValue(0, relation, &read);
                if (isFailed(read)) {
                    result |= read;
                    continue;
                }
                head = int32_t(value.getInteger()) == kPairHead;
            }
            if (!head)
                continue;
            for (size_t p = 0; p < parameterCount; ++p) {
                MMSAddress parameter(collection, 0, nullptr, (channelKind + parameters[p]).c_str());
                if (!parameter.isBound()) {
                    result |= kResultFailed;
                    continue;
                }
                if (useGroupNumber && parameter.levelCount() > kGroupLevel)
                    parameter.setIndex(kGroupLevel, int32_t(groupNumber));
                uint32_t r = parameter.setIndex(0, int32_t(n));
                uint32_t read = kResultFailed;
                OVariant value;
                if (r == kResultOk)
                    value = contents.getValue(0, parameter, &read);
                r |= read;
                if (r == kResultOk)
                    r = parameter.setIndex(0, int32_t(n + 1));
                if (r == kResultOk)
                    r = contents.setValue(0, parameter, value);
                result |= r;
            }
        }
    }
    return result;
}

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

// --- overlay -------------------------------------------------------------------------

namespace {

struct OverlayRow {
    const char* isolate;
    const char* exclude;
    const char* level;
    bool busTypeTest;
};

const OverlayRow kOverlayRows[] = {
    {"Isolate/InputChannel", "InputChannel/ToMix/Exclude", "InputChannel/ToMix/Level", true},
    {"Isolate/InputChannel", "InputChannel/ToMatrix/Exclude", "InputChannel/ToMatrix/Level", false},
    {"Isolate/InputChannel", "InputChannel/Fader/Exclude", "InputChannel/Fader/Level", false},
    {"Isolate/Mix", "Mix/ToMatrix/Exclude", "Mix/ToMatrix/Level", false},
    {"Isolate/Mix", "Mix/Fader/Exclude", "Mix/Fader/Level", false},
    {"Isolate/Matrix", "Matrix/Fader/Exclude", "Matrix/Fader/Level", false},
    {"Isolate/Stereo", "Stereo/ToMatrix/Exclude", "Stereo/ToMatrix/Level", false},
    {"Isolate/Stereo", "Stereo/Fader/Exclude", "Stereo/Fader/Level", false},
    {"Isolate/DCA", "DCA/Fader/Exclude", "DCA/Fader/Level", false},
};

struct Resolved {
    uint32_t ids[5] = {};
    uint32_t levels = 0;
    bool ok = false;
};

Resolved resolve(MMS::IField* field, const char* path)
{
    Resolved r;
    r.ok = !MMS::isFailure(field->getNodeIds(r.ids, &r.levels, 5, nullptr, path, uint32_t(std::strlen(path) + 1)));
    return r;
}

uint32_t arraySizeAt(MMS::IField* field, const Resolved& r, uint32_t level)
{
    uint32_t size = 0;
    if (!r.ok || r.levels < level || MMS::isFailure(field->getArraySizeById(&size, nullptr, r.ids, level)))
        return 0;
    return size;
}

} // namespace

uint32_t applyIsolateToSendLevels(MMS::IField* live, MMS::IField* overlay, MMS::IField* isolate)
{
    if (!live || !overlay || !isolate)
        return kResultFailed;
    for (const OverlayRow& row : kOverlayRows) {
        const Resolved iso = resolve(isolate, row.isolate);
        const Resolved exclude = resolve(overlay, row.exclude);
        const Resolved offset = resolve(overlay, row.level);
        const Resolved target = resolve(live, row.level);
        const Resolved busType = resolve(live, "Mix/BusType");
        const uint32_t channels = iso.levels >= 2 ? arraySizeAt(isolate, iso, 2) : 0;
        const uint32_t sends = offset.levels > 1 ? arraySizeAt(overlay, offset, 2) : 0;
        if (channels == 0 || sends == 0 || !exclude.ok || !target.ok)
            continue;
        OVariantArray isolated(OVariant::TYPE_UINT, 1, channels);
        uint32_t from[5] = {}, to[5] = {};
        to[iso.levels - 1] = channels - 1;
        MMS::Result r = isolate->getPrmArrayById(&isolated, nullptr, nullptr, nullptr, iso.ids, from, to, iso.levels,
                                                 false, 0);
        if (MMS::isFailure(r))
            return r;
        std::vector<bool> fixed(sends, false);
        if (row.busTypeTest) {
            if (!busType.ok)
                return kResultFailed;
            for (uint32_t s = 0; s < sends; ++s) {
                uint32_t idx[5] = {s, 0, 0, 0, 0};
                OVariant type;
                if (MMS::isFailure(live->getPrmById(&type, nullptr, nullptr, busType.ids, idx, busType.levels, false, 0)))
                    return kResultFailed;
                fixed[s] = type.getString() && std::strncmp(type.getString(), "FIXED", 8) == 0;
            }
        }
        for (uint32_t ch = 0; ch < channels; ++ch) {
            if (isolated.getIntegerAt(ch) != 0)
                continue;
            // The channel's sends: the send level at level 2 runs over every send.
            uint32_t f[5] = {ch, 0, 0, 0, 0}, t[5] = {ch, sends - 1, 0, 0, 0};
            OVariantArray excluded(OVariant::TYPE_UINT, 1, sends);
            OVariantArray offsets(OVariant::TYPE_INT, 2, sends);
            OVariantArray levels(OVariant::TYPE_INT, 2, sends);
            if (MMS::isFailure(overlay->getPrmArrayById(&excluded, nullptr, nullptr, nullptr, exclude.ids, f, t,
                                                        exclude.levels, false, 0))
                || MMS::isFailure(overlay->getPrmArrayById(&offsets, nullptr, nullptr, nullptr, offset.ids, f, t,
                                                           offset.levels, false, 0))
                || MMS::isFailure(live->getPrmArrayById(&levels, nullptr, nullptr, nullptr, target.ids, f, t,
                                                        target.levels, false, 0)))
                return kResultFailed;
            for (uint32_t s = 0; s < sends; ++s) {
                if (fixed[s] || excluded.getIntegerAt(s) != 0)
                    continue;
                int32_t level = int32_t(levels.getIntegerAt(s)) + int32_t(offsets.getIntegerAt(s));
                level = level < -32768 ? -32768 : (level > 1000 ? 1000 : level);
                levels.setAt(s, int32_t(level));
            }
            r = live->setPrmArrayRangeById(levels, nullptr, target.ids, f, t, target.levels, false, false, 0, 0, 0,
                                           nullptr, nullptr);
            if (MMS::isFailure(r))
                return r;
        }
    }
    return kResultOk;
}

// --- copy and paste ------------------------------------------------------------------

uint32_t LibraryParamCopyPasteImplForNimbus::initialize(FieldCollection* collection, ILibraryPasteNotifier* notifier,
                                                        ISceneFilterImpl* recallFilter, ILibraryLockHooks* hooks,
                                                        ChannelCopyGranularityFilter* granularity)
{
    const uint32_t r = LibraryContentsImplForNimbus::initialize(collection);
    if (r == kResultOk) {
        notifier_ = notifier;
        recallFilter_ = recallFilter;
        hooks_ = hooks;
        granularity_ = granularity;
    }
    return r;
}

uint32_t LibraryParamCopyPasteImplForNimbus::copy(uint32_t kind, const char* firstPattern, const char* secondPattern,
                                                  const PlaceholderMap& map, const char* title, bool useDefaults)
{
    if (!fieldCollection() || !firstPattern)
        return kResultFailed;
    if (hooks_)
        hooks_->begin();
    FieldCollectionWriteHold hold;
    uint32_t r = hold.take(fieldCollection());
    if ((r & 0x80000000u) == 0) {
        r = storeCustomLibrary(kind, firstPattern, secondPattern, map, useDefaults);
        hold.release();
    }
    if (hooks_)
        hooks_->end();
    if (r == kResultOk) {
        copiedKind_ = int32_t(kind);
        copiedFirst_ = firstPattern;
        copiedSecond_ = secondPattern ? secondPattern : "";
        copiedTitle_ = title ? title : "";
    }
    return r;
}

uint32_t LibraryParamCopyPasteImplForNimbus::paste(uint32_t kind, const char* firstPattern, const char* secondPattern,
                                                   const PlaceholderMap& map, bool keepFilter)
{
    if (!fieldCollection() || !firstPattern || copiedKind_ < 0 || uint32_t(copiedKind_) != kind)
        return kResultFailed;
    if (hooks_)
        hooks_->begin();
    FieldCollectionWriteHold hold;
    uint32_t r = hold.take(fieldCollection());
    if ((r & 0x80000000u) == 0) {
        if (notifier_)
            notifier_->beforePaste(0);
        LibraryRecallOptions options;
        options.mode = keepFilter ? 2 : 1;
        options.granularity = keepFilter ? nullptr : granularity_;
        r = recall(kind, firstPattern, secondPattern, map, false, keepFilter ? nullptr : recallFilter_, options);
        hold.release();
    }
    if (hooks_)
        hooks_->end();
    return r;
}

} // namespace MMSFUNC
