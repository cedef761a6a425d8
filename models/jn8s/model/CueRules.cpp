// Related procedures of the cue system: which cues may be on together, the
// cue groups that replace one another (with their states saved and brought
// back), the selection that follows a cue and the cue indicators.

#include <algorithm>

#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RelatedProcs.h"

namespace jn8s {
namespace {

uint32_t Channels(CElement* const* el, uint32_t id) { return el[id] ? el[id]->GetChannelCount() : 0; }

// Set while a cue change runs its rules; the memory is used by one thread.
thread_local bool cueHandling = false;

struct CueRow {
    uint32_t cue, pair, saved, group;
};
// Inputs, DCAs, mixes, matrices, stereo, key-ins, effect racks, third source.
constexpr CueRow kCueRows[8] = {{218, 39, 227, 4}, {222, 0, 231, 5}, {219, 33, 228, 6}, {220, 36, 229, 6},
                                {221, 103, 230, 6}, {223, 0, 0, 3},  {224, 0, 0, 2},    {225, 0, 0, 1}};

const CueRow& RowOf(uint32_t cue) {
    for (const CueRow& row : kCueRows)
        if (row.cue == cue)
            return row;
    return kCueRows[0];
}

// Cue elements of channel strips keep four cue points after the channels.
bool HasCuePoints(uint32_t cue) { return cue >= 218 && cue <= 222; }
uint32_t RealChannels(CElement* const* el, uint32_t cue) {
    const uint32_t n = Channels(el, cue);
    return HasCuePoints(cue) && n >= 4 ? n - 4 : n;
}

bool Paired(CElement* const* el, uint32_t pair, uint32_t channel) {
    return pair && (channel & ~1u) + 1 < Channels(el, pair) && Raw(el, pair, channel, 0) != 0;
}

bool AnyOn(CElement* const* el, uint32_t cue) {
    for (uint32_t c = 0; c < Channels(el, cue); ++c)
        if (Raw(el, cue, c, 0) != 0)
            return true;
    return false;
}

bool GroupOn(CElement* const* el, uint32_t group) {
    for (const CueRow& row : kCueRows)
        if (row.group == group && AnyOn(el, row.cue))
            return true;
    return false;
}

void ClearAll(CElement* const* el, uint32_t id, uint32_t planes) {
    for (uint32_t c = 0; c < Channels(el, id); ++c)
        SetEl(el, id, c, 0, 0, planes);
}

void SaveGroup(CElement* const* el, uint32_t group, uint32_t planes) {
    for (const CueRow& row : kCueRows)
        if (row.group == group && row.saved) {
            for (uint32_t c = 0; c < Channels(el, row.cue) && c < Channels(el, row.saved); ++c)
                SetEl(el, row.saved, c, 0, Raw(el, row.cue, c, 0), planes);
            ClearAll(el, row.cue, planes);
        }
}

void ClearGroup(CElement* const* el, uint32_t group, uint32_t planes) {
    for (const CueRow& row : kCueRows)
        if (row.group == group) {
            ClearAll(el, row.cue, planes);
            if (row.saved)
                ClearAll(el, row.saved, planes);
        }
}

// The stack of earlier groups (element 226, index 0 the most recent).
void Push(CElement* const* el, int32_t group, uint32_t planes) {
    for (uint32_t i = Channels(el, 226); i-- > 1;)
        SetEl(el, 226, i, 0, Raw(el, 226, i - 1, 0), planes);
    SetEl(el, 226, 0, 0, group, planes);
}

int32_t Pop(CElement* const* el, uint32_t planes) {
    const int32_t top = Raw(el, 226, 0, 0);
    const uint32_t n = Channels(el, 226);
    for (uint32_t i = 0; i + 1 < n; ++i)
        SetEl(el, 226, i, 0, Raw(el, 226, i + 1, 0), planes);
    SetEl(el, 226, n - 1, 0, 0, planes);
    return top;
}

// Brings back a group's saved states; with the cue interlock a restored cue
// whose fader is up stays off.
void RestoreGroup(CElement* const* el, uint32_t group, uint32_t planes) {
    static constexpr uint32_t kFaders[][2] = {{218, 50}, {222, 121}, {219, 77}, {220, 94}, {221, 108}};
    const bool interlock = Raw(el, 217, 0, 13) != 0;
    for (const CueRow& row : kCueRows) {
        if (row.group != group || !row.saved)
            continue;
        for (uint32_t c = 0; c < Channels(el, row.cue) && c < Channels(el, row.saved); ++c)
            SetEl(el, row.cue, c, 0, Raw(el, row.saved, c, 0), planes);
        if (!interlock)
            continue;
        for (const auto& f : kFaders)
            if (f[0] == row.cue)
                for (uint32_t c = 0; c < RealChannels(el, row.cue) && c < Channels(el, f[1]); ++c)
                    if (Raw(el, row.cue, c, 0) != 0 && Raw(el, f[1], c, 0) != 0) {
                        SetEl(el, row.cue, c, 0, 0, planes);
                        el[row.cue]->MarkChanged(c, 0, 32);
                    }
    }
}

// A paired channel whose cue is on brings its partner's cue on.
void CompletePairs(CElement* const* el, uint32_t group, uint32_t planes) {
    for (const CueRow& row : kCueRows)
        if (row.group == group && row.pair)
            for (uint32_t c = 0; c < RealChannels(el, row.cue); ++c)
                if (Raw(el, row.cue, c, 0) != 0 && Paired(el, row.pair, c) && (c ^ 1u) < RealChannels(el, row.cue) &&
                    Raw(el, row.cue, c ^ 1u, 0) == 0)
                    SetEl(el, row.cue, c ^ 1u, 0, 1, planes);
}

// Cues still on in a group, a paired channel counted once.
uint32_t CountOn(CElement* const* el, uint32_t group) {
    uint32_t count = 0;
    for (const CueRow& row : kCueRows)
        if (row.group == group)
            for (uint32_t c = 0; c < Channels(el, row.cue); ++c)
                if (Raw(el, row.cue, c, 0) != 0 && !((c & 1u) == 0 && Paired(el, row.pair, c)))
                    ++count;
    return count;
}

void Indicators(CElement* const* el, uint32_t planes) {
    for (uint32_t c = 2; c <= 9 && c < Channels(el, 436); ++c)
        Forced(el, 436, c, 0, 0, planes);
    const int32_t group = Raw(el, 217, 0, 4);
    static constexpr uint32_t kIndicator[6] = {9, 8, 7, 2, 6, 0};
    if (group >= 1 && group <= 5) {
        if (GroupOn(el, uint32_t(group)))
            Forced(el, 436, kIndicator[group - 1], 0, 1, planes);
    } else if (group == 6) {
        for (auto [cue, channel] : {std::pair{219u, 3u}, {220u, 4u}, {221u, 5u}})
            if (AnyOn(el, cue))
                Forced(el, 436, channel, 0, 1, planes);
    }
}

// The select code of a channel-strip cue: inputs, mixes + 56, matrices + 72,
// stereo + 80.
int32_t SelectCodeOf(uint32_t cue, uint32_t channel) {
    switch (cue) {
    case 219: return int32_t(channel) + 56;
    case 220: return int32_t(channel) + 72;
    case 221: return int32_t(channel) + 80;
    default: return int32_t(channel);
    }
}

void RunCueSystem(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const CueRow& row = RowOf(r.elementId);
    const bool lastCue = Raw(el, 217, 0, 2) == 1;
    const uint32_t n = row.group;
    int32_t g = Raw(el, 217, 0, 4);

    // 1. One cue at a time.
    if (lastCue) {
        for (const CueRow& other : kCueRows)
            if (other.cue != r.elementId)
                ClearAll(el, other.cue, planes);
        const uint32_t channels = Channels(el, r.elementId), real = RealChannels(el, r.elementId);
        const bool paired = r.channel < real && Paired(el, row.pair, r.channel);
        for (uint32_t c = 0; c < channels; ++c)
            if (c != r.channel)
                SetEl(el, r.elementId, c, 0, paired && c == (r.channel ^ 1u) ? r.value : 0, planes);
    }

    // 2. Cue groups.
    if (r.value != 0) {
        if (!lastCue && int32_t(n) < g) {
            SaveGroup(el, uint32_t(g), planes);
            Push(el, g, planes);
        } else if (!lastCue && int32_t(n) > g) {
            if (g > 0)
                ClearGroup(el, uint32_t(g), planes);
            while (Raw(el, 226, 0, 0) != 0 && Raw(el, 226, 0, 0) <= int32_t(n))
                Pop(el, planes);
        }
        g = int32_t(n);
    } else if (CountOn(el, n) <= 1) {
        if (lastCue) {
            g = 0;
        } else {
            int32_t popped = Pop(el, planes);
            if (popped <= 2)
                popped = 0;
            if (popped > g) {
                RestoreGroup(el, uint32_t(popped), planes);
                if (popped == 4 || popped == 6)
                    CompletePairs(el, uint32_t(popped), planes);
            }
            g = popped;
        }
    }
    SetEl(el, 217, 0, 4, g, planes);

    // 3. A channel cue selects the channel; its partner follows.
    if (r.elementId >= 218 && r.elementId <= 221 && r.channel < RealChannels(el, r.elementId)) {
        if (r.value != 0 && Raw(el, 162, 46, 0) == 1)
            Forced(el, 306, 0, 18, SelectCodeOf(r.elementId, r.channel), planes);
        if (r.value != 0 && r.elementId == 218 && r.channel < Channels(el, 223))
            SetEl(el, 223, r.channel, 0, 0, planes);
        if (Paired(el, row.pair, r.channel))
            SetEl(el, r.elementId, r.channel ^ 1u, 0, r.value, planes);
    }

    // 4, 5.
    SetEl(el, r.elementId, r.channel, r.parameter, r.value, planes);
    UpdateChannelOnSummaries(el, planes);
    Indicators(el, planes);
}

bool Cue(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const bool outer = !cueHandling;
    cueHandling = true;
    RunCueSystem(el, r, planes);
    cueHandling = !outer;
    return true;
}

// Turns off, one by one, every cue of the element that is still on.
void TurnOff(CElement* const* el, uint32_t cue, uint32_t first, uint32_t last, uint32_t planes) {
    for (uint32_t c = first; c <= last && c < Channels(el, cue); ++c)
        if (Raw(el, cue, c, 0) != 0)
            Forced(el, cue, c, 0, 0, planes);
}

// 99: effect rack cues, one at a time.
bool EffectCue(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.value != 0)
        for (uint32_t c = 0; c < Channels(el, 224); ++c)
            if (c != r.channel)
                SetEl(el, 224, c, 0, 0, planes);
    Cue(el, r, planes);
    if (r.value != 0) {
        ClearAll(el, 223, planes);
        ClearAll(el, 225, planes);
    } else {
        TurnOff(el, 224, 0, Channels(el, 224), planes);
    }
    return true;
}

// 100: the third cue source.
bool ThirdSourceCue(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    Cue(el, r, planes);
    if (r.value != 0) {
        for (uint32_t c = 1; c <= 4 && c < Channels(el, 225); ++c)
            if (c != r.channel)
                SetEl(el, 225, c, r.parameter, 0, planes);
        ClearAll(el, 223, planes);
        ClearAll(el, 224, planes);
    } else {
        TurnOff(el, 225, 0, Channels(el, 225), planes);
    }
    return true;
}

// 101: dynamics key-in cues, one input at a time.
bool KeyInCue(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    Cue(el, r, planes);
    if (r.value != 0) {
        for (uint32_t c = 0; c < 56 && c < Channels(el, 223); ++c)
            if (c != r.channel)
                SetEl(el, 223, c, 0, 0, planes);
        ClearAll(el, 224, planes);
    } else {
        TurnOff(el, 223, 0, 55, planes);
    }
    return true;
}

// 103: the cue setup; a change of mode clears every cue.
bool CueSetup(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 1 && r.parameter != 2 && r.parameter != 13 && r.parameter != 14)
        return true;
    for (const CueRow& row : kCueRows)
        ClearAll(el, row.cue, planes);
    ClearAll(el, 226, planes);
    SetEl(el, 217, 0, 4, 0, planes);
    for (uint32_t c = 2; c <= 8 && c < Channels(el, 436); ++c)
        SetEl(el, 436, c, 0, 0, planes);
    UpdateChannelOnSummaries(el, planes);
    if (r.parameter == 14) {
        el[217]->MarkChanged(0, 14, 0x12);
        r.value = 0;
    }
    return true;
}

}  // namespace

