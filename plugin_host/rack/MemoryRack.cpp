#include "RackMemory.h"

#include <array>
#include <mutex>
#include <set>
#include <sstream>

namespace KestrelHost {
namespace memory_rack {

constexpr int32_t kFailed = int32_t(0x80000000u);
constexpr int32_t kBadAddress = int32_t(0x80000002u);
constexpr int32_t kNoneLeft = int32_t(0x80000007u);
constexpr uint32_t kSlots = 16;
constexpr uint32_t kValues = 64;

// Node ids of the layout's nodes.
enum Node : uint32_t {
    kRack = 1,
    kPlugIn,
    kPluginName,
    kSlotSize,
    kItemNum,
    kLR,
    kLibraryName,
    kBypass,
    kTempoAssign,
    kParameter,
    kValue,
};

const std::array<const char*, 12> kNodeNames = {"",   "CoralRack2",  "PlugIn", "PluginName",  "SlotSize",  "ItemNum",
                                                "LR", "LibraryName", "Bypass", "TempoAssign", "Parameter", "Value"};

struct Side {
    std::string libraryName;
    uint32_t bypass = 0;
    uint32_t tempoAssign = 0;
    std::array<uint32_t, kValues> values{};
};

struct Slot {
    std::string name;
    uint32_t slotSize = 0;
    uint32_t itemNum = 0;
    Side side[2];
};

using Racks = std::vector<std::array<Slot, kSlots>>;
// rack, slot, leaf node, side, parameter: walked in this order.
using Key = std::array<uint32_t, 5>;

} // namespace memory_rack

using namespace memory_rack;

struct MemoryRack::Impl {
    std::string rootId;
    mutable std::mutex mutex;
    Racks live;
    Racks snapshot;
    bool readingSnapshot = false;
    // Set by every write, apart from the elements' own flags: the root as a whole changed.
    bool rootFlag = false;
    uint32_t hostWrites = 0;
    uint32_t imports = 0;
    WriteOptions lastOptions;

    bool slotOf(const MemoryAddress& at, uint32_t* rack, uint32_t* slot) const
    {
        Key k{};
        uint32_t depth = 0;
        if (!keyOf(at, &k, &depth) || depth != 2)
            return false;
        *rack = k[0];
        *slot = k[1];
        return true;
    }
    std::set<Key> flags;

    const Racks& reading() const { return readingSnapshot ? snapshot : live; }

    // The leaf and its key of an address; false for an address that is not
    // in the layout or out of range.
    bool keyOf(const MemoryAddress& at, Key* key, uint32_t* depth) const
    {
        const size_t n = at.ids.size();
        if (n == 0 || n > 5 || at.indices.size() != n || at.ids[0] != kRack)
            return false;
        Key k{at.indices[0], 0, 0, 0, 0};
        if (k[0] >= live.size())
            return false;
        if (n >= 2) {
            if (at.ids[1] != kPlugIn || at.indices[1] >= kSlots)
                return false;
            k[1] = at.indices[1];
        }
        if (n >= 3) {
            const uint32_t leaf = at.ids[2];
            if (leaf == kLR) {
                if (n < 4 || at.indices[2] >= 2)
                    return false;
                k[3] = at.indices[2];
                const uint32_t sub = at.ids[3];
                if (sub == kParameter) {
                    if (n != 5 || at.ids[4] != kValue || at.indices[3] >= kValues)
                        return false;
                    k[2] = kValue;
                    k[4] = at.indices[3];
                } else if ((sub == kLibraryName || sub == kBypass || sub == kTempoAssign) && n == 4) {
                    k[2] = sub;
                } else {
                    return false;
                }
            } else if ((leaf == kPluginName || leaf == kSlotSize || leaf == kItemNum) && n == 3) {
                k[2] = leaf;
            } else {
                return false;
            }
        }
        *key = k;
        *depth = uint32_t(n);
        return true;
    }

