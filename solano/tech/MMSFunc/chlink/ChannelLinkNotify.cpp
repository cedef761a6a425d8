// ChannelLinkManager::notify: keeps the link state in step with the
// parameter memory. Mode 0 processes only what changed for client id A;
// modes 1 to 3 rebuild the group tables and differ in how they treat the
// relative values at the end.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldCollection.h"
#include "chlink/ChannelLinkManager.h"
#include "contents/Results.h"

namespace MMSFUNC {

using namespace ChannelLink;

class ChannelLinkNotify {
public:
    ChannelLinkNotify(ChannelLinkManager& m, E_NOTIFY_MODE mode) : m_(m), mode_(mode)
    {
        std::memset(changed_, 0, sizeof changed_);
    }

    uint32_t run();

private:
    static constexpr uint32_t kBadArgument = 0x80000002u;
    static constexpr uint32_t kNoField = 0x80000004u;

    // --- changed groups and representatives -------------------------------------------
    void mark(uint32_t side, uint32_t group)
    {
        const uint32_t bit = side * kGroupWidth + group;
        changed_[bit / 8] |= uint8_t(0x80 >> (bit % 8));
    }
    bool marked(uint32_t side, uint32_t group) const
    {
        const uint32_t bit = side * kGroupWidth + group;
        return (changed_[bit / 8] & (0x80 >> (bit % 8))) != 0;
    }
    bool anyMarked() const
    {
        for (uint8_t b : changed_)
            if (b)
                return true;
        return false;
    }
    int32_t chooseRepresentative(uint32_t side, const int32_t* list) const
    {
        uint32_t position = 0;
        // The head-amp configuration may prefer a member whose patched input
        // port has a controllable head amp; otherwise the first non-isolated one.
        if (side == 0)
            m_.findHeadAmpChannel(&position, side, list, kChannels);
        for (uint32_t i = position; i < kChannels && list[i] != kEndOfList; ++i)
            if (!isIsolated(list[i]))
                return list[i];
        for (uint32_t i = 0; i < position && i < kChannels && list[i] != kEndOfList; ++i)
            if (!isIsolated(list[i]))
                return list[i];
        return kEndOfList;
    }

    // --- key caches and the update loop ----------------------------------------------------
    void cacheRows(std::vector<ChannelLinkManager::Key>* keys, uint32_t field, const TableRow* rows, uint32_t count)
    {
        if (!keys->empty())
            return;
        keys->resize(count);
        for (uint32_t i = 0; i < count; ++i)
            m_.resolveKey(&(*keys)[i], field, rows[i].rootId, rows[i].path);
    }

    template <class Element, class Range>
    uint32_t updateLoop(uint32_t field, const std::vector<ChannelLinkManager::Key>& keys, const char* const* rootIds,
                        Element&& element, Range&& range)
    {
        MMS::IField* memory = m_.collection_ ? m_.collection_->getField(field) : nullptr;
        if (!memory)
            return kNoField;
        uint32_t result = kResultOk;
        for (uint32_t row = 0; row < keys.size(); ++row) {
            const ChannelLinkManager::Key& key = keys[row];
            if (key.levels == 0)
                continue;
            const char* rootId = rootIds ? rootIds[row] : nullptr;
            if (mode_ != NOTIFY_CHANGES) {
                uint32_t from[5] = {};
                if (m_.scratch_.size() < key.count)
                    m_.scratch_.resize(key.count);
                OVariantArray values(m_.scratch_.data(), OVariant::TYPE_UINT, 4, key.count);
                if (MMS::isFailure(memory->getPrmArrayById(&values, nullptr, nullptr, rootId, key.ids, from,
                                                           key.highest, key.levels, false, m_.clientA_)))
                    continue;
                result = range(row, from, key.highest, key.levels, m_.scratch_.data());
                continue;
            }
            for (;;) {
                OVariant value;
                uint32_t indices[5] = {}, levels = 0;
                const uint32_t start[5] = {};
                if (MMS::isFailure(memory->findChangedPrmById(&value, nullptr, indices, &levels, 5, rootId, key.ids,
                                                              start, key.levels, true, m_.clientA_)))
                    break;
                result = element(row, indices, key.levels, value.getInteger());
            }
        }
        return result;
    }

