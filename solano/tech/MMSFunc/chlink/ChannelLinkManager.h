// The link state of one field collection (the current mixing or the
// preview): which channel belongs to which link group, which channels are
// isolated, which groups are temporarily off, and which kinds of parameters
// each group links. It reads this state from the parameter memory, keeps it
// up to date when its owner calls notify, owns one root channel linker per
// memory root that holds linked parameters, and stores and restores the
// relative values that carry the offsets between linked channels.
//
// The manager takes no lock of its own: setup, rebind, notify and clear run
// on the owning task; the queries also come from other tasks through the
// channel link entry point, which serialises its own callers.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chlink/ChannelLinkTables.h"
#include "chlink/MmsRootChannelLinker.h"

class OVariantArray;

namespace MMSFUNC {

class FieldCollection;

enum E_NOTIFY_MODE : uint32_t {
    NOTIFY_CHANGES = 0,          // process the changes recorded for client id A
    NOTIFY_REBUILD = 1,          // rebuild; capture the current values as relative values
    NOTIFY_REBUILD_RESTORE = 2,  // rebuild; take the relative values from the store
    NOTIFY_REBUILD_REFRESH = 3,  // rebuild; refresh what changed for client id B
};

class ChannelLinkManager {
public:
    // A cached table row: node ids, highest index per level, level count and
    // element count (level count 0 when the path did not resolve).
    struct Key {
        uint32_t ids[5] = {};
        uint32_t highest[5] = {};
        uint32_t levels = 0;
        uint32_t count = 0;
    };

    ChannelLinkManager();
    ~ChannelLinkManager();
    ChannelLinkManager(const ChannelLinkManager&) = delete;
    ChannelLinkManager& operator=(const ChannelLinkManager&) = delete;

    uint32_t setup(FieldCollection* collection, uint32_t clientA, uint32_t clientB, bool storesRelativeValues,
                   const uint32_t* skipFields, uint32_t skipCount);
    uint32_t rebind(const uint32_t* skipFields, uint32_t skipCount);
    uint32_t clear();
    uint32_t notify(E_NOTIFY_MODE mode);

    uint32_t getChannelGroup(uint8_t* temporaryOff, uint32_t kind, uint32_t channel) const;
    // The member list (valid while the owner does not update the manager).
    const int32_t* getGroupMembers(uint32_t side, uint32_t group) const;
    // A copy of the member list taken under the manager's lock: what other
    // tasks read while the owner may be updating. false for a bad side or group.
    bool copyGroupMembers(uint32_t side, uint32_t group, int32_t* out) const;
    bool isParameterFlagOn(uint32_t side, uint32_t group, const char* flagPath, uint32_t subIndex) const;
    // 4 for a manager that keeps no relative values; the store's failure
    // when it refuses the values (a path it does not have, among others).
    uint32_t emitRelativeValues(const OVariantArray& values, const char* rootId, const char* path,
                                const uint32_t* from, const uint32_t* to, uint32_t count, uint32_t flags);
    uint32_t absorbRelativeValues(OVariantArray* values, const char* rootId, const char* path, const uint32_t* from,
                                  const uint32_t* to, uint32_t count);

    // The head-amp link of the input side. Head amps belong to the input
    // port that feeds a channel, so the link follows each member's current
    // patch (read into the manager by refreshInputPatch) to its port.
    // findHeadAmpChannel moves position to the first member, from
    // there on, whose port has a head amp the link can reach (left alone
    // when none has, or for the output side: skip non-zero).
    uint32_t findHeadAmpChannel(uint32_t* position, uint32_t skip, const int32_t* members,
                                       uint32_t count) const;
    uint32_t refreshInputPatch(uint32_t skip);
    // Carries the head-amp settings the group links from the changed member
    // (or, without one, the first member whose head amp can be read) to the
    // head amps of the other members' ports. flagPath limits it to one link
    // switch; reload reads the patches afresh first.
    uint32_t linkHeadAmp(uint32_t side, uint32_t group, int32_t changed, const char* flagPath, bool reload);

