// The library procedures: how each library kind's item is stored from the
// field data and recalled into it.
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

} // namespace MMSFUNC