    // --- the commands ----------------------------------------------------------------------
    uint32_t isolateChannel(uint32_t kind, uint32_t channel, uint32_t value)
    {
        if (kind > 2 || channel >= kChannels)
            return kBadArgument;
        const uint32_t group = uint32_t(m_.groups_[kind][channel]);
        const uint32_t side = sideOfKind(kind);
        m_.insertMember(memberEntry(kind, channel, value != 0), m_.members_[side][group]);
        if (value == 0 && group != 0 && mode_ == NOTIFY_CHANGES)
            mark(side, group);
        return kResultOk;
    }

    void prepareRepresentatives(uint32_t kind)
    {
        if (representativesMade_)
            return;
        representativesMade_ = true;
        for (auto& side : representatives_)
            for (int32_t& r : side)
                r = kEndOfList;
        m_.refreshInputPatch(sideOfKind(kind));
    }

    uint32_t groupChannel(uint32_t kind, uint32_t channel, uint32_t newGroup)
    {
        if (kind > 2 || channel >= kChannels || newGroup > kMaxGroup)
            return kBadArgument;
        prepareRepresentatives(kind);
        const uint32_t side = sideOfKind(kind);
        uint32_t oldGroup = 0;
        {
            std::lock_guard<std::mutex> lock(m_.stateMutex_);
            oldGroup = uint32_t(m_.groups_[kind][channel]);
            m_.groups_[kind][channel] = int32_t(newGroup);
        }
        int32_t entry = memberEntry(kind, channel, false);
        const uint32_t removed = m_.removeMember(entry, m_.members_[side][oldGroup]);
        if (!isFailed(removed) && removed > 0)
            entry = memberEntry(kind, channel, true);
        if (oldGroup <= kMaxGroup && representatives_[side][oldGroup] != kEndOfList
            && withoutIsolation(representatives_[side][oldGroup]) == withoutIsolation(entry))
            representatives_[side][oldGroup] = chooseRepresentative(side, m_.members_[side][oldGroup]);
        if (mode_ == NOTIFY_CHANGES && representatives_[side][newGroup] == kEndOfList)
            representatives_[side][newGroup] = chooseRepresentative(side, m_.members_[side][newGroup]);
        m_.insertMember(entry, m_.members_[side][newGroup]);
        if (mode_ == NOTIFY_CHANGES && newGroup != 0 && !isIsolated(entry))
            mark(side, newGroup);
        return kResultOk;
    }

    uint32_t groupRange(uint32_t kind, uint32_t first, uint32_t last, const uint32_t* values)
    {
        if (kind > 2)
            return kBadArgument;
        const uint32_t side = sideOfKind(kind);
        {
            std::lock_guard<std::mutex> lock(m_.stateMutex_);
            for (uint32_t c = first; c <= last && c < kChannels; ++c) {
                const uint32_t group = values[c - first];
                if (group <= kMaxGroup)
                    m_.groups_[kind][c] = int32_t(group);
            }
        }
        for (uint32_t c = first; c <= last && c < kChannels; ++c) {
            const uint32_t group = values[c - first];
            if (group == 0 || group > kMaxGroup)
                continue;
            int32_t entry = memberEntry(kind, c, false);
            const uint32_t removed = m_.removeMember(entry, m_.members_[side][0]);
            if (!isFailed(removed) && removed > 0)
                entry = memberEntry(kind, c, true);
            m_.insertMember(entry, m_.members_[side][group]);
        }
        return kResultOk;
    }

    uint32_t temporaryOff(uint32_t side, uint32_t group, uint32_t value)
    {
        if (side > 1 || group > kMaxGroup)
            return kBadArgument;
        if (group == 0)
            return kResultOk;
        std::unique_lock<std::mutex> lock(m_.stateMutex_);
        uint8_t& flag = m_.temporaryOff_[side][group];
        if (value != 0) {
            if (!flag) {
                flag = 1;
                ++m_.temporaryOffCount_;
            }
        } else if (flag) {
            flag = 0;
            --m_.temporaryOffCount_;
            lock.unlock();
            // The offsets made while the group was off become its offsets.
            if (mode_ == NOTIFY_CHANGES && m_.pendingEmit_) {
                for (auto& [key, linker] : m_.linkers_)
                    linker->processRelativeValues(2, nullptr, 0, nullptr);
                m_.pendingEmit_ = false;
            }
        }
        return kResultOk;
    }

