// The entries form of library contents: an item file that keeps one
// "#MMS FIELD" block per stored subtree (sub-name: the field's tag; label:
// the subtree's path, no indices). A store takes every subtree of the
// kind's scope at the map's channel, or none at all. A recall finds, for
// each subtree the kind's scope names at the destination, the stored entry
// of that path and imports it there; every stored entry nothing took is
// named in the left-out list, and the recall then answers kEntriesLeftOut.
#include "contents/LibraryContents.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldCollection.h"
#include "FieldTables.h"
#include "LibraryKind.h"
#include "MBDFMMSBlocks.h"
#include "contents/ChannelPairs.h"
#include "contents/InputPatch.h"
#include "contents/LibraryScope.h"
#include "contents/RackRules.h"
#include "contents/Results.h"
#include "contents/copyfilter/ChannelCopyGranularityFilter.h"
#include "filters/FilterAddress.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "filters/SceneFilter.h"

namespace MMSFUNC {

namespace {

enum class Comparer { Equal, Follows, OutputChannel };

bool isOutputChannelText(const std::string& text) { return text == "Mix" || text == "Matrix" || text == "Stereo"; }

// "Mix/PEQ" follows "Matrix/PEQ": both have a "/" and agree from it on.
bool follows(const std::string& stored, const std::string& wanted)
{
    const size_t a = stored.find('/'), b = wanted.find('/');
    return a != std::string::npos && b != std::string::npos && stored.compare(a, std::string::npos, wanted, b) == 0;
}

bool matches(Comparer comparer, const std::string& stored, const std::string& wanted)
{
    switch (comparer) {
    case Comparer::Follows:
        return follows(stored, wanted);
    case Comparer::OutputChannel:
        return isOutputChannelText(stored) && isOutputChannelText(wanted);
    default:
        return stored == wanted;
    }
}

bool usesRecallFilter(uint32_t kind) { return kind <= 2 || (kind >= 6 && kind <= 12) || kind == 28; }
bool checksIsolate(uint32_t kind) { return kind <= 2 || (kind >= 4 && kind <= 7) || (kind >= 26 && kind <= 28); }

std::string kindName(int32_t kind)
{
    const LibraryKindInfo* info = kind >= 0 ? getLibraryKindInfo(uint32_t(kind)) : nullptr;
    return info ? std::string(info->title) : "kind " + std::to_string(kind);
}

// The ten output EQ parameters of each EQ kind, in one order: On, Type,
// band Bypass, Frequency, Gain and Q, low shelving On and Q, high shelving
// On and Q. The PEQ of a GEQ rack side has no On.
struct OutputEqTable {
    uint32_t fieldIndex;
    std::string paths[10];
};

bool outputEqTable(uint32_t subtype, const std::string& name, OutputEqTable* table)
{
    static const char* const kMembers[10] = {"On",        "Type",   "Band/Bypass",       "Band/Frequency",
                                             "Band/Gain", "Band/Q", "LowShelving/On",    "LowShelving/Q",
                                             "HighShelving/On", "HighShelving/Q"};
    std::string root;
    if (subtype == 5 && isOutputChannelText(name)) {
        table->fieldIndex = 0;
        root = name + "/PEQ/Bank/";
    } else if (subtype == 6) {
        table->fieldIndex = 0;
        root = "GEQRack2/AB/PEQ/";
    } else if (subtype == 7 && (name == "Monitor" || name == "Cue")) {
        table->fieldIndex = 4;
        root = name + "/PEQ/";
    } else {
        return false;
    }
    for (uint32_t i = 0; i < 10; ++i)
        table->paths[i] = subtype == 6 && i == 0 ? std::string() : root + kMembers[i];
    return true;
}

// The name an output EQ entry was stored under: the channel kind, or the
// monitor or cue output named by its path.
std::string outputEqName(uint32_t subtype, const std::string& firstName, const std::string& path)
{
    if (subtype == 6)
        return "PEQ on GEQ";
    const size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    return head.empty() ? firstName : head;
}

// The placeholder texts of a kind's scope at the map. A focus entry's
// settings sit in the scene focus of the map's course or in the console's
// global paste settings, as its "#FilterName" says.
void makeScopeTextMap(PlaceholderTextMap* text, uint32_t kind, const PlaceholderMap& map)
{
    const char* channelKind = placeholderText(map, "#ChType");
    makePlaceholderTextMap(text, map, channelKind ? channelKind : "");
    const char* filter = placeholderText(map, "#FilterName");
    if (kind != kFocusLibraryKind || !filter || text->count("#FilterRoot"))
        return;
    const char* course = placeholderText(map, "#Course");
    if (std::strcmp(filter, "Focus") == 0)
        (*text)["#FilterRoot"] = std::string("ConsoleSceneInfo") + (course ? course : "#Course");
    else if (std::strcmp(filter, "GlobalPaste") == 0)
        (*text)["#FilterRoot"] = "ConsoleSetup";
}

} // namespace

uint32_t LibraryContentsImplForNimbus::storeEntries(uint32_t kind, uint32_t subtype, const PlaceholderMap& map,
                                                    bool useDefaults, uint32_t* count)
{
    if (count)
        *count = 0;
    if (!collection_)
        return kResultFailed;
    PlaceholderTextMap text;
    makeScopeTextMap(&text, kind, map);
    std::vector<LibraryScopeEntry> records;
    if (isFailed(buildScopeEntries(text, kind, &records, collection_, subtype, kScopeUsageStore, false))) {
        leftOut_.push_back("the " + kindName(int32_t(kind)) + ": nothing of it can be stored here");
        return kResultFailed;
    }
    // Every subtree is taken before any is kept: an entry that lacks one of
    // its subtrees would recall as if it were whole.
    std::vector<LibraryContentsEntry> taken;
    std::vector<std::unique_ptr<MBDFMMSFieldBlock>> blocks;
    for (const LibraryScopeEntry& record : records) {
        MMS::IField* field = record.fieldIndex < kNoField ? collection_->getField(record.fieldIndex) : nullptr;
        // Templates name the fields and parameters of every console model;
        // what this console does not have is not part of its entries.
        if (!field || (!record.path.empty() && !record.address.isBound()))
            continue;
        LibraryContentsEntry entry;
        entry.fieldIndex = record.fieldIndex;
        entry.path = record.path;
        uint32_t r = record.indicesFit ? kResultOk : kResultFailed;
        if (!isFailed(r) && record.address.isBound()) {
            r = useDefaults ? entry.data.exportDefaultsAt(field, nullptr, record.address, false)
                            : entry.data.exportAt(field, nullptr, record.address, false);
        } else if (!isFailed(r)) {
            static const char* const kDefaultRoot = "Default";
            std::unique_ptr<MMS::IField> defaults(useDefaults ? createScratchField(field, nullptr, kDefaultRoot)
                                                              : nullptr);
            r = useDefaults ? (defaults ? entry.data.exportFrom(defaults.get(), kDefaultRoot) : kResultFailed)
                            : entry.data.exportFrom(field, nullptr);
        }
        auto block = std::make_unique<MBDFMMSFieldBlock>();
        if (!isFailed(r))
            r |= block->setFieldData(fieldInfoOf(record.fieldIndex).tag, entry.data, 6);
        if (!isFailed(r))
            r |= block->setLabel(record.path.c_str());
        if (isFailed(r)) {
            leftOut_.push_back("parameters \"" + record.path + "\" of the " + kindName(int32_t(kind)) +
                               (record.indicesFit ? ": could not be taken" : ": not on this console"));
            return kResultFailed;
        }
        taken.push_back(std::move(entry));
        blocks.push_back(std::move(block));
    }
    // Nothing of the scope is on this console (a subtype the names do not
    // give): an item without entries would recall nothing.
    if (taken.empty()) {
        leftOut_.push_back("the " + kindName(int32_t(kind)) + ": nothing of it can be stored here");
        return kResultFailed;
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        if (mbdf_.addBlock(std::move(blocks[i])) != FILECACHE::kOk) {
            leftOut_.push_back("parameters \"" + taken[i].path + "\" of the " + kindName(int32_t(kind)) +
                               ": could not be kept");
            return kResultFailed;
        }
    for (LibraryContentsEntry& entry : taken)
        entries_.push_back(std::move(entry));
    if (count)
        *count = uint32_t(taken.size());
    return kResultOk;
}

uint32_t LibraryContentsImplForNimbus::storeChannelPair(uint32_t kind, uint32_t subtype, const PlaceholderMap& map,
                                                        bool useDefaults, uint32_t channel, uint32_t relation)
{
    uint32_t count = 0;
    if (isFailed(storeEntries(kind, subtype, map, useDefaults, &count)))
        return kResultFailed;
    storedChannels_.push_back(channel);
    blockCounts_.push_back(count);
    if (relation == kMonoChannel)
        return kResultOk;
    // The partner, with the head amp of its own port.
    const uint32_t partner = partnerChannel(channel, relation);
    PlaceholderMap other = mapForChannel(map, partner);
    if (kind == 6)
        setHeadAmpPlaceholders(collection_, partner, &other);
    if (isFailed(storeEntries(kind, subtype, other, useDefaults, &count)))
        return kResultFailed;
    storedChannels_.push_back(partner);
    blockCounts_.push_back(count);
    return kResultOk;
}

FieldCollection* LibraryContentsImplForNimbus::setFieldCollection(FieldCollection* collection)
{
    if (!collection)
        return nullptr;
    FieldCollection* previous = collection_;
    collection_ = collection;
    return previous;
}

uint32_t LibraryContentsImplForNimbus::clear()
{
    mbdf_.clear();
    indexList_.clear();
    entriesMode_ = true;
    entries_.clear();
    storedKind_ = -1;
    storedFirst_.clear();
    storedSecond_.clear();
    storedChannels_.clear();
    blockCounts_.clear();
    leftOut_.clear();
    readLeftOut_.clear();
    return kResultOk;
}

uint32_t LibraryContentsImplForNimbus::loadEntryFromBlock(LibraryContentsEntry* entry,
                                                          FILECACHE::MBDFAbstractBlock& block) const
{
    if (!entry || !collection_)
        return kResultFailed;
    const std::string subName = block.getSubName();
    if (subName.empty())
        return kResultFailed;
    uint32_t index = kNoField;
    for (uint32_t n = 0; n < kFieldCount; ++n) {
        const char* tag = fieldInfoOf(n).tag;
        if (tag && subName == tag) {
            index = n;
            break;
        }
    }
    MMS::IField* field = index < kNoField ? collection_->getField(index) : nullptr;
    const auto* fieldBlock = dynamic_cast<const MBDFMMSFieldBlock*>(&block);
    if (!field || !fieldBlock || !block.isDataLoaded() || !block.getData() || block.getDataLength() == 0)
        return kResultFailed;
    const std::string label = fieldBlock->getLabel();
    uint32_t r = kResultFailed;
    if (label.empty()) {
        r = entry->data.setData(field, nullptr, block.getData(), block.getDataLength());
    } else {
        // A label this console does not have is refused: taken as the whole
        // root, its data would overwrite every parameter of the field.
        const MMSAddress at(field, nullptr, label.c_str());
        if (at.isBound())
            r = entry->data.setDataAt(field, nullptr, at, block.getData(), block.getDataLength());
    }
    if (isFailed(r))
        return kResultFailed;
    entry->fieldIndex = index;
    entry->path = label;
    return kResultOk;
}

uint32_t LibraryContentsImplForNimbus::addEntryBlock(FILECACHE::MBDFAbstractBlock& block)
{
    const auto* fieldBlock = dynamic_cast<const MBDFMMSFieldBlock*>(&block);
    // The block itself stays with the contents, also when no entry can be
    // made of it, so a rewrite of the item file keeps it as it was read.
    if (!fieldBlock || mbdf_.insertBlock(-1, *fieldBlock) != FILECACHE::kOk)
        return kResultFailed;
    LibraryContentsEntry entry;
    const uint32_t r = loadEntryFromBlock(&entry, block);
    if (isFailed(r)) {
        readLeftOut_.push_back("stored parameters \"" + fieldBlock->getLabel() + "\" (" + block.getSubName() +
                               "): not a parameter of this console");
        leftOut_ = readLeftOut_;
        return r;
    }
    entries_.push_back(std::move(entry));
    return kResultOk;
}

bool LibraryContentsImplForNimbus::keepsIsolatedDestination(uint32_t kind, const char* firstName,
                                                            const PlaceholderMap& map, ISceneFilterImpl* recallFilter,
                                                            uint32_t mode) const
{
    uint32_t channel = 0;
    kind = toUserLibraryKind(kind);
    if (!recallFilter || mode != 0 || !usesRecallFilter(kind) || !checksIsolate(kind) || !collection_ ||
        !firstName || !channelOfMap(map, &channel))
        return false;
    if (!isIsolated(firstName, channel))
        return false;
    // A stereo destination only when both of its channels are isolated.
    uint32_t relation = kMonoChannel;
    readChannelRelation(collection_->getField(0), firstName, channel, &relation);
    return relation == kMonoChannel || isIsolated(firstName, partnerChannel(channel, relation));
}

void LibraryContentsImplForNimbus::setStoredEntries(int32_t kind, const std::string& firstName,
                                                    const std::string& secondName,
                                                    const std::vector<uint32_t>& channels,
                                                    const std::vector<uint32_t>& blockCounts)
{
    storedKind_ = kind;
    storedFirst_ = firstName;
    storedSecond_ = secondName;
    storedChannels_ = channels;
    blockCounts_ = blockCounts;
}

bool LibraryContentsImplForNimbus::isIsolated(const std::string& firstName, uint32_t channel) const
{
    if (!collection_ || firstName.empty())
        return false;
    MMSAddress at(collection_, 4, nullptr, ("Isolate/" + firstName).c_str());
    if (!at.isBound() || at.levelCount() < 2 || isFailed(at.setIndex(1, int32_t(channel))))
        return false;
    uint32_t read = kResultFailed;
    const OVariant value = at.getValue(&read);
    return !isFailed(read) && value.getInteger() != 0;
}

uint32_t LibraryContentsImplForNimbus::applyGranularity(const PlaceholderMap& map)
{
    if (mode_ != 1 || !granularity_)
        return kResultOk;
    uint32_t result = granularity_->setup(map);
    for (uint32_t n = 0; n < kFieldCount; ++n) {
        const AbstractFilter* groups = granularity_->getFieldFilter(n);
        if (!groups || !groups->isActive())
            continue;
        if (AbstractFilter* own = filters_.filterOf(n))
            result |= own->merge(*groups);
        ISceneFilterImpl* shared = filters_.shared();
        if (shared && shared->isFieldActive(n))
            if (AbstractFilter* other = shared->getFieldFilter(n))
                result |= other->merge(*groups);
    }
    return isFailed(result) ? kResultFailed : kResultOk;
}

uint32_t LibraryContentsImplForNimbus::applyEntries(const std::vector<const LibraryContentsEntry*>& entries,
                                                    uint32_t kind, uint32_t subtype, const PlaceholderMap& map,
                                                    ISceneFilterImpl* recallFilter,
                                                    const LibraryRecallOptions& options, std::vector<bool>* used)
{
    if (map.empty())
        return kResultOk;
    const Comparer comparer = kind == 1 || kind == 2 || kind == 5 ? Comparer::Follows
                              : kind == 7                         ? Comparer::OutputChannel
                                                                  : Comparer::Equal;
    const bool anyField = kind == 0 || kind == 2 || kind == 23;
    uint32_t result = kResultOk;
    if (options.mode == 1 && options.granularity)
        result |= options.granularity->setup(map);
    PlaceholderTextMap text;
    const char* channelKind = placeholderText(map, "#ChType");
    makePlaceholderTextMap(&text, map, channelKind ? channelKind : "");
    std::vector<LibraryScopeEntry> records;
    if (isFailed(buildScopeEntries(text, kind, &records, collection_, subtype, kScopeUsageRecall, true)))
        return kResultFailed;
    // The library recall filter carries what a custom-library text wrote;
    // entries bring their own subtrees and pass it by.
    const bool sceneFilter = recallFilter && !dynamic_cast<LibraryRecallFilterForNimbus*>(recallFilter);
    for (const LibraryScopeEntry& record : records) {
        size_t found = entries.size();
        for (size_t j = 0; j < entries.size(); ++j)
            if (matches(comparer, entries[j]->path, record.path) &&
                (anyField || entries[j]->fieldIndex == record.fieldIndex)) {
                found = j;
                break;
            }
        if (found == entries.size())
            continue;
        if (used)
            (*used)[found] = true;
        MMS::IField* field = record.fieldIndex < kNoField ? collection_->getField(record.fieldIndex) : nullptr;
        if (!field) {
            result |= kResultFailed;
            continue;
        }
        // The active filters of the element; a single one is used as it is,
        // several are merged into a copy of the first.
        AbstractFilter merged;
        const AbstractFilter* first = nullptr;
        auto take = [&merged, &first](const AbstractFilter* source) {
            if (!source || !source->isActive())
                return;
            if (first == nullptr) {
                first = source;
                return;
            }
            if (!merged.isActive())
                merged.assign(*first);
            merged.merge(*source);
        };
        take(&record.filter);
        if (keptOut_ && record.fieldIndex == keptOutField_)
            take(keptOut_);
        if (sceneFilter)
            take(recallFilter->getFieldFilter(record.fieldIndex));
        if (options.mode == 1 && options.granularity)
            take(options.granularity->getFieldFilter(record.fieldIndex));
        const AbstractFilter* filter = merged.isActive() ? &merged : first;
        const FieldData& data = entries[found]->data;
        const uint32_t r = record.address.levelCount() != 0
                               ? data.importToAddress(field, nullptr, record.address, filter, 63, true, true, true)
                               : data.importTo(field, nullptr, filter, 63, true, true, true);
        result |= r & kResultFailed;
    }
    return isFailed(result) ? kResultFailed : kResultOk;
}

uint32_t LibraryContentsImplForNimbus::recallHeadAmpEntries(const std::vector<const LibraryContentsEntry*>& list,
                                                            uint32_t channel,
                                                            std::vector<const LibraryContentsEntry*>* rest)
{
    const InputPatchAddressSet patch(collection_, channel);
    const uint32_t kind = patch.isValid() ? patch.getPortKind() : uint32_t(kPortKindNone);
    const uint32_t unitField = patch.getUnitPath().empty() ? kNoField : fixedFieldIndexOfRoot(patch.getUnitPath());
    MMS::IField* unit = unitField < kNoField ? collection_->getField(unitField) : nullptr;
    uint32_t result = kResultOk;
    for (const LibraryContentsEntry* entry : list) {
        const bool msDecode = entry->path.find("/MSDecode") != std::string::npos;
        if (!msDecode && entry->path.find("/InputPort") == std::string::npos) {
            rest->push_back(entry);
            continue;
        }
        // The head amp of the port the stored channel was patched to goes
        // to the head amp of the destination channel's port, as far as the
        // two port kinds share its settings.
        const uint32_t storedKind = getInputPortKind(entry->path.c_str());
        if (kind == kPortKindNone || !unit) {
            leftOut_.push_back("stored head amp \"" + entry->path + "\": the destination channel's port has none");
            continue;
        }
        static const char* const kScratchRoot = "HeadAmp";
        MMS::IField* field = collection_->getField(entry->fieldIndex);
        std::unique_ptr<MMS::IField> scratch(field ? createScratchField(field, nullptr, kScratchRoot) : nullptr);
        const MMSAddress at(scratch.get(), kScratchRoot, entry->path.c_str());
        if (!scratch || !at.isBound() ||
            isFailed(entry->data.importToAddress(scratch.get(), kScratchRoot, at, nullptr, 63, false, false, true))) {
            result |= kResultFailed;
            continue;
        }
        const bool dante = kind == kPortKindDante;
        const uint32_t port = dante ? patch.dantePort() : patch.port();
        const HeadAmpPort destination{unit, unitField, dante ? patch.danteUnit() : patch.slot(),
                                      msDecode ? port / 2 : port};
        const HeadAmpPort stored{scratch.get(), entry->fieldIndex, 0, 0};
        if (isFailed(copyHeadAmpParams(destination, stored, kind, storedKind, msDecode ? "MSDecode" : "InputPort")))
            leftOut_.push_back("stored head amp \"" + entry->path + "\": not carried to the destination's port");
    }
    return result;
}

uint32_t LibraryContentsImplForNimbus::convertOutputChannelEntry(LibraryContentsEntry* out,
                                                                 const LibraryContentsEntry& stored,
                                                                 const std::string& kindText, uint32_t channel)
{
    MMS::IField* mixing = collection_->getField(0);
    if (!out || !mixing || kindText.empty())
        return kResultFailed;
    // Two scratch copies of the mixing tree: the stored channel, and the
    // destination channel as it is now; the shared members go from the
    // first to the second, which then becomes the entry.
    static const char* const kStored = "Stored", *const kTarget = "Target";
    std::unique_ptr<MMS::IField> from(createScratchField(mixing, nullptr, kStored));
    std::unique_ptr<MMS::IField> to(createScratchField(mixing, nullptr, kTarget));
    MMSAddress source(from.get(), kStored, stored.path.c_str());
    MMSAddress target(to.get(), kTarget, kindText.c_str());
    MMSAddress live(mixing, nullptr, kindText.c_str());
    FieldData current;
    if (!from || !to || !source.isBound() || !target.isBound() || !live.isBound() ||
        isFailed(live.setIndex(0, int32_t(channel))) ||
        isFailed(stored.data.importToAddress(from.get(), kStored, source, nullptr, 63, false, false, true)) ||
        isFailed(current.exportAt(mixing, nullptr, live, false)) ||
        isFailed(current.importToAddress(to.get(), kTarget, target, nullptr, 63, false, false, true)))
        return kResultFailed;
    const std::string src = stored.path, dst = kindText;
    auto copyValue = [&](const std::string& suffix, uint32_t element) {
        MMSAddress a(from.get(), kStored, (src + suffix).c_str()), b(to.get(), kTarget, (dst + suffix).c_str());
        if (!a.isBound() || !b.isBound() || isFailed(a.setIndex(1, int32_t(element))) ||
            isFailed(b.setIndex(1, int32_t(element))))
            return;
        uint32_t read = kResultFailed;
        const OVariant value = a.getValue(&read);
        if (!isFailed(read))
            b.setValue(value);
    };
    for (const char* leaf : {"/BusType", "/DelayGang"}) {
        MMSAddress a(from.get(), kStored, (src + leaf).c_str()), b(to.get(), kTarget, (dst + leaf).c_str());
        uint32_t read = kResultFailed;
        if (a.isBound() && b.isBound()) {
            const OVariant value = a.getValue(&read);
            if (!isFailed(read))
                b.setValue(value);
        }
    }
    static const char* const kSubtrees[] = {"/Signal", "/Label",  "/Insert", "/HPF",       "/LPF", "/PEQ",
                                            "/Dynamics", "/Delay", "/ToMatrix", "/ToStereo", "/DCA", "/MuteGroup",
                                            "/Fader",  "/Out",    "/ChannelLink", "/MixMinus"};
    for (const char* subtree : kSubtrees) {
        MMSAddress a(from.get(), kStored, (src + subtree).c_str()), b(to.get(), kTarget, (dst + subtree).c_str());
        if (!a.isBound() || !b.isBound())
            continue;
        const uint32_t count = std::min(a.getArraySize(1), b.getArraySize(1));
        for (uint32_t e = 0; e < count; ++e) {
            FieldData part;
            a.setIndex(1, int32_t(e));
            b.setIndex(1, int32_t(e));
            if (isFailed(part.exportAt(from.get(), kStored, a, false)) ||
                isFailed(part.importToAddress(to.get(), kTarget, b, nullptr, 63, false, false, true)))
                return kResultFailed;
        }
    }
    static const char* const kMatrixSends[] = {
        "/ToMatrix/Pre",         "/ToMatrix/PrePoint",  "/ToMatrix/PostPoint",     "/ToMatrix/Level",
        "/ToMatrix/Pan",         "/ToMatrix/PanType",   "/ToMatrix/On",            "/ToMatrix/FollowOn",
        "/ToMatrix/FollowFader", "/ToMatrix/FollowDCA", "/ToMatrix/FollowPan",     "/ToMatrix/FollowPanMode",
        "/ToMatrix/FollowBalance", "/ToMatrix/FollowBalanceMode"};
    for (const char* send : kMatrixSends) {
        MMSAddress a(from.get(), kStored, (src + send).c_str());
        if (!a.isBound())
            continue;
        for (uint32_t e = 0; e < a.getArraySize(1); ++e)
            copyValue(send, e);
    }
    FieldData converted;
    if (isFailed(converted.exportAt(to.get(), kTarget, target, false)))
        return kResultFailed;
    out->data = std::move(converted);
    out->fieldIndex = 0;
    out->path = kindText;
    return kResultOk;
}

uint32_t LibraryContentsImplForNimbus::recallChannelEntries(uint32_t kind, const std::string& firstName,
                                                            const std::string& secondName, const PlaceholderMap& map,
                                                            ISceneFilterImpl* recallFilter,
                                                            const LibraryRecallOptions& options)
{
    uint32_t channel = 0;
    if (!channelOfMap(map, &channel) || storedChannels_.empty() || storedChannels_.size() > 2 ||
        blockCounts_.size() != storedChannels_.size())
        return kResultFailed;
    // The entries of each stored channel, in store order.
    std::vector<const LibraryContentsEntry*> lists[2];
    size_t next = 0;
    for (size_t n = 0; n < storedChannels_.size(); ++n)
        for (uint32_t i = 0; i < blockCounts_[n]; ++i) {
            if (next >= entries_.size())
                return kResultFailed;
            lists[n].push_back(&entries_[next++]);
        }
    const uint32_t subtype = getLibrarySubtype(kind, firstName.c_str(), secondName.c_str());
    MMS::IField* mixing = collection_->getField(0);
    uint32_t relation = kMonoChannel;
    readChannelRelation(mixing, firstName, channel, &relation);
    std::vector<bool> used(entries_.size(), true);
    // The sends of each applied entry fit the destination's buses.
    auto apply = [&](const std::vector<const LibraryContentsEntry*>& list, uint32_t to) {
        std::vector<LibraryContentsEntry> copies;
        copies.reserve(list.size());
        for (const LibraryContentsEntry* entry : list) {
            copies.push_back(*entry);
            // An output channel stored from another channel kind takes the
            // members the two kinds share onto the destination's own.
            if (kind == 7 && entry->fieldIndex == 0 && isOutputChannelText(entry->path) && entry->path != firstName &&
                isFailed(convertOutputChannelEntry(&copies.back(), *entry, firstName, to)))
                return kResultFailed;
            if (copies.back().fieldIndex == 0 && copies.back().path == firstName)
                adjustSends(&copies.back().data, mixing, firstName, to);
        }
        std::vector<const LibraryContentsEntry*> pointers;
        for (const LibraryContentsEntry& entry : copies)
            pointers.push_back(&entry);
        uint32_t headAmps = kResultOk;
        if (kind == 6) {
            std::vector<const LibraryContentsEntry*> rest;
            headAmps = recallHeadAmpEntries(pointers, to, &rest);
            pointers.swap(rest);
        }
        return headAmps | applyEntries(pointers, kind, subtype, mapForChannel(map, to), recallFilter, options, nullptr);
    };
    uint32_t result = kResultOk;
    const bool pair = storedChannels_.size() == 2;
    if (relation == kMonoChannel) {
        // Only the first stored channel lands; a pair's pan and gangs mean
        // nothing on a mono channel.
        result = apply(lists[0], channel);
        if (pair && !isFailed(result))
            result |= setPanType(mixing, firstName, channel, "PAN") | clearGangs(mixing, firstName, channel) |
                      setMonoRelation(mixing, firstName, channel);
    } else {
        const uint32_t partner = partnerChannel(channel, relation);
        const uint32_t low = std::min(channel, partner), high = std::max(channel, partner);
        if (!pair) {
            result = apply(lists[0], low) | apply(lists[0], high);
            if (!isFailed(result))
                result |= setPanType(mixing, firstName, low, "BALANCE") |
                          setPanType(mixing, firstName, high, "BALANCE") | setPairRelation(mixing, firstName, low, high);
        } else {
            // The lower stored channel goes to the lower channel of the pair.
            const bool swapped = storedChannels_[1] < storedChannels_[0];
            result = apply(lists[swapped ? 1 : 0], low) | apply(lists[swapped ? 0 : 1], high);
        }
    }
    return isFailed(result) ? kResultFailed : kResultOk;
}

uint32_t LibraryContentsImplForNimbus::convertOutputEq(uint32_t subtype, const std::string& firstName,
                                                       uint32_t storedSubtype, const PlaceholderMap& map)
{
    // The stored PEQ and the destination's: the ten parameters row by row,
    // bands 1 to 8, written into the destination's EQ.
    const LibraryContentsEntry* stored = nullptr;
    for (const LibraryContentsEntry& entry : entries_)
        if (entry.path.find("PEQ") != std::string::npos) {
            stored = &entry;
            break;
        }
    uint32_t channel = 0, bank = 0, rack = 0, side = 0;
    OutputEqTable from, to;
    const std::string destination = subtype == 6 ? std::string("PEQ on GEQ") : firstName;
    if (!stored || !outputEqTable(storedSubtype, outputEqName(storedSubtype, storedFirst_, stored->path), &from) ||
        !outputEqTable(subtype, destination, &to))
        return kResultFailed;
    int32_t lead[3] = {};
    if (subtype == 5) {
        if (!channelOfMap(map, &channel) || getPlaceholderNumber(map, "#BankNo", &bank) != kResultOk)
            return kResultFailed;
        lead[0] = int32_t(channel);
        lead[2] = int32_t(bank);
    } else if (subtype == 6) {
        if (getPlaceholderNumber(map, "#RackNo", &rack) != kResultOk ||
            getPlaceholderNumber(map, "#ABNo", &side) != kResultOk)
            return kResultFailed;
        lead[0] = int32_t(rack);
        lead[1] = int32_t(side);
    } else if (getPlaceholderNumber(map, "#BankNo", &bank) == kResultOk) {
        lead[0] = int32_t(bank);
    } else {
        return kResultFailed;
    }
    MMS::IField* source = collection_->getField(stored->fieldIndex);
    MMS::IField* target = collection_->getField(to.fieldIndex);
    if (!source || !target)
        return kResultFailed;
    constexpr uint32_t kBands = 8;
    uint32_t result = kResultOk;
    for (uint32_t row = 0; row < 10; ++row) {
        if (from.paths[row].empty() || to.paths[row].empty())
            continue;
        MMSAddress read(source, nullptr, from.paths[row].c_str());
        MMSAddress write(target, nullptr, to.paths[row].c_str());
        if (!read.isBound() || !write.isBound())
            continue;
        const bool banded = to.paths[row].find("Band/") != std::string::npos;
        const uint32_t toBand = subtype == 7 ? 2 : 3, fromBand = storedSubtype == 7 ? 2 : 3;
        for (uint32_t level = 0; level < 3 && level < write.levelCount(); ++level)
            if (level != toBand)
                write.setIndex(level, lead[level]);
        for (uint32_t band = 0; band < (banded ? kBands : 1); ++band) {
            if (banded && (isFailed(read.setIndex(fromBand, int32_t(band))) ||
                           isFailed(write.setIndex(toBand, int32_t(band)))))
                break;
            uint32_t got = kResultFailed;
            const OVariant value = stored->data.getValue(read, &got);
            if (isFailed(got) || isFailed(write.setValue(value, true)))
                result |= kResultFailed;
        }
    }
    // The stored entries beside the PEQ (filters, notches) have no place in
    // the other EQ kind.
    for (const LibraryContentsEntry& entry : entries_)
        if (&entry != stored)
            leftOut_.push_back("stored parameters \"" + entry.path + "\": no place in the destination's EQ");
    return isFailed(result) ? kResultFailed : kResultOk;
}

uint32_t LibraryContentsImplForNimbus::recallGroup(uint32_t kind, const PlaceholderMap& map,
                                                   ISceneFilterImpl* recallFilter)
{
    const char* label = kind == 8 ? "DCA" : kind == 9 ? "Mute" : nullptr;
    const char* assign = kind == 8 ? "DCA" : "MuteGroup";
    MMS::IField* mixing = collection_ ? collection_->getField(0) : nullptr;
    uint32_t group = 0;
    if (!label || !mixing || storedChannels_.empty() || !channelOfMap(map, &group))
        return kResultFailed;
    const uint32_t source = storedChannels_[0];
    // A recall-safe filter keeps a channel's own assignment; the library
    // recall filter carries nothing here.
    AbstractFilter* safe = recallFilter && !dynamic_cast<LibraryRecallFilterForNimbus*>(recallFilter) &&
                                   recallFilter->isFieldActive(0)
                               ? recallFilter->getFieldFilter(0)
                               : nullptr;
    std::vector<bool> used(entries_.size(), false);
    auto find = [&](const std::string& path) -> const LibraryContentsEntry* {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].fieldIndex == 0 && (entries_[i].path == path || entries_[i].path == path + "/Assign")) {
                used[i] = true;
                return &entries_[i];
            }
        return nullptr;
    };
    uint32_t result = kResultOk;
    const std::string labelPath = std::string(label) + "/Label";
    // Entries are read back in a scratch copy of the mixing tree, at the
    // stored group, and written to the destination group member by member.
    static const char* const kScratchRoot = "Group";
    std::unique_ptr<MMS::IField> scratch(createScratchField(mixing, nullptr, kScratchRoot));
    if (!scratch)
        return kResultFailed;
    if (const LibraryContentsEntry* entry = find(labelPath)) {
        MMSAddress stored(scratch.get(), kScratchRoot, labelPath.c_str());
        MMSAddress at(mixing, nullptr, labelPath.c_str());
        if (!stored.isBound() || !at.isBound() || isFailed(stored.setIndex(0, int32_t(source))) ||
            isFailed(at.setIndex(0, int32_t(group))) ||
            isFailed(entry->data.importToAddress(scratch.get(), kScratchRoot, stored, nullptr, 63, false, false, true))) {
            result |= kResultFailed;
        } else {
            for (uint32_t c = 0; c < stored.getChildCount(); ++c) {
                const MMSAddress from = stored.getChild(c);
                const MMSAddress to = at.getChild(c);
                uint32_t read = kResultFailed;
                const OVariant value = from.getValue(&read);
                if (isFailed(read) || !to.isBound() || isFailed(to.setValue(value, true)))
                    result |= kResultFailed;
            }
        }
    }
    for (const char* word : {"InputChannel", "Mix", "Matrix", "Stereo"}) {
        const std::string path = std::string(word) + "/" + assign;
        const LibraryContentsEntry* entry = find(path);
        if (!entry)
            continue;
        // The stored subtree covers every channel: it is read back in a
        // scratch copy of the mixing tree, where it was taken.
        FieldData whole;
        whole.setData(kScratchRoot, entry->data.getData(), entry->data.getSize());
        MMSAddress at(mixing, nullptr, (path + "/Assign").c_str());
        MMSAddress stored(scratch.get(), kScratchRoot, (path + "/Assign").c_str());
        if (!scratch || !at.isBound() || at.levelCount() != 3 || !stored.isBound() ||
            isFailed(whole.importTo(scratch.get(), kScratchRoot, nullptr, 63, false, false, true))) {
            result |= kResultFailed;
            continue;
        }
        const uint32_t channels = at.getArraySize(0);
        for (uint32_t ch = 0; ch < channels; ++ch) {
            MMSAddress from = stored, to = at;
            from.setIndices(ch, 0, source, 0, 0);
            to.setIndices(ch, 0, group, 0, 0);
            if (safe && safe->isActive()) {
                // A set bit keeps the channel's own assignment.
                uint32_t idx[MMSAddress::kMaxLevels];
                to.elementIndices(idx);
                OVariant bit;
                if (!MMS::isFailure(mms_getExportedPrmById(&bit, safe->getData(), safe->getSize(), nullptr,
                                                           to.nodeIds(), idx, to.levelCount())) &&
                    bit.getInteger() != 0)
                    continue;
            }
            uint32_t read = kResultFailed;
            const OVariant value = from.getValue(&read);
            if (isFailed(read) || isFailed(to.setValue(value, true))) {
                result |= kResultFailed;
                break;
            }
        }
    }
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!used[i])
            leftOut_.push_back("stored parameters \"" + entries_[i].path + "\": nothing at the destination takes them");
    return isFailed(result) ? kResultFailed : kResultOk;
}

