#include "chlink/ChannelLinkManager.h"

#include <algorithm>
#include <cstring>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldCollection.h"
#include "FieldTables.h"
#include "contents/Results.h"

namespace MMSFUNC {

using namespace ChannelLink;

ChannelLinkManager::ChannelLinkManager()
{
    std::fill(&members_[0][0][0], &members_[0][0][0] + sizeof(members_) / sizeof(int32_t), kEndOfList);
}

ChannelLinkManager::~ChannelLinkManager()
{
    clear();
}

bool ChannelLinkManager::skipped(uint32_t field, const uint32_t* skipFields, uint32_t skipCount) const
{
    for (uint32_t i = 0; skipFields && i < skipCount; ++i)
        if (skipFields[i] == field)
            return true;
    return false;
}

template <typename Visit>
void ChannelLinkManager::forEachTarget(const uint32_t* skipFields, uint32_t skipCount, Visit visit) const
{
    for (uint32_t side = 0; side < kSides; ++side) {
        const SideDescriptor& d = sideDescriptor(side);
        for (uint32_t e = 0; e < d.entryCount; ++e) {
            const FlagEntry& entry = d.entries[e];
            for (uint32_t t = 0; entry.targets && t < entry.targets->count; ++t) {
                const LinkTarget& target = entry.targets->targets[t];
                if (!skipped(target.field, skipFields, skipCount))
                    visit(target, entry);
            }
        }
    }
}

MmsRootChannelLinker* ChannelLinkManager::linkerFor(uint32_t field, const char* rootId, bool create)
{
    if (!collection_)
        return nullptr;
    const char* name = fieldInfoOf(field).name;
    std::string key = name ? name : "";
    if (rootId)
        key += std::string("/") + rootId;
    auto it = linkers_.find(key);
    if (it != linkers_.end())
        return it->second.get();
    if (!create)
        return nullptr;
    MMS::IField* memory = collection_->getField(field);
    if (!memory)
        return nullptr;
    auto linker = std::make_unique<MmsRootChannelLinker>(this, memory, rootId);
    MmsRootChannelLinker* raw = linker.get();
    linkers_.emplace(key, std::move(linker));
    memory->setChannelLinker(rootId, raw);
    return raw;
}

uint32_t ChannelLinkManager::setup(FieldCollection* collection, uint32_t clientA, uint32_t clientB,
                                   bool storesRelativeValues, const uint32_t* skipFields, uint32_t skipCount)
{
    collection_ = collection;
    clientA_ = clientA;
    clientB_ = clientB ? clientB : clientA;
    storesRelativeValues_ = storesRelativeValues;
    if (!collection_)
        return kCodeNoField;
    forEachTarget(skipFields, skipCount, [this](const LinkTarget& target, const FlagEntry& entry) {
        if (MmsRootChannelLinker* linker = linkerFor(target.field, target.rootId, true))
            linker->addTarget(&target, &entry);
    });
    // Change marks for the clients on every memory the link reads.
    MMS::IField* previous = nullptr;
    for (const auto& [key, linker] : linkers_) {
        if (!linker->holdsRelativeParameters() || linker->field() == previous)
            continue;
        previous = linker->field();
        previous->registerEventFlags(0x80000000u, clientA_, 1, false);
        if (clientB_ != clientA_)
            previous->registerEventFlags(0x80000000u, clientB_, 1, false);
    }
    for (uint32_t field : {getIsolateLinkTable().field, getLinkGroupIdTable().field, getTemporaryOffTable().field, kLinkSettingsField}) {
        if (MMS::IField* memory = collection_->getField(field))
            memory->registerEventFlags(0x80000000u, clientA_, 1, false);
    }
    uint32_t triggers = 0;
    const TriggerEntry* trigger = triggerTable(&triggers);
    for (uint32_t i = 0; i < triggers; ++i)
        if (MMS::IField* memory = collection_->getField(trigger[i].field))
            memory->registerEventFlags(0x80000000u, clientA_, 1, false);
    notify(NOTIFY_REBUILD);
    return kResultOk;
}

uint32_t ChannelLinkManager::rebind(const uint32_t* skipFields, uint32_t skipCount)
{
    MmsRootChannelLinker* previous = nullptr;
    forEachTarget(skipFields, skipCount, [this, &previous](const LinkTarget& target, const FlagEntry&) {
        MmsRootChannelLinker* linker = linkerFor(target.field, target.rootId, true);
        if (linker && linker != previous)
            linker->field()->setChannelLinker(target.rootId, linker);
        previous = linker;
    });
    notify(NOTIFY_REBUILD);
    return kResultOk;
}

uint32_t ChannelLinkManager::clear()
{
    for (auto& [key, linker] : linkers_)
        if (linker->field())
            linker->field()->setChannelLinker(linker->rootId(), nullptr);
    linkers_.clear();
    isolateKeys_.clear();
    groupIdKeys_.clear();
    temporaryOffKeys_.clear();
    triggerKeys_.clear();
    scratch_.clear();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        flagKeys_[0].clear();
        flagKeys_[1].clear();
        settingsKey_ = Key{};
        settingsExportSize_ = 0;
        settingsSnapshot_.clear();
        spareSnapshot_.clear();
        temporaryOffCount_ = 0;
        pendingEmit_ = false;
        std::memset(temporaryOff_, 0, sizeof temporaryOff_);
        std::memset(groups_, 0, sizeof groups_);
        std::fill(&members_[0][0][0], &members_[0][0][0] + sizeof(members_) / sizeof(int32_t), kEndOfList);
    }
    collection_ = nullptr;
    clientA_ = clientB_ = 0;
    storesRelativeValues_ = false;
    return kResultOk;
}

