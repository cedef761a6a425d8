// Cue (monitoring) rules: groups of different priority suspend and restore
// each other, last-cue mode keeps one cue, pairs cue together, and the
// selected channel follows a cued channel.
#include "PairLink.h"
#include "Rules.h"

namespace kx3b::rules {

namespace {

struct CueRow {
    uint32_t cue, pair, indicator, group;
};
constexpr CueRow kCueRows[8] = {{207, 30, 216, 2}, {211, 0, 220, 3}, {208, 28, 217, 4}, {209, 76, 218, 4},
                                {210, 90, 219, 4}, {212, 41, 0, 1},  {213, 0, 0, 1},    {214, 0, 0, 1}};

const CueRow* RowOf(uint32_t cue)
{
    for (const CueRow& row : kCueRows)
        if (row.cue == cue)
            return &row;
    return nullptr;
}

// The last four channels of a cue element with a pair element never pair.
bool ExtraPoint(ElementTable e, const CueRow& row, uint32_t ch)
{
    return row.pair != 0 && ch + 4 >= Channels(e, row.cue);
}

bool CurrentPairOn(ElementTable e, uint32_t pair, uint32_t ch)
{
    return pair != 0 && CurrentMemoryValue(e, pair, ch, 0) != 0;
}

void SuspendGroup(ElementTable e, int32_t group, uint32_t planes)
{
    ProtectOverride quiet(e, true);
    for (const CueRow& row : kCueRows)
        if (int32_t(row.group) == group && row.indicator != 0)
            for (uint32_t ch = 0; ch < Channels(e, row.cue); ++ch) {
                W(e, row.indicator, ch, 0, G(e, row.cue, ch, 0), planes & ~0x40u);
                W(e, row.cue, ch, 0, 0, planes & ~0x40u);
            }
}

void ClearGroup(ElementTable e, int32_t group, uint32_t planes)
{
    for (const CueRow& row : kCueRows)
        if (int32_t(row.group) == group)
            for (uint32_t ch = 0; ch < Channels(e, row.cue); ++ch) {
                W(e, row.cue, ch, 0, 0, planes);
                if (row.indicator != 0)
                    W(e, row.indicator, ch, 0, 0, planes);
            }
}

void RestoreGroup(ElementTable e, int32_t group, uint32_t planes)
{
    for (const CueRow& row : kCueRows)
        if (int32_t(row.group) == group && row.indicator != 0)
            for (uint32_t ch = 0; ch < Channels(e, row.cue); ++ch) {
                W(e, row.cue, ch, 0, G(e, row.indicator, ch, 0), planes);
                W(e, row.indicator, ch, 0, 0, planes);
            }
}

// Returns the group restored, or 0.
int32_t ArbitrateCueGroup(ElementTable e, const ValueRecord* r, int32_t c, uint32_t planes)
{
    const int32_t d = G(e, 206, 0, 4);
    const bool lastCue = G(e, 206, 0, 2) == 1;
    if (r->value != 0) {
        if (!lastCue && d != 0 && c < d) {
            SuspendGroup(e, d, planes);
            for (uint32_t i = Channels(e, 215); i-- > 1;)
                W(e, 215, i, 0, G(e, 215, i - 1, 0), planes);
            W(e, 215, 0, 0, d, planes);
        } else if (!lastCue && d != 0 && c > d) {
            ClearGroup(e, d, planes);
            for (int i = 0; i < 4; ++i) {
                const int32_t t = G(e, 215, 0, 0);
                if (t > c)
                    break;
                for (uint32_t k = 0; k + 1 < Channels(e, 215); ++k)
                    W(e, 215, k, 0, G(e, 215, k + 1, 0), planes);
                W(e, 215, Channels(e, 215) - 1, 0, 0, planes);
                if (t >= c)
                    break;
            }
        }
        W(e, 206, 0, 4, c, planes);
        return 0;
    }
    // The cues of the group still on, the one being released among them; a
    // pair counts once, by its odd channel.
    int on = 0;
    for (const CueRow& row : kCueRows) {
        if (int32_t(row.group) != c)
            continue;
        for (uint32_t ch = 0; ch < Channels(e, row.cue); ++ch) {
            if (G(e, row.cue, ch, 0) == 0)
                continue;
            if (!ExtraPoint(e, row, ch) && (ch & 1) == 0 && CurrentPairOn(e, row.pair, ch))
                continue;
            ++on;
        }
    }
    if (on >= 2)
        return 0;
    if (lastCue) {
        W(e, 206, 0, 4, 0, planes);
        return 0;
    }
    const int32_t popped = G(e, 215, 0, 0);
    for (uint32_t k = 0; k + 1 < Channels(e, 215); ++k)
        W(e, 215, k, 0, G(e, 215, k + 1, 0), planes);
    W(e, 215, Channels(e, 215) - 1, 0, 0, planes);
    if (popped != 0 && d < popped)
        RestoreGroup(e, popped, planes);
    W(e, 206, 0, 4, popped, planes);
    return popped;
}

void CueSelectsChannel(ElementTable e, const ValueRecord* r, const CueRow& row, uint32_t planes)
{
    if (r->value != 1 || G(e, 206, 0, 12) != 1 || ExtraPoint(e, row, r->channel))
        return;
    static constexpr int32_t kBase[4] = {0, 64, 88, 96};
    const uint32_t kind = r->elementId == 207 ? 0 : r->elementId == 208 ? 1 : r->elementId == 209 ? 2 : 3;
    Forced(e, 287, 0, 15, kBase[kind] + int32_t(r->channel), planes);
    if (kind == 0 && G(e, 212, r->channel, 0) == 1)
        Forced(e, 212, r->channel, 0, 0, planes);
}

bool AnyOn(ElementTable e, uint32_t element)
{
    for (uint32_t ch = 0; ch < Channels(e, element); ++ch)
        if (G(e, element, ch, 0) != 0)
            return true;
    return false;
}

void SetIndicator(ElementTable e, uint32_t channel, int32_t value, uint32_t planes)
{
    W(e, 350, channel, 0, value, planes);
    if (EditMode(e)) {
        MainBufferOverride live(e);
        W(e, 350, channel, 0, value, planes);
    }
}

void UpdateCueIndicators(ElementTable e, const ValueRecord* r, uint32_t planes)
{
    for (uint32_t ch = 2; ch <= 9; ++ch)
        SetIndicator(e, ch, 0, planes);
    const bool turnedOn = r->value != 0;
    switch (G(e, 206, 0, 4)) {
    case 1:
        for (auto [el, ind] : {std::pair{212u, 7u}, std::pair{213u, 8u}, std::pair{214u, 9u}})
            if ((turnedOn && r->elementId == el) || AnyOn(e, el))
                SetIndicator(e, ind, 1, planes);
        break;
    case 2:
        if (turnedOn || AnyOn(e, 207))
            SetIndicator(e, 2, 1, planes);
        break;
    case 3:
        if (turnedOn || AnyOn(e, 211) || (G(e, 197, 0, 7) <= 1 && G(e, 319, 0, 1) != 0))
            SetIndicator(e, 6, 1, planes);
        break;
    case 4:
        for (auto [el, ind] : {std::pair{208u, 3u}, std::pair{209u, 4u}, std::pair{210u, 5u}})
            if ((turnedOn && r->elementId == el) || AnyOn(e, el))
                SetIndicator(e, ind, 1, planes);
        break;
    default: break;
    }
}

// Steps 2 to 4 of every cue element rule.
void CueCommon(ElementTable e, ValueRecord* r, const CueRow& row, uint32_t planes)
{
    const int32_t restored = ArbitrateCueGroup(e, r, int32_t(row.group), planes);
    if (restored != 0 && G(e, 206, 0, 13) != 0 && !UsesEditBuffer(e, 111) && G(e, 206, 0, 2) == 0) {
        static constexpr uint32_t kFaders[5][2] = {{207, 39}, {211, 111}, {208, 62}, {209, 81}, {210, 95}};
        for (const auto& [cue, fader] : kFaders) {
            const CueRow* cr = RowOf(cue);
            if (int32_t(cr->group) != restored)
                continue;
            for (uint32_t ch = 0; ch < Channels(e, fader); ++ch)
                if (G(e, fader, ch, 0) != 0 && G(e, cue, ch, 0) == 1) {
                    RunRelated(e, cue, ch, 0, 0, planes);
                    if (CElement* x = e[0]->Memory()->Element(cue))
                        x->MarkChanged(ch, 0, 64);
                }
        }
    }
    if (restored == 2 || restored == 4)
        for (const CueRow& cr : kCueRows) {
            if (int32_t(cr.group) != restored || cr.pair == 0)
                continue;
            for (uint32_t ch = 0; ch + 4 < Channels(e, cr.cue); ++ch)
                if (CurrentPairOn(e, cr.pair, ch) && G(e, cr.cue, ch, 0) == 1 && G(e, cr.cue, Partner(ch), 0) == 0) {
                    RunRelated(e, cr.cue, Partner(ch), 0, 1, planes);
                    W(e, cr.cue, Partner(ch), 0, 1, planes);
                }
        }
    if (r->elementId == 211) {
        if (r->channel >= 8 && r->channel <= 11)
            if (CElement* x = e[0]->Memory()->Element(211))
                x->MarkChanged(r->channel, 0, 64);
    } else if (r->elementId == 212) {
        PairFollowIfSet(e, r, planes, 41, 0);
    } else if (r->elementId >= 207 && r->elementId <= 210) {
        CueSelectsChannel(e, r, row, planes);
        if (!ExtraPoint(e, row, r->channel))
            PairFollowIfSet(e, r, planes, row.pair, 0);
    }
    W(e, r->elementId, r->channel, r->parameter, r->value, planes);
    UpdateAllChannelOnStates(e, planes);
    UpdateCueIndicators(e, r, planes);
}

void LastCueExclusion(ElementTable e, const ValueRecord* r, const CueRow& own, uint32_t planes)
{
    for (const CueRow& row : kCueRows)
        for (uint32_t ch = 0; ch < Channels(e, row.cue); ++ch) {
            if (row.cue != r->elementId) {
                W(e, row.cue, ch, 0, 0, planes);
            } else if (ch != r->channel) {
                const bool partner = ch == Partner(r->channel) && !ExtraPoint(e, own, ch) &&
                                     !ExtraPoint(e, own, r->channel) && CurrentPairOn(e, own.pair, ch);
                W(e, row.cue, ch, 0, partner ? r->value : 0, planes);
            }
        }
}

} // namespace

void ClearAllCues(ElementTable e, uint32_t planes)
{
    for (const CueRow& row : kCueRows)
        for (uint32_t ch = 0; ch < Channels(e, row.cue); ++ch)
            W(e, row.cue, ch, 0, 0, planes);
    for (uint32_t i = 0; i < Channels(e, 215); ++i)
        W(e, 215, i, 0, 0, planes);
    W(e, 206, 0, 4, 0, planes);
    UpdateAllChannelOnStates(e, planes);
    for (uint32_t ch = 2; ch <= 9; ++ch)
        Forced(e, 350, ch, 0, 0, planes);
}

// 112: the cue switches of inputs, mixes, matrices, stereo outputs and DCAs.
bool CueProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const CueRow* row = RowOf(r->elementId);
    if (row == nullptr || G(e, 197, 0, 6) == 1)
        return true;
    if (G(e, 206, 0, 2) == 1)
        LastCueExclusion(e, r, *row, planes);
    CueCommon(e, r, *row, planes);
    return true;
}