namespace {

const char* const kFocusFilterNames[] = {"Focus", "GlobalPaste"};

// The focus records of one filter's settings: the scene focus of the map's
// course ("#Course") or the console's global paste settings.
uint32_t focusRecords(FieldCollection* collection, const PlaceholderMap& map, const std::string& filter,
                      std::vector<LibraryScopeEntry>* records)
{
    PlaceholderTextMap text;
    const char* channelKind = placeholderText(map, "#ChType");
    makePlaceholderTextMap(&text, map, channelKind ? channelKind : "");
    const char* course = placeholderText(map, "#Course");
    text["#FilterName"] = filter;
    text["#FilterRoot"] = filter == "Focus" ? std::string("ConsoleSceneInfo") + (course ? course : "#Course")
                                            : std::string("ConsoleSetup");
    return buildScopeEntries(text, kFocusLibraryKind, records, collection, 0, kScopeUsageRecall, false);
}

} // namespace

// A focus entry keeps the settings of one recall filter: the scene focus
// ("Focus") or the global paste ("GlobalPaste"), both with the same
// switches. Each stored subtree is found by its path in either filter's
// records and imported into the destination filter's settings at the same
// position; one stored under the other filter is relabelled first. A
// subtree that cannot be relabelled, or whose place the destination does
// not have (a scene focus without its course), refuses the whole recall
// before anything is imported.
uint32_t LibraryContentsImplForNimbus::recallFocus(const PlaceholderMap& map)
{
    if (map.empty())
        return kResultOk;
    const char* named = placeholderText(map, "#FilterName");
    const std::string destination = named ? named : "";
    if (destination != kFocusFilterNames[0] && destination != kFocusFilterNames[1]) {
        leftOut_.push_back("the " + kindName(kFocusLibraryKind) + " entry: the destination names no focus or "
                           "global paste settings");
        return kResultFailed;
    }
    std::vector<LibraryScopeEntry> plain, lists[2];
    PlaceholderMap own = map;
    setPlaceholder(&own, "#FilterName", destination.c_str());
    if (isFailed(focusRecords(collection_, own, destination, &plain)) ||
        isFailed(focusRecords(collection_, map, kFocusFilterNames[0], &lists[0])) ||
        isFailed(focusRecords(collection_, map, kFocusFilterNames[1], &lists[1])) ||
        lists[0].size() != plain.size() || lists[1].size() != plain.size())
        return kResultFailed;

    struct Planned {
        size_t record;
        LibraryContentsEntry entry;
    };
    std::vector<Planned> planned;
    std::vector<bool> used(entries_.size(), false);
    for (size_t i = 0; i < plain.size(); ++i) {
        for (size_t f = 0; f < 2; ++f) {
            const std::string& path = lists[f][i].path;
            size_t found = entries_.size();
            for (size_t j = 0; j < entries_.size() && found == entries_.size(); ++j)
                if (entries_[j].path == path)
                    found = j;
            if (found == entries_.size())
                continue;
            used[found] = true;
            Planned p{i, entries_[found]};
            if (destination != kFocusFilterNames[f] &&
                isFailed(p.entry.data.relabel(destination.c_str(), path.c_str(), uint32_t(path.size())))) {
                leftOut_.push_back("stored focus settings \"" + path + "\": cannot be carried to the " +
                                   destination + " settings");
                return kResultFailed;
            }
            const LibraryScopeEntry& record = plain[i];
            if (record.fieldIndex >= kNoField || !collection_->getField(record.fieldIndex) ||
                !record.address.isBound() || record.address.levelCount() == 0) {
                leftOut_.push_back("stored focus settings \"" + path + "\": the destination has no " + record.path);
                return kResultFailed;
            }
            planned.push_back(std::move(p));
            break;
        }
    }
    uint32_t result = kResultOk;
    for (const Planned& p : planned) {
        const LibraryScopeEntry& record = plain[p.record];
        MMS::IField* field = collection_->getField(record.fieldIndex);
        result |= p.entry.data.importToAddress(field, nullptr, record.address, nullptr, 63, true, true, true) &
                  kResultFailed;
    }
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!used[i])
            leftOut_.push_back("stored parameters \"" + entries_[i].path + "\": nothing at the destination takes them");
    return isFailed(result) ? kResultFailed : kResultOk;
}

