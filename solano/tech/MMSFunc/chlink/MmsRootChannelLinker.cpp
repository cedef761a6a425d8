#include "chlink/MmsRootChannelLinker.h"

#include <cstring>

#include "BitField.h"
#include "ExportDataAccessor.h"
#include "Field.h"
#include "chlink/ChannelLinkManager.h"
#include "chlink/MmsRootChannelLinkerDetail.h"
#include "contents/Results.h"

namespace MMSFUNC {

using namespace ChannelLink;
using namespace linker_detail;

namespace {

constexpr int32_t kOffLevel = -14400;
constexpr int32_t kMinusInfinity = -32768;

int64_t readTableValue(const uint8_t* p, uint32_t kind, uint32_t size)
{
    switch (size) {
    case 1:
        return kind == 0 ? int64_t(int8_t(*p)) : int64_t(*p);
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return kind == 0 ? int64_t(int16_t(v)) : int64_t(v);
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return kind == 0 ? int64_t(int32_t(v)) : int64_t(v);
    }
    default:
        return 0;
    }
}

float readTableFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// A table value as a number comparable across the parameter's kinds.
double tableNumber(const uint8_t* p, uint32_t kind, uint32_t size)
{
    return kind == 3 ? double(readTableFloat(p)) : double(readTableValue(p, kind, size));
}

double variantNumber(const OVariant& v)
{
    switch (v.getType()) {
    case OVariant::TYPE_INT:
        return double(int32_t(v.getInteger()));
    case OVariant::TYPE_UINT:
        return double(v.getInteger());
    case OVariant::TYPE_FLOAT:
        return double(v.getFloat());
    default:
        return 0;
    }
}

bool sameFlags(const std::vector<const FlagEntry*>& a, const std::vector<const FlagEntry*>& b)
{
    return a == b;
}

const char* otherKindWord(uint32_t kind)
{
    return kind == 1 ? "Matrix" : "Mix";
}

} // namespace

bool allFlagsOnAt(uint32_t j, const std::vector<FlagRecord>& records)
{
    size_t largest = 0;
    for (const FlagRecord& r : records)
        largest = r.values.size() > largest ? r.values.size() : largest;
    if (j >= largest)
        return false;
    for (const FlagRecord& r : records) {
        const uint32_t at = r.hasSubIndex ? j : 0;
        if (at >= r.values.size() || r.values[at] == 0)
            return false;
    }
    return true;
}

bool ParameterFlagSelector::accepts(uint32_t, const LinkElement& element) const
{
    if (!path_)
        return true;
    for (const FlagEntry* f : element.flags)
        if (f->path && std::strcmp(f->path, path_) == 0)
            return true;
    return false;
}

// --- the walker over the followers of one write ----------------------------------

class MmsRootChannelLinker::LinkedChannel : public MMS::ILinkTarget {
public:
    explicit LinkedChannel(MmsRootChannelLinker& owner) : owner_(owner) {}

    void reset()
    {
        std::memset(indices_, 0, sizeof indices_);
        std::memset(upper_, 0, sizeof upper_);
        useUpper_ = false;
        relativeKind_ = kAbsolute;
        valueKind_ = 5;
        size_ = 0;
        leaderValue_ = followerValue_ = nullptr;
        haveLimits_ = false;
        element_ = -1;
        position_ = 0;
        leader_ = -1;
        elements_ = nullptr;
        members_ = nullptr;
        kind_ = 3;
        std::memset(writtenIds_, 0, sizeof writtenIds_);
        writtenLevels_ = 0;
        pair_ = -1;
        half_ = -1;
        otherKind_ = false;
        decided_ = -1;
        side_ = 0;
    }

    // --- MMS::ILinkTarget ---------------------------------------------------------
    const uint32_t* nodeIds() const override
    {
        if (pair_ >= 0 && half_ >= 0 && (kind_ == 1 || kind_ == 2))
            return owner_.pairs_[size_t(pair_)].half[half_].ids;
        return writtenIds_;
    }
    const uint32_t* indices() const override { return indices_; }
    const uint32_t* toIndices() const override { return useUpper_ ? upper_ : indices_; }
    uint32_t levels() const override
    {
        if (pair_ >= 0 && half_ >= 0 && (kind_ == 1 || kind_ == 2))
            return owner_.pairs_[size_t(pair_)].half[half_].levels;
        return writtenLevels_;
    }
    bool convertsValue() const override { return isRelative(); }
    MMS::Result convert(const OVariant& in, OVariant& out) const override { return linkedValue(&out, in); }
    MMS::Result limitLeaderValue(const OVariant& requested, OVariant& out) const override
    {
        return limitedValue(&out, requested);
    }

