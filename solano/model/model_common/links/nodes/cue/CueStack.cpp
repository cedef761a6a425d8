#include "CueStack.h"

#include <algorithm>
#include <cstring>

#include "LinkChannelIds.h"
#include "Field.h"
#include "FieldCollection.h"
#include "LinkConstants.h"
#include "LinkResult.h"
#include "LinkSettings.h"
#include "LinkTables.h"
#include "MMSStLinkInfo.h"
#include "ModelSetting.h"
#include "olib_OVariant.h"

namespace ParameterLink {

namespace {

enum Entry : uint32_t {
    kCue = 0, kClear = 1, kActive = 2, kSolo = 3, kInputCue = 4, kInputKeyIn = 5, kMixCue = 6, kMixKeyIn = 7,
    kMatrixCue = 8, kMatrixKeyIn = 9, kStereoCue = 10, kStereoKeyIn = 11, kDCACue = 12, kGEQCue = 13,
    kRackCue = 14, kRecIn = 15, kPbOut = 16, kEntries = 17
};

constexpr uint32_t kOthers = 0x8000;

const std::vector<uint32_t> kOutputGroup = {kMixCue, kMatrixCue, kStereoCue};
const std::vector<uint32_t> kDCAGroup = {kDCACue};
const std::vector<uint32_t> kInputGroup = {kInputCue};
const std::vector<uint32_t> kOthersGroup = {kInputKeyIn, kMixKeyIn, kMatrixKeyIn, kStereoKeyIn,
                                            kGEQCue,     kRackCue,  kRecIn,        kPbOut};

bool isOn(const OVariant& v)
{
    uint8_t ok = 0;
    return v.getInteger(&ok) == 1 && ok;
}

bool isOff(const OVariant& v)
{
    uint8_t ok = 0;
    return v.getInteger(&ok) == 0 && ok;
}

uint32_t sourceKey(uint32_t entry, const IndexTuple& t)
{
    if (entry == kRackCue)
        return (t.i[0] << 16) + (t.i[1] << 8) + t.i[2];
    return t.i[0];
}

} // namespace

bool IndexTuple::operator==(const IndexTuple& o) const
{
    return std::memcmp(i, o.i, sizeof i) == 0;
}

uint32_t cueModeFromText(const OVariant& value)
{
    if (isText(value, "MIX"))
        return 0;
    if (isText(value, "LAS"))
        return 1;
    return 2;
}

const char* cueModeText(uint32_t mode)
{
    return mode == 0 ? "MIX" : (mode == 1 ? "LAS" : "");
}

// Writes of one operation: through the collection view inside a change,
// through the field outside one. Every successful write counts.
struct CueStack::Writer {
    CueStack& node;
    MMS::MMS_PLUGIN_STRUCT* context;
    uint32_t count = 0;
    bool failed = false;

