#include "TqPermission.h"

#include <algorithm>

#include "TqAccess.h"

namespace vega::tq {

namespace {
// The two rows of the console's rule table that are known.
const PermissionRule kKnownRules[] = {
    {73, 4, 448, 4018190, 449, 0},
    {479, 0, 448, 2048, 0, 0},
};
bool RuleLess(const PermissionRule& a, const PermissionRule& b)
{
    return a.element != b.element ? a.element < b.element : a.parameter < b.parameter;
}
}  // namespace

PermissionRuleTable KnownPermissionRules() { return {kKnownRules, uint32_t(std::size(kKnownRules))}; }

CParamPermission::CParamPermission(CMixerMemory* memory)
    : memory_(memory), rules_(std::begin(kKnownRules), std::end(kKnownRules))
{
    std::sort(rules_.begin(), rules_.end(), RuleLess);
}

void CParamPermission::SetRules(std::vector<PermissionRule> rules)
{
    rules_ = std::move(rules);
    std::sort(rules_.begin(), rules_.end(), RuleLess);
}

const PermissionRule* CParamPermission::FindRule(uint32_t elementId, uint32_t parameter) const
{
    auto it = std::lower_bound(rules_.begin(), rules_.end(), elementId,
                               [](const PermissionRule& r, uint32_t e) { return r.element < e; });
    const PermissionRule* any = nullptr;
    for (; it != rules_.end() && it->element == elementId; ++it) {
        if (it->parameter == -1) any = &*it;
        else if (uint32_t(it->parameter) == parameter) return &*it;
    }
    return any;
}

bool CParamPermission::TestWord(uint32_t control, uint32_t column, uint32_t channel, uint32_t mask, bool anyBit) const
{
    if (control == 0) return true;
    const uint32_t n = memChannels(memory_, control);
    if (n == 0) return false;
    if (channel >= n) channel = n - 1;
    const uint32_t word = uint32_t(memRaw(memory_, control, channel, column));
    return anyBit ? (word & mask) != 0 : (word & mask) == mask;
}

bool CParamPermission::TestControl(uint32_t control, uint32_t column, uint32_t channel, uint32_t mask) const
{
    return TestWord(control, column, channel, mask, false);
}

bool CParamPermission::PortTest(uint32_t console, uint32_t column) const
{
    struct Row {
        uint32_t insert, channels, control, mask;
    };
    static const Row kRows[] = {{149, 88, 448, 2048},   {150, 24, 449, 3686406}, {151, 8, 450, 3686406},
                                {151, 8, 451, 3686406}, {755, 88, 448, 2048},    {756, 24, 449, 3686406},
                                {757, 8, 450, 3686406}, {757, 8, 451, 3686406}};
    const int32_t code = console < 8 ? int32_t(65 + console) : int32_t(185 + console);
    for (const Row& r : kRows)
        for (uint32_t i = 0; i < r.channels && i < memChannels(memory_, r.insert); ++i)
            if (memRaw(memory_, r.insert, i, 0) == code && !TestWord(r.control, column, i, r.mask, true)) return false;
    return true;
}

bool CParamPermission::RackMountTest(uint32_t unit, int32_t type, uint32_t column) const
{
    const int32_t present = memRaw(memory_, 132, 0, 0);
    uint32_t first = unit, last = unit;
    if ((present == 5 || type == 5) && unit <= 7) first = 0, last = 7;
    else if ((present == 6 || type == 6) && unit <= 3) first = 0, last = 3;
    for (uint32_t u = first; u <= last; ++u)
        if (memRaw(memory_, 454, std::min(u, memChannels(memory_, 454) ? memChannels(memory_, 454) - 1 : 0), column) == 0)
            return false;
    return true;
}

bool CParamPermission::PatchCodeTest(int32_t code, uint32_t column) const
{
    if (code == 0) return true;
    const bool channel = (code >= 45 && code <= 116) || (code >= 152 && code <= 223) || (code >= 441 && code <= 512);
    return TestWord(channel ? 457 : 458, column, 0, 1, false);
}

bool CParamPermission::IsPermitted(uint32_t mode, uint32_t kind, uint32_t elementId, uint32_t parameter,
                                   uint32_t channel, int32_t value) const
{
    if (mode == 0) return true;
    if (mode > 3) return false;
    const uint32_t column = mode == 1 ? 0 : 1;
    if (kind >= 3 && kind <= 16) {
        struct Global {
            uint32_t control, mask;
            bool needs834;
        };
        static const Global kGlobal[14] = {{462, 16, false}, {462, 8, false}, {462, 32, false}, {462, 1, false},
                                           {462, 2, false},  {461, 1, false}, {461, 2, false},  {462, 4, false},
                                           {461, 4, false},  {461, 8, false}, {454, 1, false},  {461, 2, true},
                                           {461, 1, true},   {462, 2, true}};
        const Global& g = kGlobal[kind - 3];
        if (g.needs834 && memRaw(memory_, 834, 0, column) == 0) return false;
        return TestWord(g.control, column, 0, g.mask, false);
    }
    if (kind != 2) return true;
    const PermissionRule* rule = FindRule(elementId, parameter);
    if (!rule) return true;
    bool ok;
    switch (elementId) {
    case 46: case 759: ok = PortTest(channel, column); break;
    case 69: case 70: case 96: case 109: case 125: ok = TestControl(rule->control, column, parameter, rule->mask); break;
    case 132: ok = RackMountTest(channel, value, column); break;
    case 148: case 149: case 150: case 151: case 152: case 752: case 753: case 755: case 756: case 757: case 758:
    case 778: case 779: case 157: case 158: case 167: case 168: case 169: case 170: case 171: case 172:
        ok = TestControl(rule->control, column, 0, rule->mask);
        break;
    case 159: case 160: case 161: case 162: case 163: case 164: case 165: case 166:
        ok = PatchCodeTest(memRaw(memory_, elementId, channel, parameter), column) && PatchCodeTest(value, column);
        break;
    case 802: {
        uint32_t field = 0;
        const uint32_t word = uint32_t(memRaw(memory_, 813, 0, 0));
        const uint32_t raw = (word >> (3 * (parameter / 3))) & 7;
        if (raw > 5) ok = true;
        else {
            getChannelOrderField(&field, word, parameter / 3);
            ok = TestWord(449, column, field, rule->mask, true);
        }
        break;
    }
    case 808: ok = TestControl(rule->control, column, 2 * channel + 72, rule->mask); break;
    case 809: case 866:
        if (channel <= 37) ok = TestControl(454, column, channel >> 1, rule->mask);
        else if (channel <= 53) ok = TestControl(455, column, (channel - 38) >> 1, rule->mask);
        else ok = true;
        break;
    default: ok = TestControl(rule->control, column, channel, rule->mask); break;
    }
    if (!ok) return false;
    if (rule->sendControl) {
        uint32_t index;
        switch (elementId) {
        case 73: case 75: case 91: case 122:
            if (parameter < 3) return true;
            index = (parameter - 3) / 3;
            break;
        case 74: case 76: case 92: case 123: index = parameter * 2; break;
        default: return true;
        }
        return TestControl(rule->sendControl, column, index, 1024);
    }
    return true;
}

}  // namespace vega::tq