    bool isRelative() const
    {
        return leaderValue_ && followerValue_ && valueKind_ != 5 && (size_ == 1 || size_ == 2 || size_ == 4);
    }

    uint32_t linkedValue(OVariant* out, const OVariant& v) const
    {
        const int vt = v.getType();
        if (!isRelative() || (valueKind_ != 0 && valueKind_ != 1 && valueKind_ != 3)
            || (vt != OVariant::TYPE_INT && vt != OVariant::TYPE_UINT && vt != OVariant::TYPE_FLOAT)) {
            *out = v;
            return 0;
        }
        if (valueKind_ == 3) {
            const float l = readTableFloat(leaderValue_), f = readTableFloat(followerValue_);
            out->setFloat(float(variantNumber(v)) + f - l);
            return 0;
        }
        const int64_t l = readTableValue(leaderValue_, valueKind_, size_);
        const int64_t f = readTableValue(followerValue_, valueKind_, size_);
        if (valueKind_ == 1) {
            const int64_t d = f - l;
            const int64_t value = int64_t(variantNumber(v));
            out->setUInt(d < 0 && value < -d ? 0u : uint32_t(value + d));
            return 0;
        }
        int64_t lv = l, fv = f, value = int64_t(variantNumber(v));
        if (relativeKind_ == kRelativeLevel) {
            // Off is off: a follower does not come up out of -inf because
            // its offset would say so.
            lv = lv <= kOffLevel ? kOffLevel : lv;
            fv = fv <= kOffLevel ? kOffLevel : fv;
            value = value <= kOffLevel ? kOffLevel : value;
        }
        int64_t result = value + (fv - lv);
        if (relativeKind_ == kRelativeLevel && result <= kOffLevel)
            result = kMinusInfinity;
        out->setInt(int32_t(result));
        return 0;
    }

    uint32_t limitedValue(OVariant* out, const OVariant& requested) const
    {
        if (relativeKind_ != kRelative || !haveLimits_ || !leaderValue_) {
            *out = requested;
            return 0;
        }
        const double l = tableNumber(leaderValue_, valueKind_, size_);
        const double v = variantNumber(requested);
        double result = v;
        if (v < l && smallest_ - minimum_ < l - v)
            result = l - (smallest_ - minimum_);
        else if (v > l && maximum_ - largest_ < v - l)
            result = l + (maximum_ - largest_);
        if (result == v) {
            *out = requested;
        } else if (valueKind_ == 3) {
            out->setFloat(float(result));
        } else if (valueKind_ == 1) {
            out->setUInt(uint32_t(int64_t(result)));
        } else {
            out->setInt(int32_t(int64_t(result)));
        }
        return 0;
    }

    // Finds the next follower from the current position; false when none is left.
    bool scanMembers()
    {
        if (!members_ || element_ < 0)
            return false;
        const LinkElement& e = (*elements_)[size_t(element_)];
        while (position_ < kChannels) {
            const int32_t entry = members_[position_++];
            if (entry == kEndOfList)
                return false;
            if (isIsolated(entry))
                continue;
            const uint32_t kind = memberKind(entry), channel = memberChannel(entry);
            if (kind != kind_) {
                otherKind_ = true;
                continue;
            }
            if (leader_ >= 0 && channel == uint32_t(leader_))
                continue;
            indices_[e.target->channelLevel] = channel;
            if (useUpper_)
                upper_[e.target->channelLevel] = channel;
            followerValue_ = nullptr;
            if (e.table >= 0) {
                auto& table = owner_.tables_[size_t(e.table)];
                followerValue_ = table.buffer.data() + owner_.tableOffset(table, indices_);
            }
            return true;
        }
        return false;
    }

