// The channel linker of one memory root: when a parameter of the root is
// written, it tells the root which channels of the writer's link group
// follow and what each follower's value is (the same value, or the written
// value plus the follower's own offset, kept in a table of every channel's
// value per relative parameter). It also copies a channel's linked settings
// to its group and refreshes, emits and absorbs the relative values for the
// channel link manager.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Root.h"
#include "chlink/ChannelLinkTables.h"
#include "olib_OVariant.h"

namespace MMS {
class IField;
class RangeWalker;
}

namespace MMSFUNC {

class ChannelLinkManager;

// One link target added to the linker.
struct LinkElement {
    uint32_t ids[5] = {};
    uint32_t levels = 0;
    const ChannelLink::LinkTarget* target = nullptr;
    std::vector<const ChannelLink::FlagEntry*> flags;  // every flag entry listing this target
    std::vector<uint32_t> contained;                   // elements of the same flag inside this collection
    int32_t table = -1;                                // relative-value table, -1 none
    uint32_t nodeKind = 2;                             // 1 parameter, 0 collection, 2 unresolved
    uint32_t arraySize = 0;                            // of the last level
    uint32_t elementSize = 0;                          // bytes; a collection's export size
    uint32_t valueKind = 5;                            // 0 signed, 1 unsigned, 2 text, 3 float, 5 none
    int32_t pairLink = -1;                             // the other output kind's element of the same path
};

// Which linked parameters an operation takes, and per sub-index whether
// they are linked given the element's flag records for a group.
struct FlagRecord {
    std::vector<uint8_t> values;
    bool hasSubIndex = false;
};

class IChLinkPrmSelector {
public:
    virtual ~IChLinkPrmSelector() = default;
    virtual bool accepts(uint32_t elementNo, const LinkElement& element) const = 0;
    virtual bool perSubIndex() const = 0;
    virtual bool subIndexLinked(uint32_t j, const std::vector<FlagRecord>& records) const = 0;
};

bool allFlagsOnAt(uint32_t j, const std::vector<FlagRecord>& records);

class AllSelector : public IChLinkPrmSelector {
public:
    bool accepts(uint32_t, const LinkElement&) const override { return true; }
    bool perSubIndex() const override { return false; }
    bool subIndexLinked(uint32_t j, const std::vector<FlagRecord>& r) const override { return allFlagsOnAt(j, r); }
};

class ParameterFlagSelector : public IChLinkPrmSelector {
public:
    explicit ParameterFlagSelector(const char* flagPath) : path_(flagPath) {}
    bool accepts(uint32_t elementNo, const LinkElement& element) const override;
    bool perSubIndex() const override { return true; }
    bool subIndexLinked(uint32_t j, const std::vector<FlagRecord>& r) const override { return allFlagsOnAt(j, r); }

protected:
    const char* path_;
};

class ParameterFlagTargetSelector : public ParameterFlagSelector {
public:
    ParameterFlagTargetSelector(const char* flagPath, uint32_t subIndex) : ParameterFlagSelector(flagPath), k_(subIndex)
    {
    }
    bool subIndexLinked(uint32_t j, const std::vector<FlagRecord>& r) const override
    {
        return j == k_ && allFlagsOnAt(j, r);
    }

private:
    uint32_t k_;
};

class AddrSelector : public IChLinkPrmSelector {
public:
    AddrSelector(uint32_t elementNo, int32_t subIndex) : element_(elementNo), k_(subIndex) {}
    bool accepts(uint32_t elementNo, const LinkElement&) const override { return elementNo == element_; }
    bool perSubIndex() const override { return true; }
    bool subIndexLinked(uint32_t j, const std::vector<FlagRecord>& r) const override
    {
        return (k_ < 0 || j == uint32_t(k_)) && allFlagsOnAt(j, r);
    }

private:
    uint32_t element_;
    int32_t k_;
};

class MmsRootChannelLinker : public MMS::IChannelLinker {
public:
    MmsRootChannelLinker(ChannelLinkManager* manager, MMS::IField* field, const char* rootId);
    ~MmsRootChannelLinker() override;

    // --- what the root asks on a write -------------------------------------------
    // The block test of a range write (positions the walker as firstTarget does).
    bool isLinked(const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels) override;
    MMS::ILinkTarget* firstTarget(const uint32_t* ids, const uint32_t* indices, uint32_t levels) override;
    MMS::ILinkTarget* nextTarget(MMS::ILinkTarget* current) override;
    MMS::ILinkTarget* firstTargetOf(const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                    uint8_t* uncovered) override;
    MMS::Result linkWholeChannel(const uint32_t* ids, const uint32_t* indices, uint32_t levels) override;

