// Related procedures of console-wide state: access levels, assignment lists,
// racks, date and time settings and the smaller switches of the setup.

#include <algorithm>
#include <span>

#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RelatedProcs.h"

namespace jn8s {
namespace {

uint32_t Channels(CElement* const* el, uint32_t id) { return el[id] ? el[id]->GetChannelCount() : 0; }
uint32_t Params(CElement* const* el, uint32_t id) { return el[id] ? el[id]->GetParamCount() : 0; }

// 1: switched on, the assignments of kind 3 in 241 and 242 are cleared.
bool AssignSwitch(CElement* const* el, ChangeRecord& r, uint32_t) {
    if (r.parameter == 0 && r.value == 1)
        for (uint32_t id : {241u, 242u})
            if (Raw(el, id, 0, 0) == 3)
                SetEl(el, id, 0, 0, 0, 0);
    return true;
}

// 21: the day stays within the month (channel 0 year - 2000, 1 month 0-11,
// 2 day 0-30).
bool Date(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.channel > 1 || Channels(el, r.elementId) < 3)
        return true;
    const int32_t year = 2000 + (r.channel == 0 ? r.value : Raw(el, r.elementId, 0, 0));
    const int32_t month = r.channel == 1 ? r.value : Raw(el, r.elementId, 1, 0);
    static constexpr int32_t kLastDay[12] = {30, 27, 30, 29, 30, 29, 30, 30, 29, 30, 29, 30};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int32_t last = month == 1 && leap ? 28 : kLastDay[std::clamp(month, 0, 11)];
    if (Raw(el, r.elementId, 2, 0) > last)
        SetEl(el, r.elementId, 2, 0, last, planes);
    return true;
}

bool ForcedZero(CElement* const*, ChangeRecord& r, uint32_t) {
    r.value = 0;
    return true;
}

// 26: parameter 1 clears parameter 2.
bool ClearsNext(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter == 1)
        SetEl(el, r.elementId, r.channel, 2, 0, planes);
    return true;
}

// 54, 55, 129: assignment lists 241-244; an assignment (kind, number) is held
// once: the others holding it are cleared.
bool SameAssignment(CElement* const* el, uint32_t id, uint32_t ch, int32_t kind, int32_t number) {
    return Raw(el, id, ch, 0) == kind && (kind == 1 || Raw(el, id, ch, 1) == number);
}

void ClearSame(CElement* const* el, uint32_t id, uint32_t ch, int32_t kind, int32_t number, uint32_t planes) {
    if (ch < Channels(el, id) && SameAssignment(el, id, ch, kind, number)) {
        SetEl(el, id, ch, 0, 0, planes);
        SetEl(el, id, ch, 1, 0, planes);
    }
}

bool Assignment(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter > 1)
        return true;
    const int32_t kind = r.parameter == 0 ? r.value : Raw(el, r.elementId, r.channel, 0);
    const int32_t number = r.parameter == 1 ? r.value : Raw(el, r.elementId, r.channel, 1);
    struct Slot {
        uint32_t id, ch;
    };
    static constexpr Slot kOf241[] = {{243, 1}, {244, 0}}, kOf243First[] = {{243, 1}},
                          kOf243Second[] = {{243, 0}, {241, 0}, {242, 0}, {244, 0}},
                          kOf244[] = {{241, 0}, {242, 0}, {243, 1}};
    std::span<const Slot> others;
    switch (r.elementId) {
    case 241:
    case 242:
        others = kOf241;
        if (r.parameter == 0 && r.value == 3 && Raw(el, 295, 0, 0) == 1)
            SetEl(el, 295, 0, 0, 0, 0);
        break;
    case 243:
        others = r.channel == 0 ? std::span<const Slot>(kOf243First) : std::span<const Slot>(kOf243Second);
        break;
    default:  // 244
        others = kOf244;
        break;
    }
    for (const Slot& s : others)
        ClearSame(el, s.id, s.ch, kind, number, planes);
    return true;
}

// 75: 284 and 285 take one value on every channel.
bool OneValue(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    for (uint32_t id : {284u, 285u})
        for (uint32_t c = 0; c < Channels(el, id); ++c)
            SetEl(el, id, c, r.parameter, r.value, planes);
    return true;
}

