#include "TqBusLink.h"

#include "TqChannelLink.h"

namespace vega::tq {

namespace {
constexpr uint32_t kGroupOfBus = 810;
constexpr uint32_t kGroupMasks = 811;

constexpr BusLinkRule R(int32_t a, int32_t b, int32_t c, int32_t f, int32_t l, int32_t ma, int32_t mb = 0)
{
    return {a, b, c, f, l, 1, ma, mb};
}
}  // namespace

const BusLinkRule kBusLinkRules[kBusLinkRuleCount] = {
    R(38, 41, 110, 0, 0, 0),    R(85, 102, 116, 1, 1, 2),   R(90, 107, 121, 1, 22, 2),  R(863, 864, 865, 0, 6, 2),
    R(88, 105, 119, 0, 16, 4),  R(81, 98, 112, 0, 1, 8),    R(84, 101, 115, 0, 0, 64),  R(96, 109, 125, 0, 15, 128),
    R(95, 108, 124, 0, 7, 512), R(82, 99, 113, 0, 0, 256),  R(93, 0, 0, 0, 0, 1024),    R(94, 0, 0, 0, 0, 1024),
    R(79, 0, 0, 0, 1, 1024),    R(78, 0, 0, 0, 0, 1024),    R(783, 784, 785, 0, 0, 512),
    // 15-22: send levels of mixes to matrix m (mask B bit m)
    R(91, 0, 122, 5, 5, 32, 1), R(91, 0, 122, 8, 8, 32, 2), R(91, 0, 122, 11, 11, 32, 4), R(91, 0, 122, 14, 14, 32, 8),
    R(91, 0, 122, 17, 17, 32, 16), R(91, 0, 122, 20, 20, 32, 32), R(91, 0, 122, 23, 23, 32, 64),
    R(91, 0, 122, 26, 26, 32, 128),
    // 23-30: send positions
    R(91, 0, 122, 4, 4, 32, 1), R(91, 0, 122, 7, 7, 32, 2), R(91, 0, 122, 10, 10, 32, 4), R(91, 0, 122, 13, 13, 32, 8),
    R(91, 0, 122, 16, 16, 32, 16), R(91, 0, 122, 19, 19, 32, 32), R(91, 0, 122, 22, 22, 32, 64),
    R(91, 0, 122, 25, 25, 32, 128),
    // 31-38: send on switches
    R(91, 0, 122, 3, 3, 16, 1), R(91, 0, 122, 6, 6, 16, 2), R(91, 0, 122, 9, 9, 16, 4), R(91, 0, 122, 12, 12, 16, 8),
    R(91, 0, 122, 15, 15, 16, 16), R(91, 0, 122, 18, 18, 16, 32), R(91, 0, 122, 21, 21, 16, 64),
    R(91, 0, 122, 24, 24, 16, 128),
    R(315, 316, 317, 0, 1, 1),  R(821, 822, 823, 0, 0, 1),  R(7, 8, 9, 0, 1, 1),        R(804, 805, 806, 0, 0, 1),
    R(876, 877, 878, 0, 0, 1),  R(870, 871, 872, 0, 0, 1),  R(140, 141, 142, 0, 0, 0),  R(394, 395, 396, 0, 0, 0),
};

bool SplitColumn(uint32_t column, uint32_t* kind, uint32_t* channel)
{
    if (column < 24) *kind = 0, *channel = column;
    else if (column < 32) *kind = 1, *channel = column - 24;
    else if (column < 34) *kind = 2, *channel = column - 32;
    else return false;
    return true;
}

int32_t RuleElement(uint32_t rule, uint32_t kind)
{
    if (rule >= kBusLinkRuleCount) return 0;
    const BusLinkRule& r = kBusLinkRules[rule];
    return kind == 0 ? r.mix : kind == 1 ? r.matrix : kind == 2 ? r.stereo : 0;
}

BusLinkContext::BusLinkContext(CMixerMemory* memory, int32_t group) : memory_(memory), group_(group)
{
    if (group >= 1) {
        maskA_ = uint32_t(memRaw(memory, kGroupMasks, uint32_t(group - 1), 0));
        maskB_ = uint32_t(memRaw(memory, kGroupMasks, uint32_t(group - 1), 1));
    }
}

BusLinkContext BusLinkContext::FromColumn(CMixerMemory* memory, uint32_t column)
{
    return BusLinkContext(memory, memRaw(memory, kGroupOfBus, column, 0));
}

bool BusLinkContext::Applies(uint32_t rule) const
{
    if (group_ < 1 || rule >= kBusLinkRuleCount) return false;
    const BusLinkRule& r = kBusLinkRules[rule];
    if ((uint32_t(r.maskA) & maskA_) == 0) return false;
    return r.maskB == 0 || (uint32_t(r.maskB) & maskB_) != 0;
}

bool BusLinkContext::IsMember(uint32_t column) const
{
    return group_ >= 1 && memRaw(memory_, kGroupOfBus, column, 0) == group_;
}

int32_t BusLinkContext::FindOtherMember(int32_t excluded) const
{
    for (uint32_t c = 0; c < 32; ++c)
        if (int32_t(c) != excluded && IsMember(c)) return int32_t(c);
    return -1;
}

void BusLinkContext::DissolveSingleMember() const
{
    int32_t only = -1, count = 0;
    for (uint32_t c = 0; c < 32; ++c)
        if (IsMember(c)) only = int32_t(c), ++count;
    if (count == 1) Tq(memory_->GetElements()).Put(kGroupOfBus, uint32_t(only), 0, 0, kAllPlanes);
}

bool BusLinkContext::AnyMemberFlagged() const
{
    Tq t(memory_->GetElements());
    if (!t.E(394) || !t.E(395)) return false;
    for (uint32_t c = 0; c < 32; ++c)
        if (IsMember(c) && (c < 24 ? t.Raw(394, c, 0) : t.Raw(395, c - 24, 0)) != 0) return true;
    return false;
}

int32_t BusLinkContext::FindMemberForRule(uint32_t rule, int32_t excluded) const
{
    for (uint32_t c = 0; c < 32; ++c) {
        uint32_t kind, ch;
        if (int32_t(c) == excluded || !IsMember(c) || !SplitColumn(c, &kind, &ch)) continue;
        if (RuleElement(rule, kind) != 0) return int32_t(c);
    }
    return -1;
}

int32_t BusLinkPropagator::Propagate(const ChangeRecord& change, uint32_t rule, uint32_t column,
                                     IOutputChLinkAdditionalRelatedProc* additional)
{
    BusLinkContext ctx = BusLinkContext::FromColumn(t_.mem, column);
    if (ctx.Group() < 1 || !ctx.Applies(rule)) return 0;
    uint32_t mask = 0xFFFFFFFFu;
    if (change.elementId == 7 || change.elementId == 315) mask = 0x72C737;
    else if (change.elementId == 8 || change.elementId == 316) mask = 0x52C437;
    const bool narrow = (change.elementId == 7 || change.elementId == 8 || change.elementId == 315 ||
                         change.elementId == 316) && change.parameter == 1;
    for (uint32_t kind = 0; kind < 2; ++kind) {
        const int32_t e = RuleElement(rule, kind);
        if (e == 0) continue;
        const uint32_t count = kind == 0 ? 24 : 8, base = kind == 0 ? 0 : 24;
        int32_t v = change.value;
        for (uint32_t i = 0; i < count; ++i) {
            if (!ctx.IsMember(base + i)) continue;
            if (narrow) {
                const int32_t maxV = t_.Max(uint32_t(e), i, change.parameter);
                v = int32_t((uint32_t(v) | (uint32_t(t_.Raw(uint32_t(e), i, change.parameter)) & (uint32_t(maxV) ^ mask))) &
                            uint32_t(maxV));
            }
            Write(uint32_t(e), i, change.parameter, v);
            if (additional) additional->Run(t_.el, change, kind, i, planes_);
        }
    }
    return 0;
}

void BusLinkPropagator::PairColumns(uint32_t first, uint32_t last)
{
    for (uint32_t i = first & ~1u; i <= (last | 1u) && i + 1 < 34; i += 2) {
        uint32_t kind, ch;
        if (!SplitColumn(i, &kind, &ch)) continue;
        const uint32_t pair = kind == 0 ? 38 : kind == 1 ? 41 : 110;
        if (t_.Raw(pair, ch, 0) == 0) continue;
        const int32_t gi = t_.Raw(kGroupOfBus, i, 0), gj = t_.Raw(kGroupOfBus, i + 1, 0);
        if (gi != 0) {
            if (gj != gi) {
                Write(kGroupOfBus, i + 1, 0, gi);
                if (gj != 0) BusLinkContext(t_.mem, gj).DissolveSingleMember();
            }
        } else if (gj != 0) {
            Write(kGroupOfBus, i, 0, gj);
        }
    }
}

void BusLinkPropagator::SyncFaderMirrors(int32_t group)
{
    BusLinkContext ctx(t_.mem, group);
    for (uint32_t c = 0; c < 32; ++c) {
        if (!ctx.IsMember(c)) continue;
        if (c < 24) t_.SetPlain(140, c, 0, t_.Raw(84, c, 0), kAllPlanes);
        else t_.SetPlain(141, c - 24, 0, t_.Raw(101, c - 24, 0), kAllPlanes);
    }
}

int32_t BusLinkPropagator::PropagateRule(uint32_t rule, uint32_t column)
{
    BusLinkContext ctx = BusLinkContext::FromColumn(t_.mem, column);
    if (ctx.Group() < 1) return 0;
    uint32_t kind, ch;
    if (!SplitColumn(column, &kind, &ch)) return -3;
    const int32_t source = RuleElement(rule, kind);
    if (source == 0 || source > int32_t(kLastTqElement)) return -3;
    if (!ctx.Applies(rule)) return 0;
    const BusLinkRule& r = kBusLinkRules[rule];
    for (int32_t p = r.first; p <= r.last; ++p) {
        const int32_t v = t_.Raw(uint32_t(source), ch, uint32_t(p));
        for (uint32_t c = 0; c < 32; ++c) {
            if (!ctx.IsMember(c)) continue;
            const int32_t e = c < 24 ? r.mix : r.matrix;
            if (e) Write(uint32_t(e), c < 24 ? c : c - 24, uint32_t(p), v);
        }
    }
    return 0;
}

int32_t BusLinkPropagator::PropagateFader(const ChangeRecord& change, uint32_t rule, uint32_t column)
{
    BusLinkContext ctx = BusLinkContext::FromColumn(t_.mem, column);
    if (ctx.Group() < 1) return 0;
    if (ctx.AnyMemberFlagged()) {
        Write(change.elementId, change.channel, change.parameter, change.value);
        SyncFaderMirrors(ctx.Group());
        return 0;
    }
    if (!ctx.Applies(rule)) return 0;
    TqRuleState* state = StateOf(t_.mem);
    CChannelLink local(t_.mem);
    CChannelLink& link = state && state->channelLink ? *state->channelLink : local;
    uint32_t kind, ch;
    if (!SplitColumn(column, &kind, &ch)) return 0;
    const uint32_t mirror = kind == 0 ? 140 : kind == 1 ? 141 : 142;
    const int32_t delta = link.LevelAt(change.value) - link.LevelAt(t_.Raw(mirror, ch, 0));
    for (uint32_t c = 0; c < 32; ++c) {
        if (!ctx.IsMember(c)) continue;
        if (c < 24) Write(84, c, 0, link.IndexOfLevel(link.LevelAt(t_.Raw(140, c, 0)) + delta));
        else Write(101, c - 24, 0, link.IndexOfLevel(link.LevelAt(t_.Raw(141, c - 24, 0)) + delta));
    }
    return 0;
}

void BusLinkPropagator::JoinGroup(uint32_t column, int32_t group)
{
    BusLinkContext ctx(t_.mem, group);
    const int32_t b = ctx.FindOtherMember(int32_t(column));
    if (b < 0) return;
    uint32_t kind, ch;
    if (!SplitColumn(column, &kind, &ch)) return;
    for (uint32_t rule = 1; rule <= 44; ++rule) {
        if (rule == 6 || !ctx.Applies(rule)) continue;
        const int32_t target = RuleElement(rule, kind);
        const int32_t src = ctx.FindMemberForRule(rule, int32_t(column));
        uint32_t skind, sch;
        if (target == 0 || src < 0 || !SplitColumn(uint32_t(src), &skind, &sch)) continue;
        const int32_t se = RuleElement(rule, skind);
        const BusLinkRule& r = kBusLinkRules[rule];
        for (int32_t p = r.first; p <= r.last; p += r.step)
            Write(uint32_t(target), ch, uint32_t(p), t_.Raw(uint32_t(se), sch, uint32_t(p)));
    }
}

void BusLinkPropagator::SpreadGroup(int32_t group)
{
    BusLinkContext ctx(t_.mem, group);
    for (uint32_t rule = 1; rule <= 41; ++rule) {
        if (rule == 6 || !ctx.Applies(rule)) continue;
        const int32_t src = ctx.FindMemberForRule(rule, -1);
        uint32_t skind, sch;
        if (src < 0 || !SplitColumn(uint32_t(src), &skind, &sch)) continue;
        const BusLinkRule& r = kBusLinkRules[rule];
        const int32_t se = RuleElement(rule, skind);
        for (int32_t p = r.first; p <= r.last; ++p) {
            int32_t v = t_.Raw(uint32_t(se), sch, uint32_t(p));
            for (uint32_t c = 0; c < 32; ++c) {
                if (!ctx.IsMember(c)) continue;
                const int32_t e = c < 24 ? r.mix : r.matrix;
                if (e == 0) continue;
                const uint32_t ch = c < 24 ? c : c - 24;
                if ((rule == 39 || rule == 41) && p == 1) v &= t_.Max(uint32_t(e), ch, 1);
                Write(uint32_t(e), ch, uint32_t(p), v);
            }
        }
    }
    SyncFaderMirrors(group);
}

}  // namespace vega::tq