    uint32_t parameterFlag(uint32_t side, uint32_t entryNo, const uint32_t* indices, uint32_t levels, uint32_t value)
    {
        if (side > 1 || !indices || levels <= 1)
            return kBadArgument;
        const uint32_t group = indices[1];
        if (group >= kGroupWidth)
            return kBadArgument;
        if (group == 0)
            return kResultOk;
        const SideDescriptor& d = sideDescriptor(side);
        if (entryNo >= d.entryCount)
            return kBadArgument;
        const FlagEntry& entry = d.entries[entryNo];
        if (!entry.path)
            return kResultOk;
        const ChannelLinkManager::Key* key = m_.flagKey(side, &entry);
        {
            std::lock_guard<std::mutex> lock(m_.stateMutex_);
            if (!m_.settingsSnapshot_.empty() && key && key->levels > m_.settingsKey_.levels) {
                const uint32_t base = m_.settingsKey_.levels;
                mms_setExportedPrmById(OVariant(value), m_.settingsSnapshot_.data(),
                                       uint32_t(m_.settingsSnapshot_.size()), nullptr, key->ids + base,
                                       indices + base, key->levels - base, 0);
            }
        }
        if (value == 0 || mode_ != NOTIFY_CHANGES)
            return kResultOk;
        m_.linkHeadAmp(side, group, kEndOfList, entry.path, false);
        const ParameterFlagSelector selector(entry.path);
        for (auto& [k, linker] : m_.linkers_)
            linker->copyFromChannel(side, group, kEndOfList, selector);
        bool refreshed = false;
        for (auto& [k, linker] : m_.linkers_)
            if (linker->refreshGroup(side, group, selector, 0) == 1)
                refreshed = true;
        if (refreshed)
            for (auto& [k, linker] : m_.linkers_)
                linker->processRelativeValues(2, entry.path, 0, nullptr);
        return kResultOk;
    }

    uint32_t trigger(const TriggerEntry& t, uint32_t kind, uint32_t channel)
    {
        if (kind > 2 || channel >= kChannels)
            return kBadArgument;
        const uint32_t first = t.rangeMode < 3 ? 0 : channel;
        const uint32_t last = t.rangeMode < 3 ? kChannels - 1 : channel;
        const uint32_t visitedKind = t.rangeMode < 3 ? t.rangeMode : kind;
        for (uint32_t c = first; c <= last; ++c) {
            uint8_t off = 0;
            const uint32_t group = m_.getChannelGroup(&off, visitedKind, c);
            if (group == 0)
                continue;
            const uint32_t side = sideOfKind(visitedKind);
            for (auto& [k, linker] : m_.linkers_) {
                if (t.rangeMode < 3)
                    linker->refreshGroup(side, group, ParameterFlagTargetSelector(t.flagPath, channel), m_.clientA_);
                else
                    linker->refreshGroup(side, group, AllSelector(), m_.clientA_);
            }
        }
        return kResultOk;
    }