    // The flag values of an entry for a group, one byte per sub-index; empty
    // when the entry's path does not resolve.
    std::vector<uint8_t> flagValues(uint32_t side, const ChannelLink::FlagEntry* entry, uint32_t group) const;

    FieldCollection* collection() const { return collection_; }
    uint32_t clientA() const { return clientA_; }
    uint32_t clientB() const { return clientB_; }
    uint32_t temporaryOffCount() const { return temporaryOffCount_; }
    bool pendingEmit() const { return pendingEmit_; }
    const std::map<std::string, std::unique_ptr<MmsRootChannelLinker>>& linkers() const { return linkers_; }

private:
    friend class ChannelLinkNotify;

    // A stretch of the relative-value store: its path below the store's own
    // and the range, pushed down past the store's leading levels.
    struct RelativeRange {
        MMS::IField* store = nullptr;
        char text[120] = {};
        uint32_t from[5] = {}, to[5] = {};
        uint32_t levels = 0;
    };
    // Checks an emit or absorb and finds where its values sit; haveValues is
    // false for a missing destination.
    uint32_t openRelativeRange(bool haveValues, const char* path, const uint32_t* from, const uint32_t* to,
                               uint32_t count, RelativeRange* range) const;

    MmsRootChannelLinker* linkerFor(uint32_t field, const char* rootId, bool create);
    bool skipped(uint32_t field, const uint32_t* skipFields, uint32_t skipCount) const;
    // Visits every target of every flag entry on both sides, but those whose
    // memory is skipped, as visit(target, entry).
    template <typename Visit>
    void forEachTarget(const uint32_t* skipFields, uint32_t skipCount, Visit visit) const;
    uint32_t resolveKey(Key* key, uint32_t field, const char* rootId, const char* path);
    const Key* flagKey(uint32_t side, const ChannelLink::FlagEntry* entry) const;

    // The member lists: sorted ascending (isolation bit masked), -1 ended.
    uint32_t removeMember(int32_t entry, int32_t* list);
    void insertMember(int32_t entry, int32_t* list);

    // Guards the group tables, the flag keys and the link-settings snapshot
    // against readers on other tasks; held only around single table
    // changes, never across a memory access.
    mutable std::mutex stateMutex_;
    uint32_t temporaryOffCount_ = 0;
    bool pendingEmit_ = false;
    uint8_t temporaryOff_[ChannelLink::kSides][ChannelLink::kGroupWidth] = {};
    int32_t groups_[ChannelLink::kKinds][ChannelLink::kChannels] = {};
    int32_t members_[ChannelLink::kSides][ChannelLink::kGroupWidth][ChannelLink::kChannels];
    std::vector<Key> isolateKeys_;
    std::vector<Key> groupIdKeys_;
    std::vector<Key> temporaryOffKeys_;
    std::vector<std::vector<Key>> triggerKeys_;
    std::vector<Key> flagKeys_[ChannelLink::kSides];
    Key settingsKey_;
    uint32_t settingsExportSize_ = 0;
    std::vector<uint8_t> settingsSnapshot_;
    // The snapshot a rebuild replaced, kept for the next one to export into
    // (owner task only; never read).
    std::vector<uint8_t> spareSnapshot_;
    FieldCollection* collection_ = nullptr;
    uint32_t clientA_ = 0;
    uint32_t clientB_ = 0;
    bool storesRelativeValues_ = false;
    std::vector<uint32_t> scratch_;
    // The input patch as the head-amp link last read it: both bank sources
    // of every input channel, the bank each selects, and the remote Dante
    // units' target slots. Empty until read.
    struct InputPatch {
        std::vector<uint32_t> sources;
        std::vector<uint8_t> banks;
        std::vector<uint32_t> targetSlots;
    };
    InputPatch inputPatch_;
    struct HeadAmpTarget;
    bool headAmpTarget(uint32_t channel, const ChannelLink::HeadAmpSubEntry* entries, uint32_t count,
                       HeadAmpTarget* target) const;
    std::map<std::string, std::unique_ptr<MmsRootChannelLinker>> linkers_;
};

} // namespace MMSFUNC