// 76: exclusive choices of element 279.
bool ExclusiveChoices(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t e = r.elementId, c = r.channel;
    if (r.parameter >= 1 && r.parameter <= 3 && r.value == 1) {
        for (uint32_t p = 1; p <= 3; ++p)
            if (p != r.parameter)
                SetEl(el, e, c, p, 0, planes);
    } else if (r.parameter == 4 || r.parameter == 5) {
        const uint32_t other = r.parameter == 4 ? 5 : 4;
        const int32_t o = Raw(el, e, c, other);
        if ((r.value > 12 && o >= 1 && o <= 12) || (r.value <= 12 && o > 12))
            SetEl(el, e, c, other, 0, planes);
    } else if (r.parameter == 13) {
        SetEl(el, e, c, 13, r.value, planes & ~0x14u);
        return false;
    }
    return true;
}

// 78: pairs of parameters of 361 mark each other.
bool MarkPartner(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter <= 3)
        el[r.elementId]->MarkChanged(r.channel, r.parameter ^ 1u, planes);
    return true;
}

void AllToStaticDefault(CElement* const* el, uint32_t id, uint32_t planes) {
    for (uint32_t c = 0; c < Channels(el, id); ++c)
        for (uint32_t p = 0; p < Params(el, id); ++p)
            SetEl(el, id, c, p, el[id]->GetStaticDefault(p), planes);
}

void AllToStaticDefaultChannel(CElement* const* el, uint32_t id, uint32_t ch, uint32_t planes) {
    for (uint32_t p = 0; p < Params(el, id); ++p)
        SetEl(el, id, ch, p, el[id]->GetStaticDefault(p), planes);
}

// 92: a change of 184 resets 191.
bool Resets191(CElement* const* el, ChangeRecord&, uint32_t planes) {
    AllToStaticDefault(el, 191, planes);
    return true;
}

// 93: parameter 3 is spread to parameter 2 of the listed elements.
bool Spread(CElement* const* el, ChangeRecord& r, uint32_t) {
    if (r.parameter == 3)
        for (uint32_t id : {44u, 73u, 90u, 104u, 120u})
            for (uint32_t c = 0; c < Channels(el, id); ++c)
                SetEl(el, id, c, 2, r.value, 0);
    return true;
}

// 106: 189 parameters 4 and 5 are shown in 306 and 162.
bool Mirror189(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter == 4)
        SetEl(el, 306, 0, 15, r.value, planes);
    else if (r.parameter == 5)
        SetEl(el, 162, 22, 0, r.value, planes);
    return true;
}

// 107: parameter 1 takes parameter 2 into parameter 3.
bool Copy2To3(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter == 1)
        SetEl(el, r.elementId, r.channel, 3, Raw(el, r.elementId, r.channel, 2), planes);
    return true;
}

// 112: parameters 3-6 are one choice over every channel.
bool OneChoice(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter >= 3 && r.parameter <= 6 && r.value == 1)
        for (uint32_t c = 0; c < Channels(el, r.elementId); ++c)
            for (uint32_t p = 3; p <= 6; ++p)
                SetEl(el, r.elementId, c, p, 0, planes);
    return true;
}

// 116: frame numbers stay below the frame rate; a frame equal to the rate's
// value is kept as the console keeps it.
bool FrameRate(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    static constexpr int32_t kRates[6] = {30, 30, 29, 29, 25, 24};
    if (r.parameter != 5 || r.value < 0 || r.value > 5)
        return true;
    const int32_t v = kRates[r.value];
    for (uint32_t p : {6u, 7u}) {
        if (p >= Params(el, r.elementId))
            continue;
        const int32_t t = Raw(el, r.elementId, r.channel, p);
        if ((t & 0xFF) > v)
            SetEl(el, r.elementId, r.channel, p, (t & ~0xFF) | (v - 1), planes);
    }
    return true;
}

// 117: a table row marks its entry of 255.
bool MarkEntry(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.channel < 1000 && r.channel < Channels(el, 255))
        el[255]->MarkChanged(r.channel, 0, planes);
    return true;
}

// 118: parameter 3 clears parameter 0.
bool Clears0(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter == 3)
        SetEl(el, r.elementId, r.channel, 0, 0, planes);
    return true;
}

// Access-level copies: the settings of 162, 163 and 181 are kept per level.
void LevelCopy(CElement* const* el, const ChangeRecord& r, uint32_t level0, uint32_t level1, uint32_t planes) {
    const int32_t level = Raw(el, 362, 0, 0);
    if (level == 0)
        SetEl(el, level0, r.channel, r.parameter, r.value, planes);
    else if (level == 1 && Raw(el, 386, 0, 0) == 1)
        SetEl(el, level1, r.channel, r.parameter, r.value, planes);
}