// 109, 110, 111: the group-1 cue points 213, 214 and 212.
bool GroupOneCueProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const CueRow* row = RowOf(r->elementId);
    if (row == nullptr || G(e, 197, 0, 6) == 1)
        return true;
    const uint32_t el = r->elementId;
    if (r->value != 0) {
        if (el == 213) {
            for (uint32_t ch = 0; ch < Channels(e, 213); ++ch)
                if (ch != r->channel)
                    W(e, 213, ch, 0, 0, planes);
        } else if (el == 214) {
            for (uint32_t ch = 1; ch <= 4; ++ch)
                W(e, 214, ch, 0, 0, planes);
        } else {
            const bool gatePair = PairOn(e, 41, r->channel);
            for (uint32_t ch = 0; ch < 64 && ch < Channels(e, 212); ++ch)
                if (ch != r->channel && !(gatePair && ch == Partner(r->channel)))
                    W(e, 212, ch, 0, 0, planes);
            for (uint32_t ch = 64; ch < 68 && ch < Channels(e, 212); ++ch)
                W(e, 212, ch, 0, 0, planes);
        }
        for (uint32_t other : {212u, 213u, 214u})
            if (other != el)
                for (uint32_t ch = 0; ch < Channels(e, other); ++ch)
                    W(e, other, ch, 0, 0, planes);
        if (G(e, 197, 0, 7) > 1) {
            const uint32_t extra = el == 212 ? 64 : el == 213 ? 8 : 1;
            W(e, el, extra, 0, 1, planes);
        }
    }
    CueCommon(e, r, *row, planes);
    if (r->value == 0)
        for (uint32_t ch = 0; ch < Channels(e, el); ++ch)
            if (G(e, el, ch, 0) == 1)
                W(e, el, ch, 0, 0, planes);
    return true;
}