    MemoryAddress addressOf(const Key& k) const
    {
        MemoryAddress a;
        switch (k[2]) {
        case kPluginName:
        case kSlotSize:
        case kItemNum:
            a.ids = {kRack, kPlugIn, k[2]};
            a.indices = {k[0], k[1], 0};
            break;
        case kValue:
            a.ids = {kRack, kPlugIn, kLR, kParameter, kValue};
            a.indices = {k[0], k[1], k[3], k[4], 0};
            break;
        default:
            a.ids = {kRack, kPlugIn, kLR, k[2]};
            a.indices = {k[0], k[1], k[3], 0};
        }
        return a;
    }

    static bool leafValue(const Racks& racks, const Key& k, MemoryValue* v)
    {
        const Slot& s = racks[k[0]][k[1]];
        const Side& side = s.side[k[3]];
        switch (k[2]) {
        case kPluginName: v->text = s.name; return true;
        case kSlotSize: v->number = s.slotSize; return true;
        case kItemNum: v->number = s.itemNum; return true;
        case kLibraryName: v->text = side.libraryName; return true;
        case kBypass: v->number = side.bypass; return true;
        case kTempoAssign: v->number = side.tempoAssign; return true;
        case kValue: v->number = side.values[k[4]]; return true;
        default: return false;
        }
    }

    static bool setLeaf(Racks& racks, const Key& k, const MemoryValue& v)
    {
        Slot& s = racks[k[0]][k[1]];
        Side& side = s.side[k[3]];
        switch (k[2]) {
        case kPluginName: s.name = v.text; return true;
        case kSlotSize: s.slotSize = v.number; return true;
        case kItemNum: s.itemNum = v.number; return true;
        case kLibraryName: side.libraryName = v.text; return true;
        case kBypass: side.bypass = v.number; return true;
        case kTempoAssign: side.tempoAssign = v.number; return true;
        case kValue: side.values[k[4]] = v.number; return true;
        default: return false;
        }
    }

    // Whether a flag lies under the address of the given depth.
    bool under(const Key& flag, const Key& at, uint32_t depth) const
    {
        if (flag[0] != at[0])
            return false;
        if (depth >= 2 && flag[1] != at[1])
            return false;
        return depth < 3 || flag == at;
    }
};

MemoryRack::MemoryRack(uint32_t racks, std::string rootId) : impl_(std::make_unique<Impl>())
{
    impl_->rootId = std::move(rootId);
    impl_->live.resize(racks);
    impl_->snapshot.resize(racks);
}

MemoryRack::~MemoryRack() = default;

uint32_t MemoryRack::racks() const { return uint32_t(impl_->live.size()); }

void MemoryRack::writeName(uint32_t rack, uint32_t slot, const std::string& name)
{
    std::lock_guard lock(impl_->mutex);
    impl_->live.at(rack).at(slot).name = name;
    impl_->flags.insert({rack, slot, kPluginName, 0, 0});
    impl_->rootFlag = true;
}

void MemoryRack::writeValue(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number, uint32_t value)
{
    std::lock_guard lock(impl_->mutex);
    impl_->live.at(rack).at(slot).side[side & 1].values.at(number) = value;
    impl_->flags.insert({rack, slot, kValue, side & 1, number});
    impl_->rootFlag = true;
}

void MemoryRack::writeBypass(uint32_t rack, uint32_t slot, uint32_t side, uint32_t value)
{
    std::lock_guard lock(impl_->mutex);
    impl_->live.at(rack).at(slot).side[side & 1].bypass = value;
    impl_->flags.insert({rack, slot, kBypass, side & 1, 0});
    impl_->rootFlag = true;
}

std::string MemoryRack::name(uint32_t rack, uint32_t slot) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->live.at(rack).at(slot).name;
}

uint32_t MemoryRack::value(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->live.at(rack).at(slot).side[side & 1].values.at(number);
}

uint32_t MemoryRack::bypass(uint32_t rack, uint32_t slot, uint32_t side) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->live.at(rack).at(slot).side[side & 1].bypass;
}

bool MemoryRack::flagged(uint32_t rack, uint32_t slot) const
{
    std::lock_guard lock(impl_->mutex);
    for (const Key& k : impl_->flags)
        if (k[0] == rack && k[1] == slot)
            return true;
    return false;
}

int32_t MemoryRack::getRootNum(uint32_t* count)
{
    if (!count)
        return kFailed;
    *count = 1;
    return 0;
}