// 87: element 163.
bool Access163(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.channel == 0) {
        if (r.value == 1 || r.value == 2) {
            const int32_t flip = r.value == 2 ? 1 : 0;
            SetEl(el, 306, 0, 12, Raw(el, 306, 0, 7) ^ flip, planes);
            SetEl(el, 306, 0, 13, Raw(el, 306, 0, 8) ^ flip, planes);
        } else {
            SetEl(el, 306, 0, 13, Raw(el, 306, 0, 12), planes);
        }
    }
    LevelCopy(el, r, 452, 454, planes);
    return true;
}

// 88: element 162.
bool Access162(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.channel == 21 && r.value == 1)
        SetEl(el, 306, 0, 14, Raw(el, 306, 0, 11), planes);
    else if (r.channel == 22)
        SetEl(el, 189, 0, 5, r.value, planes);
    LevelCopy(el, r, 451, 453, planes);
    return true;
}

// 119: element 181.
bool Access181(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    LevelCopy(el, r, 455, 456, planes);
    if (r.parameter == 0 && !el[0]->GetBulkWriteFlag()) {
        SetEl(el, r.elementId, r.channel, r.parameter, r.value, planes);
        for (uint32_t id : {181u, 455u, 456u})
            for (uint32_t p : {1u, 2u})
                if (el[id] && r.channel < Channels(el, id))
                    SetEl(el, id, r.channel, p, el[id]->GetMin(p, r.channel), planes);
    }
    return true;
}

// 132: the access level brings in the settings kept for it.
bool AccessLevel(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 0 || !(r.value == 0 || (r.value == 1 && Raw(el, 386, 0, 0) != 0)))
        return true;
    const uint32_t from[3] = {r.value == 0 ? 451u : 453u, r.value == 0 ? 452u : 454u, r.value == 0 ? 455u : 456u};
    const uint32_t to[3] = {162, 163, 181};
    for (int i = 0; i < 3; ++i)
        for (uint32_t c = 0; c < Channels(el, to[i]) && c < Channels(el, from[i]); ++c)
            for (uint32_t p = 0; p < Params(el, to[i]) && p < Params(el, from[i]); ++p)
                SetEl(el, to[i], c, p, Raw(el, from[i], c, p), planes);
    return true;
}

// 130: channel 0 tells whether any of channels 1-4 is set.
bool AnyOf(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.channel < 1 || r.channel > 4)
        return true;
    bool any = r.value != 0;
    for (uint32_t c = 1; c <= 4 && !any; ++c)
        any = c != r.channel && c < Channels(el, r.elementId) && Raw(el, r.elementId, c, r.parameter) != 0;
    SetEl(el, r.elementId, 0, r.parameter, any ? 1 : 0, planes);
    return true;
}

// 131: parameters 0-5 of 360 are one choice; 306 parameter 41 names it.
bool OneOfSix(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter > 5)
        return true;
    SetEl(el, 306, 0, 41, r.value == 0 ? 0 : r.parameter == 0 ? 2 : r.parameter == 1 ? 1 : 0, planes);
    if (r.value != 0)
        for (uint32_t p = 0; p < Params(el, r.elementId); ++p)
            if (p != r.parameter)
                SetEl(el, r.elementId, r.channel, p, 0, planes);
    return true;
}

// 89: the mount type of a rack. A GEQ, effect or other device leaving or
// arriving resets its settings; a rack that leaves its type frees its sides.
bool RackMount(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t rack = r.channel;
    const int32_t o = Raw(el, 125, rack, 0), n = r.value;
    if (o == 1 || o == 2 || n == 1 || n == 2) {
        for (uint32_t p = 0; p < Params(el, 126); ++p)
            SetEl(el, 126, rack, p, el[126]->GetStaticDefault(p), planes);
        if (n == 2)
            SetEl(el, 126, rack, 0, 1, planes);
        SetEl(el, 307, 2 * rack, 0, 0, planes);
        SetEl(el, 307, 2 * rack + 1, 0, 0, planes);
        if (o == 1) {
            SetEl(el, 126, rack, 1, 0, planes);
            SetEl(el, 126, rack ^ 1u, 1, 0, planes);
        }
    }
    if ((o == 3 || n == 3) && rack >= 4) {
        const uint32_t fx = rack - 4;
        SetEl(el, 127, fx, 10, el[127]->GetDefaultValue(fx, 10), planes);
        for (uint32_t p = 0; p < Params(el, 127); ++p)
            SetEl(el, 127, fx, p, el[127]->GetDefaultValue(fx, p), planes);
        if (n == 3)
            el[127]->MarkChanged(fx, 10, planes);
        if (o == 3 && Raw(el, 224, fx, 0) != 0)
            Forced(el, 224, fx, 0, 0, planes);
    }
    if (o == 4 && n != 4)
        AllToStaticDefaultChannel(el, 128, rack, planes);
    if (o != 0) {
        SetEl(el, 151, rack, 0, 0, planes);
        SetEl(el, 151, rack, 1, 0, planes);
        static constexpr uint32_t kPatches[4][2] = {{139, 45}, {140, 74}, {141, 91}, {142, 105}};
        for (uint32_t port : {105 + 2 * rack, 106 + 2 * rack}) {
            for (uint32_t c = 0; c < Channels(el, 138); ++c)
                for (uint32_t p = 0; p < Params(el, 138); ++p)
                    if (Raw(el, 138, c, p) == int32_t(port))
                        SetEl(el, 138, c, p, 0, planes);
            for (const auto& row : kPatches)
                for (uint32_t c = 0; c < Channels(el, row[0]); ++c)
                    for (uint32_t p = 0; p < Params(el, row[0]); ++p)
                        if (Raw(el, row[0], c, p) == int32_t(port)) {
                            SetEl(el, row[0], c, p, 0, planes);
                            SetEl(el, row[1], c, 0, 0, planes);
                        }
        }
    }
    return true;
}