// 113: cue settings that clear every cue.
bool CueSettingsProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter == 1 || r->parameter == 2 || r->parameter == 13)
        ClearAllCues(e, planes);
    return true;
}

// 116: the console mode switches of element 197.
bool ConsoleModeProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t c = r->channel;
    CElement* x = e[0]->Memory()->Element(197);
    auto intoRange = [&](uint32_t q) {
        const int32_t v = G(e, 197, c, q), lo = x->GetMin(q, c), hi = x->GetMax(q, c);
        if (v < lo || v > hi)
            W(e, 197, c, q, v < lo ? lo : hi, planes);
    };
    switch (r->parameter) {
    case 2: W(e, 197, c, 2, r->value, planes); intoRange(4); break;
    case 4:
        W(e, 197, c, 4, r->value, planes);
        Forced(e, 354, 0, 1, 0, planes);
        W(e, 354, 0, 9, 0, planes);
        break;
    case 5: {
        W(e, 197, c, 5, r->value, planes);
        intoRange(3);
        const CElement* s = e[0]->Memory()->Element(354);
        if (G(e, 354, 0, 8) > s->GetMax(8, 0))
            W(e, 354, 0, 8, 0, planes);
        break;
    }
    case 6: ClearAllCues(e, planes); break;
    case 7: {
        W(e, 354, 0, 1, 0, planes);
        W(e, 354, 0, 8, 0, planes);
        ClearAllCues(e, planes);
        CMixerMemory* m = e[0]->Memory();
        for (uint32_t l = 0; l < m->LibraryCount(); ++l)
            m->Library(l)->UpdateEditedMark(planes);
        break;
    }
    case 9:
        Forced(e, 287, 0, 42, 0, planes);
        W(e, 197, c, 6, 0, planes);
        r->value = 0;
        return false;
    case 10:
        if (r->value == 0) {
            if (CLibraryBase* scenes = e[0]->Memory()->Library(0)) {
                scenes->DropStoreUndo();
                scenes->DropRecallUndo();
                scenes->DropEditUndo();
            }
            CountValueUsage(e);
            CountVscValueUsage(e);
        }
        break;
    default: break;
    }
    if (r->parameter <= 9 && r->parameter != 6)
        W(e, 197, c, 6, 0, planes);
    return true;
}