    // Moves to the other output kind through the pair record of the write.
    bool switchKind()
    {
        if (pair_ < 0)
            return false;
        PairRecord& record = owner_.pairs_[size_t(pair_)];
        half_ = half_ < 0 ? 0 : (half_ == 0 ? 1 : 0);
        const PairHalf& h = record.half[half_];
        if (h.levels == 0 || h.element < 0)
            return false;
        const LinkElement& e = (*elements_)[size_t(h.element)];
        if (e.target->relativeKind == kExcluded
            || (h.levels == writtenLevels_ && std::memcmp(h.ids, writtenIds_, h.levels * 4) == 0))
            return false;
        element_ = h.element;
        position_ = 0;
        leader_ = -1;
        kind_ = half_ == 0 ? 1 : 2;
        otherKind_ = false;
        return scanMembers();
    }

    bool next()
    {
        if (!elements_ || !members_)
            return false;
        if (scanMembers())
            return true;
        if (otherKind_ && (kind_ == 1 || kind_ == 2))
            return switchKind();
        return false;
    }

    MmsRootChannelLinker& owner_;
    uint32_t indices_[kMaxLevels] = {};
    uint32_t upper_[kMaxLevels] = {};
    bool useUpper_ = false;
    uint32_t relativeKind_ = kAbsolute;
    uint32_t valueKind_ = 5;
    uint32_t size_ = 0;
    const uint8_t* leaderValue_ = nullptr;
    const uint8_t* followerValue_ = nullptr;
    bool haveLimits_ = false;
    double smallest_ = 0, largest_ = 0, minimum_ = 0, maximum_ = 0;
    int32_t element_ = -1;
    uint32_t position_ = 0;
    int32_t leader_ = -1;
    const std::vector<LinkElement>* elements_ = nullptr;
    const int32_t* members_ = nullptr;
    uint32_t kind_ = 3;
    uint32_t writtenIds_[kMaxLevels] = {};
    uint32_t writtenLevels_ = 0;
    int32_t pair_ = -1;
    int32_t half_ = -1;
    bool otherKind_ = false;
    int32_t decided_ = -1;  // the element that decided the write
    uint32_t side_ = 0;
    int32_t memberCopy_[kChannels];
};

// --- the linker -----------------------------------------------------------------------

MmsRootChannelLinker::MmsRootChannelLinker(ChannelLinkManager* manager, MMS::IField* field, const char* rootId)
    : manager_(manager), field_(field), rootId_(rootId), linked_(new LinkedChannel(*this))
{
}

MmsRootChannelLinker::~MmsRootChannelLinker()
{
    delete linked_;
}

bool MmsRootChannelLinker::covers(const LinkElement& e, const uint32_t* ids, uint32_t levels) const
{
    return e.levels <= levels && e.levels > 0 && std::memcmp(e.ids, ids, e.levels * sizeof(uint32_t)) == 0;
}

uint64_t MmsRootChannelLinker::tableOffset(const RelativeTable& table, const uint32_t* indices) const
{
    uint64_t offset = 0;
    for (uint32_t l = 0; l < table.levels; ++l) {
        const uint32_t index = indices[l] > table.highest[l] ? table.highest[l] : indices[l];
        offset = offset * (uint64_t(table.highest[l]) + 1) + index;
    }
    return offset * table.size;
}

void MmsRootChannelLinker::addChannelIndexRecord(uint32_t kind, const uint32_t* ids, uint32_t levels,
                                                 uint32_t channelLevel)
{
    for (ChannelIndexRecord& r : records_) {
        if (r.kind != kind || r.channelLevel != channelLevel || r.levels <= channelLevel || levels <= channelLevel
            || std::memcmp(r.ids, ids, (channelLevel + 1) * sizeof(uint32_t)) != 0)
            continue;
        uint32_t l = channelLevel + 1;
        while (l < r.levels && l < levels && r.ids[l] == ids[l])
            ++l;
        r.levels = l;
        return;
    }
    if ((levels >= kMaxLevels || channelLevel >= levels) && !records_.empty())
        return;
    ChannelIndexRecord r{kind, {}, levels, channelLevel};
    std::memcpy(r.ids, ids, levels * sizeof(uint32_t));
    records_.push_back(r);
}