    // --- what the manager asks ---------------------------------------------------
    uint32_t addTarget(const ChannelLink::LinkTarget* target, const ChannelLink::FlagEntry* flag);
    uint32_t copyFromChannel(uint32_t side, uint32_t group, int32_t source, const IChLinkPrmSelector& selector);
    uint32_t copyToGroup(uint32_t side, uint32_t group, const IChLinkPrmSelector& selector, uint32_t targetKind,
                         uint32_t targetChannel, uint32_t sourceKind, uint32_t sourceChannel, bool absoluteOnly);
    uint32_t refreshGroup(uint32_t side, uint32_t group, const IChLinkPrmSelector& selector, uint32_t clientId);
    uint32_t refreshChannels(uint32_t kind, uint32_t group, uint32_t first, uint32_t last,
                             const IChLinkPrmSelector& selector, uint32_t clientId);
    // mode 0 changed ranges (read and emit), 1 read all and emit, 2 emit, 3 absorb.
    uint32_t processRelativeValues(uint32_t mode, const char* flagPath, uint32_t clientId, const bool* sideFlags);
    uint32_t scanTemporaryOff(uint32_t clientId, bool consume);

    MMS::IField* field() const { return field_; }
    const char* rootId() const { return rootId_; }
    bool holdsRelativeParameters() const { return !tables_.empty(); }
    const std::vector<LinkElement>& elements(uint32_t side) const { return elements_[side < 2 ? side : 0]; }

private:
    struct ChannelIndexRecord {
        uint32_t kind;
        uint32_t ids[5];
        uint32_t levels;
        uint32_t channelLevel;
    };
    struct RelativeTable {
        uint32_t kind;
        uint32_t side;
        uint32_t element;
        uint32_t highest[5];
        uint32_t levels;
        uint32_t count;
        uint32_t valueKind;
        uint32_t size;
        std::vector<uint8_t> buffer;
        OVariant minimum;
        OVariant maximum;
    };
    struct PairHalf {
        uint32_t ids[5] = {};
        uint32_t levels = 0;
        int32_t element = -1;
    };
    struct PairRecord {
        PairHalf half[2];
        uint32_t sideElement = 0;
    };
    class LinkedChannel;

    bool covers(const LinkElement& e, const uint32_t* ids, uint32_t levels) const;
    // Kind, channel and group of an address; false when no record covers it.
    bool lookupChannel(const uint32_t* ids, const uint32_t* indices, uint32_t levels, const uint32_t* upper,
                       uint32_t* kind, uint32_t* channel, uint32_t* group, bool* temporaryOff) const;
    void addChannelIndexRecord(uint32_t kind, const uint32_t* ids, uint32_t levels, uint32_t channelLevel);
    MMS::ILinkTarget* getLinkedChannel(const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                       const uint32_t* upper, uint8_t* uncovered);
    std::vector<FlagRecord> flagRecords(const LinkElement& e, uint32_t group) const;
    uint32_t readRange(RelativeTable& table, const uint32_t* from, const uint32_t* to, uint32_t clientId);
    uint32_t emitTable(RelativeTable& table, const uint32_t* from, const uint32_t* to, bool absorb);
    uint64_t tableOffset(const RelativeTable& table, const uint32_t* indices) const;
    // Moves a range of a table's values between the table and a packed run,
    // in the order the walker visits them; the walker is used up.
    void unpackRange(RelativeTable& table, MMS::RangeWalker& walk, const uint8_t* packed) const;
    void packRange(const RelativeTable& table, MMS::RangeWalker& walk, uint8_t* packed) const;
    bool sharesFlagPath(const LinkElement& a, const LinkElement& b) const;
    uint32_t copyCollection(const LinkElement& source, const LinkElement& target, const uint32_t* sourceIndices,
                            const uint32_t* targetIndices);

    ChannelLinkManager* manager_;
    MMS::IField* field_;
    const char* rootId_;
    LinkedChannel* linked_;
    std::vector<LinkElement> elements_[2];
    std::vector<ChannelIndexRecord> records_;
    std::vector<RelativeTable> tables_;
    std::vector<PairRecord> pairs_;
    const ChannelLink::FlagEntry* currentFlag_ = nullptr;
    std::vector<uint32_t> currentFlagElements_;
    // The range of the last block test, for the firstTarget that follows it.
    uint32_t lastIds_[5] = {};
    uint32_t lastFrom_[5] = {};
    uint32_t lastTo_[5] = {};
    uint32_t lastLevels_ = 0;
};

} // namespace MMSFUNC