    ChannelLinkManager& m_;
    E_NOTIFY_MODE mode_;
    uint8_t changed_[14];
    int32_t representatives_[kSides][kGroupWidth];
    bool representativesMade_ = false;
};

uint32_t ChannelLinkNotify::run()
{
    if (!m_.collection_)
        return kNoField;
    const bool rebuild = mode_ != NOTIFY_CHANGES;
    const uint32_t offAtStart = m_.temporaryOffCount_;
    if (rebuild) {
        std::lock_guard<std::mutex> lock(m_.stateMutex_);
        std::memset(m_.groups_, 0, sizeof m_.groups_);
        std::fill(&m_.members_[0][0][0], &m_.members_[0][0][0] + sizeof(m_.members_) / sizeof(int32_t), kEndOfList);
    } else if (m_.temporaryOffCount_ != 0) {
        for (auto& [key, linker] : m_.linkers_)
            if (linker->scanTemporaryOff(m_.clientA_, false) == 1)
                m_.pendingEmit_ = true;
    }
    bool refreshed = false;

    // Isolate flags.
    const Table& isolate = getIsolateLinkTable();
    cacheRows(&m_.isolateKeys_, isolate.field, isolate.rows, isolate.count);
    updateLoop(
        isolate.field, m_.isolateKeys_, nullptr,
        [&](uint32_t row, const uint32_t* indices, uint32_t levels, uint32_t value) {
            const uint32_t level = isolate.rows[row].indexLevel;
            return level < levels ? isolateChannel(isolate.rows[row].kind, indices[level], value) : kResultFailed;
        },
        [&](uint32_t row, const uint32_t* from, const uint32_t* to, uint32_t levels, const uint32_t* values) {
            const uint32_t level = isolate.rows[row].indexLevel;
            if (level >= levels)
                return kResultFailed;
            for (uint32_t c = from[level]; c <= to[level]; ++c)
                isolateChannel(isolate.rows[row].kind, c, values[c - from[level]]);
            return kResultOk;
        });
    if (!rebuild && anyMarked()) {
        for (uint32_t side = 0; side < kSides; ++side)
            for (uint32_t group = 0; group < kGroupWidth; ++group)
                if (marked(side, group))
                    for (auto& [key, linker] : m_.linkers_)
                        if (linker->refreshGroup(side, group, AllSelector(), 0) == 1)
                            refreshed = true;
        std::memset(changed_, 0, sizeof changed_);
    }

    // Group ids.
    const Table& groupIds = getLinkGroupIdTable();
    cacheRows(&m_.groupIdKeys_, groupIds.field, groupIds.rows, groupIds.count);
    updateLoop(
        groupIds.field, m_.groupIdKeys_, nullptr,
        [&](uint32_t row, const uint32_t* indices, uint32_t levels, uint32_t value) {
            const uint32_t level = groupIds.rows[row].indexLevel;
            return level < levels ? groupChannel(groupIds.rows[row].kind, indices[level], value) : kResultFailed;
        },
        [&](uint32_t row, const uint32_t* from, const uint32_t* to, uint32_t levels, const uint32_t* values) {
            const uint32_t level = groupIds.rows[row].indexLevel;
            return level < levels ? groupRange(groupIds.rows[row].kind, from[level], to[level], values)
                                  : kResultFailed;
        });
    if (!rebuild && anyMarked()) {
        for (uint32_t side = 0; side < kSides; ++side)
            for (uint32_t group = 0; group < kGroupWidth; ++group)
                if (marked(side, group))
                    m_.linkHeadAmp(side, group, representatives_[side][group], nullptr, false);
        for (auto& [key, linker] : m_.linkers_)
            for (uint32_t side = 0; side < kSides; ++side)
                for (uint32_t group = 1; group < kGroupWidth; ++group)
                    if (marked(side, group))
                        linker->copyFromChannel(side, group, representatives_[side][group], AllSelector());
        for (auto& [key, linker] : m_.linkers_)
            for (uint32_t side = 0; side < kSides; ++side)
                for (uint32_t group = 1; group < kGroupWidth; ++group)
                    if (marked(side, group) && linker->refreshGroup(side, group, AllSelector(), 0) == 1)
                        refreshed = true;
    }

    // Temporary off.
    const Table& off = getTemporaryOffTable();
    cacheRows(&m_.temporaryOffKeys_, off.field, off.rows, off.count);
    updateLoop(
        off.field, m_.temporaryOffKeys_, nullptr,
        [&](uint32_t row, const uint32_t* indices, uint32_t levels, uint32_t value) {
            const uint32_t level = off.rows[row].indexLevel;
            return level < levels ? temporaryOff(off.rows[row].kind, indices[level], value) : kResultFailed;
        },
        [&](uint32_t row, const uint32_t* from, const uint32_t* to, uint32_t levels, const uint32_t* values) {
            const uint32_t level = off.rows[row].indexLevel;
            if (level >= levels)
                return kResultFailed;
            for (uint32_t g = from[level]; g <= to[level] && g < kGroupWidth; ++g)
                temporaryOff(off.rows[row].kind, g, values[g - from[level]]);
            return kResultOk;
        });

    // Link flags: a snapshot of the "ChannelLink" subtree, kept up to date.
    for (uint32_t side = 0; side < kSides; ++side) {
        const SideDescriptor& d = sideDescriptor(side);
        // Other tasks read the keys and the snapshot (isParameterFlagOn):
        // both are made aside, from the memory, and put in place under the
        // manager's lock.
        if (m_.flagKeys_[side].empty()) {
            std::vector<ChannelLinkManager::Key> keys(d.entryCount);
            for (uint32_t e = 0; e < d.entryCount; ++e)
                if (d.entries[e].path)
                    m_.resolveKey(&keys[e], d.field, nullptr, d.entries[e].path);
            std::lock_guard<std::mutex> lock(m_.stateMutex_);
            m_.flagKeys_[side] = std::move(keys);
        }
        if (rebuild) {
            MMS::IField* memory = m_.collection_->getField(kLinkSettingsField);
            ChannelLinkManager::Key key = m_.settingsKey_;
            uint32_t size = m_.settingsExportSize_;
            if (memory && key.levels == 0) {
                size = 0;
                if (m_.resolveKey(&key, kLinkSettingsField, nullptr, kLinkSettingsPath) != kResultOk
                    || MMS::isFailure(memory->getExportDataSizeFast(&size, nullptr, key.ids, key.levels, false))
                    || size == 0) {
                    key = ChannelLinkManager::Key{};
                    size = 0;
                }
            }
            const bool taken = memory && key.levels && size;
            // The snapshot a rebuild put aside last time takes the new one
            // when it has the size: the export writes all it reports written
            // and the rest is cleared, so clearing all of it first carries
            // nothing.
            std::vector<uint8_t> snapshot = std::move(m_.spareSnapshot_);
            m_.spareSnapshot_.clear();
            if (taken) {
                if (snapshot.size() != size)
                    snapshot.assign(size, 0);
                uint32_t written = 0;
                const uint32_t zero[5] = {};
                if (MMS::isFailure(memory->exportDataFast(snapshot.data(), size, &written, nullptr, key.ids, zero,
                                                          key.levels, false, MMS::kOrderHost, false, false, 0,
                                                          nullptr, 0)))
                    snapshot.clear();
                else if (written < size)
                    std::fill(snapshot.begin() + written, snapshot.end(), uint8_t(0));
            }
            {
                std::lock_guard<std::mutex> lock(m_.stateMutex_);
                m_.settingsKey_ = key;
                m_.settingsExportSize_ = size;
                if (taken)
                    std::swap(m_.settingsSnapshot_, snapshot);
            }
            // What the readers saw until now (or a snapshot not put in place).
            m_.spareSnapshot_ = std::move(snapshot);
        } else {
            updateLoop(
                d.field, m_.flagKeys_[side], nullptr,
                [&](uint32_t row, const uint32_t* indices, uint32_t levels, uint32_t value) {
                    return parameterFlag(side, row, indices, levels, value);
                },
                [&](uint32_t, const uint32_t*, const uint32_t*, uint32_t, const uint32_t*) { return kResultOk; });
        }
    }

    // Parameters whose change re-reads relative values.
    if (!rebuild) {
        uint32_t count = 0;
        const TriggerEntry* triggers = triggerTable(&count);
        if (m_.triggerKeys_.empty()) {
            m_.triggerKeys_.resize(count);
            for (uint32_t i = 0; i < count; ++i)
                cacheRows(&m_.triggerKeys_[i], triggers[i].field, triggers[i].rows, triggers[i].count);
        }
        for (uint32_t i = 0; i < count; ++i) {
            const TriggerEntry& t = triggers[i];
            updateLoop(
                t.field, m_.triggerKeys_[i], nullptr,
                [&](uint32_t row, const uint32_t* indices, uint32_t levels, uint32_t) {
                    const uint32_t level = t.rows[row].indexLevel;
                    return level < levels ? trigger(t, t.rows[row].kind, indices[level]) : kResultFailed;
                },
                [&](uint32_t, const uint32_t*, const uint32_t*, uint32_t, const uint32_t*) { return kResultOk; });
        }
    }

    if (refreshed)
        for (auto& [key, linker] : m_.linkers_)
            linker->processRelativeValues(2, nullptr, 0, nullptr);

    uint32_t result = kResultOk;
    if (rebuild) {
        bool sideLinked[kSides] = {false, false};
        for (uint32_t side = 0; side < kSides; ++side)
            for (uint32_t group = 1; group <= kMaxGroup && !sideLinked[side]; ++group)
                sideLinked[side] = m_.members_[side][group][0] != kEndOfList;
        if (sideLinked[0] || sideLinked[1]) {
            const uint32_t process = mode_ == NOTIFY_REBUILD ? 1 : (mode_ == NOTIFY_REBUILD_RESTORE ? 3 : 0);
            for (auto& [key, linker] : m_.linkers_)
                linker->processRelativeValues(process, nullptr, m_.clientB_, sideLinked);
        }
    } else {
        if (offAtStart == 0 && m_.temporaryOffCount_ != 0)
            for (auto& [key, linker] : m_.linkers_)
                linker->scanTemporaryOff(m_.clientA_, true);
        result = refreshed ? 1 : kResultOk;
    }
    return result;
}

uint32_t ChannelLinkManager::notify(E_NOTIFY_MODE mode)
{
    if (mode > NOTIFY_REBUILD_REFRESH)
        return kResultFailed;
    ChannelLinkNotify run(*this, mode);
    const uint32_t r = run.run();
    return mode == NOTIFY_CHANGES ? r : (r == 0x80000004u ? r : kResultOk);
}

} // namespace MMSFUNC