bool MmsRootChannelLinker::lookupChannel(const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                         const uint32_t* upper, uint32_t* kind, uint32_t* channel, uint32_t* group,
                                         bool* temporaryOff) const
{
    for (const ChannelIndexRecord& r : records_) {
        if (r.levels > levels || r.channelLevel >= levels
            || std::memcmp(r.ids, ids, r.levels * sizeof(uint32_t)) != 0)
            continue;
        *kind = r.kind;
        *channel = indices[r.channelLevel];
        uint8_t off = 0;
        *group = manager_->getChannelGroup(&off, r.kind, *channel);
        if (upper && *group == 0) {
            for (uint32_t c = *channel + 1; c <= upper[r.channelLevel] && c < kChannels; ++c) {
                *group = manager_->getChannelGroup(&off, r.kind, c);
                if (*group != 0) {
                    *channel = c;
                    break;
                }
            }
        }
        *temporaryOff = off != 0;
        return true;
    }
    return false;
}

std::vector<FlagRecord> MmsRootChannelLinker::flagRecords(const LinkElement& e, uint32_t group) const
{
    std::vector<FlagRecord> records;
    const uint32_t side = sideOfKind(e.target->channelKind);
    for (const FlagEntry* f : e.flags) {
        FlagRecord r;
        if (!f->path) {
            r.values.assign(1, 1);
        } else {
            r.values = manager_->flagValues(side, f, group);
            r.hasSubIndex = f->subLevel >= 0;
        }
        records.push_back(std::move(r));
    }
    return records;
}

bool MmsRootChannelLinker::sharesFlagPath(const LinkElement& a, const LinkElement& b) const
{
    for (const FlagEntry* fa : a.flags)
        for (const FlagEntry* fb : b.flags)
            if (fa->path && fb->path && std::strcmp(fa->path, fb->path) == 0)
                return true;
    return false;
}

uint32_t MmsRootChannelLinker::addTarget(const LinkTarget* target, const FlagEntry* flag)
{
    if (!target || !flag)
        return kCodeBadArgument;
    if (!field_)
        return kCodeNoField;
    const uint32_t side = sideOfKind(target->channelKind);
    if (side > 1)
        return kCodeBadArgument;
    std::vector<LinkElement>& side_elements = elements_[side];
    for (LinkElement& e : side_elements) {
        if (e.target == target) {
            e.flags.push_back(flag);
            return kResultOk;
        }
    }
    LinkElement e;
    e.target = target;
    const MMS::Result r = field_->getNodeIds(e.ids, &e.levels, kMaxLevels, rootId_, target->path,
                                             uint32_t(strnlen(target->path, 120) + 1));
    if (MMS::isFailure(r))
        return r;
    e.flags.push_back(flag);
    uint8_t isParameter = 0;
    if (MMS::isFailure(field_->isParameterById(&isParameter, rootId_, e.ids, e.levels)))
        e.nodeKind = 2;
    else
        e.nodeKind = isParameter ? 1 : 0;
    if (e.nodeKind == 1) {
        uint32_t type = 0, stringSize = 0;
        field_->getPrmTypeById(&type, rootId_, e.ids, e.levels);
        if (type == 513)
            field_->getElementDataSizeById(&stringSize, rootId_, e.ids, e.levels);
        mms_decodePrmType(&e.valueKind, &e.elementSize, type, stringSize);
    } else if (e.nodeKind == 0) {
        const uint32_t last = e.levels - 1;
        const bool whole = last != target->channelLevel && int32_t(last) != target->subLevel + 1;
        uint32_t size = 0;
        if (MMS::isFailure(field_->getExportDataSizeFast(&size, rootId_, e.ids, e.levels, whole)))
            size = 0;
        e.elementSize = size;
    }
    if (MMS::isFailure(field_->getArraySizeById(&e.arraySize, rootId_, e.ids, e.levels)))
        e.arraySize = 0;

    const uint32_t number = uint32_t(side_elements.size());
    if (flag != currentFlag_) {
        currentFlagElements_.clear();
        currentFlag_ = flag;
    }
    if (target->relativeKind == kAbsolute && e.nodeKind == 0) {
        for (uint32_t other : currentFlagElements_) {
            const LinkElement& inner = side_elements[other];
            if (inner.levels > e.levels && std::memcmp(inner.ids, e.ids, e.levels * sizeof(uint32_t)) == 0)
                e.contained.push_back(other);
        }
    }
    if (target->relativeKind != kAbsolute)
        currentFlagElements_.push_back(number);

    if ((target->relativeKind == kRelative || target->relativeKind == kRelativeLevel) && e.nodeKind == 1
        && (e.valueKind == 0 || e.valueKind == 1 || e.valueKind == 3)) {
        RelativeTable t;
        t.kind = target->channelKind;
        t.side = side;
        t.element = number;
        t.levels = e.levels;
        t.count = 1;
        t.valueKind = e.valueKind;
        t.size = e.elementSize;
        for (uint32_t l = 0; l < e.levels; ++l) {
            uint32_t size = 0;
            field_->getArraySizeById(&size, rootId_, e.ids, l + 1);
            t.highest[l] = size ? size - 1 : 0;
            t.count *= size ? size : 1;
        }
        if (target->relativeKind == kRelative) {
            field_->getPrmMinById(&t.minimum, rootId_, e.ids, e.levels);
            field_->getPrmMaxById(&t.maximum, rootId_, e.ids, e.levels);
        }
        t.buffer.assign(size_t(t.count) * t.size, 0);
        e.table = int32_t(tables_.size());
        tables_.push_back(std::move(t));
    }

    if (side == 1) {
        // The same parameter of the other output kind: one path rewritten.
        std::string path = target->path;
        const char* own = target->channelKind == 1 ? "Mix" : "Matrix";
        const size_t at = path.find(own);
        if (at != std::string::npos) {
            path.replace(at, std::strlen(own), otherKindWord(target->channelKind));
            uint32_t ids[kMaxLevels] = {}, levels = 0;
            if (!MMS::isFailure(field_->getNodeIds(ids, &levels, kMaxLevels, rootId_, path.c_str(),
                                                   uint32_t(path.size() + 1)))) {
                for (size_t i = side_elements.size(); i-- > 0;) {
                    LinkElement& other = side_elements[i];
                    if (other.levels == levels && std::memcmp(other.ids, ids, levels * sizeof(uint32_t)) == 0
                        && other.pairLink < 0 && sharesFlagPath(other, e)) {
                        other.pairLink = int32_t(number);
                        break;
                    }
                }
            }
        }
    }
    side_elements.push_back(std::move(e));
    addChannelIndexRecord(target->channelKind, side_elements.back().ids, side_elements.back().levels,
                          target->channelLevel);
    return kResultOk;
}

