#include "PortRuleTable.h"

#include <algorithm>

#include "JN8SModelTable.h"

namespace jn8s {

namespace {

// Permission element of the library operations, by kind 3 to 13.
constexpr uint16_t kLibraryPermissions[11] = {386, 387, 388, 389, 390, 391, 392, 393, 394, 395, 377};

bool RuleBefore(const AccessRule& a, const AccessRule& b) {
    if (a.element != b.element)
        return a.element < b.element;
    return a.parameter < b.parameter;
}

}  // namespace

CPortRuleTable::CPortRuleTable(CMixerMemory* memory) : memory_(memory) {}

const std::vector<AccessRule>& CPortRuleTable::SortedRules() {
    static const std::vector<AccessRule> rules = [] {
        std::vector<AccessRule> copy(kAccessRules, kAccessRules + kAccessRulesSize);
        std::sort(copy.begin(), copy.end(), RuleBefore);
        return copy;
    }();
    return rules;
}

const AccessRule* CPortRuleTable::FindRule(Item item) {
    const std::vector<AccessRule>& rules = SortedRules();
    // A row is not less than the key when its element is greater, or equal
    // with a parameter of -1, a key parameter of -1, or a parameter at least the key's.
    auto notLess = [&](const AccessRule& row) {
        return row.element > item.element ||
               (row.element == item.element &&
                (row.parameter == -1 || item.parameter == -1 || row.parameter >= item.parameter));
    };
    auto it = std::partition_point(rules.begin(), rules.end(), [&](const AccessRule& row) { return !notLess(row); });
    if (it == rules.end() || it->element != item.element)
        return nullptr;
    if (it->parameter >= 0 && item.parameter >= 0 && item.parameter < it->parameter)
        return nullptr;
    return &*it;
}

int32_t CPortRuleTable::Raw(uint32_t element, uint32_t channel, uint32_t parameter, bool* present) const {
    CElement* e = memory_ ? memory_->GetElement(element) : nullptr;
    const bool there = e && e->GetChannelCount() > 0 && parameter < e->GetParamCount();
    if (present)
        *present = there;
    return there ? e->GetRawValue(channel % e->GetChannelCount(), parameter) : 0;
}

// A permission element that the memory lacks restricts nothing.
bool CPortRuleTable::Permits(uint32_t permission, uint32_t channel, uint32_t column) const {
    bool present = false;
    const int32_t flag = Raw(permission, channel, column, &present);
    return !present || flag != 0;
}

bool CPortRuleTable::Allow(uint32_t level, uint32_t kind, uint32_t key, uint32_t channel, int32_t value) {
    return CheckPort(level, kind, {uint16_t(key >> 16), int16_t(key & 0xFFFF)}, channel, value);
}

bool CPortRuleTable::CheckPortAllItems(uint32_t level, uint32_t kind, Item item, int32_t port, uint32_t element) const {
    CElement* e = memory_ ? memory_->GetElement(element) : nullptr;
    if (!e)
        return true;
    for (uint32_t ch = 0; ch < e->GetChannelCount(); ++ch)
        if (e->GetRawValue(ch, 0) == port && !CheckPort(level, kind, item, ch, 0))
            return false;
    return true;
}

bool CPortRuleTable::CheckPort(uint32_t level, uint32_t kind, Item item, uint32_t channel, int32_t value) const {
    if (level < 1 || level > 3)
        return true;
    // On the second edition the internal head amps of the ST IN ports also
    // need the inserts patched to those ports.
    if (uint32_t(Raw(438, 0, 1)) == kSecondEditionCode && item.element == 41 && item.parameter >= 0 &&
        item.parameter <= 3 && channel >= 48 && channel <= 55) {
        constexpr uint16_t pairs[4][2] = {{139, 45}, {140, 74}, {141, 91}, {142, 105}};
        for (const auto& pair : pairs)
            if (!CheckPortAllItems(level, kind, {pair[1], -1}, int32_t(channel + 1), pair[0]))
                return false;
    }

    AccessRule rule{};
    if (kind == 2) {
        const AccessRule* found = FindRule(item);
        if (!found)
            return true;
        rule = *found;
    } else if (kind >= 3 && kind <= 13) {
        rule = {0, 0, kLibraryPermissions[kind - 3], 0};
    } else {
        return true;
    }

    uint32_t a = rule.a;
    uint32_t b = rule.b;
    uint32_t ch = channel;
    switch (item.element) {
    case 62:
    case 63:
    case 89:
    case 102:
    case 118:
        ch = uint32_t(std::max<int16_t>(item.parameter, 0));  // the group or DCA number
        break;
    case 127:
        ch = channel + 4;  // effects sit in racks 4 to 7
        break;
    case 149:
    case 150:
    case 151:
    case 152: {
        const int32_t port = Raw(item.element, channel, uint32_t(std::max<int16_t>(item.parameter, 0)));
        a = port == 0 ? 0 : (port >= 31 && port <= 126 ? rule.a : 382);
        b = value == 0 ? 0 : (value >= 31 && value <= 126 ? 381 : rule.b);
        break;
    }
    default:
        break;
    }
    if (a == 0 || a == b) {
        a = b;
        b = 0;
    }
    if (a == 0)
        return true;
    const uint32_t column = level == 1 ? 0 : 1;
    if (!Permits(a, ch, column))
        return false;
    if (b == 0)
        return true;
    if ((b == 368 || b == 371) && item.parameter >= 0) {
        const uint16_t e = item.element;
        const bool pan = e == 67 || e == 69 || e == 85 || e == 116;
        ch = pan ? uint32_t(item.parameter) * 2 : uint32_t(std::max(0, (item.parameter - 3) / 3));
    }
    return Permits(b, ch, column);
}

}  // namespace jn8s