// 114: element 198's exclusive channels.
bool Element198Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t c = r->channel;
    if (r->parameter <= 1 && c >= 24 && c <= 31)
        W(e, 198, Partner(c), r->parameter, r->value, planes);
    if (r->parameter != 2 || r->value == 0)
        return true;
    int32_t list[2] = {-1, -1};
    if (c <= 7)
        list[0] = int32_t(c + 12);
    else if (c >= 12 && c <= 19)
        list[0] = int32_t(c - 12);
    else {
        static constexpr int8_t kPairs[32][2] = {
            {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {20, 26}, {21, 27}, {22, 30},
            {23, 31}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {8, 26},  {9, 27},
            {10, 30}, {11, 31}, {-1, -1}, {-1, -1}, {8, 20},  {9, 21},  {-1, -1}, {-1, -1}, {10, 22}, {11, 23}};
        if (c < 32) {
            list[0] = kPairs[c][0];
            list[1] = kPairs[c][1];
        }
    }
    for (int32_t ch : list)
        if (ch >= 0)
            W(e, 198, uint32_t(ch), 2, 0, planes);
    return true;
}

// 3: cue indicators reach the live buffer in edit mode.
bool CueIndicatorProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->channel >= 2 && r->channel <= 9 && EditMode(e)) {
        MainBufferOverride live(e);
        W(e, 350, r->channel, r->parameter, r->value, planes);
    }
    return true;
}

} // namespace kx3b::rules