MMS::ILinkTarget* MmsRootChannelLinker::getLinkedChannel(const uint32_t* ids, const uint32_t* indices,
                                                         uint32_t levels, const uint32_t* upper, uint8_t* uncovered)
{
    if (uncovered)
        *uncovered = 1;
    if (!ids || !indices || levels == 0 || levels > kMaxLevels)
        return nullptr;
    uint32_t kind = 3, channel = 0, group = 0;
    bool temporaryOff = false;
    if (!lookupChannel(ids, indices, levels, upper, &kind, &channel, &group, &temporaryOff) || kind > 2
        || group == 0 || group > kMaxGroup)
        return nullptr;
    const uint32_t side = sideOfKind(kind);
    LinkedChannel& lc = *linked_;
    lc.reset();
    // The group's members as they stand now: the owner may update the
    // manager while a write walks them.
    const int32_t* members = manager_->copyGroupMembers(side, group, lc.memberCopy_) ? lc.memberCopy_ : nullptr;
    lc.kind_ = kind;
    lc.elements_ = &elements_[side];
    lc.members_ = members;
    std::memcpy(lc.writtenIds_, ids, levels * sizeof(uint32_t));
    lc.writtenLevels_ = levels;
    if (upper) {
        std::memcpy(lc.upper_, upper, levels * sizeof(uint32_t));
        lc.useUpper_ = true;
    }
    const std::vector<const FlagEntry*>* exclusion = nullptr;
    const std::vector<LinkElement>& list = elements_[side];
    for (size_t n = 0; n < list.size(); ++n) {
        const LinkElement& e = list[n];
        if (!covers(e, ids, levels))
            continue;
        if (uncovered)
            *uncovered = 0;
        if (e.target->relativeKind == kExcluded) {
            exclusion = &e.flags;
            continue;
        }
        if (exclusion && sameFlags(*exclusion, e.flags))
            continue;
        // This element decides.
        const bool relative = e.target->relativeKind == kRelative || e.target->relativeKind == kRelativeLevel;
        if (temporaryOff && relative)
            return nullptr;
        const std::vector<FlagRecord> records = flagRecords(e, group);
        for (size_t f = 0; f < e.flags.size(); ++f) {
            const bool sub = e.flags[f]->subLevel >= 0 && e.target->subLevel >= 0;
            const uint32_t j = sub && uint32_t(e.target->subLevel) < levels ? indices[e.target->subLevel] : 0;
            const FlagRecord& r = records[f];
            const uint32_t at = r.hasSubIndex ? j : 0;
            if (at >= r.values.size() || r.values[at] == 0)
                return nullptr;
        }
        if (!members)
            return nullptr;
        const int32_t own = memberEntry(kind, channel, false);
        for (uint32_t i = 0; i < kChannels && members[i] != kEndOfList; ++i)
            if (withoutIsolation(members[i]) == own && isIsolated(members[i]))
                return nullptr;
        std::memcpy(lc.indices_, indices, levels * sizeof(uint32_t));
        lc.element_ = int32_t(n);
        lc.decided_ = int32_t(n);
        lc.side_ = side;
        lc.position_ = 0;
        lc.leader_ = int32_t(indices[e.target->channelLevel]);
        lc.relativeKind_ = e.target->relativeKind;
        if (e.table >= 0) {
            RelativeTable& table = tables_[size_t(e.table)];
            lc.leaderValue_ = table.buffer.data() + tableOffset(table, indices);
            lc.valueKind_ = table.valueKind;
            lc.size_ = table.size;
        }
        if (side == 1) {
            // The pair record of this written address, made once.
            int32_t found = -1;
            const uint32_t half = kind == 1 ? 0 : 1;
            for (size_t p = 0; p < pairs_.size(); ++p) {
                const PairHalf& h = pairs_[p].half[half];
                if (h.levels == levels && std::memcmp(h.ids, ids, levels * sizeof(uint32_t)) == 0) {
                    found = int32_t(p);
                    break;
                }
            }
            if (found < 0) {
                char text[128] = {};
                if (!MMS::isFailure(field_->getPathText(text, sizeof text, rootId_, ids, levels, false))) {
                    std::string path = text;
                    const char* ownWord = kind == 1 ? "Mix" : "Matrix";
                    const size_t at = path.find(ownWord);
                    uint32_t otherIds[kMaxLevels] = {}, otherLevels = 0;
                    if (at != std::string::npos) {
                        path.replace(at, std::strlen(ownWord), otherKindWord(kind));
                        if (!MMS::isFailure(field_->getNodeIds(otherIds, &otherLevels, kMaxLevels, rootId_,
                                                               path.c_str(), uint32_t(path.size() + 1)))) {
                            PairRecord record;
                            record.sideElement = uint32_t(n);
                            record.half[half].levels = levels;
                            std::memcpy(record.half[half].ids, ids, levels * sizeof(uint32_t));
                            record.half[half].element = int32_t(n);
                            PairHalf& other = record.half[1 - half];
                            other.levels = otherLevels;
                            std::memcpy(other.ids, otherIds, otherLevels * sizeof(uint32_t));
                            for (size_t m = 0; m < list.size(); ++m) {
                                const LinkElement& candidate = list[m];
                                if (candidate.target->channelKind != (kind == 1 ? 2u : 1u)
                                    || candidate.target->relativeKind != e.target->relativeKind
                                    || !covers(candidate, otherIds, otherLevels) || !sharesFlagPath(candidate, e))
                                    continue;
                                other.element = int32_t(m);
                                break;
                            }
                            pairs_.push_back(record);
                            found = int32_t(pairs_.size() - 1);
                        }
                    }
                }
            }
            lc.pair_ = found;
            lc.half_ = found >= 0 ? int32_t(half) : -1;
        }
        if (e.target->relativeKind == kRelative && e.table >= 0) {
            // The room every member leaves before the parameter's limits.
            const RelativeTable& table = tables_[size_t(e.table)];
            bool any = false;
            uint32_t at[kMaxLevels];
            std::memcpy(at, indices, sizeof at);
            auto visit = [&](const RelativeTable& t, uint32_t memberKindWanted) {
                for (uint32_t i = 0; i < kChannels && members[i] != kEndOfList; ++i) {
                    if (isIsolated(members[i]) || memberKind(members[i]) != memberKindWanted)
                        continue;
                    at[list[t.element].target->channelLevel] = memberChannel(members[i]);
                    const double v = tableNumber(t.buffer.data() + tableOffset(t, at), t.valueKind, t.size);
                    if (!any || v < lc.smallest_)
                        lc.smallest_ = v;
                    if (!any || v > lc.largest_)
                        lc.largest_ = v;
                    any = true;
                }
            };
            visit(table, kind);
            double minimum = variantNumber(table.minimum), maximum = variantNumber(table.maximum);
            bool limitsKnown = table.minimum.isValid() && table.maximum.isValid();
            if (lc.pair_ >= 0) {
                const PairHalf& other = pairs_[size_t(lc.pair_)].half[1 - lc.half_];
                if (other.element >= 0 && list[size_t(other.element)].table >= 0) {
                    const RelativeTable& t2 = tables_[size_t(list[size_t(other.element)].table)];
                    visit(t2, kind == 1 ? 2 : 1);
                    minimum = std::min(minimum, variantNumber(t2.minimum));
                    maximum = std::max(maximum, variantNumber(t2.maximum));
                    limitsKnown = limitsKnown && t2.minimum.isValid() && t2.maximum.isValid();
                }
            }
            lc.minimum_ = minimum;
            lc.maximum_ = maximum;
            lc.haveLimits_ = any && limitsKnown;
        }
        if (lc.next())
            return &lc;
        return nullptr;
    }
    return nullptr;
}