uint32_t LibraryContentsImplForNimbus::recallEntries(uint32_t kind, const std::string& firstName,
                                                     const std::string& secondName, const PlaceholderMap& map,
                                                     ISceneFilterImpl* recallFilter,
                                                     const LibraryRecallOptions& options)
{
    if (storedKind_ < 0 || toUserLibraryKind(uint32_t(storedKind_)) != kind) {
        leftOut_.push_back("an entry of the " + kindName(storedKind_) + ": not recalled as the " +
                           kindName(int32_t(kind)));
        return kResultFailed;
    }
    if (entries_.empty())
        return kResultFailed;
    uint32_t channel = 0;
    const bool hasChannel = channelOfMap(map, &channel);
    uint32_t relation = kMonoChannel;
    if (hasChannel)
        readChannelRelation(collection_->getField(0), firstName, channel, &relation);
    const bool stereo = hasChannel && relation != kMonoChannel;
    // A GEQ rack side linked to another takes the item there too.
    PlaceholderMap linked;
    if (!stereo)
        getLinkedChannelMap(collection_, kind, firstName.c_str(), secondName.c_str(), map, &linked);
    if (keepsIsolatedDestination(kind, firstName.c_str(), map, recallFilter, options.mode))
        return kResultOk;
    ISceneFilterImpl* filter = recallFilter;
    if (filter && (options.mode != 0 || !usesRecallFilter(kind)))
        filter = nullptr;
    switch (kind) {
    case 8:
    case 9: {
        const uint32_t r = recallGroup(kind, map, filter);
        return isFailed(r) ? r : (leftOut_.empty() ? kResultOk : kEntriesLeftOut);
    }
    case kFocusLibraryKind: {
        const uint32_t r = recallFocus(map);
        return isFailed(r) ? r : (leftOut_.empty() ? kResultOk : kEntriesLeftOut);
    }
    case 6:
    case 7: {
        const uint32_t r = recallChannelEntries(kind, firstName, secondName, map, filter, options);
        return isFailed(r) ? r : (leftOut_.empty() ? kResultOk : kEntriesLeftOut);
    }
    default:
        break;
    }
    const uint32_t subtype = getLibrarySubtype(kind, firstName.c_str(), secondName.c_str());
    const uint32_t storedSubtype = getLibrarySubtype(kind, storedFirst_.c_str(), storedSecond_.c_str());
    if (kind == 1 && subtype != storedSubtype) {
        uint32_t r = convertOutputEq(subtype, firstName, storedSubtype, map);
        if (!linked.empty()) {
            // The linked side leaves out the same stored parameters: named once.
            const size_t named = leftOut_.size();
            r |= convertOutputEq(subtype, firstName, storedSubtype, linked);
            leftOut_.resize(std::min(leftOut_.size(), named));
        }
        if (isFailed(r))
            return kResultFailed;
        return leftOut_.empty() ? kResultOk : kEntriesLeftOut;
    }
    std::vector<const LibraryContentsEntry*> all;
    for (const LibraryContentsEntry& entry : entries_)
        all.push_back(&entry);
    std::vector<bool> used(entries_.size(), false);
    // The plug-in an effect slot runs is the rack's: the entry's plug-in
    // name does not replace it.
    AbstractFilter pluginName;
    if (kind >= 29 && kind <= 80) {
        uint32_t rack = 0, slot = 0, side = 0;
        MMSAddress at(collection_, 2, nullptr, "CoralRack2/PlugIn/PluginName");
        if (getRackPlaceholders(map, &rack, &slot, &side) == kResultOk && at.isBound() &&
            !isFailed(at.setIndices(rack, slot, 0, 0, 0)) && !isFailed(pluginName.create(collection_, 2, false)) &&
            !isFailed(pluginName.setAddress(toFilterAddress(at)))) {
            keptOut_ = &pluginName;
            keptOutField_ = 2;
        }
    }
    uint32_t result = applyEntries(all, kind, subtype, map, filter, options, &used);
    if (stereo)
        result |= applyEntries(all, kind, subtype, mapForChannel(map, partnerChannel(channel, relation)), filter,
                               options, &used);
    else if (!linked.empty())
        result |= applyEntries(all, kind, subtype, linked, filter, options, &used);
    keptOut_ = nullptr;
    keptOutField_ = kNoField;
    // An effect slot recalled from a titled entry is named after the title.
    if (kind >= 29 && kind <= 80 && sourceTitle_ && !isFailed(result)) {
        uint32_t rack = 0, slot = 0, side = 0;
        MMSAddress at(collection_, 2, nullptr, "CoralRack2/PlugIn/LR/LibraryName");
        if (getRackPlaceholders(map, &rack, &slot, &side) != kResultOk || !at.isBound() ||
            isFailed(at.setIndices(rack, slot, side, 0, 0)) ||
            isFailed(at.setString(sourceTitle_->substr(0, 16).c_str(), true)))
            result |= kResultFailed;
    }
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!used[i])
            leftOut_.push_back("stored parameters \"" + entries_[i].path + "\": nothing at the destination takes them");
    if (isFailed(result))
        return kResultFailed;
    return leftOut_.empty() ? kResultOk : kEntriesLeftOut;
}

} // namespace MMSFUNC
