// Input channel link groups: propagation of a change to the other members,
// group joins and group synchronisation.
#include <cstdlib>
#include <vector>

#include "Jn8sPatch.h"
#include "Jn8sSupport.h"

namespace jn8s {

namespace {

constexpr uint8_t kStereo = 0x01, kMono = 0x02, kPartnerOnly = 0x04, kOffset = 0x80;
constexpr uint32_t kGroupElement = 133, kLinkSettings = 18, kOffsetFlags = 19;

struct Rule {
    uint8_t parameter;
    uint8_t flags;
    uint16_t mirror;     // element id + 1, 0 none
    uint16_t condition;  // element id + 1, 0 none
};

struct Row {
    uint32_t element;
    std::vector<Rule> rules;
};

std::vector<Rule> Params(std::initializer_list<int> params, uint8_t flags, uint16_t mirror = 0, uint16_t condition = 0)
{
    std::vector<Rule> r;
    for (int p : params) r.push_back({uint8_t(p), flags, mirror, condition});
    return r;
}
std::vector<Rule> Range(int first, int last, uint8_t flags)
{
    std::vector<Rule> r;
    for (int p = first; p <= last; ++p) r.push_back({uint8_t(p), flags, 0, 0});
    return r;
}
std::vector<Rule> Join(std::vector<Rule> a, const std::vector<Rule>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The link rule table, sorted by element and, within a row, by parameter.
const std::vector<Row>& LinkRules()
{
    static const std::vector<Row> rows = {
        {6, Params({0, 1}, 0x01)},
        {42, Params({0}, 0x05)},
        {43, Params({0, 1}, 0x05)},
        {44, Params({0, 2}, 0x05)},
        {45, Params({0, 1}, 0x01)},
        {46, Params({0, 1}, 0x01)},
        {48, Params({0}, 0x03)},
        {49, Params({1}, 0x05, 428)},
        {50, Params({0}, 0x83, 423, 315)},
        {51, Params({0, 1}, 0x03)},
        {54, Join(Params({0, 1, 2}, 0x03), Range(5, 16, 0x03))},
        {57, Join(Params({0, 1, 2}, 0x03), Range(5, 16, 0x03))},
        {59, Params({0, 1}, 0x03)},
        {60, Range(1, 22, 0x03)},
        {62, Range(0, 7, 0x05)},
        {63, Range(0, 7, 0x05)},
        {64, Params({0}, 0x05)},
        {65, Params({0}, 0x05)},
        {66, Range(3, 50, 0x03)},
        {67, Range(0, 7, 0x05)},
        {68, Range(3, 26, 0x03)},
        {69, Range(0, 3, 0x05)},
        {170, Params({0}, 0x05)},
        {236, Params({0}, 0x05)},
        {260, Params({0, 1}, 0x05)},
        {421, Params({1}, 0x83, 0, 315)},
        {428, Params({0}, 0x03)},
    };
    return rows;
}

const std::vector<Rule>* RulesOf(uint32_t element)
{
    for (const Row& row : LinkRules())
        if (row.element == element) return &row.rules;
    return nullptr;
}

struct SyncRow {
    uint32_t element;
    std::vector<Rule> rules;
    uint32_t category;
    uint32_t selector;
};

const std::vector<SyncRow>& SyncRows()
{
    static const std::vector<SyncRow> rows = [] {
        constexpr uint32_t kAll = CChannelLink::kAlways;
        std::vector<SyncRow> r;
        auto add = [&](uint32_t e, uint32_t category, uint32_t selector = 0) {
            r.push_back({e, *RulesOf(e), category, selector});
        };
        add(260, kAll);
        add(421, 0x01);
        add(42, kAll);
        add(43, kAll);
        add(44, kAll);
        add(45, 0x40);
        add(46, 0x80);
        add(48, 0x10);
        add(50, 0x20);
        add(51, 0x100);
        add(54, 0x02);
        add(57, 0x04);
        add(59, 0x08);
        add(60, 0x08);
        add(62, kAll);
        add(63, kAll);
        for (uint32_t p = 3; p <= 50; ++p) {
            const uint32_t j = (p - 3) / 3;
            r.push_back({66, {{uint8_t(p), 0x03, 0, 0}}, kAll, (0x10u << j) | ((p - 3) % 3 == 0 ? 2u : 1u)});
        }
        add(67, kAll);
        for (uint32_t p = 3; p <= 26; ++p) {
            const uint32_t j = (p - 3) / 3;
            r.push_back({68, {{uint8_t(p), 0x03, 0, 0}}, kAll, (0x100000u << j) | ((p - 3) % 3 == 0 ? 8u : 4u)});
        }
        add(69, kAll);
        add(64, kAll);
        add(65, kAll);
        add(170, kAll);
        r.push_back({218, {{0, 0x01, 0, 0}}, kAll, 0});
        r.push_back({223, {{0, 0x01, 0, 0}}, kAll, 0});
        add(236, kAll);
        add(6, kAll);
        add(49, kAll);
        return r;
    }();
    return rows;
}

int32_t Level(const int16_t* table, int32_t position)
{
    if (position < 0) position = 0;
    if (position > 1023) position = 1023;
    const int16_t v = table[position];
    return v == int16_t(0x8000) ? -14400 : v;
}

uint32_t MapChannel(uint32_t key, uint32_t i)
{
    if (key == CChannelLink::kIdentityKey) return i;
    return (key & 0xFFFF) + (key >> 16) * i;
}

bool IsStereo(uint32_t c) { return c >= 48; }

}  // namespace

uint32_t CChannelLink::SearchFaderLevel(const int16_t* table, int32_t level)
{
    if (level > table[1023]) return 1023;
    int32_t lo = 0, hi = 1023;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (table[mid] > level) hi = mid - 1;
        else if (table[mid] < level) lo = mid + 1;
        else return uint32_t(mid);
    }
    return uint32_t(hi < 0 ? 0 : hi);
}

int32_t CChannelLink::FindFirstInGroup(uint32_t group, uint32_t groupElement, uint32_t count) const
{
    if (group < 1 || group > 30) return -1;
    CElement* const* el = memory_->GetElements();
    for (uint32_t c = 0; c < count; ++c)
        if (Raw(el, groupElement, c, 0) == int32_t(group)) return int32_t(c);
    return -1;
}

int32_t CChannelLink::IsGroupOffsetOff(uint32_t group) const
{
    if (group < 1 || group > 30) return -994;
    return Raw(memory_->GetElements(), kOffsetFlags, group - 1, 0) == 0 ? 1 : 0;
}

MemStatus CChannelLink::PropagateChange(uint32_t planes, ChangeRecord& record, uint32_t kind, uint32_t categoryMask,
                                        const uint32_t* selectorWord, uint32_t referenceWord,
                                        const CallbackFrame* frame, uint32_t key)
{
    CElement* const* el = memory_->GetElements();
    const uint32_t x = record.elementId, c = record.channel, p = record.parameter;
    const int32_t v = record.value;
    if (kind != 0 || c >= 56 || c + 1 == exclusion_[0] || c + 1 == exclusion_[1]) return kOk;
    const int32_t g = Raw(el, kGroupElement, c, 0);
    if (g == 0) return kOk;
    const std::vector<Rule>* rules = RulesOf(x);
    if (!rules) return kOk;
    const Rule* rule = nullptr;
    for (const Rule& r : *rules)
        if (r.parameter == p) rule = &r;
    if (!rule) return kOk;
    const bool mono = c < 48;
    if (!(rule->flags & (mono ? kMono : kStereo))) return kOk;
    const bool offsetFlag = g >= 1 && g <= 30 && Raw(el, kOffsetFlags, uint32_t(g - 1), 0) != 0;
    const bool rel = x == 421 && c <= 55 && offsetFlag;
    const bool validW = (referenceWord & 0x8000) == 0;
    const int16_t* table = el[0]->GetLookupTable();

    if (rule->condition && Raw(el, rule->condition - 1u, c, 0) != 0) {
        if (!validW || !offsetFlag || rel) return kOk;
        const uint32_t w = referenceWord & 0xFF;
        const uint32_t u = MapChannel(key, c);
        auto write = [&](uint32_t element, uint32_t ch, uint32_t prm, int32_t value) {
            if (el[element]->WriteRawValue(ch, prm, value, planes) == kOk) el[element]->MarkChanged(ch, prm, planes);
        };
        write(w, u, 0, v);
        if (!mono) {
            write(w, u ^ 1u, 0, v);
            write(x, u ^ 1u, p, v);
        }
        for (uint32_t i = 0; i < 56; ++i)
            if (i != c && Raw(el, kGroupElement, i, 0) == g) write(w, i, 0, Raw(el, x, i, p));
        return kOk;
    }

    const uint32_t s0 = uint32_t(Raw(el, kLinkSettings, 0, 0));
    const uint32_t s1 = uint32_t(Raw(el, kLinkSettings, 0, 1));
    const bool categoryOn = s0 == kAlways || (categoryMask & s0) != 0;
    if (mono && !categoryOn) return kOk;
    int32_t d = 0;
    const bool faderOffset = validW && offsetFlag && table;
    if (faderOffset) d = Level(table, v) - Level(table, Raw(el, referenceWord & 0xFF, MapChannel(key, c), 0));
    int32_t delta = 0;
    uint32_t passes = 1;
    if (rel) {
        delta = v - Raw(el, x, c, p);
        passes = std::abs(delta) > 1 ? 2 : 1;
    }
    const int32_t originalDelta = delta;
    MemStatus result = kOk;
    std::vector<int32_t> list;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        list.clear();
        const bool last = pass + 1 == passes;
        for (uint32_t i = (rule->flags & kPartnerOnly) ? 48 : 0; i <= 55; ++i) {
            if (i == c || Raw(el, kGroupElement, i, 0) != g || i + 1 == exclusion_[0] || i + 1 == exclusion_[1])
                continue;
            const bool partner = !mono && IsStereo(i) && i == (c ^ 1u);
            if (!categoryOn && i < 48) continue;
            if ((rule->flags & kPartnerOnly) && !partner) continue;
            if (!partner && selectorWord && *selectorWord != 0) {
                const uint32_t gw = *selectorWord;
                const uint32_t h = gw & s1;
                const bool refused = s1 == 0 || ((gw & 0x5) ? (h & 0x5) == 0 : (h & 0xA) == 0) ||
                                     (h & 0x0FFFFFF0u) == 0;
                if (refused) continue;
            }
            if (mono && i >= 48 && g <= 26 && !(rule->flags & kMono)) continue;
            if (!mono && i < 48 && g > 26 && !(rule->flags & kStereo)) continue;
            if (!mono && !categoryOn && !partner) continue;
            int32_t value = v;
            if (rel) {
                const int32_t stored = Raw(el, x, i, p);
                value = stored + delta;
                if (value < 0 || value > 72) {
                    if (Raw(el, 421, i, 4) == 0) continue;
                    if (last) return kBadRange;
                    delta = value < 0 ? -stored : 72 - stored;
                    if (delta == 0) return kBadRange;
                    continue;
                }
            } else if (faderOffset) {
                value = int32_t(SearchFaderLevel(table, Level(table, Raw(el, referenceWord & 0xFF, i, 0)) + d));
            }
            list.push_back(value);
            list.push_back(int32_t(i));
        }
    }
    if (list.empty()) return result;
    if (rel && delta != originalDelta) record.value = v + delta - originalDelta;
    const uint32_t count = uint32_t(list.size() / 2);
    const uint32_t changed = el[x]->SetValueList(p, list.data(), count, planes);
    if (changed == 0) return kOk;
    if (frame && frame->function)
        for (uint32_t k = 0; k < count; ++k) frame->function(el, frame->user, frame->word, uint32_t(list[2 * k + 1]), planes);
    if (rule->mirror) el[rule->mirror - 1u]->SetValueList(p, list.data(), count, planes);
    return MemStatus(changed);
}