uint32_t ChannelLinkManager::getChannelGroup(uint8_t* temporaryOff, uint32_t kind, uint32_t channel) const
{
    if (temporaryOff)
        *temporaryOff = 0;
    if (kind > 2 || channel >= kChannels)
        return 0;
    std::lock_guard<std::mutex> lock(stateMutex_);
    const uint32_t group = uint32_t(groups_[kind][channel]);
    if (temporaryOff && group > 0 && group <= kMaxGroup)
        *temporaryOff = temporaryOff_[sideOfKind(kind)][group];
    return group;
}

const int32_t* ChannelLinkManager::getGroupMembers(uint32_t side, uint32_t group) const
{
    if (side > 1 || group == 0 || group > kMaxGroup)
        return nullptr;
    return members_[side][group];
}

bool ChannelLinkManager::copyGroupMembers(uint32_t side, uint32_t group, int32_t* out) const
{
    if (side > 1 || group == 0 || group > kMaxGroup || !out)
        return false;
    std::lock_guard<std::mutex> lock(stateMutex_);
    std::memcpy(out, members_[side][group], sizeof members_[side][group]);
    return true;
}

uint32_t ChannelLinkManager::resolveKey(Key* key, uint32_t field, const char* rootId, const char* path)
{
    *key = Key{};
    MMS::IField* memory = collection_ ? collection_->getField(field) : nullptr;
    if (!memory || !path)
        return kCodeNoField;
    uint32_t levels = 0;
    if (MMS::isFailure(memory->getNodeIds(key->ids, &levels, 5, rootId, path, uint32_t(strnlen(path, 120) + 1))))
        return kCodeNotFound;
    key->count = 1;
    for (uint32_t l = 0; l < levels; ++l) {
        uint32_t size = 0;
        memory->getArraySizeById(&size, rootId, key->ids, l + 1);
        key->highest[l] = size ? size - 1 : 0;
        key->count *= size ? size : 1;
    }
    key->levels = levels;
    if (scratch_.size() < key->count)
        scratch_.resize(key->count);
    return kResultOk;
}

const ChannelLinkManager::Key* ChannelLinkManager::flagKey(uint32_t side, const FlagEntry* entry) const
{
    if (side > 1 || flagKeys_[side].empty())
        return nullptr;
    const SideDescriptor& d = sideDescriptor(side);
    const uint32_t index = uint32_t(entry - d.entries);
    if (index >= d.entryCount || index >= flagKeys_[side].size())
        return nullptr;
    return &flagKeys_[side][index];
}

std::vector<uint8_t> ChannelLinkManager::flagValues(uint32_t side, const FlagEntry* entry, uint32_t group) const
{
    std::vector<uint8_t> values;
    const Key* key = flagKey(side, entry);
    MMS::IField* memory = collection_ ? collection_->getField(sideDescriptor(side).field) : nullptr;
    // An unresolved flag links nothing: counting it as on would tie
    // parameters the console never linked.
    if (!key || key->levels == 0 || !memory || group > key->highest[entry->groupLevel])
        return values;
    const uint32_t groupSize = key->highest[entry->groupLevel] + 1;
    const uint32_t perGroup = key->count / groupSize;
    if (perGroup == 0)
        return values;
    uint32_t from[5] = {}, to[5] = {};
    for (uint32_t l = 0; l < key->levels; ++l)
        to[l] = key->highest[l];
    from[entry->groupLevel] = to[entry->groupLevel] = group;
    std::vector<uint8_t> memoryBytes(perGroup);
    OVariantArray array(memoryBytes.data(), OVariant::TYPE_UINT, 1, perGroup);
    if (MMS::isFailure(memory->getPrmArrayById(&array, nullptr, nullptr, nullptr, key->ids, from, to, key->levels,
                                               false, 0)))
        return values;
    values = std::move(memoryBytes);
    return values;
}