bool AnyCueOn(CElement* const* el) {
    for (const CueRow& row : kCueRows)
        if (AnyOn(el, row.cue))
            return true;
    return false;
}

void CueFollow(CElement* const* el, int32_t previousCode, uint32_t busCue, uint32_t busChannel, uint32_t planes) {
    auto busCueOn = [&](int32_t code) {
        if (code >= 56 && code <= 71)
            return Raw(el, 219, uint32_t(code - 56), 0) != 0;
        if (code >= 72 && code <= 79)
            return Raw(el, 220, uint32_t(code - 72), 0) != 0;
        return false;
    };
    if (busChannel >= Channels(el, busCue))
        return;
    const bool follow = busCueOn(previousCode) || Raw(el, busCue, busChannel, 0) != 0;
    if (AnyCueOn(el) && !cueHandling)
        for (const CueRow& row : kCueRows)
            ClearAll(el, row.cue, planes);
    if (!follow)
        return;
    if (cueHandling) {
        ChangeRecord on{busCue, busChannel, 0, 1};
        if (Raw(el, busCue, busChannel, 0) == 0)
            RunCueSystem(el, on, planes);
    } else {
        el[busCue]->SetValue(busChannel, 0, 1, planes, 0);
    }
}

void AddCueRules(RelatedProc* p) {
    p[99] = EffectCue;
    p[100] = ThirdSourceCue;
    p[101] = KeyInCue;
    p[102] = Cue;
    p[103] = CueSetup;
}

}  // namespace jn8s