int32_t CChannelLink::SyncChannel(const uint32_t masks[2], uint32_t a, uint32_t b, uint32_t kind, uint32_t planes)
{
    if (kind != 0 || a == b) return -995;
    CElement* const* el = memory_->GetElements();
    const int32_t g = Raw(el, kGroupElement, b, 0);
    const bool skipOffset = g >= 1 && g <= 30 && IsGroupOffsetOff(uint32_t(g)) == 0;
    const bool samePair = a >= 48 && b >= 48 && (a ^ 1u) == b;
    for (const SyncRow& row : SyncRows()) {
        if (row.category != kAlways && (row.category & masks[0]) == 0) continue;
        if (row.selector != 0 && (row.selector & masks[1]) != row.selector) continue;
        for (const Rule& rule : row.rules) {
            if (skipOffset && (rule.flags & kOffset)) continue;
            auto applies = [&](uint32_t ch) { return (rule.flags & (ch < 48 ? kMono : kStereo)) != 0; };
            if (!applies(a) || !applies(b)) continue;
            if ((rule.flags & kPartnerOnly) && !samePair) continue;
            Forced(el, row.element, a, rule.parameter, Raw(el, row.element, b, rule.parameter), planes);
        }
    }
    return 0;
}

void CChannelLink::SyncAllGroups(uint32_t kind, const uint32_t masks[2])
{
    if (kind != 0) return;
    CElement* const* el = memory_->GetElements();
    const uint32_t count = el[kGroupElement]->GetChannelCount();
    for (uint32_t g = 1; g <= 30; ++g) {
        const int32_t first = FindFirstInGroup(g, kGroupElement, count);
        if (first < 0) continue;
        for (uint32_t j = 0; j < count; ++j)
            if (int32_t(j) != first && Raw(el, kGroupElement, j, 0) == int32_t(g))
                SyncChannel(masks, j, uint32_t(first), kind, kAllPlanes);
    }
}