    bool write(const uint32_t* ids, uint32_t levels, const uint32_t* at, const OVariant& v)
    {
        uint32_t r = kLinkFailure;
        if (context && node.access_)
            r = node.access_->setPrm(v, 0, ids, at, levels, context);
        else if (node.volatile_)
            r = node.volatile_->setPrmById(v, "Volatile", ids, at, levels, true, 0, 0, 0, nullptr);
        if (isLinkFailure(r)) {
            failed = true;
            return false;
        }
        ++count;
        return true;
    }
};

CueStack::CueStack(MMSFUNC::FieldCollection* collection, MMS::IField* volatileField, MMSStLinkInfo* info)
    : collection_(collection), volatile_(volatileField), info_(info)
{
}

CueStack::~CueStack() = default;

uint32_t CueStack::init()
{
    if (!access_ || !collection_ || !volatile_)
        return kLinkFailure;
    if (isLinkFailure(cueModeAddress_.setAddressInCollection(collection_, 4, "Setup", "Cue/Mode")) ||
        isLinkFailure(targetModeAddress_.setAddressInCollection(collection_, 4, "Setup", "Preference/CueTargetMode")))
        return kLinkFailure;
    for (uint32_t k = 0; k < 13; ++k)
        if (isLinkFailure(stack_[k].setAddress(volatile_, "Volatile", tables::kCueStackSources[k].stackPath)))
            return kLinkFailure;
    const MODELSETTING::ModelSettingController& mode = MODELSETTING::ModelSettingController::getInstance();
    const char* page = mode.isConsoleMode() ? "Console" : (mode.isEditorMode() ? "Editor" : nullptr);
    if (page) {
        static const char* const paths[2][4] = {
            {"Cue/CueButton/Console/Course/Assign", "Cue/CueButton/Console/InputChannel/Assign",
             "Cue/CueButton/Console/Mix/Assign", "Cue/CueButton/Console/Matrix/Assign"},
            {"Cue/CueButton/Editor/Course/Assign", "Cue/CueButton/Editor/InputChannel/Assign",
             "Cue/CueButton/Editor/Mix/Assign", "Cue/CueButton/Editor/Matrix/Assign"}};
        BoundAddress* targets[4] = {&assignCourse_, &assignInput_, &assignMix_, &assignMatrix_};
        const uint32_t editor = page[0] == 'E' ? 1 : 0;
        for (uint32_t k = 0; k < 4; ++k)
            targets[k]->setAddressInCollection(collection_, 149, "ConsoleSetup", paths[editor][k]);
    }
    selectedSend_.setAddressInCollection(collection_, 149, "ConsoleSetup", "Course/SelectedSend/StripID");
    selectedChannel_.setAddressInCollection(collection_, 149, "ConsoleSetup", "Course/SelectedChannel/StripID");
    selectedChannelUI_.setAddressInCollection(collection_, 149, "ConsoleSetup", "Course/SelectedChannel/UI/StripID");
    selCueLink_.setAddressInCollection(collection_, 149, "ConsoleSetup", "Preference/SelCueLink/DuringSendsOnFader/On");
    pluginName_.setAddressInCollection(collection_, 2, "CoralRack", "CoralRack2/PlugIn/PluginName");

    auto set = std::make_unique<PathAddressSet>(11, tables::kCueStackEntries, kEntries);
    if (isLinkFailure(set->build(access_)))
        return kLinkFailure;
    set->setGroups(1);
    for (uint32_t e = kInputCue; e < kEntries; ++e)
        if (set->getEntry(e)->resolved)
            set->addToGroup(0, set->getEntry(e));
    set_ = std::move(set);
    kinds_.clear();
    for (const tables::CueSourceRow& row : tables::kCueStackSources)
        kinds_[row.entry] = CueKindInfo{row.kind, row.entry, row.priority};
    readModes();
    return kLinkOk;
}

uint32_t CueStack::readModes()
{
    OVariant value;
    targetModeAddress_.setIndices(0);
    if (!isLinkFailure(targetModeAddress_.getValue(&value)))
        cueTargetMode_ = value.getInteger();
    for (uint32_t bus = 0; bus < 2; ++bus) {
        cueModeAddress_.setIndices(bus);
        if (!isLinkFailure(cueModeAddress_.getValue(&value)))
            cueMode_[bus] = cueModeFromText(value);
    }
    return kLinkOk;
}

const CueKindInfo* CueStack::kindOf(uint32_t entry) const
{
    auto it = kinds_.find(entry);
    return it == kinds_.end() ? nullptr : &it->second;
}

uint32_t CueStack::busLevel(uint32_t entry) const
{
    if (entry < kInputCue || entry >= kEntries)
        return 5;
    return tables::kCueStackSources[entry - kInputCue].busLevel;
}

// The stereo partner of a cued element: linked input channels, mixes and
// matrices, the stereo buses by parity, and the two channels of a rack
// plug-in that runs as one instance. The rack entry is keyed by rack,
// plug-in and channel wherever a partner is needed.
bool CueStack::partnerTuple(uint32_t entry, const IndexTuple& t, IndexTuple* partner)
{
    const uint32_t key = sourceKey(entry, t);
    uint32_t other = key;
    switch (entry) {
    case kInputCue:
    case kInputKeyIn:
    case kMixCue:
    case kMixKeyIn:
    case kMatrixCue:
    case kMatrixKeyIn: {
        const uint32_t kind = entry <= kInputKeyIn ? 0 : (entry <= kMixKeyIn ? 1 : 2);
        if (info_ && info_->isLinked(kind, key))
            other = info_->getPartner(kind, key);
        break;
    }
    case kStereoCue:
    case kStereoKeyIn:
        other = getPairPartner(key);
        break;
    case kRackCue: {
        const PluginInstanceLookup lookup = linkSettings().pluginInstances;
        pluginName_.setIndices(t.i[0], t.i[1]);
        OVariant name;
        uint8_t ok = 0;
        if (lookup && !isLinkFailure(pluginName_.getValue(&name)) && name.getString(&ok) && ok &&
            lookup(name.getString()) == 1)
            other = key ^ 1u;
        break;
    }
    default:
        break;
    }
    if (other == key)
        return false;
    *partner = t;
    if (entry == kRackCue) {
        partner->i[0] = (other >> 16) & 0xFF;
        partner->i[1] = (other >> 8) & 0xFF;
        partner->i[2] = other & 0xFF;
    } else {
        partner->i[0] = other;
    }
    return true;
}

bool CueStack::isStereoPluginPair(const CueStackSlot& slot, const IndexTuple& t)
{
    if (slot.empty() || slot.info.entry != kRackCue)
        return false;
    IndexTuple partner;
    if (!partnerTuple(kRackCue, t, &partner))
        return false;
    for (const IndexTuple& e : slot.elements)
        if (e.i[0] == partner.i[0] && e.i[1] == partner.i[1] && e.i[2] == partner.i[2])
            return true;
    return false;
}

CueStackSlot CueStack::makeSlot(uint32_t entry, const CueKindInfo* info) const
{
    CueStackSlot slot;
    slot.entry = set_ ? set_->getEntry(entry) : nullptr;
    slot.info = info ? *info : none_;
    if (entry >= kInputCue && entry < kEntries) {
        const tables::CueSourceRow& row = tables::kCueStackSources[entry - kInputCue];
        uint32_t capacity = row.capacityFactor;
        if (row.capacityBase == tables::CueSourceRow::kInputs)
            capacity *= inputChannelMax();
        else if (row.capacityBase == tables::CueSourceRow::kRacks)
            capacity *= linkSettings().coralRackCount;
        slot.elements.reserve(capacity);
    }
    return slot;
}

void CueStack::addElement(CueStackSlot& slot, const IndexTuple& t) const
{
    if (std::find(slot.elements.begin(), slot.elements.end(), t) == slot.elements.end())
        slot.elements.push_back(t);
}

uint32_t CueStack::writeCueOn(const OVariant& v, const CueStackSlot& slot, Writer& w)
{
    if (slot.empty())
        return 0;
    const uint32_t before = w.count;
    for (const IndexTuple& t : slot.elements)
        w.write(slot.entry->nodeIds, slot.entry->levels, t.i, v);
    return w.count - before;
}

uint32_t CueStack::writeCueStack(const OVariant& v, const CueStackSlot& slot, Writer& w)
{
    const uint32_t entry = slot.info.entry;
    if (slot.empty() || entry < kInputCue || entry >= kEntries)
        return 0;
    const BoundAddress& stack = stack_[entry - kInputCue];
    if (!stack.isBound())
        return 0;
    const uint32_t before = w.count;
    for (const IndexTuple& t : slot.elements)
        w.write(stack.nodeIds(), stack.levels(), t.i, v);
    return w.count - before;
}

uint32_t CueStack::writeCueOnAll(const OVariant& v, const CueGroup& group, Writer& w)
{
    const bool failedBefore = w.failed;
    w.failed = false;
    for (const CueStackSlot& slot : group)
        writeCueOn(v, slot, w);
    const bool failed = w.failed;
    w.failed = w.failed || failedBefore;
    return failed ? kLinkFailure : kLinkOk;
}

uint32_t CueStack::writeCueStackAll(const OVariant& v, const CueGroup& group, Writer& w)
{
    for (const CueStackSlot& slot : group)
        writeCueStack(v, slot, w);
    return kLinkOk;
}

uint32_t CueStack::writeCueStackHistory(const OVariant& v, const std::vector<CueGroup>& stack, Writer& w)
{
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        writeCueStackAll(v, *it, w);
    return kLinkOk;
}

uint32_t CueStack::writeCueActive(const CueStackSlot& slot, uint32_t bus, Writer& w)
{
    const AddressEntry* active = set_ ? set_->getEntry(kActive) : nullptr;
    if (!active || !active->resolved)
        return kLinkFailure;
    const uint32_t at[5] = {bus, 0, 0, 0, 0};
    const OVariant text(slot.info.kind.c_str(), uint32_t(slot.info.kind.size()));
    return w.write(active->nodeIds, active->levels, at, text) ? kLinkOk : kLinkFailure;
}

uint32_t CueStack::onSet(const OVariant& newValue, const OVariant&, uint32_t parentIndex, const NodeAddress& address,
                         MMS::MMS_PLUGIN_STRUCT* context)
{
    if (parentIndex != 0 || !address.ids || !address.indices || !context || !set_)
        return kLinkFailure;
    if (address.levels > 5)
        return 0;
    Writer w{*this, context};
    if (set_->matchesEntry(kClear, address.ids, address.levels))
        return clearBus(address.levels ? address.indices[0] : 0, w);
    if (set_->matchesEntry(kSolo, address.ids, address.levels)) {
        const uint32_t bus = address.levels ? address.indices[0] : 0;
        clearBus(bus, w);
        clearBus(bus == 0 ? 1 : 0, w);
        return w.count;
    }
    const AddressEntry* e = set_->findInGroup(0, address.ids, address.levels);
    if (!e || address.levels == 0)
        return 0;
    const uint32_t entry = uint32_t(e - set_->getEntry(0));
    const CueKindInfo* info = kindOf(entry);
    if (!info)
        return 0;
    Source s{entry, info, {}, false, {}, 0};
    std::memcpy(s.tuple.i, address.indices, address.levels * sizeof(uint32_t));
    const uint32_t level = busLevel(entry);
    if (level < address.levels) {
        s.bus = address.indices[level];
        if (s.bus >= 2)
            return 0;
    }
    s.hasPartner = partnerTuple(entry, s.tuple, &s.partner);
    return cueMode_[s.bus] == 0 ? applyMixCue(newValue, s, address, w) : applyLastCue(newValue, s, address, w);
}

uint32_t CueStack::applyMixCue(const OVariant& value, const Source& s, const NodeAddress& address, Writer& w)
{
    if (busy_ || !access_)
        return 0;
    CueGroup& S = current_[s.bus];
    std::vector<CueGroup>& H = suspended_[s.bus];
    CueStackSlot N = makeSlot(s.entry, s.info);
    addElement(N, s.tuple);
    if (s.hasPartner)
        addElement(N, s.partner);
    const OVariant& on = getLinkConstant(kConstOn);
    const OVariant& off = getLinkConstant(kConstOff);

    if (isOn(value)) {
        if (S.empty()) {
            S.push_back(N);
            writeCueStack(on, N, w);
        } else if (s.info->priority == S[0].info.priority && s.info->priority != kOthers) {
            writeCueStack(on, N, w);
            auto same = std::find_if(S.begin(), S.end(),
                                     [&](const CueStackSlot& x) { return x.info.entry == s.info->entry; });
            if (same != S.end()) {
                addElement(*same, s.tuple);
                if (s.hasPartner)
                    addElement(*same, s.partner);
            } else {
                S.push_back(N);
            }
        } else if (s.info->priority == S[0].info.priority) {
            if (isStereoPluginPair(S[0], s.tuple)) {
                addElement(S[0], s.tuple);
                writeCueStack(on, S[0], w);
            } else {
                // The cue it replaces is gone, not waiting: its stack marks go
                // too, or a load would find it stacked above the others.
                if (isLinkFailure(writeCueOnAll(off, S, w)))
                    return w.count;
                writeCueStackAll(off, S, w);
                S.clear();
                S.push_back(N);
                writeCueStack(on, N, w);
            }
        } else if (s.info->priority > S[0].info.priority) {
            if (isLinkFailure(writeCueOnAll(off, S, w)))
                return w.count;
            H.push_back(S);
            S.clear();
            S.push_back(N);
            writeCueStack(on, N, w);
        } else {
            if (isLinkFailure(writeCueOnAll(off, S, w)))
                return w.count;
            writeCueStackAll(off, S, w);
            while (!H.empty()) {
                CueGroup& top = H.back();
                if (top.empty()) {
                    H.clear();
                    break;
                }
                const uint32_t topPriority = top[0].info.priority;
                if (topPriority < s.info->priority)
                    break;
                writeCueStackAll(off, top, w);
                H.pop_back();
                if (topPriority == s.info->priority)
                    break;
            }
            S.clear();
            S.push_back(N);
            writeCueStack(on, N, w);
        }
    } else if (isOff(value)) {
        auto slot = std::find_if(S.begin(), S.end(),
                                 [&](const CueStackSlot& x) { return x.info.entry == s.info->entry; });
        if (slot == S.end())
            return 0;
        auto drop = [&](const IndexTuple& t) {
            auto& el = slot->elements;
            if (s.entry == kRackCue)
                el.erase(std::remove(el.begin(), el.end(), t), el.end());
            else
                el.erase(std::remove_if(el.begin(), el.end(), [&](const IndexTuple& x) { return x.i[0] == t.i[0]; }),
                         el.end());
        };
        drop(s.tuple);
        if (s.hasPartner)
            drop(s.partner);
        if (slot->elements.empty())
            S.erase(slot);
        if (S.empty() && !H.empty()) {
            S = H.back();
            H.pop_back();
            writeCueOnAll(on, S, w);
        }
        writeCueStack(off, N, w);
    }
    w.write(address.ids, address.levels, address.indices, value);
    if (s.hasPartner)
        w.write(address.ids, address.levels, s.partner.i, value);
    writeCueActive(S.empty() ? CueStackSlot{} : S[0], s.bus, w);
    return w.count;
}

uint32_t CueStack::applyLastCue(const OVariant& value, const Source& s, const NodeAddress& address, Writer& w)
{
    if (busy_ || !access_)
        return 0;
    const bool on = isOn(value);
    const bool pair = isStereoPluginPair(last_[s.bus], s.tuple);
    bool acting[2] = {false, false};
    if (cueTargetMode_ != 0) {
        acting[s.bus] = !pair;
    } else if (on) {
        if (!pair) {
            bool both = true;
            for (uint32_t b = 0; b < 2; ++b) {
                const CueStackSlot& L = last_[b];
                if (L.empty())
                    continue;
                if (L.info.entry != s.entry)
                    break;
                const bool holds = std::any_of(L.elements.begin(), L.elements.end(), [&](const IndexTuple& t) {
                    return s.entry == kRackCue ? t.i[0] == s.tuple.i[0] && t.i[1] == s.tuple.i[1] &&
                                                     t.i[2] == s.tuple.i[2]
                                               : t.i[0] == sourceKey(s.entry, s.tuple);
                });
                if (holds) {
                    both = false;
                    break;
                }
            }
            acting[0] = acting[1] = both;
        }
    } else {
        acting[s.bus] = true;
    }
    const OVariant& onValue = getLinkConstant(kConstOn);
    const OVariant& offValue = getLinkConstant(kConstOff);

    if (on) {
        for (uint32_t i = 0; i < 2; ++i) {
            CueStackSlot& L = last_[i];
            if (!acting[i] || L.empty())
                continue;
            if (L.info.priority < s.info->priority) {
                writeCueStack(onValue, L, w);
                history_[i].push_back(L);
            } else if (L.info.priority > s.info->priority) {
                while (!history_[i].empty() && history_[i].back().info.priority >= s.info->priority) {
                    writeCueStack(offValue, history_[i].back(), w);
                    history_[i].pop_back();
                }
            }
        }
    }
    for (uint32_t i = 0; i < 2; ++i) {
        CueStackSlot& L = last_[i];
        if (!acting[i] || L.empty() || L.elements.empty())
            continue;
        writeCueOn(offValue, L, w);
        L = CueStackSlot{};
        if (i != s.bus)
            writeCueActive(L, i, w);
    }
    if (on) {
        CueStackSlot& L = last_[s.bus];
        if (!pair)
            L = makeSlot(s.entry, s.info);
        addElement(L, s.tuple);
        if (s.hasPartner)
            addElement(L, s.partner);
        for (const IndexTuple& t : L.elements)
            w.write(address.ids, address.levels, t.i, value);
        const uint32_t r = writeCueActive(L, s.bus, w);
        return w.count + (isLinkFailure(r) ? 0 : 1);
    }

    const uint32_t first = cueTargetMode_ != 0 ? s.bus : 0, last = cueTargetMode_ != 0 ? s.bus : 1;
    for (uint32_t i = first; i <= last; ++i)
        if (!last_[i].elements.empty())
            return w.count + 1;
    uint32_t highest = 0;
    for (uint32_t i = first; i <= last; ++i)
        if (!history_[i].empty())
            highest = std::max(highest, history_[i].back().info.priority);
    bool failed = false;
    for (uint32_t i = first; i <= last; ++i) {
        CueStackSlot& L = last_[i];
        if (!history_[i].empty() && history_[i].back().info.priority == highest) {
            L = history_[i].back();
            writeCueStack(offValue, L, w);
            history_[i].pop_back();
            if (!L.elements.empty()) {
                const IndexTuple firstElement = L.elements.front();
                L.elements.clear();
                addElement(L, firstElement);
                IndexTuple partner;
                if (partnerTuple(L.info.entry, firstElement, &partner))
                    addElement(L, partner);
            }
            const bool before = w.failed;
            w.failed = false;
            writeCueOn(onValue, L, w);
            failed = failed || w.failed;
            w.failed = w.failed || before;
        }
        failed = failed || isLinkFailure(writeCueActive(L, i, w));
    }
    return w.count + (failed ? 0 : 1);
}

uint32_t CueStack::clearBus(uint32_t bus, Writer& w)
{
    if (bus > 1 || !w.context || !access_)
        return 0;
    const OVariant& off = getLinkConstant(kConstOff);
    if (!last_[bus].empty() && !last_[bus].elements.empty())
        writeCueOn(off, last_[bus], w);
    writeCueOnAll(off, current_[bus], w);
    writeCueStackHistory(off, suspended_[bus], w);
    writeCueStackAll(off, current_[bus], w);
    writeCueActive(CueStackSlot{}, bus, w);
    last_[bus] = CueStackSlot{};
    history_[bus].clear();
    current_[bus].clear();
    suspended_[bus].clear();
    return w.count;
}

uint32_t CueStack::resetBus(uint32_t bus, const CueStackSlot* keep)
{
    if (!volatile_ || bus > 1)
        return kLinkFailure;
    busy_ = true;
    Writer w{*this, nullptr};
    const OVariant& off = getLinkConstant(kConstOff);
    const IndexTuple* kept = keep && !keep->empty() && !keep->elements.empty() ? &keep->elements.front() : nullptr;
    bool keptInLast = false, keptInGroup = false;
    auto isKept = [&](const CueStackSlot& slot, const IndexTuple& t) {
        return kept && slot.info.entry == keep->info.entry && t == *kept;
    };
    for (const IndexTuple& t : last_[bus].elements) {
        if (isKept(last_[bus], t)) {
            keptInLast = true;
            continue;
        }
        w.write(last_[bus].entry->nodeIds, last_[bus].entry->levels, t.i, off);
    }
    for (CueStackSlot& slot : current_[bus]) {
        std::vector<IndexTuple> remaining;
        for (const IndexTuple& t : slot.elements) {
            if (isKept(slot, t)) {
                keptInGroup = true;
                continue;
            }
            w.write(slot.entry->nodeIds, slot.entry->levels, t.i, off);
            remaining.push_back(t);
        }
        slot.elements = remaining;
    }
    writeCueStackHistory(off, suspended_[bus], w);
    writeCueStackAll(off, current_[bus], w);
    writeCueActive(keptInLast || keptInGroup ? *keep : CueStackSlot{}, bus, w);
    last_[bus] = CueStackSlot{};
    history_[bus].clear();
    current_[bus].clear();
    suspended_[bus].clear();
    if (keptInLast)
        last_[bus] = *keep;
    else if (keptInGroup)
        current_[bus].push_back(*keep);
    busy_ = false;
    return w.count;
}

uint32_t CueStack::update(const OVariant& value, const char* path, uint32_t length, const NodeAddress& address)
{
    if (!path || !address.indices || address.levels == 0)
        return 0;
    auto named = [&](const BoundAddress& a) {
        return a.path() && std::strncmp(path, a.path(), length) == 0 && std::strlen(a.path()) <= length;
    };
    if (named(targetModeAddress_)) {
        cueTargetMode_ = value.getInteger();
        uint32_t result = resetBus(0) + resetBus(1);
        if (cueTargetMode_ != 0)
            return result;
        const OVariant mix("MIX", 3);
        for (uint32_t bus = 0; bus < 2; ++bus) {
            cueModeAddress_.setIndices(bus);
            cueModeAddress_.setValue(mix);
        }
        cueMode_[0] = cueMode_[1] = 0;
        return result + 2;
    }
    if (named(cueModeAddress_)) {
        const uint32_t b = address.indices[0];
        if (b >= 2)
            return 0;
        cueMode_[b] = cueModeFromText(value);
        uint32_t result = resetBus(b);
        if (cueTargetMode_ != 0)
            return result;
        const uint32_t other = b == 0 ? 1 : 0;
        const char* text = cueModeText(cueMode_[b]);
        cueModeAddress_.setIndices(other);
        cueModeAddress_.setValue(OVariant(text, uint32_t(std::strlen(text))));
        cueMode_[other] = cueMode_[b];
        return result + resetBus(other) + 1;
    }
    return 0;
}

uint32_t CueStack::getCueAssign(uint32_t kind, uint32_t index, uint32_t course)
{
    BoundAddress* a = nullptr;
    uint32_t at = index;
    if (cueTargetMode_ != 0) {
        a = &assignCourse_;
        at = course;
    } else if (kind == kKindInput) {
        a = &assignInput_;
    } else if (kind == kKindMix) {
        a = &assignMix_;
    } else if (kind == kKindMatrix) {
        a = &assignMatrix_;
    }
    if (!a || !a->isBound())
        return 0;
    a->setIndices(0, 0, 0, at);
    return a->getValue().getInteger();
}

bool CueStack::isStripCued(bool isMix, uint32_t index, uint32_t mask)
{
    for (uint32_t bus = 0; bus < 2; ++bus) {
        if (!(mask & (1u << bus)))
            continue;
        if (cueMode_[bus] == 0) {
            BoundAddress& stack = stack_[(isMix ? kMixCue : kMatrixCue) - kInputCue];
            stack.setIndices(index, bus);
            if (stack.getValue().getInteger() != 0)
                return true;
        } else {
            const CueStackSlot& L = last_[bus];
            if (L.info.entry == (isMix ? kMixCue : kMatrixCue))
                for (const IndexTuple& t : L.elements)
                    if (t.i[0] == index)
                        return true;
        }
    }
    return false;
}

namespace {
bool isBusStrip(uint32_t id)
{
    const uint32_t kind = channelKind(id);
    return kind == kKindMix || kind == kKindMatrix || kind == kKindStereo;
}
} // namespace

uint32_t CueStack::onSendsOnFaderOn(bool on, uint32_t course)
{
    if (!on)
        return 0;
    selectedChannel_.setIndices(course);
    selectedChannelUI_.setIndices(course);
    selectedSend_.setIndices(course);
    const uint32_t sel = selectedChannel_.getValue().getInteger();
    const uint32_t ui = selectedChannelUI_.getValue().getInteger();
    const OVariant sendValue = selectedSend_.getValue();
    const uint32_t send = sendValue.getInteger();
    if (isBusStrip(sel))
        selectedChannel_.setValue(sendValue);
    if (isBusStrip(ui))
        selectedChannelUI_.setValue(sendValue);
    if (!(isBusStrip(sel) && isBusStrip(ui) && sel != send && ui != send))
        return 0;
    const uint32_t index = channelIdToIndex(send);
    const uint32_t kind = channelKind(send);
    const bool isMix = kind == kKindMix;
    const uint32_t mask = getCueAssign(kind, index, course);
    const uint32_t entry = isMix ? kMixCue : kMatrixCue;
    const AddressEntry* cueOn = set_ ? set_->getEntry(entry) : nullptr;
    for (uint32_t bus = 0; bus < 2; ++bus) {
        if (!(mask & (1u << bus)) || !cueOn || !cueOn->resolved)
            continue;
        IndexTuple found;
        bool hit = false;
        if (cueMode_[bus] == 0) {
            BoundAddress& stack = stack_[entry - kInputCue];
            stack.setIndices(index, bus);
            if (stack.getValue().getInteger() != 0) {
                found.i[0] = index;
                found.i[1] = bus;
                hit = true;
            }
        } else if (last_[bus].info.entry == entry) {
            for (const IndexTuple& t : last_[bus].elements)
                if (t.i[0] == index) {
                    found = t;
                    hit = true;
                    break;
                }
        }
        if (hit)
            volatile_->setPrmById(getLinkConstant(kConstOn), "Volatile", cueOn->nodeIds, found.i, cueOn->levels, true,
                                  0, 0, 0, nullptr);
    }
    return 0;
}

uint32_t CueStack::onSelectedSendChanged(uint32_t previousStrip, uint32_t newStrip, uint32_t course)
{
    selCueLink_.setIndices(0);
    if (selCueLink_.getValue().getInteger() == 0)
        return 0;
    const uint32_t previousIndex = channelIdToIndex(previousStrip), newIndex = channelIdToIndex(newStrip);
    const uint32_t previousKind = channelKind(previousStrip), newKind = channelKind(newStrip);
    const uint32_t previousMask = getCueAssign(previousKind, previousIndex, course);
    const uint32_t newMask = getCueAssign(newKind, newIndex, course);
    const bool previousCued = isStripCued(previousKind == kKindMix, previousIndex, previousMask);
    const bool newCued = isStripCued(newKind == kKindMix, newIndex, newMask);
    if (!previousCued && !newCued)
        return 0;
    for (uint32_t bus = 0; bus < 2; ++bus) {
        if (!(newMask & (1u << bus)))
            continue;
        CueStackSlot N;
        if (newKind == kKindMix || newKind == kKindMatrix) {
            const uint32_t entry = newKind == kKindMix ? kMixCue : kMatrixCue;
            N = makeSlot(entry, kindOf(entry));
            IndexTuple t;
            t.i[0] = newIndex;
            t.i[1] = bus;
            addElement(N, t);
        }
        if (cueMode_[bus] == 0 && previousCued && volatile_)
            resetBus(bus, &N);
        if (!N.empty() && N.entry->resolved)
            volatile_->setPrmById(getLinkConstant(kConstOn), "Volatile", N.entry->nodeIds, N.elements.front().i,
                                  N.entry->levels, true, 0, 0, 0, nullptr);
    }
    return 0;
}

uint32_t CueStack::refresh(uint32_t flag)
{
    if (!cueModeAddress_.isBound() || !targetModeAddress_.isBound())
        return kLinkFailure;
    if (flag != 0) {
        targetModeAddress_.setIndices(0);
        const uint32_t target = targetModeAddress_.getValue().getInteger();
        bool bothReset = false;
        if (target != cueTargetMode_) {
            cueTargetMode_ = target;
            resetBus(0);
            resetBus(1);
            bothReset = true;
        }
        for (uint32_t bus = 0; bus < 2; ++bus) {
            cueModeAddress_.setIndices(bus);
            const uint32_t mode = cueModeFromText(cueModeAddress_.getValue());
            if (mode != cueMode_[bus]) {
                cueMode_[bus] = mode;
                if (!bothReset)
                    resetBus(bus);
            }
        }
        return kLinkOk;
    }
    readModes();
    for (uint32_t bus = 0; bus < 2; ++bus)
        rebuildBus(bus, cueMode_[bus]);
    return kLinkOk;
}

uint32_t CueStack::rebuildBus(uint32_t bus, uint32_t mode)
{
    if (bus > 1 || mode > 1)
        return kLinkFailure;
    last_[bus] = CueStackSlot{};
    history_[bus].clear();
    current_[bus].clear();
    suspended_[bus].clear();
    return mode == 0 ? rebuildMixBus(bus) : rebuildLastBus(bus);
}

uint32_t CueStack::collectStackedSources(CueGroup& group, uint32_t bus, uint32_t entry, bool firstOnly)
{
    BoundAddress& stack = stack_[entry - kInputCue];
    if (!stack.isBound())
        return kLinkFailure;
    const uint32_t level = busLevel(entry);
    uint32_t count = 0;
    if (isLinkFailure(stack.getArraySize(0, &count)))
        return kLinkFailure;
    for (uint32_t i = 0; i < count; ++i) {
        IndexTuple t;
        t.i[0] = i;
        if (level < 5)
            t.i[level] = bus;
        stack.setIndices(t.i[0], t.i[1], t.i[2], t.i[3], t.i[4]);
        if (!isOn(stack.getValue()))
            continue;
        auto slot = std::find_if(group.begin(), group.end(), [&](const CueStackSlot& s) { return s.info.entry == entry; });
        if (slot == group.end()) {
            group.push_back(makeSlot(entry, kindOf(entry)));
            slot = group.end() - 1;
        }
        addElement(*slot, t);
        if (firstOnly)
            break;
    }
    return kLinkOk;
}

CueGroup CueStack::collect(const std::vector<uint32_t>& entries, uint32_t bus, bool firstOnly)
{
    CueGroup group;
    for (uint32_t entry : entries)
        collectStackedSources(group, bus, entry, firstOnly);
    return group;
}

uint32_t CueStack::rebuildMixBus(uint32_t bus)
{
    if (!volatile_ || !set_)
        return kLinkFailure;
    current_[bus] = collect(kOutputGroup, bus, false);
    for (const auto* entries : {&kDCAGroup, &kInputGroup, &kOthersGroup}) {
        CueGroup group = collect(*entries, bus, entries == &kOthersGroup);
        if (group.empty())
            continue;
        if (!current_[bus].empty())
            suspended_[bus].push_back(current_[bus]);
        current_[bus] = std::move(group);
    }
    return kLinkOk;
}

uint32_t CueStack::rebuildLastBus(uint32_t bus)
{
    if (!volatile_ || !set_)
        return kLinkFailure;
    for (const auto* entries : {&kOutputGroup, &kDCAGroup, &kInputGroup, &kOthersGroup}) {
        CueGroup group = collect(*entries, bus, entries == &kOthersGroup);
        if (!group.empty())
            history_[bus].push_back(group.front());
    }
    const AddressEntry* active = set_->getEntry(kActive);
    if (!active || !active->resolved)
        return kLinkFailure;
    const uint32_t at[5] = {bus, 0, 0, 0, 0};
    OVariant text;
    if (isLinkFailure(volatile_->getPrmById(&text, nullptr, "Volatile", active->nodeIds, at, active->levels, false, 0)))
        return kLinkFailure;
    std::vector<uint32_t> selected;
    if (isText(text, "INPUT"))
        selected = kInputGroup;
    else if (isText(text, "OUTPUT"))
        selected = kOutputGroup;
    else if (isText(text, "DCA"))
        selected = kDCAGroup;
    else if (isText(text, "OTHERS"))
        selected = kOthersGroup;
    for (uint32_t entry : selected) {
        const CueKindInfo* info = kindOf(entry);
        const uint32_t level = busLevel(entry);
        const AddressEntry* cueOn = set_->getEntry(entry);
        if (!info || level >= 5 || !cueOn || !cueOn->resolved)
            continue;
        uint32_t n = 0;
        if (isLinkFailure(volatile_->getArraySizeById(&n, "Volatile", cueOn->nodeIds, 1)))
            continue;
        for (uint32_t i = 0; i < n; ++i) {
            IndexTuple t;
            t.i[0] = i;
            t.i[level] = bus;
            OVariant value;
            if (isLinkFailure(volatile_->getPrmById(&value, nullptr, "Volatile", cueOn->nodeIds, t.i, cueOn->levels,
                                                    false, 0)) ||
                !isOn(value))
                continue;
            CueStackSlot L = makeSlot(entry, info);
            addElement(L, t);
            IndexTuple partner;
            if (partnerTuple(entry, t, &partner))
                addElement(L, partner);
            last_[bus] = std::move(L);
            return kLinkOk;
        }
    }
    return kLinkOk;
}

} // namespace ParameterLink