bool ChannelLinkManager::isParameterFlagOn(uint32_t side, uint32_t group, const char* flagPath,
                                           uint32_t subIndex) const
{
    if (side > 1 || !collection_)
        return false;
    if (!flagPath)
        return true;
    const SideDescriptor& d = sideDescriptor(side);
    const FlagEntry* entry = nullptr;
    for (uint32_t i = 0; i < d.entryCount; ++i)
        if (d.entries[i].path && std::strcmp(d.entries[i].path, flagPath) == 0) {
            entry = &d.entries[i];
            break;
        }
    if (!entry || group == 0 || group > kMaxGroup)
        return false;
    // Other tasks ask while the owner may be taking new keys or a new
    // snapshot, or writing a changed flag into it.
    std::lock_guard<std::mutex> lock(stateMutex_);
    const Key* key = flagKey(side, entry);
    // A flag whose path did not resolve is off (logged once at rebuild).
    if (!key || key->levels == 0 || settingsSnapshot_.empty() || settingsKey_.levels == 0)
        return false;
    uint32_t indices[5] = {};
    indices[entry->groupLevel] = group;
    if (entry->subLevel >= 0)
        indices[entry->subLevel] = subIndex;
    if (key->levels <= settingsKey_.levels)
        return false;
    // The snapshot holds the "ChannelLink" subtree: the levels below it.
    const uint32_t base = settingsKey_.levels;
    OVariant value;
    if (MMS::isFailure(mms_getExportedPrmById(&value, settingsSnapshot_.data(), uint32_t(settingsSnapshot_.size()),
                                              nullptr, key->ids + base, indices + base, key->levels - base)))
        return false;
    return value.getInteger() != 0;
}

uint32_t ChannelLinkManager::openRelativeRange(bool haveValues, const char* path, const uint32_t* from,
                                               const uint32_t* to, uint32_t count, RelativeRange* range) const
{
    if (!storesRelativeValues_)
        return 4;
    if (!path || !haveValues || ((!from || !to) && count))
        return kCodeBadArgument;
    range->store = collection_ ? collection_->getField(kRelativeValueField) : nullptr;
    if (!range->store)
        return kCodeNoField;
    if (count + kRelativeValueLevels > 5)
        return kCodeTooDeep;
    std::snprintf(range->text, sizeof range->text, "%s/%s", kRelativeValuePath, path);
    for (uint32_t i = 0; i < count; ++i) {
        range->from[i + kRelativeValueLevels] = from[i];
        range->to[i + kRelativeValueLevels] = to[i];
    }
    range->levels = count + kRelativeValueLevels;
    return kResultOk;
}

uint32_t ChannelLinkManager::emitRelativeValues(const OVariantArray& values, const char* rootId, const char* path,
                                                const uint32_t* from, const uint32_t* to, uint32_t count,
                                                uint32_t flags)
{
    (void)rootId;
    RelativeRange range;
    const uint32_t r = openRelativeRange(true, path, from, to, count, &range);
    if (r != kResultOk)
        return r;
    // The store's refusal is the answer: offsets that were never stored
    // would make a follower jump at the next change.
    const MMS::Result written =
        range.store->setPrmArrayRange(values, nullptr, range.text, uint32_t(std::strlen(range.text) + 1), range.from,
                                      range.to, range.levels, false, false, flags, clientA_, 0, nullptr, nullptr);
    return MMS::isFailure(written) ? written : kResultOk;
}

uint32_t ChannelLinkManager::absorbRelativeValues(OVariantArray* values, const char* rootId, const char* path,
                                                  const uint32_t* from, const uint32_t* to, uint32_t count)
{
    (void)rootId;
    RelativeRange range;
    const uint32_t r = openRelativeRange(values != nullptr, path, from, to, count, &range);
    if (r != kResultOk)
        return r;
    const MMS::Result read = range.store->getPrmArray(values, nullptr, nullptr, nullptr, range.text,
                                                      uint32_t(std::strlen(range.text) + 1), range.from, range.to,
                                                      range.levels, false, clientA_);
    return MMS::isFailure(read) ? read : kResultOk;
}

uint32_t ChannelLinkManager::removeMember(int32_t entry, int32_t* list)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    const int32_t wanted = withoutIsolation(entry);
    uint32_t isolated = 0;
    bool any = false;
    for (uint32_t i = 0; i < kChannels && list[i] != kEndOfList;) {
        if (withoutIsolation(list[i]) == wanted) {
            any = true;
            isolated += isIsolated(list[i]) ? 1 : 0;
            std::memmove(list + i, list + i + 1, (kChannels - i - 1) * sizeof(int32_t));
            list[kChannels - 1] = kEndOfList;
            continue;
        }
        ++i;
    }
    return any ? isolated : kCodeNotFound;
}

void ChannelLinkManager::insertMember(int32_t entry, int32_t* list)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    const int32_t key = withoutIsolation(entry);
    // The list is sorted with the isolation bit masked, and the end marker
    // masked (0x7FFFFFFF) sorts above every entry: the first place whose
    // entry is not below the new one is found by halving. A rebuild inserts
    // the channels in ascending order, so this keeps it from walking the
    // whole list for every channel.
    const int32_t* place = std::lower_bound(list, list + kChannels, key, [](int32_t member, int32_t wanted) {
        return withoutIsolation(member) < wanted;
    });
    const uint32_t i = uint32_t(place - list);
    if (i == kChannels)
        return;
    if (list[i] == kEndOfList || withoutIsolation(list[i]) == key) {
        list[i] = entry;
        return;
    }
    std::memmove(list + i + 1, list + i, (kChannels - i - 1) * sizeof(int32_t));
    list[i] = entry;
}

} // namespace MMSFUNC