// ---- selection ----

// First channel code of each fader layer: inputs 0-6, mixes 7-8, matrices 9,
// stereo 10, none 11. Codes: inputs 0-55, mixes 56-71, matrices 72-79,
// stereo 80-82.
constexpr int32_t kLayerStart[12] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 83};

uint32_t LayerOf(int32_t code) {
    if (code < 80)
        return uint32_t(code / 8);
    return code <= 82 ? 10 : 11;
}

void SelectedLayer(CElement* const* el, uint32_t layer, uint32_t planes) {
    if (Raw(el, 162, 43, 0) != 1)
        return;
    ApplyLayerRule(el, layer, planes);
    SetEl(el, 306, 0, 50, int32_t(layer), planes);
}

bool SendsOnFader(CElement* const* el) { return Raw(el, 306, 0, 4) != 0; }

// What selecting channel code c sets beside parameter 18 itself: the last
// channel of its kind, the bus of sends on fader (with the cue following),
// the side of a stereo pair, and the layer that shows it.
void SelectedCode(CElement* const* el, int32_t v, int32_t previous, uint32_t planes) {
    if (v >= 56)
        SetEl(el, 306, 0, 20, v - 56, planes);
    // Mixes and matrices: the last of the kind, and with sends on fader the
    // target and bus, the cue following.
    struct Buses {
        int32_t first, last;
        uint32_t lastParameter, target, cue, busParameter;
    };
    static constexpr Buses kBuses[2] = {{56, 71, 21, 0, 219, 2}, {72, 79, 22, 1, 220, 3}};
    const Buses* bus = nullptr;
    for (const Buses& b : kBuses)
        if (v >= b.first && v <= b.last)
            bus = &b;
    if (bus) {
        SetEl(el, 306, 0, bus->lastParameter, v - bus->first, planes);
        if (SendsOnFader(el)) {
            SetEl(el, 306, 0, 5, int32_t(bus->target), planes);
            CueFollow(el, previous, bus->cue, uint32_t(v - bus->first), planes);
            SetEl(el, 306, 0, bus->busParameter, v - bus->first, planes);
        }
    } else if (v >= 80 && v <= 82) {
        SetEl(el, 306, 0, 23, v - 80, planes);
        if (v <= 81)
            SetEl(el, 306, 0, 32, v & 1, planes);
    } else if (v >= 0 && v < 56) {
        SetEl(el, 306, 0, 19, v, planes);
        if (v >= 48)
            SetEl(el, 306, 0, 24 + uint32_t(v - 48) / 2, v & 1, planes);
    }
    if (v >= 0) {
        SetEl(el, 319, LayerOf(v), 0, v, planes);
        SelectedLayer(el, LayerOf(v), planes);
    }
}

// Parameters 2-5: with sends on fader, the bus of the target becomes the
// selected channel; its cue and layer follow.
void SendsOnFaderBus(CElement* const* el, const ChangeRecord& r, uint32_t planes) {
    auto now = [&](uint32_t p) { return r.parameter == p ? r.value : Raw(el, 306, 0, p); };
    if (now(4) == 0)
        return;
    const int32_t target = now(5);
    if ((r.parameter == 2 && target != 0) || (r.parameter == 3 && target != 1) || (target != 0 && target != 1))
        return;
    const bool mix = target == 0;
    const int32_t bus = now(mix ? 2 : 3);
    const int32_t code = (mix ? 56 : 72) + bus;
    if (bus < 0 || code > (mix ? 71 : 79))
        return;
    const int32_t previous = Raw(el, 306, 0, 18);
    SetEl(el, 306, 0, 18, code, planes);
    SetEl(el, 306, 0, 20, code - 56, planes);
    SetEl(el, 306, 0, mix ? 21 : 22, bus, planes);
    const uint32_t layer = mix ? (code < 64 ? 7 : 8) : 9;
    SetEl(el, 319, layer, 0, code, planes);
    if (r.parameter != 4)
        CueFollow(el, previous, mix ? 219 : 220, uint32_t(bus), planes);
    SelectedLayer(el, layer, planes);
}