int32_t MemoryRack::getRootId(uint32_t index, std::string* id)
{
    if (!id || index != 0)
        return kFailed;
    *id = impl_->rootId;
    return 0;
}

int32_t MemoryRack::getNodeIds(const std::string& root, const std::string& path, uint32_t maxLevels,
                               std::vector<uint32_t>* ids)
{
    if (!ids || root != impl_->rootId)
        return kFailed;
    ids->clear();
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/')) {
        uint32_t id = 0;
        for (uint32_t i = 1; i < kNodeNames.size(); ++i)
            if (part == kNodeNames[i])
                id = i;
        if (id == 0 || ids->size() == maxLevels)
            return kBadAddress;
        ids->push_back(id);
    }
    return ids->empty() ? kBadAddress : 0;
}

int32_t MemoryRack::testChangeFlag(const std::string& root, const MemoryAddress& at, bool clear, bool* flagged)
{
    std::lock_guard lock(impl_->mutex);
    if (flagged && root == impl_->rootId && at.ids.empty()) {
        *flagged = impl_->rootFlag;
        if (clear)
            impl_->rootFlag = false;
        return 0;
    }
    Key k{};
    uint32_t depth = 0;
    // A side of a slot ("LR" element): every flag of the side's leaves.
    const bool side = at.ids.size() == 3 && at.indices.size() == 3 && at.ids[2] == kLR && at.indices[2] < 2;
    if (side) {
        MemoryAddress slot = at;
        slot.ids.resize(2);
        slot.indices.resize(2);
        if (!flagged || root != impl_->rootId || !impl_->keyOf(slot, &k, &depth))
            return kBadAddress;
        k[3] = at.indices[2];
    } else if (!flagged || root != impl_->rootId || !impl_->keyOf(at, &k, &depth)) {
        return kBadAddress;
    }
    *flagged = false;
    for (auto it = impl_->flags.begin(); it != impl_->flags.end();) {
        const Key& f = *it;
        const bool sideLeaf = f[2] == kLibraryName || f[2] == kBypass || f[2] == kTempoAssign || f[2] == kValue;
        if (side ? impl_->under(f, k, 2) && sideLeaf && f[3] == k[3] : impl_->under(f, k, depth)) {
            *flagged = true;
            if (!clear)
                break;
            it = impl_->flags.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}

int32_t MemoryRack::clearChangeFlags(const std::string& root, const MemoryAddress& at)
{
    bool ignored = false;
    return testChangeFlag(root, at, true, &ignored);
}

int32_t MemoryRack::isRootChanged(const std::string& root, bool* changed)
{
    std::lock_guard lock(impl_->mutex);
    if (!changed || root != impl_->rootId)
        return kFailed;
    *changed = !impl_->flags.empty();
    return 0;
}

int32_t MemoryRack::nextChangedElement(const std::string& root, const MemoryAddress* previous, MemoryAddress* next,
                                       MemoryValue* value)
{
    std::lock_guard lock(impl_->mutex);
    if (!next || !value || root != impl_->rootId)
        return kFailed;
    auto it = impl_->flags.begin();
    Key k{};
    uint32_t depth = 0;
    if (previous && impl_->keyOf(*previous, &k, &depth))
        it = impl_->flags.upper_bound(k);
    if (it == impl_->flags.end())
        return kNoneLeft;
    const Key found = *it;
    impl_->flags.erase(it);
    *next = impl_->addressOf(found);
    Impl::leafValue(impl_->reading(), found, value);
    return 0;
}

int32_t MemoryRack::getPrm(const std::string& root, const MemoryAddress& at, MemoryValue* value)
{
    std::lock_guard lock(impl_->mutex);
    Key k{};
    uint32_t depth = 0;
    if (!value || root != impl_->rootId || !impl_->keyOf(at, &k, &depth) || depth < 3)
        return kBadAddress;
    return Impl::leafValue(impl_->reading(), k, value) ? 0 : kBadAddress;
}

int32_t MemoryRack::getPrmArray(const std::string& root, const MemoryAddress& at, uint32_t count, uint32_t* values)
{
    std::lock_guard lock(impl_->mutex);
    Key k{};
    uint32_t depth = 0;
    if (!values || root != impl_->rootId || !impl_->keyOf(at, &k, &depth) || k[2] != kValue ||
        k[4] + count > kValues)
        return kBadAddress;
    const auto& side = impl_->reading()[k[0]][k[1]].side[k[3]];
    for (uint32_t i = 0; i < count; ++i)
        values[i] = side.values[k[4] + i];
    return 0;
}

int32_t MemoryRack::setPrm(const std::string& root, const MemoryAddress& at, const MemoryValue& value)
{
    std::lock_guard lock(impl_->mutex);
    Key k{};
    uint32_t depth = 0;
    if (root != impl_->rootId || !impl_->keyOf(at, &k, &depth) || depth < 3)
        return kBadAddress;
    Racks& target = impl_->readingSnapshot ? impl_->snapshot : impl_->live;
    return Impl::setLeaf(target, k, value) ? 0 : kBadAddress;
}

int32_t MemoryRack::swapLocalCopy(bool)
{
    std::lock_guard lock(impl_->mutex);
    impl_->readingSnapshot = !impl_->readingSnapshot;
    return 0;
}

int32_t MemoryRack::syncLocalCopy(uint32_t)
{
    std::lock_guard lock(impl_->mutex);
    impl_->snapshot = impl_->live;
    return 0;
}

int32_t MemoryRack::writePrm(const std::string& root, const MemoryAddress& at, const MemoryValue& value,
                             const WriteOptions& options)
{
    std::lock_guard lock(impl_->mutex);
    Key k{};
    uint32_t depth = 0;
    if (root != impl_->rootId || !impl_->keyOf(at, &k, &depth) || depth < 3)
        return kBadAddress;
    if (!Impl::setLeaf(impl_->live, k, value))
        return kBadAddress;
    ++impl_->hostWrites;
    impl_->lastOptions = options;
    return 0;
}

int32_t MemoryRack::exportSlot(const std::string& root, const MemoryAddress& at, RackSlotRecord* record)
{
    std::lock_guard lock(impl_->mutex);
    uint32_t rack = 0, slot = 0;
    if (!record || root != impl_->rootId || !impl_->slotOf(at, &rack, &slot))
        return kBadAddress;
    const Slot& s = impl_->reading()[rack][slot];
    record->name = s.name;
    record->slotSize = s.slotSize;
    record->itemNum = s.itemNum;
    for (int side = 0; side < 2; ++side) {
        record->side[side].libraryName = s.side[side].libraryName;
        record->side[side].bypass = s.side[side].bypass;
        record->side[side].tempoAssign = s.side[side].tempoAssign;
        for (uint32_t i = 0; i < kValues; ++i)
            record->side[side].values[i] = s.side[side].values[i];
    }
    return 0;
}

int32_t MemoryRack::importSlot(const std::string& root, const MemoryAddress& at, const RackSlotRecord& record,
                               const WriteOptions& options)
{
    std::lock_guard lock(impl_->mutex);
    uint32_t rack = 0, slot = 0;
    if (root != impl_->rootId || !impl_->slotOf(at, &rack, &slot))
        return kBadAddress;
    Slot& s = impl_->live[rack][slot];
    s.name = record.name;
    s.slotSize = record.slotSize;
    s.itemNum = record.itemNum;
    for (int side = 0; side < 2; ++side) {
        s.side[side].libraryName = record.side[side].libraryName;
        s.side[side].bypass = record.side[side].bypass;
        s.side[side].tempoAssign = record.side[side].tempoAssign;
        for (uint32_t i = 0; i < kValues; ++i)
            s.side[side].values[i] = record.side[side].values[i];
    }
    ++impl_->imports;
    impl_->lastOptions = options;
    return 0;
}

uint32_t MemoryRack::hostWrites() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->hostWrites;
}

uint32_t MemoryRack::imports() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->imports;
}

WriteOptions MemoryRack::lastOptions() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->lastOptions;
}

std::string MemoryRack::libraryName(uint32_t rack, uint32_t slot, uint32_t side) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->live.at(rack).at(slot).side[side & 1].libraryName;
}

uint32_t MemoryRack::slotSize(uint32_t rack, uint32_t slot) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->live.at(rack).at(slot).slotSize;
}

} // namespace KestrelHost