void CChannelLink::CopyFaderToLinkReference(uint32_t planes, uint32_t kind, const uint32_t masks[2], uint32_t group,
                                            uint32_t channel)
{
    if (kind != 0 || group > 30 || !(masks[0] & 0x20)) return;
    CElement* const* el = memory_->GetElements();
    for (uint32_t i = 0; i < el[kGroupElement]->GetChannelCount(); ++i) {
        const int32_t gi = Raw(el, kGroupElement, i, 0);
        if (i == channel || (gi != 0 && (group == 0 || gi == int32_t(group)))) SetEl(el, 129, i, 0, Raw(el, 50, i, 0), planes);
    }
}

MemStatus CChannelLink::AssignToGroup(uint32_t planes, ChangeRecord& record, uint32_t)
{
    CElement* const* el = memory_->GetElements();
    const uint32_t e = record.channel;
    const uint32_t count = el[kGroupElement]->GetChannelCount();
    const int32_t first = FindFirstInGroup(uint32_t(record.value), kGroupElement, count);
    MemStatus result = kOk;
    const bool stereo = e >= 48;
    if (stereo) {
        if (record.value == 0) record.value = int32_t((e - 48) / 2 + 27);
        result = SetEl(el, kGroupElement, e ^ 1u, 0, record.value, planes);
        if (result == kUnchanged) result = kOk;
        if (result != kOk) return result;
        SetEl(el, 129, e ^ 1u, 0, Raw(el, 50, e ^ 1u, 0), planes);
    }
    const uint32_t masks[2] = {uint32_t(Raw(el, kLinkSettings, 0, 0)), uint32_t(Raw(el, kLinkSettings, 0, 1))};
    if (record.value != 0) {
        const uint32_t all[2] = {kAlways, masks[1]};
        CopyFaderToLinkReference(planes, 0, all, uint32_t(record.value), e);
    }
    if (first >= 0) {
        exclusion_[0] = e + 1;
        exclusion_[1] = stereo ? (e ^ 1u) + 1 : 0;
        SyncChannel(masks, e, uint32_t(first), 0, planes);
        if (stereo) SyncChannel(masks, e ^ 1u, uint32_t(first), 0, planes);
        exclusion_[0] = exclusion_[1] = 0;
    }
    return result;
}

}  // namespace jn8s