// 53: the selection state of element 306.
bool Selection(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const int32_t v = r.value;
    switch (r.parameter) {
    case 2:
    case 3:
    case 4:
    case 5:
        SendsOnFaderBus(el, r, planes);
        break;
    case 12:
    case 13:
        if (Raw(el, 163, 0, 0) != 1 && Raw(el, 163, 0, 0) != 2)
            SetEl(el, 306, 0, r.parameter == 12 ? 13 : 12, v, planes);
        break;
    case 15:
        SetEl(el, 189, 0, 4, v, planes);
        break;
    case 18:
        SelectedCode(el, v, Raw(el, 306, 0, 18), planes);
        break;
    case 34:
    case 35:
    case 36:
    case 37:
        for (uint32_t p = 3; p <= 6; ++p)
            SetEl(el, 194, r.parameter - 34, p, 0, planes);
        break;
    case 41:
        SetEl(el, 321, 0, 0, 0, planes);
        for (uint32_t p = 0; p < Params(el, 360); ++p)
            SetEl(el, 360, 0, p, 0, planes);
        break;
    case 44:
        SetEl(el, 306, 0, 44, v, planes);
        break;
    case 50: {
        // A layer shown again selects what was last selected on it.
        SetEl(el, 306, 0, 50, v, planes);
        if (v < 0 || v > 11)
            break;
        ApplyLayerRule(el, uint32_t(v), planes);
        const int32_t last = Raw(el, 319, uint32_t(v), 0);
        const bool outputs = v >= 7 && v <= 10 && Raw(el, 162, 42, 0) == 1;
        const bool inputs = v <= 6 && Raw(el, 162, 41, 0) == 1;
        if ((outputs || inputs) && last >= 0 && last <= 82) {
            const int32_t previous = Raw(el, 306, 0, 18);
            SetEl(el, 306, 0, 18, last, planes);
            SelectedCode(el, last, previous, planes);
        }
        break;
    }
    case 51: {
        // The first row shows the start of the layer named, or of the
        // selected layer when none is named.
        const int32_t layer = v < 0 ? int8_t(Raw(el, 306, 0, 50)) : v;
        if (layer >= 0 && layer < 11)
            for (uint32_t c = 0; c < 8 && c < Channels(el, 320); ++c)
                SetEl(el, 320, c, 0, kLayerStart[layer] == 80 && c >= 3 ? -1 : kLayerStart[layer] + int32_t(c),
                      planes);
        break;
    }
    default:
        break;
    }
    return true;
}

}  // namespace

void ApplyLayerRule(CElement* const* el, uint32_t layer, uint32_t planes) {
    if (layer >= 11 || !el[320] || !el[306])
        return;
    const int32_t start = kLayerStart[layer];
    const int32_t shown = int8_t(Raw(el, 306, 0, 51));
    for (uint32_t c = 0; c < 8 && c < Channels(el, 320); ++c) {
        const int32_t code = start == 80 && c >= 3 ? -1 : start + int32_t(c);
        SetEl(el, 320, c, 1, code, planes);
        if (shown < 0 || shown == int32_t(layer))
            SetEl(el, 320, c, 0, code, planes);
    }
}

void AddConsoleRules(RelatedProc* p) {
    p[53] = Selection;
    p[1] = AssignSwitch;
    p[21] = Date;
    p[24] = ForcedZero;
    p[26] = ClearsNext;
    p[54] = p[55] = p[129] = Assignment;
    p[75] = OneValue;
    p[76] = ExclusiveChoices;
    p[78] = MarkPartner;
    p[87] = Access163;
    p[88] = Access162;
    p[89] = RackMount;
    p[92] = Resets191;
    p[93] = Spread;
    p[106] = Mirror189;
    p[107] = Copy2To3;
    p[112] = OneChoice;
    p[116] = FrameRate;
    p[117] = MarkEntry;
    p[118] = Clears0;
    p[119] = Access181;
    p[130] = AnyOf;
    p[131] = OneOfSix;
    p[132] = AccessLevel;
    AddCueRules(p);
    AddSetupRules(p);
}

}  // namespace jn8s