MMS::ILinkTarget* MmsRootChannelLinker::firstTargetOf(const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                                      uint8_t* uncovered)
{
    return getLinkedChannel(ids, indices, levels, nullptr, uncovered);
}

MMS::ILinkTarget* MmsRootChannelLinker::firstTarget(const uint32_t* ids, const uint32_t* indices, uint32_t levels)
{
    // A whole-root address has no levels (and may come without arrays).
    const bool afterBlockTest = levels == lastLevels_ && levels <= kMaxLevels
                                && (levels == 0
                                    || (std::memcmp(ids, lastIds_, levels * 4) == 0
                                        && std::memcmp(indices, lastFrom_, levels * 4) == 0));
    return getLinkedChannel(ids, indices, levels, afterBlockTest ? lastTo_ : nullptr, nullptr);
}

MMS::ILinkTarget* MmsRootChannelLinker::nextTarget(MMS::ILinkTarget* current)
{
    if (current != linked_ || !linked_->next())
        return nullptr;
    return linked_;
}

bool MmsRootChannelLinker::isLinked(const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels)
{
    if (!to || !ids || !from || levels == 0 || levels > kMaxLevels)
        return false;
    std::memcpy(lastIds_, ids, levels * 4);
    std::memcpy(lastFrom_, from, levels * 4);
    std::memcpy(lastTo_, to, levels * 4);
    lastLevels_ = levels;
    if (!getLinkedChannel(ids, from, levels, to, nullptr))
        return true;
    const LinkElement& e = elements_[linked_->side_][size_t(linked_->decided_)];
    const uint32_t level = e.target->channelLevel;
    if (level < levels && from[level] != to[level])
        return false;
    return !(e.target->relativeKind == kRelative || e.target->relativeKind == kRelativeLevel);
}

MMS::Result MmsRootChannelLinker::linkWholeChannel(const uint32_t* ids, const uint32_t* indices, uint32_t levels)
{
    for (const ChannelIndexRecord& r : records_) {
        if (r.channelLevel >= levels || r.levels < levels
            || std::memcmp(r.ids, ids, (r.channelLevel + 1) * sizeof(uint32_t)) != 0)
            continue;
        const uint32_t kind = r.kind > 2 ? 0 : r.kind;
        const uint32_t channel = indices[r.channelLevel] >= kChannels ? 0 : indices[r.channelLevel];
        uint8_t off = 0;
        const uint32_t group = manager_->getChannelGroup(&off, kind, channel);
        if (group == 0)
            return kResultOk;
        return copyToGroup(sideOfKind(kind), group, AllSelector(), kind, channel, kind, channel, off != 0);
    }
    return kResultOk;
}

} // namespace MMSFUNC
