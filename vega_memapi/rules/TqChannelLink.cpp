#include "TqChannelLink.h"

#include <algorithm>

#include "TqAccess.h"

namespace vega::tq {

namespace {

constexpr uint32_t kGroupOfInput = 143;

// The link mask table, designed from the console's category map: one row per
// linked element (the sends one row per bus and send item), each parameter a
// rule for mono and stereo inputs. Special rows: the pan (mirror 485), the
// fader (relative, mirror 480, diverted by 393), the head-amp gain (relative,
// diverted by 393) and the gain compensation switches (diverted by 393).
std::vector<LinkMaskRow> BuildMaskTable()
{
    std::vector<LinkMaskRow> t;
    auto plain = [](std::initializer_list<uint8_t> params) {
        std::vector<LinkRule> r;
        for (uint8_t p : params) r.push_back({p, 0x3, 0, 0});
        return r;
    };
    auto range = [](uint8_t first, uint8_t last) {
        std::vector<LinkRule> r;
        for (uint32_t p = first; p <= last; ++p) r.push_back({uint8_t(p), 0x3, 0, 0});
        return r;
    };
    auto add = [&](uint16_t e, std::vector<LinkRule> rules, uint32_t cat, uint32_t bus = 0) {
        t.push_back({e, std::move(rules), cat, bus});
    };
    const uint32_t all = kAllCategories;
    add(314, plain({0, 1}), all);
    add(47, plain({0}), all);
    add(49, plain({0, 2}), all);
    add(957, range(0, 3), all);
    add(190, plain({0}), all);
    add(265, plain({0}), all);
    add(270, plain({0}), all);
    add(285, plain({0}), all);
    add(6, plain({0, 1}), all);
    add(54, {{0, 0x3, 0, 0}, {1, 0x3, 485 + 1, 0}}, all);
    add(782, plain({0}), all);
    add(801, plain({2, 9}), all);
    add(916, plain({0}), all);
    add(875, plain({0}), all);
    add(869, plain({0}), all);
    add(820, plain({0}), all);
    add(803, plain({0}), all);
    add(58, plain({0, 1}), 0x2);
    add(67, range(1, 22), 0x2);
    add(862, range(0, 6), 0x2);
    {
        std::vector<LinkRule> r = range(0, 2);
        for (uint32_t p = 5; p <= 16; ++p) r.push_back({uint8_t(p), 0x3, 0, 0});
        add(61, r, 0x4);
        add(64, r, 0x8);
    }
    add(55, {{0, 0x83, 480 + 1, 393 + 1}}, 0x10);
    add(53, plain({0}), 0x20);
    for (uint32_t n = 0; n < 24; ++n) {
        add(73, plain({uint8_t(3 + 3 * n)}), 0x80, 1u << n);
        add(73, plain({uint8_t(4 + 3 * n)}), 0x40, 1u << n);
        add(73, plain({uint8_t(5 + 3 * n)}), 0x40, 1u << n);
    }
    for (uint32_t m = 0; m < 8; ++m) {
        add(75, plain({uint8_t(3 + 3 * m)}), 0x200, 1u << (24 + m));
        add(75, plain({uint8_t(4 + 3 * m)}), 0x100, 1u << (24 + m));
        add(75, plain({uint8_t(5 + 3 * m)}), 0x100, 1u << (24 + m));
    }
    add(479, {{1, 0x83, 0, 0}, {6, 0x3, 0, 393 + 1}}, 0x800);
    add(730, {{0, 0x3, 0, 393 + 1}}, 0x800);
    add(50, plain({0, 1}), 0x4000);
    add(51, range(0, 2), 0x10000);
    add(66, range(0, 2), 0x40000);
    add(56, plain({0, 1}), 0x80000);
    add(48, plain({0, 1}), 0x100000);
    add(71, plain({0}), 0x100000);
    add(72, plain({0}), 0x100000);
    add(70, range(0, 15), 0x400000);
    add(69, range(0, 7), 0x800000);
    return t;
}

}  // namespace

const std::vector<LinkMaskRow>& CChannelLink::MaskTable()
{
    static const std::vector<LinkMaskRow> table = BuildMaskTable();
    return table;
}

CChannelLink::CChannelLink(CMixerMemory* memory) : memory_(memory) {}

uint32_t CChannelLink::GetGroupElement(uint32_t kind, uint32_t* count)
{
    uint32_t e = 143, n = 88;
    switch (kind) {
    case 1: e = 144, n = 24; break;
    case 2: e = 145, n = 8; break;
    case 3: e = 146, n = 3; break;
    default: break;
    }
    if (count) *count = n;
    return e;
}

int32_t CChannelLink::FindGroupMember(int32_t group, uint32_t groupElement, uint32_t count) const
{
    if (group < 1 || group > 59) return -1;
    for (uint32_t c = 0; c < count; ++c)
        if (memRaw(memory_, groupElement, c, 0) == group) return int32_t(c);
    return -1;
}

int32_t CChannelLink::IsRelativeOff(int32_t group) const
{
    if (group < 1 || group > 59) return -994;
    return memRaw(memory_, 23, uint32_t(group - 1), 0) == 0 ? 1 : 0;
}

int32_t CChannelLink::GroupOf(uint32_t channel) const
{
    return channel <= 87 ? memRaw(memory_, kGroupOfInput, channel, 0) : 0;
}

LinkMasks CChannelLink::ReadGroupMasks(uint32_t channel, const ChangeRecord* change) const
{
    int32_t group = (change && change->elementId == kGroupOfInput) ? change->value : GroupOf(channel);
    if (group < 1 || group > 59) return {kAllCategories, kAllCategories};
    return {uint32_t(memRaw(memory_, 22, uint32_t(group - 1), 0)), uint32_t(memRaw(memory_, 22, uint32_t(group - 1), 1))};
}

void CChannelLink::ApplyRuleList(bool skipRelative, uint32_t planes, uint32_t target, uint32_t source,
                                 uint32_t element, const std::vector<LinkRule>& rules) const
{
    Tq t(memory_->GetElements());
    auto kindBit = [](uint32_t ch) { return ch < 72 ? 0x2u : 0x1u; };
    const bool samePair = target >= 72 && source >= 72 && (target ^ 1u) == source;
    for (const LinkRule& r : rules) {
        if (skipRelative && (r.flags & 0x80)) continue;
        if (!(r.flags & kindBit(target)) || !(r.flags & kindBit(source))) continue;
        if (!((r.flags & 0x2) || !(r.flags & 0x4) || samePair)) continue;
        t.SetPlain(element, target, r.parameter, t.Raw(element, source, r.parameter), planes);
    }
}

int32_t CChannelLink::CopyLinkedSettings(const LinkMasks& masks, uint32_t target, uint32_t source, uint32_t kind,
                                         uint32_t planes) const
{
    if (kind != 0 || target == source) return -995;
    const int32_t group = GroupOf(source);
    const bool relative = group >= 1 && group <= 59 && IsRelativeOff(group) == 0;
    for (const LinkMaskRow& row : MaskTable()) {
        if (row.categoryMask != kAllCategories && !(row.categoryMask & masks.category)) continue;
        if (row.busMask != 0 && (row.busMask & masks.bus) != row.busMask) continue;
        ApplyRuleList(relative, planes, target, source, row.element, row.rules);
    }
    return 0;
}

int32_t CChannelLink::CopyGroupSettings(uint32_t kind, int32_t group, const LinkMasks& masks) const
{
    uint32_t count = 0;
    const uint32_t ge = GetGroupElement(kind, &count);
    const int32_t first = FindGroupMember(group, ge, count);
    if (first < 0) return 0;
    for (uint32_t c = 0; c < count; ++c)
        if (int32_t(c) != first && memRaw(memory_, ge, c, 0) == group)
            CopyLinkedSettings(masks, c, uint32_t(first), kind, kAllPlanes);
    return 0;
}

void CChannelLink::CopyFaderToLinkReference(uint32_t planes, uint32_t kind, const LinkMasks& masks, int32_t group,
                                            uint32_t channelCode) const
{
    if (!(masks.category & 0x10)) return;
    Tq t(memory_->GetElements());
    uint32_t count = 0;
    const uint32_t ge = GetGroupElement(kind, &count);
    for (uint32_t c = 0; c < count; ++c) {
        const int32_t g = memRaw(memory_, ge, c, 0);
        const bool member = channelCode == kIdentityChannelMap ? (group == 0 ? g != 0 : g == group) : c == channelCode;
        if (member) t.Put(139, c, 0, t.Raw(55, c, 0), planes);
    }
}

int32_t CChannelLink::OnGroupAssigned(uint32_t planes, ChangeRecord& change, uint32_t kind)
{
    if (kind != 0) return -995;
    Tq t(memory_->GetElements());
    const uint32_t c = change.channel;
    int32_t g = change.value;
    int32_t partner = -1;
    if (c > 71 && c < 88) {
        if (g == 0) {
            g = int32_t((c - 72) / 2 + 52);
            change.value = g;
        }
        partner = int32_t(c ^ 1u);
        t.Put(kGroupOfInput, uint32_t(partner), 0, g, planes);
        t.Put(139, uint32_t(partner), 0, t.Raw(55, uint32_t(partner), 0), planes);
    }
    int32_t first = -1;
    for (uint32_t i = 0; i < 88 && first < 0; ++i)
        if (i != c && int32_t(i) != partner && t.Raw(kGroupOfInput, i, 0) == g) first = int32_t(i);
    if (g != 0) {
        const LinkMasks m = ReadGroupMasks(c, &change);
        CopyFaderToLinkReference(planes, 0, m, g, kIdentityChannelMap);
        t.Put(139, c, 0, t.Raw(55, c, 0), planes);
    }
    if (first >= 0 && g != 0) {
        changing_ = c + 1;
        changingPartner_ = partner >= 0 ? uint32_t(partner) + 1 : 0;
        const LinkMasks m = ReadGroupMasks(c, &change);
        CopyLinkedSettings(m, c, uint32_t(first), 0, planes);
        if (partner >= 0) CopyLinkedSettings(m, uint32_t(partner), uint32_t(first), 0, planes);
        changing_ = changingPartner_ = 0;
    }
    return 0;
}

const LinkRule* CChannelLink::FindRule(uint32_t element, uint32_t parameter, const LinkMaskRow** row) const
{
    for (const LinkMaskRow& r : MaskTable()) {
        if (r.element != element) continue;
        for (const LinkRule& rule : r.rules)
            if (rule.parameter == parameter) {
                *row = &r;
                return &rule;
            }
    }
    return nullptr;
}

int32_t CChannelLink::PropagateChange(uint32_t planes, ChangeRecord& change, int32_t kind, uint32_t,
                                      uint32_t categoryMask, const uint32_t* busMask, int32_t mirrorElement,
                                      const LinkCallback& callback, uint32_t channelMap)
{
    if (kind > 0) return 0;
    Tq t(memory_->GetElements());
    const uint32_t c = change.channel, e = change.elementId, p = change.parameter;
    if (c + 1 == changing_ || c + 1 == changingPartner_ || c >= 88) return 0;
    const int32_t group = GroupOf(c);
    if (group < 1 || group > 59) return 0;
    const LinkMaskRow* row = nullptr;
    const LinkRule* rule = FindRule(e, p, &row);
    if (!rule) return 0;
    if (!(rule->flags & (c < 72 ? 0x2 : 0x1))) return 0;
    const bool relative = IsRelativeOff(group) == 0;
    const bool relativeGain = e == 479 && p == 1 && relative;
    if (rule->enablePlus1 && t.Raw(rule->enablePlus1 - 1u, c, 0) != 0) {
        // A diverted channel moves alone; in a relative group the reference
        // values are taken again so that the members keep their new offsets.
        if (mirrorElement < 0 || !relative || relativeGain) return 0;
        const uint32_t mc = channelMap == kIdentityChannelMap ? c : (channelMap >> 16) * c + (channelMap & 0xFFFF);
        t.Put(uint32_t(mirrorElement), mc, 0, change.value, planes);
        if (c >= 72) {
            t.Put(uint32_t(mirrorElement), mc ^ 1u, 0, change.value, planes);
            t.Put(e, c ^ 1u, p, change.value, planes);
        }
        for (uint32_t i = 0; i < 88; ++i)
            if (i != c && GroupOf(i) == group) t.Put(uint32_t(mirrorElement), i, 0, t.Raw(e, i, p), planes);
        return 0;
    }
    const LinkMasks masks = ReadGroupMasks(c, nullptr);
    const bool linked = masks.category == kAllCategories || (masks.category & categoryMask) != 0;
    if (c < 72 && !linked) return 0;
    int32_t diff = 0;
    const bool relativeFader = mirrorElement >= 0 && relative && (rule->flags & 0x80) && !relativeGain;
    if (relativeFader) diff = LevelAt(change.value) - LevelAt(t.Raw(uint32_t(mirrorElement), c, 0));
    const int32_t old = t.Raw(e, c, p);
    int32_t offset = change.value - old;

    struct Pending {
        uint32_t channel;
        int32_t value;
    };
    std::vector<Pending> pending;
    for (int pass = 0; pass < 2; ++pass) {
        pending.clear();
        bool reduced = false;
        const uint32_t start = ((rule->flags & 0x4) && !(rule->flags & 0x2)) ? 72 : 0;
        for (uint32_t i = start; i < 88; ++i) {
            if (i == c || GroupOf(i) != group || i + 1 == changing_ || i + 1 == changingPartner_) continue;
            const bool samePair = c >= 72 && (i ^ 1u) == c;
            if (!(i >= 72 || linked)) continue;
            if ((rule->flags & 0x4) && !(rule->flags & 0x2) && !samePair) continue;
            if (busMask && *busMask && !samePair) {
                const uint32_t window = (categoryMask & 0x140) ? 0x3C0 : 0x280;
                if (!(masks.category & categoryMask & window) || !(masks.bus & *busMask)) continue;
            }
            if (!(rule->flags & (i < 72 ? 0x2 : 0x1))) continue;
            if (c >= 72) {
                if (!(linked || samePair)) continue;
            } else if (!(i < 72 || group > 51 || (rule->flags & 0x2))) {
                continue;
            }
            int32_t v = change.value;
            if (relativeFader) v = IndexOfLevel(LevelAt(t.Raw(uint32_t(mirrorElement), i, 0)) + diff);
            else if (relativeGain) {
                v = t.Raw(e, i, p) + offset;
                if (v < 0 || v > 72) {
                    if (t.Raw(479, i, 4) == 0) continue;
                    const int32_t limited = v < 0 ? -t.Raw(e, i, p) : 72 - t.Raw(e, i, p);
                    if (pass == 0 && (offset > 1 || offset < -1) && limited != offset) {
                        offset = limited;
                        reduced = true;
                        break;
                    }
                    return -1;
                }
            }
            pending.push_back({i, v});
        }
        if (!reduced) break;
        if (offset == 0) return -1;
        change.value = old + offset;
    }
    bool wrote = false;
    for (const Pending& w : pending) {
        if (t.Put(e, w.channel, p, w.value, planes | kPlaneFlagKeepEdited) == kMemOk) {
            wrote = true;
            if (callback) callback(w.channel);
            if (rule->mirrorPlus1) t.Put(rule->mirrorPlus1 - 1u, w.channel, p, w.value, planes);
        }
    }
    return wrote ? 1 : 0;
}

int32_t CChannelLink::LevelAt(int32_t index) const
{
    CElement* e = memory_ ? memory_->GetElement(0) : nullptr;
    uint32_t count = 0;
    const int16_t* table = e ? e->GetScaleTable(&count) : nullptr;
    if (!table || count != kFaderLevelCount) return -36768;
    const int32_t v = table[std::clamp(index, 0, 1023)];
    return v < -14400 ? -14400 : v;
}

int32_t CChannelLink::IndexOfLevel(int32_t level) const
{
    CElement* e = memory_ ? memory_->GetElement(0) : nullptr;
    uint32_t count = 0;
    const int16_t* table = e ? e->GetScaleTable(&count) : nullptr;
    if (!table || count != kFaderLevelCount) return 0;
    if (level < table[1]) return 0;
    if (level >= table[1023]) return 1023;
    int32_t lo = 1, hi = 1023;
    while (hi - lo > 1) {
        const int32_t mid = (lo + hi) / 2;
        if (table[mid] <= level) lo = mid;
        else hi = mid;
    }
    return (level - table[lo] < table[hi] - level) ? lo : hi;
}

}  // namespace vega::tq
